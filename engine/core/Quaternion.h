// Quaternion: rotation as (x, y, z, w), identity (0, 0, 0, 1) by default. Plain value type.
#pragma once

#include "engine/core/Vec3.h"

namespace engine {

class Mat4;

class Quaternion {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array);
    Quaternion(const Vec3& axis, float angle);
    explicit Quaternion(const Mat4& m);

    static const Quaternion& identity();
    static const Quaternion& zero();

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void conjugate();
    Quaternion getConjugated() const;
    // False and unchanged when the squared norm is below 1e-6.
    bool inverse();
    Quaternion getInversed() const;
    // this = this x q (Hamilton product)
    void multiply(const Quaternion& q);
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    // Unchanged when the squared norm is exactly 1 or the norm is below 1e-6.
    void normalize();
    Quaternion getNormalized() const;
    void set(float xx, float yy, float zz, float ww);
    void set(const float* array);
    void set(const Mat4& m);
    void set(const Vec3& axis, float angle);
    void set(const Quaternion& q) { *this = q; }
    void setIdentity() { *this = Quaternion(); }
    float toAxisAngle(Vec3* e) const;

    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2,
                      float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const;
    Quaternion& operator*=(const Quaternion& q) {
        multiply(q);
        return *this;
    }
    Vec3 operator*(const Vec3& v) const;
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

}  // namespace engine
