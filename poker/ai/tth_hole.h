// The 1326 two-card hands: catalogue, fast lookup, per-hand attributes, and the hole-card text
// reader. Built once on first use and kept for the program's life (thread-safe statics).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "poker/ai/tth_types.h"

namespace mapoker {

inline constexpr int kHoleClassCount = 1326;

struct HoleAttributes {
    std::int32_t suited;
    std::int32_t pair;
    std::int32_t gap;  // high rank - low rank - 1; -1 for a pair
    std::int32_t lowRank;
    std::int32_t highRank;
};

// Record k of the catalogue: for lower card i and higher card j > i (by card index), in order.
const std::array<HoleRecord, kHoleClassCount>& holeCatalogue();
const HoleAttributes& holeAttributes(int holeClass);

// Catalogue position of two card indices (any order, distinct, both 0..51).
int holeClassOfCards(int a, int b);

// Catalogue position of a known two-card record; a failed check when it is unknown or not two cards.
int holeClassIndex(const HoleRecord& hole);

// Reads "Ah Kd" style text; the record is known only when both cards are known and distinct.
// `readCard` reads one card text (the table's reader); null uses parseCardText.
using CardTextReader = int (*)(std::string_view text, const void* context);
HoleRecord parseHoleCards(std::string_view text, CardTextReader readCard = nullptr,
                          const void* context = nullptr);

}  // namespace mapoker
