// Bounding volumes: the empty box and how it grows, merges and transforms; box and point tests;
// planes; the frustum built from a camera.
#include <gtest/gtest.h>

#include "engine/3d/BoundingVolumes.h"
#include "engine/scene/Camera.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

// Compares float by float, allowing a few units in the last place. The checks are non-fatal, so
// one call can report all three components.
void expectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(AABBTest, EmptyBoxGrowsToExactlyItsPoints) {
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    // The empty box is stored inside out, its minimum above its maximum, so the first point within
    // ±99999 replaces both ends at once.
    expectVec(box.getMin(), Vec3(99999, 99999, 99999));
    expectVec(box.getMax(), Vec3(-99999, -99999, -99999));

    const Vec3 one(1, 2, 3);
    box.updateMinMax(&one, 1);
    expectVec(box.getMin(), one);
    expectVec(box.getMax(), one);

    // Coordinates beyond the empty box's extent leave its value on the side they never reach.
    AABB far;
    // On x, 200000 is above the maximum of -99999 and replaces it, but it is not below the minimum
    // of 99999, which therefore stays.
    const Vec3 distant(200000, 0, 0);
    far.updateMinMax(&distant, 1);
    EXPECT_FLOAT_EQ(far.getMin().x, 99999);
    EXPECT_FLOAT_EQ(far.getMax().x, 200000);

    AABB untouched;
    // With a count of 0 the valid pointer must be ignored; the box stays inside out and so still
    // counts as empty.
    untouched.updateMinMax(&one, 0);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(AABBTest, MergingTheEmptyBoxChangesNothing) {
    AABB box(Vec3(-1, -2, -3), Vec3(4, 5, 6));
    // Taking the smaller minimum and the larger maximum leaves this box alone: on x, min(-1,
    // 99999) is -1 and max(4, -99999) is 4.
    box.merge(AABB());
    expectVec(box.getMin(), Vec3(-1, -2, -3));
    expectVec(box.getMax(), Vec3(4, 5, 6));

    // Only two sides reach further out, the minimum on x (-10) and the maximum on z (10); the
    // other four keep their values.
    box.merge(AABB(Vec3(-10, 0, 0), Vec3(0, 0, 10)));
    expectVec(box.getMin(), Vec3(-10, -2, -3));
    expectVec(box.getMax(), Vec3(4, 5, 10));
}

TEST(AABBTest, CornersRunFromTheFarZFaceToTheNearOne) {
    const AABB box(Vec3(0, 1, 2), Vec3(10, 11, 12));
    Vec3 corners[8];
    box.getCorners(corners);
    // The order is part of the contract: indices 0 to 3 lie at the maximum z, 4 to 7 at the
    // minimum. Each face runs counterclockwise when seen from outside the box.
    const Vec3 expected[8] = {{0, 11, 12}, {0, 1, 12}, {10, 1, 12}, {10, 11, 12},
                              {10, 11, 2}, {10, 1, 2}, {0, 1, 2},   {0, 11, 2}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectVec(corners[i], expected[i]);
    }
}

TEST(AABBTest, TransformTakesTheBoxOfTheMovedCorners) {
    AABB box(Vec3(0, 0, 0), Vec3(2, 1, 1));
    Mat4 turn;
    Mat4::createRotationZ(1.5707963f, &turn);
    Mat4 move;
    Mat4::createTranslation(10, 0, 0, &move);
    // The turn applies first and the move second. The corner (2, 1) turns to (-1, 2) and moves to
    // (9, 2), so x spans 9 to 10 and y spans 0 to 2. The reverse product would turn the offset too
    // and carry the box up the y axis.
    box.transform(move * turn);
    EXPECT_NEAR(box.getMin().x, 9, 1e-5);
    EXPECT_NEAR(box.getMax().x, 10, 1e-5);
    EXPECT_NEAR(box.getMin().y, 0, 1e-5);
    EXPECT_NEAR(box.getMax().y, 2, 1e-5);

    // The empty box's corners span the whole range, so transforming it gives that range.
    AABB empty;
    // Even the identity does not preserve emptiness: the result is a huge ordinary box, so a
    // caller who cares must test isEmpty() before transforming.
    empty.transform(Mat4::IDENTITY);
    expectVec(empty.getMin(), Vec3(-99999, -99999, -99999));
    expectVec(empty.getMax(), Vec3(99999, 99999, 99999));
}

TEST(AABBTest, FacesTouchingCountAsOverlapAndInside) {
    const AABB a(Vec3(0, 0, 0), Vec3(1, 1, 1));
    EXPECT_TRUE(a.intersects(AABB(Vec3(1, 0, 0), Vec3(2, 1, 1))));
    EXPECT_TRUE(a.intersects(AABB(Vec3(-1, -1, -1), Vec3(3, 3, 3))));
    EXPECT_FALSE(a.intersects(AABB(Vec3(1.01f, 0, 0), Vec3(2, 1, 1))));
    // A gap on one axis is enough to separate the boxes: x and y coincide here, and only z, 0 to 1
    // against 2 to 3, keeps them apart.
    EXPECT_FALSE(a.intersects(AABB(Vec3(0, 0, 2), Vec3(1, 1, 3))));
    EXPECT_TRUE(a.containPoint(Vec3(1, 0.5f, 0)));
    EXPECT_FALSE(a.containPoint(Vec3(1, 0.5f, -0.01f)));
}

TEST(PlaneTest, InitPlaneScalesNormalAndDistanceTogether) {
    const Plane fresh;
    expectVec(fresh.getNormal(), Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(fresh.getDist(), 0);

    Plane plane;
    // The normal has length 2, so both parts are divided by 2. The plane itself does not move: 2z
    // = 4 and z = 2 describe the same points.
    plane.initPlane(Vec3(0, 0, 2), 4);
    expectVec(plane.getNormal(), Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(plane.getDist(), 2);
    // The side is the sign of normal · point minus the distance: 3 - 2 is positive, 1 - 2
    // negative, 2 - 2 zero.
    EXPECT_EQ(plane.getSide(Vec3(5, 5, 3)), PointSide::FrontPlane);
    EXPECT_EQ(plane.getSide(Vec3(5, 5, 1)), PointSide::BehindPlane);
    EXPECT_EQ(plane.getSide(Vec3(5, 5, 2)), PointSide::InPlane);
}

using FrustumTest = SceneTest;

TEST_F(FrustumTest, CullsBoxesOutsideTheCamerasViewVolume) {
    // At the origin looking down -z: 90 degrees wide, from 1 to 100 away.
    Camera* camera = Camera::createPerspective(90, 1, 1, 100);
    Frustum frustum;
    const AABB ahead(Vec3(-1, -1, -11), Vec3(1, 1, -9));
    // At 90 degrees the view is as wide to each side as it is deep, so at z = -11 it reaches x =
    // 11, far short of 50.
    const AABB aside(Vec3(50, -1, -11), Vec3(52, 1, -9));
    const AABB beyondFar(Vec3(-1, -1, -300), Vec3(1, 1, -200));
    const AABB behind(Vec3(-1, -1, 5), Vec3(1, 1, 6));

    // Never initialised: nothing is culled.
    EXPECT_FALSE(frustum.isOutOfFrustum(aside));

    // Fatal on failure, because a frustum that was not initialised culls nothing and the checks
    // below would mislead.
    ASSERT_TRUE(frustum.initFrustum(camera));
    EXPECT_FALSE(frustum.isOutOfFrustum(ahead));
    EXPECT_TRUE(frustum.isOutOfFrustum(aside));
    EXPECT_TRUE(frustum.isOutOfFrustum(beyondFar));
    EXPECT_TRUE(frustum.isOutOfFrustum(behind));
    // Straddling a side plane is not outside.
    EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(5, -1, -11), Vec3(15, 1, -9))));

    // Without z clipping the near and far planes no longer cull, so the box 200 to 300 away
    // passes; the side planes still reject the one at x = 50.
    frustum.setClipZ(false);
    EXPECT_FALSE(frustum.isOutOfFrustum(beyondFar));
    EXPECT_TRUE(frustum.isOutOfFrustum(aside));
}

}  // namespace
}  // namespace engine::testing
