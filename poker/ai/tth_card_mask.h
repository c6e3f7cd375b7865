// Standard hand evaluator for 1 to 7 cards over the 64-bit card set (five to seven cards through the
// class tables shared with the table's evaluator, poker/ai/hand_rank_core.h), and the hand-value layout:
// hand type in bits 24..27, then up to five deciding ranks (0..12) of four bits each at bits
// 16, 12, 8, 4 and 0, most significant first. A greater value is a better hand.
// The rank-set helper tables are computed at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "poker/ai/tth_types.h"

namespace mapoker {

using HandValue = std::uint32_t;

enum HandType : int {
    kHighCard = 0,
    kOnePair = 1,
    kTwoPair = 2,
    kTrips = 3,
    kStraight = 4,
    kFlush = 5,
    kFullHouse = 6,
    kQuads = 7,
    kStraightFlush = 8,
};

constexpr int handType(HandValue v) {
    return static_cast<int>((v >> 24) & 0xf);
}
constexpr int handRank(HandValue v, int index) {
    return static_cast<int>((v >> (16 - 4 * index)) & 0xf);
}

// Tables over a 13-bit rank set (8192 entries each).
struct RankSetTables {
    std::array<std::uint8_t, 8192> bitCount;     // number of ranks present
    std::array<std::uint8_t, 8192> straightTop;  // top rank of the highest straight, 0 when none
    std::array<std::uint32_t, 8192> topFive;     // five highest ranks packed at 16, 12, 8, 4, 0
    std::array<std::uint8_t, 8192> topCard;      // highest rank (0 for an empty set)
};
const RankSetTables& rankSetTables();

// The value of the best five-card hand in `cards` (1..7 cards; fewer than five give a high card or
// pairs with as many ranks as there are). `n` is the number of cards, kept for callers' clarity.
HandValue evalN(CardMask cards, int n);

}  // namespace mapoker
