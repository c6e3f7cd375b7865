// Small pieces the solver's table copies share. A copy names a card by its serial number, 1 to 52
// (suit by suit, ace to king); these inline answers keep the copies' inner loops free of calls.
#pragma once

#include <cstdint>

namespace table_copy {

inline int rankOf(int serial) {
    return (serial - 1) % 13 + 1;
}
inline int suitOf(int serial) {
    return (serial - 1) / 13;
}
// 0 for the red suits (1 and 2), 1 for the black ones, as the table's cards answer.
inline int colourOf(int serial) {
    const int suit = suitOf(serial);
    return suit == 1 || suit == 2 ? 0 : 1;
}

inline std::uint8_t u8(int v) {
    return static_cast<std::uint8_t>(v);
}

// Folds `v` into the board key `h`.
inline std::uint64_t mixIn(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

}  // namespace table_copy
