/*
 * Checks the hand evaluator against a slow ranking written straight from the rules of poker.
 * bruteRank gives five cards a comparable key, and one test walks all five-card hands to prove
 * that EvaluateFiveCards numbers them in the same order. The six and seven card test then leans on
 * that result: bestOf takes the lowest class over the five-card subsets, and EvaluateCards must
 * return the same. A lower class is a better hand throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "poker/PokerHandEvaluator.h"

namespace {

// Rank runs from 2 to 14 (ace high) and suit from 0 to 3, so id(14, 3) is 12 * 4 + 3 = 51.
// bruteRank undoes this with c / 4 + 2 and c % 4.
int id(int rank, int suit) {
    return (rank - 2) * 4 + suit;
}

// An independent ranking of five cards by the rules: category, then the ranks that break
// ties, compared lexicographically (larger is better).
std::array<int, 6> bruteRank(const int* c) {
    int counts[15] = {}, suits[4] = {};
    for (int i = 0; i < 5; ++i) {
        ++counts[c[i] / 4 + 2];
        ++suits[c[i] % 4];
    }
    bool flush = *std::max_element(suits, suits + 4) == 5;
    // (count, rank) groups, larger groups first, then higher ranks.
    struct Group {
        int first, second;
    } groups[5];
    std::size_t ng = 0;
    // Taking sizes from four down puts the rank that decides the hand first: 7 7 7 2 2 gives (3,
    // 7), (2, 2) and ends as {6, 7, 2, 0, 0, 0}.
    for (int size = 4; size >= 1; --size)
        for (int r = 14; r >= 2; --r)
            if (counts[r] == size)
                groups[ng++] = {size, r};
    int straightTop = 0;
    // Five groups mean five different ranks, so a spread of 4 can only be a run. The ace counts as
    // 14 here, which is why A 5 4 3 2 needs its own test and becomes a five-high straight.
    if (ng == 5) {
        if (groups[0].second - groups[4].second == 4)
            straightTop = groups[0].second;
        if (groups[0].second == 14 && groups[1].second == 5)
            straightTop = 5;
    }
    std::array<int, 6> out{};
    int cat;
    if (straightTop && flush)
        cat = 8;
    else if (groups[0].first == 4)
        cat = 7;
    else if (groups[0].first == 3 && groups[1].first == 2)
        cat = 6;
    else if (flush)
        cat = 5;
    else if (straightTop)
        cat = 4;
    else if (groups[0].first == 3)
        cat = 3;
    else if (groups[0].first == 2 && groups[1].first == 2)
        cat = 2;
    else if (groups[0].first == 2)
        cat = 1;
    else
        cat = 0;
    out[0] = cat;
    // A straight stores its top card alone. If the wheel listed its ranks, the ace would lift it
    // above a six-high straight.
    if (straightTop)
        out[1] = straightTop;
    else
        for (std::size_t i = 0; i < ng; ++i)
            out[i + 1] = groups[i].second;
    return out;
}

int bestOf(const std::vector<int>& cards) {
    // One past the worst class, so the first subset replaces it. Seven cards give 21 subsets and
    // six cards give 6.
    int best = 7463;
    int n = static_cast<int>(cards.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c)
                for (int d = c + 1; d < n; ++d)
                    for (int e = d + 1; e < n; ++e)
                        best = std::min(best,
                                        EvaluateFiveCards(cards[a], cards[b], cards[c], cards[d], cards[e]));
    return best;
}

}  // namespace

TEST(HandEvaluator, AllFiveCardHandsMatchTheBruteForceOrder) {
    // Brute-force ranks packed into one number (base 15), so order is kept; the class seen
    // for each packed rank, -1 when two classes share it.
    auto pack = [](const std::array<int, 6>& r) {
        int key = 0;
        for (int v : r)
            key = key * 15 + v;
        return key;
    };
    // The category is the top digit and is worth 15^5 = 759375. It stops at 8, so ten such blocks
    // hold every key. Zero can mean "not seen" because classes start at 1.
    std::vector<int> classOfKey(10 * 759375, 0);
    std::array<long, 10> categoryCounts{};
    int c[5];
    for (c[0] = 0; c[0] < 52; ++c[0])
        for (c[1] = c[0] + 1; c[1] < 52; ++c[1])
            for (c[2] = c[1] + 1; c[2] < 52; ++c[2])
                for (c[3] = c[2] + 1; c[3] < 52; ++c[3])
                    for (c[4] = c[3] + 1; c[4] < 52; ++c[4]) {
                        int v = EvaluateFiveCards(c[0], c[1], c[2], c[3], c[4]);
                        ++categoryCounts[static_cast<std::size_t>(CategoryOfHandClass(v))];
                        int& seen = classOfKey[static_cast<std::size_t>(pack(bruteRank(c)))];
                        // A key at -1 differs from every class, so it stays -1 and a later hand
                        // cannot hide the conflict.
                        if (seen != 0 && seen != v)
                            seen = -1;
                        else
                            seen = v;
                    }
    // One class per distinct hand, numbered 1 (best) to 7462 in the brute-force order.
    int expected = 7462;
    // Keys rise from the worst hand to the best while classes fall, so each key that occurs must
    // hold the next class down. Ending at 0 proves that there are exactly 7462.
    for (std::size_t key = 0; key < classOfKey.size(); ++key) {
        if (classOfKey[key] == 0)
            continue;
        ASSERT_EQ(classOfKey[key], expected) << "packed rank " << key;
        --expected;
    }
    EXPECT_EQ(expected, 0);
    // Ordered from high card to royal flush, 2598960 hands in all. bruteRank keeps the royal flush
    // in category 8, while the evaluator counts it apart: 36 + 4.
    const std::array<long, 10> standard = {1302540, 1098240, 123552, 54912, 10200, 5108, 3744, 624, 36, 4};
    EXPECT_EQ(categoryCounts, standard);
}

TEST(HandEvaluator, GoldenClasses) {
    struct Case {
        std::vector<int> cards;
        int handClass;
        int category;
    };
    const Case cases[] = {
        {{id(14, 3), id(13, 3), id(12, 3), id(11, 3), id(10, 3)}, 1, kRoyalFlush},
        {{id(14, 1), id(2, 1), id(3, 1), id(4, 1), id(5, 1)}, 10, kStraightFlush},
        {{id(14, 0), id(13, 1), id(12, 2), id(11, 3), id(10, 0)}, 1600, kStraight},
        {{id(14, 0), id(2, 1), id(3, 2), id(4, 3), id(5, 0)}, 1609, kStraight},
        {{id(7, 0), id(5, 1), id(4, 2), id(3, 3), id(2, 0)}, 7462, kHighCard},
    };
    for (const auto& c : cases) {
        int v = EvaluateCards(c.cards.data(), 5);
        EXPECT_EQ(v, c.handClass);
        EXPECT_EQ(CategoryOfHandClass(v), c.category);
    }
}

TEST(HandEvaluator, SixAndSevenCardsEqualTheBestFiveOnASeededSample) {
    std::mt19937 rng(2024);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i;
    for (int n = 0; n < 20000; ++n) {
        std::shuffle(deck.begin(), deck.end(), rng);
        std::vector<int> seven(deck.begin(), deck.begin() + 7);
        std::vector<int> six(deck.begin(), deck.begin() + 6);
        ASSERT_EQ(EvaluateCards(seven.data(), 7), bestOf(seven));
        ASSERT_EQ(EvaluateCards(six.data(), 6), bestOf(six));
    }
}

TEST(HandEvaluator, FlushesAmongSevenCards) {
    // Flush and a straight but no straight flush: the flush wins.
    std::vector<int> flushAndStraight = {id(9, 2), id(8, 0), id(7, 2), id(6, 2),
                                         id(5, 1), id(2, 2), id(13, 2)};
    EXPECT_EQ(CategoryOfHandClass(EvaluateCards(flushAndStraight.data(), 7)), kFlush);
    // Seven of one suit: the best five of the seven ranks.
    std::vector<int> seven = {id(14, 0), id(12, 0), id(10, 0), id(8, 0), id(6, 0), id(4, 0), id(3, 0)};
    std::vector<int> best5 = {id(14, 0), id(12, 0), id(10, 0), id(8, 0), id(6, 0)};
    EXPECT_EQ(EvaluateCards(seven.data(), 7), EvaluateCards(best5.data(), 5));
}

TEST(HandEvaluator, RefusesBadInputAndHashesInOrder) {
    std::vector<int> dup = {0, 0, 1, 2, 3};
    std::vector<int> outside = {0, 1, 2, 3, 52};
    // Zero is the refusal, not a class. Since lower is better, a caller has to rule it out before
    // comparing, and the category cannot reveal it because 0 maps to high card.
    EXPECT_EQ(EvaluateCards(dup.data(), 5), 0);
    EXPECT_EQ(EvaluateCards(outside.data(), 5), 0);
    EXPECT_EQ(EvaluateCards(dup.data(), 4), 0);
    EXPECT_EQ(CategoryOfHandClass(0), kHighCard);
    // First and last of the five-card vectors in ascending order read from the deuce.
    unsigned char first[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4};
    unsigned char last[13] = {4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each vector counts cards per rank, deuce at index 0 and ace at index 12. Five cards with at
    // most four of a rank allow 6188 - 13 = 6175 vectors, hence indexes 0 to 6174.
    EXPECT_EQ(HashQuinary(first, 13, 5), 0);
    EXPECT_EQ(HashQuinary(last, 13, 5), 6174);
}
