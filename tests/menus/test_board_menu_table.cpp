// The menu scene driven through the real board controller: picking a game from the list plays
// it, an option set in the options panel survives a restart, and the rules page shows the
// bundle's text of the game being played.
#include <gtest/gtest.h>

#include "MenuFakes.h"
#include "board/StatTracking.h"
#include "menus/BoardMenuTable.h"
#include "menus/MenuScene.h"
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
        ASSERT_TRUE(delegate->didFinishLaunching());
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
    EXPECT_FALSE(table->rulesText("../Preferences").has_value());
}

}  // namespace
