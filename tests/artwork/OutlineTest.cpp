// The outline geometry the holes and box fitting rely on.
#include <gtest/gtest.h>

#include <algorithm>

#include "artwork/Outline.h"
#include "artwork/Shapes.h"

namespace {

using stylekit::Box;
using stylekit::Outline;

// Compares b, the box obtained, with e, the expected one, side by side. The tolerance is for
// rounding alone.
void expectBox(const Box& b, const Box& e, const char* what) {
    EXPECT_NEAR(b.x, e.x, 1e-9) << what;
    EXPECT_NEAR(b.y, e.y, 1e-9) << what;
    EXPECT_NEAR(b.w, e.w, 1e-9) << what;
    EXPECT_NEAR(b.h, e.h, 1e-9) << what;
}

// Direction is read from the sign of the area. With y growing downwards, the square's points run
// right, down and left, which gives a positive sign. Each contour has to turn on its own: turning
// just the outer one would leave the ellipse positive.
TEST(Outline, ReversingTurnsEveryContourAndKeepsItsShape) {
    Outline o = Outline::polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    o.append(Outline::ellipse({2, 2, 4, 4}));
    const Outline r = o.reversed();
    EXPECT_GT(o.nodeArea(0), 0) << "clockwise on screen";
    EXPECT_LT(r.nodeArea(0), 0);
    EXPECT_LT(r.nodeArea(1), 0);
    EXPECT_EQ(r.contourCount(), 2);
    expectBox(r.bounds(), o.bounds(), "same extent");
    // The flag chooses the direction at creation, giving the same sign as a reversed ellipse.
    EXPECT_EQ(Outline::ellipse({0, 0, 4, 4}, false).nodeArea() < 0, true) << "anticlockwise ellipse";
}

// The shapes differ in origin and proportions, and the target is 20.99 by 24, so filling it
// exactly takes a separate factor for each axis and a shift that allows for the shape's own
// corner.
TEST(Outline, FittingFillsTheBoxExactly) {
    const Box target{65.96, 17.97, 20.99, 24};
    struct Case {
        const char* what;
        Outline shape;
    } cases[] = {
        {"club", stylekit::clubPolygon({0, 0, 1, 1})},
        {"heart", stylekit::heartPolygon({0, 0, 3, 2})},
        {"spade", stylekit::spadePolygon({5, 5, 1, 1})},
        {"star", stylekit::tiltedStar({0, 0, 10, 10}, 13.9)},
        {"rounded letter", stylekit::glyph('W', {0, 0, 40, 36}, 2.5)},
    };
    for (const Case& c : cases) {
        expectBox(c.shape.fittedTo(target).extent(), target, c.what);
    }
}

// A curved shape is fitted by its true extremes, not by its control points (which lie outside
// the curve and would shrink it inside the box).
TEST(Outline, CurvesAreFittedByTheirTrueExtremes) {
    const Box target{64, 0.32, 62.97, 55.68};
    Outline drop;
    drop.moveTo({10, 0}).curveTo({20, 20}, {18, 0}, {26, 12}).curveTo({0, 20}, {14, 28}, {-6, 12}).close();
    const Outline fitted = drop.fittedTo(target);
    expectBox(fitted.extent(), target, "extent");
    // Walk the curves: they stay inside the box and touch its left and right sides.
    double lo = 1e9, hi = -1e9;
    // The end of the previous segment, which is where the next curve starts, since a segment
    // stores its control points and end but not its start.
    stylekit::Pt at{};
    for (const auto& seg : fitted.segs()) {
        if (seg.op == Outline::Op::Curve) {
            for (int i = 0; i <= 1000; ++i) {
                const double t = i / 1000.0, u = 1 - t;
                // The cubic curve formula for x: at t = 0.5 the start and end weigh 1/8 each and
                // the two control points 3/8 each.
                const double x = u * u * u * at.x + 3 * u * u * t * seg.c1.x + 3 * u * t * t * seg.c2.x +
                                 t * t * t * seg.p.x;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        // Closing adds no end point to continue from, so the last one is kept.
        if (seg.op != Outline::Op::Close)
            at = seg.p;
    }
    // Looser than the box check, because 1001 samples to a curve can miss the true extreme by a
    // little.
    EXPECT_NEAR(lo, target.x, 1e-3);
    EXPECT_NEAR(hi, target.right(), 1e-3);
    // Here bounds takes in the control points while extent follows the curve; fitting by bounds
    // would leave a gap at the sides.
    EXPECT_LT(fitted.bounds().x, target.x) << "control points lie outside the box";
}

TEST(Outline, RoundedCornersStayInsideThePolygon) {
    const Outline sharp = Outline::polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    // The shortest side is 20, so a radius of 50 is cut to 10. Left uncut, the corners would
    // overlap and turn the outline over.
    const Outline round = Outline::roundedPolygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}}, 50);
    expectBox(round.bounds(), sharp.bounds(), "a radius beyond half a side is cut to it");
    EXPECT_GT(round.nodeArea(), 0);
}

TEST(Outline, EmblemHasItsFourTips) {
    const Outline e = stylekit::casinoEmblem();
    expectBox(e.bounds(), {10, 33, 149.56, 80.01}, "emblem box");
    int tips = 0;
    for (const auto& s : e.segs()) {
        const stylekit::Pt p = s.p;
        // The left and right tips lie on the box sides at 10 and 10 + 149.56, the top and bottom
        // ones at 33 and 33 + 80.01. The upper and lower tips are at x 84.32, slightly left of the
        // middle of the box.
        for (const stylekit::Pt t : {stylekit::Pt{10, 73}, {159.56, 73}, {84.32, 33}, {84.32, 113.01}}) {
            // Adds 1 for a node on a tip. A total of exactly 4 also rules out a tip that is
            // visited twice.
            tips += s.op != Outline::Op::Close && std::abs(p.x - t.x) < 0.05 && std::abs(p.y - t.y) < 0.05;
        }
    }
    EXPECT_EQ(tips, 4);
}

}  // namespace
