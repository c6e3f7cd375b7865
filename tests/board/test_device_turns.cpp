// Device turns through a launched application: which orientations the board offers (game, lock,
// device), a refused turn that changes nothing, a turn with a finger holding a card, a hold'em hand
// that goes on through a turn, and the turns a game change or a lock change forces.
#include <gtest/gtest.h>

#include <functional>

#include "artwork/MenuCode.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/ScoreLayer.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Preferences.h"
#include "platform/ui/Touch.h"
#include "poker/PlayerCellLayer.h"
#include "poker/TexasHoldEm.h"
#include "table/BoardUIView.h"
#include "table/Card.h"
#include "table/Stack.h"
#include "tests/board/BoardTestFixture.h"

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
        ASSERT_TRUE(delegate->didFinishLaunching());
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
};

int countLayers(const platform::Layer& layer) {
    int count = 1;
    for (const auto& sub : layer.sublayers())
        count += countLayers(*sub);
    return count;
}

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

// A timed Poker Solitaire grid is rebuilt from a copy: the grid and the deck are the running game's,
// and so is its clock, which runs on from where it was.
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

    // The game the copy replaced is off the table: its clock is stopped rather than left to tick
    // on unseen and end a game nobody plays.
    EXPECT_TRUE(before->paused()) << "the old game's clock is stopped";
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

}  // namespace
