/*
 * Builds, multiplies, inverts and blends 4x4 matrices, and reads or replaces the scale and
 * rotation held in one. Multiplication order carries the meaning throughout: concat puts its
 * argument after this transform, while scaled, rotated and translated put the new step before it.
 * Blending and the rotation reading first try to split a matrix into scale, z rotation and
 * translation, and fall back to its raw elements when it has another form. The methods are const
 * and return new values, so no state is shared.
 */
#include "platform/layers/Transform3D.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {

namespace {

// An absolute floor, shared by axis lengths, row lengths, the mean scale and determinants:
// anything smaller counts as zero.
constexpr double kEpsilon = 1e-12;

// The parts in the order they apply: scale, then rotation about z in radians, then translation. A
// mirror in the plane is held as a negative sx, so sy is always positive; sz is m33 with its sign.
struct Decomposed {
    double tx, ty, tz;
    double sx, sy, sz;
    double angle;
};

// Splits m into parts that compose() can put back together. False means m has a tilt out of the
// plane, perspective, shear or a collapsed x or y axis, and d is then left unset, so callers must
// not read it.
bool decompose(const Transform3D& m, Decomposed& d) {
    if (m.m13 != 0 || m.m23 != 0 || m.m31 != 0 || m.m32 != 0 || m.m14 != 0 || m.m24 != 0 || m.m34 != 0 ||
        m.m44 != 1) {
        return false;
    }
    double len1 = std::hypot(m.m11, m.m12);
    double len2 = std::hypot(m.m21, m.m22);
    if (len1 < kEpsilon || len2 < kEpsilon) {
        return false;
    }
    // The dot product of the two rows is compared with the product of their lengths, so the test
    // measures the angle between them and works alike for tiny and huge scales.
    if (std::fabs(m.m11 * m.m21 + m.m12 * m.m22) > 1e-9 * len1 * len2) {
        return false;  // shear: not a rotation and scale
    }
    // A negative determinant means the plane is mirrored. Which axis was flipped can't be told
    // from the matrix, so x takes the sign: scale(1, -1, 1) comes out as sx = -1, sy = 1 and a
    // half turn, which composes to the same matrix.
    double det = m.m11 * m.m22 - m.m12 * m.m21;
    d.sx = det < 0 ? -len1 : len1;
    d.sy = len2;
    d.sz = m.m33;
    // Dividing by the signed sx takes the mirror out before the angle is read; otherwise scale(-1,
    // 1, 1) would read as a half turn instead of no turn.
    d.angle = std::atan2(m.m12 / d.sx, m.m11 / d.sx);
    d.tx = m.m41;
    d.ty = m.m42;
    d.tz = m.m43;
    return true;
}

Transform3D compose(const Decomposed& d) {
    return Transform3D::scale(d.sx, d.sy, d.sz)
        .concat(Transform3D::rotation(d.angle, 0, 0, 1))
        .concat(Transform3D::translation(d.tx, d.ty, d.tz));
}

// Mean length of the three basis rows: the uniform scale a "transform.scale" read reports.
double meanScale(const Transform3D& m) {
    double sx = std::sqrt(m.m11 * m.m11 + m.m12 * m.m12 + m.m13 * m.m13);
    double sy = std::sqrt(m.m21 * m.m21 + m.m22 * m.m22 + m.m23 * m.m23);
    double sz = std::sqrt(m.m31 * m.m31 + m.m32 * m.m32 + m.m33 * m.m33);
    return (sx + sy + sz) / 3.0;
}

}  // namespace

Transform3D Transform3D::translation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (len < kEpsilon) {
        return {};
    }
    // The formula below holds for a unit axis only; (0, 0, 5) must turn exactly as (0, 0, 1) does.
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Transform3D t;
    // Row-vector form of the axis-angle matrix: a positive angle about z turns +x towards +y
    // (clockwise on a y-down screen).
    t.m11 = x * x * k + c;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = y * x * k - z * s;
    t.m22 = y * y * k + c;
    t.m23 = y * z * k + x * s;
    t.m31 = z * x * k + y * s;
    t.m32 = z * y * k - x * s;
    t.m33 = z * z * k + c;
    return t;
}

bool Transform3D::isIdentity() const {
    // An exact comparison: a rotation by a full turn can miss it through rounding in the sine.
    return *this == Transform3D{};
}

Transform3D Transform3D::concat(const Transform3D& b) const {
    const double a[4][4] = {
        {m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}};
    const double c[4][4] = {{b.m11, b.m12, b.m13, b.m14},
                            {b.m21, b.m22, b.m23, b.m24},
                            {b.m31, b.m32, b.m33, b.m34},
                            {b.m41, b.m42, b.m43, b.m44}};
    double r[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of this times column j of b. Order matters: translation(10, 0, 0) followed by
            // scale(2, 2, 2) gives m41 = 20, the reverse gives 10.
            r[i][j] = a[i][0] * c[0][j] + a[i][1] * c[1][j] + a[i][2] * c[2][j] + a[i][3] * c[3][j];
        }
    }
    return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
            r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

Transform3D Transform3D::scaled(double sx, double sy, double sz) const {
    // The new scale comes first, so the existing translation is not scaled: after a move of 10,
    // scaling by 2 takes x = 1 to 12, not 22.
    return scale(sx, sy, sz).concat(*this);
}

Transform3D Transform3D::rotated(double angle, double x, double y, double z) const {
    return rotation(angle, x, y, z).concat(*this);
}

Transform3D Transform3D::translated(double tx, double ty, double tz) const {
    // The offset passes through the existing transform: under a scale of 2, translating by 5 moves
    // the result by 10.
    return translation(tx, ty, tz).concat(*this);
}

// Cofactors divided by the determinant. The elements are copied first and out is written last, so
// out may be this same object. A flattened transform such as scale(2, 2, 0) has no inverse.
bool Transform3D::invert(Transform3D& out) const {
    double m[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row, reusing the cofactors already found.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (std::fabs(det) < kEpsilon || !std::isfinite(det)) {
        return false;
    }
    for (double& v : inv) {
        v /= det;
    }
    out = {inv[0], inv[1], inv[2],  inv[3],  inv[4],  inv[5],  inv[6],  inv[7],
           inv[8], inv[9], inv[10], inv[11], inv[12], inv[13], inv[14], inv[15]};
    return true;
}

double Transform3D::scaleValue() const {
    // Row lengths carry no sign, so a flip doesn't show, and z counts as much as x and y: scale(2,
    // 2, 1) reads as 5 / 3.
    return meanScale(*this);
}

double Transform3D::rotationValue() const {
    Decomposed d;
    if (decompose(*this, d)) {
        return d.angle;
    }
    // For a matrix that can't be split, the direction of its first row in the plane stands in for
    // the angle.
    return std::atan2(m12, m11);
}

Transform3D Transform3D::withScale(double s) const {
    double current = meanScale(*this);
    if (current < kEpsilon) {
        // Nothing left to rescale: rebuild a plain scale at the same translation.
        Transform3D t = scale(s, s, s);
        t.m41 = m41;
        t.m42 = m42;
        t.m43 = m43;
        return t;
    }
    // One factor for all three rows keeps their proportions: scale(2, 2, 1) set to 10 gets f = 6
    // and becomes 12, 12, 6, whose mean is 10.
    double f = s / current;
    Transform3D t = *this;
    t.m11 *= f, t.m12 *= f, t.m13 *= f;
    t.m21 *= f, t.m22 *= f, t.m23 *= f;
    t.m31 *= f, t.m32 *= f, t.m33 *= f;
    return t;
}

Transform3D Transform3D::withRotation(double radians) const {
    double delta = radians - rotationValue();
    // Turn in the layer's own plane so scale, flip and translation stay as they are.
    Transform3D t = rotation(delta, 0, 0, 1).concat(*this);
    t.m41 = m41;
    t.m42 = m42;
    t.m43 = m43;
    return t;
}

Transform3D Transform3D::interpolate(const Transform3D& a, const Transform3D& b, double t) {
    Decomposed da, db;
    if (decompose(a, da) && decompose(b, db)) {
        // Brings the difference into -pi to pi so the turn takes the shorter way: from 170 to -170
        // degrees it is 20, not -340.
        double delta = std::remainder(db.angle - da.angle, 2 * std::numbers::pi);
        Decomposed d{lerp(da.tx, db.tx, t), lerp(da.ty, db.ty, t), lerp(da.tz, db.tz, t),
                     lerp(da.sx, db.sx, t), lerp(da.sy, db.sy, t), lerp(da.sz, db.sz, t),
                     da.angle + delta * t};
        return compose(d);
    }
    // The copies below treat the struct as 16 doubles in a row, so an added field must stop the
    // build. Blending elements this way does not preserve lengths: a half turn would shrink to
    // nothing midway, which is why the split is tried first.
    static_assert(sizeof(Transform3D) == 16 * sizeof(double));
    double pa[16], pb[16], pr[16];
    std::memcpy(pa, &a, sizeof pa);
    std::memcpy(pb, &b, sizeof pb);
    for (int i = 0; i < 16; ++i) {
        pr[i] = lerp(pa[i], pb[i], t);
    }
    Transform3D r;
    std::memcpy(&r, pr, sizeof pr);
    return r;
}

}  // namespace platform
