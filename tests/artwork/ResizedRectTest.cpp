/*
 * Checks how a design canvas is mapped onto a target frame, first as plain rectangle arithmetic
 * and then through the drawing frame that applies it to the current graphics context. The context
 * is shared state: tests that need one push their own bitmap and pop it before ending, because
 * another test requires that none is current. The last test pins palette colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "artwork/Frame.h"
#include "artwork/StyleKitMenu.h"

namespace {

using B = StyleKitResizingBehavior;
using platform::Rect;

struct Case {
    const char* what;
    int behavior;
    Rect rect;
    Rect target;
    Rect expected;
};

TEST(StyleKitResizedRect, TableOfCases) {
    const Rect canvas{0, 0, 192, 88};
    // Worked row: fitting 192x88 into 96x200 gives factors 0.5 and 2.27. The smaller wins, so the
    // result is 96x44, centred at y = 20 + 78 = 98. Filling 96x88 takes the larger factor, 1,
    // hence x = -48.
    const Case cases[] = {
        {"equal rects, any behaviour", 1, canvas, canvas, canvas},
        {"zero target keeps the canvas", 0, canvas, {0, 0, 0, 0}, canvas},
        {"aspect fit: smaller factor, centred",
         0,
         canvas,
         {0, 0, 88, 44},
         {0, (44 - 88 * 88.0 / 192) / 2, 88, 88 * 88.0 / 192}},
        {"aspect fit into a tall frame", 0, canvas, {10, 20, 96, 200}, {10, 20 + (200 - 44) / 2, 96, 44}},
        {"aspect fill: larger factor, overflows", 1, canvas, {0, 0, 96, 88}, {(96 - 192) / 2.0, 0, 192, 88}},
        {"stretch fills the frame", 2, canvas, {5, 6, 50, 70}, {5, 6, 50, 70}},
        {"centre keeps design size", 3, canvas, {0, 0, 400, 100}, {104, 6, 192, 88}},
        {"unknown behaviour acts as stretch", 7, canvas, {5, 6, 50, 70}, {5, 6, 50, 70}},
        {"negative behaviour acts as stretch", -1, canvas, {0, 0, 96, 44}, {0, 0, 96, 44}},
        {"negative width is used by its size", 2, canvas, {100, 0, -50, 88}, {50, 0, 50, 88}},
        {"negative height under aspect fit", 0, canvas, {0, 88, 192, -88}, {0, 0, 192, 88}},
    };
    for (const Case& c : cases) {
        // Behaviours are held as int so that rows can carry values such as 7 and -1; the cast
        // happens only here.
        const Rect r = StyleKitResizedRect(static_cast<B>(c.behavior), c.rect, c.target);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9) << c.what;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.what;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.what;
    }
}

TEST(StyleKitResizedRect, ButtonBoundsGiveTheDocumentedBands) {
    const Rect r = StyleKitResizedRect(B::AspectFit, {0, 0, 192, 88}, {0, 0, 88, 44});
    EXPECT_NEAR(r.height(), 40.33, 0.005);
    EXPECT_NEAR(r.y(), 1.83, 0.005);
}

TEST(StyleKitResizedRect, DegenerateCanvasNeverYieldsNaN) {
    const Rect r = StyleKitResizedRect(B::AspectFit, {0, 0, 0, 0}, {0, 0, 50, 50});
    // Dividing 50 by a zero side gives infinity, and infinity times zero is NaN, so a zero canvas
    // needs its own handling.
    EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.width()) && std::isfinite(r.height()));
}

TEST(DrawingFrame, ShadowScaleFollowsTheSmallerFactor) {
    auto ctx = platform::GraphicsContext::createBitmap(10, 10);
    platform::pushCurrentContext(ctx.get());
    {
        stylekit::DrawingFrame f({0, 0, 96, 88}, B::AspectFit, 192, 88);
        EXPECT_DOUBLE_EQ(f.shadowScale(), 0.5);
    }
    {
        // Stretch scales the axes by 0.5 and 1, yet the single shadow factor is still the smaller.
        // The braces destroy each frame while its context is still current.
        stylekit::DrawingFrame f({0, 0, 96, 88}, B::Stretch, 192, 88);
        EXPECT_DOUBLE_EQ(f.shadowScale(), 0.5);
    }
    platform::popCurrentContext();
}

TEST(DrawingFrame, WithoutAContextNothingIsDrawn) {
    // Stops the test here if an earlier one left its context pushed.
    ASSERT_EQ(platform::currentContext(), nullptr);
    stylekit::DrawingFrame f({0, 0, 192, 88}, B::Stretch, 192, 88);
    EXPECT_FALSE(static_cast<bool>(f));
    StyleKitMenu::drawMainMenu();  // must not crash
}

TEST(DrawingFrame, FramesWithoutFiniteValuesDrawNothing) {
    const double nan = std::nan(""), inf = INFINITY;
    auto ctx = platform::GraphicsContext::createBitmap(50, 50);
    platform::pushCurrentContext(ctx.get());
    for (const platform::Rect& frame :
         {platform::Rect{nan, 0, 10, 10}, platform::Rect{0, 0, inf, 10}, platform::Rect{0, 0, 10, -inf}}) {
        stylekit::DrawingFrame f(frame, B::AspectFit, 192, 88);
        EXPECT_FALSE(static_cast<bool>(f));
        StyleKitMenu::drawHintMenuWithFrame(frame, B::AspectFit, StyleKitMenu::bulbGColor(),
                                            StyleKitMenu::black());
    }
    platform::popCurrentContext();
    int painted = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            painted += ctx->pixelAt(x, y).alpha > 0;
        }
    }
    EXPECT_EQ(painted, 0);
    // A rejected frame must also leave the transform as it was, or later drawing in this context
    // would be shifted or scaled.
    EXPECT_TRUE(ctx->ctm().isIdentity());
}

TEST(Palette, ColoursAreTheNamedValues) {
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(StyleKitMenu::bulbGColor(), (platform::Color{0, 0.541, 0.314, 1}));
    EXPECT_EQ(StyleKitMenu::redealGreen(), (platform::Color{0.059, 0.769, 0.059, 1}));
    EXPECT_EQ(StyleKitMenu::darkGray(), (platform::Color{0.385, 0.385, 0.385, 1}));
    EXPECT_EQ(StyleKitMenu::white(), (platform::Color{1, 1, 1, 1}));
}

}  // namespace
