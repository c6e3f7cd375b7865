/*
 * Builds, combines, inverts and takes apart 4x4 transforms stored column by column. Vectors stand
 * as columns to the right of the matrix, so in a product m1 x m2 the right operand acts first. The
 * create functions fill a caller's matrix and do nothing when it is null; the rotate, scale and
 * translate members build such a matrix locally and post-multiply by it. The arithmetic ends in
 * the VectorMath kernels, which accept a destination that is also an input, and the in-place
 * members rely on that.
 */
#include "engine/core/Mat4.h"

#include <cmath>
#include <cstring>

#include "engine/core/MathBase.h"
#include "engine/core/Quaternion.h"

namespace engine {

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// ---- kernels ----------------------------------------------------------------------------

void VectorMath::addMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] + scalar;
}

void VectorMath::addMatrix(const float* m1, const float* m2, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] + m2[i];
}

void VectorMath::subtractMatrix(const float* m1, const float* m2, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = m1[i] - m2[i];
}

void VectorMath::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

void VectorMath::multiplyMatrix(const float* m1, const float* m2, float* dst) {
    // Into a temporary first: dst may alias either operand.
    float product[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Row of m1 times column of m2. With m1 a scale by 2 and m2 a translation by 5 in x,
            // product[12] is 2 * 5 = 10; with the operands swapped it stays 5.
            product[column * 4 + row] = m1[row] * m2[column * 4] + m1[4 + row] * m2[column * 4 + 1] +
                                        m1[8 + row] * m2[column * 4 + 2] + m1[12 + row] * m2[column * 4 + 3];
        }
    }
    std::memcpy(dst, product, sizeof product);
}

void VectorMath::negateMatrix(const float* m, float* dst) {
    for (int i = 0; i < 16; ++i)
        dst[i] = -m[i];
}

void VectorMath::transposeMatrix(const float* m, float* dst) {
    // The copy is complete before dst is written, because transpose() passes the same array for
    // both.
    float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                   m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    std::memcpy(dst, t, sizeof t);
}

void VectorMath::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    // Writes three floats, so dst may be a Vec3. The bottom row is not evaluated and nothing is
    // divided by w, which means a perspective matrix needs the four-component overload.
    float r0 = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    float r1 = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    float r2 = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = r0;
    dst[1] = r1;
    dst[2] = r2;
}

void VectorMath::transformVec4(const float* m, const float* v, float* dst) {
    // All four inputs are read before the first write, so v and dst may be the same vector.
    float x = v[0], y = v[1], z = v[2], w = v[3];
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

void VectorMath::crossVec3(const float* v1, const float* v2, float* dst) {
    // Temporaries let dst be v1 or v2.
    float x = v1[1] * v2[2] - v1[2] * v2[1];
    float y = v1[2] * v2[0] - v1[0] * v2[2];
    float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

// ---- Mat4 -------------------------------------------------------------------------------

const Mat4 Mat4::IDENTITY = Mat4();
const Mat4 Mat4::ZERO = Mat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

Mat4::Mat4(const float* mat) {
    set(mat);
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    if (!dst)
        return;
    Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    // The z axis points from the target back to the eye, so the view looks along negative z. The
    // eye and target must differ, and up must not be parallel to this axis, or there is no
    // direction to build the side axis from.
    Vec3 zaxis = eye - Vec3(targetX, targetY, targetZ);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    // The axes go in as rows, which is the transpose and therefore the inverse of the camera's
    // rotation. The dot products below then bring the eye to the origin. With the eye at (0, 0, 5)
    // looking at the origin and up along y, d[14] is -5, so the world origin lands 5 units in
    // front.
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -xaxis.dot(eye);
    d[13] = -yaxis.dot(eye);
    d[14] = -zaxis.dot(eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfViewDegrees, float aspectRatio, float zNear, float zFar,
                             Mat4* dst) {
    if (!dst)
        return;
    // Converts degrees to radians and halves them: 60 degrees gives about 0.5236, whose tangent is
    // 0.577, so factor becomes about 1.732.
    float theta = fieldOfViewDegrees * 0.017453292f * 0.5f;
    // tan() has no usable value at multiples of pi/2 (and 0 would divide by zero). The
    // remainder is checked against both ends: float rounding can leave theta just below a
    // multiple, where fmod answers almost pi/2 instead of almost 0.
    float remainder = std::fabs(std::fmod(theta, kPiOver2));
    if (remainder < kQuaternionTolerance || kPiOver2 - remainder < kQuaternionTolerance)
        return;
    float divisor = std::tan(theta);
    float factor = 1.0f / divisor;
    // zNear and zFar must differ, and aspectRatio below must not be zero, since both are divided
    // by.
    float rangeInverse = 1.0f / (zFar - zNear);
    std::memset(dst->m, 0, sizeof dst->m);
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    // Together with m[11], which sets w to -z, this maps the near plane to -1 and the far plane to
    // 1. For near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1, and z = -3 gives
    // 3 / 3.
    dst->m[10] = -(zNear + zFar) * rangeInverse;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * rangeInverse;
}

void Mat4::createOrthographic(float width, float height, float zNear, float zFar, Mat4* dst) {
    float halfWidth = width / 2.0f;
    float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar, dst);
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    if (!dst)
        return;
    std::memset(dst->m, 0, sizeof dst->m);
    // Maps the box to -1..1 on each axis, so opposite sides must not coincide. For left 0 and
    // right 800, m[0] is 0.0025 and m[12] is -1, which takes x = 0 to -1 and x = 800 to 1. Depth
    // runs along negative z: z = -zNear gives -1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(const Vec3& scale, Mat4* dst) {
    createScale(scale.x, scale.y, scale.z, dst);
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    if (!dst)
        return;
    *dst = IDENTITY;
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    if (!dst)
        return;
    // Expects a unit quaternion; nothing here normalizes it. For a quarter turn about z, with z
    // and w both about 0.7071, zz2 and wz2 are 1, so the first column becomes (0, 1, 0) and x
    // turns into y.
    float x2 = q.x + q.x;
    float y2 = q.y + q.y;
    float z2 = q.z + q.z;
    float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
    float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
    float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;
    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;
    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;
    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    if (!dst)
        return;
    float x = axis.x, y = axis.y, z = axis.z;
    float n = x * x + y * y + z * z;
    // Skips the square root for an axis that is already of unit length. An axis too short to
    // normalize is used as given.
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > kQuaternionTolerance) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Axis-angle formula: the t terms keep the part along the axis, c scales the part across it,
    // and the s terms, with opposite signs on mirrored elements, turn that part.
    float t = 1.0f - c;
    float tx = t * x, ty = t * y, tz = t * z;
    float txy = tx * y, txz = tx * z, tyz = ty * z;
    float sx = s * x, sy = s * y, sz = s * z;
    float* d = dst->m;
    d[0] = c + tx * x;
    d[1] = txy + sz;
    d[2] = txz - sy;
    d[3] = 0.0f;
    d[4] = txy - sz;
    d[5] = c + ty * y;
    d[6] = tyz + sx;
    d[7] = 0.0f;
    d[8] = txz + sy;
    d[9] = tyz - sx;
    d[10] = c + tz * z;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst) {
    if (!dst)
        return;
    *dst = IDENTITY;
    float c = std::cos(angle), s = std::sin(angle);
    // A positive angle turns y towards z. The sine with the plus sign sits in the y column;
    // swapping the two signs would reverse the turn.
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst) {
    if (!dst)
        return;
    *dst = IDENTITY;
    float c = std::cos(angle), s = std::sin(angle);
    dst->m[0] = c;
    // The minus sign is in the first column here, unlike the z rotation, because a positive turn
    // about y carries z towards x.
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    if (!dst)
        return;
    *dst = IDENTITY;
    float c = std::cos(angle), s = std::sin(angle);
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    if (!dst)
        return;
    *dst = IDENTITY;
    // The fourth column is multiplied by w, so the offset moves points (w = 1) and leaves
    // directions (w = 0) alone.
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    // Written before the scale checks, so the translation is valid even when the function returns
    // false.
    if (translation)
        translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation)
        return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Lengths carry no sign, so two negated axes come out as a rotation: scaling by (-1, -1, 1)
    // gives scale (1, 1, 1) and a half turn about z.
    float scaleX = xaxis.length();
    float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix keeps its handedness in a negative z scale.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;
    // Stored ahead of the near-zero test, so the caller still gets the scale when no rotation can
    // be derived.
    if (scale)
        scale->set(scaleX, scaleY, scaleZ);
    if (!rotation)
        return true;

    if (std::fabs(scaleX) < kMathTolerance || std::fabs(scaleY) < kMathTolerance ||
        std::fabs(scaleZ) < kMathTolerance)
        return false;
    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    // For a mirrored matrix scaleZ is negative, which flips this axis and leaves a proper
    // rotation. Scaling by (-1, 1, 1) yields scale (1, 1, -1) and a half turn about y.
    zaxis.scale(1.0f / scaleZ);

    // For a pure rotation this sum equals 4 * w * w. The identity gives 4, so s is 0.25 and w is
    // 1.
    float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > kQuaternionTolerance) {
        float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Near a half turn w approaches zero and cannot serve as divisor, so the largest diagonal
        // element picks the component to solve for first. A half turn about x has diagonal (1, -1,
        // -1): the root is 2, s is 0.25, x is 1 and w is 0.
        float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

namespace {
// The 2x2 determinants of the first two columns (a) and the last two (b). They are computed once
// so that inverse() can use them for both the determinant and the cofactors. Values are copied out
// of m, so later writes to it have no effect here.
struct Minors {
    float a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;
    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}
    // Pairs the determinant of two rows in the left half with that of the other two rows in the
    // right half. For a diagonal of 2, 3, 4, 1, a0 is 6, b5 is 4 and the other products vanish,
    // giving 24.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};
}  // namespace

float Mat4::determinant() const {
    return Minors(m).determinant();
}

void Mat4::getScale(Vec3* scale) const {
    // The result can be dropped: without a rotation output, decompose returns true.
    decompose(scale, nullptr, nullptr);
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::getTranslation(Vec3* translation) const {
    decompose(nullptr, nullptr, translation);
}

Vec3 Mat4::getUpVector() const {
    return Vec3(m[4], m[5], m[6]);
}

Vec3 Mat4::getForwardVector() const {
    // The third column points backwards, as in createLookAt, so it is negated. None of these three
    // direction getters normalizes, so a scaled matrix gives scaled vectors.
    return Vec3(-m[8], -m[9], -m[10]);
}

Vec3 Mat4::getRightVector() const {
    return Vec3(m[0], m[1], m[2]);
}

bool Mat4::inverse() {
    Minors k(m);
    float det = k.determinant();
    // The limit is tiny, so small scales still invert: a uniform scale of 0.001 has a determinant
    // of about 1e-9.
    if (std::fabs(det) <= kMathTolerance)
        return false;

    // The transposed cofactors are collected apart from m, since every line still reads the
    // original elements. The final call divides by the determinant and overwrites m.
    float inv[16];
    inv[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    inv[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    inv[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    inv[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;
    inv[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    inv[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    inv[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    inv[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;
    inv[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    inv[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    inv[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    inv[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;
    inv[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    inv[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    inv[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    inv[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;
    VectorMath::multiplyMatrix(inv, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 mat(*this);
    // When the matrix cannot be inverted, the caller gets an unchanged copy with no signal;
    // inverse() reports it.
    mat.inverse();
    return mat;
}

bool Mat4::isIdentity() const {
    // Compares exactly, so a matrix that went through rounding, such as a product with its own
    // inverse, may not count as identity.
    return *this == IDENTITY;
}

void Mat4::multiply(const Mat4& mat) {
    // Passing this as both operand and destination works because the kernel finishes the product
    // in a temporary.
    multiply(*this, mat, this);
}

void Mat4::multiply(float scalar) {
    multiply(*this, scalar, this);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    if (dst)
        VectorMath::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    if (dst)
        VectorMath::multiplyMatrix(mat.m, scalar, dst->m);
}

void Mat4::add(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    if (dst)
        VectorMath::addMatrix(m1.m, m2.m, dst->m);
}

void Mat4::subtract(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    if (dst)
        VectorMath::subtractMatrix(m1.m, m2.m, dst->m);
}

void Mat4::negate() {
    VectorMath::negateMatrix(m, m);
}

Mat4 Mat4::getNegated() const {
    Mat4 mat(*this);
    mat.negate();
    return mat;
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    // The new rotation is applied to a vector before the transform already held here, that is, in
    // local space.
    multiply(r);
}

void Mat4::rotate(const Vec3& axis, float angle) {
    Mat4 r;
    createRotation(axis, angle, &r);
    multiply(r);
}

void Mat4::rotateX(float angle) {
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle) {
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::scale(float value) {
    scale(value, value, value);
}

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    // Call order matters. After translate by 10 and then scale by 2, x = 1 becomes 2 * 1 + 10 =
    // 12; scaling first and translating second gives 2 * (1 + 10) = 22.
    multiply(s);
}

void Mat4::scale(const Vec3& s) {
    scale(s.x, s.y, s.z);
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::translate(const Vec3& t) {
    translate(t.x, t.y, t.z);
}

void Mat4::set(const float* mat) {
    // A null source resets to identity, which also makes the pointer constructor accept null.
    if (mat)
        std::memcpy(m, mat, sizeof m);
    else
        setIdentity();
}

void Mat4::setIdentity() {
    std::memcpy(m, kIdentity, sizeof m);
}

void Mat4::setZero() {
    std::memset(m, 0, sizeof m);
}

void Mat4::transformPoint(Vec3* point) const {
    // The coordinates are passed by value, so the point can be overwritten in place.
    if (point)
        transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

void Mat4::transformVector(Vec3* vector) const {
    if (vector)
        transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    if (dst)
        VectorMath::transformVec4(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(Vec4* vector) const {
    if (vector)
        transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    // Both vectors are accessed as four consecutive floats starting at x, so the member order of
    // Vec4 matters.
    if (dst)
        VectorMath::transformVec4(m, &vector.x, &dst->x);
}

void Mat4::transpose() {
    VectorMath::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const {
    Mat4 mat(*this);
    mat.transpose();
    return mat;
}

Mat4 Mat4::operator+(const Mat4& mat) const {
    Mat4 result;
    add(*this, mat, &result);
    return result;
}

Mat4 Mat4::operator-(const Mat4& mat) const {
    Mat4 result;
    subtract(*this, mat, &result);
    return result;
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 result;
    multiply(*this, mat, &result);
    return result;
}

Mat4 Mat4::operator*(float scalar) const {
    Mat4 result;
    multiply(*this, scalar, &result);
    return result;
}

bool Mat4::operator==(const Mat4& mat) const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != mat.m[i])
            return false;
    return true;
}

Vec3 operator*(const Mat4& m, const Vec3& v) {
    Vec3 result;
    // Uses the direction overload, so translation is ignored. Positions have to go through
    // transformPoint or a Vec4 with w = 1.
    m.transformVector(v, &result);
    return result;
}

Vec4 operator*(const Mat4& m, const Vec4& v) {
    Vec4 result;
    m.transformVector(v, &result);
    return result;
}

}  // namespace engine
