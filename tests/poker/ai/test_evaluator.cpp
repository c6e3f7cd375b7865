/*
 * Checks evalN against fixed values and against a slow reference built from sorted rank groups.
 * For random deals, bruteForce runs rankFive on each five-card choice and keeps the largest value.
 * Comparing plain integers works because both sides share one layout: hand type from bit 24 up,
 * then ranks in four-bit fields from bit 16 down. The last test reads the lookup tables directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "poker/ai/tth_card.h"
#include "poker/ai/tth_card_mask.h"

using namespace mapoker;

namespace {

CardMask hand(std::initializer_list<const char*> cards) {
    CardMask m = 0;
    for (const char* c : cards)
        m |= cardMask(parseCardText(c));
    return m;
}

// Independent ranking of exactly five cards, by sorting rank groups.
HandValue rankFive(const std::array<int, 5>& cards) {
    int counts[13] = {};
    bool flush = true;
    for (int c : cards) {
        ++counts[cardRank(c)];
        flush = flush && cardSuit(c) == cardSuit(cards[0]);
    }
    std::vector<std::pair<int, int>> groups;  // (count, rank)
    for (int r = 12; r >= 0; --r) {
        if (counts[r])
            groups.emplace_back(counts[r], r);
    }
    // The sort must be stable: ranks were added from high to low, so groups of equal count stay in
    // descending order and 9 9 5 5 K yields 9, 5, K.
    std::stable_sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.first > b.first; });
    int straightTop = -1;
    if (groups.size() == 5) {
        if (groups[0].second - groups[4].second == 4)
            straightTop = groups[0].second;
        // With five different ranks, an ace followed by a five leaves just 4, 3 and 2, so the ace
        // plays low and the top is rank 3.
        if (groups[0].second == 12 && groups[1].second == 3)
            straightTop = 3;
    }
    // take must not exceed the number of groups: four of a kind has 2, one pair has 4.
    auto pack = [&](int type, int take) {
        HandValue v = static_cast<HandValue>(type) << 24;
        for (int i = 0; i < take; ++i)
            v |= static_cast<HandValue>(groups[i].second) << (16 - 4 * i);
        return v;
    };
    if (straightTop >= 0 && flush)
        return (8u << 24) | (static_cast<HandValue>(straightTop) << 16);
    if (groups[0].first == 4)
        return pack(7, 2);
    // Must come before the three of a kind test, which a full house would also pass.
    if (groups[0].first == 3 && groups[1].first == 2)
        return pack(6, 2);
    if (flush)
        return pack(5, 5);
    if (straightTop >= 0)
        return (4u << 24) | (static_cast<HandValue>(straightTop) << 16);
    if (groups[0].first == 3)
        return pack(3, 3);
    if (groups[0].first == 2 && groups[1].first == 2)
        return pack(2, 3);
    if (groups[0].first == 2)
        return pack(1, 4);
    return pack(0, 5);
}

// Seven cards give 21 choices, six give 6 and five give 1; with fewer, rankFive is not reached and
// the result is 0.
HandValue bruteForce(const std::vector<int>& cards) {
    HandValue best = 0;
    const int n = static_cast<int>(cards.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c)
                for (int d = c + 1; d < n; ++d)
                    for (int e = d + 1; e < n; ++e)
                        best = std::max(best, rankFive({cards[a], cards[b], cards[c], cards[d], cards[e]}));
    return best;
}

}  // namespace

TEST(PokerAiEvaluator, GoldenValues) {
    struct Case {
        CardMask cards;
        HandValue value;
    } cases[] = {
        {hand({"Ah", "2d", "3c", "4s", "5h", "9d", "Jc"}), (4u << 24) | (3u << 16)},  // the wheel: five high
        {hand({"Ah", "Kh", "Qh", "Jh", "Th", "As", "Ad"}), (8u << 24) | (12u << 16)},
        {hand({"Ah", "Ad", "Ac", "Kh", "Kd", "Ks", "2c"}), (6u << 24) | (12u << 16) | (11u << 12)},
        {hand({"7h", "7d", "7c", "7s", "Kd", "Ks", "Ac"}), (7u << 24) | (5u << 16) | (12u << 12)},
        {hand({"9h", "9d", "5c", "5s", "3d", "3s", "Kc"}), (2u << 24) | (7u << 16) | (3u << 12) | (11u << 8)},
        {hand({"2h", "7h", "9h", "Jh", "Kh", "Ah", "3d"}), (5u << 24) | 0xcb975u},
        {hand({"Qh", "Qd", "8c", "5s", "3d"}), (1u << 24) | (10u << 16) | (6u << 12) | (3u << 8) | (1u << 4)},
        {hand({"Kd", "3s"}), (11u << 16) | (1u << 12)},  // fewer than five cards: high cards only
    };
    // Surplus cards drop out: 7777 KK A keeps the ace (12) as kicker, and six hearts lose their
    // deuce, giving 0xcb975.
    for (const Case& c : cases)
        EXPECT_EQ(evalN(c.cards, countCards(c.cards)), c.value) << std::hex << c.cards;
}

TEST(PokerAiEvaluator, AgreesWithBruteForceOnRandomHands) {
    std::mt19937 rng(17);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i)
        deck[i] = i;
    for (int trial = 0; trial < 8000; ++trial) {
        std::shuffle(deck.begin(), deck.end(), rng);
        const int n = 5 + trial % 3;
        std::vector<int> cards(deck.begin(), deck.begin() + n);
        CardMask mask = 0;
        for (int c : cards)
            mask |= cardMask(c);
        ASSERT_EQ(evalN(mask, n), bruteForce(cards)) << "trial " << trial << " cards " << std::hex << mask;
    }
}

TEST(PokerAiEvaluator, ComputedTables) {
    // The index is a 13-bit rank set with the deuce on bit 0. straightTop can use 0 for no
    // straight because the lowest real top, the five, is rank 3.
    const auto& t = rankSetTables();
    EXPECT_EQ(t.bitCount[0x1fff], 13);
    EXPECT_EQ(t.straightTop[0x100f], 3);   // A2345
    EXPECT_EQ(t.straightTop[0x1f00], 12);  // TJQKA
    EXPECT_EQ(t.straightTop[0x1e07], 0);   // 2-3-4 and J-Q-K-A: no five in a row
    EXPECT_EQ(t.topCard[0x0101], 8);
    // Six ranks are set, so the deuce falls out and A K Q J T remain.
    EXPECT_EQ(t.topFive[0x1f01], 0xcba98u);
}
