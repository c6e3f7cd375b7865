/*
 * Rotation arithmetic on quaternions: building them from axes and matrices, combining, inverting,
 * interpolating and applying them to vectors. Constructors go through the set() overloads, and the
 * get... methods run the in-place operation on a copy. Static functions write through dst, do
 * nothing when it is null, and finish reading their quaternion inputs before writing, so dst may
 * be one of them. Angles are in radians, and the rotation formulas expect unit length.
 */
#include "engine/core/Quaternion.h"

#include <cmath>

#include "engine/core/Mat4.h"
#include "engine/core/MathBase.h"

namespace engine {

Quaternion::Quaternion(const float* array) {
    set(array);
}

Quaternion::Quaternion(const Vec3& axis, float angle) {
    set(axis, angle);
}

Quaternion::Quaternion(const Mat4& m) {
    set(m);
}

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    if (dst)
        m.getRotation(dst);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    if (!dst)
        return;
    // Rotating a vector applies the quaternion on both sides, hence half the angle here. A quarter
    // turn about z gives (0, 0, 0.7071, 0.7071).
    float halfAngle = angle * 0.5f;
    float sinHalfAngle = std::sin(halfAngle);
    Vec3 normal(axis);
    normal.normalize();
    dst->x = normal.x * sinHalfAngle;
    dst->y = normal.y * sinHalfAngle;
    dst->z = normal.z * sinHalfAngle;
    dst->w = std::cos(halfAngle);
}

void Quaternion::conjugate() {
    x = -x;
    y = -y;
    z = -z;
}

Quaternion Quaternion::getConjugated() const {
    Quaternion q(*this);
    q.conjugate();
    return q;
}

bool Quaternion::inverse() {
    float n = x * x + y * y + z * z + w * w;
    // At unit length the conjugate is already the inverse, so the division is skipped.
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    if (n < kQuaternionTolerance)
        return false;
    // The inverse is the conjugate over the squared norm: (0, 0, 0, 2) has n = 4 and becomes (0,
    // 0, 0, 0.5).
    n = 1.0f / n;
    x = -x * n;
    y = -y * n;
    z = -z * n;
    w = w * n;
    return true;
}

// A quaternion too small to invert comes back unchanged, without the false that inverse() would
// return.
Quaternion Quaternion::getInversed() const {
    Quaternion q(*this);
    q.inverse();
    return q;
}

void Quaternion::multiply(const Quaternion& q) {
    multiply(*this, q, this);
}

// The order matters: used on a vector, the product q1 x q2 applies q2 first and q1 second.
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    if (!dst)
        return;
    // All four parts go to locals first, because multiply(q) passes this as both q1 and dst.
    float nx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    float ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    float nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    float nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(nx, ny, nz, nw);
}

void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < kQuaternionTolerance)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

Quaternion Quaternion::getNormalized() const {
    Quaternion q(*this);
    q.normalize();
    return q;
}

void Quaternion::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

void Quaternion::set(const float* array) {
    if (array)
        set(array[0], array[1], array[2], array[3]);
    else
        setIdentity();
}

void Quaternion::set(const Mat4& m) {
    createFromRotationMatrix(m, this);
}

void Quaternion::set(const Vec3& axis, float angle) {
    createFromAxisAngle(axis, angle, this);
}

float Quaternion::toAxisAngle(Vec3* axis) const {
    Quaternion q(*this);
    q.normalize();
    if (axis) {
        axis->set(q.x, q.y, q.z);
        axis->normalize();
    }
    // Rounding can leave w slightly outside -1..1, where acos gives NaN, so it is clamped. The
    // angle lies between 0 and 2 pi.
    return 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, q.w)));
}

// Blends each component linearly and does not renormalise: halfway between (0, 0, 0, 1) and (0, 0,
// 1, 0) the length is only about 0.707. Nor does it flip signs to take the shorter way, as slerp
// does.
void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (!dst)
        return;
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    float t1 = 1.0f - t;
    dst->set(t1 * q1.x + t * q2.x, t1 * q1.y + t * q2.y, t1 * q1.z + t * q2.z, t1 * q1.w + t * q2.w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (!dst)
        return;
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    if (q1 == q2) {
        *dst = q1;
        return;
    }

    // Polynomial approximation of spherical interpolation: no trigonometry, no division and
    // no square root. The interval is bisected at t = 0.5 and the coefficients of the two
    // halves come from short series in the versine of the half angle.
    float cosTheta = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
    // Take the short way round: flip the second quaternion when the two point apart.
    float sign = cosTheta >= 0.0f ? 1.0f : -1.0f;
    // This is 1 + |cos(theta)| = 2 cos^2(theta / 2), between 1 and 2 for unit inputs, the range
    // the estimate below works on.
    float halfY = 1.0f + sign * cosTheta;

    // Splits t into weights for the midpoint (f1) and for the end of the half that t lies in (f2a
    // for q1, f2b for q2). t = 0.25 gives f1 = 0.5, f2a = 0.5, f2b = 0; t = 0.75 swaps the last
    // two.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // Reciprocal estimate of cos(theta / 2), refined by one Newton step.
    float halfSecHalfTheta = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    halfSecHalfTheta *= 1.5f - halfY * halfSecHalfTheta * halfSecHalfTheta;
    // halfSecHalfTheta now approximates 1 / (2 cos(theta / 2)), so its product with halfY is
    // cos(theta / 2).
    float versHalfTheta = 1.0f - halfY * halfSecHalfTheta;

    float sqNotU = f1 * f1;
    // The innermost term is shared by both series, so ratio1 has to read it before ratio2 is
    // overwritten. With equal directions versHalfTheta is near 0, both ratios are near 1 and the
    // blend is nearly linear.
    float ratio2 = 4.409171e-5f * versHalfTheta;
    float ratio1 = -(1.0f / 630.0f) + (sqNotU - 16.0f) * ratio2;
    ratio1 = (1.0f / 30.0f) + ratio1 * (sqNotU - 9.0f) * versHalfTheta;
    ratio1 = -(1.0f / 3.0f) + ratio1 * (sqNotU - 4.0f) * versHalfTheta;
    ratio1 = 1.0f + ratio1 * (sqNotU - 1.0f) * versHalfTheta;

    float sqU = u * u;
    ratio2 = -(1.0f / 630.0f) + (sqU - 16.0f) * ratio2;
    ratio2 = (1.0f / 30.0f) + ratio2 * (sqU - 9.0f) * versHalfTheta;
    ratio2 = -(1.0f / 3.0f) + ratio2 * (sqU - 4.0f) * versHalfTheta;
    ratio2 = 1.0f + ratio2 * (sqU - 1.0f) * versHalfTheta;

    // The midpoint is (q1 + q2) scaled by halfSecHalfTheta, so f1 carries that factor and enters
    // both alpha and beta.
    f1 *= ratio1 * halfSecHalfTheta;
    f2a *= ratio2;
    f2b *= ratio2;
    float alpha = f1 + f2a;
    float beta = (f1 + f2b) * sign;

    float w = alpha * q1.w + beta * q2.w;
    float x = alpha * q1.x + beta * q2.x;
    float y = alpha * q1.y + beta * q2.y;
    float z = alpha * q1.z + beta * q2.z;

    // One renormalisation step, which also absorbs small errors in the inputs' length.
    float correction = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    // Correction approximates 1 / sqrt(n) only for a squared length n near 1: n = 1.02 gives 0.99.
    dst->set(x * correction, y * correction, z * correction, w * correction);
}

void Quaternion::squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2,
                       float t, Quaternion* dst) {
    if (!dst)
        return;
    Quaternion dstQ(0.0f, 0.0f, 0.0f, 1.0f);
    Quaternion dstS(0.0f, 0.0f, 0.0f, 1.0f);
    slerp(q1, q2, t, &dstQ);
    slerp(s1, s2, t, &dstS);
    // The weight is 0 at both ends and peaks at 0.5 for t = 0.5, so the curve starts at q1, ends
    // at q2 and is only pulled towards s1 and s2 between.
    slerp(dstQ, dstS, 2.0f * t * (1.0f - t), dst);
}

Quaternion Quaternion::operator*(const Quaternion& q) const {
    Quaternion result(*this);
    result.multiply(q);
    return result;
}

// Expands q v q* into two cross products. For a quarter turn about z and v = (1, 0, 0), the scaled
// uv is (0, 1, 0) and uuv is (-1, 0, 0), which sum with v to (0, 1, 0).
Vec3 Quaternion::operator*(const Vec3& v) const {
    Vec3 uv, uuv;
    Vec3 qvec(x, y, z);
    Vec3::cross(qvec, v, &uv);
    Vec3::cross(qvec, uv, &uuv);
    uv *= (2.0f * w);
    uuv *= 2.0f;
    return v + uv + uuv;
}

}  // namespace engine
