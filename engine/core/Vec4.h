// Vec4: 4-component float vector (homogeneous points, colours in shaders). Plain value type.
#pragma once

namespace engine {

// Four floats with component-wise arithmetic in which w gets no special treatment. The named
// methods add, subtract, scale, clamp and normalize change the object, while the binary operators
// return new vectors.
class Vec4 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Every component starts at zero, w included, so a homogeneous point needs its w set
    // explicitly.
    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    static const Vec4 ZERO;
    static const Vec4 ONE;

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void add(const Vec4& v);
    void subtract(const Vec4& v);
    void scale(float s);
    // Each component raised to min's, then lowered to max's.
    void clamp(const Vec4& min, const Vec4& max);
    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    float length() const;
    // The dot product with itself, shared by length() and normalize().
    float lengthSquared() const { return dot(*this); }
    Vec4& normalize();

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    // Exact on all four components, so vectors that differ only in w are unequal.
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }
};

}  // namespace engine
