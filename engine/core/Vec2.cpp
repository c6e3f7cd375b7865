/*
 * Implements the parts of the 2D vector that need square roots or trigonometry, plus its shared
 * constants. The methods work on plain components, and the tolerances come from MathBase.h.
 */
#include "engine/core/Vec2.h"

#include <cmath>

#include "engine/core/MathBase.h"

namespace engine {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::UNIT_X(1.0f, 0.0f);
const Vec2 Vec2::UNIT_Y(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

float Vec2::distance(const Vec2& v) const {
    return std::sqrt(distanceSquared(v));
}

float Vec2::distanceSquared(const Vec2& v) const {
    float dx = v.x - x;
    float dy = v.y - y;
    return dx * dx + dy * dy;
}

// For (3, 4) the squared length 25 gives length 5, and scaling by 0.2 gives (0.6, 0.8).
void Vec2::normalize() {
    float n = x * x + y * y;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // Leaves the zero vector as it is instead of dividing by zero.
    if (n < kMathTolerance)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

// The tolerance is absolute, not relative: from magnitude 2 upward neighbouring floats lie further
// apart than it, so the test becomes exact there. A NaN component makes the result false.
bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < kFloatEqualTolerance && std::fabs(y - v.y) < kFloatEqualTolerance;
}

float Vec2::getAngle() const {
    return std::atan2(y, x);
}

// Moves the pivot to the origin, rotates by angle in radians, counter-clockwise with y up, and
// moves back. Turning (2, 1) about (1, 1) by a quarter turn gives (1, 2), up to rounding.
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    float c = std::cos(angle);
    float s = std::sin(angle);
    Vec2 r = *this - pivot;
    return pivot + Vec2(r.x * c - r.y * s, r.x * s + r.y * c);
}

}  // namespace engine
