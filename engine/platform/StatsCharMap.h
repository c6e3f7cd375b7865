// The character map the director's statistics labels are cut from: a PNG of 999 x 54 pixels,
// RGBA, with 12-pixel-wide cells starting at '.' (so ".0123456789:" and the letters follow in
// character order), glyphs white in the top 32 rows. Ours is drawn once on first use with
// platform/graphics (a monospace face), so the bundle carries no binary picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

inline constexpr int kStatsCharMapWidth = 999;
inline constexpr int kStatsCharMapHeight = 54;
inline constexpr int kStatsItemWidth = 12;
inline constexpr int kStatsItemHeight = 32;
inline constexpr char kStatsFirstChar = '.';

// The PNG bytes (kept for the process); empty when drawing or encoding failed.
const uint8_t* getFPSImageData();
size_t getFPSImageDataLength();

}  // namespace engine
