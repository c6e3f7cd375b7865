#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "PixelProbe.h"

namespace platform {
namespace {

constexpr Color kRed = Color::rgba(1, 0, 0);
constexpr Color kBlue = Color::rgba(0, 0, 1);
constexpr Color kGreen = Color::rgba(0, 1, 0);
constexpr Color kClear = Color::clear();

std::unique_ptr<GraphicsContext> bitmap(int w, int h, double scale = 1) {
    auto ctx = GraphicsContext::createBitmap(w, h, scale);
    EXPECT_EQ(ctx->pixelWidth(), w);
    return ctx;
}

TEST(GraphicsContextTest, ContentsScaleMapsPointsToPixels) {
    auto ctx = bitmap(40, 20, 2);
    EXPECT_EQ(ctx->size(), (Size{20, 10}));
    ctx->setFillColor(kRed);
    ctx->fillRect({5, 0, 5, 5});
    EXPECT_PIXEL(*ctx, 10, 2, kRed);
    EXPECT_PIXEL(*ctx, 19, 9, kRed);
    EXPECT_PIXEL(*ctx, 9, 2, kClear);
    EXPECT_PIXEL(*ctx, 20, 2, kClear);
}

TEST(GraphicsContextTest, SaveAndRestoreCoverTransformClipAlphaAndColours) {
    auto ctx = bitmap(40, 10);
    ctx->setFillColor(kRed);
    ctx->save();
    ctx->translate(20, 0);
    ctx->clipToRect({0, 0, 5, 10});
    ctx->setAlpha(0.5);
    ctx->setFillColor(kBlue);
    ctx->fillRect({0, 0, 10, 10});  // clipped to x 20..25 of the bitmap
    ctx->restore();
    EXPECT_PIXEL(*ctx, 22, 5, kBlue.withAlpha(0.5));
    EXPECT_PIXEL(*ctx, 27, 5, kClear);
    ctx->fillRect({0, 0, 10, 10});
    EXPECT_PIXEL(*ctx, 5, 5, kRed);
    EXPECT_EQ(ctx->alpha(), 1);
    EXPECT_TRUE(ctx->ctm().isIdentity());
    ctx->restore();  // unbalanced: ignored
    ctx->fillRect({30, 0, 10, 10});
    EXPECT_PIXEL(*ctx, 35, 5, kRed);
}

TEST(GraphicsContextTest, FlipsAndRotationsMoveDrawing) {
    auto ctx = bitmap(40, 40);
    ctx->setFillColor(kRed);
    ctx->save();
    ctx->translate(0, 40);
    ctx->scale(1, -1);  // y up
    ctx->fillRect({0, 0, 10, 10});
    ctx->restore();
    EXPECT_PIXEL(*ctx, 5, 35, kRed);
    EXPECT_PIXEL(*ctx, 5, 5, kClear);
    ctx->save();
    ctx->translate(20, 20);
    ctx->rotate(std::numbers::pi / 2);  // x axis now points down
    ctx->setFillColor(kBlue);
    ctx->fillRect({2, 0, 10, 4});
    ctx->restore();
    EXPECT_PIXEL(*ctx, 18, 27, kBlue);
    EXPECT_PIXEL(*ctx, 22, 27, kClear);
}

TEST(GraphicsContextTest, FillRulesAndPathClips) {
    // Two squares wound the same way: non-zero fills the inner one, even-odd leaves a hole.
    Path nested = Path::rect({0, 0, 20, 20});
    nested.addRect({5, 5, 10, 10});
    auto ctx = bitmap(50, 20);
    ctx->setFillColor(kRed);
    ctx->fillPath(nested, FillRule::NonZero);
    nested.applyTransform(AffineTransform::makeTranslation(25, 0));
    ctx->fillPath(nested, FillRule::EvenOdd);
    EXPECT_PIXEL(*ctx, 10, 10, kRed);
    EXPECT_PIXEL(*ctx, 35, 10, kClear);
    EXPECT_PIXEL(*ctx, 27, 10, kRed);

    // A hole made by an inner subpath running the other way, used as a non-zero clip.
    Path ring;
    ring.moveTo({0, 0});
    ring.addLineTo({20, 0});
    ring.addLineTo({20, 20});
    ring.addLineTo({0, 20});
    ring.close();
    ring.moveTo({5, 5});
    ring.addLineTo({5, 15});
    ring.addLineTo({15, 15});
    ring.addLineTo({15, 5});
    ring.close();
    auto clipped = bitmap(20, 20);
    clipped->clipToPath(ring);
    clipped->setFillColor(kBlue);
    clipped->fillRect({0, 0, 20, 20});
    EXPECT_PIXEL(*clipped, 2, 10, kBlue);
    EXPECT_PIXEL(*clipped, 10, 10, kClear);
}

TEST(GraphicsContextTest, RoundedRectWithHalfSideRadiusIsACircle) {
    auto ctx = bitmap(60, 20);
    ctx->setFillColor(kRed);
    ctx->fillPath(Path::roundedRect({0, 0, 20, 20}, 10));
    ctx->fillPath(Path::roundedRect({20, 0, 20, 20}, 50));  // clamped to 10
    ctx->fillPath(Path::roundedRect({40, 0, 20, 20}, 3));
    for (int x0 : {0, 20}) {
        EXPECT_PIXEL(*ctx, x0 + 1, 1, kClear);
        EXPECT_PIXEL(*ctx, x0 + 2, 17, kClear);
        EXPECT_PIXEL(*ctx, x0 + 10, 1, kRed);
        EXPECT_PIXEL(*ctx, x0 + 1, 10, kRed);
    }
    EXPECT_PIXEL_TOL(*ctx, 40, 0, kClear, 0.05);
    EXPECT_PIXEL(*ctx, 42, 2, kRed);
}

TEST(GraphicsContextTest, StrokeStyleWidthCapsAndDashes) {
    auto ctx = bitmap(60, 30);
    ctx->setStrokeColor(kRed);
    Path line;
    line.moveTo({10, 5});
    line.addLineTo({50, 5});
    line.setLineWidth(4);
    line.setLineCap(LineCap::Round);
    pushCurrentContext(ctx.get());
    line.stroke();
    popCurrentContext();
    EXPECT_PIXEL(*ctx, 30, 4, kRed);
    EXPECT_PIXEL(*ctx, 30, 8, kClear);
    EXPECT_PIXEL(*ctx, 9, 5, kRed);  // the round cap reaches past the end point

    // The context's own style: dash 10 on, 10 off, starting 5 into the pattern.
    ctx->setLineWidth(4);
    ctx->setLineDash({10, 10}, 5);
    Path dashed;
    dashed.moveTo({0, 20});
    dashed.addLineTo({60, 20});
    ctx->strokePath(dashed);
    EXPECT_PIXEL(*ctx, 2, 20, kRed);
    EXPECT_PIXEL(*ctx, 10, 20, kClear);
    EXPECT_PIXEL(*ctx, 20, 20, kRed);
    EXPECT_PIXEL(*ctx, 30, 20, kClear);

    // A dash pattern of zeros or negatives draws a solid line and does not break the context.
    ctx->setLineDash({0, -1}, 0);
    Path solid;
    solid.moveTo({0, 27});
    solid.addLineTo({60, 27});
    ctx->strokePath(solid);
    EXPECT_PIXEL(*ctx, 10, 27, kRed);
}

struct GradientCase {
    const char* name;
    unsigned options;
    Color before;
    Color after;
};

class GraphicsGradientExtendTest : public ::testing::TestWithParam<GradientCase> {};

TEST_P(GraphicsGradientExtendTest, LinearGradientExtendsOnlyWhereAsked) {
    const GradientCase& c = GetParam();
    auto ctx = bitmap(100, 10);
    const Gradient g({kRed, kBlue}, {0, 1});
    ctx->drawLinearGradient(g, {25, 0}, {75, 0}, c.options);
    EXPECT_PIXEL(*ctx, 10, 5, c.before);
    EXPECT_PIXEL(*ctx, 90, 5, c.after);
    EXPECT_PIXEL_TOL(*ctx, 50, 5, Color::rgba(0.5, 0, 0.5), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Options, GraphicsGradientExtendTest,
                         ::testing::Values(GradientCase{"None", 0, kClear, kClear},
                                           GradientCase{"Both", kGradientExtendBoth, kRed, kBlue},
                                           GradientCase{"BeforeStart", kGradientDrawsBeforeStart, kRed,
                                                        kClear},
                                           GradientCase{"AfterEnd", kGradientDrawsAfterEnd, kClear, kBlue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsContextTest, GradientsPaintTheClipWithThreeStops) {
    auto ctx = bitmap(100, 20);
    ctx->clipToRect({0, 0, 100, 10});
    const Gradient g({{0, kRed}, {0.5, kGreen}, {1, kBlue}});
    ctx->drawLinearGradient(g, {0, 0}, {100, 0}, kGradientExtendBoth);
    EXPECT_PIXEL_TOL(*ctx, 50, 5, kGreen, 0.03);
    EXPECT_PIXEL(*ctx, 50, 15, kClear);

    // Radial: inside the start circle is the first colour only when extended.
    auto radial = bitmap(40, 40);
    radial->drawRadialGradient(Gradient({kRed, kBlue}, {}), {20, 20}, 5, {20, 20}, 15, 0);
    EXPECT_PIXEL(*radial, 20, 20, kClear);
    EXPECT_PIXEL_TOL(*radial, 30, 20, Color::rgba(0.5, 0, 0.5), 0.06);
    EXPECT_PIXEL(*radial, 38, 38, kClear);
    radial->drawRadialGradient(Gradient({kRed, kBlue}, {}), {20, 20}, 5, {20, 20}, 15, kGradientExtendBoth);
    EXPECT_PIXEL(*radial, 20, 20, kRed);
    EXPECT_PIXEL(*radial, 38, 38, kBlue);
}

TEST(GraphicsContextTest, GlobalAlphaAppliesToEveryOperation) {
    auto ctx = bitmap(60, 10);
    ctx->setAlpha(0.5);
    ctx->setFillColor(kRed.withAlpha(0.5));
    ctx->fillRect({0, 0, 10, 10});
    ctx->drawLinearGradient(Gradient({kBlue, kBlue}, {}), {0, 0}, {1, 0}, kGradientExtendBoth);
    EXPECT_PIXEL(*ctx, 20, 5, kBlue.withAlpha(0.5));
    auto tile = bitmap(2, 2);
    tile->setFillColor(kGreen);
    tile->fillRect({0, 0, 2, 2});
    ctx->clearRect({30, 0, 30, 10});
    ctx->drawImage(tile->makeImage(), {30, 0, 10, 10});
    EXPECT_PIXEL(*ctx, 35, 5, kGreen.withAlpha(0.5));
    ctx->clearRect({0, 0, 10, 10});
    ctx->fillRect({0, 0, 10, 10});
    EXPECT_PIXEL(*ctx, 5, 5, kRed.withAlpha(0.25));
}

TEST(GraphicsContextTest, TransparencyLayerCompositesTheGroupOnceUnderAlpha) {
    auto ctx = bitmap(40, 10);
    ctx->setAlpha(0.5);
    ctx->beginTransparencyLayer();
    EXPECT_EQ(ctx->alpha(), 1);
    ctx->setFillColor(kRed);
    ctx->fillRect({0, 0, 20, 10});
    ctx->setFillColor(kBlue);
    ctx->fillRect({10, 0, 20, 10});
    ctx->endTransparencyLayer();
    EXPECT_EQ(ctx->alpha(), 0.5);
    EXPECT_PIXEL(*ctx, 5, 5, kRed.withAlpha(0.5));
    // Blue covers red inside the group; the group as a whole is half transparent.
    EXPECT_PIXEL(*ctx, 15, 5, kBlue.withAlpha(0.5));
    EXPECT_PIXEL(*ctx, 35, 5, kClear);

    // Nested groups multiply their alphas.
    auto nested = bitmap(10, 10);
    nested->setAlpha(0.5);
    nested->beginTransparencyLayer();
    nested->setAlpha(0.5);
    nested->beginTransparencyLayer();
    nested->setFillColor(kGreen);
    nested->fillRect({0, 0, 10, 10});
    nested->endTransparencyLayer();
    nested->endTransparencyLayer();
    EXPECT_PIXEL(*nested, 5, 5, kGreen.withAlpha(0.25));
    nested->endTransparencyLayer();  // unbalanced: ignored
}

TEST(GraphicsContextTest, ShadowOffsetIsInBitmapPointsWhateverTheTransform) {
    // Bitmap at scale 2, drawing scaled by 3 and flipped: the shadow still moves 5 points
    // right and 3 down, i.e. 10 and 6 pixels.
    auto ctx = bitmap(100, 60, 2);
    ctx->translate(0, 30);
    ctx->scale(3, -3);
    ctx->setShadow({5, 3}, 0, Color::black());
    ctx->setFillColor(kRed);
    ctx->fillRect({2, 2, 4, 4});  // points 6..18 x, 12..24 y; pixels 12..36, 24..48
    EXPECT_PIXEL(*ctx, 20, 30, kRed);
    EXPECT_PIXEL(*ctx, 42, 30, Color::black());  // past the fill, within its shadow
    EXPECT_PIXEL(*ctx, 30, 52, Color::black());
    EXPECT_PIXEL(*ctx, 47, 30, kClear);
    EXPECT_PIXEL(*ctx, 20, 56, kClear);
    EXPECT_PIXEL(*ctx, 15, 20, kClear);
}

TEST(GraphicsContextTest, ShadowBlurSpreadsAndUsesTheColourAlpha) {
    auto ctx = bitmap(80, 40);
    ctx->setShadow({20, 0}, 6, Color::black().withAlpha(0.5));
    ctx->setFillColor(kRed);
    ctx->fillRect({10, 10, 20, 20});
    EXPECT_PIXEL(*ctx, 40, 20, Color::black().withAlpha(0.5));  // middle of the shadow
    const Color edge = ctx->pixelAt(50, 20);                    // on the shadow's edge
    EXPECT_NEAR(edge.alpha, 0.25, 0.06);
    EXPECT_GT(ctx->pixelAt(53, 20).alpha, 0.02);  // blur reaches past the edge
    EXPECT_PIXEL(*ctx, 60, 20, kClear);
    ctx->clearShadow();
    ctx->fillRect({40, 0, 10, 5});
    EXPECT_PIXEL(*ctx, 55, 2, kClear);
}

TEST(GraphicsContextTest, ShadowOfTransparencyLayerIsNotCutByAClipSetInside) {
    auto ctx = bitmap(80, 30);
    ctx->setShadow({30, 0}, 0, Color::black());
    ctx->beginTransparencyLayer();
    ctx->clipToRect({0, 0, 20, 20});
    ctx->setFillColor(kRed);
    ctx->fillRect({0, 0, 40, 30});  // cut to 20 x 20 by the inner clip
    ctx->endTransparencyLayer();
    EXPECT_PIXEL(*ctx, 10, 10, kRed);
    EXPECT_PIXEL(*ctx, 25, 10, kClear);
    EXPECT_PIXEL(*ctx, 40, 10, Color::black());  // shadow lies outside the inner clip
    EXPECT_PIXEL(*ctx, 10, 25, kClear);
    // The inner clip and colour ended with the layer.
    EXPECT_EQ(ctx->fillColor(), Color::black());
    ctx->clearShadow();
    ctx->setFillColor(kRed);
    ctx->fillRect({60, 20, 10, 10});
    EXPECT_PIXEL(*ctx, 65, 25, kRed);
}

TEST(GraphicsContextTest, OverlayBlendFollowsTheBackdrop) {
    // overlay(backdrop b, source s) = b <= 0.5 ? 2sb : 1 - 2(1 - s)(1 - b)
    auto ctx = bitmap(20, 10);
    ctx->setFillColor(Color::gray(0.25));
    ctx->fillRect({0, 0, 10, 10});
    ctx->setFillColor(Color::gray(0.75));
    ctx->fillRect({10, 0, 10, 10});
    ctx->setBlendMode(BlendMode::Overlay);
    ctx->setFillColor(Color::rgba(0.8, 0.2, 0.5));
    ctx->fillRect({0, 0, 20, 10});
    EXPECT_PIXEL(*ctx, 5, 5, Color::rgba(0.4, 0.1, 0.25));
    EXPECT_PIXEL(*ctx, 15, 5, Color::rgba(0.9, 0.6, 0.75));
    EXPECT_EQ(blendModeFromCode(3), BlendMode::Overlay);
    EXPECT_EQ(blendModeFromCode(19), BlendMode::SourceOut);
    EXPECT_FALSE(blendModeFromCode(99).has_value());
}

TEST(GraphicsContextTest, InnerShadowBySourceOutStaysInsideTheShape) {
    // The artwork's inner shadow: a layer at the shadow's alpha holding a source-out
    // group of the shape that casts an opaque shadow.
    auto ctx = bitmap(40, 40);
    ctx->setFillColor(kGreen);
    ctx->fillRect({0, 0, 40, 40});
    const Rect shape{10, 10, 20, 20};
    ctx->save();
    ctx->clipToRect(shape);
    ctx->setAlpha(0.5);
    ctx->beginTransparencyLayer();
    ctx->setShadow({0, 5}, 0, Color::black());
    ctx->setBlendMode(BlendMode::SourceOut);
    ctx->beginTransparencyLayer();
    ctx->setFillColor(Color::black());
    ctx->fillRect(shape);
    ctx->endTransparencyLayer();
    ctx->endTransparencyLayer();
    ctx->restore();
    const Color halfDark = Color::rgba(0, 0.5, 0);
    EXPECT_PIXEL(*ctx, 20, 12, halfDark);  // the band the shadow leaves uncovered at the top
    EXPECT_PIXEL(*ctx, 20, 20, kGreen);
    EXPECT_PIXEL(*ctx, 20, 28, kGreen);
    EXPECT_PIXEL(*ctx, 20, 35, kGreen);  // nothing leaks out below the shape
}

TEST(GraphicsContextTest, SingularTransformDrawsNothingAndLeavesTheContextUsable) {
    auto ctx = bitmap(20, 10);
    ctx->setFillColor(kRed);
    ctx->save();
    ctx->scale(0, 1);
    ctx->fillRect({0, 0, 20, 10});
    ctx->clipToRect({0, 0, 1, 1});
    ctx->translate(5, 5);
    ctx->drawLinearGradient(Gradient({kBlue, kBlue}, {}), {0, 0}, {1, 0}, kGradientExtendBoth);
    ctx->drawText("x", {0, 0, 10, 10}, {});
    ctx->restore();
    EXPECT_PIXEL(*ctx, 5, 5, kClear);
    ctx->concatCTM({1, 2, 2, 4, 0, 0});  // squashed onto a line, no save to go back to
    ctx->fillRect({0, 0, 20, 10});
    EXPECT_PIXEL(*ctx, 0, 0, kClear);
    ctx->save();
    ctx->restore();
    ctx->beginTransparencyLayer();
    ctx->endTransparencyLayer();
    EXPECT_PIXEL(*ctx, 5, 5, kClear);

    // A new transform after a restore draws again.
    auto again = bitmap(20, 10);
    again->save();
    again->scale(1, 0);
    again->restore();
    again->setFillColor(kRed);
    again->fillRect({0, 0, 20, 10});
    EXPECT_PIXEL(*again, 5, 5, kRed);
}

TEST(GraphicsContextTest, CurrentContextStackNestsAndDrawingWithoutOneDoesNothing) {
    EXPECT_EQ(currentContext(), nullptr);
    Path::rect({0, 0, 5, 5}).fill();  // no context: nothing happens
    kRed.setFill();
    popCurrentContext();  // empty stack: ignored
    auto outer = bitmap(10, 10);
    auto inner = bitmap(10, 10);
    pushCurrentContext(outer.get());
    pushCurrentContext(inner.get());
    EXPECT_EQ(currentContext(), inner.get());
    kBlue.setFill();
    Path::rect({0, 0, 5, 5}).fill();
    popCurrentContext();
    EXPECT_EQ(currentContext(), outer.get());
    kRed.setFill();
    Path::rect({0, 0, 5, 5}).fill();
    popCurrentContext();
    EXPECT_EQ(currentContext(), nullptr);
    EXPECT_PIXEL(*inner, 2, 2, kBlue);
    EXPECT_PIXEL(*outer, 2, 2, kRed);
}

TEST(GraphicsContextTest, EmptyOrOversizedBitmapAcceptsCallsAndDrawsNothing) {
    for (auto [w, h] : {std::pair{0, 10}, std::pair{-5, 10}, std::pair{20000, 10}}) {
        auto ctx = GraphicsContext::createBitmap(w, h, 2);
        ctx->save();
        ctx->setShadow({1, 1}, 2);
        ctx->beginTransparencyLayer();
        ctx->fillRect({0, 0, 10, 10});
        ctx->endTransparencyLayer();
        ctx->restore();
        EXPECT_TRUE(ctx->makeImage().isNull());
        EXPECT_TRUE(ctx->takeImage().isNull());
        EXPECT_EQ(ctx->pixelAt(0, 0), kClear);
    }
}

// The bitmap handed on as the image holds what a copy would (a fresh bitmap is transparent
// where nothing was drawn, and an unfinished transparency layer is left out); the context
// then draws nothing and hands on nothing more.
TEST(GraphicsContextTest, TakenImageMatchesACopyAndFinishesTheContext) {
    auto ctx = bitmap(30, 20, 2);
    ctx->setFillColor(kRed);
    ctx->fillRect({1, 1, 5, 5});
    ctx->setFillColor(kGreen.withAlpha(0.5));
    ctx->fillRect({10, 1, 2, 2});
    ctx->beginTransparencyLayer();
    ctx->setFillColor(kBlue);
    ctx->fillRect({0, 0, 15, 10});
    const Image copy = ctx->makeImage();
    const Image taken = ctx->takeImage();
    ASSERT_FALSE(taken.isNull());
    EXPECT_EQ(taken.pixelWidth(), 30);
    EXPECT_EQ(taken.pixelHeight(), 20);
    EXPECT_DOUBLE_EQ(taken.scale(), 2);
    EXPECT_EQ(taken.contentHash(), copy.contentHash());
    EXPECT_EQ(taken.pixelAt(4, 4), kRed);
    EXPECT_EQ(taken.pixelAt(20, 15), kClear);

    EXPECT_EQ(ctx->pixelWidth(), 0);
    ctx->endTransparencyLayer();
    ctx->fillRect({0, 0, 15, 10});
    EXPECT_TRUE(ctx->takeImage().isNull());
    EXPECT_TRUE(ctx->makeImage().isNull());
    EXPECT_EQ(taken.contentHash(), copy.contentHash()) << "drawing after the hand-on changes nothing";
}

// A bitmap made again from an image draws on over its pixels: on the image's own buffer when the
// caller let the last holder go, on a copy while anyone else holds it (an image never changes).
TEST(GraphicsContextTest, BitmapFromAnImageTakesItsPixelsOnlyFromTheLastHolder) {
    auto first = bitmap(30, 20, 2);
    first->setFillColor(kRed);
    first->fillRect({0, 0, 5, 10});
    Image image = first->takeImage();
    const Image kept = image;
    const uint64_t hash = kept.contentHash();

    auto copied = GraphicsContext::createBitmap(std::move(image));
    EXPECT_TRUE(image.isNull());
    ASSERT_EQ(copied->pixelWidth(), 30);
    EXPECT_DOUBLE_EQ(copied->contentsScale(), 2);
    EXPECT_NE(copied->bitmapPixels(), kept.data()) << "drew on pixels someone else holds";
    copied->setFillColor(kBlue);
    copied->fillRect({5, 0, 5, 10});
    EXPECT_PIXEL(*copied, 2, 2, kRed);
    EXPECT_PIXEL(*copied, 12, 2, kBlue);
    EXPECT_PIXEL(*copied, 22, 2, kClear);
    EXPECT_EQ(kept.contentHash(), hash);

    Image last = copied->takeImage();
    const uint32_t* pixels = last.data();
    auto reused = GraphicsContext::createBitmap(std::move(last));
    EXPECT_EQ(reused->bitmapPixels(), pixels) << "the last holder's pixels were copied";
    reused->setFillColor(kGreen);
    reused->fillRect({10, 0, 5, 10});
    EXPECT_PIXEL(*reused, 2, 2, kRed);
    EXPECT_PIXEL(*reused, 12, 2, kBlue);
    EXPECT_PIXEL(*reused, 22, 2, kGreen);

    EXPECT_EQ(GraphicsContext::createBitmap(Image())->pixelWidth(), 0);
}

// A redraw at the same size draws on the last picture's buffer when no one else holds it, always
// starting transparent; a picture someone still holds, or one of another size, is left alone.
TEST(GraphicsContextTest, RedrawReusesOnlyAnUnsharedBufferOfTheSameSizeAndClearsIt) {
    auto first = bitmap(30, 20, 2);
    first->setFillColor(kRed);
    first->fillRect({0, 0, 15, 10});
    Image image = first->takeImage();
    const uint32_t* pixels = image.data();

    auto again = GraphicsContext::createBitmapReusing(std::move(image), 30, 20, 2);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(again->bitmapPixels(), pixels) << "the unshared buffer was not reused";
    EXPECT_DOUBLE_EQ(again->contentsScale(), 2);
    EXPECT_PIXEL(*again, 2, 2, kClear);
    again->setFillColor(kBlue);
    again->fillRect({10, 0, 5, 10});
    EXPECT_PIXEL(*again, 2, 2, kClear);
    EXPECT_PIXEL(*again, 22, 2, kBlue);

    Image drawn = again->takeImage();
    const Image kept = drawn;
    const uint64_t hash = kept.contentHash();
    const uint32_t* keptPixels = kept.data();
    auto beside = GraphicsContext::createBitmapReusing(std::move(drawn), 30, 20, 2);
    EXPECT_NE(beside->bitmapPixels(), keptPixels) << "drew on pixels someone else holds";
    EXPECT_PIXEL(*beside, 22, 2, kClear);
    beside->setFillColor(kGreen);
    beside->fillRect({0, 0, 15, 10});
    EXPECT_EQ(kept.contentHash(), hash);

    Image unshared = beside->takeImage();
    auto larger = GraphicsContext::createBitmapReusing(std::move(unshared), 40, 20, 2);
    EXPECT_TRUE(unshared.isNull());
    ASSERT_EQ(larger->pixelWidth(), 40);
    EXPECT_PIXEL(*larger, 2, 2, kClear);
    EXPECT_PIXEL(*larger, 39, 19, kClear);
    EXPECT_EQ(GraphicsContext::createBitmapReusing(Image(), 0, 5)->pixelWidth(), 0);
}

// A bitmap over the caller's memory draws on it as it is, rows its stride apart, nothing beside
// them; takeImage() answers a copy and leaves the memory drawn. Memory it cannot draw on (a stride
// short of the width, or not whole words; none) is refused: nothing is drawn.
TEST(GraphicsContextTest, ABitmapOverTheCallersMemoryDrawsOnItAsItIs) {
    constexpr uint32_t kPattern = 0x12345678;
    std::vector<uint32_t> memory(12 * 4, kPattern);  // 4 rows of 12 words, the bitmap 8 wide
    auto over = GraphicsContext::createBitmapOver(memory.data() + 2, 8, 4, 12 * 4, 1);
    ASSERT_EQ(over->pixelWidth(), 8);
    EXPECT_EQ(over->bitmapPixels(), memory.data() + 2);
    EXPECT_EQ(over->bitmapStride(), 12 * 4);
    EXPECT_EQ(memory[12 + 3], kPattern) << "cleared";
    over->setFillColor(kRed);
    over->fillRect({0, 0, 8, 4});
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(memory[static_cast<size_t>(y) * 12 + 1], kPattern) << "drawn beside the bitmap";
        EXPECT_EQ(memory[static_cast<size_t>(y) * 12 + 10], kPattern) << "drawn beside the bitmap";
        EXPECT_EQ(memory[static_cast<size_t>(y) * 12 + 2], 0xFFFF0000u);
    }
    const Image copy = over->takeImage();
    ASSERT_EQ(copy.pixelWidth(), 8);
    EXPECT_NE(copy.data(), memory.data() + 2);
    EXPECT_EQ(copy.data()[3 * 8 + 7], 0xFFFF0000u);
    EXPECT_EQ(memory[3 * 12 + 9], 0xFFFF0000u);

    for (const int stride : {7 * 4, 12 * 4 + 2}) {
        SCOPED_TRACE(stride);
        std::fill(memory.begin(), memory.end(), kPattern);
        auto refused = GraphicsContext::createBitmapOver(memory.data(), 8, 4, stride, 1);
        EXPECT_EQ(refused->pixelWidth(), 0);
        refused->setFillColor(kRed);
        refused->fillRect({0, 0, 8, 4});
        EXPECT_EQ(std::count(memory.begin(), memory.end(), kPattern), static_cast<long>(memory.size()));
    }
    EXPECT_EQ(GraphicsContext::createBitmapOver(nullptr, 8, 4, 32)->pixelWidth(), 0);
}

TEST(GraphicsContextTest, NonFiniteInputIsIgnored) {
    auto ctx = bitmap(10, 10);
    Path bad;
    bad.moveTo({0, 0});
    bad.addLineTo({NAN, 5});
    bad.addLineTo({10, 10});
    ctx->fillPath(bad);
    ctx->fillRect({0, 0, INFINITY, 10});
    ctx->setLineWidth(NAN);
    ctx->strokePath(Path::rect({1, 1, 8, 8}));
    ctx->setFillColor(Color::rgba(NAN, 2, -1, 1));
    ctx->fillRect({0, 0, 2, 2});
    EXPECT_PIXEL(*ctx, 1, 1, kGreen);
    ctx->setFillColor(kRed);
    ctx->fillRect({5, 5, 5, 5});
    EXPECT_PIXEL(*ctx, 7, 7, kRed);
}

TEST(GraphicsContextTest, ExtremeValuesDoNotBreakTheContext) {
    auto ctx = bitmap(20, 20);
    ctx->setFillColor(kRed);
    ctx->save();
    ctx->setShadow({1e300, -1e300}, 1e9, Color::black());
    ctx->fillRect({0, 0, 5, 5});
    ctx->setShadow({2, 0}, 1e9, Color::black());  // capped blur: a faint, wide shadow
    ctx->fillRect({0, 0, 5, 5});
    ctx->restore();
    ctx->save();
    ctx->scale(1e200, 1e200);  // overflows to a transform without an inverse
    ctx->fillRect({0, 0, 5, 5});
    ctx->restore();
    ctx->drawText("big", {0, 0, 20, 20}, TextAttributes(Font::system(1e9)));
    EXPECT_EQ(Font::system(1e9).pointSize(), 12);
    ctx->clearRect({0, 0, 20, 20});
    ctx->fillRect({10, 10, 5, 5});
    EXPECT_PIXEL(*ctx, 12, 12, kRed);
}

// A call that puts Cairo in an error state loses its own drawing only: the context goes on with
// the transform, clip, saves and transparency layers in force (a layer's drawing before the
// failure is lost with it), and the failure is counted and described.
TEST(GraphicsContextTest, AFailedCallLosesOnlyItsOwnDrawing) {
    struct Probe {
        int x, y;
        Color expected;
    };
    struct Case {
        const char* where;
        std::function<void(GraphicsContext&)> draw;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"at the top",
         [](GraphicsContext& ctx) {
             ctx.setFillColor(kRed);
             ctx.fillRect({0, 0, 10, 10});
             ctx.injectFailureForTesting();
             ctx.setFillColor(kBlue);
             ctx.fillRect({10, 0, 10, 10});
         },
         {{5, 5, kRed}, {15, 5, kBlue}}},
        {"inside a save with a transform and a clip",
         [](GraphicsContext& ctx) {
             ctx.setFillColor(kRed);
             ctx.save();
             ctx.translate(20, 0);
             ctx.clipToRect({0, 0, 5, 10});
             ctx.injectFailureForTesting();
             ctx.setFillColor(kBlue);
             ctx.fillRect({0, 0, 10, 10});  // clipped to x 20..25 of the bitmap
             ctx.restore();
             ctx.fillRect({0, 0, 10, 10});
         },
         {{22, 5, kBlue}, {27, 5, kClear}, {5, 5, kRed}, {15, 5, kClear}}},
        {"inside a transparency layer",
         [](GraphicsContext& ctx) {
             ctx.setAlpha(0.5);
             ctx.save();
             ctx.clipToRect({0, 0, 30, 10});
             ctx.beginTransparencyLayer();
             ctx.setFillColor(kGreen);
             ctx.fillRect({0, 0, 10, 10});  // lost with the layer's group
             ctx.save();
             ctx.injectFailureForTesting();
             ctx.restore();
             ctx.setFillColor(kBlue);
             ctx.fillRect({10, 0, 30, 10});
             ctx.endTransparencyLayer();
             ctx.restore();
             ctx.setAlpha(1);
             ctx.setFillColor(kRed);
             ctx.fillRect({35, 0, 5, 10});
         },
         {{5, 5, kClear}, {15, 5, kBlue.withAlpha(0.5)}, {32, 5, kClear}, {37, 5, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto ctx = bitmap(40, 10);
        c.draw(*ctx);
        for (const Probe& p : c.probes)
            EXPECT_PIXEL(*ctx, p.x, p.y, p.expected);
        EXPECT_EQ(ctx->failureCount(), 1);
        EXPECT_FALSE(ctx->failed());
        EXPECT_NE(ctx->lastFailure().find("failed: invalid matrix"), std::string::npos) << ctx->lastFailure();
    }
}

}  // namespace
}  // namespace platform
