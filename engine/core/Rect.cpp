/*
 * Compares, tests and merges axis-aligned rectangles. The point, overlap and merge code works on
 * minimum and maximum edges, so it expects width and height not to be negative.
 */
#include "engine/core/Rect.h"

#include <algorithm>

namespace engine {

const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

void Rect::setRect(float x, float y, float width, float height) {
    origin.set(x, y);
    size.setSize(width, height);
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

// Rectangles are apart only when one ends strictly before the other begins, so x ranges 0..10 and
// 10..20 intersect.
bool Rect::intersectsRect(const Rect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

void Rect::merge(const Rect& rect) {
    float minX = std::min(getMinX(), rect.getMinX());
    float minY = std::min(getMinY(), rect.getMinY());
    float maxX = std::max(getMaxX(), rect.getMaxX());
    float maxY = std::max(getMaxY(), rect.getMaxY());
    // All edges were read before this overwrites origin and size.
    setRect(minX, minY, maxX - minX, maxY - minY);
}

Rect Rect::unionWithRect(const Rect& rect) const {
    Rect result(*this);
    result.merge(rect);
    return result;
}

}  // namespace engine
