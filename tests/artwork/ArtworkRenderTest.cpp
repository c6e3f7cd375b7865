// Every artwork drawn for real: context left as found, nothing outside the design boxes, and the
// colours at the points the artwork fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ArtworkTestSupport.h"
#include "artwork/ArtworkCatalog.h"
#include "artwork/Frame.h"
#include "artwork/Shapes.h"
#include "artwork/StyleKitMenu.h"
#include "platform/foundation/Paths.h"

namespace {

using artwork_test::Canvas;
using artwork_test::kClear;
using artwork_test::near;
using B = StyleKitResizingBehavior;
using M = StyleKitMenu;
using platform::Color;

// No picture resources in these tests unless a test installs some.
class ArtworkRender : public ::testing::Test {
  protected:
    void SetUp() override {
        M::setImageProvider([](std::string_view) { return platform::Image(); });
    }
    void TearDown() override { M::setImageProvider(nullptr); }
};

TEST_F(ArtworkRender, EveryFrameFormLeavesTheContextAsItFoundIt) {
    for (const auto& e : artworkCatalog()) {
        Canvas c(300, 200, 1);
        auto& ctx = *c.ctx;
        ctx.translate(7, 9);
        ctx.clipToRect({0, 0, 250, 180});
        ctx.setAlpha(0.9);
        ctx.setFillColor({0.1, 0.2, 0.3, 1});
        ctx.setStrokeColor({0.4, 0.5, 0.6, 1});
        const auto ctm = ctx.ctm();
        const auto clip = ctx.clipBoundingBox();
        stylekit::balance() = {};
        c.draw([&] { e.draw({3, 4, e.width * 0.8, e.height * 0.6}, B::Stretch); });
        EXPECT_EQ(stylekit::balance().saves, 0) << e.name;
        EXPECT_EQ(stylekit::balance().layers, 0) << e.name;
        EXPECT_EQ(ctx.ctm(), ctm) << e.name;
        EXPECT_EQ(ctx.clipBoundingBox(), clip) << e.name;
        EXPECT_DOUBLE_EQ(ctx.alpha(), 0.9) << e.name;
        EXPECT_EQ(ctx.blendMode(), platform::BlendMode::Normal) << e.name;
        EXPECT_EQ(ctx.fillColor(), (Color{0.1, 0.2, 0.3, 1})) << e.name;
        EXPECT_EQ(ctx.strokeColor(), (Color{0.4, 0.5, 0.6, 1})) << e.name;
        // An unclosed transparency layer would swallow this square.
        ctx.setAlpha(1);
        ctx.setFillColor({1, 0, 1, 1});
        ctx.fillRect({230, 160, 10, 10});
        EXPECT_TRUE(near(c.at(7 + 235, 9 + 165), {1, 0, 1, 1})) << e.name;
    }
}

TEST_F(ArtworkRender, EveryFrameFormDrawsOnlyNearItsCanvas) {
    // The artwork's design boxes reach at most a stroke's half width past the canvas.
    const double margin = 12, slack = 2.5;
    for (const auto& e : artworkCatalog()) {
        Canvas c(e.width + 2 * margin, e.height + 2 * margin, 1);
        c.draw([&] { e.draw({margin, margin, e.width, e.height}, B::Stretch); });
        int outside = 0, inside = 0;
        for (int y = 0; y < c.ctx->pixelHeight(); ++y) {
            for (int x = 0; x < c.ctx->pixelWidth(); ++x) {
                if (c.ctx->pixelAt(x, y).alpha < 0.02) {
                    continue;
                }
                const bool in = x + 1 >= margin - slack && x <= margin + e.width + slack &&
                                y + 1 >= margin - slack && y <= margin + e.height + slack;
                (in ? inside : outside) += 1;
            }
        }
        EXPECT_EQ(outside, 0) << e.name;
        EXPECT_GT(inside, 200) << e.name << " drew (almost) nothing";
    }
}

TEST_F(ArtworkRender, ZeroFrameDrawsAtDesignSize) {
    Canvas c(192, 88);
    c.draw([] { M::drawAddPlayerWithFrame({0, 0, 0, 0}, B::AspectFit); });
    EXPECT_TRUE(near(c.at(96.43, 27.57), M::bulbGFilement()));
}

TEST_F(ArtworkRender, AspectFitIntoToolbarButtonScalesAndCentres) {
    // 88 x 44 bounds: factor 88/192, bands of 1.83 above and below.
    const double k = 88.0 / 192;
    Canvas c(88, 44, 4);
    c.draw([] { M::drawAddPlayerWithFrame({0, 0, 88, 44}, B::AspectFit); });
    EXPECT_TRUE(near(c.at(96.43 * k, 1.83 + 27.57 * k), M::bulbGFilement()));
    EXPECT_TRUE(near(c.at(44, 0.8), kClear)) << "band above";
}

TEST_F(ArtworkRender, TallButtonShowsAtHalfSizeInAShortFrame) {
    Canvas c(192, 88);
    c.draw([] { M::drawCallMenuWithFrame({0, 0, 192, 88}, B::AspectFit, std::nullopt); });
    // 96 x 88 centred: bands of 48 on both sides; the gold frame's left edge at 48 + 19/2.
    EXPECT_TRUE(near(c.at(20, 40), kClear));
    EXPECT_TRUE(near(c.at(48 + 9.5, 22), {0.988, 0.875, 0.129, 1}, 0.06));
}

struct Probe {
    const char* artwork;
    double x, y;
    Color expected;
    double tolerance = 0.04;
};

// Colours at points the artwork fixes (design units, drawn at design size).
TEST_F(ArtworkRender, PixelProbes) {
    const Color clear = kClear;
    const Probe probes[] = {
        // main menu: tiles and a suit over red at 80%
        {"drawMainMenuWithFrame", 22, 50, {0.267, 0.267, 0.267, 1}},
        {"drawMainMenuWithFrame", 60, 50, {0.694, 0.302, 0.286, 1}},
        {"drawMainMenuWithFrame", 75.03, 27, {0.789, 0.712, 0.708, 1}},
        {"drawMainMenuWithFrame", 55, 30, clear},
        // PLAY!: the largest star's centre is pale yellow; the P stem from the letter gradient
        {"drawMenuPlayWithFrame", 96.42, 13.22, {1, 1, 0.4, 1}},
        {"drawMenuPlayWithFrame", 24, 70, {0.712, 0.053, 0.099, 1}, 0.05},
        // call: amount box gradient halfway, gold frame, icon
        {"drawCallMenuWithFrame", 25, 44, {0.32, 0.52, 0.12, 1}},
        {"drawCallMenuWithFrame", 19, 44, {0.988, 0.875, 0.129, 1}, 0.06},
        {"drawAllInMenuWithFrame", 25, 44, {0.5, 0.06, 0.1, 1}},
        {"drawRaiseMenuWithFrame", 25, 44, {1, 0.56, 0.04, 1}},
        {"drawFoldMenuWithFrame", 95, 15, {0.650, 0.084, 0.14, 1}},
        {"drawBetMenuWithFrame", 72.3, 40, {1, 0.617, 0.04, 1}},
        {"drawPowerupMenuWithFrame", 25, 30, {0.965, 0.035, 0.305, 1}},
        {"drawSelectMenuWithFrame", 70, 103.7, {0.918, 0.784, 0.259, 1}, 0.08},
        {"drawGameBannerWithFrame", 4.4, 26, {0.904, 0, 0, 0.498}, 0.06},
        {"drawSlotMenuWithFrame", 48, 50, {0.986, 0.178, 0.067, 1}},
        {"drawCheckMenuWithFrame", 95, 25, {0.26, 0.78, 1, 1}},
        {"drawRedealMenuWithFrame", 95, 5, {0.672, 0.463, 0.845, 1}, 0.05},
        {"drawLeaveTableWithFrame", 120, 20, {1, 0.522, 0.04, 1}},
        {"drawAddPlayerWithFrame", 96.43, 27.57, StyleKitMenu::bulbGFilement()},
        {"drawAddPlayerWithFrame", 75, 10, clear},
        {"drawRemovePlayerWithFrame", 96, 27.6, StyleKitMenu::bulbRColor()},
        {"drawRemovePlayerWithFrame", 96, 45, clear},
        // casino sign: star centre, empty emblem without its picture, gold band
        {"drawSelectMenuWithFrame", 84.78, 16.59, {1, 1, 0.4, 1}},
        {"drawSelectMenuWithFrame", 84, 98, clear},
        {"drawPowerupMenuWithFrame", 34.4, 18.5, clear},
        {"drawGameBannerWithFrame", 300, 46, {0.196, 0.196, 0.196, 0.44}},
        {"drawPotBannerWithFrame", 385, 30, {0.196, 0.196, 0.196, 0.44}},
        {"drawMenuRestartWithFrame", 94.8, 49, {1, 0.466, 0.04, 1}},
        {"drawMenuRestartWithFrame", 94.8, 30, clear},
        {"drawRulesMenuWithFrame", 95.4, 44.2, StyleKitMenu::redealRed()},
        // hint: glass under one overlay of white at a quarter, between the filament legs
        {"drawHintMenuWithFrame(green)", 95.2, 33, {0, 0.654, 0.391, 1}},
        {"drawHintMenuWithFrame(orange)", 95.2, 33, {0.953, 0.788, 0, 1}},
        {"drawHintMenuWithFrame(dark)", 95.2, 33, {0.48, 0.48, 0.48, 1}},
        {"drawHintMenuWithFrame(red)", 95.2, 49.7, StyleKitMenu::bulbRFilement()},
        // redeal cards: flat colours, suit signs are holes
        {"drawSolitaireRedealMenuWithFrame(green)", 116, 45, StyleKitMenu::bulbGFilement()},
        {"drawSolitaireRedealMenuWithFrame(green)", 76, 49, StyleKitMenu::redealGreen()},
        {"drawSolitaireRedealMenuWithFrame(red)", 115.9, 28, clear},
        {"drawSolitaireRedealMenuWithFrame(red)", 76.4, 28, clear},
        {"drawSolitaireRedealMenuWithFrame(red)", 96, 42, StyleKitMenu::redealRed()},
        // icons at opacity 0.8
        {"drawAutoMenuWithFrame(blue)", 92.15, 23.3, StyleKitMenu::autoMoveBlue().withAlpha(0.8)},
        {"drawAutoMenuWithFrame(gray)", 92.15, 23.3, StyleKitMenu::autoMoveGray().withAlpha(0.8)},
        {"drawUndoMenuWithFrame(green)", 95.3, 49, StyleKitMenu::redealGreen().withAlpha(0.8)},
        {"drawUndoMenuWithFrame(gray)", 95.3, 30, clear},
        // challenge: grey group at 0.6; gold inset under its highlight at 0.2
        {"drawChallengeMenu_0WithFrame", 96.16, 28.81, {0.902, 0.902, 0.902, 0.6}},
        {"drawChallengeMenu_3WithFrame", 95.5, 28.5, {0.993, 0.72, 0.055, 1}, 0.06},
        {"drawChallengeMenu_1WithFrame", 53.86, 39.4, {0.975, 0.703, 0.054, 1}, 0.06},
        {"drawChallengeMenu_2WithFrame", 136.67, 37.86, {0.902, 0.902, 0.902, 0.6}},
        {"drawMenuShuffleWithFrame", 95, 30, clear},
        {"drawMenuShuffleWithFrame", 113.5, 28.5, {1, 0.6, 0.04, 1}, 0.05},
        {"drawMenuRebuyInWithFrame", 95, 12, StyleKitMenu::autoMoveBlue()},
        {"drawMenuRebuyInWithFrame", 95, 50, StyleKitMenu::redealGreen()},
        {"drawMenuAlertWithFrame", 80, 50, StyleKitMenu::bulbRColor()},
        {"drawMenuAlertWithFrame", 95.5, 46, clear},
        {"drawMenuAlertWithFrame", 95.8, 20, clear},
        // slot: white plate, reel white across its middle, silver at its top
        {"drawSlotMenuWithFrame", 23, 80, {1, 1, 1, 1}},
        {"drawSlotMenuWithFrame", 28, 43, {1, 1, 1, 1}},
        {"drawSlotMenuWithFrame", 28, 10, {0.77, 0.81, 0.85, 1}},
        {"drawResumeMenuWithFrame", 116, 40, StyleKitMenu::bulbGFilement()},
        {"drawPlayMenuWithFrame", 80, 40, {0.694, 0.302, 0.286, 1}},
        {"drawPlayMenuWithFrame", 95.03, 27, {0.12, 0, 0, 1}},
        {"drawJqtMenuWithFrame", 92, 25, {1, 0.149, 0, 1}},
        {"drawStatsMenuWithFrame", 93.5, 42, {0.999, 0.986, 0, 1}},
        {"drawOptionsMenuWithFrame", 74.5, 22.46, Color::lightGray().withAlpha(0.8)},
        {"drawOptionsMenuWithFrame", 85, 32, clear},
        {"drawOptionsMenuWithFrame", 96.5, 26, Color::lightGray().withAlpha(0.8)},
        {"drawCustomizeMenuWithFrame", 91.93, 12.2, {0.36, 0.56, 0.12, 1}},
        {"drawCustomizeMenuWithFrame", 91.93, 28.17, clear},
    };
    for (const Probe& p : probes) {
        const ArtworkEntry* e = findArtwork(p.artwork);
        ASSERT_NE(e, nullptr) << p.artwork;
        Canvas c(e->width, e->height, 4);
        c.draw([&] { e->draw({0, 0, e->width, e->height}, B::Stretch); });
        EXPECT_TRUE(near(c.at(p.x, p.y), p.expected, p.tolerance))
            << p.artwork << " at " << p.x << ", " << p.y;
    }
}

// Coverage probes of the shapes painted through a turned rectangle: every point of the shape's
// outline is painted (the rectangle covers it, all but slivers at its corners).
TEST_F(ArtworkRender, TurnedRectanglesCoverTheShapesTheyPaint) {
    const double margin = 4, scale = 4;
    struct Case {
        const char* artwork;
        stylekit::Outline shape;
    };
    const Case cases[] = {{"drawMenuRebuyInWithFrame", stylekit::rebuyInArrow(0)},
                          {"drawMenuRebuyInWithFrame", stylekit::rebuyInArrow(1)},
                          {"drawAutoMenuWithFrame(blue)", stylekit::autoMovePiece()}};
    for (const Case& c : cases) {
        const ArtworkEntry* e = findArtwork(c.artwork);
        ASSERT_NE(e, nullptr) << c.artwork;
        Canvas painted(e->width + 2 * margin, e->height + 2 * margin, scale);
        painted.draw([&] { e->draw({margin, margin, e->width, e->height}, B::Stretch); });
        Canvas shape(e->width + 2 * margin, e->height + 2 * margin, scale);
        shape.draw([&] {
            auto& ctx = *platform::currentContext();
            ctx.translate(margin, margin);
            stylekit::fill(ctx, c.shape, {0, 0, 0, 1});
        });
        int missed = 0;
        for (int py = 0; py < shape.ctx->pixelHeight(); ++py)
            for (int px = 0; px < shape.ctx->pixelWidth(); ++px)
                missed += shape.ctx->pixelAt(px, py).alpha > 0.9 && painted.ctx->pixelAt(px, py).alpha < 0.1;
        EXPECT_LT(missed / (scale * scale), 0.3) << c.artwork << ": square units of the shape left unpainted";
    }
    // The turned jigsaw piece spans its design box, its top tab just above the canvas.
    const stylekit::Box piece = stylekit::autoMovePiece().extent();
    EXPECT_NEAR(piece.x, 70.58, 0.1);
    EXPECT_NEAR(piece.y, -0.35, 0.1);
    EXPECT_NEAR(piece.right(), 70.58 + 48.99, 0.1);
    EXPECT_NEAR(piece.bottom(), -0.35 + 51.82, 0.1);
    Canvas c(192 + 2 * margin, 88 + 2 * margin, scale);
    c.draw([&] { M::drawAutoMenuWithFrame({margin, margin, 192, 88}, B::Stretch, M::autoMoveBlue()); });
    EXPECT_GT(c.at(margin + 82.5, margin - 0.15).alpha, 0.2) << "painted above the canvas top";
}

// Shapes fitted to their design boxes fill them to the box's edges (the boxes are the shapes'
// extremes), and holes stay open.
TEST_F(ArtworkRender, FittedShapesReachTheirBoxesAndHolesStayOpen) {
    const double scale = 4;
    Canvas alert(192, 88, scale);
    alert.draw([] { M::drawMenuAlert(); });
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int py = 0; py < static_cast<int>(57 * scale); ++py)
        for (int px = 0; px < alert.ctx->pixelWidth(); ++px)
            if (alert.ctx->pixelAt(px, py).alpha > 0.5) {
                x0 = std::min(x0, px / scale);
                x1 = std::max(x1, (px + 1) / scale);
                y0 = std::min(y0, py / scale);
                y1 = std::max(y1, (py + 1) / scale);
            }
    EXPECT_NEAR(x0, 64, 0.35) << "the warning sign's box";
    EXPECT_NEAR(x1, 126.97, 0.35);
    EXPECT_NEAR(y0, 0.32, 0.35);
    EXPECT_NEAR(y1, 56, 0.35);
    // The flat base runs along y 56 from x 76.52 to 116.85.
    EXPECT_GT(alert.at(76.9, 55.8).alpha, 0.5);
    EXPECT_GT(alert.at(116.5, 55.8).alpha, 0.5);

    // The counter of the "b" in the winnable panels is open all across, next to the stem too.
    Canvas panel(192, 88, 8);
    panel.draw([] { findArtwork("drawSolitairePlayWinWithFrame")->draw({0, 0, 192, 88}, B::Stretch); });
    for (double wx : {291.7, 296.0, 302.7, 313.5}) {
        const double x = 13 + 0.4 * wx, y = 29.14 + 0.4 * 39.8;  // word units to the canvas
        EXPECT_LT(panel.at(x, y).alpha, 0.1) << "counter of the b at word x " << wx;
    }
    EXPECT_GT(panel.at(13 + 0.4 * 284, 29.14 + 0.4 * 39.8).alpha, 0.9) << "the stem";
}

TEST_F(ArtworkRender, AbsentAmountLeavesTheBoxEmptyAndLongOnesAreCutByTheirBox) {
    Canvas none(192, 176, 2), longText(192, 176, 2);
    none.draw([] { M::drawCallMenuWithCallNumber(std::nullopt); });
    longText.draw([] { M::drawCallMenuWithCallNumber("$88,888,888,888,888,888,888,888,888,888"); });
    // The amount box's gradient shows where the amount would be.
    EXPECT_TRUE(near(none.at(95, 44), {0.32, 0.52, 0.12, 1}));
    // The wrapped amount is cut at the label box (y 15 to 73): the strip above it stays gradient.
    const Color above = longText.at(95, 12);
    EXPECT_TRUE(near(above, none.at(95, 12))) << "text leaked above its box";
    int changed = 0;
    for (double y = 16; y < 72; y += 2) {
        for (double x = 25; x < 165; x += 2) {
            changed += !near(longText.at(x, y), none.at(x, y));
        }
    }
    EXPECT_GT(changed, 5) << "the amount was not drawn";
}

TEST_F(ArtworkRender, MalformedTextsAreDrawnWithoutHarm) {
    Canvas banners(480, 56, 1);
    banners.draw([] {
        M::drawGameBannerWithBannerText(std::string_view("a\0b", 3));
        M::drawPotBannerWithPotText("");
    });
    Canvas c(192, 176, 1);
    c.draw([] { M::drawCallMenuWithCallNumber(std::string_view("\xff\xfe$1\xc3", 5)); });
    EXPECT_TRUE(
        near(c.at(95, 12), {0.2 + 0.24 * 4 / 72, 0.36 + 0.32 * 4 / 72, 0.08 + 0.08 * 4 / 72, 1}, 0.05));
}

TEST_F(ArtworkRender, PictureIsDrawnUprightAtHalfSizeAndCutToItsRect) {
    // A picture red in its top half and blue below, larger than the clip.
    std::vector<uint32_t> px(400 * 300);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            px[y * 400 + x] = y < 150 ? 0xFFFF0000u : 0xFF0000FFu;
        }
    }
    const auto picture = platform::Image::fromARGB32(400, 300, px.data());
    ASSERT_TRUE(picture.has_value());
    M::setImageProvider(
        [&](std::string_view name) { return name == "casino_Image.png" ? *picture : platform::Image(); });
    Canvas c(172, 120, 2);
    c.draw([] { M::drawSelectMenu(); });
    // 0.48 scale from (10, 33): the red half ends at y 33 + 72.
    EXPECT_TRUE(near(c.at(40, 40), {1, 0, 0, 1})) << "top of the picture is at the top";
    EXPECT_TRUE(near(c.at(40, 108), {0, 0, 1, 1}));
    // Cut at its rect (x 10 + 0.48 * 312 = 159.76): beyond it no picture.
    EXPECT_TRUE(near(c.at(163, 108), kClear));
}

TEST(ArtworkPictures, DefaultLookupFindsBundlePicturesByName) {
    char dirTemplate[] = "/tmp/artwork-bundle-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    std::vector<uint32_t> green(10 * 10, 0xFF00FF00u);
    ASSERT_TRUE(platform::Image::fromARGB32(10, 10, green.data())->writePNG((dir / "ca_icon.png").string()));
    platform::Paths::shared().setBundleDir(dir);
    M::setImageProvider(nullptr);

    EXPECT_FALSE(M::imageNamed("ca_icon.png").isNull());
    EXPECT_TRUE(M::imageNamed("no_such_picture.png").isNull());
    EXPECT_TRUE(M::imageNamed("../escape.png").isNull()) << "names stay inside the bundle";
    Canvas c(480, 56, 2);
    c.draw([] { M::drawGameBannerWithBannerText(std::nullopt); });
    EXPECT_TRUE(near(c.at(10, 9), {0, 1, 0, 1})) << "icon at its own size from (6, 5)";
    EXPECT_FALSE(near(c.at(17, 9), {0, 1, 0, 1})) << "10 points wide, no scaling";

    platform::Paths::reset();
    M::setImageProvider(nullptr);
    std::filesystem::remove_all(dir);
}

// A picture missing at first is found once it is there; installing a provider (or the default
// again) forgets the decoded pictures, so a changed file is decoded afresh.
TEST(ArtworkPictures, MissesAreNotKeptAndInstallingAProviderForgetsPictures) {
    char dirTemplate[] = "/tmp/artwork-cache-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir = dirTemplate;
    platform::Paths::shared().setBundleDir(dir);
    M::setImageProvider(nullptr);
    auto write = [&](int side) {
        std::vector<uint32_t> pixels(static_cast<size_t>(side * side), 0xFF0000FFu);
        ASSERT_TRUE(
            platform::Image::fromARGB32(side, side, pixels.data())->writePNG((dir / "late.png").string()));
    };

    EXPECT_TRUE(M::imageNamed("late.png").isNull());
    write(4);
    ASSERT_FALSE(M::imageNamed("late.png").isNull()) << "a miss is not kept";
    EXPECT_EQ(M::imageNamed("late.png").pixelWidth(), 4);
    write(6);
    EXPECT_EQ(M::imageNamed("late.png").pixelWidth(), 4) << "decoded once per name";
    M::setImageProvider([](std::string_view) { return platform::Image(); });
    EXPECT_TRUE(M::imageNamed("late.png").isNull()) << "the provider answers";
    M::setImageProvider(nullptr);
    EXPECT_EQ(M::imageNamed("late.png").pixelWidth(), 6) << "installing a provider forgot the old picture";

    platform::Paths::reset();
    M::setImageProvider(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
