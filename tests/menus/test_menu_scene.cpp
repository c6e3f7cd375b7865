#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "CommaLocale.h"
#include "MenuFakes.h"
#include "menus/MenuScene.h"
#include "menus/StoreBestScores.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"

using namespace menus;

namespace {
using namespace menus::fakes;

class MenuSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Preferences live in a data folder of this test's own.
        folder = std::filesystem::temp_directory_path() /
                 ("velmora-menu-scene-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        previousData = platform::Paths::shared().dataDir();
        platform::Paths::shared().setDataDir(folder);
        platform::Preferences::resetStandard();
        scene = std::make_shared<MenuScene>(engine, table, scores);
        scene->init();
    }
    void TearDown() override {
        // The goals' settings, asked of the save thread, land before their folder goes.
        platform::SaveQueue::shared().waitUntilDone();
        platform::Preferences::resetStandard();
        platform::Paths::shared().setDataDir(previousData);
        std::filesystem::remove_all(folder);
    }
    FakeNode& panel(const std::shared_ptr<MenuNode>& p) { return static_cast<FakeNode&>(*p); }
    FakeNode& mainMenu() { return panel(scene->mainMenu()); }

    platform::ScopedVirtualClock clock;
    std::filesystem::path folder, previousData;
    FakeEngine engine;
    FakeTable table;
    FakeScores scores;
    std::shared_ptr<MenuScene> scene;
};

TEST_F(MenuSceneTest, AfterInitTheTableIsInFront) {
    EXPECT_FALSE(engine.running);
    EXPECT_FALSE(engine.glShown);
    EXPECT_FALSE(table.tableHidden);
    EXPECT_FALSE(table.menuBarHidden);
    EXPECT_EQ(MenuScene::getInstance(), scene.get());
}

TEST_F(MenuSceneTest, MainMenuListsFavouritesFirstAndHighlightsTheCurrentGame) {
    table.stats[5] = {3, 1, 2, 0, 10, true};
    table.stats[40] = {10, 4, 6, 0, 10, true};
    scene->showMainMenu();
    EXPECT_TRUE(engine.running && engine.glShown && table.tableHidden);
    ASSERT_EQ(engine.listed.size(), 83u);
    EXPECT_EQ(engine.listed[0], 40);
    EXPECT_EQ(engine.listed[1], 5);
    EXPECT_EQ(engine.listed[2], 0);
    EXPECT_EQ(engine.listHighlight, 0);
    EXPECT_EQ(scene->selectedGameIndex(), 0);
    EXPECT_TRUE(mainMenu().child("playWinnable").visible);  // 40 has winnable deals
    EXPECT_EQ(mainMenu().child("optionsButton").tag(), kTagOptions);

    // Tap item 2 (game 0), then tap it again: its favourite flips on with a pulse.
    auto& list = mainMenu().child("clipView");
    list.press(2);
    EXPECT_EQ(scene->selectedGameIndex(), 2);
    EXPECT_FALSE(mainMenu().child("playWinnable").visible);
    list.press(2);
    EXPECT_EQ(table.count("setFavorite:1,0"), 1);
    EXPECT_EQ(engine.pulsed, std::vector<std::string>{"favorite"});

    // Play starts the highlighted game on a later turn, after the menus closed.
    mainMenu().child("playButton").press();
    EXPECT_FALSE(engine.glShown);
    EXPECT_EQ(table.count("startGameNumber:0"), 0);
    clock.advance(0.01);
    EXPECT_EQ(table.count("startGameNumber:0"), 1);
}

TEST_F(MenuSceneTest, PlayingTheCurrentNonWinnableGameOnlyClosesTheMenu) {
    scene->showMainMenu();
    mainMenu().child("playButton").press();
    clock.advance(0.01);
    EXPECT_FALSE(engine.glShown);
    EXPECT_EQ(table.count("startGameNumber:40"), 0);
}

TEST_F(MenuSceneTest, ShowingTheMainMenuLeavesTheProcessNumericLocaleAlone) {
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "no comma-decimal locale could be made";
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    setenv("LC_NUMERIC", "C", 1);  // what the environment says must not be taken up
    scene->showMainMenu();
    unsetenv("LC_NUMERIC");
    EXPECT_EQ(before, std::setlocale(LC_NUMERIC, nullptr));
    table.stats[40] = {2, 2, 0, 0, 0, false};
    EXPECT_EQ(playedTimeText(3661), "Played for 1 hr, 1 min, 1 sec");
}

TEST_F(MenuSceneTest, ClosingWithAPendingRebuildRebuildsOnce) {
    scene->showMainMenu();
    mainMenu().child("optionsButton").press();
    auto& options = panel(scene->optionsPanel());
    EXPECT_FALSE(mainMenu().visible);
    options.child("rightBox").selected = true;  // the table is left-handed: a change of hand
    options.child("okayButton").press();
    EXPECT_TRUE(scene->remakeGameViewOnClose());
    EXPECT_EQ(table.count("setRightHanded:1"), 1);
    EXPECT_TRUE(mainMenu().visible);
    mainMenu().child("exitMenuButton").press();
    EXPECT_EQ(table.count("remakeGameView"), 1);
    EXPECT_FALSE(engine.glShown);
    scene->closeMenus();
    EXPECT_EQ(table.count("remakeGameView"), 1);
}

TEST_F(MenuSceneTest, OptionsApplyTogglesOnlyChangedSettings) {
    table.settings = {{"hintsDisabled", true}, {"soundMuted", false}, {"menuAtTop", false}};
    scene->showMainMenu();
    mainMenu().child("optionsButton").press();
    auto& options = panel(scene->optionsPanel());
    EXPECT_FALSE(options.child("hintBox").selected);  // hints disabled: the box is off
    EXPECT_TRUE(options.child("soundBox").selected);
    options.child("hintBox").selected = true;
    options.child("menuPosBox").selected = true;
    options.child("okayButton").press();
    EXPECT_EQ(table.count("toggleHints:1"), 1);
    EXPECT_EQ(table.count("toggleMute:1"), 0);
    EXPECT_EQ(table.count("toggleMenuPos:1"), 1);
    EXPECT_TRUE(scene->remakeGameViewOnClose());
}

TEST_F(MenuSceneTest, ConfirmDialogOkayFollowsTheLatestRequest) {
    scene->showMainMenu();
    mainMenu().child("optionsButton").press();
    auto& options = panel(scene->optionsPanel());
    options.child("cancelButton").press();
    EXPECT_TRUE(mainMenu().visible);
    mainMenu().child("optionsButton").press();
    options.child("resetStats").press();
    auto& dialog = panel(scene->confirmDialog());
    EXPECT_EQ(dialog.child("ip_reset_stats_1").frame, "ip_reset_stats.png");
    dialog.child("cancelButton").press();
    EXPECT_FALSE(engine.glShown);
    EXPECT_EQ(table.count("resetStats"), 0);

    scene->showMainMenu();
    mainMenu().child("optionsButton").press();
    options.child("resetMoney").press();
    EXPECT_EQ(dialog.child("ip_reset_stats_1").frame, "ip_cash_reset.png");
    dialog.child("okayButton").press();
    EXPECT_EQ(table.count("resetCash"), 1);
    EXPECT_EQ(table.count("resetStats"), 0);
    EXPECT_EQ(engine.loads["DialogBox.csb"], 1);
}

TEST_F(MenuSceneTest, FaceStylesFormARadioGroupAppliedOnOkay) {
    table.deck = 3;
    scene->showMainMenu();
    mainMenu().child("customizeButton").press();
    auto& c = panel(scene->customizePanel());
    EXPECT_EQ(c.zOrder, 4000);
    EXPECT_TRUE(c.child("largePrint").selected);
    // Unselecting the selected box selects it again.
    c.child("largePrint").selected = false;
    c.child("largePrint").press(1);
    EXPECT_TRUE(c.child("largePrint").selected);
    // Selecting another unselects the rest.
    c.child("easyRead").selected = true;
    c.child("easyRead").press(kCheckBoxSelected);
    EXPECT_FALSE(c.child("largePrint").selected);
    EXPECT_FALSE(c.child("antiqueCards").selected);
    EXPECT_FALSE(c.child("classicCards").selected);
    EXPECT_EQ(table.count("selectDeck:5"), 0);  // nothing applies before okay
    c.child("okayButton").press();
    EXPECT_EQ(table.count("selectDeck:5"), 1);
    // Okay with no box selected applies the classic faces.
    mainMenu().child("customizeButton").press();
    c.child("easyRead").selected = false;
    c.child("okayButton").press();
    EXPECT_EQ(table.count("selectDeck:1"), 1);
}

TEST_F(MenuSceneTest, CardBacksApplyAtOnceAndTheCustomBackOpensThePicker) {
    scene->showMainMenu();
    mainMenu().child("customizeButton").press();
    auto& c = panel(scene->customizePanel());
    EXPECT_TRUE(c.child("classicback").selected);
    c.child("cleanback").selected = true;
    c.child("cleanback").press(kCheckBoxSelected);
    EXPECT_FALSE(c.child("classicback").selected);
    EXPECT_EQ(table.count("setCardBack:2"), 1);
    c.child("customback").selected = true;
    c.child("customback").press(kCheckBoxSelected);
    EXPECT_EQ(table.count("pickImage"), 1);
    EXPECT_EQ(table.count("setCardBack:1"), 0);  // set once a picture is picked
}

TEST_F(MenuSceneTest, CancellingCustomiseNeverOpensTheImagePicker) {
    table.wallpaper = 10;  // a custom picture is the wallpaper
    scene->showMainMenu();
    mainMenu().child("customizeButton").press();
    auto& c = panel(scene->customizePanel());
    c.child("ListView_1").press(4);  // a bundle wallpaper, applied at once
    EXPECT_EQ(table.wallpaper, 4);
    c.child("cancelButton").press();
    EXPECT_EQ(table.wallpaper, 10);
    EXPECT_EQ(table.count("pickImage"), 0);
    EXPECT_TRUE(mainMenu().visible);

    // Pick 6, okay, open again and cancel: 6 stays.
    mainMenu().child("customizeButton").press();
    c.child("ListView_1").press(6);
    c.child("okayButton").press();
    mainMenu().child("customizeButton").press();
    c.child("cancelButton").press();
    EXPECT_EQ(table.wallpaper, 6);
}

TEST_F(MenuSceneTest, AMissingLayoutLeavesTheUserOnTheTable) {
    engine.missing.insert("MenuScenePortrait.csb");
    scene->showMainMenu();
    EXPECT_EQ(scene->mainMenu(), nullptr);
    EXPECT_FALSE(engine.glShown);
    EXPECT_FALSE(engine.running);
    EXPECT_FALSE(table.tableHidden);
    // A game dialog that cannot be shown is answered as cancelled, so the board does not wait.
    engine.missing.insert("NewGameScene.csb");
    scene->showNewGameDialog("banner_15.png", 100050, 100047);
    EXPECT_EQ(scene->messageDialog(), nullptr);
    EXPECT_EQ(table.count("messageBoxResponse:100047"), 1);
}

TEST_F(MenuSceneTest, GameDialogsOneAtATimeOfTheRightKind) {
    scene->showNewOrRedealDialog("banner_15.png", 100050, 100046, 100047);
    scene->showNewOrRedealDialog("banner_16.png", 100051, 100048, 100047);
    EXPECT_EQ(engine.loads["NewOrReadealGameScene.csb"], 1);
    auto* dialog = &panel(scene->messageDialog());
    EXPECT_EQ(dialog->child("header").frame, "banner_16.png");
    EXPECT_EQ(dialog->child("redealButton").tag(), 100051);
    EXPECT_TRUE(engine.glShown);
    EXPECT_FALSE(table.tableHidden);  // the table stays in view behind a dialog

    // A new-game request while the other kind is up builds the new-game dialog.
    scene->showNewGameDialog("banner_18.png", 100050, 100047);
    dialog = &panel(scene->messageDialog());
    EXPECT_EQ(dialog->name_, "NewGameScene.csb");
    EXPECT_EQ(engine.added.size(), 1u);
    dialog->child("startButton").press();
    EXPECT_EQ(table.count("messageBoxResponse:100050"), 1);
    EXPECT_EQ(scene->messageDialog(), nullptr);
    EXPECT_FALSE(engine.glShown);
}

// The restart button's question (start tag 100046) is its own: the restart layout, which says the
// deal starts again and counts nothing, not the new-game question's "will count as a loss".
TEST_F(MenuSceneTest, RestartQuestionHasItsOwnLayout) {
    scene->showNewGameDialog("banner_16.png", 100046, 100047);
    auto* dialog = &panel(scene->messageDialog());
    EXPECT_EQ(dialog->name_, "RestartDealScene.csb");
    EXPECT_EQ(dialog->child("header").frame, "banner_16.png");
    dialog->child("startButton").press();
    EXPECT_EQ(table.count("messageBoxResponse:100046"), 1);
    scene->showNewGameDialog("banner_15.png", 100050, 100047);
    EXPECT_EQ(panel(scene->messageDialog()).name_, "NewGameScene.csb");
}

// A dialog says what the table says of its answers (the game asked for, a restart's stake), and
// keeps its layout's words where the table has none; a dialog whose game ended under it goes
// unanswered.
TEST_F(MenuSceneTest, GameDialogsSayTheTablesWordsAndGoWithTheirGame) {
    table.words = {"Start Freecell? The game under way will count as a loss.", "", ""};
    scene->showNewGameDialog("banner_15.png", 100050, 100047);
    auto* dialog = &panel(scene->messageDialog());
    EXPECT_EQ(table.wordsAskedFor, (std::vector<int>{100050, 100047}));
    EXPECT_EQ(dialog->child("message").text, table.words.message);
    table.words = {"", "A new deal counts this game as a loss.",
                   "Restarting counts nothing; it stakes $52 again."};
    scene->showNewOrRedealDialog("banner_15.png", 100050, 100046, 100047);
    dialog = &panel(scene->messageDialog());
    EXPECT_EQ(table.wordsAskedFor, (std::vector<int>{100050, 100046, 100047}));
    EXPECT_EQ(dialog->child("newDealNote").text, table.words.newDealNote);
    EXPECT_EQ(dialog->child("restartNote").text, table.words.restartNote);
    table.calls.clear();
    scene->closeGameDialog();
    EXPECT_EQ(scene->messageDialog(), nullptr);
    EXPECT_TRUE(table.calls.empty()) << "a dialog taken away answers nothing";
    EXPECT_FALSE(engine.glShown) << "back to the table";
}

// A shape change (the board closes the menus, then releases every panel) while a game dialog is
// up or a win screen fades in over the table returns to the table; a dialog is answered as
// cancelled, and the next request builds a fresh one.
TEST_F(MenuSceneTest, ShapeChangeOverADialogOrAFadingScreenReturnsToTheTable) {
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* answer;  // the dialog's answer, or "" for none
    };
    const Case cases[] = {
        {"new-game dialog", [&] { scene->showNewGameDialog("banner_18.png", 100050, 100047); },
         "messageBoxResponse:100047"},
        {"new-or-redeal dialog",
         [&] { scene->showNewOrRedealDialog("banner_15.png", 100050, 100046, 100049); },
         "messageBoxResponse:100049"},
        {"challenge end fading in", [&] { scene->showChallengeWinMenu(); }, ""},
        {"win screen fading in", [&] { scene->showWinMenuScore(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table.calls.clear();
        c.show();
        ASSERT_TRUE(engine.glShown);
        scene->closeMenus();
        scene->releaseAllPanels();
        EXPECT_FALSE(engine.glShown) << "the engine's surface still catches the table's touches";
        EXPECT_FALSE(engine.running);
        EXPECT_FALSE(table.menuBarHidden);
        EXPECT_FALSE(table.tableHidden);
        EXPECT_EQ(scene->messageDialog(), nullptr);
        int answers = 0;
        for (const auto& call : table.calls)
            answers += call.rfind("messageBoxResponse:", 0) == 0;
        EXPECT_EQ(answers, *c.answer ? 1 : 0);
        if (*c.answer) {
            EXPECT_EQ(table.count(c.answer), 1);
        }
        // A fade that ends after the release shows nothing.
        for (auto& fade : engine.fades)
            fade.done();
        engine.fades.clear();
        EXPECT_FALSE(engine.glShown);
    }
    // Dialogs come back afterwards.
    scene->showNewGameDialog("banner_18.png", 100050, 100047);
    ASSERT_NE(scene->messageDialog(), nullptr);
    panel(scene->messageDialog()).child("startButton").press();
    EXPECT_EQ(table.count("messageBoxResponse:100050"), 1);
}

TEST_F(MenuSceneTest, RulesPageShowsOnceAndClosesToTheTable) {
    scene->showMainMenu();
    mainMenu().child("rulesButton").press();
    ASSERT_TRUE(scene->rulesPageUp());
    auto& rules = panel(scene->rulesPage());
    EXPECT_EQ(rules.child("game_rules").text, "Rules of G40");
    EXPECT_EQ(rules.child("game_name").text, "Game 40");
    scene->showRules("x", "y", kTagCancel);  // ignored while up
    EXPECT_EQ(rules.child("game_name").text, "Game 40");
    rules.child("startButton").press();
    EXPECT_FALSE(scene->rulesPageUp());
    EXPECT_FALSE(engine.glShown);
    // A game without a rules file shows nothing.
    scene->showRulesOfGame(3);
    EXPECT_FALSE(scene->rulesPageUp());
    // A shape change while the page is up removes it and leaves the table in front.
    scene->showRulesOfGame(40);
    scene->releaseAllPanels();
    EXPECT_FALSE(engine.glShown);
    EXPECT_FALSE(scene->rulesPageUp());
    scene->showRulesOfGame(40);
    EXPECT_TRUE(scene->rulesPageUp());
}

TEST_F(MenuSceneTest, DailyChallengeRowsAndStart) {
    auto& prefs = platform::Preferences::standard();
    for (int g = 0; g < 3; ++g)
        prefs.setBool("daily_1_" + std::to_string(g), true);
    scene->showDailyChallenges();
    auto& p = panel(scene->dailyChallengePanel());
    EXPECT_FALSE(p.child("playButton_1").visible);
    EXPECT_TRUE(p.child("complete_1").visible);
    EXPECT_TRUE(p.child("playButton_0").visible);
    EXPECT_FALSE(p.child("complete_0").visible);
    EXPECT_EQ(p.child("game_text_2").text, "Beat a score of 5000 in less than 100 moves!");
    EXPECT_EQ(p.child("game_picture_0").frame, "game_40.png");
    p.child("playButton_2").press();
    EXPECT_FALSE(engine.glShown);
    clock.advance(0.01);
    EXPECT_EQ(table.count("startChallenge:2"), 1);
}

TEST_F(MenuSceneTest, WinLayerShowsRaisedBestsAndLeavesToTheMainMenu) {
    table.score = 1500;
    scene->showWinMenu();
    auto& w = panel(scene->winLayer());
    EXPECT_EQ(w.opacity, 0);
    EXPECT_TRUE(engine.glShown);
    EXPECT_FALSE(table.tableHidden);  // the table shows while the layer fades in
    EXPECT_EQ(table.count("shareGame"), 1);
    ASSERT_EQ(scores.asked, (std::vector<std::string>{"bestWorldScore_40", "bestTodaydScore_40"}));
    scores.replies[1](2000);
    scores.replies[0](1200);
    EXPECT_EQ(w.child("bestScore_1").text, "1,500");
    EXPECT_EQ(w.child("bestScore_0").text, "2,000");
    // The score row has both cells: this game's beside the stored best.
    EXPECT_EQ(w.child("thisScore").text, "1500");
    EXPECT_TRUE(w.child("thisScore").visible);
    EXPECT_EQ(w.child("bestScore").text, "stat5");
    ASSERT_EQ(engine.fades.size(), 1u);
    engine.fades[0].done();
    EXPECT_TRUE(table.tableHidden);
    EXPECT_EQ(w.opacity, 255);
    w.child("Button_menu").press();
    EXPECT_EQ(scene->winLayer(), nullptr);
    EXPECT_TRUE(mainMenu().visible);
}

TEST_F(MenuSceneTest, WinLayerLeftBeforeTheRepliesTouchesNoLabel) {
    table.current = 81;
    scene->showWinMenu();
    EXPECT_EQ(table.count("shareGame"), 0);  // level and poker games never upload
    auto w = scene->winLayer();
    panel(w).child("Button_redeal").press();
    EXPECT_EQ(table.count("redealHand"), 1);
    scores.replies[0](5);
    EXPECT_EQ(panel(w).child("bestScore_1").text, "");
    engine.fades[0].done();  // a late fade shows nothing
    EXPECT_FALSE(engine.glShown);
}

TEST_F(MenuSceneTest, ChallengeEndCelebratesNewGoalsWithCrowdSoundsOnTheClock) {
    scene->showChallengeWinMenu();
    auto& p = panel(scene->challengeEndPanel());
    EXPECT_EQ(p.child("ip_top_easy_1").frame, "ip_top_medium.png");
    EXPECT_EQ(p.child("scorelabel_0").text, "90");
    EXPECT_EQ(engine.celebrated,
              (std::vector<std::pair<std::string, double>>{{"challenge_1", 1.0}, {"challenge_2", 2.0}}));
    EXPECT_FALSE(p.child("challenge_3").selected);
    EXPECT_EQ(engine.pulsed,
              (std::vector<std::string>{"ip_c_completegame_3", "ip_c_beatmoves_2", "ip_c_beatscore_1"}));
    auto& prefs = platform::Preferences::standard();
    EXPECT_TRUE(prefs.boolForKey("daily_1_0"));
    EXPECT_TRUE(prefs.boolForKey("daily_1_1"));
    EXPECT_FALSE(prefs.boolForKey("daily_1_2"));
    clock.advance(0.99);
    EXPECT_TRUE(table.sounds.empty());
    clock.advance(1.2);
    EXPECT_EQ(table.sounds,
              (std::vector<std::pair<std::string, double>>{{"Crowd Lose", 1.0}, {"Crowd Win", 2.0}}));

    // A later win of the same slot: reached goals are pre-selected, their marks hidden.
    engine.celebrated.clear();
    table.score = 6000;
    scene->showChallengeWinMenu();
    EXPECT_TRUE(p.child("challenge_1").selected);
    EXPECT_FALSE(p.child("ip_c_completegame_3").visible);
    EXPECT_EQ(engine.celebrated, (std::vector<std::pair<std::string, double>>{{"challenge_3", 1.0}}));
}

// The goals a challenge's end reaches are stored through the save thread without waiting for the
// disk (a wait while the thread is held returns at once and is counted); they land once it runs.
TEST_F(MenuSceneTest, ChallengeGoalsAreStoredWithoutWaitingForTheDisk) {
    platform::Preferences::standard();  // loaded before the hold: a load waits, by design
    auto& queue = platform::SaveQueue::shared();
    queue.holdForTests(true);
    scene->showChallengeWinMenu();
    EXPECT_EQ(queue.waitsWhileHeld(), 0) << "the goals waited for the disk";
    EXPECT_GT(queue.queuedForTests(), 0u) << "the goals were not asked to be written";
    queue.holdForTests(false);
    queue.waitUntilDone();
    platform::Preferences stored(platform::Paths::shared().preferencesFile());
    ASSERT_EQ(stored.load(), platform::Preferences::LoadResult::Loaded);
    EXPECT_TRUE(stored.boolForKey("daily_1_0"));
    EXPECT_TRUE(stored.boolForKey("daily_1_1"));
}

TEST_F(MenuSceneTest, FriendChallengeStoresNoGoal) {
    table.slot = 3;
    table.challengeRecord.challengeStatus = 4;  // completed before
    scene->showChallengeWinMenu();
    auto& p = panel(scene->challengeEndPanel());
    EXPECT_TRUE(p.child("challenge_1").selected);
    EXPECT_EQ(p.child("ip_top_easy_1").frame, "banner_20.png");
    auto& prefs = platform::Preferences::standard();
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 3; ++g)
            EXPECT_FALSE(prefs.boolForKey("daily_" + std::to_string(r) + "_" + std::to_string(g)));
}

TEST_F(MenuSceneTest, ChallengeEndDismissedWhileFadingIsNotShownAgain) {
    scene->showChallengeWinMenu();
    auto& p = panel(scene->challengeEndPanel());
    p.child("Button_menu").press();  // dismissed during the fade: the main menu opens
    EXPECT_FALSE(p.visible);
    EXPECT_TRUE(mainMenu().visible);
    engine.fades[0].done();
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.opacity, 0);
    // Shown again later, its own fade completes normally.
    scene->closeMenus();
    scene->showChallengeWinMenu();
    engine.fades.back().done();
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.opacity, 255);
    EXPECT_TRUE(engine.glShown && table.tableHidden);
}

// The best scores through the store: a beaten best is raised, a lower score never lowers it,
// and a higher score saved between the read and the save is kept.
class StoreBestScoresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("velmora-menus-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(
            store.open(folder / "store.db", platform::ServiceSettings::defaults(), folder / "none.plist"))
            << store.lastError();
    }
    void TearDown() override {
        store.close();
        std::filesystem::remove_all(folder);
    }
    long long stored(const std::string& cls) {
        std::optional<platform::StoreError> error;
        auto o = store.getFirst(platform::StoreQuery(cls), &error);
        return o ? o->intForKey("scoreData").value_or(-1) : -1;
    }
    void save(const std::string& cls, long long score) {
        platform::StoreObject o(cls);
        o.set("scoreData", platform::PlistValue(score));
        std::optional<platform::StoreError> error;
        ASSERT_TRUE(store.save(o, &error).has_value());
    }

    platform::ScopedVirtualClock clock;
    std::filesystem::path folder;
    platform::ObjectStore store;
};

TEST_F(StoreBestScoresTest, RaisedOnlyThroughTheStoresCompareAndSet) {
    StoreBestScores scores(store);
    save("bestWorldScore_4", 1200);
    std::optional<long long> shown;
    scores.raise("bestWorldScore_4", 1500, [&](std::optional<long long> b) { shown = b; });
    clock.advance(0.1);
    EXPECT_EQ(shown, 1500);
    EXPECT_EQ(stored("bestWorldScore_4"), 1500);

    scores.raise("bestWorldScore_4", 900, [&](std::optional<long long> b) { shown = b; });
    clock.advance(0.1);
    EXPECT_EQ(shown, 1500);
    EXPECT_EQ(stored("bestWorldScore_4"), 1500);

    // Another win saved 3000 after this read and before this save: 3000 stays.
    scores.raise("bestWorldScore_4", 2000, [&](std::optional<long long> b) {
        shown = b;
        save("bestWorldScore_4", 3000);
    });
    clock.advance(0.1);
    EXPECT_EQ(shown, 2000);
    EXPECT_EQ(stored("bestWorldScore_4"), 3000);
}

}  // namespace
