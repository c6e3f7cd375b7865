// The payout as a pure function: a table of pots, then a seeded property run over random tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "poker/PokerPayout.h"

namespace {

struct Seat {
    std::int64_t stake;
    bool live;
    int score;
};

PayoutInput tableOf(const std::vector<Seat>& seats, int oddChipSeat = 0) {
    PayoutInput input;
    input.oddChipSeat = oddChipSeat;
    for (const auto& s : seats)
        input.seats.push_back({s.stake, s.live, s.score});
    return input;
}

std::int64_t sum(const std::vector<std::int64_t>& v) {
    return std::accumulate(v.begin(), v.end(), std::int64_t{0});
}

constexpr std::int64_t kBig = 3'000'000'000;  // beyond 2^31, and well beyond 2^30

struct PayoutCase {
    const char* name;
    std::vector<Seat> seats;
    int oddChipSeat;
    std::vector<std::int64_t> winnings;
    std::vector<std::int64_t> refunds;
};

const PayoutCase kCases[] = {
    {"lone seat left takes the pot",
     {{20, false, 0}, {40, true, 0}, {10, false, 0}},
     0,
     {0, 70, 0},
     {0, 0, 0}},
    {"clear winner takes all", {{100, true, 5}, {100, true, 9}, {100, true, 1}}, 0, {0, 300, 0}, {0, 0, 0}},
    // 305 between two tied hands: 152 each and the odd chip to the first winner from seat 0.
    {"tied pot, odd chip to first winner",
     {{150, true, 7}, {150, true, 7}, {5, false, 9}},
     0,
     {153, 152, 0},
     {0, 0, 0}},
    {"tied pot, odd chip from seat 1",
     {{150, true, 7}, {150, true, 7}, {5, false, 9}},
     1,
     {152, 153, 0},
     {0, 0, 0}},
    {"odd chip search wraps round the table",
     {{150, true, 7}, {5, false, 0}, {150, true, 7}},
     3,
     {153, 0, 152},
     {0, 0, 0}},
    {"three-way tie gives the whole remainder to one seat",
     {{34, true, 4}, {34, true, 4}, {34, true, 4}, {2, false, 0}},
     1,
     {34, 36, 34, 0},
     {0, 0, 0, 0}},
    // All in for 100 with the best hand against two callers of 300: 300 to it, the side pot of 400
    // to the better of the other two.
    {"all in with two callers and a side pot",
     {{100, true, 30}, {300, true, 20}, {300, true, 10}},
     0,
     {300, 400, 0},
     {0, 0, 0}},
    // A tied winner who is all in shares only the layer it put money into.
    {"tied all-in winner shares only its layer",
     {{100, true, 9}, {300, true, 9}, {300, true, 1}},
     0,
     {150, 550, 0},
     {0, 0, 0}},
    {"side pot among a tie above an all-in loser",
     {{50, true, 1}, {200, true, 8}, {200, true, 8}, {200, false, 0}},
     0,
     {0, 325, 325, 0},
     {0, 0, 0, 0}},
    // The winner is all in for less than a folded seat put in and nobody else is left: the folded
    // seat's excess comes back to it.
    {"folded seat's excess returned", {{100, true, 3}, {300, false, 0}}, 0, {200, 200}, {0, 200}},
    // A live loser covers the folded seat's money: nothing to return, the loser wins the layer it alone
    // reached.
    {"folded money above an all-in goes to the live seat that covered it",
     {{100, true, 9}, {300, false, 0}, {300, true, 1}},
     0,
     {300, 0, 400},
     {0, 0, 0}},
    {"layers no live seat can win are refunded",
     {{50, true, 4}, {50, true, 4}, {200, false, 0}, {120, false, 0}},
     0,
     {100, 100, 150, 70},
     {0, 0, 150, 70}},
    {"nobody live: every stake goes back", {{10, false, 0}, {25, false, 0}}, 0, {10, 25}, {10, 25}},
    {"empty table", {}, 0, {}, {}},
    {"stakes beyond 2^30 are paid",
     {{kBig, true, 2}, {kBig, true, 1}, {kBig + 1, false, 0}},
     0,
     {2 * kBig + kBig, 0, 1},
     {0, 0, 1}},
};

TEST(PayoutTest, TableOfPots) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const PayoutResult r = ComputePayout(tableOf(c.seats, c.oddChipSeat));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.winnings, c.winnings);
        EXPECT_EQ(r.refunds, c.refunds);
        std::int64_t staked = 0;
        for (const auto& s : c.seats)
            staked += s.stake;
        EXPECT_EQ(r.total, staked);
        EXPECT_EQ(sum(r.winnings), staked) << "no chip may vanish or appear";
    }
}

TEST(PayoutTest, PotsListMainThenSidePotsThenRefund) {
    const PayoutResult r =
        ComputePayout(tableOf({{100, true, 30}, {300, true, 20}, {300, true, 10}, {500, false, 0}}));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pots.size(), 3u);
    EXPECT_EQ(r.pots[0].amount, 400);
    EXPECT_EQ(r.pots[0].eligible, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(r.pots[0].winners, (std::vector<int>{0}));
    EXPECT_EQ(r.pots[1].amount, 600);
    EXPECT_EQ(r.pots[1].eligible, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.pots[1].winners, (std::vector<int>{1}));
    EXPECT_TRUE(r.pots[2].refunded);
    EXPECT_EQ(r.pots[2].amount, 200);
    EXPECT_TRUE(r.pots[2].winners.empty());
    EXPECT_EQ(r.winnings, (std::vector<std::int64_t>{400, 600, 0, 200}));
}

TEST(PayoutTest, RecordsWhoTookTheOddChip) {
    const PayoutResult r = ComputePayout(tableOf({{150, true, 7}, {150, true, 7}, {5, false, 0}}, 1));
    ASSERT_EQ(r.pots.size(), 1u);
    EXPECT_EQ(r.pots[0].oddChipWinner, 1);
    const PayoutResult even = ComputePayout(tableOf({{150, true, 7}, {150, true, 7}}));
    EXPECT_EQ(even.pots[0].oddChipWinner, -1);
}

TEST(PayoutTest, RefusesBadStakesWithoutLosingMoney) {
    const PayoutResult negative = ComputePayout(tableOf({{100, true, 1}, {-5, true, 9}, {40, false, 0}}));
    EXPECT_FALSE(negative.ok);
    EXPECT_NE(negative.error.find("negative"), std::string::npos) << negative.error;
    EXPECT_EQ(negative.winnings, (std::vector<std::int64_t>{100, 0, 40})) << "each seat keeps its own stake";

    const std::int64_t half = INT64_MAX / 2 + 1;
    const PayoutResult overflow = ComputePayout(tableOf({{half, true, 1}, {half, true, 2}}));
    EXPECT_FALSE(overflow.ok);
    EXPECT_EQ(overflow.winnings, (std::vector<std::int64_t>{half, half}));
}

TEST(PayoutTest, HandNames) {
    EXPECT_STREQ(PokerHandName(0), "High Card");
    EXPECT_STREQ(PokerHandName(2), "Two Pairs");
    EXPECT_STREQ(PokerHandName(9), "Royal Flush");
    EXPECT_STREQ(PokerHandName(10), "");
    EXPECT_STREQ(PokerHandName(-1), "");
}

// Random tables (seeded): the total is conserved, nobody gets a negative amount, a folded seat
// gets back only its money above every live stake, and a layer is paid only to seats that reached it.
TEST(PayoutTest, RandomTablesConserveTheTotal) {
    std::mt19937_64 rng(20261213);
    for (int round = 0; round < 5000; ++round) {
        const int n = 2 + static_cast<int>(rng() % 9);
        PayoutInput input;
        input.oddChipSeat = static_cast<int>(rng() % 11);
        const bool huge = round % 7 == 0;
        for (int i = 0; i < n; ++i) {
            std::int64_t stake = static_cast<std::int64_t>(rng() % 400);
            if (huge)
                stake = static_cast<std::int64_t>(rng() % (std::int64_t{1} << 40));
            if (rng() % 5 == 0)
                stake = 0;
            input.seats.push_back({stake, rng() % 3 != 0, static_cast<std::int32_t>(rng() % 4)});
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const PayoutResult r = ComputePayout(input);
        ASSERT_TRUE(r.ok) << r.error;
        std::int64_t staked = 0, topLive = 0;
        for (const auto& s : input.seats) {
            staked += s.stake;
            if (s.live)
                topLive = std::max(topLive, s.stake);
        }
        ASSERT_EQ(sum(r.winnings), staked);
        std::int64_t potTotal = 0;
        for (const auto& pot : r.pots) {
            potTotal += pot.amount;
            ASSERT_EQ(pot.refunded, pot.winners.empty());
            for (const int w : pot.winners) {
                ASSERT_TRUE(input.seats[w].live);
                ASSERT_NE(std::find(pot.eligible.begin(), pot.eligible.end(), w), pot.eligible.end())
                    << "a layer is paid only to a seat that put all of it in";
            }
        }
        ASSERT_EQ(potTotal, staked);
        for (int i = 0; i < n; ++i) {
            const auto& s = input.seats[i];
            ASSERT_GE(r.winnings[i], 0);
            ASSERT_EQ(r.refunds[i], std::max<std::int64_t>(0, s.stake - topLive));
            if (!s.live) {
                ASSERT_EQ(r.winnings[i], r.refunds[i]) << "a folded seat wins nothing";
            }
        }
    }
}

}  // namespace
