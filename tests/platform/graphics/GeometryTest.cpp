#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"

namespace platform {
namespace {

void expectPointNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(GeometryTest, TransformOperationsApplyToTheSourceSpaceFirst) {
    // translated() then scaled(): a point is first scaled, then moved.
    const AffineTransform t = AffineTransform::identity().translated(10, 20).scaled(2, 3);
    expectPointNear(t.apply({1, 1}), {12, 23});
    const AffineTransform r = AffineTransform::makeRotation(std::numbers::pi / 2);
    expectPointNear(r.apply({1, 0}), {0, 1});  // y down: a quarter turn is clockwise on screen
    const auto inv = t.inverted();
    ASSERT_TRUE(inv.has_value());
    expectPointNear(inv->apply(t.apply({5, -7})), {5, -7});
}

TEST(GeometryTest, SingularTransformsHaveNoInverse) {
    EXPECT_FALSE(AffineTransform::makeScale(0, 1).inverted().has_value());
    EXPECT_FALSE(AffineTransform::makeScale(1, NAN).isInvertible());
    EXPECT_FALSE((AffineTransform{1, 2, 2, 4, 0, 0}).isInvertible());
    EXPECT_TRUE(AffineTransform::makeScale(1e-4, 1e-4).isInvertible());
}

TEST(GeometryTest, RectsWithNegativeSizeActByTheirAbsoluteSize) {
    const Rect r{100, 0, -50, 88};
    EXPECT_EQ(r.standardized(), Rect(50, 0, 50, 88));
    EXPECT_TRUE(r.contains({60, 10}));
    EXPECT_FALSE(r.contains({100, 10}));  // max edge is outside
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection({20, 20, 5, 5}), Rect());
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith({20, 20, 5, 5}), Rect(0, 0, 25, 25));
}

}  // namespace
}  // namespace platform
