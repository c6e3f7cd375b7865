// How a game ends and what the table tells the player, through a launched application: the hint
// bulb against a fresh search of the board after every stock turn, an undo and a restart, a timed
// game lost and then undone, a timed game's clock kept across a relaunch and never restarted but with
// its deal, the statistics of a finished game left by every path, and Poker Solitaire's result bars
// touched by a finger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "artwork/MenuCode.h"
#include "autoplay/DealMoves.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "poker/PokerSolitaire.h"
#include "rules/SolitaireMinute.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"
#include "tests/board/BoardTestFixture.h"
#include "tests/board/ShownLayers.h"
#include "tests/board/WinnableDeal.h"

namespace {

class GameEndTest : public BoardTestFixture {
  protected:
    void launch(platform::DeviceProfile device = platform::DeviceProfile::tablet(), bool landscape = true) {
        setUpBoard("velmora-game-end", device, landscape);
        clock.loop().setVirtualWallTime(1.8e9);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);
    }
    BoardController& board() const { return *delegate->controller(); }
    std::shared_ptr<CardGame> cardGame() const { return std::dynamic_pointer_cast<CardGame>(board().game()); }
    int stat(int index) const { return board().statTracker()->getStat(index); }
    // The starts the statistics keep for game n, as they are saved.
    int startsOf(int number) const {
        board().statTracker()->writeStats();
        return platform::Preferences::standard().intForKey("Starts " + getHumanGameName(number));
    }
    // A finger's tap on the layer where the user sees it.
    void tapLayer(const std::shared_ptr<platform::Layer>& layer) {
        ASSERT_TRUE(layer && layer->superlayer());
        const auto at =
            delegate->window()->layer()->convertPointFromLayer(layer->position(), layer->superlayer());
        platform::TouchFeeder(delegate->window()).tap(at.x, at.y);
    }
    // The game's stock as the user sees it (tag 0), if it has one.
    std::shared_ptr<Deck> stock() const {
        for (const auto& holder : BitHolder::registeredHolders())
            if (holder && holder->tag() == HolderTagStock && holder->superlayer() && !holder->isHidden())
                if (auto deck = std::dynamic_pointer_cast<Deck>(holder))
                    return deck;
        return nullptr;
    }
    // Empty when the bulb shows what a search of the board finds now; else what each says.
    std::string bulbAgainstSearch() const {
        const auto& bulb = board().menuBar().canIplay;
        auto game = cardGame();
        if (!bulb || !game)
            return "";
        int code = kNoMove;
        game->isThereAMove(&code);
        const int state = code == kWeakMove ? 2 : code == kRealMove ? 1 : 3;
        if (bulb->gameTag() == state)
            return "";
        return "the bulb shows state " + std::to_string(bulb->gameTag()) + ", a search finds state " +
               std::to_string(state);
    }
    // The serials the user sees more than once on the table.
    std::vector<int> cardsShownTwice() const {
        std::vector<int> twice;
        for (const auto& [serial, count] : cardSerials(*board().getTableLayer(), true))
            if (count > 1)
                twice.push_back(serial);
        return twice;
    }
    // A button of the bar as its tap sends it.
    void press(int tag) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        board().menuController()->respondToMenuBit(bit);
        clock.advance(0.1);
    }
    // Solitaire Minute lost on time: the stock tapped by a finger (the clock starts), then its
    // minute and more waited out.
    std::shared_ptr<SolitaireMinute> loseATimedGame() {
        startFresh(80);
        auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
        EXPECT_TRUE(minute && minute->stock()->topCard());
        if (!minute || !minute->stock()->topCard())
            return nullptr;
        tapLayer(minute->stock()->topCard());
        clock.advance(66);
        EXPECT_TRUE(minute->gameOver() && !minute->winner()) << "lost on time";
        return minute;
    }
    // A timed game (Solitaire Minute, Two or Levels, Poker Solitaire 60 or 120) started afresh,
    // its clock started by a first move (the stock tapped, or a grid slot filled) and then run out.
    // True when the game ended.
    bool loseOnTime(int number) {
        startFresh(number);
        if (!moveInTimedGame())
            return false;
        for (int waited = 0; waited < 130 && !timedGameOver(); waited += 2)
            clock.advance(2);
        clock.advance(3);  // the thrown cards land
        return timedGameOver();
    }
    // A move by a finger in the timed game on the table (the stock tapped, or the next empty grid
    // slot filled), which starts or runs on its clock. True when it was made.
    bool moveInTimedGame() {
        auto game = board().game();
        if (auto minute = std::dynamic_pointer_cast<SolitaireMinute>(game)) {
            if (!minute->stock()->topCard())
                return false;
            tapLayer(minute->stock()->topCard());
            return true;
        }
        if (auto grid = std::dynamic_pointer_cast<PokerSolitaire>(game)) {
            for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
                if (!grid->slot(i)->topCard()) {
                    tapLayer(grid->slot(i));
                    return grid->slot(i)->topCard() != nullptr;
                }
        }
        return false;
    }
    bool timedGameOver() const {
        auto game = board().game();
        if (auto minute = std::dynamic_pointer_cast<SolitaireMinute>(game))
            return minute->gameOver();
        auto grid = std::dynamic_pointer_cast<PokerSolitaire>(game);
        return grid && grid->gameOver();
    }
    // Quits (the application told, as the hosts tell it) and launches again on the same data.
    void relaunch() {
        delegate->applicationWillTerminate();
        // Nothing of an ended process runs on: the old game's clock and pending steps (which keep
        // it alive on the shared run loop) stop with it.
        if (auto old = cardGame())
            old->stopGame();
        delegate.reset();
        newProcess();
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.5);
    }
    // Klondike won by the stored moves of a deal of its pool.
    void winAGame() {
        startFresh(0);
        auto game = cardGame();
        ASSERT_TRUE(game);
        for (const auto& move : layWinnableDeal(board(), 0)) {
            ASSERT_TRUE(performMove(*game, move)) << move;
            settleTable(game.get());
        }
        clock.advance(1);
        ASSERT_TRUE(game->winner());
    }
    // Starts game n afresh, leaving the one on the table (counted lost when it was under way).
    void startFresh(int n) {
        board().setAlert(nullptr);
        const auto before = board().game();
        board().startGameNumber(n);
        if (board().game() == before)
            board().messageBoxResponse(kAbandonGameTag);
        clock.advance(0.5);
    }
};

// After every stock turn (the stock's top card tapped by a finger, then the empty stock, which
// turns the waste over where the game allows), after an undo of the last of them and after a
// restart, in every game, the bulb shows what a search of the board finds.
TEST_F(GameEndTest, TheBulbShowsAFreshSearchAfterStockTurnsUndoAndRestartInEveryGame) {
    launch();
    for (int n = 0; n < kNumberOfGames; ++n) {
        if (n == kTexasHoldEmGame || n == kTexasHoldEmProGame)
            continue;
        SCOPED_TRACE(getHumanGameName(n));
        startFresh(n);
        ASSERT_EQ(bulbAgainstSearch(), "") << "after the deal";
        for (int taps = 1; taps <= 60; ++taps) {
            auto deck = stock();
            auto game = cardGame();
            if (!deck || !game || board().gameFinished())
                break;
            const std::string before = game->stateString();
            if (auto top = deck->topCard())
                tapLayer(top);
            else
                tapLayer(deck);
            clock.advance(1);
            ASSERT_EQ(bulbAgainstSearch(), "") << "after stock tap " << taps;
            if (game->stateString() == before)
                break;
        }
        press(8);
        clock.advance(1);
        ASSERT_EQ(bulbAgainstSearch(), "") << "after an undo";
        board().messageBoxResponse(kRestartDealTag);
        clock.advance(1);
        ASSERT_EQ(bulbAgainstSearch(), "") << "after a restart";
    }
}

// Lays Klondike as its deal: the waste holds ranks 2 to 7 of every suit and the stock is empty, so
// no card of the next pass fits anywhere on the empty table (the redeal finds the stock dead).
void layDeadRedeal(CardGame& game) {
    std::string state = "-9";
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 2; rank <= 7; ++rank) {
            char card[16];
            std::snprintf(card, sizeof card, "-01-%03d-1", suit * 13 + rank);
            state += card;
        }
    game.setStateString(state);
    game.currentTurn()->captureBoardState();
    game.turns()[1]->overrideState(state);
    game.undoActionFinished();
}

// A redeal that finds the stock dead shows the red bulb; an undo of it, and a restart, show the
// bulb for the board they bring back, the dead-stock mark cleared with it.
TEST_F(GameEndTest, TheBulbAfterTakingBackADeadRedealShowsTheBoardBroughtBack) {
    launch();
    startFresh(0);
    auto game = cardGame();
    ASSERT_TRUE(game);
    layDeadRedeal(*game);
    board().updateCanPlay();
    auto redeal = [&] {
        tapLayer(stock());
        clock.advance(1);
        ASSERT_TRUE(game->deckIsDead()) << "the redeal found the stock dead";
        ASSERT_EQ(bulbAgainstSearch(), "");
        ASSERT_EQ(board().menuBar().canIplay->gameTag(), 3) << "red: no move";
    };
    redeal();
    press(8);
    clock.advance(1);
    EXPECT_EQ(bulbAgainstSearch(), "") << "after the undo";
    redeal();
    board().messageBoxResponse(kRestartDealTag);
    clock.advance(1);
    EXPECT_EQ(bulbAgainstSearch(), "") << "after the restart";
}

// Solitaire Minute lost on time throws its cards off the table and counts one loss; undo is off
// from then on (the bar shows none, and the button's message is refused), so the thrown cards
// never lie beside the board laid out again under them.
TEST_F(GameEndTest, ALostTimedGameStaysOverThroughUndo) {
    launch();
    const int lost = stat(StatTracking::kGamesLost);
    auto minute = loseATimedGame();
    ASSERT_TRUE(minute);
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1);
    EXPECT_TRUE(board().gameLost());
    EXPECT_FALSE(shows(board().menuBar().canIUndo)) << "no undo for a lost game";
    const auto turn = minute->currentTurnNo();
    ASSERT_GE(turn, 2u) << "there is a move to take back";
    press(8);
    clock.advance(1);
    EXPECT_EQ(minute->currentTurnNo(), turn) << "the undo is refused";
    EXPECT_TRUE(minute->gameOver());
    EXPECT_EQ(cardsShownTwice(), std::vector<int>{}) << "no card shows twice";
    EXPECT_EQ(bulbAgainstSearch(), "");
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1) << "the loss counted once";
    LevelServices::get().loseGame();
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1) << "a second report of the end counts nothing";
}

// A finished game has been counted: whichever way the player leaves it (a new game from the
// menus, the same game again, the redeal button, the restart button, quitting and launching
// again), nothing asks to abandon it and nothing is counted again; the next game is counted when
// it is played. On a phone held upright (where a game with no move asks before it is left) and
// on a tablet on its side.
TEST_F(GameEndTest, AFinishedGameIsCountedOnceWhicheverWayItIsLeft) {
    enum class Path { OtherGame, SameGame, Redeal, Restart, Relaunch };
    const std::pair<Path, const char*> paths[] = {{Path::OtherGame, "another game from the menus"},
                                                  {Path::SameGame, "the same game again"},
                                                  {Path::Redeal, "the redeal button"},
                                                  {Path::Restart, "the restart button"},
                                                  {Path::Relaunch, "quit and launch again"}};
    for (bool won : {false, true}) {
        for (bool phone : {true, false}) {
            for (const auto& [path, what] : paths) {
                SCOPED_TRACE(std::string(won ? "won, " : "lost, ") +
                             (phone ? "phone upright, " : "tablet, ") + what);
                launch(phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet(), !phone);
                const int started = stat(StatTracking::kGamesStarted), wins = stat(StatTracking::kGamesWon),
                          losses = stat(StatTracking::kGamesLost);
                if (won)
                    winAGame();
                else
                    ASSERT_TRUE(loseATimedGame());
                const int number = board().iCurrentGameNumber();
                const auto finished = board().game();
                MenuSceneRecorder::shared().clear();
                switch (path) {
                    case Path::OtherGame:
                        board().startGameNumber(number == 0 ? 3 : 0);
                        break;
                    case Path::SameGame:
                        board().startGameNumber(number);
                        break;
                    case Path::Redeal:
                        press(5);
                        break;
                    case Path::Restart:
                        // Its confirmation, answered; a lost game has nothing to restart, a won
                        // one goes back to its deal and stays won.
                        press(20);
                        board().messageBoxResponse(kRestartDealTag);
                        MenuSceneRecorder::shared().clear();
                        board().startGameNumber(number);
                        break;
                    case Path::Relaunch:
                        delegate->applicationWillTerminate();
                        delegate.reset();
                        newProcess();
                        delegate = std::make_unique<VLSAppDelegate>();
                        ASSERT_TRUE(launchWithFirstFrame(*delegate));
                        clock.advance(0.5);
                        EXPECT_EQ(board().iCurrentGameNumber(), number);
                        EXPECT_LT(board().game()->currentTurnNo(), 2u) << "the game is dealt afresh";
                        board().startGameNumber(number);
                        break;
                }
                clock.advance(0.5);
                for (const auto& call : MenuSceneRecorder::shared().calls())
                    EXPECT_EQ(call.find("NewGameDialog"), std::string::npos) << call;
                for (const auto& call : MenuSceneRecorder::shared().calls())
                    EXPECT_EQ(call.find("NewOrRedealDialog"), std::string::npos) << call;
                EXPECT_FALSE(board().dialogAlertUp());
                EXPECT_NE(board().game(), finished) << "a new deal is on the table";
                EXPECT_EQ(stat(StatTracking::kGamesStarted), started + 1);
                EXPECT_EQ(stat(StatTracking::kGamesWon), wins + (won ? 1 : 0));
                EXPECT_EQ(stat(StatTracking::kGamesLost), losses + (won ? 0 : 1));
                TearDown();
            }
        }
    }
}

// Every timed game lost on time is one loss and never a win (Poker Solitaire's grid, too, whose
// clock ran out with the grid part filled), and leaving it, whichever way, counts nothing more.
TEST_F(GameEndTest, EveryGameLostOnTimeIsOneLossAndNoWin) {
    enum class Leave { SameGame, OtherGame, Relaunch, Killed };
    const struct {
        int game;
        Leave leave;
        const char* what;
    } cases[] = {{80, Leave::SameGame, "Solitaire Minute, the same game again"},
                 {81, Leave::Relaunch, "Solitaire Minute Two, quit and launch again"},
                 {82, Leave::OtherGame, "Solitaire Minute Levels, another game"},
                 {75, Leave::SameGame, "Poker Solitaire 60, the same game again"},
                 {75, Leave::Relaunch, "Poker Solitaire 60, quit and launch again"},
                 {80, Leave::Killed, "Solitaire Minute, the program killed after the loss"},
                 {76, Leave::OtherGame, "Poker Solitaire 120, another game"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch();
        const int started = stat(StatTracking::kGamesStarted), wins = stat(StatTracking::kGamesWon),
                  losses = stat(StatTracking::kGamesLost);
        ASSERT_TRUE(loseOnTime(c.game));
        EXPECT_EQ(board().game()->winner(), nullptr) << "a game lost on time names no winner";
        EXPECT_TRUE(board().gameLost());
        EXPECT_EQ(stat(StatTracking::kGamesWon), wins);
        EXPECT_EQ(stat(StatTracking::kGamesLost), losses + 1);
        const auto lost = board().game();
        switch (c.leave) {
            case Leave::SameGame:
                board().startGameNumber(c.game);
                break;
            case Leave::OtherGame:
                board().startGameNumber(0);
                break;
            case Leave::Relaunch:
            case Leave::Killed:
                // Killed, the program is told nothing: what it saved of its own accord is all there is.
                if (c.leave == Leave::Relaunch)
                    delegate->applicationWillTerminate();
                if (auto old = cardGame())
                    old->stopGame();
                delegate.reset();
                newProcess();
                delegate = std::make_unique<VLSAppDelegate>();
                ASSERT_TRUE(launchWithFirstFrame(*delegate));
                EXPECT_LT(board().game()->currentTurnNo(), 2u) << "a lost timed game is dealt afresh";
                break;
        }
        clock.advance(0.5);
        EXPECT_FALSE(board().dialogAlertUp());
        EXPECT_NE(board().game(), lost);
        EXPECT_EQ(stat(StatTracking::kGamesStarted), started + 1);
        EXPECT_EQ(stat(StatTracking::kGamesWon), wins);
        EXPECT_EQ(stat(StatTracking::kGamesLost), losses + 1) << "the loss counted once";
        TearDown();
    }
}

// A lost game has nothing to restart: the restart's answer leaves its deal as it stands, over,
// with its thrown cards the only ones shown.
TEST_F(GameEndTest, ALostGameRefusesToRestartItsDeal) {
    for (int number : {80, 75}) {
        SCOPED_TRACE(getHumanGameName(number));
        launch();
        ASSERT_TRUE(loseOnTime(number));
        auto game = cardGame();
        const auto turn = game->currentTurnNo();
        const std::string state = game->stateString();
        ASSERT_GE(turn, 2u) << "there is a deal to go back to";
        board().messageBoxResponse(kRestartDealTag);
        clock.advance(1);
        EXPECT_EQ(board().game(), game);
        EXPECT_EQ(game->currentTurnNo(), turn) << "the deal was restarted";
        EXPECT_EQ(game->stateString(), state);
        EXPECT_TRUE(board().gameLost());
        EXPECT_EQ(cardsShownTwice(), std::vector<int>{}) << "no card shows twice";
        TearDown();
    }
}

// After a loss on time the thrown cards lie anywhere on the table, over the bar too: a tap on each
// of the bar's buttons with a thrown card over its middle reaches the button. So too after the
// device turns: the level games make their thrown cards again for the turned table, and those
// take no touch either.
TEST_F(GameEndTest, ATapOnABarButtonUnderAThrownCardReachesTheButton) {
    // Records the buttons the table hands on.
    struct Taps : TableServices {
        std::vector<int> tags;
        void respondToMenuBit(const std::shared_ptr<MenuBit>& bit) override {
            tags.push_back(static_cast<int>(bit->tag()));
        }
    };
    struct Case {
        int number;
        bool turned;  // the device turns upright after the loss
    };
    for (const Case c : {Case{80, false}, Case{82, false}, Case{75, false}, Case{80, true}, Case{75, true}}) {
        const int number = c.number;
        SCOPED_TRACE(getHumanGameName(number) + (c.turned ? ", turned upright after the loss" : ""));
        launch();
        ASSERT_TRUE(loseOnTime(number));
        if (c.turned) {
            ASSERT_EQ(board().turnDevice(platform::Orientation::Portrait),
                      BoardController::DeviceTurn::Turned);
            clock.advance(3);
        }
        auto table = board().getTableLayer();
        std::vector<std::shared_ptr<Card>> thrown;
        for (const auto& sub : table->sublayers())
            if (auto card = std::dynamic_pointer_cast<Card>(sub); card && shows(card))
                thrown.push_back(card);
        ASSERT_FALSE(thrown.empty()) << "cards were thrown";
        const auto& bar = board().menuBar();
        std::vector<std::shared_ptr<MenuCode>> buttons;
        for (const auto& button : {bar.mainMenu, bar.canIRedeal, bar.canIRestart, bar.canIUndo, bar.canIplay,
                                   bar.canAutoMove, bar.newsRules, bar.challengeIcon})
            if (shows(button))
                buttons.push_back(button);
        // The upright tablet's bar has no rules button.
        ASSERT_GE(buttons.size(), c.turned ? 2u : 3u);
        Taps taps;
        TableServices::install(&taps);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const auto& button = buttons[i];
            const auto& card = thrown[i % thrown.size()];
            {
                // The card lies on the button's middle, in front of it.
                platform::TransactionScope quiet(true);
                card->removeAllAnimations();
                card->setPosition(button->position());
                card->setZPosition(button->zPosition());
                table->addSublayer(card);
            }
            taps.tags.clear();
            tapLayer(button);
            EXPECT_EQ(taps.tags, std::vector<int>{static_cast<int>(button->tag())})
                << "a tap on button " << button->tag() << " under a thrown card";
        }
        TableServices::install(&board());
        TearDown();
    }
}

// Opt-in (VELMORA_DRAWING_SOAK=<rounds>, in the optimised build): every solitaire game played a
// while, round after round (the stock turned, automatic moves, an undo, a restart, timed games lost
// on time), the table drawn as the window draws it, a frame each 0.1 s into one retained bitmap;
// no drawing may fail.
TEST_F(GameEndTest, SolitaireGamesDrawWithoutAFailure) {
    const char* wanted = std::getenv("VELMORA_DRAWING_SOAK");
    if (!wanted)
        GTEST_SKIP() << "set VELMORA_DRAWING_SOAK to a number of rounds";
    const int rounds = std::max(1, std::atoi(wanted) / 20);
    launch();
    platform::RetainedCompositor screen;
    auto& root = *delegate->window()->layer();
    const auto size = root.bounds().size;
    int frames = 0;
    auto run = [&](double seconds) {
        for (int k = 0; k < static_cast<int>(seconds * 10); ++k) {
            clock.advance(0.1);
            screen.update(root, size, 2, clock.now(), platform::Color{0, 0, 0, 1});
            ++frames;
        }
    };
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < rounds; ++round)
        for (int n = 0; n < kNumberOfGames; ++n) {
            if (n == kTexasHoldEmGame || n == kTexasHoldEmProGame)
                continue;
            startFresh(n);
            run(1);
            for (int step = 0; step < 12 && !board().gameFinished(); ++step) {
                if (auto deck = stock())
                    tapLayer(deck->topCard() ? std::static_pointer_cast<platform::Layer>(deck->topCard())
                                             : std::static_pointer_cast<platform::Layer>(deck));
                else if (auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game()))
                    tapLayer(grid->slot(step));
                run(0.5);
                press(19);
                run(1);
                if (step == 6) {
                    press(8);
                    run(0.5);
                }
            }
            board().messageBoxResponse(kRestartDealTag);
            run(1);
        }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("failed:"), std::string::npos) << log.substr(0, 4000);
    std::printf("%d rounds of every game, %d frames\n", rounds, frames);
}

// A question holds a timed game's clock: up for longer than the clock had left, the game is not
// lost under it, and the clock runs on from where it stood once it is answered. A game that ends
// under its question (its clock run out the moment the question came up) takes the question away,
// so none of its buttons is left to do nothing: the loss is counted once, the game is then left
// without a question, and a lost game's restart is not offered.
TEST_F(GameEndTest, AQuestionHoldsTheTimedClockAndGoesWhenItsGameEnds) {
    launch();
    startFresh(80);
    auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
    ASSERT_TRUE(minute && minute->stock()->topCard());
    tapLayer(minute->stock()->topCard());
    clock.advance(1);
    const int lost = stat(StatTracking::kGamesLost);
    board().startGameNumber(0);
    ASSERT_EQ(board().game(), minute) << "a game under way asks first";
    ASSERT_TRUE(board().questionUp() && board().dialogAlertUp());
    const float angle = minute->timerTopAngle();
    const int played = board().gameTime(), idle = minute->timeSinceLastMove();
    clock.advance(120);
    EXPECT_FALSE(minute->gameOver()) << "the clock ran out under the question";
    EXPECT_EQ(minute->timerTopAngle(), angle) << "the clock moved under the question";
    EXPECT_EQ(board().gameTime(), played);
    EXPECT_EQ(minute->timeSinceLastMove(), idle) << "the hint's count ran on under the question";
    board().messageBoxResponse(kCancelNewGameTag);
    clock.advance(66);
    ASSERT_TRUE(minute->gameOver() && !minute->winner()) << "the clock runs again once answered";
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1);

    startFresh(80);
    minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
    ASSERT_TRUE(minute && minute->stock()->topCard());
    tapLayer(minute->stock()->topCard());
    clock.advance(1);
    const int before = stat(StatTracking::kGamesLost);
    MenuSceneRecorder::shared().clear();
    board().startGameNumber(0);
    ASSERT_TRUE(board().questionUp() && board().dialogAlertUp());
    minute->timerFinished();
    clock.advance(3);
    ASSERT_TRUE(minute->gameOver() && board().gameLost());
    EXPECT_FALSE(board().questionUp()) << "the question outlived its game";
    EXPECT_FALSE(board().dialogAlertUp()) << "the question outlived its game";
    EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneCloseGameDialog"), 1);
    EXPECT_EQ(stat(StatTracking::kGamesLost), before + 1);
    press(20);
    EXPECT_FALSE(board().questionUp()) << "a restart of a lost game is offered";
    board().startGameNumber(0);
    EXPECT_FALSE(board().questionUp()) << "a finished game asks nothing";
    EXPECT_EQ(board().iCurrentGameNumber(), 0);
    EXPECT_EQ(stat(StatTracking::kGamesLost), before + 1) << "the loss counted once";
}

// A timed game's clock is the game's: quit with its clock running and launched again, the game
// comes back with the seconds it had left, not its whole clock, standing until the next move as a
// fresh deal's does, and runs on from there. One saved before clocks were kept deals its whole
// clock, as it did; one saved with no time left is not given a move's grace: it runs out at once,
// one loss. Every game with a countdown.
TEST_F(GameEndTest, ATimedGameQuitAndLaunchedAgainKeepsItsClock) {
    enum class Kept { Left, Absent, None };
    const struct {
        int game;
        Kept kept;
        const char* what;
    } cases[] = {{80, Kept::Left, "Solitaire Minute"},
                 {81, Kept::Left, "Solitaire Minute Two"},
                 {82, Kept::Left, "Solitaire Minute Levels"},
                 {75, Kept::Left, "Poker Solitaire 60"},
                 {76, Kept::Left, "Poker Solitaire 120"},
                 {80, Kept::Absent, "Solitaire Minute saved before clocks were kept"},
                 {75, Kept::Absent, "Poker Solitaire 60 saved before clocks were kept"},
                 {80, Kept::None, "Solitaire Minute saved with no time left"},
                 {76, Kept::None, "Poker Solitaire 120 saved with no time left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch();
        startFresh(c.game);
        ASSERT_TRUE(moveInTimedGame());
        clock.advance(20);
        auto game = cardGame();
        ASSERT_TRUE(game && !timedGameOver());
        const double whole = game->timerTop(), left = game->secondsLeft();
        ASSERT_NEAR(left, whole - 20, 0.1) << "the clock ran for the 20 seconds played";
        if (c.kept == Kept::Absent)
            game->setValueForKey(kClockSecondsLeftKey, std::nullopt);
        else if (c.kept == Kept::None)
            game->setValueForKey(kClockSecondsLeftKey, ExtraValue{0.0});
        const int losses = stat(StatTracking::kGamesLost);
        relaunch();
        game = cardGame();
        ASSERT_TRUE(game);
        ASSERT_EQ(board().iCurrentGameNumber(), c.game);
        ASSERT_GE(game->currentTurnNo(), 2u) << "the game under way came back";
        if (c.kept == Kept::None) {
            clock.advance(3);
            EXPECT_TRUE(timedGameOver()) << "a clock with no time left was given time";
            EXPECT_TRUE(board().gameLost());
            EXPECT_EQ(stat(StatTracking::kGamesLost), losses + 1) << "run out, one loss";
            TearDown();
            continue;
        }
        const double back = c.kept == Kept::Left ? left : whole;
        EXPECT_NEAR(game->secondsLeft(), back, 0.05) << "the clock came back with another time";
        EXPECT_EQ(CardGame::timeBonus(), static_cast<int>(std::floor(back + 0.5))) << "the clock shows";
        EXPECT_TRUE(game->paused());
        clock.advance(10);
        EXPECT_NEAR(game->secondsLeft(), back, 0.05) << "the clock ran before the next move";
        ASSERT_TRUE(moveInTimedGame());
        clock.advance(3);
        EXPECT_NEAR(game->secondsLeft(), back - 3, 0.1) << "the clock runs again from the next move";
        EXPECT_FALSE(timedGameOver());
        EXPECT_EQ(stat(StatTracking::kGamesLost), losses);
        TearDown();
    }
}

// A timed game offers no restart: the redeal question over it offers a new deal and cancel, upright
// too (where other games offer their restart beside the new deal); on its side its bar shows no
// restart button, and that button's question is not asked. A restart that reaches it all the same
// starts the deal again with its clock: the whole of it, standing until the first move, so one
// answered in the clock's last half second ("00") throws nothing off and counts nothing.
TEST_F(GameEndTest, ATimedGameOffersNoRestartAndARestartGivesTheDealItsWholeClock) {
    for (const auto& [number, upright] : {std::pair{80, true}, {75, true}, {80, false}, {75, false}}) {
        SCOPED_TRACE(getHumanGameName(number) + (upright ? ", phone upright" : ", tablet on its side"));
        if (upright)
            launch(platform::DeviceProfile::phone(), false);
        else
            launch();
        startFresh(number);
        ASSERT_TRUE(moveInTimedGame());
        auto game = cardGame();
        ASSERT_TRUE(game);
        const double whole = game->timerTop();
        clock.advance(whole - 1);
        for (int i = 0; i < 60 && game->secondsLeft() > 0.4; ++i)
            clock.advance(1.0 / 30);
        ASSERT_FALSE(timedGameOver());
        ASSERT_EQ(CardGame::timeBonus(), 0) << "the clock shows 00";
        if (!upright) {
            ASSERT_TRUE(board().menuBar().canIRestart);
            EXPECT_FALSE(shows(board().menuBar().canIRestart)) << "the bar offers a restart";
        }
        const int losses = stat(StatTracking::kGamesLost);
        MenuSceneRecorder::shared().clear();
        board().startGameNumber(number);
        ASSERT_TRUE(board().questionUp());
        EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShowNewGameDialog:banner_15.png,100050,100047"),
                  1);
        EXPECT_EQ(MenuSceneRecorder::shared().count("NewOrRedealDialog"), 0)
            << "the question offers a restart";
        EXPECT_EQ(
            board().questionText({kAbandonGameTag, kCancelNewGameTag}).message,
            "Start a new deal of " + getHumanGameName(number) + "? The game under way will count as a loss.");
        board().messageBoxResponse(kRestartDealTag);
        EXPECT_EQ(game->currentTurnNo(), 1u) << "the deal was not restarted";
        EXPECT_NEAR(game->secondsLeft(), whole, 0.1) << "the restart kept the clock as it stood";
        EXPECT_TRUE(game->paused()) << "the restarted clock runs before the first move";
        clock.advance(5);
        EXPECT_FALSE(timedGameOver()) << "the restarted deal was thrown off";
        EXPECT_FALSE(board().gameLost());
        EXPECT_EQ(stat(StatTracking::kGamesLost), losses);
        EXPECT_NEAR(game->secondsLeft(), whole, 0.1);
        ASSERT_TRUE(moveInTimedGame());
        clock.advance(2);
        MenuSceneRecorder::shared().clear();
        press(20);
        EXPECT_FALSE(board().questionUp()) << "the restart button's question was asked";
        EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShow"), 0);
        TearDown();
    }
}

// A dead deal (its stock turned over and found dead, no move left) whose start was counted: on a
// device on its side it is left at once and counted lost once; upright it asks first, the new deal
// and restart of its own game, or the other game asked for by name.
TEST_F(GameEndTest, ADeadDealIsCountedLostOnceWhicheverWayTheDeviceIsHeld) {
    const struct {
        bool upright;
        int asked;
        const char* question;  // the bridge call, or nullptr for none
        const char* what;
    } cases[] = {
        {false, 3, nullptr, "on its side, another game"},
        {false, 0, nullptr, "on its side, the same game"},
        {true, 3, "menuSceneShowNewGameDialog:banner_15.png,100050,100047", "upright, another game"},
        {true, 0, "menuSceneShowNewOrRedealDialog:banner_15.png,100050,100046,100047",
         "upright, the same game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch(c.upright ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet(), !c.upright);
        startFresh(0);
        auto game = cardGame();
        ASSERT_TRUE(game);
        layDeadRedeal(*game);
        const int started = startsOf(0), lost = stat(StatTracking::kGamesLost);
        game->endTurn();  // a first move: the start is counted
        tapLayer(stock());
        clock.advance(1);
        ASSERT_TRUE(game->deckIsDead() && !board().canIMove()) << "a dead deal";
        ASSERT_EQ(startsOf(0), started + 1);
        MenuSceneRecorder::shared().clear();
        board().startGameNumber(c.asked);
        if (c.question) {
            EXPECT_EQ(board().game(), game) << "left without the question";
            EXPECT_EQ(MenuSceneRecorder::shared().count(c.question), 1);
            EXPECT_EQ(stat(StatTracking::kGamesLost), lost) << "counted before the answer";
            board().messageBoxResponse(kAbandonGameTag);
        } else {
            EXPECT_EQ(MenuSceneRecorder::shared().count("menuSceneShow"), 0) << "asked on its side";
        }
        EXPECT_NE(board().game(), game);
        EXPECT_EQ(board().iCurrentGameNumber(), c.asked);
        EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1) << "the dead deal counted lost once";
        TearDown();
    }
}

// A finished Poker Solitaire grid quit and launched again shows what it showed, its result bars
// (the final score among them), or is dealt afresh: never a full grid without its result.
TEST_F(GameEndTest, AFinishedGridLaunchedAgainShowsItsResultOrIsDealtAfresh) {
    launch();
    startFresh(74);
    auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
    ASSERT_TRUE(grid);
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i) {
        tapLayer(grid->slot(i));
        clock.advance(0.5);
    }
    ASSERT_TRUE(grid->winner()) << "the grid is full";
    clock.advance(10);
    const int wins = stat(StatTracking::kGamesWon);
    delegate->applicationWillTerminate();
    delegate.reset();
    newProcess();
    delegate = std::make_unique<VLSAppDelegate>();
    ASSERT_TRUE(launchWithFirstFrame(*delegate));
    clock.advance(1);
    auto again = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
    ASSERT_TRUE(again);
    int filled = 0;
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
        filled += again->slot(i)->topCard() != nullptr;
    bool finalScore = false;
    for (const auto& sub : board().getTableLayer()->sublayers())
        if (auto bit = std::dynamic_pointer_cast<MenuBit>(sub); bit && bit->tag() == 11 && shows(bit))
            for (const auto& text : bit->sublayers())
                if (auto label = std::dynamic_pointer_cast<VUZTextLayer>(text);
                    label && label->string() == "FINAL SCORE")
                    finalScore = true;
    if (filled == PokerSolitaire::kGridSlots)
        EXPECT_TRUE(finalScore) << "a full grid shows its result";
    else
        EXPECT_TRUE(filled == 0 && again->currentTurnNo() < 2 && !finalScore)
            << filled << " cards on the grid";
    EXPECT_EQ(stat(StatTracking::kGamesWon), wins) << "the win counted once";
}

// A finger on a result bar of a finished Poker Solitaire grid ("Touch scores to highlight
// hands!") lights the hands of that bar in red on the table the user sees, line by line, and the
// help bar goes.
TEST_F(GameEndTest, AFingerOnAScoreBarHighlightsItsHandsOnTheTable) {
    launch();
    startFresh(74);
    auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
    ASSERT_TRUE(grid);
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i) {
        tapLayer(grid->slot(i));
        clock.advance(0.5);
    }
    ASSERT_TRUE(grid->winner()) << "the grid is full";
    clock.advance(10);  // the final score's wiggle is over
    // The bar of the first hand the grid scored.
    std::shared_ptr<MenuBit> bar;
    for (const auto& sub : board().getTableLayer()->sublayers())
        if (auto bit = std::dynamic_pointer_cast<MenuBit>(sub); bit && bit->tag() > 3000 && bit->tag() < 3010)
            if (!bar)
                bar = bit;
    ASSERT_TRUE(bar) << "this deal scores a hand";
    ASSERT_TRUE(grid->touchHelp() && shows(grid->touchHelp()));

    // What the user sees half way through each second of the highlight: the lit slots, each
    // framed in red on the picture of the screen.
    auto& window = *delegate->window()->layer();
    const auto size = window.bounds().size;
    int litSeconds = 0;
    std::vector<std::string> faults;
    std::function<void()> sample = [&] {
        auto picture = platform::Compositor::renderImage(window, size, 1, clock.now());
        bool lit = false;
        for (int i = 0; i < PokerSolitaire::kGridSlots; ++i) {
            const auto& slot = grid->slot(i);
            if (!slot->highlighted())
                continue;
            lit = true;
            // The middle of the slot's left edge, inside its border.
            const auto r = window.convertRectFromLayer(slot->bounds(), slot.get());
            const auto c =
                picture.pixelAt(static_cast<int>(r.x() + 1), static_cast<int>(r.y() + r.height() / 2));
            if (!(c.red > 0.8 && c.green < 0.3 && c.blue < 0.3))
                faults.push_back("slot " + std::to_string(i) + " is lit but not framed in red");
        }
        litSeconds += lit;
    };
    auto token = std::make_shared<int>(0);
    for (int k = 0; k < 10; ++k)
        platform::RunLoop::main().perform(token, "sample", {}, 0.5 + k, sample);
    tapLayer(bar);
    clock.advance(11);
    platform::RunLoop::main().cancelPerforms(token.get(), "sample", {});
    EXPECT_GT(litSeconds, 0) << "the hands of the bar touched were lit";
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_FALSE(shows(grid->touchHelp())) << "the help bar goes with the first touch";
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i)
        EXPECT_FALSE(grid->slot(i)->highlighted()) << "slot " << i << " is lit after the highlight";
}

}  // namespace
