// Vec3: 3-component float vector (positions, directions, normals). Plain value type.
#pragma once

namespace engine {

// Three floats with vector arithmetic, in the same style as Vec2. Binary operators return new
// vectors, while add, subtract, scale, cross and normalize have forms that change the object in
// place, and the compound operators forward to these. The static forms write to a destination
// instead. Comparison is exact; there is no tolerant variant.
class Vec3 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void setZero() { x = y = z = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // Zero for perpendicular vectors; for unit vectors it is the cosine of the angle between them.
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // this = this x v
    void cross(const Vec3& v);
    // destination = p x q
    static void cross(const Vec3& p, const Vec3& q, Vec3* destination);
    // Symmetric in its operands; distanceSquared gives the same ordering without the square root.
    float distance(const Vec3& v) const;
    float distanceSquared(const Vec3& v) const;
    float length() const;
    // normalize() tests this value against 1 before it takes a root, so vectors that are already
    // of unit length cost no division.
    float lengthSquared() const { return x * x + y * y + z * z; }
    // Unit length; unchanged when the squared length is exactly 1 or the length is below 2e-37.
    Vec3& normalize();
    Vec3 getNormalized() const;
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    static void add(const Vec3& p, const Vec3& q, Vec3* destination);
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    static void subtract(const Vec3& p, const Vec3& q, Vec3* destination);
    // Blends each component linearly, without clamping alpha or keeping the length: halfway
    // between (1, 0, 0) and (0, 1, 0) is (0.5, 0.5, 0), which is shorter than either.
    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    // Adding a vector to itself works, because each component is read and written on its own.
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }
    // Component-wise exact comparison: results that differ by rounding are unequal, and a NaN
    // component makes a vector unequal even to itself.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

inline Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

}  // namespace engine
