/*
 * Checks font lookup, text measuring and text drawing by drawing into small bitmaps and reading
 * the pixels back. One group of helpers reduces a bitmap to the bounds of its ink or to a count of
 * dark pixels, and the tests compare those figures with measured widths, line heights or earlier
 * counts. Results therefore rest on the installed fonts, and tolerances leave room for glyph
 * shapes and smoothing. The failure test takes its counts first, then provokes errors and expects
 * the same counts again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PixelProbe.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {
namespace {

// Bounds of the drawn pixels, both ends inclusive. The empty state is inverted, so the first pixel
// found sets all four bounds and a maxX of -1 means no ink; check any() before using the others.
// The + 1 in midX counts the last column's full width: columns 10 to 19 have their middle at 15.
struct Ink {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    bool any() const { return maxX >= 0; }
    double midX() const { return (minX + maxX + 1) / 2.0; }
};

// Works in pixels, not points, so callers with a scaled context must divide. The 0.3 threshold
// leaves out the faintest edge smoothing.
Ink inkOf(const GraphicsContext& ctx) {
    Ink ink;
    for (int y = 0; y < ctx.pixelHeight(); ++y) {
        for (int x = 0; x < ctx.pixelWidth(); ++x) {
            if (ctx.pixelAt(x, y).alpha > 0.3) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

// A missing face is recorded as a failure, but the system font stands in so that the calling test
// can go on without reading an empty optional.
Font arialBold(double size) {
    auto font = Font::withName("Arial-BoldMT", size);
    EXPECT_TRUE(font.has_value());
    return font ? *font : Font::system(size);
}

TEST(GraphicsFontTest, PostScriptNamesMapToInstalledFaces) {
    struct Case {
        const char* name;
        const char* family;
        bool bold;
    };
    // The font keeps the name it was asked for, while the family and weight are those of the face
    // found: ArialMT still answers to ArialMT but reports Liberation Sans.
    for (const Case& c :
         {Case{"ArialMT", "Liberation Sans", false}, Case{"Arial-BoldMT", "Liberation Sans", true},
          Case{"Futura-CondensedExtraBold", "DejaVu Sans Condensed", true},
          Case{"LiberationSerif-Bold", "Liberation Serif", true}}) {
        const auto font = Font::withName(c.name, 20);
        ASSERT_TRUE(font.has_value()) << c.name;
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        EXPECT_EQ(font->isBold(), c.bold) << c.name;
        EXPECT_EQ(font->name(), c.name);
        EXPECT_EQ(font->pointSize(), 20);
    }
    // A name with no face, a zero size and a NaN size each give no font, whereas the system font
    // always has to exist and replaces a size of -3 with 12.
    EXPECT_FALSE(Font::withName("NoSuchFont-Regular", 12).has_value());
    EXPECT_FALSE(Font::withName("ArialMT", 0).has_value());
    EXPECT_FALSE(Font::withName("ArialMT", NAN).has_value());
    EXPECT_EQ(Font::system(-3).pointSize(), 12);
}

TEST(GraphicsFontTest, CondensedFaceIsNarrowerThanTheRegularBold) {
    const auto condensed = Font::withName("Futura-CondensedExtraBold", 20);
    const auto regular = Font::withName("DejaVuSans-Bold", 20);
    ASSERT_TRUE(condensed && regular);
    const double narrow = measureText("MMMMMMMM", TextAttributes(*condensed), 0).width;
    const double wide = measureText("MMMMMMMM", TextAttributes(*regular), 0).width;
    // If both names led to the same face the widths would be equal, so the 5 percent margin
    // catches that too.
    EXPECT_LT(narrow, wide * 0.95);
}

TEST(GraphicsFontTest, MetricsScaleWithTheSize) {
    const Font font = arialBold(100);
    EXPECT_NEAR(font.ascender(), 90.5, 3);
    EXPECT_NEAR(font.descender(), -21.2, 3);
    // The descender is negative, so subtracting it adds the depth below the baseline: about 90.5 +
    // 21.2 = 111.7 at size 100, with no extra gap between lines.
    EXPECT_DOUBLE_EQ(font.lineHeight(), font.ascender() - font.descender());
    const Font small = font.withSize(10);
    EXPECT_EQ(small.pointSize(), 10);
    EXPECT_EQ(small.familyName(), font.familyName());
    EXPECT_NEAR(small.ascender(), font.ascender() / 10, 0.01);
}

TEST(GraphicsTextTest, MeasuredHeightGrowsWithWrappedLines) {
    const TextAttributes attrs(arialBold(20));
    const double line = attrs.font.lineHeight();
    EXPECT_NEAR(measureTextHeight("Play", attrs, 200), line, 1);
    // At 60 points wide each of the three words takes a line of its own.
    EXPECT_NEAR(measureTextHeight("Play again now", attrs, 60), 3 * line, 1.5);
    // Empty text has no height at all, not the height of one blank line.
    EXPECT_EQ(measureTextHeight("", attrs, 100), 0);
    // A word wider than the box breaks between characters.
    const Size word = measureText("WWWWWWWWWWWW", attrs, 50);
    EXPECT_LE(word.width, 50);
    // More than 2.5 line heights means at least three lines, so the word really was broken up.
    EXPECT_GT(word.height, 2.5 * line);
    // Explicit line breaks count; clipping mode never wraps.
    EXPECT_NEAR(measureTextHeight("a\nb", attrs, 200), 2 * line, 1);
    TextAttributes clip = attrs;
    clip.lineBreak = LineBreakMode::Clip;
    // The same text and width gave three lines above, so only the mode makes the difference.
    EXPECT_NEAR(measureTextHeight("Play again now", clip, 60), line, 1);
    // Bytes that are not UTF-8 are shown as replacement characters, not refused.
    EXPECT_NEAR(measureTextHeight("ok \xff\xfe", attrs, 200), line, 1);
}

TEST(GraphicsTextTest, AlignmentPlacesLinesInTheBox) {
    // Where the middle of the ink lands in a 200 point box, given the text's width w.
    struct Case {
        TextAlignment alignment;
        double (*expectedMid)(double w);
    };
    // For a text 30 points wide the expected middles are 15, 100 and 185.
    const Case cases[] = {{TextAlignment::Left, [](double w) { return w / 2; }},
                          {TextAlignment::Center, [](double) { return 100.0; }},
                          {TextAlignment::Right, [](double w) { return 200 - w / 2; }}};
    for (const Case& c : cases) {
        // Alignment has to hold in clipping mode too, where the box width does not wrap the text.
        for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::Clip}) {
            auto ctx = GraphicsContext::createBitmap(200, 40);
            const TextAttributes attrs(arialBold(20), Color::black(), c.alignment, mode);
            // A width of 0 sets no wrapping limit, so this is the natural width of the line.
            const double width = measureText("HH", attrs, 0).width;
            ctx->drawText("HH", {0, 0, 200, 40}, attrs);
            const Ink ink = inkOf(*ctx);
            ASSERT_TRUE(ink.any());
            // The measured width includes the blank margins beside the glyphs and the ink does
            // not, hence the 2.5 pixels of slack.
            EXPECT_NEAR(ink.midX(), c.expectedMid(width), 2.5)
                << "alignment " << static_cast<int>(c.alignment) << " mode " << static_cast<int>(mode);
        }
    }
}

TEST(GraphicsTextTest, TextIsClippedToItsRectAndTakesItsColour) {
    auto ctx = GraphicsContext::createBitmap(100, 100);
    const TextAttributes attrs(arialBold(20), Color::rgba(0, 0, 1));
    const double line = attrs.font.lineHeight();
    // The text needs several lines at this width but the box is one line high, so without the clip
    // the later lines would leave ink below it.
    ctx->drawText("One two three four five six", {0, 10, 100, line}, attrs);
    const Ink ink = inkOf(*ctx);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.minY, 10);
    EXPECT_LT(ink.maxY, 10 + line + 1);

    // Without a colour the text takes the fill colour.
    auto filled = GraphicsContext::createBitmap(40, 30);
    filled->setFillColor(Color::rgba(1, 0, 0));
    filled->drawText("I", {0, 0, 40, 30}, TextAttributes(arialBold(30)));
    const Ink stem = inkOf(*filled);
    ASSERT_TRUE(stem.any());
    EXPECT_TRUE(platform::testing::pixelNear(filled->pixelAt(static_cast<int>(stem.midX()), 15),
                                             Color::rgba(1, 0, 0)));
}

TEST(GraphicsTextTest, LayoutDoesNotChangeWithTheContentsScale) {
    const TextAttributes attrs(arialBold(13), Color::black());
    const char* text = "Winnable deals and a long label that wraps";
    auto small = GraphicsContext::createBitmap(120, 80, 1);
    // Three times the pixels at scale 3 is the same 120 by 80 points, so both calls use the same
    // box.
    auto large = GraphicsContext::createBitmap(360, 240, 3);
    small->drawText(text, {0, 0, 120, 80}, attrs);
    large->drawText(text, {0, 0, 120, 80}, attrs);
    const Ink a = inkOf(*small);
    const Ink b = inkOf(*large);
    ASSERT_TRUE(a.any() && b.any());
    // Dividing by 3 brings the pixels back to points. A line broken at another word would move the
    // right or bottom edge by more than the tolerance.
    EXPECT_NEAR(b.maxX / 3.0, a.maxX, 1.5);
    EXPECT_NEAR(b.maxY / 3.0, a.maxY, 1.5);
}

// The count serves as a fingerprint of a drawing: the failure test compares counts for exact
// equality.
int darkPixels(const GraphicsContext& ctx) {
    int n = 0;
    for (int y = 0; y < ctx.pixelHeight(); ++y) {
        for (int x = 0; x < ctx.pixelWidth(); ++x) {
            n += ctx.pixelAt(x, y).alpha > 0.5 ? 1 : 0;
        }
    }
    return n;
}

// The regular and bold system faces at sizes from 8 to 30 points, each in a context of its own (or
// all in `shared`): the dark pixels of each.
std::vector<int> inkAtEverySize(GraphicsContext* shared = nullptr) {
    // Holds eight counts in a fixed order, regular 8, 12, 19, 30 and then bold, so two results can
    // be compared as whole vectors.
    std::vector<int> ink;
    for (bool bold : {false, true}) {
        for (int size : {8, 12, 19, 30}) {
            const TextAttributes attrs(bold ? Font::boldSystem(size) : Font::system(size), Color::black());
            auto own = GraphicsContext::createBitmap(120, 40);
            GraphicsContext& ctx = shared ? *shared : *own;
            // A shared context still holds the previous text, which would be counted again without
            // this.
            ctx.clearRect({0, 0, 120, 40});
            ctx.drawText("Klondike", {0, 0, 120, 40}, attrs);
            ink.push_back(darkPixels(ctx));
        }
    }
    return ink;
}

// A text call that fails (glyphs larger than the font library takes, or a failure inside it)
// loses its own drawing only: every face at every size draws as before, in the context of the
// failure and in new ones. (Cairo used to keep the regular face in error after one such call, and
// every later text in it drew nothing for the rest of the process.)
TEST(GraphicsTextTest, AFailedTextCallLosesOnlyItself) {
    const std::vector<int> before = inkAtEverySize();
    // Blank drawings would also compare equal later, so the baseline must show real ink first.
    ASSERT_TRUE(std::all_of(before.begin(), before.end(), [](int n) { return n > 20; }));
    struct Case {
        const char* what;
        std::function<void(GraphicsContext&)> fail;
        const char* reason;
    };
    const TextAttributes plain(Font::system(12), Color::black());
    const std::vector<Case> cases = {
        {"a scale of 1e4",
         [&](GraphicsContext& ctx) {
             // 12 points times 1e4 gives the 1.2e+05 pixels named in the expected reason.
             ctx.scale(1e4, 1e4);
             ctx.drawText("Klondike", {0, 0, 1, 1}, plain);
         },
         "glyphs of 1.2e+05 pixels"},
        {"a turned and stretched transform",
         [&](GraphicsContext& ctx) {
             // The stretch along one axis decides the size: 30 points times 2000 is 6e+04 pixels,
             // and the turn does not hide it.
             ctx.rotate(0.5);
             ctx.scale(1, 2000);
             ctx.drawText("Klondike", {0, 0, 10, 10}, TextAttributes(Font::system(30), Color::black()));
         },
         "glyphs of 6e+04 pixels"},
        {"a failure inside the libraries", [](GraphicsContext& ctx) { ctx.injectTextFailureForTesting(); },
         "text failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = GraphicsContext::createBitmap(120, 40);
        // The cases change the transform, so it is saved here and restored before the same context
        // is used for the ink check.
        ctx->save();
        c.fail(*ctx);
        ctx->restore();
        // The failure is counted and its reason kept, yet the context as a whole does not go into
        // the failed state.
        EXPECT_EQ(ctx->failureCount(), 1);
        EXPECT_FALSE(ctx->failed());
        EXPECT_NE(ctx->lastFailure().find(c.reason), std::string::npos) << ctx->lastFailure();
        EXPECT_EQ(inkAtEverySize(ctx.get()), before) << "in the context of the failure";
        EXPECT_EQ(inkAtEverySize(), before) << "in new contexts";
    }
}

// Text just inside the glyph limit is drawn (a corner of a huge glyph fills the box).
TEST(GraphicsTextTest, TextJustInsideTheGlyphLimitDraws) {
    auto ctx = GraphicsContext::createBitmap(40, 40);
    // 10 points times 3000 is 30000 pixels, which is accepted, while the 60000 of the test above
    // is refused.
    ctx->scale(3000, 3000);
    ctx->drawText("\u2588", {0, 0, 1, 1}, TextAttributes(Font::boldSystem(10), Color::black()));
    EXPECT_EQ(ctx->failureCount(), 0) << ctx->lastFailure();
    EXPECT_GT(darkPixels(*ctx), 0);
}

}  // namespace
}  // namespace platform
