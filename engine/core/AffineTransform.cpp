/*
 * Applies, builds and combines 2D affine transforms and converts them to and from 4x4 matrices. A
 * point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty, and the other affine functions follow
 * that layout. Translate, rotate and scale put the new step before the existing ones, so it acts
 * on the point first; concat likewise applies its first argument first. Arguments are left
 * unchanged and results are returned as new values.
 */
#include "engine/core/AffineTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mat4.h"

namespace engine {

const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // In double precision so large translations don't lose the small terms.
    double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Leaves out tx and ty, since a size has no position. The result can be negative: a scale of -1
// turns a width of 10 into -10.
Size sizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
    return Size(t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height);
}

namespace {
template <class Apply>
Rect boundsOfCorners(const Rect& rect, Apply apply) {
    // A rotation or mirroring can make any corner the extreme one, so all four are mapped. The
    // unit square at the origin, turned by 90 degrees, has corners (0,0), (0,1), (-1,0) and
    // (-1,1), giving origin (-1,0) and size 1 by 1.
    Vec2 corners[4] = {
        apply(Vec2(rect.getMinX(), rect.getMinY())), apply(Vec2(rect.getMaxX(), rect.getMinY())),
        apply(Vec2(rect.getMinX(), rect.getMaxY())), apply(Vec2(rect.getMaxX(), rect.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}
}  // namespace

Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    return boundsOfCorners(rect, [&t](const Vec2& p) { return pointApplyAffineTransform(p, t); });
}

Vec2 pointApplyTransform(const Vec2& point, const Mat4& transform) {
    Vec3 result;
    // The w of 1 makes the matrix's translation count; the z of the result is dropped.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &result);
    return Vec2(result.x, result.y);
}

Rect rectApplyTransform(const Rect& rect, const Mat4& transform) {
    return boundsOfCorners(rect, [&transform](const Vec2& p) { return pointApplyTransform(p, transform); });
}

AffineTransform affineTransformMakeIdentity() {
    return AffineTransform::IDENTITY;
}

AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The offset passes through a to d before it is added: under a scale of 2, moving by 10 adds
    // 20 to tx.
    return affineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

// The angle is in radians. A quarter turn of the identity gives, up to rounding, a = 0, b = 1, c =
// -1 and d = 0, so (1,0) goes to (0,1).
AffineTransform affineTransformRotate(const AffineTransform& t, float angle) {
    float s = std::sin(angle);
    float c = std::cos(angle);
    return affineTransformMake(t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s,
                               t.tx, t.ty);
}

AffineTransform affineTransformScale(const AffineTransform& t, float sx, float sy) {
    return affineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// Order matters: moving by 5 in x and then scaling by 2 gives tx = 5 * 2 = 10, the other way round
// tx = 5.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return affineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                               t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                               t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

Mat4 transformConcat(const Mat4& m1, const Mat4& m2) {
    Mat4 result(m1);
    result.multiply(m2);
    return result;
}

// Compares exactly, without a tolerance, so transforms computed in different ways may differ by
// rounding alone.
bool affineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform affineTransformInvert(const AffineTransform& t) {
    // Holds one divided by the determinant, so a*d - b*c must not be zero. A scale of 2 with tx =
    // 10 gives 0.25 here, then a = 0.5 and tx = 0.25 * (0 - 2 * 10) = -5.
    float determinant = 1.0f / (t.a * t.d - t.b * t.c);
    return affineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                               determinant * (t.c * t.ty - t.d * t.tx),
                               determinant * (t.b * t.tx - t.a * t.ty));
}

// Keeps six of the sixteen elements; whatever the others hold is lost.
AffineTransform matrixToAffineTransform(const Mat4& matrix) {
    return affineTransformMake(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12],
                               matrix.m[13]);
}

Mat4 affineTransformToMatrix(const AffineTransform& t) {
    // The ten elements not set below keep what Mat4's default constructor gives them.
    Mat4 result;
    result.m[0] = t.a;
    result.m[1] = t.b;
    result.m[4] = t.c;
    result.m[5] = t.d;
    result.m[12] = t.tx;
    result.m[13] = t.ty;
    return result;
}

}  // namespace engine
