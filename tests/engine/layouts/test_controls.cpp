// The image widget readers: the values an authoring element without an attribute gets, against
// the values a table without the field reads, loaded back into widgets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "engine/layouts/ControlReaders.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Slider.h"

namespace engine::testing {
namespace {

// Two ways into the same readers: load() goes through the authoring XML, where the converter fills
// in missing attributes, and loadBareTable() hands the loader a table with no fields set.
// Comparing the two shows where the converter's value and the table's own default part.
class ControlReadersTest : public LayoutTest {
  protected:
    // A layout whose root entry has the class and the bare options table `build` writes.
    template <typename Build>
    Node* loadBareTable(const char* className, Build build) {
        flatbuffers::FlatBufferBuilder b;
        // FlatBuffers tables cannot be built inside one another, so the options must be finished
        // before the holder, and the holder before the tree entry that refers to it.
        auto options = build(b);
        // The holder's field has one type for options of whatever class, so the raw offset is
        // wrapped again as OptionsData. The real type is lost here: the class name alone tells the
        // loader how to read the table, so `className` and the table `build` makes must belong
        // together.
        auto holder =
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(options.o));
        // The zeros leave the three fields ahead of the node tree out of the table.
        b.Finish(authoring::CreateLayoutFileTable(
            b, 0, 0, 0, authoring::CreateNodeTreeTableDirect(b, className, nullptr, holder)));
        // The bytes belong to `b`, which goes away when this function returns, so the node is
        // built from them here and the buffer is not handed out.
        return CSLoader::getInstance()->createNodeFromBytes(b.GetBufferPointer(), b.GetSize(), nullptr,
                                                            "bare.csb");
    }
};

// The two defaults are opposite, so the converter has to store false for an element without
// "CheckedState". Were the field left out, the table would read selected and plain check boxes
// would come up ticked.
TEST_F(ControlReadersTest, CheckBoxStateDiffersBetweenXmlAndTableDefaults) {
    auto* fromXml = dynamic_cast<ui::CheckBox*>(load(R"(<ObjectData ctype="CheckBoxObjectData"/>)"));
    ASSERT_NE(fromXml, nullptr);
    EXPECT_FALSE(fromXml->isSelected()) << "an element without \"CheckedState\" is unselected";
    auto* checked =
        dynamic_cast<ui::CheckBox*>(load(R"(<ObjectData ctype="CheckBoxObjectData" CheckedState="True"/>)"));
    EXPECT_TRUE(checked->isSelected());
    // An options table with no field set, so the state comes from the table's default and not from
    // the converter.
    auto* bare = dynamic_cast<ui::CheckBox*>(loadBareTable("CheckBox", [](flatbuffers::FlatBufferBuilder& b) {
        return authoring::CreateCheckBoxOptionsTable(b);
    }));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->isSelected()) << "a table without the field reads selected";
    // The texts are compared with their case, so a lower-case "true" counts as off and the widget
    // is disabled.
    auto* hidden =
        dynamic_cast<ui::CheckBox*>(load(R"(<ObjectData ctype="CheckBoxObjectData" DisplayState="true"/>)"));
    EXPECT_FALSE(hidden->isEnabled()) << "only \"True\" keeps it enabled";
}

// An element without "PercentInfo" gives 0, but a table without the field gives 50, so a converted
// slider at 0 must carry that 0 in its table.
TEST_F(ControlReadersTest, SliderPercentDiffersBetweenXmlAndTableDefaults) {
    struct Case {
        const char* attributes;
        int percent;
    };
    // The "50" row equals what a bare table reads, so by itself it could not show that the
    // attribute was taken; the "30" row can, since 30 is neither default.
    const Case cases[] = {{"", 0}, {R"(PercentInfo="50")", 50}, {R"(PercentInfo="30")", 30}};
    for (const Case& c : cases) {
        auto* slider =
            dynamic_cast<ui::Slider*>(load(std::string("<ObjectData ctype=\"SliderObjectData\" ") +
                                           c.attributes + "><Size X=\"200\" Y=\"20\"/></ObjectData>"));
        ASSERT_NE(slider, nullptr) << c.attributes;
        EXPECT_EQ(slider->getPercent(), c.percent) << c.attributes;
    }
    auto* bare = dynamic_cast<ui::Slider*>(loadBareTable(
        "Slider", [](flatbuffers::FlatBufferBuilder& b) { return authoring::CreateSliderOptionsTable(b); }));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPercent(), 50);
}

TEST_F(ControlReadersTest, LoadingBarDirectionAndPercent) {
    using Direction = ui::LoadingBar::Direction;
    struct Case {
        const char* attributes;
        Direction direction;
        float percent;
    };
    // A missing "ProgressType" and the exact "Left_To_Right" give LEFT. A text that is present but
    // different, here the miscased one and "Right_To_Left", gives RIGHT, so a slip in case turns
    // the bar round rather than falling back to the default. A missing "ProgressInfo" gives 80.
    const Case cases[] = {
        {"", Direction::LEFT, 80},
        {R"(ProgressType="Left_To_Right" ProgressInfo="30")", Direction::LEFT, 30},
        {R"(ProgressType="left_to_right")", Direction::RIGHT, 80},
        {R"(ProgressType="Right_To_Left")", Direction::RIGHT, 80},
    };
    for (const Case& c : cases) {
        auto* bar = dynamic_cast<ui::LoadingBar*>(
            load(std::string("<ObjectData ctype=\"LoadingBarObjectData\" ") + c.attributes + "/>"));
        ASSERT_NE(bar, nullptr) << c.attributes;
        EXPECT_EQ(bar->getDirection(), c.direction) << c.attributes;
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent) << c.attributes;
    }
}

TEST_F(ControlReadersTest, ButtonFontSizeDiffersBetweenXmlAndTableDefaults) {
    // This part checks the converted bytes themselves, because a value the converter wrote and one
    // that a reader filled in could not be told apart on the finished button.
    auto bytes = convertLayout(layoutDocument(R"(<ObjectData ctype="ButtonObjectData" ButtonText="Play">
        <NormalFileData Type="PlistSubImage" Path="n" Plist="b.plist"/>
        <PressedFileData Type="PlistSubImage" Path="p" Plist="b.plist"/>
        <FontResource Type="PlistSubImage" Path="f.ttf" Plist="fonts.plist"/></ObjectData>)"));
    // The options pointer looks into `bytes`, so the buffer has to stay in scope for the checks
    // that follow.
    const auto* options = rootOptions<authoring::ButtonOptionsTable>(bytes);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->fontSize(), 14) << "an element without \"FontSize\" is written as 14";
    // The element gives no colours, outline or shadow, so the values from here on are those the
    // converter fills in.
    EXPECT_EQ(options->textColor()->r(), 255);
    EXPECT_TRUE(options->displayState());
    EXPECT_EQ(options->outlineSize(), 1);
    EXPECT_FLOAT_EQ(options->shadowOffsetY(), -2);
    EXPECT_EQ(options->outlineColor()->a(), 255);
    // The two entries are "b.plist" twice, once for the normal and once for the pressed image, as
    // repeats are kept. "fonts.plist" would have made a third.
    ASSERT_EQ(layoutTable(bytes)->textures()->size(), 2u) << "the font's sheet is not listed";

    // The options table is the root of this buffer, with no layout round it, so GetRoot can read
    // the field default directly.
    flatbuffers::FlatBufferBuilder b;
    b.Finish(authoring::CreateButtonOptionsTable(b));
    EXPECT_EQ(flatbuffers::GetRoot<authoring::ButtonOptionsTable>(b.GetBufferPointer())->fontSize(), 0)
        << "a table without the field reads 0";

    // With nine-slice on, the "Size" element sets the button's size; the button has no images that
    // could give it one.
    auto* button = dynamic_cast<ui::Button*>(load(R"(<ObjectData ctype="ButtonObjectData" Scale9Enable="True"
        DisplayState="False"><Size X="90" Y="30"/></ObjectData>)"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getContentSize(), Size(90, 30));
}

TEST_F(ControlReadersTest, ImageViewWithNineSliceAndAMissingFile) {
    // The path names no file, yet a widget must still come back with its settings applied: a
    // missing image does not stop the load.
    auto* image =
        dynamic_cast<ui::ImageView*>(load(R"(<ObjectData ctype="ImageViewObjectData" Scale9Enable="True"
        Scale9OriginX="2"><Size X="40" Y="30"/><FileData Type="Normal" Path="nowhere.png"/></ObjectData>)"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isScale9Enabled());
    EXPECT_EQ(image->getContentSize(), Size(40, 30)) << "the nine-slice size";
}

// A plain (type 0) image name that is no file but a frame in the sprite-frame cache: the button's
// normal image, the image view, the slider's bar and the loading bar fall back to the frame; the
// check box and the button's pressed and disabled images do not.
TEST_F(ControlReadersTest, PlainNamesFallBackToCachedFramesForSomeImagesOnly) {
    // 16 by 16 pixels at 4 bytes each is 1024 bytes, the amount RGBA8888 needs for the size passed
    // below.
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    // `new` leaves this test holding a reference, which release() gives up once the cached frame
    // has been made from the texture.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<std::int64_t>(pixels.size()),
                                      PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
    // The frame is 12 by 7 in a 16 by 16 texture, so the size a widget shows tells whether it
    // found the frame: (12, 7) if so, zero if not.
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::create(texture, Rect(0, 0, 12, 7), false, Vec2::ZERO, Size(12, 7)), "cached.png");
    texture->release();
    const std::string image = R"(Type="Normal" Path="cached.png")";
    struct Case {
        const char* name;
        std::string element;
        // Picks the part of the widget that the image in this row belongs to. A button needs this
        // because its pressed and disabled images have renderers of their own, which the normal
        // texture size says nothing about.
        std::function<Size(Node*)> shown;
        bool loaded;
    };
    // The rows use the same image text and differ in the element that holds it, so a different
    // outcome comes from the reader and not from the name. A new reader with a plain image needs a
    // row here to fix which way it goes.
    const Case cases[] = {
        {"button normal",
         "<ObjectData ctype=\"ButtonObjectData\"><NormalFileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Button*>(n)->getNormalTextureSize(); }, true},
        {"button pressed",
         "<ObjectData ctype=\"ButtonObjectData\"><PressedFileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Button*>(n)->getRendererClicked()->getContentSize(); }, false},
        {"button disabled",
         "<ObjectData ctype=\"ButtonObjectData\"><DisabledFileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Button*>(n)->getRendererDisabled()->getContentSize(); },
         false},
        {"image view", "<ObjectData ctype=\"ImageViewObjectData\"><FileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Widget*>(n)->getVirtualRendererSize(); }, true},
        {"slider bar", "<ObjectData ctype=\"SliderObjectData\"><BackGroundData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Widget*>(n)->getVirtualRendererSize(); }, true},
        {"loading bar",
         "<ObjectData ctype=\"LoadingBarObjectData\"><ImageFileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Widget*>(n)->getVirtualRendererSize(); }, true},
        {"check box",
         "<ObjectData ctype=\"CheckBoxObjectData\"><NormalBackFileData " + image + "/></ObjectData>",
         [](Node* n) { return dynamic_cast<ui::Widget*>(n)->getVirtualRendererSize(); }, false},
    };
    for (const Case& c : cases) {
        // Puts the row's name into the failure messages, as the checks below add none of their
        // own.
        SCOPED_TRACE(c.name);
        Node* node = load(c.element);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(c.shown(node), c.loaded ? Size(12, 7) : Size::ZERO);
    }
}

}  // namespace
}  // namespace engine::testing
