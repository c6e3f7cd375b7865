/*
 * Ranks five to seven cards by handing their ids to the shared handrank core, and turns the class
 * that comes back into a hand category. EvaluateCards is the checked way in, while the three
 * fixed-size functions pass their ids on untested. HashQuinary works apart from these, on a digit
 * table of its own that is built at its first call.
 */
#include "poker/PokerHandEvaluator.h"

#include "poker/ai/hand_rank_core.h"

namespace {

// The quinary digit table: dp[a][n][k] counts the strings of n + 1 digits 0..4 whose first digit
// is below a and whose digits add up to k (0 for n = 0).
struct QuinaryDigits {
    int dp[5][14][8] = {};
    QuinaryDigits() {
        int ways[14][8] = {};  // strings of n digits 0..4 adding up to s
        ways[0][0] = 1;
        for (int n = 1; n < 14; ++n)
            for (int s = 0; s < 8; ++s)
                for (int d = 0; d <= 4 && d <= s; ++d)
                    ways[n][s] += ways[n - 1][s - d];
        // The row n = 0 stays zero: the last digit follows from the total, so it adds nothing to a
        // position.
        for (int a = 0; a < 5; ++a)
            for (int n = 1; n < 14; ++n)
                for (int k = 0; k < 8; ++k)
                    for (int d = 0; d < a && d <= k; ++d)
                        dp[a][n][k] += ways[n][k - d];
    }
};

const QuinaryDigits& quinaryDigits() {
    static const QuinaryDigits digits;
    return digits;
}

}  // namespace

int EvaluateFiveCards(int a, int b, int c, int d, int e) {
    return handrank::classOfIdsShared(a, b, c, d, e);
}

int EvaluateSixCards(int a, int b, int c, int d, int e, int f) {
    return handrank::classOfIdsShared(a, b, c, d, e, f);
}

int EvaluateSevenCards(int a, int b, int c, int d, int e, int f, int g) {
    return handrank::classOfIdsShared(a, b, c, d, e, f, g);
}

int EvaluateCards(const int* ids, int count) {
    std::uint64_t seen = 0;
    for (int i = 0; i < count; ++i) {
        // The range test must come before the shift, since shifting by a negative count is
        // undefined. The bit set in seen then catches a repeated id.
        if (ids[i] < 0 || ids[i] > 51 || (seen >> ids[i]) & 1u)
            return 0;
        seen |= std::uint64_t{1} << ids[i];
    }
    switch (count) {
        case 5:
            return EvaluateFiveCards(ids[0], ids[1], ids[2], ids[3], ids[4]);
        case 6:
            return EvaluateSixCards(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
        case 7:
            return EvaluateSevenCards(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]);
        default:
            return 0;
    }
}

int HashQuinary(const unsigned char counts[], int length, int k) {
    if (length < 0 || length > 14 || k < 0 || k > 7)
        return 0;
    for (int i = 0; i < length; ++i)
        if (counts[i] > 4)
            return 0;
    const auto& dp = quinaryDigits().dp;
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        // Adds the vectors that agree up to digit i and have a smaller digit there. For counts 1,
        // 0, 1 with k = 2 the first digit adds 3 (002, 011, 020) and the others nothing, so the
        // position is 3.
        sum += dp[counts[i]][length - i - 1][k];
        k -= counts[i];
        if (k <= 0)
            break;
    }
    return sum;
}

int CategoryOfHandClass(int v) {
    if (v < 1 || v > 7462)
        return kHighCard;
    // Lower classes are better, so the tests run from the worst category down, and each needs only
    // its lower bound: 1600 to 1609 are the ten straights.
    if (v >= 6186)
        return kHighCard;
    if (v >= 3326)
        return kOnePair;
    if (v >= 2468)
        return kTwoPairs;
    if (v >= 1610)
        return kThreeOfAKind;
    if (v >= 1600)
        return kStraight;
    if (v >= 323)
        return kFlush;
    if (v >= 167)
        return kFullHouse;
    if (v >= 11)
        return kFourOfAKind;
    if (v >= 2)
        return kStraightFlush;
    return kRoyalFlush;
}

void PrepareHandEvaluator() {
    (void)handrank::tables();
}
