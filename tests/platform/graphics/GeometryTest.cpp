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

TEST(GraphicsGeometryTest, TransformOperationsApplyToTheSourceSpaceFirst) {
    // translated() then scaled(): a point is first scaled, then moved.
    const AffineTransform t = AffineTransform::identity().translated(10, 20).scaled(2, 3);
    expectPointNear(t.apply({1, 1}), {12, 23});
    const AffineTransform r = AffineTransform::makeRotation(std::numbers::pi / 2);
    expectPointNear(r.apply({1, 0}), {0, 1});  // y down: a quarter turn is clockwise on screen
    const auto inv = t.inverted();
    ASSERT_TRUE(inv.has_value());
    expectPointNear(inv->apply(t.apply({5, -7})), {5, -7});
}

TEST(GraphicsGeometryTest, SingularTransformsHaveNoInverse) {
    EXPECT_FALSE(AffineTransform::makeScale(0, 1).inverted().has_value());
    EXPECT_FALSE(AffineTransform::makeScale(1, NAN).isInvertible());
    EXPECT_FALSE((AffineTransform{1, 2, 2, 4, 0, 0}).isInvertible());
    EXPECT_TRUE(AffineTransform::makeScale(1e-4, 1e-4).isInvertible());
}

TEST(GraphicsGeometryTest, RectsWithNegativeSizeActByTheirAbsoluteSize) {
    const Rect r{100, 0, -50, 88};
    EXPECT_EQ(r.standardized(), Rect(50, 0, 50, 88));
    EXPECT_TRUE(r.contains({60, 10}));
    EXPECT_FALSE(r.contains({100, 10}));  // max edge is outside
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection({20, 20, 5, 5}), Rect());
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith({20, 20, 5, 5}), Rect(0, 0, 25, 25));
}

size_t countOf(const Path& path, Path::ElementType type) {
    size_t n = 0;
    for (const Path::Element& e : path.elements()) {
        n += e.type == type;
    }
    return n;
}

TEST(GraphicsPathTest, ArcJoinsTheCurrentPointAndFollowsTheClockwiseFlag) {
    constexpr double kPi = std::numbers::pi;
    Path shortWay;
    shortWay.moveTo({0, 0});
    shortWay.addArc({10, 10}, 5, 0, kPi / 2, true);  // y down: clockwise from +x to +y
    ASSERT_GE(shortWay.elements().size(), 3u);
    EXPECT_EQ(shortWay.elements()[1].type, Path::ElementType::LineTo);
    expectPointNear(shortWay.elements()[1].points[0], {15, 10});
    expectPointNear(shortWay.currentPoint(), {10, 15});
    for (size_t i = 2; i < shortWay.elements().size(); ++i) {  // the arc stays in the lower right quarter
        for (const Point& p : shortWay.elements()[i].points) {
            if (p != Point{}) {
                EXPECT_GE(p.x, 10 - 1e-9);
                EXPECT_GE(p.y, 10 - 1e-9);
            }
        }
    }

    Path longWay;  // no current point: the arc starts its own subpath
    longWay.addArc({10, 10}, 5, 0, kPi / 2, false);
    EXPECT_EQ(longWay.elements()[0].type, Path::ElementType::MoveTo);
    expectPointNear(longWay.currentPoint(), {10, 15});
    EXPECT_NEAR(longWay.bounds().minX(), 5, 1e-9);
    EXPECT_NEAR(longWay.bounds().minY(), 5, 1e-9);

    // A sweep of a full turn or more is one full circle; an end before the start wraps.
    Path circle;
    circle.addArc({0, 0}, 1, 0, 4 * kPi, true);
    EXPECT_EQ(countOf(circle, Path::ElementType::CurveTo), 4u);
    expectPointNear(circle.currentPoint(), {1, 0});
    Path wrapped;
    wrapped.addArc({0, 0}, 1, kPi / 2, 0, true);  // three quarters, through pi
    EXPECT_EQ(countOf(wrapped, Path::ElementType::CurveTo), 3u);
    Path nothing;
    nothing.addArc({0, 0}, NAN, 0, 1, true);
    EXPECT_TRUE(nothing.isEmpty());
}

TEST(GraphicsPathTest, RoundedRectAndEllipseStayInTheirRect) {
    EXPECT_EQ(Path::roundedRect({10, 20, 30, 40}, 8).bounds(), Rect(10, 20, 30, 40));
    EXPECT_EQ(Path::roundedRect({10, 20, -30, 40}, 100).bounds(), Rect(-20, 20, 30, 40));
    EXPECT_EQ(Path::ellipse({0, 0, 10, 6}).bounds(), Rect(0, 0, 10, 6));
    Path p = Path::rect({0, 0, 1, 1});
    p.applyTransform(AffineTransform::makeScale(2, -3));
    EXPECT_EQ(p.bounds(), Rect(0, -3, 2, 3));
}

}  // namespace
}  // namespace platform
