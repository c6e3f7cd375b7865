/*
 * Checks matrix, quaternion, vector, rectangle, affine and colour arithmetic against values worked
 * out by hand. Matrices are stored by columns, so m[12] to m[14] hold the translation, and in a
 * product the right-hand matrix acts on a point first. Several tests also pin down refusals: a bad
 * view angle, a singular matrix or a vector too short to normalize has to leave its target
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/AffineTransform.h"
#include "engine/core/Color.h"
#include "engine/core/Mat4.h"
#include "engine/core/MathBase.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"

using namespace engine;

namespace {

// An absolute tolerance, meant for values around 1, where neighbouring floats lie about 1.2e-7
// apart.
constexpr float kTolerance = 1e-5f;

// The expected values are in storage order, so each group of four is a column and the last group
// is the translation. A list shorter than 16 would still compile and be filled up with zeros.
void expectMatrixNear(const Mat4& actual, const float (&expected)[16], float tolerance = kTolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
}

// Compares the components with their signs, so q and -q count as different although they are the
// same rotation.
void expectQuaternionNear(const Quaternion& q, float x, float y, float z, float w,
                          float tolerance = kTolerance) {
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

TEST(EngineMat4, LookAtFromHandComputedAxes) {
    // Eye on +z looking at the origin: the view is a pure translation by -5 along z.
    Mat4 view;
    Mat4::createLookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    expectMatrixNear(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1});

    // Eye on +x looking at the origin: z axis (1,0,0), x axis up x z = (0,0,-1), y axis (0,1,0).
    Mat4::createLookAt(Vec3(3, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0), &view);
    // The axes are the rows of the rotation part, so they are spread over the columns here: the x
    // axis (0,0,-1) sits in elements 0, 4 and 8. The -3 is the eye's distance along the z axis,
    // negated.
    expectMatrixNear(view, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1});
    Vec3 eyeInView;
    // Whatever the direction of view, the eye itself has to land on the view's origin.
    view.transformPoint(Vec3(3, 0, 0), &eyeInView);
    EXPECT_NEAR(eyeInView.length(), 0.0f, kTolerance);
}

TEST(EngineMat4, PerspectiveAndItsRefusedAngles) {
    Mat4 projection;
    // With near 1 and far 3, the depth elements are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 -
    // 1) = -3.
    Mat4::createPerspective(90.0f, 2.0f, 1.0f, 3.0f, &projection);
    // t = tan(45 deg) = 1, k = 1 / 2.
    expectMatrixNear(projection, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0});

    // Half of each angle is a multiple of 90 degrees, where the tangent is either zero or
    // unbounded and gives no usable scale.
    for (float fieldOfView : {180.0f, 0.0f, 360.0f, 540.0f}) {
        Mat4 untouched = Mat4::IDENTITY;
        // The marker makes the matrix differ from the identity, so a refusal that resets the
        // target to identity would be noticed.
        untouched.m[3] = 42.0f;
        Mat4 before = untouched;
        Mat4::createPerspective(fieldOfView, 1.0f, 1.0f, 10.0f, &untouched);
        EXPECT_EQ(untouched, before) << "field of view " << fieldOfView;
    }
}

TEST(EngineMat4, OrthographicOffCenter) {
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 200, 0, 100, -1, 1, &projection);
    // The scales are 2 / 200 and 2 / 100, and the -1 offsets move the lower left corner to (-1,
    // -1). The corner below then gives 200 * 0.01 - 1 = 1.
    expectMatrixNear(projection, {0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1});
    Vec4 corner(200, 100, 0, 1);
    projection.transformVector(&corner);
    EXPECT_NEAR(corner.x, 1.0f, kTolerance);
    EXPECT_NEAR(corner.y, 1.0f, kTolerance);
}

TEST(EngineMat4, InverseOfAGeneralMatrixAndRefusalOfASingularOne) {
    // The constructor takes rows while m[] stores columns. The last row is 0 0 0 1, so the
    // determinant is that of the 3x3 part: 2 * (3 * 1 - 1 * 0) = 6.
    Mat4 m(2, 0, 0, 1, 0, 3, 1, 2, 1, 0, 1, 3, 0, 0, 0, 1);  // rows
    EXPECT_NEAR(m.determinant(), 6.0f, kTolerance);
    Mat4 inverse = m.getInversed();
    expectMatrixNear(m * inverse, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Hand-computed: inverse of the 3x3 part [[2,0,0],[0,3,1],[1,0,1]] is
    // [[1/2,0,0],[1/6,1/3,-1/3],[-1/2,0,1]].
    EXPECT_NEAR(inverse.m[0], 0.5f, kTolerance);
    // Index 1 is row 1, column 0 of the inverse, and index 9 is row 1, column 2.
    EXPECT_NEAR(inverse.m[1], 1.0f / 6.0f, kTolerance);
    EXPECT_NEAR(inverse.m[2], -0.5f, kTolerance);
    EXPECT_NEAR(inverse.m[9], -1.0f / 3.0f, kTolerance);

    // The second row is twice the first, so the determinant is 0 and no inverse exists.
    Mat4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat4 copy = singular;
    EXPECT_FALSE(singular.inverse());
    EXPECT_EQ(singular, copy);
}

TEST(EngineMat4, DecomposeRecoversScaleRotationAndTranslation) {
    Quaternion rotation(Vec3(0, 0, 1), kPiOver2);
    Mat4 m;
    // Each later call multiplies on the right, giving translation * rotation * scale. The scale
    // acts first, so the translation comes back as (1, 2, 3), neither turned nor stretched.
    Mat4::createTranslation(1, 2, 3, &m);
    m.rotate(rotation);
    m.scale(2, 3, 4);

    Vec3 scale, translation;
    Quaternion recovered;
    ASSERT_TRUE(m.decompose(&scale, &recovered, &translation));
    EXPECT_NEAR(scale.x, 2, kTolerance);
    EXPECT_NEAR(scale.y, 3, kTolerance);
    EXPECT_NEAR(scale.z, 4, kTolerance);
    EXPECT_EQ(translation, Vec3(1, 2, 3));
    // A quaternion holds half the angle: for 90 degrees, z and w are the sine and cosine of 45.
    expectQuaternionNear(recovered, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f));

    // 180 degrees about x: trace + 1 is 0, so the largest-diagonal branch runs.
    Mat4 flip;
    Mat4::createRotationX(kPi, &flip);
    ASSERT_TRUE(flip.getRotation(&recovered));
    expectQuaternionNear(recovered, 1, 0, 0, 0);

    Mat4 mirrored;
    Mat4::createScale(1, 1, -2, &mirrored);
    // The mirroring comes back as a negative z scale. Outputs the caller does not want may be
    // null.
    ASSERT_TRUE(mirrored.decompose(&scale, nullptr, nullptr));
    EXPECT_NEAR(scale.z, -2.0f, kTolerance);

    Mat4 flat;
    // A zero scale flattens the y axis, leaving no direction from which a rotation could be read.
    Mat4::createScale(1, 0, 1, &flat);
    EXPECT_FALSE(flat.getRotation(&recovered));
}

TEST(EngineMat4, MultiplyTransformAndTranspose) {
    Mat4 translate, rotate;
    Mat4::createTranslation(10, 0, 0, &translate);
    Mat4::createRotationZ(kPiOver2, &rotate);
    // The point turns to (0, 1) and then moves to (10, 1). The other order would give (0, 11).
    Vec3 p;
    (translate * rotate).transformPoint(Vec3(1, 0, 0), &p);  // rotate first, then translate
    EXPECT_NEAR(p.x, 10, kTolerance);
    EXPECT_NEAR(p.y, 1, kTolerance);

    Mat4 m = translate;
    // The matrix is input and output at once, so the product has to be finished before any element
    // is overwritten; the shift doubles from 10 to 20.
    m.multiply(m);  // aliasing
    EXPECT_NEAR(m.m[12], 20, kTolerance);

    Mat4 t = translate.getTransposed();
    EXPECT_EQ(t.m[3], 10.0f);
    EXPECT_EQ(t.m[12], 0.0f);

    EXPECT_EQ(matrixToAffineTransform(translate).tx, 10.0f);
}

TEST(EngineQuaternion, SlerpEndsEqualInputsAndMidpoint) {
    Quaternion a(Vec3(0, 0, 1), 0.0f);
    Quaternion b(Vec3(0, 0, 1), kPiOver2);
    Quaternion out;
    // Both ends and equal inputs are compared exactly, without tolerance, so they have to return
    // the input itself rather than an approximated value.
    Quaternion::slerp(a, b, 0.0f, &out);
    EXPECT_EQ(out, a);
    Quaternion::slerp(a, b, 1.0f, &out);
    EXPECT_EQ(out, b);
    Quaternion::slerp(b, b, 0.5f, &out);
    EXPECT_EQ(out, b);

    // The polynomial approximation against the exact rotation by 22.5 and 45 degrees.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        Quaternion::slerp(a, b, t, &out);
        Quaternion exact(Vec3(0, 0, 1), kPiOver2 * t);
        expectQuaternionNear(out, exact.x, exact.y, exact.z, exact.w, 1e-4f);
    }

    // Opposite hemispheres: the short way round.
    Quaternion negated(-b.x, -b.y, -b.z, -b.w);
    // The negated b is the same rotation as b but has a negative dot product with a. One side has
    // to be flipped, or the halfway point would lie on the long way round instead of at 45
    // degrees.
    Quaternion::slerp(a, negated, 0.5f, &out);
    Quaternion exact(Vec3(0, 0, 1), kPiOver2 * 0.5f);
    expectQuaternionNear(out, exact.x, exact.y, exact.z, exact.w, 1e-4f);
}

TEST(EngineQuaternion, MultiplyInverseAndRotationMatrix) {
    // The axis is not of unit length, so the constructor has to normalize it for the result to be
    // a pure rotation.
    Quaternion q(Vec3(1, 1, 0), 1.2f);
    Quaternion product = q * q.getInversed();
    expectQuaternionNear(product, 0, 0, 0, 1);

    Quaternion zero(0, 0, 0, 0);
    EXPECT_FALSE(zero.inverse());

    // The inverse is the conjugate divided by the squared length: 2 / 4 = 0.5. The conjugate alone
    // would leave 2.
    Quaternion scaled(0, 0, 0, 2);
    ASSERT_TRUE(scaled.inverse());
    expectQuaternionNear(scaled, 0, 0, 0, 0.5f);

    Mat4 m;
    Mat4::createRotation(q, &m);
    Quaternion back;
    Quaternion::createFromRotationMatrix(m, &back);
    expectQuaternionNear(back, q.x, q.y, q.z, q.w);

    Vec3 rotated = Quaternion(Vec3(0, 0, 1), kPiOver2) * Vec3(1, 0, 0);
    EXPECT_NEAR(rotated.x, 0, kTolerance);
    EXPECT_NEAR(rotated.y, 1, kTolerance);
}

TEST(EngineVectors, NormalizeAndProducts) {
    Vec3 v(3, 0, 4);
    v.normalize();
    EXPECT_NEAR(v.x, 0.6f, kTolerance);
    EXPECT_NEAR(v.z, 0.8f, kTolerance);
    // The square of 1e-38 underflows to zero in a float, so this vector counts as having no
    // length, just like the zero vector, and is left alone instead of being divided by zero.
    for (Vec3 tiny : {Vec3(0, 0, 0), Vec3(1e-38f, 0, 0)}) {
        Vec3 copy = tiny;
        tiny.normalize();
        EXPECT_EQ(tiny, copy);
    }
    Vec2 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec2(0, 0));

    Vec3 cross;
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &cross);
    EXPECT_EQ(cross, Vec3(0, 0, 1));
    EXPECT_EQ(Vec3(1, 2, 3).dot(Vec3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vec3(1, 2, 3).distance(Vec3(1, 2, 8)), 5.0f);
    Vec3 difference;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &difference);
    EXPECT_EQ(difference, Vec3(4, 3, 2));

    // The tolerance lies between these two values: a difference of 1e-7 still counts as equal and
    // 1e-6 does not.
    EXPECT_TRUE(Vec2(0, 1).equals(Vec2(1e-7f, 1)));
    EXPECT_FALSE(Vec2(0, 1).equals(Vec2(1e-6f, 1)));
}

TEST(EngineAffineTransform, ApplyConcatInvert) {
    // This is a quarter turn that sends (x, y) to (-y, x). The 2 by 1 rectangle then spans x from
    // -1 to 0 and y from 0 to 2, and the result is the box around the turned corners.
    Rect rotated = rectApplyAffineTransform(Rect(0, 0, 2, 1), affineTransformMake(0, 1, -1, 0, 0, 0));
    EXPECT_TRUE(rotated.equals(Rect(-1, 0, 1, 2)));

    AffineTransform translate = affineTransformMake(1, 0, 0, 1, 5, 0);
    AffineTransform scale = affineTransformMake(2, 0, 0, 2, 0, 0);
    // The first argument acts first, the reverse of the matrix product: (1, 1) moves to (6, 1) and
    // then scales to (12, 2).
    Vec2 p = pointApplyAffineTransform(Vec2(1, 1), affineTransformConcat(translate, scale));
    EXPECT_EQ(p, Vec2(12, 2));

    AffineTransform inverse = affineTransformInvert(affineTransformMake(2, 0, 0, 2, 4, 6));
    // Solving x' = 2x + 4 for x gives 0.5x' - 2; the same step turns the 6 into -3.
    EXPECT_TRUE(affineTransformEqualToTransform(inverse, affineTransformMake(0.5f, 0, 0, 0.5f, -2, -3)));

    Mat4 m;
    Mat4::createTranslation(3, 4, 0, &m);
    EXPECT_EQ(pointApplyTransform(Vec2(1, 1), m), Vec2(4, 5));
    EXPECT_TRUE(rectApplyTransform(Rect(0, 0, 1, 1), m).equals(Rect(3, 4, 1, 1)));
}

TEST(EngineGeometry, SizesAndRectangles) {
    EXPECT_TRUE(Size(0, 1).equals(Size(1e-7f, 1)));
    EXPECT_FALSE(Size(0, 1).equals(Size(1e-6f, 1)));
    EXPECT_FALSE(Size(1, 1).equals(Size(1 + 1e-6f, 1)));
    Rect r(0, 0, 10, 5);
    // The far edges belong to the rectangle.
    EXPECT_TRUE(r.containsPoint(Vec2(10, 5)));
    EXPECT_FALSE(r.containsPoint(Vec2(10.01f, 5)));
    Rect merged = r;
    merged.merge(Rect(1, 1, 2, 2));
    EXPECT_EQ(merged, r);
    // The union runs from -2 to 10 in x and from 0 to 7 in y, which gives the width of 12 and the
    // height of 7.
    merged.merge(Rect(-2, 3, 4, 4));
    EXPECT_EQ(merged, Rect(-2, 0, 12, 7));
    EXPECT_EQ(Size(4, 6) / 2.0f, Size(2, 3));
}

TEST(EngineColor, ConversionsTruncate) {
    // The two gray constants are not conversions of each other: the float one truncates to 165,
    // while the byte one is 166.
    EXPECT_EQ(Color4B(Color4F::GRAY), Color4B(165, 165, 165, 255));
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
    // 0.999 * 255 is 254.745; the fraction is cut off, not rounded.
    EXPECT_EQ(Color4B(Color4F(0.999f, 0, 1, 1)).r, 254);
    EXPECT_EQ(Color3B(Color4F::ORANGE), Color3B(255, 127, 0));
    // Out-of-range floats clamp instead of wrapping.
    EXPECT_EQ(Color4B(Color4F(-0.5f, 2.0f, NAN, 1)), Color4B(0, 255, 0, 255));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    Color4F fromBytes(Color3B(255, 0, 51), 0.5f);
    EXPECT_FLOAT_EQ(fromBytes.b, 0.2f);
    EXPECT_FLOAT_EQ(fromBytes.a, 0.5f);
    EXPECT_FALSE(Color4B(255, 0, 0, 255) != Color4F::RED);
    // The comparison does not truncate: 0.5 would convert to the byte 127, but 127 / 255 is about
    // 0.498, so the two differ.
    EXPECT_TRUE(Color4F(0.5f, 0, 0, 1) != Color4B(127, 0, 0, 255));
}

}  // namespace
