// Vec2: 2D point/vector of 32-bit floats (points, y up in GL space). Plain value type.
#pragma once

namespace engine {

// Two floats with the usual vector arithmetic, kept inline where a line or two suffices. Operators
// return new vectors, while the compound forms, set, scale and normalize change the object in
// place. Equality through == is exact, and equals() allows a small difference. No state is shared
// besides the constants.
class Vec2 {
  public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void setZero() { x = y = 0.0f; }
    // Exact test: a tiny non-zero component makes it false, while negative zero counts as zero.
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    float length() const;
    // Enough for comparing lengths, and avoids the square root.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const;
    float distanceSquared(const Vec2& v) const;
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // The z part of the 3D cross product: positive when v lies counter-clockwise from this vector
    // with y up, zero when the two are parallel. (1, 0) with (0, 1) gives 1.
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // Unit length; unchanged when the squared length is exactly 1 or the length is below 2e-37.
    void normalize();
    // Works on a copy, so this vector stays as it is; the cases in which normalize() changes
    // nothing return an equal vector.
    Vec2 getNormalized() const;
    void scale(float s) {
        x *= s;
        y *= s;
    }
    // Both components differ by less than 1.1920929e-7.
    bool equals(const Vec2& v) const;
    // Angle in radians of this vector from the x axis.
    float getAngle() const;
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;
    // alpha 0 gives this vector and 1 gives other. alpha is not clamped, so values outside 0 to 1
    // extrapolate; from (0, 0) to (10, 20), 0.25 gives (2.5, 5).
    Vec2 lerp(const Vec2& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Orders by x, then by y when x is equal: (1, 5) comes before (2, 0), and (1, 2) before (1,
    // 3). Sorted containers need this to be a consistent order, which NaN components would break.
    bool operator<(const Vec2& v) const { return x == v.x ? y < v.y : x < v.x; }
};

// Lets the scalar stand on the left, as in 2.0f * v.
inline Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

using Point = Vec2;

}  // namespace engine
