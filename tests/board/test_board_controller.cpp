#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/SavedGameFile.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "poker/PokerBank.h"
#include "rules/SolitaireMinute.h"
#include "rules/SolitaireRules.h"
#include "table/Bit.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "table/VUZAudioController.h"
#include "tests/board/BoardTestFixture.h"

namespace {

class BoardControllerTest : public BoardTestFixture {
  protected:
    void SetUp() override {
        platform::DeviceProfile wide = platform::DeviceProfile::phone();
        wide.screenWidth = 750;
        wide.screenHeight = 1334;
        setUpBoard("velmora-board", wide);
    }

    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        ASSERT_TRUE(controller()->statTracker());
    }
    // Quits as the application does, then starts a new process's worth of state.
    void relaunch() {
        delegate->applicationWillTerminate();
        delegate.reset();
        newProcess();
        launch();
    }
    BoardController* controller() const { return delegate->controller().get(); }
    std::shared_ptr<CardGame> game() const {
        return std::dynamic_pointer_cast<CardGame>(controller()->game());
    }
    platform::Preferences& prefs() const { return platform::Preferences::standard(); }
    // One turn played (no card moved; the turn list and the observers see a move).
    void playOneTurn() { game()->endTurn(); }
    // A button of the bar as its tap sends it (5 redeal, 8 undo, 20 restart).
    void press(int tag) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        controller()->menuController()->respondToMenuBit(bit);
        clock.advance(0.01);
    }
    int64_t money() const { return controller()->userInfoForUDID()->money(); }
    // The starts the statistics keep for game n, as they are saved.
    int startsOf(int number) {
        stats().writeStats();
        return prefs().intForKey("Starts " + getHumanGameName(number));
    }
    void win() { game()->setWinner(game()->players().front()); }
    StatTracking& stats() const { return *controller()->statTracker(); }
};

TEST_F(BoardControllerTest, FirstLaunchOnAnEmptyDataFolder) {
    launch();
    // Defaults registered, but the first launch plays game 0, and the settings name it at once.
    EXPECT_EQ(prefs().intForKey("currentGameNumber"), 0);
    EXPECT_EQ(prefs().intForKey("wallpaperChoice"), 1);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 0);
    ASSERT_TRUE(game());
    EXPECT_EQ(game()->className(), "KlondikeGame");
    EXPECT_EQ(stats().currentGame(), "Klondike 3 Card");
    // A phone's first launch: face style 3, back 2, reveal on pick-up.
    EXPECT_EQ(controller()->deckChoice(), 3);
    EXPECT_EQ(controller()->cardBackChoice(), 2);
    EXPECT_TRUE(controller()->cardRevealsPickup());
    EXPECT_TRUE(controller()->badgesOn());
    EXPECT_EQ(controller()->randomOffset() % 10, 0);
    EXPECT_GT(controller()->randomOffset(), 0);
    // Layout scale of a 1334 x 750 board.
    EXPECT_FLOAT_EQ(LayoutScale::margin, 167.0f);
    EXPECT_FLOAT_EQ(LayoutScale::xScale, 0.9765625f);
    EXPECT_FALSE(controller()->isPortrait());
    EXPECT_EQ(controller()->iPreviousGameNumber(), -1);
    EXPECT_TRUE(controller()->appIsActive());
    EXPECT_TRUE(controller()->doneWithInit());
    EXPECT_EQ(BoardController::instance(), controller());
    EXPECT_EQ(&TableServices::get(), static_cast<TableServices*>(controller()));
    EXPECT_TRUE(SignedPreferences::hasSecret());
    EXPECT_TRUE(platform::Analytics::shared().isConfigured());
    EXPECT_TRUE(platform::CrashReporter::shared().isConfigured());
    EXPECT_TRUE(platform::ObjectStore::shared().isOpen());
    // The GL view: square over the longer side, hidden, deaf to touches; the engine was started.
    auto gl = delegate->glView();
    EXPECT_EQ(gl->frame().size.width, 1334);
    EXPECT_EQ(gl->frame().size.height, 1334);
    EXPECT_TRUE(gl->isHidden());
    EXPECT_FALSE(gl->isUserInteractionEnabled());
    EXPECT_FALSE(gl->opaque());
    auto& calls = MenuSceneRecorder::shared();
    EXPECT_EQ(calls.count("engineStartWithView"), 1);
    EXPECT_EQ(calls.calls().back(), "menuSceneResetForOrientation");
    EXPECT_EQ(VLSAppDelegate::supportedInterfaceOrientationsForWindow(), 26);
}

TEST_F(BoardControllerTest, SecondLaunchRestoresTheGameInPlay) {
    launch();
    controller()->startGameNumber(3);
    playOneTurn();
    std::string state = game()->stateString();
    clock.advance(5);
    EXPECT_EQ(controller()->gameTime(), 5);
    int started = stats().getStatForGame(StatTracking::kStartedThis, 3);
    relaunch();
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
    ASSERT_TRUE(game());
    EXPECT_EQ(game()->className(), "Freecell");
    EXPECT_EQ(game()->currentTurnNo(), 2u);
    EXPECT_EQ(game()->stateString(), state);
    EXPECT_EQ(controller()->gameTime(), 5);
    EXPECT_TRUE(controller()->gameStarted());
    // "game_started" is logged again, but no game start is counted for a restore.
    EXPECT_EQ(platform::Analytics::shared().eventsNamed("game_started").size(), 1u);
    EXPECT_EQ(stats().getStatForGame(StatTracking::kStartedThis, 3), started);
    EXPECT_EQ(prefs().intForKey("currentVersion"), 103);
    EXPECT_EQ(prefs().intForKey("gamerev"), 141);
}

TEST_F(BoardControllerTest, SavedGameRoundTripOfEverySolitaireGame) {
    launch();
    ASSERT_FALSE(solitaireGames().empty());
    for (auto& info : solitaireGames()) {
        SCOPED_TRACE(info.className);
        controller()->startGameNumber(info.number);
        ASSERT_EQ(controller()->iCurrentGameNumber(), info.number);
        ASSERT_TRUE(game());
        std::string state = game()->stateString();
        controller()->writeStats();
        EXPECT_EQ(prefs().intForKey("currentGameNumber"), info.number);
        ASSERT_TRUE(std::filesystem::exists(savedgame::file()));
        ASSERT_TRUE(controller()->loadGameFromDefaults());
        EXPECT_EQ(game()->className(), info.className);
        EXPECT_EQ(game()->stateString(), state);
        // Let the run loop finish this game's animations, as the application's loop does between
        // games; otherwise every game's pending animation ends pile up and each later cancel walks
        // them all (the test took half a minute that way).
        clock.advance(2);
    }
}

// What the first launch chose for a phone is kept by the next: the faces, the back and a card
// revealing the run it picks up (once read back as off, the key never written: a relaunched
// table spaced its piles otherwise than the table it was saved from).
TEST_F(BoardControllerTest, FirstLaunchChoicesSurviveARelaunch) {
    launch();
    relaunch();
    EXPECT_EQ(controller()->deckChoice(), 3);
    EXPECT_EQ(controller()->cardBackChoice(), 2);
    EXPECT_TRUE(controller()->cardRevealsPickup());
}

// Settings of another version keep their settings and do not speak for the game: its own file
// brings it back.
TEST_F(BoardControllerTest, AnotherSavedVersionKeepsTheSettingsAndTheGame) {
    launch();
    controller()->startGameNumber(5);
    const std::string dealt = std::dynamic_pointer_cast<CardGame>(game())->stateString();
    controller()->toggleMenuPos();
    delegate->applicationWillTerminate();
    prefs().setInt("currentVersion", 102);
    ASSERT_TRUE(prefs().synchronize());
    delegate.reset();
    newProcess();
    launch();
    EXPECT_EQ(controller()->iCurrentGameNumber(), 5);
    EXPECT_EQ(game()->className(), getMenuGameName(5));
    EXPECT_EQ(std::dynamic_pointer_cast<CardGame>(game())->stateString(), dealt);
    EXPECT_TRUE(controller()->menuAtTop());
}

TEST_F(BoardControllerTest, BadSavedGamesStartAFreshGameAndKeepTheData) {
    struct Case {
        int number;
        bool garbage;
        int expectedGame;
    };
    const Case cases[] = {{3, true, 3}, {500, false, 0}, {-4, false, 0}, {83, true, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.number);
        delegate.reset();
        newProcess();
        std::filesystem::remove(dir / "Preferences.plist");
        std::filesystem::remove(savedgame::file());
        platform::Preferences::resetStandard();
        prefs().setInt("currentVersion", 103);
        prefs().setInt("currentGameNumber", c.number);
        platform::PlistValue::Data junk{'V', 'L', 'M', 'A', 9, 9, 9};
        if (c.garbage)
            prefs().setData("currentGame", junk);
        ASSERT_TRUE(prefs().synchronize());
        platform::Preferences::resetStandard();
        launch();
        EXPECT_EQ(controller()->iCurrentGameNumber(), c.expectedGame);
        ASSERT_TRUE(game());
        EXPECT_EQ(game()->className(), getMenuGameName(c.expectedGame));
        if (c.garbage && c.number == 3) {
            // Kept in a file of its own, out of the settings.
            EXPECT_EQ(platform::readFile(controller()->savedGameKeptAs()),
                      std::string(junk.begin(), junk.end()));
            EXPECT_FALSE(prefs().dataForKey("currentGame"));
            std::filesystem::remove(controller()->savedGameKeptAs());
        }
    }
}

// A damaged settings file or store is kept aside and replaced; the launch says so in one alert that
// names where each was kept, once, after the message of the day when the store has one (a reset
// settings file shows it again). A launch with nothing damaged shows no such alert.
TEST_F(BoardControllerTest, DamagedUserFilesAreReportedOnceWithWhereTheyWereKept) {
    struct Case {
        const char* what;
        bool settings, store, messageOfTheDay;
    };
    const auto seed = dir / "motd-seed.plist";
    ASSERT_TRUE(platform::writePropertyListFile(
        seed,
        platform::PlistValue(platform::PlistValue::Dictionary{
            {platform::ObjectStore::kConfigClass,
             platform::PlistValue(platform::PlistValue::Array{platform::PlistValue(
                 platform::PlistValue::Dictionary{{"motd", platform::PlistValue(5)},
                                                  {"motd_vmplus", platform::PlistValue("Hello")}})})}})));
    for (const Case& c :
         {Case{"nothing damaged", false, false, false}, Case{"the settings", true, false, false},
          Case{"the store", false, true, false}, Case{"both", true, true, false},
          Case{"nothing damaged, a message", false, false, true},
          Case{"the settings, a message", true, false, true}, Case{"the store, a message", false, true, true},
          Case{"both, a message", true, true, true}}) {
        SCOPED_TRACE(c.what);
        delegate.reset();
        resetProgramState();
        std::filesystem::remove(dir / "Preferences.plist");
        std::filesystem::remove(dir / "Preferences.plist.corrupt");
        if (c.settings)
            std::ofstream(dir / "Preferences.plist") << "<plist><dict><key>cut";
        const auto storeFile = dir / "damaged.sqlite";
        std::filesystem::remove(storeFile);
        std::filesystem::remove(dir / "damaged.sqlite.corrupt");
        if (c.store)
            std::ofstream(storeFile) << std::string(4096, 'x');
        platform::Preferences::resetStandard();
        platform::ObjectStore::resetShared();
        ASSERT_TRUE(platform::ObjectStore::shared().open(storeFile, platform::ServiceSettings::defaults(),
                                                         c.messageOfTheDay ? seed : dir / "no-seed.plist"));
        launch();
        clock.advance(0.1);
        if (c.messageOfTheDay) {
            const auto first = controller()->alert();
            ASSERT_TRUE(first);
            EXPECT_EQ(first->message().value_or(""), "Hello") << "the message of the day comes first";
            first->dismissWithClickedButtonIndex(0, false);  // "Okay!"
            clock.advance(0.1);
        }
        const auto alert = controller()->alert();
        const std::string message = alert && alert->message() ? *alert->message() : "";
        EXPECT_EQ(message.find((dir / "Preferences.plist.corrupt").string()) != std::string::npos, c.settings)
            << message;
        EXPECT_EQ(message.find((dir / "damaged.sqlite.corrupt").string()) != std::string::npos, c.store)
            << message;
        if (alert) {
            alert->dismissWithClickedButtonIndex(0, false);  // "Okay"
            clock.advance(0.1);
            EXPECT_FALSE(controller()->alert()) << "reported once";
        }
    }
}

// The launch opens its store reading the header alone and checks every page after the first
// frame: a store damaged past its header is still kept aside, replaced and named in the report
// after the message of the day, and nothing of the launch read it before. Until the run loop turns,
// the card faces and sounds wait too.
TEST_F(BoardControllerTest, AStoreDamagedPastItsHeaderIsFoundAfterTheFirstFrameAndReported) {
    const auto file = dir / "backend.sqlite";
    platform::ObjectStore::resetShared();
    {
        platform::ObjectStore store;
        ASSERT_TRUE(store.open(file, platform::ServiceSettings::defaults(), dir / "no-seed.plist"));
        std::optional<platform::StoreError> error;
        for (int i = 0; i < 300; ++i) {
            platform::StoreObject shared("saved1");
            shared.set("gameWin",
                       platform::PlistValue(platform::PlistValue::Data(64, static_cast<uint8_t>(i))));
            ASSERT_TRUE(store.save(shared, &error));
        }
    }
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file)) - 3000);
        f << std::string(2000, '\xa5');
    }
    launch();
    auto& store = platform::ObjectStore::shared();
    EXPECT_TRUE(store.checkPending());
    EXPECT_FALSE(VUZAudioController::sharedInstance().hasPlayer("Cards Dealt"));
    clock.advance(0.1);
    EXPECT_FALSE(store.checkPending());
    EXPECT_TRUE(VUZAudioController::sharedInstance().hasPlayer("Cards Dealt"));
    EXPECT_EQ(store.setAsideFile(), dir / "backend.sqlite.corrupt");
    // The fresh store is seeded from the bundle: its message of the day comes first, then the report.
    const auto first = controller()->alert();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message()->find("backend.sqlite.corrupt"), std::string::npos) << *first->message();
    first->dismissWithClickedButtonIndex(0, false);
    clock.advance(0.1);
    const auto alert = controller()->alert();
    ASSERT_TRUE(alert && alert->message());
    EXPECT_NE(alert->message()->find((dir / "backend.sqlite.corrupt").string()), std::string::npos)
        << *alert->message();
}

TEST_F(BoardControllerTest, WinSequenceRunsOnceAndRemovesTheSavedGame) {
    launch();
    controller()->startGameNumber(1);
    playOneTurn();
    game()->setScore(600);
    clock.advance(3);
    int moves = game()->realNumberOfMoves();
    win();
    auto& analytics = platform::Analytics::shared();
    ASSERT_EQ(analytics.eventsNamed("game_win").size(), 1u);
    EXPECT_EQ(analytics.eventsNamed("game_win")[0].parameters.at("game"), "KlondikeOneCard");
    EXPECT_TRUE(controller()->gameWon());
    EXPECT_EQ(stats().getStat(StatTracking::kWonAt), 1);
    EXPECT_EQ(stats().getHighScoreForGame("Klondike 1 Card"), game()->score());
    EXPECT_EQ(stats().getBestTimeForGame("Klondike 1 Card"), 3);
    EXPECT_EQ(stats().getBestMovesForGame("Klondike 1 Card"), moves);
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 1);
    EXPECT_EQ(platform::StoreReview::requestCount(), 1);

    // The clock stops after the win.
    clock.advance(3);
    EXPECT_EQ(controller()->gameTime(), 3);

    // Re-attaching to the won game (a rebuild) counts, logs and shows nothing again.
    controller()->removeObservers();
    controller()->addObservers();
    EXPECT_EQ(analytics.eventsNamed("game_win").size(), 1u);
    EXPECT_EQ(stats().getStat(StatTracking::kWonAt), 1);
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowWinMenu"), 1);

    controller()->writeStats();
    EXPECT_FALSE(std::filesystem::exists(savedgame::file()));
    relaunch();  // the same game number afresh
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);
    EXPECT_EQ(game()->currentTurnNo(), 1u);
    EXPECT_FALSE(game()->winner());
}

TEST_F(BoardControllerTest, GameClockCountsPlayAndTakesTenPointsASecond) {
    launch();
    controller()->startGameNumber(3);
    clock.advance(2);
    EXPECT_EQ(controller()->gameTime(), 0);  // not before the first move
    playOneTurn();
    game()->setScore(100);
    int before = stats().getStat(StatTracking::kTimePlayed);
    clock.advance(3);
    EXPECT_EQ(controller()->gameTime(), 3);
    EXPECT_EQ(stats().getStat(StatTracking::kTimePlayed), before + 3);
    // The clock charges the score only while a move is left (a Freecell deal after one turn has).
    ASSERT_TRUE(controller()->canIMove());
    EXPECT_EQ(game()->score(), 70);
    EXPECT_EQ(controller()->getIntScore(), 70);
    game()->setScore(5);  // below 10 stays
    clock.advance(1);
    EXPECT_EQ(game()->score(), 5);

    // Stopped by a board alert, by the layer side menu and while inactive.
    controller()->setAlertIsUp(true);
    clock.advance(2);
    controller()->setAlertIsUp(false);
    controller()->menuController()->setMenuUp(true);
    clock.advance(2);
    controller()->menuController()->setMenuUp(false);
    delegate->applicationDidEnterBackground();
    clock.advance(2);
    EXPECT_EQ(controller()->gameTime(), 4);
    delegate->applicationWillEnterForeground();
    clock.advance(1);
    EXPECT_EQ(controller()->gameTime(), 5);
    EXPECT_EQ(MenuSceneRecorder::shared().count("engineApplicationDidEnterBackground"), 1);
}

TEST_F(BoardControllerTest, StartingOverAGameUnderWayAsksFirst) {
    launch();
    controller()->startGameNumber(3);
    // At turn 1 a game is replaced at once.
    controller()->startGameNumber(1);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);
    playOneTurn();
    controller()->startGameNumber(3);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 1);
    EXPECT_EQ(controller()->pendingGameNumber(), 3);
    ASSERT_FALSE(MenuSceneRecorder::shared().calls().empty());
    EXPECT_EQ(MenuSceneRecorder::shared().calls().back(),
              "menuSceneShowNewGameDialog:banner_15.png,100050,100047");

    // Restart: back to turn 1, time 0.
    clock.advance(2);
    controller()->messageBoxResponse(kRestartDealTag);
    EXPECT_EQ(game()->currentTurnNo(), 1u);
    EXPECT_EQ(controller()->gameTime(), 0);

    playOneTurn();
    controller()->startGameNumber(3);
    int lost = stats().getStat(StatTracking::kGamesLost);
    controller()->messageBoxResponse(kAbandonGameTag);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
    EXPECT_EQ(stats().getStat(StatTracking::kGamesLost), lost + 1);

    // Refused: a board alert up, numbers outside the table.
    controller()->setAlertIsUp(true);
    controller()->startGameNumber(0);
    controller()->setAlertIsUp(false);
    controller()->startGameNumber(83);
    controller()->startGameNumber(-1);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
}

// A start option's seed names a deal: the first deal of the named game after the seed is kept with
// the settings, so the saved game answers to that game and seed after a relaunch and to no other;
// a record the settings hold in another shape names no deal.
TEST_F(BoardControllerTest, ASeededDealIsKnownAgainAfterARelaunch) {
    BoardController::requestSeededDeal(BoardController::SeededDeal{0, 4});
    launch();
    ASSERT_EQ(controller()->iCurrentGameNumber(), 0);
    EXPECT_TRUE(controller()->dealInPlayIsSeeded(0, 4));
    playOneTurn();
    relaunch();
    EXPECT_TRUE(controller()->dealInPlayIsSeeded(0, 4)) << "the saved deal is the seed's";
    EXPECT_FALSE(controller()->dealInPlayIsSeeded(0, 5));
    EXPECT_FALSE(controller()->dealInPlayIsSeeded(3, 4));
    // Another game dealt since names neither.
    controller()->startGameNumber(0);
    controller()->messageBoxResponse(kAbandonGameTag);
    EXPECT_FALSE(controller()->dealInPlayIsSeeded(0, 4)) << "a later deal taken for the seed's";
    for (const platform::PlistValue& bad :
         {platform::PlistValue("0 4"),
          platform::PlistValue(platform::PlistValue::Dictionary{
              {"game", platform::PlistValue("0")},
              {"seed", platform::PlistValue(4)},
              {"board", platform::PlistValue(game()->turns()[1]->boardState())}})}) {
        prefs().set("seededDeal", bad);
        EXPECT_FALSE(controller()->dealInPlayIsSeeded(0, 4));
    }
}

// A seed fixes one deal a game: the seed's deal of a game, dealt over a saved game of another
// seed (asked about first), is the deal the same seed gives in a fresh data folder.
TEST_F(BoardControllerTest, ASeedGivesTheSameDealOverASavedGameAsInAFreshFolder) {
    // As the host's --game 0 --seed N does before its launch.
    auto seed = [](uint64_t n) {
        platform::ShuffleSource::shared().seed(n);
        platform::RandomSource::shared().seed(static_cast<uint32_t>(n));
        BoardController::requestSeededDeal(BoardController::SeededDeal{0, n});
    };
    seed(5);
    launch();
    ASSERT_TRUE(controller()->dealInPlayIsSeeded(0, 5));
    const std::string fresh = game()->turns()[1]->boardState();
    TearDown();
    SetUp();
    seed(4);
    launch();
    playOneTurn();
    delegate->applicationWillTerminate();
    delegate.reset();
    newProcess();
    seed(5);
    launch();
    ASSERT_TRUE(controller()->dealInPlayIsSeeded(0, 4));
    controller()->startGameNumber(0);
    ASSERT_TRUE(controller()->questionUp()) << "the saved game under way asks first";
    controller()->messageBoxResponse(kAbandonGameTag);
    EXPECT_TRUE(controller()->dealInPlayIsSeeded(0, 5));
    EXPECT_EQ(game()->turns()[1]->boardState(), fresh) << "seed 5 dealt another deal over the saved game";
}

// The signing secret is not read from the preferences it protects: a secret written there with
// values signed under it (a forged bank) must not make those values valid.
TEST_F(BoardControllerTest, SecretStoredInThePreferencesSignsNothing) {
    unsetenv(platform::ServiceSettings::kSigningSecretVariable);
    prefs().setString("VLSSigningSecret", "forgedsecr");
    SignedPreferences::setSecret("forgedsecr");
    SignedPreferences().setInteger("forgedMoney", 1000000000);
    SignedPreferences::resetForTests();
    SignedPreferences::setSecret(platform::ServiceSettings::defaults().signingSecret);
    SignedPreferences().setInteger("honestMoney", 1000);
    SignedPreferences::resetForTests();

    launch();
    bool valid = true;
    EXPECT_EQ(SignedPreferences().integer("forgedMoney", &valid), 0);
    EXPECT_FALSE(valid) << "a value signed with a secret from the preferences is refused";
    EXPECT_EQ(SignedPreferences().integer("honestMoney", &valid), 1000);
    EXPECT_TRUE(valid) << "values signed with the application's secret still read";
}

// The redeal button of a game under way asks first, like any new game, and the abandoned game
// counts as lost; only a game at its first turn is dealt again at once.
TEST_F(BoardControllerTest, RedealOfAGameUnderWayAsksAndCountsTheLoss) {
    launch();
    controller()->startGameNumber(3);
    auto redeal = [&] {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(5);
        controller()->menuController()->respondToMenuBit(bit);
        clock.advance(0.01);
    };
    auto fresh = game();
    redeal();
    EXPECT_NE(game(), fresh) << "a deal at its first turn is replaced at once";
    playOneTurn();
    auto underWay = game();
    int lost = stats().getStat(StatTracking::kGamesLost);
    redeal();
    EXPECT_EQ(game(), underWay) << "not discarded without the confirmation";
    EXPECT_TRUE(controller()->dialogAlertUp());
    EXPECT_EQ(controller()->pendingGameNumber(), 3);
    controller()->messageBoxResponse(kAbandonGameTag);
    EXPECT_NE(game(), underWay);
    EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
    EXPECT_EQ(stats().getStat(StatTracking::kGamesLost), lost + 1);
}

// The questions the board shows itself (while no menu scene draws them) say what their answers
// count: a new game counts the game under way as a loss, a restart counts nothing.
TEST_F(BoardControllerTest, BoardQuestionsSayWhatTheirAnswersCount) {
    launch();
    controller()->startGameNumber(3);
    playOneTurn();
    auto ask = [&](int tag) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        controller()->menuController()->respondToMenuBit(bit);
        clock.advance(0.01);
        auto alert = controller()->alert();
        return alert && alert->message() ? *alert->message() : std::string();
    };
    const std::string restart = ask(20);
    EXPECT_NE(restart.find("Nothing is counted"), std::string::npos) << restart;
    EXPECT_EQ(restart.find("will count as a loss"), std::string::npos) << restart;
    controller()->messageBoxResponse(kCancelNewGameTag);
    const std::string newGame = ask(5);
    EXPECT_NE(newGame.find("will count as a loss"), std::string::npos) << newGame;
}

// A game whose start was counted is under way until its result is counted, whatever turn it is
// on: restarted (the redeal question's restart) or undone back to its deal, it is left for another
// game, from the list or by --game at the next launch, only through the question that names that
// game, and counts one start and one loss. A restart keeps it one game. A deal never played is
// replaced without a question and counts nothing, after a relaunch too.
TEST_F(BoardControllerTest, AGameBackAtItsDealIsLeftOnlyThroughTheQuestionAndCountedOnce) {
    enum class Back { Restarted, UndoneToItsDeal, NeverPlayed };
    const struct {
        Back back;
        bool relaunch;
        const char* what;
    } cases[] = {
        {Back::Restarted, false, "restarted, then another game from the list"},
        {Back::Restarted, true, "restarted, then --game at the next launch"},
        {Back::UndoneToItsDeal, false, "undone to its deal, then another game from the list"},
        {Back::UndoneToItsDeal, true, "undone to its deal, then --game at the next launch"},
        {Back::NeverPlayed, false, "never played, then another game from the list"},
        {Back::NeverPlayed, true, "never played, then --game at the next launch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch();
        ASSERT_EQ(controller()->turnDevice(platform::Orientation::Portrait),
                  BoardController::DeviceTurn::Turned);
        controller()->startGameNumber(0);
        const int started = startsOf(0), lost = stats().getStat(StatTracking::kGamesLost);
        if (c.back != Back::NeverPlayed) {
            playOneTurn();
            playOneTurn();
        }
        if (c.back == Back::Restarted) {
            // The redeal question (the same game asked for) offers the restart.
            controller()->startGameNumber(0);
            ASSERT_TRUE(controller()->questionUp());
            controller()->messageBoxResponse(kRestartDealTag);
            playOneTurn();  // played on after the restart: still the one game
            press(20);
            ASSERT_TRUE(controller()->questionUp());
            controller()->messageBoxResponse(kRestartDealTag);
        } else if (c.back == Back::UndoneToItsDeal) {
            press(8);
            press(8);
        }
        ASSERT_EQ(game()->currentTurnNo(), 1u) << "back at its deal";
        if (c.relaunch) {
            relaunch();
            ASSERT_NE(controller()->turnDevice(platform::Orientation::Portrait),
                      BoardController::DeviceTurn::Refused);
        }
        const bool underWay = c.back != Back::NeverPlayed;
        EXPECT_EQ(controller()->gameUnderWay(), underWay);
        const auto left = controller()->game();
        MenuSceneRecorder::shared().clear();
        controller()->startGameNumber(3);
        if (underWay) {
            EXPECT_TRUE(controller()->game() == left) << "left without the question";
            EXPECT_TRUE(controller()->questionUp());
            EXPECT_EQ(
                MenuSceneRecorder::shared().count("menuSceneShowNewGameDialog:banner_15.png,100050,100047"),
                1)
                << "the game asked for, with START and CANCEL";
            EXPECT_EQ(controller()->questionText({kAbandonGameTag, kCancelNewGameTag}).message,
                      "Start Freecell? The game under way will count as a loss.");
            controller()->messageBoxResponse(kAbandonGameTag);
        }
        EXPECT_EQ(controller()->iCurrentGameNumber(), 3);
        EXPECT_EQ(startsOf(0), started + (underWay ? 1 : 0)) << "one start for the game left";
        EXPECT_EQ(stats().getStat(StatTracking::kGamesLost), lost + (underWay ? 1 : 0))
            << "one loss for the game left";
        TearDown();
        SetUp();
    }
}

// Each question beside what its answers count and cost: the restart counts nothing and, in a
// money game, stakes the deal again, as the question says; a new deal or another game counts the
// game under way as a loss; another game asked for is named, offered with START and CANCEL.
TEST_F(BoardControllerTest, EachQuestionSaysWhatItsAnswerCountsAndCosts) {
    enum class Ask { RestartButton, Redeal, AnotherGame, Challenge };
    const struct {
        const char* what;
        int game;
        bool upright;
        Ask ask;
        std::vector<std::string> buttons;  // the question's buttons, in order
        const char* says;
        int answer;
        int losses;
        int64_t money;  // the bank's change for the answer
    } cases[] = {
        {"Klondike, the restart button",
         0,
         false,
         Ask::RestartButton,
         {"RESTART", "CANCEL"},
         "The deal starts again from its first move. Nothing is counted as a loss.",
         kRestartDealTag,
         0,
         0},
        {"Vegas Solitaire, the restart button",
         2,
         false,
         Ask::RestartButton,
         {"RESTART", "CANCEL"},
         "The deal starts again for a new stake of $52. Nothing is counted as a loss.",
         kRestartDealTag,
         0,
         -52},
        {"Yukon upright, the redeal button, restart",
         34,
         true,
         Ask::Redeal,
         {"NEW DEAL", "RESTART", "CANCEL"},
         "A new deal counts this game as a loss. Restarting counts nothing but stakes $52 again.",
         kRestartDealTag,
         0,
         -52},
        {"Yukon upright, the redeal button, new deal",
         34,
         true,
         Ask::Redeal,
         {"NEW DEAL", "RESTART", "CANCEL"},
         "A new deal counts this game as a loss. Restarting counts nothing but stakes $52 again.",
         kAbandonGameTag,
         1,
         -52},
        {"Klondike upright, the redeal button, new deal",
         0,
         true,
         Ask::Redeal,
         {"NEW DEAL", "RESTART", "CANCEL"},
         "A new deal counts this game as a loss. Restarting this deal counts nothing.",
         kAbandonGameTag,
         1,
         0},
        {"Klondike upright, Freecell from the list",
         0,
         true,
         Ask::AnotherGame,
         {"START", "CANCEL"},
         "Start Freecell? The game under way will count as a loss.",
         kAbandonGameTag,
         1,
         0},
        {"Klondike on its side, Freecell from the list",
         0,
         false,
         Ask::AnotherGame,
         {"START", "CANCEL"},
         "Start Freecell? The game under way will count as a loss.",
         kAbandonGameTag,
         1,
         0},
        {"Vegas Solitaire on its side, the redeal button",
         2,
         false,
         Ask::Redeal,
         {"START", "CANCEL"},
         "Start a new deal of Vegas Solitaire? The game under way will count as a loss.",
         kAbandonGameTag,
         1,
         -52},
        {"Klondike upright, Freecell from the list, cancelled",
         0,
         true,
         Ask::AnotherGame,
         {"START", "CANCEL"},
         "Start Freecell? The game under way will count as a loss.",
         kCancelNewGameTag,
         0,
         0},
        {"Klondike upright, the daily challenge, cancelled",
         0,
         true,
         Ask::Challenge,
         {"START", "CANCEL"},
         "Start the daily challenge, Klondike 3 Card? The game under way will count as a loss.",
         kCancelNewGameTag,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch();
        if (c.upright)
            ASSERT_EQ(controller()->turnDevice(platform::Orientation::Portrait),
                      BoardController::DeviceTurn::Turned);
        controller()->startGameNumber(c.game);
        ASSERT_EQ(controller()->iCurrentGameNumber(), c.game);
        playOneTurn();
        const int started = startsOf(c.game), lost = stats().getStat(StatTracking::kGamesLost);
        const int64_t bank = money();
        if (c.ask == Ask::RestartButton)
            press(20);
        else if (c.ask == Ask::Redeal)
            press(5);
        else if (c.ask == Ask::Challenge)
            controller()->startChallenge(0);
        else
            controller()->startGameNumber(3);
        auto alert = controller()->alert();
        ASSERT_TRUE(alert && controller()->dialogAlertUp() && controller()->questionUp());
        EXPECT_EQ(alert->message().value_or(""), c.says);
        // The buttons answer with their dialog tags in order: the start (or the restart of the
        // restart button's question), the restart beside a new deal, the cancel.
        const int tags[3] = {c.ask == Ask::RestartButton ? kRestartDealTag : kAbandonGameTag,
                             c.buttons.size() == 3 ? kRestartDealTag : kCancelNewGameTag, kCancelNewGameTag};
        std::vector<std::string> titles;
        std::shared_ptr<AlertButton> answer;
        if (alert->view())
            for (const auto& view : alert->view()->subviews())
                if (auto button = std::dynamic_pointer_cast<AlertButton>(view)) {
                    if (titles.size() < 3 && tags[titles.size()] == c.answer && !answer)
                        answer = button;
                    titles.push_back(button->title);
                }
        EXPECT_EQ(titles, c.buttons);
        ASSERT_TRUE(answer && answer->action);
        answer->action(*answer);
        clock.advance(0.6);
        EXPECT_FALSE(controller()->questionUp());
        EXPECT_EQ(stats().getStat(StatTracking::kGamesLost), lost + c.losses);
        if (c.answer != kAbandonGameTag)
            EXPECT_EQ(startsOf(c.game), started) << "one game, counted once";
        EXPECT_EQ(money() - bank, c.money);
        TearDown();
        SetUp();
    }
}

// A restart confirmed while a card flies (the table refuses to go back then) changes nothing:
// no stake back, statistics, dead-deck mark and game time as they were.
TEST_F(BoardControllerTest, RestartRefusedWhileACardFliesChangesNothing) {
    launch();
    controller()->startGameNumber(2);  // Vegas: a cash game
    ASSERT_EQ(game()->className(), "VegasSolitaire");
    // Klondike holders: stock 0, waste 1, foundations 2-5, piles 6-12; an ace on pile 6.
    game()->setStateString("-0-06-027-1-07-013-1");
    // The deal that a restart lays is this table too: the deal before it names cards no longer on it,
    // and a board naming cards not on the table is refused.
    game()->turns()[1]->overrideState(game()->stateString());
    playOneTurn();
    clock.advance(3);
    ASSERT_EQ(controller()->gameTime(), 3);
    game()->setDeckIsDead(true);
    const auto money = controller()->userInfoForUDID()->money();
    const int score = stats().getStat(StatTracking::kScore);
    auto ace = std::dynamic_pointer_cast<Card>(
        std::dynamic_pointer_cast<Stack>(BitHolder::getUndoBitFor(6))->topBit());
    ASSERT_TRUE(ace && game()->clickedBit(ace));
    ASSERT_TRUE(cardMoveAnimating());
    controller()->messageBoxResponse(kRestartDealTag);
    EXPECT_EQ(controller()->userInfoForUDID()->money(), money) << "no stake back for a refused restart";
    EXPECT_EQ(stats().getStat(StatTracking::kScore), score);
    EXPECT_TRUE(game()->deckIsDead());
    EXPECT_EQ(controller()->gameTime(), 3);
    EXPECT_EQ(game()->currentTurnNo(), 2u);
    clock.advance(0.5);  // landed (the ace home wins its 5): now the restart is done
    const auto landed = controller()->userInfoForUDID()->money();
    controller()->messageBoxResponse(kRestartDealTag);
    EXPECT_EQ(game()->currentTurnNo(), 1u);
    EXPECT_EQ(controller()->userInfoForUDID()->money(), landed + controller()->startingMoney());
    EXPECT_EQ(controller()->gameTime(), 0);
}

}  // namespace

namespace {

TEST_F(BoardControllerTest, StoredOrientationLockHoldsFromTheFirstQuestion) {
    prefs().setInt("gameOrientationLock", 1);
    launch();
    EXPECT_EQ(controller()->gameOrientationLock(), 1);
    EXPECT_EQ(controller()->supportedInterfaceOrientations(), 2);
    // The device held on its side came up upright, as the lock asks.
    EXPECT_EQ(platform::DeviceProfile::current().orientation, platform::Orientation::Portrait);
    EXPECT_TRUE(controller()->isPortrait());
    controller()->setGameOrientation(0);
    EXPECT_EQ(controller()->supportedInterfaceOrientations(), 30);
    ASSERT_EQ(controller()->turnDevice(platform::Orientation::LandscapeLeft),
              BoardController::DeviceTurn::Turned);
    controller()->setGameOrientation(1);  // locks to the present (landscape) orientation
    EXPECT_EQ(controller()->supportedInterfaceOrientations(), 24);
    EXPECT_EQ(prefs().intForKey("gameOrientationLock"), 2);
}

TEST_F(BoardControllerTest, GoingToTheBackgroundSavesTheGame) {
    launch();
    controller()->startGameNumber(3);
    playOneTurn();
    const unsigned turn = game()->currentTurnNo();
    delegate->applicationDidEnterBackground();
    // On disk at once (not a few seconds later), the game's own file and the settings.
    auto bytes = platform::readFile(savedgame::file());
    ASSERT_TRUE(bytes);
    auto contents = savedgame::decode(*bytes, nullptr);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->number, 3);
    auto saved = std::dynamic_pointer_cast<Game>(platform::unarchiveObject(contents->archive));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->currentTurnNo(), turn);
    EXPECT_EQ(prefs().intForKey("currentGameNumber"), 3);
}

// The sound's toggle is on disk when the toggle returns, each way: the program may be ended without
// a word at any time after.
TEST_F(BoardControllerTest, TheMuteToggleIsOnDiskAtOnce) {
    launch();
    for (const bool muted : {true, false}) {
        controller()->toggleMute();
        ASSERT_EQ(controller()->soundMuted(), muted);
        platform::Preferences onDisk(platform::Paths::shared().preferencesFile());
        ASSERT_EQ(onDisk.load(), platform::Preferences::LoadResult::Loaded);
        EXPECT_EQ(onDisk.boolForKey("soundMuted"), muted) << "the settings on disk hold the sound as it was";
    }
}

}  // namespace

namespace {

TEST_F(BoardControllerTest, TimedGamesGetTheClockTickEvenBeforeTheFirstMove) {
    launch();
    if (!GameRegistry::hasClass("SolitaireMinute"))
        GTEST_SKIP() << "the timed games are not registered in this build";
    controller()->startGameNumber(80);
    auto minute = std::dynamic_pointer_cast<SolitaireMinute>(controller()->game());
    ASSERT_TRUE(minute);
    int before = minute->timeSinceLastMove();
    clock.advance(3.05);
    EXPECT_EQ(controller()->gameTime(), 0);  // the game's own clock has not started
    EXPECT_EQ(minute->timeSinceLastMove(), before + 3);
}

}  // namespace
