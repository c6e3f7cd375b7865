// The menus' layouts loaded from the built bundle with their sheets and fonts and drawn on the
// shared GL context: a few pixels are checked, and each picture is written beside the test
// build (menus-layout-<name>.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/layouts/CSLoader.h"
#include "engine/scene/Scene.h"
#include "platform/graphics/Image.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

class MenuLayoutDrawingTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        FileUtilsApple::setBundlePath(VELMORA_BUNDLE_DIR);
        FileUtils::destroyInstance();
        FileUtilsApple::install();
    }
    void TearDown() override {
        if (!IsSkipped())
            CSLoader::destroyInstance();
        SpriteFilesTest::TearDown();
    }
    // Loads a layout, fits its canvas into the frame buffer and draws it.
    Node* draw(const std::string& name) {
        Node* panel = CSLoader::createNode(name + ".csb");
        if (!panel)
            return nullptr;
        const Size size = panel->getContentSize();
        const float scale = std::min(kWidth / size.width, kHeight / size.height);
        panel->setScale(scale);
        panel->setPosition(Vec2((kWidth - size.width * scale) / 2, (kHeight - size.height * scale) / 2));
        attachGLView();
        if (!scene_)
            scene_ = runScene();
        scene_->removeAllChildren();
        Scene* scene = scene_;
        scene->addChild(panel);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderScene(scene);
        writePicture(name);
        return panel;
    }
    // The pixel under a point of the layout's canvas.
    uint32_t at(Node* panel, float x, float y) {
        const Vec2 p = panel->convertToWorldSpace(Vec2(x, y));
        return pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void writePicture(const std::string& name) {
        auto rgba = context().readPixels(0, 0, kWidth, kHeight);
        std::vector<uint32_t> argb(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[((kHeight - 1 - y) * kWidth + x) * 4];
                argb[y * kWidth + x] =
                    (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        if (auto image = platform::Image::fromARGB32(kWidth, kHeight, argb.data())) {
            const std::string path = "menus-layout-" + name + ".png";
            auto bytes = image->encodePNG();
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    Scene* scene_ = nullptr;
    static int red(uint32_t c) { return c >> 24; }
    static int green(uint32_t c) { return (c >> 16) & 255; }
    static int blue(uint32_t c) { return (c >> 8) & 255; }
};

TEST_F(MenuLayoutDrawingTest, EveryLayoutLoadsAndDrawsItsBackground) {
    for (const char* name :
         {"MenuScenePortrait", "MenuSceneLandscape", "OptionsScene", "DialogBox", "CustomizeScene",
          "DailyChallenge", "DailyChallengeEnd", "NewGameScene", "RestartDealScene", "NewOrReadealGameScene",
          "RulesScenePortrait", "RulesSceneLandscape", "WinLayerScore"}) {
        Node* panel = draw(name);
        ASSERT_NE(panel, nullptr) << name;
        // Just inside the canvas's corner: the dark blue background, opaque.
        const uint32_t corner = at(panel, 3, 3);
        EXPECT_EQ(corner & 255, 255u) << name;
        EXPECT_GT(blue(corner), red(corner)) << name;
    }
}

TEST_F(MenuLayoutDrawingTest, DialogButtonsShowTheirColours) {
    Node* panel = draw("DialogBox");
    ASSERT_NE(panel, nullptr);
    // Left of the centred titles, which are drawn in white.
    const uint32_t okay = at(panel, 345, 70), cancel = at(panel, 65, 70);
    EXPECT_GT(green(okay), red(okay) + 40) << "the okay button is green";
    EXPECT_GT(red(cancel), green(cancel) + 40) << "the cancel button is red";
}

}  // namespace
}  // namespace engine::testing
