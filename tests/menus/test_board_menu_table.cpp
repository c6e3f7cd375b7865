// The menu scene driven through the real board controller: picking a game from the list plays
// it, an option set in the options panel survives a restart, and the rules page shows the
// bundle's text of the game being played.
#include <gtest/gtest.h>

#include <string>

#include "MenuFakes.h"
#include "board/ImagePicker.h"
#include "board/StatTracking.h"
#include "menus/BoardMenuTable.h"
#include "menus/MenuScene.h"
#include "platform/foundation/Assert.h"
#include "platform/layers/Layer.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using namespace menus;
using namespace menus::fakes;

class BoardMenuTableTest : public BoardTestFixture {
  protected:
    void SetUp() override { setUpBoard("velmora-menus-board", platform::DeviceProfile::tablet()); }
    void TearDown() override {
        scene.reset();
        table.reset();
        BoardTestFixture::TearDown();
    }
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        table = std::make_unique<BoardMenuTable>(*delegate->controller());
        scene = std::make_shared<MenuScene>(engine, *table, scores);
        scene->init();
    }
    void relaunch() {
        scene.reset();
        table.reset();
        delegate->applicationWillTerminate();
        delegate.reset();
        resetProgramState();
        useEmptyBackend();
        launch();
    }
    BoardController& board() { return *delegate->controller(); }
    FakeNode& node(const std::shared_ptr<MenuNode>& panel, const std::string& name) {
        return static_cast<FakeNode&>(*panel).child(name);
    }

    FakeEngine engine;
    FakeScores scores;
    std::unique_ptr<BoardMenuTable> table;
    std::shared_ptr<MenuScene> scene;
};

TEST_F(BoardMenuTableTest, PickingAGameFromTheListPlaysIt) {
    launch();
    const int before = board().iCurrentGameNumber();
    scene->showMainMenu();
    ASSERT_TRUE(scene->mainMenu());
    ASSERT_EQ(engine.listed.size(), 83u);
    EXPECT_EQ(engine.listed[engine.listHighlight], before);
    // Game 12 sits at index 12 of the fixed order.
    auto list = scene->mainMenu()->find("clipView");
    static_cast<FakeNode&>(*list).press(12);
    node(scene->mainMenu(), "playButton").press();
    clock.advance(0.1);
    if (board().iCurrentGameNumber() != 12 && board().pendingGameNumber() == 12)
        board().messageBoxResponse(kAbandonGameTag);  // the game under way asked first
    EXPECT_EQ(board().iCurrentGameNumber(), 12);
    EXPECT_FALSE(engine.glShown);
}

TEST_F(BoardMenuTableTest, AnOptionSetInThePanelSurvivesARestart) {
    launch();
    const bool hintsWereDisabled = board().hintsDisabled();
    scene->showMainMenu();
    node(scene->mainMenu(), "optionsButton").press();
    auto& hints = node(scene->optionsPanel(), "hintBox");
    EXPECT_EQ(hints.selected, !hintsWereDisabled);
    hints.selected = hintsWereDisabled;  // flip the box
    node(scene->optionsPanel(), "okayButton").press();
    EXPECT_EQ(board().hintsDisabled(), !hintsWereDisabled);
    relaunch();
    EXPECT_EQ(board().hintsDisabled(), !hintsWereDisabled);
}

TEST_F(BoardMenuTableTest, RulesPageShowsTheBundleTextOfTheGameInPlay) {
    launch();
    scene->showMainMenu();
    node(scene->mainMenu(), "rulesButton").press();
    ASSERT_TRUE(scene->rulesPageUp());
    const std::string text = node(scene->rulesPage(), "game_rules").text;
    EXPECT_NE(text.find(board().sCurrentGameNameHuman().substr(0, 5)), std::string::npos) << text;
    EXPECT_EQ(node(scene->rulesPage(), "game_name").text, board().sCurrentGameNameHuman());
    // A menu name is one plain file name in the bundle, read with ".txt" after it; no other file is
    // shown as a rules page (with a NUL inside, the file system would see "AIList.plist").
    EXPECT_TRUE(table->rulesText("KlondikeGame").has_value());
    for (const std::string& name :
         {std::string("../Preferences"), std::string("/etc/hostname"), std::string("a/b"),
          std::string("a\\b"), std::string("a//b"), std::string(), std::string("."), std::string(".hidden"),
          std::string("AIList.plist\0", 13)})
        EXPECT_FALSE(table->rulesText(name).has_value()) << platform::printableName(name);
}

// A picker that only counts how often it was opened (and picks nothing).
class CountingPicker : public ImagePicker {
  public:
    bool present(bool, Completion) override {
        ++opened;
        return false;
    }
    int opened = 0;
};

TEST_F(BoardMenuTableTest, CancellingCustomisePutsTheCustomPictureBackWithoutThePicker) {
    launch();
    // The user's own picture is the wallpaper.
    std::vector<uint32_t> pixels(64 * 48, 0xFF2060A0);
    auto picture = platform::Image::fromARGB32(64, 48, pixels.data());
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->writePNG((dir / "mine.png").string()));
    auto paths = std::make_shared<PathImagePicker>();
    paths->queuePath((dir / "mine.png").string());
    ImagePicker::setShared(paths);
    board().setWallpaperforChoice(10, {});
    clock.advance(0.5);
    ASSERT_EQ(board().getWallpaperChoice(), 10);
    // The stored copy of the user's picture (not the felt the board falls back on).
    auto stored = BoardController::loadCustomImage("customWallpaper.jpg");
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->size().width, 1920);
    auto counting = std::make_shared<CountingPicker>();
    ImagePicker::setShared(counting);

    // A movie wallpaper is picked meanwhile, then the panel is cancelled.
    scene->showMainMenu();
    node(scene->mainMenu(), "customizeButton").press();
    node(scene->customizePanel(), "ListView_1").press(1);
    EXPECT_EQ(board().getWallpaperChoice(), 1);
    node(scene->customizePanel(), "cancelButton").press();
    EXPECT_EQ(board().getWallpaperChoice(), 10);
    EXPECT_EQ(board().avPlayer(), nullptr);
    EXPECT_EQ(board().getTopLayer()->contents().size().width, stored->size().width);
    EXPECT_EQ(counting->opened, 0);
    ImagePicker::setShared(nullptr);
}

}  // namespace
