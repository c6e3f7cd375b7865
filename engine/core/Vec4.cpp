/*
 * Implements in-place arithmetic, clamping and normalization for the 4D vector, treating w like
 * the other three components throughout.
 */
#include "engine/core/Vec4.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathBase.h"

namespace engine {

const Vec4 Vec4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::ONE(1.0f, 1.0f, 1.0f, 1.0f);

void Vec4::add(const Vec4& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
}

void Vec4::subtract(const Vec4& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    w -= v.w;
}

void Vec4::scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
}

// With limits 0 and 1, -0.5 becomes 0 and 1.5 becomes 1. Because the upper limit is applied last,
// max wins where min exceeds it.
void Vec4::clamp(const Vec4& min, const Vec4& max) {
    x = std::min(std::max(x, min.x), max.x);
    y = std::min(std::max(y, min.y), max.y);
    z = std::min(std::max(z, min.z), max.z);
    w = std::min(std::max(w, min.w), max.w);
}

float Vec4::length() const {
    return std::sqrt(lengthSquared());
}

// w counts toward the length, so this is not a division by w: (1, 1, 1, 1) has length 2 and
// becomes (0.5, 0.5, 0.5, 0.5). Very short vectors, zero included, stay unchanged.
Vec4& Vec4::normalize() {
    float n = lengthSquared();
    if (n == 1.0f)
        return *this;
    n = std::sqrt(n);
    if (n < kMathTolerance)
        return *this;
    scale(1.0f / n);
    return *this;
}

}  // namespace engine
