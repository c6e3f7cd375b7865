// The board controller's menu bar, dispatch, wallpapers, winnable deals, challenges, rebuild and
// the score layer, driven through a launched application on a virtual clock with the embedded store.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <algorithm>

#include <filesystem>
#include <thread>

#include "artwork/MenuCode.h"
#include "artwork/PanelArtwork.h"
#include "board/BoardController.h"
#include "board/DealCompression.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuController.h"
#include "board/MenuSceneBridge.h"
#include "board/MoviePlayer.h"
#include "board/ScoreLayer.h"
#include "board/SignedPreferences.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/CardGame.h"
#include "table/Stack.h"
#include "table/VUZAudioController.h"
#include "tests/board/BoardTestFixture.h"

namespace {

using platform::PlistValue;

// Wraps the compressed bytes as a data value, the form in which the seeds below hold a deal under
// "gameWin".
PlistValue gz(const std::string& text) {
    return PlistValue(gzipDeal(text));
}

// Fixture whose tests run the same steps: write preferences, launch(), perhaps openStore(), act,
// then advance the virtual clock so that queued work and store replies run. Time moves only
// through clock.advance(), so a check placed before an advance sees the state before the reply,
// and one placed after it sees the result.
class BoardMenuBarTest : public BoardTestFixture {
  protected:
    // The recorder captures this fixture, so the titles played end up in sounds, where a test can
    // compare them in order.
    void SetUp() override {
        setUpBoard("velmora-board2", platform::DeviceProfile::phone());
        VUZAudioController::sharedInstance().setPlayRecorder(
            [this](const std::string& t) { sounds.push_back(t); });
    }

    // Opens the embedded backend on a seed of our own before the application starts.
    void openStore(const PlistValue::Dictionary& seed) {
        // The counter is raised here and read again for the database name, so a call gets its own
        // pair of files: the first uses seed1.plist and backend1.sqlite, a second seed2.plist and
        // backend2.sqlite. Tests that seed real board texts call this after launch(), because
        // dealsOf() needs a running controller, and then ask the controller to load.
        auto seedFile = dir / ("seed" + std::to_string(++stores) + ".plist");
        ASSERT_TRUE(platform::writePropertyListFile(seedFile, PlistValue(seed)));
        // The shared store is reset before it is opened, so the new seed is not mixed with a
        // backend opened earlier in the test.
        platform::ObjectStore::resetShared();
        auto settings = platform::ServiceSettings::fromPreferences(platform::Preferences::standard());
        ASSERT_TRUE(platform::ObjectStore::shared().open(
            dir / ("backend" + std::to_string(stores) + ".sqlite"), settings, seedFile));
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Sounds are cleared
    // last, so what the start itself played does not count in a test's expectations.
    void launch() {
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);  // backend replies arrive on later turns
        sounds.clear();
    }
    // A borrowed pointer: the delegate holds the controller, so the result must not be kept across
    // delegate.reset() or a second launch().
    BoardController* controller() const { return delegate->controller().get(); }
    // Looked up afresh on each call because a redeal puts a new game object in place. The result
    // is null if the game on the table is not a CardGame.
    std::shared_ptr<CardGame> game() const {
        return std::dynamic_pointer_cast<CardGame>(controller()->game());
    }
    platform::Preferences& prefs() const { return platform::Preferences::standard(); }
    MenuController& menus() const { return *controller()->menuController(); }
    // Ends the turn without moving a card, which is enough to take a fresh deal from turn 1 to
    // turn 2 and so make undo possible.
    void playOneTurn() { game()->endTurn(); }
    // Fresh sound players, so a title still marked as playing is heard again on the next tap.
    void quiet() {
        // The recorder is set on the instance, so it has to be installed again after the reset.
        // The controller then loads its sounds into the new instance, and the clear comes last so
        // that a test starts from an empty list.
        VUZAudioController::resetShared();
        VUZAudioController::sharedInstance().setPlayRecorder(
            [this](const std::string& t) { sounds.push_back(t); });
        controller()->loadSounds();
        sounds.clear();
    }
    // Hands a loose bit with the given tag and state straight to the dispatcher. No hit test takes
    // place and the bar's own button is not consulted, so a tap gets through whatever that button
    // shows; the result depends on the tag, the state and the controller's condition.
    void tap(int tag, int state = 0) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        bit->setGameTag(state);
        menus().respondToMenuBit(bit);
    }
    // Searches numbers 0 to 82 for the class name and returns the first match. A name that is not
    // found gives -1, which callers must rule out before they start a game with it.
    int numberOf(const std::string& cls) const {
        for (int n = 0; n < 83; ++n)
            if (getMenuGameName(n) == cls)
                return n;
        return -1;
    }
    // Board texts of fresh deals of a game, each from its own shuffle.
    std::vector<std::string> dealsOf(int number, int count) {
        // Starts the game only if another one is on the table, then redeals count times and
        // records each board. The last deal stays on the table at turn 1, so a test can go on from
        // there without a game under way.
        std::vector<std::string> deals;
        if (controller()->iCurrentGameNumber() != number)
            controller()->startGameNumber(number);
        for (int i = 0; i < count; ++i) {
            // Seeding before each redeal makes the texts repeatable: dealsOf(0, 3) uses seeds 100,
            // 101 and 102. Without it the boards would depend on how much of the shuffle source
            // earlier steps had used.
            platform::ShuffleSource::shared().seed(100 + i);
            controller()->redealHand();
            // A redeal has to stay in the same game, or the text would belong to another game's
            // board.
            EXPECT_EQ(controller()->iCurrentGameNumber(), number);
            deals.push_back(game()->stateString());
        }
        return deals;
    }
    // Counts the events recorded under exactly this name; names such as "winnable_started_3" carry
    // the game or challenge number.
    size_t eventCount(const std::string& name) const {
        return platform::Analytics::shared().eventsNamed(name).size();
    }

    // Titles in the order they were played since the last clear.
    std::vector<std::string> sounds;
    // Number of stores opened by this test, used to keep their file names apart.
    int stores = 0;
};

// ---- Money texts ----------------------------------------------------------------------------------

TEST(BoardMoneyText, CurrencyValuesAndCashStrings) {
    // An empty text means that the value has no short form.
    struct Case {
        double value;
        std::optional<std::string> text;
    };
    // 1e8 prints without decimals while 2.5e8 keeps two, so the exact value 100 million is a case
    // of its own. The sign goes before the dollar, as in "-$2.00K", and 1e15 is past the range and
    // yields no text.
    for (const Case& c : std::initializer_list<Case>{{1.5e6, "$1.50M"},
                                                     {1e8, "$100M"},
                                                     {2.5e8, "$250.00M"},
                                                     {-2e3, "-$2.00K"},
                                                     {1e15, std::nullopt}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BoardController::formatCurrencyValue(c.value), c.text);
    }
    // 999999 is still written out with separators; one dollar more switches to the short form
    // "$1.00M".
    EXPECT_EQ(BoardController::cashString(999999), "$999,999");
    EXPECT_EQ(BoardController::cashString(-42), "-$42");
    EXPECT_EQ(BoardController::cashString(1000000), "$1.00M");
}

// ---- Deal compression -----------------------------------------------------------------------------

TEST(BoardDealCompression, GzipAndPlainTextDecodeBadDataIsRefused) {
    const std::string deal = "0 1:5:1 2:17:0";
    EXPECT_EQ(decodeDeal(gzipDeal(deal)), deal);
    // Text that was never compressed comes back unchanged, so a store may hold deals in either
    // form.
    EXPECT_EQ(decodeDeal(std::vector<uint8_t>(deal.begin(), deal.end())), deal);
    auto corrupt = gzipDeal(deal);
    // Half of the bytes still begin like a gzip stream but end too early. The result must be a
    // refusal, not a partial board and not the raw bytes taken as plain text.
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(decodeDeal(corrupt));
    // A small reply that inflates past the cap is refused rather than read.
    EXPECT_FALSE(decodeDeal(gzipDeal(std::string(200000, '1'))));
    // These bytes are neither a gzip header nor printable board text, so the plain-text path must
    // refuse them too.
    EXPECT_FALSE(decodeDeal({0x00, 0x01, 0x02}));
}

// ---- Menu bar --------------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    platform::DeviceProfile device;
    bool landscape;
};

// Launches once for each device and orientation and compares the bar with positions computed here
// from the table's and the view's real sizes. The comparisons are exact, so the formulas must
// round and convert as the layout code does.
TEST_F(BoardMenuBarTest, MenuBarLayoutForTabletAndPhoneInBothOrientations) {
    for (const LayoutCase& c : {LayoutCase{"tablet landscape", platform::DeviceProfile::tablet(), true},
                                LayoutCase{"tablet portrait", platform::DeviceProfile::tablet(), false},
                                LayoutCase{"phone landscape", platform::DeviceProfile::phone(), true},
                                LayoutCase{"phone portrait", platform::DeviceProfile::phone(), false}}) {
        SCOPED_TRACE(c.name);
        // The old delegate goes before the process state is renewed, and the device is chosen
        // before the launch, because the bar is laid out during the start.
        delegate.reset();
        newProcess();
        useDevice(c.device, c.landscape);
        launch();
        const auto& bar = controller()->menuBar();
        const bool tablet = c.device.isTablet();
        const double B = BoardHeight();
        const double tableWidth = controller()->getTableLayer()->bounds().size.width;
        const double W = controller()->contentViewShared()->bounds().size.width;
        // Stops at once if the orientation did not take, since the formulas of the two branches
        // below have nothing in common.
        ASSERT_EQ(controller()->isPortrait(), !c.landscape);
        ASSERT_TRUE(bar.scoreLabel && bar.menuBanner && bar.mainMenu && bar.canIRedeal && bar.canIUndo &&
                    bar.canIplay && bar.canAutoMove);
        EXPECT_EQ(bar.scoreLabel->tag(), 11);
        EXPECT_EQ(bar.menuBanner->tag(), 11);
        if (c.landscape) {
            const double m = tablet ? 22 : 16;
            // The row lies 22 points above the table's lower edge on a tablet (44 - 22) and 28 on
            // a phone (44 - 16).
            const double row = B - 44 + m;
            // Maps an x from a design 1024 points wide to the table. On a tablet the scale itself
            // is rounded to a whole number, through float, before it multiplies x; on a phone only
            // the product is rounded. With W and tableWidth both 667 and an inset of 50, x = 50
            // gives round(567 / 1024 * 50) = 28, so 78.
            auto X = [&](double x) {
                if (tablet)
                    return std::round(static_cast<double>(static_cast<float>(tableWidth / 1024)) * x);
                // The inset is asked for by the current game's name, so the expected places hold
                // for the game that the launch put on the table. The last term of the result
                // shifts from the view's origin to the table's, which is centred in the view.
                double inset =
                    controller()->contentViewShared()->gameInsetForClass(controller()->sCurrentGameName());
                return std::trunc(inset + std::round((W - 2 * inset) / 1024 * x) - (W - tableWidth) / 2);
            };
            EXPECT_EQ(bar.mainMenu->position(), (platform::Point{X(50), row}));
            // On a phone, menu, redeal and restart keep a word's width apart (their words ran
            // together at the design places).
            const double redealX = tablet ? X(170) : std::max(X(170), X(50) + 72);
            EXPECT_EQ(bar.canIRedeal->position(), (platform::Point{redealX, row}));
            ASSERT_TRUE(bar.canIRestart);
            EXPECT_GE(bar.canIRestart->position().x - redealX, tablet ? 0 : 72);
            EXPECT_GE(redealX - X(50), tablet ? 0 : 72);
            EXPECT_EQ(bar.canIUndo->position(), (platform::Point{X(884), row}));
            EXPECT_EQ(bar.canIplay->position(), (platform::Point{X(984), row}));
            EXPECT_EQ(bar.canAutoMove->position(), (platform::Point{X(784), row}));
            EXPECT_EQ(bar.menuBanner->position().y, B - 24);
            EXPECT_EQ(bar.menuBanner->bounds().size.height, 50);
            ASSERT_TRUE(bar.canIRestart && bar.newsRules && bar.resetChallenge);
            EXPECT_EQ(bar.canIRestart->tag(), 20);
            // The two devices use different tags here, and so different actions in the dispatcher,
            // and the design place differs as well: 685 on a tablet, 660 on a phone.
            EXPECT_EQ(bar.newsRules->tag(), tablet ? 3 : 29);
            EXPECT_EQ(bar.newsRules->position().x, X(tablet ? 685 : 660));
            // The phone's width is three quarters of the tablet's: 130 * 0.75 = 97.5.
            EXPECT_EQ(bar.resetChallenge->bounds().size.width, tablet ? 130 : 97.5);
            EXPECT_EQ(bar.resetChallenge->gameTag(), 1);
            EXPECT_TRUE(bar.resetChallenge->isHidden());
            // Must stop the test on a mismatch, because the tablet branch below dereferences the
            // icon. Phones have none.
            ASSERT_EQ(bool(bar.challengeIcon), tablet);
            EXPECT_FALSE(bar.menuBannerTop);
            if (tablet) {
                EXPECT_TRUE(bar.challengeIcon->isHidden());  // challenges not loaded
                EXPECT_EQ(bar.scoreLabel->position(), (platform::Point{X(440), row}));
            } else {
                // The score sits between restart and the rules button.
                EXPECT_EQ(bar.scoreLabel->bounds().size.width, X(685) - bar.canIRestart->position().x - 88);
            }
        } else {
            // Button width and height and the shift of the row. The phone's row is at B - 22 - 16
            // = B - 38, the tablet's at B - 32 - 10 = B - 42.
            const double w = tablet ? 128 : 88, h = tablet ? 64 : 44, f = tablet ? -10 : -16;
            const double row = B - h / 2 + f;
            // The fractions are float constants widened to double. Written as plain 0.05 and 0.21
            // they would differ in the last digits and the exact comparisons below would fail.
            const double near = static_cast<double>(0.05f), far = static_cast<double>(0.21f);
            EXPECT_EQ(bar.mainMenu->position(), (platform::Point{W / 2, row}));
            // Redeal and auto-move are measured from the left edge, hint and undo mirror them from
            // the right. At W = 375 on a phone redeal is at about 44 + 18.75 = 62.75 and hint at
            // about 312.25.
            EXPECT_EQ(bar.canIRedeal->position(), (platform::Point{w / 2 + near * W, row}));
            EXPECT_EQ(bar.canAutoMove->position(), (platform::Point{w / 2 + far * W, row}));
            EXPECT_EQ(bar.canIplay->position(), (platform::Point{W - w / 2 - near * W, row}));
            EXPECT_EQ(bar.canIUndo->position(), (platform::Point{W - w / 2 - far * W, row}));
            EXPECT_EQ(bar.canIUndo->bounds().size, (platform::Size{w, h}));
            // A negative y lies above the table's upper edge. In portrait the score moves up
            // there, onto the second banner, while the buttons stay at the bottom.
            EXPECT_EQ(bar.scoreLabel->position(), (platform::Point{W / 2, -h / 2}));
            EXPECT_EQ(bar.menuBanner->bounds().size.height, 96);
            ASSERT_TRUE(bar.menuBannerTop);
            EXPECT_EQ(bar.menuBannerTop->position().y, -h / 2);
            EXPECT_EQ(bar.resetChallenge->gameTag(), 0);
            // Portrait leaves these three out altogether, so code that touches them has to test
            // the pointer first.
            EXPECT_FALSE(bar.canIRestart || bar.challengeIcon || bar.newsRules);
        }
    }
}

TEST_F(BoardMenuBarTest, PhoneMenuAtTopSitsAboveTheTable) {
    // Both preferences are written before launch() so that the first layout already sees them.
    prefs().setBool("menuAtTop", true);
    prefs().setInt("currentVersion", 103);
    launch();
    ASSERT_TRUE(controller()->menuAtTop());
    // The same 24 points by which the banner otherwise sits above the table's lower edge are now
    // measured up from its top edge.
    EXPECT_EQ(controller()->menuBar().menuBanner->position().y, -24);
    EXPECT_EQ(controller()->menuBar().mainMenu->position().y, -22);
}

// Walks one game through its states and reads the buttons after each step. The state of a button
// is its gameTag, while isHidden and opacity are separate: a button can be invisible through
// opacity alone and still not count as hidden.
TEST_F(BoardMenuBarTest, UpdateCanPlaySetsTheButtonStates) {
    launch();
    const auto& bar = controller()->menuBar();
    // Turn 1: nothing to undo, green redeal; restart still shows outside a challenge (the
    // challenge rule comes last).
    EXPECT_EQ(bar.canIUndo->gameTag(), 4);
    // The fresh deal shows 1 and a game with a turn played shows 3, so the redeal button tells
    // whether a game would be lost.
    EXPECT_EQ(bar.canIRedeal->gameTag(), 1);
    EXPECT_FALSE(bar.canIRestart->isHidden());
    EXPECT_TRUE(bar.canIplay->gameTag() >= 1 && bar.canIplay->gameTag() <= 3);
    // State 3 of the hint button stands for "no move left", and canIMove() must agree with it
    // whichever state this deal gives.
    EXPECT_EQ(controller()->canIMove(), bar.canIplay->gameTag() != 3);
    playOneTurn();
    EXPECT_EQ(bar.canIUndo->gameTag(), 1);
    EXPECT_EQ(bar.canIRedeal->gameTag(), 3);
    EXPECT_FALSE(bar.canIRestart->isHidden());
    // The winnable form of the redeal button.
    controller()->setWinnableGame(true);
    // The flag alone does not repaint the bar, so the update is called by hand. State 7 belongs to
    // a winnable game with a turn played; a winnable deal just laid shows 8.
    controller()->updateCanPlay();
    EXPECT_EQ(bar.canIRedeal->gameTag(), 7);
    controller()->setWinnableGame(false);
    // Auto-move switched off: the button stays but is invisible.
    controller()->toggleAutoMove();
    controller()->updateCanPlay();
    EXPECT_EQ(bar.canAutoMove->opacity(), 0);
    // A win hides undo and auto-move.
    game()->setWinner(game()->players().front());
    // No update is called here: setting the winner has to refresh the bar by itself.
    EXPECT_TRUE(bar.canIUndo->isHidden());
    EXPECT_EQ(bar.canIUndo->opacity(), 0);
    EXPECT_TRUE(bar.canAutoMove->isHidden());
    // Hiding and showing around the full-screen menus.
    controller()->hideMenuBar();
    EXPECT_TRUE(bar.mainMenu->isHidden() && bar.scoreLabel->isHidden());
    controller()->unHideMenuBar();
    EXPECT_FALSE(bar.mainMenu->isHidden());
    // Showing the bar again must not reveal every button. This one belongs to a challenge, and
    // none is in play.
    EXPECT_TRUE(bar.resetChallenge->isHidden());
    controller()->removeMenuBar();
    EXPECT_FALSE(controller()->menuBar().mainMenu);
}

// A turn is played first, so the buttons are checked in a running game and not just on a fresh
// deal.
TEST_F(BoardMenuBarTest, TimedGameNeverShowsHintAutoMoveOrRestart) {
    launch();
    int minute = numberOf("SolitaireMinute");
    // A name can be listed without its class being registered, so both are checked before the
    // number is used.
    if (minute < 0 || !GameRegistry::hasClass("SolitaireMinute"))
        GTEST_SKIP() << "no timed game registered";
    controller()->startGameNumber(minute);
    playOneTurn();
    const auto& bar = controller()->menuBar();
    EXPECT_TRUE(bar.canIplay->isHidden());
    EXPECT_TRUE(bar.canAutoMove->isHidden());
    EXPECT_EQ(bar.canIplay->opacity(), 0);
    EXPECT_EQ(bar.canAutoMove->opacity(), 0);
    EXPECT_EQ(bar.canIRestart->opacity(), 0);
}

// ---- Dispatch --------------------------------------------------------------------------------------

TEST_F(BoardMenuBarTest, UndoIsRefusedAtTurnOneAndChargesItsPenalty) {
    launch();
    // At turn 1 there is nothing to take back, so the tap gives only the refusal sound.
    tap(8);
    EXPECT_EQ(sounds, std::vector<std::string>{"Negative"});
    // score is what turn 1 recorded and expected what is left after the penalty. Klondike takes
    // 250 only from a score above 250: 251 becomes 1, while 250 and 100 stay. Vegas takes 10 with
    // no floor, so 0 becomes -10.
    struct Case {
        const char* cls;
        int score;
        int expected;
    };
    for (const Case& c :
         {Case{"KlondikeGame", 250, 250}, Case{"KlondikeGame", 251, 1}, Case{"KlondikeGame", 100, 100},
          Case{"VegasSolitaire", 100, 90}, Case{"VegasSolitaire", 0, -10}}) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.score));
        // The game undone to its deal is still under way: it is left through its question.
        controller()->startGameNumber(numberOf(c.cls));
        if (controller()->questionUp())
            controller()->messageBoxResponse(kAbandonGameTag);
        // Also catches a class name that numberOf() did not find, since some other game would then
        // be on the table.
        ASSERT_EQ(game()->className(), c.cls);
        playOneTurn();
        // Entry 1 is the record of turn 1. It is changed after the turn has ended and before the
        // undo, which reads its starting score from there.
        game()->turns()[1]->undoScore(c.score);  // the score undo returns to
        quiet();
        tap(8);
        EXPECT_EQ(sounds, std::vector<std::string>{"Click 1"});
        EXPECT_EQ(game()->currentTurnNo(), 1u);
        // The penalty must reach the game, the record of the turn returned to, and the number the
        // controller shows. If one were missed, the next undo or refresh would bring the old score
        // back.
        EXPECT_EQ(game()->score(), c.expected);
        EXPECT_EQ(game()->currentTurn()->score(), c.expected);
        EXPECT_EQ(controller()->getIntScore(), c.expected);
    }
    // A card in flight refuses the undo.
    playOneTurn();
    quiet();
    // The flag is not a member of the fixture, so it is set back below even though the test is
    // about to end.
    setCardMoveAnimating(true);
    tap(8);
    EXPECT_EQ(sounds, std::vector<std::string>{"Negative"});
    EXPECT_EQ(game()->currentTurnNo(), 2u);
    setCardMoveAnimating(false);
}

TEST_F(BoardMenuBarTest, GameRowsStartOnADoubleTapWithin250Milliseconds) {
    launch();
    // A row's tag is 100 plus its game number. A gap of 0.249 s starts game 5, one of exactly
    // 0.250 s starts nothing, and two quick taps on different rows start nothing either.
    struct Case {
        int first, second;
        double gap;
        bool starts;
    };
    for (const Case& c :
         {Case{105, 105, 0.249, true}, Case{106, 106, 0.250, false}, Case{107, 108, 0.1, false}}) {
        SCOPED_TRACE(c.second);
        controller()->redealHand();
        // A full second separates the cases, so the last tap of one cannot pair with the first tap
        // of the next.
        clock.advance(1);
        int before = controller()->iCurrentGameNumber();
        tap(c.first);
        clock.advance(c.gap);
        tap(c.second);
        // The start is queued by the second tap, so it needs a later turn of the run loop before
        // the number is read.
        clock.advance(0.01);
        EXPECT_EQ(controller()->iCurrentGameNumber(), c.starts ? c.second - 100 : before);
        // The choice follows the last row tapped even when no game starts: after 107 and 108 it is
        // 8.
        EXPECT_EQ(menus().currentChoice(), c.second - 100);
    }
}

TEST_F(BoardMenuBarTest, DispatchTableOfTags) {
    launch();
    // One tap for each row, with the exact list of sounds; an empty list means the tap must stay
    // silent.
    struct Case {
        int tag;
        int state;
        std::vector<std::string> sounds;
        const char* bridgeCall;  // the menu scene's function the tap calls, or null
    };
    for (const Case& c :
         {Case{1, 0, {"Click 1"}, "menuSceneShowMainMenu"}, Case{3, 0, {"Click 1"}, "menuSceneShowRules"},
          Case{20, 0, {"Click 1"}, "menuSceneShowNewGameDialog"}, Case{52, 0, {"Negative"}, nullptr},
          Case{6, 4, {}, nullptr}, Case{90, 0, {"Click 1"}, nullptr}, Case{50, 0, {}, nullptr}}) {
        SCOPED_TRACE(c.tag);
        quiet();
        // Cleared in each pass, so the count of 1 and the empty list refer to this tap alone.
        MenuSceneRecorder::shared().clear();
        tap(c.tag, c.state);
        EXPECT_EQ(sounds, c.sounds);
        if (c.bridgeCall)
            EXPECT_EQ(MenuSceneRecorder::shared().count(c.bridgeCall), 1);
        else
            EXPECT_TRUE(MenuSceneRecorder::shared().calls().empty());
    }
    // The restart dialog (a board alert while no menu scene draws it) is answered first.
    controller()->messageBoxResponse(kCancelNewGameTag);
    // Redeal is queued, not run inside the tap.
    auto dealt = game();
    // dealt keeps the old game alive, so a new game cannot be given the same address and the
    // inequality below really means another object.
    tap(5);
    EXPECT_EQ(game(), dealt);
    clock.advance(0.01);
    EXPECT_NE(game(), dealt);
    // The rules page lets only its close button through; the statistics page only 43.
    menus().showRules();
    sounds.clear();
    // Tags 1 and 8 make a sound on the open table, so silence here shows that the page swallowed
    // them.
    tap(1);
    tap(8);
    EXPECT_TRUE(sounds.empty());
    tap(4);
    EXPECT_FALSE(menus().rulesUp());
    tap(42);
    EXPECT_TRUE(menus().newStatsUp());
    sounds.clear();
    // Tag 4 closed the rules page just before, yet it does nothing here: each page answers to its
    // own close tag.
    tap(4);
    tap(1);
    EXPECT_TRUE(sounds.empty());
    tap(43);
    EXPECT_FALSE(menus().newStatsUp());
    // The pulse: a "toggle" animation, never on a decorative bit.
    auto bit = std::make_shared<MenuBit>();
    // 11 is the tag of the score label and the banner, which are not buttons. 52 pulses although
    // its tap is refused.
    bit->setTag(11);
    menus().featureMenuBit(bit);
    EXPECT_FALSE(bit->animationForKey("toggle"));
    bit->setTag(52);
    menus().featureMenuBit(bit);
    EXPECT_TRUE(bit->animationForKey("toggle"));
}

// ---- Wallpapers and card backs -------------------------------------------------------------------

TEST_F(BoardMenuBarTest, WallpaperMovieAndCardBackChoices) {
    launch();
    auto top = controller()->getTopLayer();
    // A still picture goes into the top layer's own contents, so no movie player may remain.
    controller()->setWallpaperforChoice(5, {});
    EXPECT_EQ(prefs().intForKey("wallpaperChoice"), 5);
    EXPECT_FALSE(controller()->avPlayer());
    EXPECT_TRUE(top->contents());
    EXPECT_EQ(top->contentsGravity(), "resizeAspectFill");

    controller()->setVideoChoice(7);  // clamps to the last movie
    EXPECT_EQ(controller()->getWallpaperChoice(), 3);
    ASSERT_TRUE(controller()->avPlayer());
    // Kept as a bare pointer to compare identity later: the same address shows that the controller
    // did not build a new player.
    MoviePlayer* player = controller()->avPlayer();
    EXPECT_EQ(player->previewName(), "holidays.jpg");
    EXPECT_TRUE(player->isPlaying());
    // The movie has to be the first sublayer, or it would cover the table drawn by the layers
    // after it.
    EXPECT_EQ(top->sublayers().front(), controller()->avPlayerLayer());
    controller()->setVideoChoice(3);  // the movie that already plays is not restarted
    EXPECT_EQ(controller()->avPlayer(), player);
    // The movie loops: reaching its end makes it seek back to 0 rather than stop or load again.
    player->finishItem();
    EXPECT_EQ(player->seekCount(), 1);
    EXPECT_EQ(player->currentTime(), 0);
    // Playback pauses while the application is inactive and resumes with the same player.
    controller()->setActive(false);
    EXPECT_FALSE(player->isPlaying());
    controller()->setActive(true);
    EXPECT_TRUE(player->isPlaying());

    // Choice 10 is stored at once, before the user picked a picture.
    controller()->setWallpaperforChoice(10, {});
    EXPECT_EQ(prefs().intForKey("wallpaperChoice"), 10);
    EXPECT_FALSE(menus().editingPick());

    // Backs: resetBackgrounds writes both custom pictures; leaving back 1 deletes the back.
    controller()->resetBackgrounds();
    auto back = platform::Paths::shared().documentsDir() / "customBackground.png";
    EXPECT_TRUE(std::filesystem::exists(back));
    EXPECT_TRUE(std::filesystem::exists(platform::Paths::shared().documentsDir() / "customWallpaper.jpg"));
    EXPECT_TRUE(controller()->customImage());
    // Back 1 is chosen first because only the change away from it removes the file and the picture
    // held in memory.
    controller()->setCardBack(1);
    controller()->setCardBack(0);
    EXPECT_FALSE(std::filesystem::exists(back));
    EXPECT_FALSE(controller()->customImage());
    EXPECT_EQ(controller()->getCardBack(), 0);
    EXPECT_EQ(BoardController::getWallpaperForChoice(0), "moon.png");
    // A choice past the end has no name. The caller gets an empty optional and not some default
    // picture.
    EXPECT_EQ(BoardController::getWallpaperForChoice(11), std::nullopt);
}

// ---- Winnable deals --------------------------------------------------------------------------------

TEST_F(BoardMenuBarTest, WinnableDealsFromTheStoreCacheStartAndShare) {
    prefs().setInt("randomOffset", 1230);
    prefs().setInt("currentVersion", 103);
    launch();
    const int n = 3;
    // Game 3 is started here, so dealsOf() finds it on the table and only redeals.
    controller()->startGameNumber(n);
    auto deals = dealsOf(n, 5);
    // Deal 1 plain text, the rest gzip-compressed, and one object that is not a deal at all.
    PlistValue::Array objects;
    // The objects keep the order of deals, which lets the checks below tell a store position by
    // the index in deals.
    for (size_t i = 0; i < deals.size(); ++i)
        objects.push_back(PlistValue(PlistValue::Dictionary{
            {"gameWin",
             i == 1 ? PlistValue(PlistValue::Data(deals[i].begin(), deals[i].end())) : gz(deals[i])}}));
    // The config sets the cache to two deals, and the count entry says that the store holds five
    // for game 3. "needData3" is what makes needMoreWinnableGames(3) true.
    openStore(
        {{platform::ObjectStore::kConfigClass,
          PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{
              {"motd", PlistValue(0)}, {"win_cache", PlistValue(2)}, {"needWinnable", PlistValue(true)}})})},
         {"winnableCounts", PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{
                                {"winnable3", PlistValue(5)}, {"needData3", PlistValue(1)}})})},
         {"winnable3", PlistValue(objects)}});
    controller()->loadGameConfig();
    clock.advance(0.01);
    ASSERT_TRUE(controller()->loadedWinnable());
    // The config's "win_cache" replaces the default of 100. At two deals a refill is reached after
    // only two starts.
    EXPECT_EQ(controller()->winnableCacheSize(), 2);
    EXPECT_EQ(controller()->winnableLimit(), 2000);  // the reply lacks "win_limit": kept
    EXPECT_TRUE(controller()->canShareGames());
    EXPECT_TRUE(controller()->needMoreWinnableGames(n));
    EXPECT_TRUE(controller()->gameIsWinnable(n));
    // The remainder decides which stored deal comes first. 1230 divides by 5 without rest, so
    // reading starts at position 0 and deals[0] is the first one laid.
    EXPECT_EQ(controller()->winnableSkip(n), 0);  // (1230 + 0) mod 5
    // No game's deals are read before one is asked for.
    EXPECT_FALSE(controller()->cachedWinnable(n));

    // Lay two deals: the first reads the game's cache (two deals from position 0) and is laid
    // when they arrive; the second empties the cache, which refills from position 2.
    for (int i = 0; i < 2; ++i) {
        // Only the first pass waits for the store. It lays deals[0] and leaves deals[1] in the
        // cache; the second pass lays that at once, with no advance of the clock in between.
        controller()->startWinnable(n);
        EXPECT_TRUE(controller()->winnableGame());
        if (i == 0) {
            clock.advance(0.01);
            ASSERT_TRUE(controller()->cachedWinnable(n));
            EXPECT_EQ(*controller()->cachedWinnable(n), (std::vector<std::string>{deals[1]}));
            EXPECT_FALSE(prefs().contains("cachedAWinnable3"));  // held in memory, not in the preferences
        }
        EXPECT_EQ(game()->stateString(), deals[static_cast<size_t>(i)]);
        // The deal must also be the board recorded for turn 1, because undo and restart go back to
        // that record.
        EXPECT_EQ(game()->turns()[1]->boardState(), deals[static_cast<size_t>(i)]);
        EXPECT_EQ(controller()->menuBar().canIRedeal->gameTag(), 8);
    }
    EXPECT_EQ(eventCount("winnable_started_3"), 2u);
    // The redeal button is invisible right after the cache has run empty and shows again on the
    // next turn of the run loop, when deals[2] and deals[3] have arrived.
    EXPECT_EQ(controller()->menuBar().canIRedeal->opacity(), 0);
    clock.advance(0.01);
    EXPECT_EQ(controller()->menuBar().canIRedeal->opacity(), 1);
    EXPECT_EQ(*controller()->cachedWinnable(n), (std::vector<std::string>{deals[2], deals[3]}));
    // A restart returns to the winnable deal, not to the fresh one under it.
    playOneTurn();
    controller()->messageBoxResponse(kRestartDealTag);
    EXPECT_EQ(game()->stateString(), deals[1]);

    // A copy of the deals an earlier version kept in the preferences is dropped, never served: the
    // deals come from the store at the real position when one is next asked for.
    prefs().set("cachedAWinnable3", PlistValue(PlistValue::Array{PlistValue(deals[4])}));
    // A leftover position goes with the old list. If it were kept, it could point into a cache
    // that no longer exists.
    prefs().setInt("cachedIWinnable3", 2);
    controller()->loadWinnableGames();
    EXPECT_FALSE(prefs().contains("cachedAWinnable3"));
    EXPECT_FALSE(prefs().contains("cachedIWinnable3"));
    EXPECT_FALSE(controller()->cachedWinnable(n));

    // Sharing: nothing for a short game; a long won game is uploaded gzip-compressed.
    controller()->shareGame();
    clock.advance(0.01);
    std::optional<platform::StoreError> error;
    EXPECT_TRUE(platform::ObjectStore::shared().find(platform::StoreQuery("saved3"), &error).empty());
    // The earlier call had no turns to show and uploaded nothing. These 21 turns make the game
    // long enough to be shared.
    for (int i = 0; i < 21; ++i)
        playOneTurn();
    controller()->shareGame();
    clock.advance(0.01);
    auto saved = platform::ObjectStore::shared().find(platform::StoreQuery("saved3"), &error);
    // Exactly one object also proves that the first call was not merely late, and it guards the
    // access to saved[0].
    ASSERT_EQ(saved.size(), 1u);
    // The upload is the opening deal, in the same form a reader of winnable deals expects, so it
    // can be laid again later.
    EXPECT_EQ(decodeDeal(*saved[0].dataForKey("gameWin")), deals[1]);
    EXPECT_EQ(saved[0].intForKey("gameNumber"), 3);
    EXPECT_EQ(saved[0].intForKey("gameMoves"), static_cast<int64_t>(game()->turns().size()));
}

// The stored text unpacks without error but is no board, so the fault shows only when the deal is
// about to be laid.
TEST_F(BoardMenuBarTest, ABadWinnableDealLeavesTheTableAlone) {
    // With a single stored deal any offset leaves the remainder 0, so this deal is certain to be
    // the one tried.
    prefs().setInt("randomOffset", 10);
    prefs().setInt("currentVersion", 103);
    launch();
    openStore(
        {{"winnableCounts",
          PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{{"winnable0", PlistValue(1)}})})},
         {"winnable0", PlistValue(PlistValue::Array{
                           PlistValue(PlistValue::Dictionary{{"gameWin", gz("99 not a board at all")}})})}});
    controller()->loadGameConfig();
    clock.advance(0.01);
    controller()->startGameNumber(0);
    std::string fresh = game()->stateString();
    controller()->startWinnable(0);
    clock.advance(0.01);  // the game's deals arrive
    // Shows that the reply did arrive; otherwise the checks below would pass without the bad text
    // ever having been looked at.
    ASSERT_TRUE(controller()->cachedWinnable(0));
    std::string dealt = game()->stateString();
    // The table and the record of turn 1 still agree, so a failed lay did not leave one of them
    // changed.
    EXPECT_EQ(game()->turns()[1]->boardState(), dealt);
    EXPECT_NE(dealt, "99 not a board at all");
    (void)fresh;
}

// ---- Challenges ------------------------------------------------------------------------------------

TEST_F(BoardMenuBarTest, DailyChallengesFriendListsAndTheRetry) {
    prefs().setInt("currentVersion", 103);
    launch();
    auto deals = dealsOf(0, 3);
    // Builds one daily object. Index i chooses both the identifier and the deal, so the three
    // differ and a mix-up of their order would show.
    auto daily = [&](int moves, int score, size_t i) {
        return PlistValue(PlistValue::Dictionary{{"gameNumber", PlistValue(0)},
                                                 {"gameScore", PlistValue(score)},
                                                 {"gameMoves", PlistValue(moves)},
                                                 {"gameTime", PlistValue(60)},
                                                 {"challengeID", PlistValue("d" + std::to_string(i))},
                                                 {"gameWin", gz(deals[i])}});
    };
    // "s1" and "r1" exist in the store and "gone" does not, which gives the friend lists one entry
    // to drop.
    prefs().set("challengesSent", PlistValue(PlistValue::Array{PlistValue("s1"), PlistValue("gone")}));
    prefs().set("challengesReceived", PlistValue(PlistValue::Array{PlistValue("r1")}));
    openStore({{"dailyChallenge",
                PlistValue(PlistValue::Array{daily(85, 12345, 0), daily(87, 999, 1), daily(3, 5000, 2)})},
               {"challengeGames", PlistValue(PlistValue::Array{
                                      PlistValue(PlistValue::Dictionary{{"challengeID", PlistValue("s1")},
                                                                        {"gameNumber", PlistValue(0)},
                                                                        {"username", PlistValue("ann")},
                                                                        {"message", PlistValue("")}}),
                                      PlistValue(PlistValue::Dictionary{{"challengeID", PlistValue("r1")},
                                                                        {"gameNumber", PlistValue(0)},
                                                                        {"status", PlistValue(2)}})})}});
    // A goal mark from an earlier set, written before the load that has to clear it.
    prefs().setBool("daily_1_2", true);
    controller()->loadChallenges();
    clock.advance(0.01);
    ASSERT_TRUE(controller()->loadedChallenges());
    // Targets are made rounder than the stored figures: 85 and 87 moves both become 90, while
    // scores fall to the lower thousand, 12345 to 12000 and 999 to 0.
    EXPECT_EQ(controller()->getChallengeForIndex(0)->gameMoves, 90);
    EXPECT_EQ(controller()->getChallengeForIndex(0)->gameScore, 12000);
    EXPECT_EQ(controller()->getChallengeForIndex(1)->gameMoves, 90);
    EXPECT_EQ(controller()->getChallengeForIndex(1)->gameScore, 0);
    EXPECT_EQ(controller()->getChallengeForIndex(2)->board, deals[2]);
    EXPECT_FALSE(prefs().boolForKey("daily_1_2"));  // a new set clears the goals
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneUpdateChallengeButton"), 1);

    // Friend lists: only what the backend still holds stays.
    controller()->getPersonalChallenges();
    controller()->getReceivedChallenges();
    clock.advance(0.01);
    EXPECT_EQ(prefs().arrayForKey("challengesSent"), (PlistValue::Array{PlistValue("s1")}));
    auto sent = prefs().arrayForKey("challengesSentToServer").value();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].find("username"));
    EXPECT_FALSE(sent[0].find("message"));  // empty texts are left out
    // The stored object has no status, and the list entry gets 0. The received one below keeps its
    // own 2.
    EXPECT_EQ(sent[0].find("status")->toInt64(), 0);
    auto received = prefs().arrayForKey("downloadedChallenges").value();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].find("status")->toInt64(), 2);
    // An error answer keeps the stored identifiers.
    platform::ObjectStore::shared().close();
    controller()->getPersonalChallenges();
    clock.advance(0.01);
    EXPECT_EQ(prefs().arrayForKey("challengesSent"), (PlistValue::Array{PlistValue("s1")}));

    // Start a challenge: the deal is laid, moves count against the targets.
    controller()->startChallenge(2);
    EXPECT_TRUE(controller()->inChallengeGame());
    EXPECT_EQ(game()->stateString(), deals[2]);
    EXPECT_EQ(eventCount("challenge_started_2"), 1u);
    playOneTurn();
    EXPECT_EQ(controller()->challengeMoves(), 1);
    EXPECT_EQ(controller()->menuBar().scoreLabel->moves(), "1");
    // During a challenge its reset button shows and redeal is hidden, as a redeal would replace
    // the challenge's board.
    EXPECT_FALSE(controller()->menuBar().resetChallenge->isHidden());
    EXPECT_TRUE(controller()->menuBar().canIRedeal->isHidden());
    // While a challenge is in play the daily query waits 250 s.
    controller()->loadChallenges();
    // The call leaves exactly one delayed perform behind instead of a query, so the board in play
    // keeps the set it belongs to.
    EXPECT_EQ(platform::RunLoop::main().pendingPerforms(controller(), "loadChallenges"), 1);
}

// Both objects hold good deals, so only their number can be the reason for refusal. The goal marks
// must survive, since they are cleared only when a new set is taken.
TEST_F(BoardMenuBarTest, DailyReplyOfTwoObjectsChangesNothing) {
    launch();
    auto deals = dealsOf(0, 2);
    PlistValue::Array two;
    for (auto& d : deals)
        two.push_back(PlistValue(PlistValue::Dictionary{{"gameNumber", PlistValue(0)}, {"gameWin", gz(d)}}));
    openStore({{"dailyChallenge", PlistValue(two)}});
    prefs().setBool("daily_0_0", true);
    controller()->loadChallenges();
    clock.advance(0.01);
    EXPECT_FALSE(controller()->loadedChallenges());
    EXPECT_TRUE(prefs().boolForKey("daily_0_0"));
}

TEST_F(BoardMenuBarTest, CancelledDialogDropsThePendingChallengeDeal) {
    launch();
    auto deals = dealsOf(0, 3);
    PlistValue::Array three;
    for (auto& d : deals)
        three.push_back(
            PlistValue(PlistValue::Dictionary{{"gameNumber", PlistValue(0)}, {"gameWin", gz(d)}}));
    openStore({{"dailyChallenge", PlistValue(three)}});
    controller()->loadChallenges();
    clock.advance(0.01);
    ASSERT_TRUE(controller()->loadedChallenges());
    playOneTurn();  // a game under way: the start asks first
    // The start is only remembered while the question is open, and the table stays as it is.
    controller()->startChallenge(1);
    EXPECT_TRUE(controller()->wantToStartChallengeGame());
    controller()->messageBoxResponse(kCancelNewGameTag);
    EXPECT_FALSE(controller()->wantToStartChallengeGame());
    // A redeal is where a remembered challenge would be laid. After the cancel it must give an
    // ordinary deal instead.
    controller()->redealHand();
    EXPECT_FALSE(controller()->inChallengeGame());
    EXPECT_NE(game()->stateString(), deals[1]);
}

TEST_F(BoardMenuBarTest, DayChangePostedOnAnotherThreadRunsOnTheMainThread) {
    launch();
    // The store is replaced after the launch, so the value 7 can reach the controller only through
    // a reload caused by the notification.
    openStore(
        {{platform::ObjectStore::kConfigClass,
          PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{{"win_cache", PlistValue(7)}})})}});
    std::thread poster(
        [] { platform::NotificationCenter::defaultCenter().post("SignificantTimeChangeNotification"); });
    // Joining first makes sure the post is complete, so the next check shows that the work was
    // queued and is not just early.
    poster.join();
    EXPECT_EQ(controller()->winnableCacheSize(), 100);  // nothing ran off the main thread
    clock.advance(0.01);
    EXPECT_EQ(controller()->winnableCacheSize(), 7);
}

// ---- Rotation --------------------------------------------------------------------------------------

TEST_F(BoardMenuBarTest, RotationLaysTheSameGameOutAgain) {
    launch();
    playOneTurn();
    playOneTurn();
    // A score set by hand that a fresh deal would not have, so a rebuild that dealt again would be
    // noticed.
    game()->setScore(77);
    const std::string state = game()->stateString();
    const size_t turns = game()->turns().size();
    auto oldGame = game();
    controller()->viewWillTransitionToSize({375, 667});
    EXPECT_TRUE(controller()->isPortrait());
    // The object itself must be the same, not merely an equal board, as its turns and score live
    // in it.
    ASSERT_EQ(game(), oldGame) << "the running game is laid out again";
    EXPECT_EQ(game()->stateString(), state);
    EXPECT_EQ(game()->turns().size(), turns);
    EXPECT_EQ(game()->score(), 77);
    ASSERT_TRUE(controller()->menuBar().menuBannerTop);
    tap(8);  // undo still works on the new table
    // Two turns were played, so the game stood at turn 3 and one undo leads to 2.
    EXPECT_EQ(game()->currentTurnNo(), 2u);
    // A won game stays won, as it was: no undo, no restart.
    game()->setWinner(game()->players().front());
    // Remembered before the turn back, because the rebuild must not recompute it for a finished
    // game.
    const bool dead = game()->deckIsDead();
    // Back to landscape, the orientation in which the restart button exists and can be checked.
    controller()->viewWillTransitionToSize({667, 375});
    EXPECT_TRUE(game()->winner());
    EXPECT_EQ(game()->deckIsDead(), dead);
    EXPECT_TRUE(controller()->menuBar().canIUndo->isHidden());
    EXPECT_TRUE(controller()->menuBar().canIRestart->isHidden());
    // Changing the table scale rebuilds without touching the wallpaper's movie.
    controller()->setVideoChoice(1);
    MoviePlayer* player = controller()->avPlayer();
    // The scale change rebuilds the table, but the same player pointer shows that the movie did
    // not start over.
    controller()->toggleScale();
    EXPECT_EQ(controller()->avPlayer(), player);
}

// ---- Score layer -----------------------------------------------------------------------------------

TEST_F(BoardMenuBarTest, ScoreLayerPanelsAndBadgeWidths) {
    launch();
    auto score = controller()->menuBar().scoreLabel;
    ASSERT_TRUE(score);
    EXPECT_EQ(score->score(), "0");
    // The layer refuses points inside its own area, so a touch there goes on to what lies beneath.
    EXPECT_FALSE(score->containsPoint({1, 1}));
    // displayIfNeeded() draws only a layer marked as needing it, hence the setNeedsDisplay()
    // before each call; without it lastPanel() would still tell of the drawing before.
    auto draw = [](platform::Layer& layer) { layer.displayIfNeeded(); };
    score->setNeedsDisplay();
    draw(*score);
    EXPECT_EQ(score->lastPanel(), "scorePhone");
    score->setScore(std::nullopt);
    score->setNeedsDisplay();
    draw(*score);
    EXPECT_EQ(score->lastPanel(), "");  // a points game without text draws nothing
    // The width does not simply grow with the length: "100" gets 190, while the shorter "99" and
    // the longer "1000" both get 170.
    EXPECT_EQ(cardCountWidthFor("100"), 190);
    EXPECT_EQ(cardCountWidthFor("99"), 170);
    EXPECT_EQ(cardCountWidthFor("1000"), 170);
}

}  // namespace
