// Rect: origin (Vec2) and size (Size), 32-bit floats. Plain value type; edges are inclusive
// for containsPoint.
#pragma once

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class Rect {
  public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    static const Rect ZERO;

    void setRect(float x, float y, float width, float height);
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }
    bool equals(const Rect& rect) const;
    bool containsPoint(const Vec2& point) const;
    bool intersectsRect(const Rect& rect) const;
    // Grows this rectangle to cover rect too.
    void merge(const Rect& rect);
    Rect unionWithRect(const Rect& rect) const;

    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }
};

}  // namespace engine
