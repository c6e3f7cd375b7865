#include <gtest/gtest.h>

#include <numeric>

#include "PokerAiFixture.h"
#include "poker/ai/tth_hole.h"

using namespace mapoker;
using namespace pokerai_test;

namespace {

struct TableFixture {
    RandomSource random{7};
    HoldemTable table;
    std::vector<Scripted*> seats;

    TableFixture(int n, int dealer, std::vector<std::vector<int>> scripts = {}, int chips = 1000)
        : table(n, random) {
        for (int s = 0; s < n; ++s) {
            auto p = std::make_unique<Scripted>(s < static_cast<int>(scripts.size()) ? scripts[s]
                                                                                     : std::vector<int>{});
            seats.push_back(p.get());
            table.addPlayer(std::move(p), chips);
        }
        table.setDealer(dealer);
    }
    int totalChips() const {
        int total = 0;
        for (int s = 0; s < table.seatCount(); ++s)
            total += table.chips(s);
        return total;
    }
};

}  // namespace

TEST(PokerAiTable, BlindsAndFirstSeat) {
    struct Case {
        int n, dealer;
        std::vector<int> blinds;
        int first;
    } cases[] = {{2, 1, {10, 5}, 1}, {4, 3, {5, 10, 0, 0}, 2}};
    for (const Case& c : cases) {
        TableFixture f(c.n, c.dealer);
        f.table.doPreflop();
        for (int s = 0; s < c.n; ++s)
            EXPECT_EQ(f.table.betting().blindPosted(s), c.blinds[s]) << c.n << " seat " << s;
        EXPECT_EQ(f.table.currentPlayer(), c.first);
        for (int s = 0; s < c.n; ++s)
            EXPECT_EQ(f.seats[s]->seat, s);
    }
}

TEST(PokerAiTable, PlaysWholeHandsThroughScriptedSeats) {
    // Everyone calls down: four streets, the board is dealt, the pot is paid, chips are conserved.
    TableFixture f(3, 0);
    f.table.doPreflop();
    f.table.finishPreflop();
    f.table.dealFlop();
    EXPECT_EQ(f.table.stage(), 3);
    f.table.finishFlop();
    f.table.dealTurn();
    f.table.playStage(5);
    f.table.finishTurn();
    f.table.dealRiver();
    f.table.playStage(7);
    EXPECT_EQ(f.table.stage(), 8);
    f.table.runShowdown();
    EXPECT_EQ(f.table.stage(), 9);
    EXPECT_EQ(f.totalChips(), 3000);
    EXPECT_EQ(f.table.betting().pot(), 30);
    CardMask seen = 0;
    for (int c : f.table.board()) {
        ASSERT_TRUE(cardKnown(c));
        seen |= cardMask(c);
    }
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(seen & holeCatalogue()[f.table.holeClass(s)].mask, 0u);
        EXPECT_EQ(f.seats[s]->log.back(), 'E');
        EXPECT_NE(f.seats[s]->log.find('F'), std::string::npos);
    }
}

TEST(PokerAiTable, LonePlayerCollectsBeforeTheFlop) {
    // Seat 0 (first to act) raises; both blinds fold.
    TableFixture f(3, 0, {{2}, {0}, {0}});
    f.table.doPreflop();
    f.table.finishPreflop();
    EXPECT_EQ(f.table.stage(), 9);
    EXPECT_TRUE(f.table.handEnded());
    EXPECT_EQ(f.table.chips(0), 1015);
    EXPECT_EQ(f.table.chips(1), 995);
    EXPECT_EQ(f.table.chips(2), 990);
    // Laying a card afterwards still works and pays nothing twice.
    f.table.dealFlop();
    EXPECT_EQ(f.totalChips(), 3000);
}

TEST(PokerAiTable, RaiseAtTheCapBecomesACall) {
    // Seats 0, 1 and 2 keep raising; at 40 the next raise is recorded as a call.
    TableFixture f(3, 0, {{2, 2}, {2}, {2, 2}});
    f.table.doPreflop();
    f.table.playTurn(0);  // 20
    f.table.playTurn(1);  // 30
    f.table.playTurn(2);  // 40
    EXPECT_EQ(f.table.betting().betLevel(), 40);
    f.table.playTurn(0);  // wants a raise: calls
    EXPECT_EQ(f.table.betting().betLevel(), 40);
    EXPECT_NE(f.seats[1]->log.find("b01"), std::string::npos);  // everybody was told "call"
}

TEST(PokerAiTable, FoldWithNothingToCall) {
    // Heads-up, dealer 0 calls; the big blind (seat 1) "folds" with nothing to call: a check.
    {
        TableFixture f(2, 0, {{1}, {0}});
        f.table.doPreflop();
        f.table.playTurn(0);
        f.table.playTurn(1);
        EXPECT_EQ(f.table.stage(), 2);
        EXPECT_EQ(f.table.betting().status(1), kActive);
    }
    // Seat 0 folding with nothing to call stays a fold when played one turn at a time...
    {
        TableFixture f(2, 1, {{0}, {1}});
        f.table.doPreflop();
        f.table.playTurn(1);  // dealer calls
        f.table.playTurn(0);  // big blind folds instead of checking
        EXPECT_EQ(f.table.betting().status(0), kOut);
    }
    // ...but is a check when a stage is played out.
    {
        TableFixture f(2, 1, {{0}, {1}});
        f.table.doPreflop();
        f.table.finishPreflop();
        EXPECT_EQ(f.table.betting().status(0), kActive);
    }
}

TEST(PokerAiTable, FinishTurnMakesNoDecision) {
    TableFixture f(2, 0);
    f.table.doPreflop();
    f.table.finishPreflop();
    f.table.dealFlop();
    f.table.finishFlop();
    f.table.dealTurn();
    f.table.playTurn(f.table.currentPlayer());  // one check, the other seat still to act
    const int asked = f.seats[0]->asked + f.seats[1]->asked;
    f.table.finishTurn();
    EXPECT_EQ(f.seats[0]->asked + f.seats[1]->asked, asked);
    f.table.dealRiver();
    EXPECT_EQ(f.table.stage(), 7);
    EXPECT_EQ(f.table.betting().betLevel(), 0);
    EXPECT_EQ(f.table.currentPlayer(), 1);
}

TEST(PokerAiTable, UnknownPresetHandsAvoidKnownCards) {
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        TableFixture f(4, 0);
        f.random.seed(seed);
        f.table.setPresetHands({hole("Ah", "Kh"), HoleRecord{}, hole("2c", "2d"), HoleRecord{}});
        f.table.presetFlop({card("Qh"), card("Jh"), card("Th")});
        f.table.presetTurn(card("9h"));
        f.table.doPreflop();
        CardMask known = hole("Ah", "Kh").mask | hole("2c", "2d").mask | cardMask(card("Qh")) |
                         cardMask(card("Jh")) | cardMask(card("Th")) | cardMask(card("9h"));
        CardMask dealt = 0;
        for (int s : {1, 3}) {
            CardMask h = holeCatalogue()[f.table.holeClass(s)].mask;
            ASSERT_EQ(countCards(h), 2);
            ASSERT_EQ(h & known, 0u);
            ASSERT_EQ(h & dealt, 0u);
            dealt |= h;
        }
        EXPECT_EQ(f.table.holeClass(0), holeClassIndex(hole("Ah", "Kh")));
    }
}

TEST(PokerAiTable, RefusesBrokenPresetsAndSeats) {
    {
        TableFixture f(2, 0);
        f.table.setPresetHands({hole("Ah", "Kh"), hole("Ah", "Qd")});  // the ace of hearts twice
        EXPECT_THROW(f.table.doPreflop(), CheckFailure);
    }
    {
        RandomSource random;
        HoldemTable table(3, random);
        table.addPlayer(std::make_unique<Scripted>(), 100);
        EXPECT_THROW(table.doPreflop(), CheckFailure);  // empty seats
        EXPECT_THROW(table.setDealer(3), CheckFailure);
        EXPECT_THROW(table.presetTurn(-1), CheckFailure);
    }
    TableFixture f(2, 0);
    f.table.doPreflop();
    EXPECT_THROW(f.table.playTurn(1), CheckFailure);  // not its turn
}

TEST(PokerAiTable, BooksTheTablesOwnAmounts) {
    // A table of blinds 10 and 20: raises to the cap of four bets, then seat 0 goes all in with
    // its last 55, 15 more than the call (short of a raise); the seats that had matched the level
    // act again. The table's stack before each action is the truth about the seat's chips: more
    // than it has is refused, and a rebuy during the hand counts.
    TableFixture f(3, 0, {}, 1000);
    f.table.setLimits(10, 20, 20);
    f.table.doPreflop();
    auto& b = f.table.betting();
    EXPECT_EQ(b.roundBet(2), 20);
    f.table.bookTableAction(0, false, 40, false, 95);   // raise to 40
    f.table.bookTableAction(1, false, 50, false, 990);  // raise to 60
    f.table.bookTableAction(2, false, 60, false, 980);  // raise to 80: four bets
    EXPECT_EQ(b.betLevel(), 80);
    EXPECT_THROW(f.table.bookTableAction(0, false, 56, true, 55), CheckFailure);
    f.table.bookTableAction(0, false, 55, true, 55);
    EXPECT_EQ(b.status(0), kAllIn);
    EXPECT_EQ(b.chipsLeft(0), 0);
    EXPECT_EQ(b.betLevel(), 95);
    EXPECT_TRUE(b.actions(1).back().raised);
    EXPECT_EQ(f.table.currentPlayer(), 1);
    f.table.bookTableAction(1, false, 35, false, 2000);  // after a rebuy
    EXPECT_EQ(b.chipsLeft(1), 1965);
    f.table.bookTableAction(2, true, 0, false, 920);
    EXPECT_EQ(b.status(2), kOut);
    EXPECT_EQ(f.table.stage(), 2);  // the round is over
}
