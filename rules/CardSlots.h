// Small helpers of the games that lay cards out in single-card slots (pyramids, grids,
// level pieces): rectangle overlap and hiding emptied slots. Header only, main thread only.
#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "table/BitHolder.h"

// True when the two rectangles share some area (touching edges do not count).
inline bool RectsOverlap(const platform::Rect& a, const platform::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The rectangle made of a holder's position and its bounds size (the stock-over-grid test).
inline platform::Rect PositionRect(const BitHolder& holder) {
    return {holder.position().x, holder.position().y, holder.bounds().width(), holder.bounds().height()};
}

// Slots carry gameTag 0 and up; 99 marks stocks and piles, which never hide.
inline bool IsSlotHolder(const std::shared_ptr<BitHolder>& holder) {
    return holder && holder->gameTag() >= 0 && holder->gameTag() != 99;
}
