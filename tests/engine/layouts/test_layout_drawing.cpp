// A small layout of widgets and sprites loaded from csb and drawn on the shared GL context,
// pixels read back; and the sprite sheets a file lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/layouts/CSLoader.h"
#include "engine/layouts/LayoutXmlConverter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kYellow = 0xFFFF00FF;

class LayoutDrawingTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        // A 16 x 16 sheet: left half red, right half green, one frame each.
        putPng("ui.png", 16, 16, [](int x, int) { return x < 8 ? kRed : kGreen; });
        const std::string frame = key("offset", str("{0,0}")) + key("sourceSize", str("{8,16}"));
        putSheet("ui.plist",
                 key("red", dict(key("frame", str("{{0,0},{8,16}}")) + frame)) +
                     key("green", dict(key("frame", str("{{8,0},{8,16}}")) + frame)),
                 format(1) + key("textureFileName", str("ui.png")));
        putSolidPng("blue.png", 8, 8, kBlue);
    }
    void TearDown() override {
        if (!IsSkipped())
            CSLoader::destroyInstance();
        SpriteFilesTest::TearDown();
    }
    Node* loadXml(const std::string& document) {
        auto bytes = authoring::LayoutXmlConverter::getInstance()->convertDocument(document);
        EXPECT_TRUE(bytes.has_value()) << authoring::LayoutXmlConverter::getInstance()->lastError();
        if (!bytes)
            return nullptr;
        put("screen.csb", std::string(bytes->begin(), bytes->end()));
        return CSLoader::createNode("screen.csb");
    }
};

TEST_F(LayoutDrawingTest, ALoadedScreenDrawsItsPanelSpritesAndClipping) {
    Node* screen = loadXml(R"(<LayoutFile>
      <ObjectData ctype="NodeObjectData" Name="screen"><Size X="256" Y="256"/><Children>
        <AbstractNodeData ctype="PanelObjectData" Name="panel" ClipAble="True" ComboBoxIndex="1" BackColorAlpha="255">
          <Position X="20" Y="20"/><Size X="100" Y="100"/><SingleColor R="255" G="255" B="0"/>
          <Children>
            <AbstractNodeData ctype="SpriteObjectData" Name="red"><Scale ScaleX="4" ScaleY="4"/>
              <FileData Type="PlistSubImage" Path="red" Plist="ui.plist"/></AbstractNodeData>
            <AbstractNodeData ctype="SpriteObjectData" Name="green"><Position X="90" Y="10"/>
              <Scale ScaleX="4" ScaleY="4"/><FileData Type="PlistSubImage" Path="green" Plist="ui.plist"/>
            </AbstractNodeData>
          </Children></AbstractNodeData>
        <AbstractNodeData ctype="SpriteObjectData" Name="blue"><Position X="200" Y="200"/>
          <AnchorPoint ScaleX="0.5" ScaleY="0.5"/><Scale ScaleX="2" ScaleY="2"/>
          <FileData Type="Normal" Path="blue.png"/></AbstractNodeData>
        <AbstractNodeData ctype="ImageViewObjectData" Name="image"><Position X="150" Y="100"/>
          <Size X="8" Y="8"/><Scale ScaleX="2" ScaleY="2"/><FileData Type="Normal" Path="blue.png"/>
        </AbstractNodeData>
        <AbstractNodeData ctype="LoadingBarObjectData" Name="bar" ProgressInfo="50"><Position X="140" Y="140"/>
          <Size X="8" Y="16"/><Scale ScaleX="4" ScaleY="1"/><ImageFileData Type="PlistSubImage" Path="green" Plist="ui.plist"/>
        </AbstractNodeData>
        <AbstractNodeData ctype="SpriteObjectData" Name="nothing"><Position X="200" Y="40"/>
          <FileData Type="PlistSubImage" Path="missing" Plist="ui.plist"/></AbstractNodeData>
      </Children></ObjectData></LayoutFile>)");
    ASSERT_NE(screen, nullptr);
    auto* panel = dynamic_cast<ui::Layout*>(screen->getChildByName("panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(255, 255, 0));

    attachGLView();
    Scene* scene = Scene::create();
    scene->addChild(screen);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setNextScene();
    renderScene(scene);

    EXPECT_PIXEL_NEAR(pixel(30, 30), kRed, 2) << "sheet frame, scaled from the panel's corner";
    EXPECT_PIXEL_NEAR(pixel(100, 60), kYellow, 2) << "the panel's solid background";
    EXPECT_PIXEL_NEAR(pixel(115, 40), kGreen, 2) << "a frame inside the panel";
    EXPECT_PIXEL_NEAR(pixel(125, 40), kClear, 2) << "clipped at the panel's edge";
    EXPECT_PIXEL_NEAR(pixel(200, 200), kBlue, 2) << "a file image, centred";
    EXPECT_PIXEL_NEAR(pixel(193, 193), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(190, 190), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(155, 105), kBlue, 2) << "an image view from a file";
    EXPECT_PIXEL_NEAR(pixel(168, 105), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(150, 148), kGreen, 2) << "the filled half of a loading bar";
    EXPECT_PIXEL_NEAR(pixel(165, 148), kClear, 2) << "the empty half";
    EXPECT_PIXEL_NEAR(pixel(202, 42), kClear, 2) << "a frame that no sheet holds draws nothing";
    EXPECT_PIXEL_NEAR(pixel(10, 10), kClear, 2);
}

// Images a layout names (sprites and image views, in the csb and the older JSON forms) load only
// from inside the resource folders: an absolute or climbing path to the same file loads nothing.
TEST_F(LayoutDrawingTest, ImagesNamedOutsideTheResourceFoldersAreNotLoaded) {
    const std::string folder = std::filesystem::path(root_).filename().string();
    struct Case {
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {"blue.png", true},
        {root_ + "/blue.png", false},
        {"../" + folder + "/blue.png", false},
        {"art/../blue.png", false},
    };
    const Size loaded(8, 8);
    for (const Case& c : cases) {
        Node* screen = loadXml(R"(<LayoutFile><ObjectData ctype="NodeObjectData" Name="screen"><Children>
            <AbstractNodeData ctype="SpriteObjectData" Name="sprite"><FileData Type="Normal" Path=")" +
                               c.path + R"("/></AbstractNodeData>
            <AbstractNodeData ctype="ImageViewObjectData" Name="image"><FileData Type="Normal" Path=")" +
                               c.path + R"("/></AbstractNodeData>
          </Children></ObjectData></LayoutFile>)");
        ASSERT_NE(screen, nullptr) << c.path;
        ASSERT_NE(screen->getChildByName("sprite"), nullptr) << c.path;
        EXPECT_EQ(screen->getChildByName("sprite")->getContentSize().equals(loaded), c.loads) << c.path;
        auto* image = dynamic_cast<ui::ImageView*>(screen->getChildByName("image"));
        ASSERT_NE(image, nullptr) << c.path;
        EXPECT_EQ(image->getVirtualRendererSize().equals(loaded), c.loads) << c.path;

        Node* older = CSLoader::getInstance()->loadJsonContent(
            R"({"nodeTree": {"classname": "Node", "options": {}, "children": [
              {"classname": "Sprite", "options": {"fileName": ")" +
            c.path + R"("}},
              {"classname": "ImageView", "options": {"classname": "ImageView",
                "fileNameData": {"path": ")" +
            c.path + R"(", "resourceType": 0}}}]}})");
        ASSERT_NE(older, nullptr) << c.path;
        ASSERT_EQ(older->getChildrenCount(), 2u) << c.path;
        EXPECT_EQ(older->getChildren().at(0)->getContentSize().equals(loaded), c.loads) << c.path;
        auto* olderImage = dynamic_cast<ui::ImageView*>(older->getChildren().at(1));
        ASSERT_NE(olderImage, nullptr) << c.path;
        EXPECT_EQ(olderImage->getVirtualRendererSize().equals(loaded), c.loads) << c.path;
    }
}

TEST_F(LayoutDrawingTest, SheetsTheFileListsAreLoadedBeforeTheNodesAndOnce) {
    // The sheet is listed twice (the document names it and both sprites add it).
    const std::string sprites = R"(<Children>
        <AbstractNodeData ctype="SpriteObjectData" Name="a"><FileData Type="PlistSubImage" Path="red" Plist="ui.plist"/>
        </AbstractNodeData>
        <AbstractNodeData ctype="SpriteObjectData" Name="b"><FileData Type="PlistSubImage" Path="green" Plist="ui.plist"/>
        </AbstractNodeData></Children>)";
    Node* listed =
        loadXml("<LayoutFile><SpriteSheets><SpriteSheet Plist=\"ui.plist\"/></SpriteSheets><ObjectData>" +
                sprites + "</ObjectData></LayoutFile>");
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSheetLoaded("ui.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getFrameCount(), 2u);
    auto* a = dynamic_cast<Sprite*>(listed->getChildByName("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getContentSize(), Size(8, 16)) << "the frame resolved while the node was built";

    // Without the sheet in the list a frame name finds nothing: the image stays empty.
    SpriteFrameCache::destroyInstance();
    auto bytes = authoring::LayoutXmlConverter::getInstance()->convertDocument(
        R"(<LayoutFile><ObjectData ctype="SpriteObjectData"><FileData Type="PlistSubImage" Path="red"/></ObjectData>
        </LayoutFile>)");
    ASSERT_TRUE(bytes.has_value());
    Node* bare =
        CSLoader::getInstance()->createNodeFromBytes(bytes->data(), bytes->size(), nullptr, "bare.csb");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getContentSize(), Size(0, 0));
}

}  // namespace
}  // namespace engine::testing
