#include <gtest/gtest.h>

#include "engine/particles3d/PUHermiteSpline.h"

namespace engine {
namespace {

void expectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

PUHermiteSpline splineOf(std::initializer_list<Vec3> points) {
    PUHermiteSpline spline;
    for (const Vec3& point : points) {
        spline.addPoint(point);
    }
    return spline;
}

TEST(HermiteSpline, EndsAreExactAndSegmentsShareTEqually) {
    PUHermiteSpline spline = splineOf({{0, 0, 0}, {1, 2, 0}, {10, 4, 1}});
    expectVec(spline.interpolate(0.0f), {0, 0, 0});
    expectVec(spline.interpolate(1.0f), {10, 4, 1});
    // t = 0.5 is the middle point, though it is far from the middle by distance.
    expectVec(spline.interpolate(0.5f), {1, 2, 0});
    // Central tangent at the middle point: 0.5 × (P2 − P0).
    expectVec(spline.getTangents()[1], {5, 2, 0.5f});
}

TEST(HermiteSpline, SegmentFollowsTheHermiteBasis) {
    PUHermiteSpline spline = splineOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Tangents (0.5,0,0), (0.5,0.5,0), (0,0.5,0); at s = 0.25:
    // h00 = 0.84375, h01 = 0.15625, h10 = 0.140625, h11 = -0.046875.
    const Vec3 point = spline.interpolateSegment(0, 0.25f);
    EXPECT_FLOAT_EQ(point.x, 0.15625f + 0.0703125f - 0.0234375f);
    EXPECT_FLOAT_EQ(point.y, -0.0234375f);
}

TEST(HermiteSpline, ClosedSplineSharesItsEndTangent) {
    PUHermiteSpline spline = splineOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    const Vec3 expected = (Vec3(1, 0, 0) - Vec3(1, 1, 0)) * 0.5f;
    expectVec(spline.getTangents().front(), expected);
    expectVec(spline.getTangents().back(), expected);
}

TEST(HermiteSpline, OutOfRangeInputsStayInsideThePoints) {
    PUHermiteSpline empty;
    expectVec(empty.interpolate(0.5f), {0, 0, 0});
    PUHermiteSpline spline = splineOf({{0, 0, 0}, {2, 2, 2}});
    // t beyond 1 would index past the last point; it gives the last point.
    expectVec(spline.interpolate(3.0f), {2, 2, 2});
    expectVec(spline.interpolateSegment(7, 0.5f), {2, 2, 2});
    // A negative t evaluates the first segment's cubic before its start: at s = -0.5 the
    // basis is h00 = 0, h01 = 1, h10 = -1.125, h11 = -0.375 with both tangents (1, 1, 1).
    EXPECT_FLOAT_EQ(spline.interpolate(-0.5f).x, 0.5f);
    spline.clear();
    EXPECT_EQ(spline.getNumPoints(), 0);
    EXPECT_TRUE(spline.getTangents().empty());
}

}  // namespace
}  // namespace engine
