// The menu scene on the engine: the main menu and the challenge end built from the bundle's
// layouts and sheets, its list filled and drawn on the shared GL context (written beside the
// test build as menus-engine-<step>.png for a look).
#include <gtest/gtest.h>

#include <cstdio>

#include "MenuFakes.h"
#include "engine/core/Scheduler.h"
#include "engine/layouts/CSLoader.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "menus/EngineMenu.h"
#include "menus/MenuScene.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/graphics/Image.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

using menus::EngineMenu;
using menus::EngineMenuNode;
using menus::MenuScene;
using menus::fakes::FakeScores;
using menus::fakes::FakeTable;

class EngineMenuTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        FileUtilsApple::setBundlePath(VELMORA_BUNDLE_DIR);
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        SpriteFrameCache::getInstance()->loadSheet("vluielementsHD.plist");
        SpriteFrameCache::getInstance()->loadSheet("vluigames.plist");
        previousData_ = platform::Paths::shared().dataDir();
        platform::Paths::shared().setDataDir(root_ + "/data");
        platform::Preferences::resetStandard();
        attachGLView();
        scene_ = runScene();
        layer_ = Layer::create();
        scene_->addChild(layer_);
        menu_ = std::make_unique<EngineMenu>(layer_, [this](bool shown) { viewShown_ = shown; });
        menus_ = std::make_shared<MenuScene>(*menu_, table_, scores_);
        menus_->init();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            menus_.reset();
            menu_.reset();
            CSLoader::destroyInstance();
            platform::Preferences::resetStandard();
            platform::Paths::shared().setDataDir(previousData_);
        }
        SpriteFilesTest::TearDown();
    }
    void draw(const std::string& step) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderScene(scene_);
        auto rgba = context().readPixels(0, 0, kWidth, kHeight);
        std::vector<uint32_t> argb(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[((kHeight - 1 - y) * kWidth + x) * 4];
                argb[y * kWidth + x] =
                    (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        if (auto image = platform::Image::fromARGB32(kWidth, kHeight, argb.data())) {
            auto bytes = image->encodePNG();
            if (FILE* f = std::fopen(("menus-engine-" + step + ".png").c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    ui::ListView* gameList() {
        auto list = menus_->mainMenu() ? menus_->mainMenu()->find("clipView") : nullptr;
        return list ? dynamic_cast<ui::ListView*>(static_cast<EngineMenuNode&>(*list).node()) : nullptr;
    }

    std::string previousData_;
    Scene* scene_ = nullptr;
    Layer* layer_ = nullptr;
    FakeTable table_;
    FakeScores scores_;
    bool viewShown_ = true;
    std::unique_ptr<EngineMenu> menu_;
    std::shared_ptr<MenuScene> menus_;
};

TEST_F(EngineMenuTest, InitLeavesTheDirectorPausedAndTheViewHidden) {
    EXPECT_TRUE(Director::getInstance()->isPaused());
    EXPECT_FALSE(viewShown_);
}

TEST_F(EngineMenuTest, MainMenuListsEveryGameWithItsPictureAndHighlightsTheCurrentOne) {
    table_.stats[5] = {3, 1, 2, 0, 10, true};
    menus_->showMainMenu();
    ASSERT_TRUE(menus_->mainMenu());
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_TRUE(viewShown_);
    ui::ListView* list = gameList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 83u);
    // Favourite 5 first; each item's picture is the game's frame, tagged with the game.
    Node* first = list->getItem(0);
    EXPECT_EQ(first->getTag(), 105);
    Node* picture = first->getChildByName("gamePreview");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTag(), 105);
    EXPECT_NEAR(picture->getBoundingBox().size.width, 150, 1);
    auto* star = dynamic_cast<ui::CheckBox*>(first->getChildByName("favorite"));
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->isSelected());
    // The current game (40) is highlighted: 5 moved to the front, so 40 is still item 40.
    EXPECT_EQ(menus_->selectedGameIndex(), 40);
    EXPECT_EQ(list->getItem(40)->getTag(), 140);
    draw("main-menu");

    // A second tap on the highlighted item toggles its favourite.
    EngineMenuNode listNode(list);
    menus_->onListViewEvent(listNode, 40);
    auto* favourite = dynamic_cast<ui::CheckBox*>(list->getItem(40)->getChildByName("favorite"));
    ASSERT_NE(favourite, nullptr);
    EXPECT_TRUE(favourite->isSelected());
    EXPECT_EQ(table_.count("setFavorite:1,40"), 1);

    // Showing again rebuilds the list from the statistics: 40 now joins the favourites.
    menus_->showMainMenu();
    EXPECT_EQ(gameList()->getItems().size(), 83u);
}

TEST_F(EngineMenuTest, ChallengeEndFadesInThenTakesTheScreen) {
    menus_->showChallengeWinMenu();
    ASSERT_TRUE(menus_->challengeEndPanel());
    Node* panel = static_cast<EngineMenuNode&>(*menus_->challengeEndPanel()).node();
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_TRUE(viewShown_);
    for (int frame = 0; frame < 60; ++frame)  // a second of frames: the 0.75 s fade ends
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(panel->getOpacity(), 255);
    draw("challenge-end");
}

}  // namespace
}  // namespace engine::testing
