#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "poker/ai/betting_state.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"

using namespace mapoker;

namespace {

HoleRecord holeOf(const char* a, const char* b) {
    return HoleRecord{cardMask(parseCardText(a)) | cardMask(parseCardText(b)), true};
}

// A hand with the table's blinds (5/10, units 10/10) for n seats.
struct Hand {
    BettingState b;
    std::vector<HoleRecord> holes;

    Hand(int n, int dealer, std::vector<int> chips = {}, std::vector<HoleRecord> cards = {}) {
        if (chips.empty())
            chips.assign(n, 1000);
        holes = cards.empty() ? std::vector<HoleRecord>(n) : cards;
        std::vector<int> blinds(n, 0);
        if (n == 2) {
            blinds[dealer] = 5;
            blinds[1 - dealer] = 10;
        } else {
            blinds[(dealer + 1) % n] = 5;
            blinds[(dealer + 2) % n] = 10;
        }
        std::vector<char> allIn(n, 0);
        bool flags[kMaxSeats] = {};
        b.setLimits(5, 10, 10, 10, n == 2);
        b.startHand(chips, std::span<const bool>(flags, n), dealer, blinds, holes, 2);
    }
    // Acts for the seat to act: 'f' fold, 'c' check/call, 'r' raise.
    void act(std::string_view script) {
        for (char a : script) {
            int toCall = b.amountToCall();
            if (a == 'f')
                b.applyAction(b.seatToAct(), kFold, 0);
            if (a == 'c')
                b.applyAction(b.seatToAct(), kPutIn, toCall);
            if (a == 'r')
                b.applyAction(b.seatToAct(), kPutIn, toCall + b.betUnit());
        }
    }
    int chipsTotal(int n) const {
        int total = 0;
        for (int s = 0; s < n; ++s)
            total += b.chipsLeft(s) + b.winnings(s);
        return total;
    }
};

}  // namespace

TEST(PokerAiBetting, BlindsAndFirstToAct) {
    struct Case {
        int n, dealer;
        int smallBlindSeat, bigBlindSeat, firstToAct;
    } cases[] = {{2, 1, 1, 0, 1}, {2, 0, 0, 1, 0}, {4, 3, 0, 1, 2}, {3, 0, 1, 2, 0}, {6, 4, 5, 0, 1}};
    for (const Case& c : cases) {
        Hand h(c.n, c.dealer);
        EXPECT_EQ(h.b.blindPosted(c.smallBlindSeat), 5) << c.n << "/" << c.dealer;
        EXPECT_EQ(h.b.blindPosted(c.bigBlindSeat), 10) << c.n << "/" << c.dealer;
        EXPECT_EQ(h.b.seatToAct(), c.firstToAct) << c.n << "/" << c.dealer;
        EXPECT_EQ(h.b.pot(), 15);
        EXPECT_EQ(h.b.stage(), 1);
        EXPECT_EQ(h.b.betLevel(), 10);
    }
}

TEST(PokerAiBetting, HeadsUpAfterTheFlopTheSeatAfterTheDealerActsFirst) {
    Hand h(2, 1);
    h.act("cc");  // dealer calls, big blind checks its option
    EXPECT_EQ(h.b.stage(), 2);
    h.b.flopDealt({0, 1, 2});
    EXPECT_EQ(h.b.stage(), 3);
    EXPECT_EQ(h.b.seatToAct(), 0);
    EXPECT_EQ(h.b.betLevel(), 0);
}

TEST(PokerAiBetting, BigBlindKeepsItsOptionAfterCalls) {
    Hand h(4, 3);  // seat 1 is the big blind
    h.act("ccc");  // seat 2, 3 and the small blind (seat 0) call
    EXPECT_EQ(h.b.stage(), 1);
    EXPECT_EQ(h.b.seatToAct(), 1);
    EXPECT_EQ(h.b.amountToCall(), 0);
    h.act("c");
    EXPECT_EQ(h.b.stage(), 2);
    EXPECT_EQ(h.b.pot(), 40);
    EXPECT_EQ(h.b.callsThisStage(), 0);  // the stage moved on; its own list is empty
}

TEST(PokerAiBetting, FourUnitsAreTheCap) {
    Hand h(3, 0);  // seat 0 acts first
    h.act("rr");   // 20, 30
    EXPECT_TRUE(h.b.raiseAllowed());
    EXPECT_EQ(h.b.raisesThisStage(), 2);
    h.act("r");  // 40: the fourth unit
    EXPECT_EQ(h.b.betLevel(), 40);
    EXPECT_FALSE(h.b.raiseAllowed());
}

TEST(PokerAiBetting, UncalledBetGoesBackAndTheBettorCollects) {
    Hand h(3, 0);
    h.act("rff");  // seat 0 raises to 20, both blinds fold
    EXPECT_EQ(h.b.stage(), 10);
    EXPECT_EQ(h.b.seatToAct(), 0);
    EXPECT_EQ(h.b.invested(0), 10);  // matched only by the big blind's 10
    EXPECT_EQ(h.b.pot(), 25);
    EXPECT_EQ(h.b.chipsLeft(0), 990);
    h.b.applyAction(0, kMuck, 0);
    EXPECT_EQ(h.b.stage(), 9);
    EXPECT_EQ(h.b.winnings(0), 25);
    EXPECT_EQ(h.chipsTotal(3), 3000);
}

TEST(PokerAiBetting, AllInBeforeTheFlopSkipsTheBetting) {
    Hand h(3, 0, {1000, 1000, 1000});
    h.act("c");                 // seat 0 calls
    h.b.setAllIn(0);            // the table says seat 0 is all in now
    h.b.setAllIn(1);            // and the small blind (to act) as well: only the big blind is left,
    EXPECT_EQ(h.b.stage(), 2);  // and it has nobody to bet against
    h.b.flopDealt({0, 1, 2});
    EXPECT_EQ(h.b.stage(), 4);  // at most one seat can act
}

TEST(PokerAiBetting, SettingTheLastSeatToActAllInEndsTheRound) {
    Hand h(2, 0);
    h.act("c");  // dealer calls; the big blind may check
    EXPECT_EQ(h.b.seatToAct(), 1);
    h.b.setAllIn(1);
    EXPECT_EQ(h.b.stage(), 2);  // nobody waits on an all-in seat
}

TEST(PokerAiBetting, ThreeAllInsSplitLayersAndConserveChips) {
    // Seat 0 is short with the best hand, seats 1 and 2 tie for the rest, seat 3 folds after
    // putting money in: every layer goes to the best eligible hand and nothing is lost.
    std::vector<HoleRecord> holes = {holeOf("Ah", "Ad"), holeOf("Kh", "Qd"), holeOf("Kd", "Qh"),
                                     holeOf("2c", "3c")};
    std::vector<int> chips = {31, 200, 200, 1000};
    Hand h(4, 3, chips, holes);  // seat 0 small blind, seat 1 big blind, seat 2 first
    h.b.applyAction(2, kPutIn, 10);
    h.b.applyAction(3, kPutIn, 20);       // raise
    h.b.applyAction(0, kPutInAllIn, 26);  // all in for 31
    h.act("ccf");                         // both blinds' partners call 31, the raiser folds its 20
    ASSERT_EQ(h.b.stage(), 2);
    h.b.flopDealt({parseCardText("Js"), parseCardText("Ts"), parseCardText("4h")});
    h.b.applyAction(h.b.seatToAct(), kPutIn, 10);  // seat 1 bets
    h.b.applyAction(h.b.seatToAct(), kPutIn, 10);  // seat 2 calls
    h.b.cardDealt(parseCardText("7d"), 0);
    h.b.applyAction(h.b.seatToAct(), kPutIn, 0);
    h.b.applyAction(h.b.seatToAct(), kPutIn, 7);
    h.b.applyAction(h.b.seatToAct(), kPutIn, 7);
    h.b.cardDealt(parseCardText("6c"), 1);
    h.b.applyAction(h.b.seatToAct(), kPutIn, 0);
    h.b.applyAction(h.b.seatToAct(), kPutIn, 0);
    ASSERT_EQ(h.b.stage(), 8);
    const int pot = h.b.pot();
    h.b.showHands(holes);
    EXPECT_EQ(h.b.stage(), 9);
    EXPECT_EQ(h.b.winnings(0), 3 * 31 + 20);  // aces take every layer seat 0 paid into
    EXPECT_EQ(h.b.winnings(3), 0);
    const int rest = pot - h.b.winnings(0);
    EXPECT_EQ(h.b.winnings(1) + h.b.winnings(2), rest);
    EXPECT_LE(std::abs(h.b.winnings(1) - h.b.winnings(2)), 1);
    EXPECT_EQ(h.chipsTotal(4), 31 + 200 + 200 + 1000);
    auto net = h.b.netResults();
    EXPECT_EQ(std::accumulate(net.begin(), net.end(), 0), 0);
}

TEST(PokerAiBetting, OddChipGoesToTheFirstWinnerAfterTheDealer) {
    // Two K-Q hands tie; the small blind folds its 5, so the 25-chip pot splits 13/12.
    struct Case {
        int dealer;
        int folder;  // the small blind
        int oddChipSeat;
        int otherSeat;
    } cases[] = {{2, 0, 1, 2}, {0, 1, 2, 0}};
    for (const Case& c : cases) {
        std::vector<HoleRecord> holes(3, holeOf("Kh", "Qd"));
        holes[c.oddChipSeat] = holeOf("Kd", "Qh");
        holes[c.folder] = holeOf("2c", "3d");
        Hand h(3, c.dealer, {}, holes);
        h.act("cfc");  // first seat calls, small blind folds, big blind checks
        h.b.flopDealt({parseCardText("Js"), parseCardText("Ts"), parseCardText("4h")});
        h.act("cc");
        h.b.cardDealt(parseCardText("7d"), 0);
        h.act("cc");
        h.b.cardDealt(parseCardText("8c"), 1);
        h.act("cc");
        ASSERT_EQ(h.b.stage(), 8);
        ASSERT_EQ(h.b.pot(), 25);
        h.b.showHands(holes);
        EXPECT_EQ(h.b.winnings(c.oddChipSeat), 13) << "dealer " << c.dealer;
        EXPECT_EQ(h.b.winnings(c.otherSeat), 12) << "dealer " << c.dealer;
        EXPECT_EQ(h.b.winnings(c.folder), 0);
        EXPECT_EQ(h.chipsTotal(3), 3000);
    }
}

TEST(PokerAiBetting, RefusesSeatsOutsideTheHand) {
    Hand h(3, 0);
    EXPECT_THROW(h.b.applyAction(3, kPutIn, 10), CheckFailure);
    EXPECT_THROW(h.b.applyAction(-1, kPutIn, 10), CheckFailure);
    EXPECT_THROW(h.b.setAllIn(7), CheckFailure);
    EXPECT_EQ(h.b.pot(), 15);
}
