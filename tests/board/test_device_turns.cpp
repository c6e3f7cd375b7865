// Device turns through a launched application: which orientations the board offers (game, lock,
// device), a refused turn that changes nothing, a turn with a finger holding a card, a hold'em hand
// that goes on through a turn, and the turns a game change or a lock change forces.
#include <gtest/gtest.h>

#include <functional>

#include "artwork/MenuCode.h"
#include "autoplay/DealMoves.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "board/StatTracking.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "poker/PlayerCellLayer.h"
#include "poker/PokerSolitaire.h"
#include "poker/TexasHoldEm.h"
#include "rules/Memory.h"
#include "rules/SolitaireMinute.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"
#include "tests/board/BoardTestFixture.h"
#include "tests/board/ShownLayers.h"
#include "tests/board/WinnableDeal.h"

namespace {

using platform::Orientation;
using Turn = BoardController::DeviceTurn;

class DeviceTurnTest : public BoardTestFixture {
  protected:
    void start(platform::DeviceProfile device, bool landscape, int lock = 0) {
        setUpBoard("velmora-device-turns", device, landscape);
        clock.loop().setVirtualWallTime(1.8e9);
        if (lock)
            platform::Preferences::standard().setInt("gameOrientationLock", lock);
        delegate = std::make_unique<VLSAppDelegate>();
        ASSERT_TRUE(launchWithFirstFrame(*delegate));
        clock.advance(0.01);
    }
    BoardController& board() const { return *delegate->controller(); }
    Orientation orientation() const { return platform::DeviceProfile::current().orientation; }
    platform::Size viewSize() const { return board().view()->bounds().size; }
    void tap(int tag) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        board().menuController()->respondToMenuBit(bit);
    }
    std::shared_ptr<TexasHoldEm> holdEm() const {
        return std::dynamic_pointer_cast<TexasHoldEm>(board().game());
    }
    std::int64_t money() const { return board().userInfoForUDID()->money(); }
    int stat(int index) const { return board().statTracker()->getStat(index); }
    // A finger's tap on the layer where the user sees it.
    void tapLayer(const std::shared_ptr<platform::Layer>& layer) {
        ASSERT_TRUE(layer && layer->superlayer());
        const auto at =
            delegate->window()->layer()->convertPointFromLayer(layer->position(), layer->superlayer());
        platform::TouchFeeder(delegate->window()).tap(at.x, at.y);
    }
    // A tap on the first card the move search offers that the game flies to its place; the card,
    // on its way (null when no tap flies one), and where it came from.
    std::shared_ptr<Card> startAFlight(CardGame& game, std::shared_ptr<BitHolder>* from) {
        for (const auto& bit : game.isThereAMove(nullptr)) {
            auto card = std::dynamic_pointer_cast<Card>(bit);
            if (!card || !card->holder())
                continue;
            *from = card->holder();
            tapLayer(card);
            if (cardMoveAnimating())
                return card;
        }
        return nullptr;
    }
    // The device turns to `away` and back to where it was; the game on the table stays the same
    // object throughout (it is laid out again, not replaced).
    void turnThereAndBack(Orientation away) {
        const auto home = orientation();
        const auto running = board().game();
        ASSERT_EQ(board().turnDevice(away), Turn::Turned);
        EXPECT_EQ(board().game(), running);
        clock.advance(0.05);
        ASSERT_EQ(board().turnDevice(home), Turn::Turned);
        EXPECT_EQ(board().game(), running);
    }
};

constexpr Orientation kAll[] = {Orientation::Portrait, Orientation::PortraitUpsideDown,
                                Orientation::LandscapeLeft, Orientation::LandscapeRight};

// Which turns are offered, by device, game and lock; every other turn is refused. From a
// landscape start, each orientation is tried from there.
TEST_F(DeviceTurnTest, OfferedOrientationsFollowTheGameTheLockAndTheDevice) {
    struct Case {
        const char* what;
        bool tablet;
        int game;
        int lock;
        int mask;
    };
    const Case cases[] = {
        {"phone, free", false, 0, 0, 26},
        {"tablet, free", true, 0, 0, 30},
        {"phone, portrait lock", false, 0, 1, 2},
        {"tablet, portrait lock", true, 0, 1, 2},
        {"phone, landscape lock", false, 0, 2, 24},
        {"tablet, landscape lock", true, 0, 2, 24},
        {"phone, hold'em", false, kTexasHoldEmGame, 1, 24},
        {"tablet, harder hold'em", true, kTexasHoldEmProGame, 0, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone(), true, c.lock);
        board().setGameOrientationBlindly(c.lock);
        if (c.game)
            board().startGameNumber(c.game);
        clock.advance(0.1);
        EXPECT_EQ(board().allowedOrientations(), c.mask);
        for (auto o : kAll) {
            SCOPED_TRACE(BoardController::orientationName(o));
            const auto before = orientation();
            const Turn turn = board().turnDevice(o);
            const bool offered = (c.mask & BoardController::orientationMaskBit(o)) != 0;
            EXPECT_EQ(turn == Turn::Refused, !offered);
            EXPECT_EQ(orientation(), offered ? o : before);
            const auto size = viewSize();
            EXPECT_EQ(size.width > size.height, platform::DeviceProfile::current().isLandscape());
        }
        TearDown();
    }
}

// A turn with a finger on a card: the card goes back to its pile, no layer is left behind, the rest
// of that finger's drag does nothing, and the board is the board before the touch.
// Turns one after another with no end of a run-loop turn between them (a script's orientation
// steps) keep nothing for good: what each turn's scratch table and layout ask to display is
// listed until the turn's end, and the list drops the layers already gone (their memory with
// them) and repeats, so it stays as long after 400 turns as after 40.
TEST_F(DeviceTurnTest, TurnsInARowKeepNoDisplayEntries) {
    start(platform::DeviceProfile::phone(), false);
    auto turns = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(board().turnDevice(i % 2 == 0 ? Orientation::LandscapeLeft : Orientation::Portrait),
                      Turn::Turned);
    };
    turns(40);
    const size_t after40 = platform::Transaction::pendingDisplayCount();
    turns(360);
    const size_t after400 = platform::Transaction::pendingDisplayCount();
    EXPECT_LE(after400, std::max<size_t>(2 * after40, 1024)) << "after 40 turns: " << after40;
    clock.advance(0.05);
    EXPECT_EQ(platform::Transaction::pendingDisplayCount(), 0u) << "the turn's end displays them";
}

// Turns in a row within a second (a script's orientation steps) leave nothing behind of the twins
// that measured them. Gaps' set-up throws its aces away, each gone a second later: a twin's aces
// were kept that second by their pending removals, and with them the twin's whole table (about
// 14 KB a turn; 9,890 turns in a script raised the peak by 94 MB).
TEST_F(DeviceTurnTest, TurnsInARowKeepNoWorkOfTheirTwins) {
    for (int game : {19, 20}) {  // Gaps, Montana
        start(platform::DeviceProfile::phone(), false);
        board().startGameNumber(game);
        clock.advance(2);
        SCOPED_TRACE(board().sCurrentGameNameHuman());
        auto turns = [&](int count) {
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(board().turnDevice(i % 2 == 0 ? Orientation::LandscapeLeft : Orientation::Portrait),
                          Turn::Turned);
        };
        turns(10);
        const size_t after10 = platform::RunLoop::main().pendingCount();
        turns(90);
        EXPECT_LE(platform::RunLoop::main().pendingCount(), after10) << "pending after 100 turns, against 10";
        TearDown();
    }
}

TEST_F(DeviceTurnTest, TurnWithAFingerDownEndsTheDragAndLeavesNothingBehind) {
    start(platform::DeviceProfile::phone(), false);
    ASSERT_EQ(board().iCurrentGameNumber(), 0);
    auto window = delegate->window();
    const std::string state = board().game()->stateString();
    const int layers = countLayers(*window->layer());
    // The top card of the last tableau pile (face up after the deal).
    std::shared_ptr<Card> card;
    std::function<void(const std::shared_ptr<platform::Layer>&)> find = [&](const auto& layer) {
        for (const auto& sub : layer->sublayers()) {
            if (auto stack = std::dynamic_pointer_cast<Stack>(sub); stack && !stack->bits().empty()) {
                auto top = std::dynamic_pointer_cast<Card>(stack->bits().back());
                if (top && top->faceUp())
                    card = top;
            }
            find(sub);
        }
    };
    find(board().getTableLayer());
    ASSERT_TRUE(card);
    const auto at = window->layer()->convertPointFromLayer(card->position(), card->superlayer());
    platform::TouchFeeder feeder(window);
    const int finger = feeder.begin(at);
    feeder.move(finger, {at.x - 60, at.y + 80});
    const auto& view = *board().contentViewShared();
    ASSERT_EQ(view.dragBit(), card) << "the card is held";

    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    EXPECT_FALSE(view.dragBit());
    for (const auto& sub : view.layer()->sublayers())
        EXPECT_FALSE(std::dynamic_pointer_cast<Card>(sub)) << "a card left over the board view";
    feeder.move(finger, {at.x, at.y + 200});
    EXPECT_FALSE(view.dragBit()) << "the turned-away finger picks nothing up";
    feeder.end(finger);
    EXPECT_EQ(board().game()->stateString(), state);

    ASSERT_EQ(board().turnDevice(Orientation::Portrait), Turn::Turned);
    clock.advance(1);
    EXPECT_EQ(board().game()->stateString(), state);
    EXPECT_EQ(countLayers(*window->layer()), layers) << "the upright table has the layers it had";
    // A drag after the turns picks the card up as before.
    auto again = board().game();
    const int next = feeder.begin(at);
    feeder.move(next, {at.x - 60, at.y + 80});
    EXPECT_TRUE(view.dragBit());
    feeder.cancel(next);
    EXPECT_FALSE(view.dragBit());
    EXPECT_EQ(board().game()->stateString(), state);
}

// A hold'em hand in progress goes on through a turn on every device: the same table, the same hand
// (cards, pot, bets, the seat to act), the same money; afterwards the user's call is taken.
TEST_F(DeviceTurnTest, HoldEmHandGoesOnThroughATurnOnEveryDevice) {
    for (auto device : {platform::DeviceProfile::phone(), platform::DeviceProfile::notchedPhone(),
                        platform::DeviceProfile::tablet()}) {
        SCOPED_TRACE(device.machine);
        start(device, true);
        board().startGameNumber(kTexasHoldEmGame);
        auto table = holdEm();
        ASSERT_TRUE(table);
        tap(TexasHoldEm::kNextHand);
        for (int i = 0; i < 200 && !table->waitingOnHuman(); ++i)
            clock.advance(0.1);
        ASSERT_TRUE(table->waitingOnHuman()) << table->handSummary();
        const std::string hand = table->handSummary();
        const auto cash = money();
        const auto seatCard = board().userCardForUDID("localPlayer");

        ASSERT_EQ(board().turnDevice(Orientation::LandscapeRight), Turn::Turned);
        EXPECT_EQ(holdEm(), table) << "the running table, not a copy";
        EXPECT_EQ(table->handSummary(), hand);
        EXPECT_EQ(money(), cash);
        EXPECT_EQ(table->table(), board().getTableLayer());
        ASSERT_TRUE(seatCard);
        EXPECT_EQ(seatCard->superlayer(), board().getTableLayer().get());
        ASSERT_TRUE(board().poker().bar.canCall);
        EXPECT_EQ(board().turnDevice(Orientation::Portrait), Turn::Refused);
        EXPECT_EQ(table->handSummary(), hand);

        const auto pot = table->pot();
        const auto toCall = table->bet() - table->playerBet(0);
        tap(TexasHoldEm::kCall);
        clock.advance(0.1);
        EXPECT_EQ(table->pot(), pot + toCall) << "the call after the turn is booked";
        EXPECT_EQ(money(), cash - toCall);
        TearDown();
    }
}

// A timed Poker Solitaire grid is laid out again: the grid, the deck and the clock are the running
// game's, and the clock runs on from where it was.
TEST_F(DeviceTurnTest, PokerSolitaireClockRunsOnThroughATurn) {
    start(platform::DeviceProfile::phone(), false);
    board().startGameNumber(75);  // Poker Solitaire 60
    auto before = std::dynamic_pointer_cast<CardGame>(board().game());
    ASSERT_TRUE(before);
    ASSERT_EQ(before->className(), "PokerSolitaire60");
    platform::TouchFeeder feeder(delegate->window());
    feeder.tap(80, 135);  // the first card onto the grid starts the clock
    clock.advance(1);
    feeder.tap(133, 135);
    clock.advance(5);
    ASSERT_FALSE(before->paused());
    const int left = CardGame::timeBonus();
    ASSERT_LT(left, 60);
    const std::string state = before->stateString();

    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    auto after = std::dynamic_pointer_cast<CardGame>(board().game());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->stateString(), state);
    EXPECT_FALSE(after->paused()) << "the clock still runs";
    EXPECT_EQ(CardGame::timeBonus(), left);
    clock.advance(10);
    EXPECT_EQ(CardGame::timeBonus(), left - 10);

    EXPECT_EQ(after, before) << "the running grid is laid out again, not replaced";
}

// A turn during a daily challenge is no move: the challenge's move count and the board stay.
TEST_F(DeviceTurnTest, ChallengeMovesAreNotCountedByATurn) {
    start(platform::DeviceProfile::phone(), false);
    const std::string deal = board().game()->stateString();
    BoardController::ChallengeGame challenge;
    challenge.board = deal;
    challenge.gameNumber = 0;
    challenge.challengeID = "turn";
    board().setChallengeForIndex(0, challenge);
    board().startChallenge(0);
    ASSERT_TRUE(board().inChallengeGame());
    board().game()->endTurn();
    ASSERT_EQ(board().challengeMoves(), 1);
    const std::string state = board().game()->stateString();
    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    ASSERT_EQ(board().turnDevice(Orientation::Portrait), Turn::Turned);
    EXPECT_EQ(board().challengeMoves(), 1);
    EXPECT_EQ(board().menuBar().scoreLabel->moves(), "1");
    EXPECT_EQ(board().game()->stateString(), state);
}

// Choosing a game the device is held wrong for turns it before the table is built; so does a lock
// that no longer offers the present orientation.
TEST_F(DeviceTurnTest, GameChangeAndLockChangeTurnTheDevice) {
    start(platform::DeviceProfile::phone(), false);
    board().startGameNumber(kTexasHoldEmGame);
    EXPECT_EQ(orientation(), Orientation::LandscapeLeft);
    EXPECT_GT(viewSize().width, viewSize().height);
    auto table = holdEm();
    ASSERT_TRUE(table);
    EXPECT_GT(table->table()->bounds().width(), table->table()->bounds().height())
        << "the table is built for landscape, not rebuilt";
    clock.advance(1);
    EXPECT_EQ(holdEm(), table);

    // Locked upright (stored before the start of a solitaire game): the game turns the device back.
    board().setGameOrientationBlindly(1);
    board().startGameNumber(3);
    EXPECT_EQ(board().iCurrentGameNumber(), 3);
    EXPECT_EQ(orientation(), Orientation::Portrait);
    EXPECT_LT(viewSize().width, viewSize().height);
    TearDown();

    // A tablet held upside down and then locked: the lock offers portrait alone.
    start(platform::DeviceProfile::tablet(), false);
    ASSERT_EQ(board().turnDevice(Orientation::PortraitUpsideDown), Turn::Turned);
    board().setGameOrientation(1);
    clock.advance(0.1);
    EXPECT_EQ(board().gameOrientationLock(), 1);
    EXPECT_EQ(orientation(), Orientation::Portrait);
}

// ---- What a turn keeps: one row for each state a turn lost ----------------------------------------

// Solitaire Minute: the clock runs on from where it was, the discard piles the player opened stay
// open, and a game lost on time stays lost (not counted again).
TEST_F(DeviceTurnTest, SolitaireMinuteKeepsItsClockOpenPilesAndLossThroughTurns) {
    for (int game : {80, 82}) {
        SCOPED_TRACE(game);
        start(platform::DeviceProfile::phone(), false);
        board().startGameNumber(game);
        clock.advance(0.1);
        auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
        ASSERT_TRUE(minute);
        ASSERT_TRUE(minute->paused()) << "the clock waits for the first move";
        tapLayer(minute->stock()->topCard());  // the first move starts it
        clock.advance(5);
        ASSERT_FALSE(minute->paused());
        minute->unlockKey();  // as a key card played opens the next pile
        ASSERT_EQ(minute->numSinks(), 2);
        const int left = CardGame::timeBonus();
        ASSERT_LT(left, 60);
        // The level store may move on from the level on the table (as a win moves it on): the
        // table stays the level it shows.
        if (game == 82)
            board().resetGameToLevel(6);

        turnThereAndBack(Orientation::LandscapeLeft);
        EXPECT_FALSE(minute->paused()) << "the clock still runs";
        EXPECT_EQ(CardGame::timeBonus(), left);
        EXPECT_EQ(minute->numSinks(), 2);
        EXPECT_EQ(minute->imageNameOf(minute->sink(1).get()), "felt_02.png")
            << "the opened pile is not locked again";
        clock.advance(4);
        EXPECT_EQ(CardGame::timeBonus(), left - 4);

        clock.advance(70);  // out of time
        ASSERT_TRUE(minute->gameOver());
        ASSERT_TRUE(minute->deckIsDead());
        const int lost = stat(StatTracking::kGamesLost);
        turnThereAndBack(Orientation::LandscapeRight);
        clock.advance(2);
        EXPECT_TRUE(minute->gameOver()) << "a game lost on time stays lost";
        EXPECT_TRUE(minute->deckIsDead());
        EXPECT_TRUE(minute->stock()->isHidden());
        EXPECT_EQ(CardGame::timeBonus(), 0);
        EXPECT_EQ(stat(StatTracking::kGamesLost), lost) << "and is not counted again";
        int code = kRealMove;
        minute->isThereAMove(&code);
        EXPECT_EQ(code, kNoMove);
        TearDown();
    }
}

// The bar of a hold'em hand after a turn offers exactly what the hand offers the user, "leave
// table" no more than before; the offered button takes the tap and the hand goes on.
TEST_F(DeviceTurnTest, HoldEmBarAfterATurnOffersExactlyWhatTheHandOffers) {
    start(platform::DeviceProfile::phone(), true);
    board().startGameNumber(kTexasHoldEmGame);
    // The fewest seats: fewer bets, so the user is also checked to.
    for (int i = 0; i < 8; ++i)
        tap(TexasHoldEm::kRemoveSeat);
    auto table = holdEm();
    ASSERT_TRUE(table);
    tap(TexasHoldEm::kNextHand);
    const auto& bar = board().poker().bar;
    auto offered = [&] {
        std::string text;
        auto add = [&](const char* name, bool on) { text += on ? std::string(name) + " " : ""; };
        const bool check = table->actionIsVisible(TexasHoldEm::kCheck);
        add("fold", table->actionIsVisible(TexasHoldEm::kFold) && !check);
        add("call", table->actionIsVisible(TexasHoldEm::kCall));
        add("raise",
            table->actionIsVisible(TexasHoldEm::kRaise) || table->actionIsVisible(TexasHoldEm::kRaiseAllIn));
        add("bet",
            table->actionIsVisible(TexasHoldEm::kBet) || table->actionIsVisible(TexasHoldEm::kBetAllIn));
        add("check", check);
        add("allin", table->actionIsVisible(TexasHoldEm::kAllIn));
        return text;
    };
    auto shown = [&] {
        std::string text;
        for (const auto& [name, button] :
             {std::pair{"fold", bar.canFold}, std::pair{"call", bar.canCall},
              std::pair{"raise", bar.canRaise}, std::pair{"bet", bar.canCommit},
              std::pair{"check", bar.canCheck}, std::pair{"allin", bar.canAllIn}})
            text += shows(button) ? std::string(name) + " " : "";
        return text;
    };
    // Decisions of the user until one offers check (and one offers call): each after a turn.
    bool sawCheck = false, sawCall = false;
    for (int decision = 0; decision < 16 && !(sawCheck && sawCall); ++decision) {
        for (int i = 0; i < 400 && !table->waitingOnHuman(); ++i) {
            clock.advance(0.25);
            for (const auto& next : {bar.menuPlayHand, bar.canIRedealPoker})
                if (shows(next)) {
                    tapLayer(next);
                    break;
                }
        }
        ASSERT_TRUE(table->waitingOnHuman()) << table->handSummary();
        const bool leaveBefore = shows(bar.leaveTable);
        ASSERT_EQ(board().turnDevice(Orientation::LandscapeRight), Turn::Turned);
        SCOPED_TRACE(table->handSummary());
        EXPECT_EQ(shown(), offered()) << "the bar after the turn";
        EXPECT_EQ(shows(bar.leaveTable), leaveBefore) << "leave table as before the turn";
        EXPECT_FALSE(shows(bar.leaveTable)) << "no leaving in the middle of a hand";
        const bool check = shows(bar.canCheck);
        sawCheck = sawCheck || check;
        sawCall = sawCall || shows(bar.canCall);
        const auto pot = table->pot();
        const auto cash = money();
        tapLayer(check ? bar.canCheck : shows(bar.canCall) ? bar.canCall : bar.canFold);
        clock.advance(0.1);
        EXPECT_FALSE(table->waitingOnHuman() && shown().empty()) << "the hand waits with no button left";
        if (!check) {
            EXPECT_TRUE(table->pot() > pot || money() < cash || !table->waitingOnHuman());
        }
        ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    }
    EXPECT_TRUE(sawCheck && sawCall);
}

// A hold'em hand through a turn is not a game started again, and play time is not counted.
TEST_F(DeviceTurnTest, HoldEmTurnCountsNoGameStartedAndNoPlayTime) {
    start(platform::DeviceProfile::tablet(), true);
    board().startGameNumber(kTexasHoldEmGame);
    tap(TexasHoldEm::kNextHand);
    clock.advance(2);
    const int started = stat(StatTracking::kGamesStarted);
    const auto startEvents = platform::Analytics::shared().eventsNamed("game_started").size();
    const int played = stat(StatTracking::kTimePlayed);
    const int gameTime = board().gameTime();
    turnThereAndBack(Orientation::LandscapeRight);
    clock.advance(5);
    EXPECT_EQ(stat(StatTracking::kGamesStarted), started);
    EXPECT_EQ(platform::Analytics::shared().eventsNamed("game_started").size(), startEvents);
    EXPECT_EQ(stat(StatTracking::kTimePlayed), played);
    EXPECT_EQ(board().gameTime(), gameTime);
}

// A card flying to its place when the device turns lands there, its move counted, as a
// cancelled touch lets it land; a Memory card just turned up stays up.
TEST_F(DeviceTurnTest, CardInFlightLandsAndMemoryCardStaysUpThroughATurn) {
    start(platform::DeviceProfile::phone(), false);
    auto klondike = std::dynamic_pointer_cast<CardGame>(board().game());
    ASSERT_TRUE(klondike);
    const int layers = countLayers(*delegate->window()->layer());
    std::shared_ptr<BitHolder> from;
    const auto flying = startAFlight(*klondike, &from);
    ASSERT_TRUE(flying) << "a tap on an offered card flies it";
    const auto turnNo = klondike->currentTurnNo();
    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    EXPECT_EQ(board().game(), klondike);
    clock.advance(1);
    EXPECT_FALSE(cardMoveAnimating());
    EXPECT_TRUE(flying->holder() && flying->holder() != from) << "the card landed where it flew";
    EXPECT_EQ(klondike->currentTurnNo(), turnNo + 1) << "its move counts";
    EXPECT_EQ(flying->bounds().width(), Card::cardSize().width) << "at the new table's card size";
    EXPECT_EQ(flying->bounds().height(), Card::cardSize().height);
    ASSERT_EQ(board().turnDevice(Orientation::Portrait), Turn::Turned);
    EXPECT_EQ(countLayers(*delegate->window()->layer()), layers) << "no piece left behind";

    board().startGameNumber(69);  // Memory, the game under way abandoned
    board().messageBoxResponse(kAbandonGameTag);
    clock.advance(0.1);
    auto memory = std::dynamic_pointer_cast<Memory>(board().game());
    ASSERT_TRUE(memory);
    auto first = std::dynamic_pointer_cast<Card>(memory->place(0)->topCard());
    auto second = std::dynamic_pointer_cast<Card>(memory->place(1)->topCard());
    ASSERT_TRUE(first && second);
    tapLayer(first);
    ASSERT_TRUE(first->faceUp());
    turnThereAndBack(Orientation::LandscapeLeft);
    EXPECT_TRUE(first->faceUp()) << "the card turned up stays up";
    tapLayer(second);
    clock.advance(0.2);
    turnThereAndBack(Orientation::LandscapeLeft);  // while the pair waits for its check
    clock.advance(2);
    EXPECT_EQ(memory->checkedTaps(), 2) << "the pair is checked as without the turn";
}

// A finished Poker Solitaire grid keeps its result bars, laid out for the new table, and its
// stock and waste stay away; its score is not counted again.
TEST_F(DeviceTurnTest, FinishedPokerSolitaireGridKeepsItsResultThroughATurn) {
    start(platform::DeviceProfile::phone(), false);
    board().startGameNumber(74);
    clock.advance(0.1);
    auto grid = std::dynamic_pointer_cast<PokerSolitaire>(board().game());
    ASSERT_TRUE(grid);
    for (int i = 0; i < PokerSolitaire::kGridSlots; ++i) {
        tapLayer(grid->slot(i));  // the waste's card onto the place
        clock.advance(0.3);
    }
    ASSERT_TRUE(grid->winner()) << "the grid is full";
    auto bars = [&] {
        std::vector<std::shared_ptr<MenuBit>> found;
        const auto& own = board().menuBar();
        for (const auto& layer : grid->table()->sublayers())
            if (auto bit = std::dynamic_pointer_cast<MenuBit>(layer);
                bit && classOf(*bit) == typeid(MenuBit) && (bit->tag() == 11 || bit->tag() >= 3000) &&
                bit != own.menuBanner && bit != own.menuBannerTop)
                found.push_back(bit);
        return found;
    };
    const auto before = bars();
    ASSERT_FALSE(before.empty());
    const int score = grid->score();
    const int high = board().statTracker()->getHighScoreForGame(board().sCurrentGameNameHuman());

    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    EXPECT_EQ(board().game(), grid);
    EXPECT_EQ(bars(), before) << "the same result bars";
    const auto W = grid->table()->bounds().width(), H = grid->table()->bounds().height();
    const auto laidOut = PokerSolitaire::layoutResultBars(grid->lastScore(), high, W, H, BoardHeight());
    ASSERT_EQ(laidOut.size(), grid->resultBars().size());
    for (size_t i = 0; i < laidOut.size(); ++i) {
        EXPECT_EQ(grid->resultBars()[i].x, laidOut[i].x);
        EXPECT_EQ(grid->resultBars()[i].y, laidOut[i].y);
    }
    EXPECT_TRUE(grid->stock()->isHidden());
    EXPECT_TRUE(grid->waste()->isHidden());
    EXPECT_EQ(grid->score(), score);
    EXPECT_EQ(board().statTracker()->getHighScoreForGame(board().sCurrentGameNameHuman()), high);
}

// A won game turned on its side offers a new deal, never a restart that would count it as lost.
TEST_F(DeviceTurnTest, WonGameOffersANewDealAfterATurn) {
    start(platform::DeviceProfile::tablet(), false);
    auto game = std::dynamic_pointer_cast<CardGame>(board().game());
    ASSERT_TRUE(game);
    for (const auto& move : layWinnableDeal(board(), 0)) {
        ASSERT_TRUE(performMove(*game, move)) << move;
        settleTable(game.get());
    }
    ASSERT_TRUE(board().gameWon());
    const int lost = stat(StatTracking::kGamesLost);
    ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
    const auto& bar = board().menuBar();
    EXPECT_FALSE(shows(bar.canIRestart)) << "no restart for a won game";
    EXPECT_FALSE(shows(bar.canIUndo));
    ASSERT_TRUE(shows(bar.canIRedeal));
    tapLayer(bar.canIRedeal);
    clock.advance(0.5);
    EXPECT_NE(board().game(), game) << "a new deal, without a dialog";
    EXPECT_FALSE(board().gameWon());
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost);
    EXPECT_EQ(board().game()->score(), 0);
}

// A game left for another stops there and then: a Solitaire Minute game left at a dead end with
// its last check pending used to run on unseen, then lose the next game and count it lost.
TEST_F(DeviceTurnTest, AGameLeftForAnotherLosesNothingLater) {
    start(platform::DeviceProfile::phone(), false);
    board().startGameNumber(80);
    clock.advance(0.1);
    auto minute = std::dynamic_pointer_cast<SolitaireMinute>(board().game());
    ASSERT_TRUE(minute);
    // The stock turned over to its end, then the pieces that still fit played, until no move is
    // left.
    int code = kRealMove;
    for (int i = 0; i < 200 && code != kNoMove && !minute->gameOver(); ++i) {
        auto listed = minute->isThereAMove(&code);
        if (minute->stock()->topCard())
            tapLayer(minute->stock()->topCard());
        else if (!listed.empty())
            tapLayer(listed.front());
        clock.advance(0.25);
        minute->isThereAMove(&code);
    }
    ASSERT_EQ(code, kNoMove) << "a dead end";
    ASSERT_FALSE(minute->gameOver());
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 12 && loop.pendingPerforms(static_cast<const Game*>(minute.get())) == 0; ++i)
        clock.advance(0.1);
    ASSERT_GT(loop.pendingPerforms(static_cast<const Game*>(minute.get())), 0) << "its check is pending";

    const int lost = stat(StatTracking::kGamesLost);
    board().startGameNumber(0);
    board().messageBoxResponse(kAbandonGameTag);
    ASSERT_NE(board().game(), minute);
    clock.advance(3);
    EXPECT_EQ(stat(StatTracking::kGamesLost), lost + 1) << "the game left, once";
    EXPECT_FALSE(board().gameWon()) << "the new game is not over";
    EXPECT_TRUE(minute->paused()) << "the game left stopped";
}

// A game whose twin cannot stand for it (its holders no longer those its set-up makes) is a
// programming error, which a debug build's assertion names (a release logs it); the running game
// stays on the board as it lies, and its card on its way lands where it was going.
TEST_F(DeviceTurnTest, GameNotLaidOutAgainIsAnAssertionAndStaysAsItLies) {
    start(platform::DeviceProfile::phone(), false);
    auto klondike = std::dynamic_pointer_cast<CardGame>(board().game());
    ASSERT_TRUE(klondike);
    klondike->table()->addSublayer(Deck::make());  // a holder no set-up of the game makes
    std::shared_ptr<BitHolder> from;
    const auto flying = startAFlight(*klondike, &from);
    ASSERT_TRUE(flying);
    const auto turnNo = klondike->currentTurnNo();
    {
        platform::ScopedAssertionRecorder asserts;
        ASSERT_EQ(board().turnDevice(Orientation::LandscapeLeft), Turn::Turned);
#ifndef NDEBUG
        ASSERT_EQ(asserts.count(), 1);
        EXPECT_NE(asserts.last().find("KlondikeGame is not laid out again"), std::string::npos)
            << asserts.last();
#else
        // A release logs the refusal and plays on.
        EXPECT_EQ(asserts.count(), 0);
#endif
    }
    EXPECT_EQ(board().game(), klondike) << "the running game stays";
    clock.advance(1);
    EXPECT_FALSE(cardMoveAnimating());
    EXPECT_EQ(klondike->currentTurnNo(), turnNo + 1) << "the landed card's move counts";
    ASSERT_TRUE(flying->holder());
    EXPECT_NE(flying->holder(), from) << "the card landed where it was going";
}

}  // namespace
