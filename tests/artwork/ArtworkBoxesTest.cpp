// Each artwork paints only inside the boxes its design gives its elements (labels, icons, panels),
// widened by half its widest stroke and a little for antialiasing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArtworkTestSupport.h"
#include "artwork/ArtworkCatalog.h"
#include "artwork/StyleKitMenu.h"

namespace {

using artwork_test::Canvas;

// Draws each listed artwork into a transparent bitmap and reports visible pixels that fall outside
// every box of its design. The expected geometry sits in a table of artwork names, slacks and
// boxes in design units. The test looks each name up in the catalogue, draws the entry at its own
// size with a margin around it, and maps each painted pixel back to design units to compare it
// with the boxes. The picture provider is shared by the whole process, so it is replaced before
// the first drawing and put back after the last.
struct DesignBox {
    double x, y, w, h;
};

// One row of the table. The slack widens every box of the row, so one wide stroke loosens the
// check for the artwork's thin-edged elements too.
struct Design {
    // Must be the name the catalogue knows, with the colour or size variant in parentheses where
    // there is one, as in "drawCardCountWithFrame(170)".
    const char* artwork;
    double slack;  // half the widest stroke plus antialiasing, in design units
    // Boxes may overlap; a pixel needs to lie in just one of them.
    std::vector<DesignBox> boxes;
};

const DesignBox kToolbarLabel{19, 58, 152, 27};
// Reaches from y 45 to 88, so it starts 13 units higher than the toolbar label and spans x 0 to
// 192.
const DesignBox kSideLabel{0, 45, 192, 43};

// An artwork is checked here only if it has a row, so a new one needs its boxes added.
std::vector<Design> designs() {
    // Shared by the call, raise and all-in buttons. With their slack of 2.6 it accepts x 16.4 to
    // 173.6 and y 5.4 to 82.6.
    const DesignBox amountBox{19, 8, 152, 72};
    const std::vector<DesignBox> challengeGrey = {
        {34.2, 20.74, 38.61, 39.65}, {118.82, 18.8, 37.88, 39.64}, {67.91, 0.4, 55.89, 55.26}};
    // Negative origins are meant: those shapes begin slightly above the canvas.
    return {
        {"drawMainMenuWithFrame",
         0.6,
         {kToolbarLabel,
          {19, -0.3, 33.21, 55.3},
          {58.42, -0.3, 33.21, 55.3},
          {98.02, -0.3, 33.21, 55.3},
          {137.44, -0.3, 33.21, 55.3}}},
        {"drawMenuPlayWithFrame",
         2,
         {{18.5, 34.06, 150.68, 50.44},
          {85.32, 2.11, 22.2, 22.22},
          {109.1, 12.76, 16.9, 16.92},
          {65.56, 12.76, 16.9, 16.92},
          {135.59, 17.06, 12.61, 12.62},
          {44.71, 17.06, 12.6, 12.62}}},
        {"drawCallMenuWithFrame", 2.6, {{72, 87.69, 47.47, 53.31}, {20, 149, 152, 27}, amountBox}},
        {"drawRaiseMenuWithFrame", 2.6, {{50.82, 88.26, 88.29, 52.92}, {19, 146, 152, 27}, amountBox}},
        {"drawAllInMenuWithFrame", 2.6, {{53.67, 87.69, 82.24, 48.93}, {19, 146, 152, 27}, amountBox}},
        {"drawFoldMenuWithFrame", 0.6, {{72, 0.02, 46.79, 51.98}, kToolbarLabel}},
        {"drawRedealMenuWithFrame", 0.6, {{71.32, -0.41, 47.39, 50.07}, kToolbarLabel}},
        {"drawCheckMenuWithFrame", 0.6, {{30.1, -0.25, 130.21, 50.35}, kToolbarLabel}},
        {"drawBetMenuWithFrame", 0.6, {{50.82, 0.26, 88.29, 52.92}, kToolbarLabel}},
        {"drawLeaveTableWithFrame", 0.6, {{59.99, 0.31, 72.03, 57.68}, {0, 58, 192, 27}}},
        {"drawAddPlayerWithFrame", 0.6, {{69, 0.14, 54.86, 54.86}, {0, 53, 192, 35}}},
        {"drawRemovePlayerWithFrame", 0.6, {{69, 19.38, 54.86, 16.62}, {0, 53, 192, 35}}},
        {"drawSelectMenuWithFrame",
         2.9,
         {{10, 33, 149.56, 80.01},
          {29.03, 54.56, 110.05, 36.89},
          {73.69, 5.52, 22.18, 22.15},
          {97.45, 16.14, 16.89, 16.86},
          {53.94, 16.14, 16.89, 16.86},
          {123.98, 20.43, 12.6, 12.57},
          {33.08, 20.43, 12.6, 12.57}}},
        {"drawPowerupMenuWithFrame", 0.6, {{23, 5.86, 142.79, 77.14}}},
        {"drawGameBannerWithFrame", 1.6, {{5, 3, 469, 47}}},
        {"drawPotBannerWithFrame",
         1.6,
         {{5, 3, 386, 49}, {5, 15.3, 68.75, 36.72}, {35.39, 2.69, 10.2, 10.16}, {16.73, 7.56, 47.54, 7.74}}},
        {"drawMenuRestartWithFrame", 0.6, {{67, -0.24, 55.73, 55.24}, kToolbarLabel}},
        {"drawRulesMenuWithFrame", 0.6, {{79, 0.19, 32, 34.62}, {88.72, 38.47, 13.44, 11.53}, kToolbarLabel}},
        {"drawHintMenuWithFrame(green)", 0.6, {{80, -0.28, 30.39, 50.55}, kToolbarLabel}},
        {"drawSolitaireRedealMenuWithFrame(red)", 0.6, {{53, 0.47, 84.24, 57.53}, kToolbarLabel}},
        {"drawAutoMenuWithFrame(blue)", 0.6, {{70.58, -0.35, 48.99, 51.82}, kToolbarLabel}},
        {"drawUndoMenuWithFrame(green)", 0.6, {{68, -0.27, 54.47, 55.27}, kToolbarLabel}},
        {"drawChallengeMenu_0WithFrame",
         0.6,
         {{34.2, 20.74, 38.61, 39.65},
          {118.82, 18.8, 37.88, 39.64},
          {68.91, 0.4, 54.89, 55.26},
          {0, 52, 192, 36}}},
        {"drawChallengeMenu_3WithFrame",
         0.6,
         {{33.2, 19.74, 39.07, 40.9},
          {118.46, 18.43, 39.07, 40.91},
          {66.94, -1.55, 56.62, 57.02},
          {0, 52, 192, 36}}},
        {"drawMenuShuffleWithFrame", 0.6, {{65, 0.06, 60, 57.94}, kToolbarLabel}},
        {"drawMenuRebuyInWithFrame",
         0.6,
         {{77.05, 0.27, 42.67, 42.77}, {70.53, 18.19, 41.42, 45.01}, {19, 52, 152, 36}}},
        {"drawMenuAlertWithFrame", 0.6, {{64, 0.32, 62.97, 55.68}, kToolbarLabel}},
        {"drawSlotMenuWithFrame", 0.9, {{20.47, 2.42, 150.65, 81.05}}},
        {"drawResumeMenuWithFrame", 0.6, {{53, 0.47, 84.24, 57.53}, kSideLabel}},
        {"drawPlayMenuWithFrame", 0.6, {{78.42, -0.3, 33.21, 55.3}, kSideLabel}},
        {"drawJqtMenuWithFrame", 0.6, {{68, -0.04, 56, 54.04}, kSideLabel}},
        {"drawStatsMenuWithFrame", 0.6, {{74, 0, 39, 51}, kSideLabel}},
        {"drawOptionsMenuWithFrame", 0.6, {{73, -0.26, 45.51, 45.26}, kSideLabel}},
        {"drawCustomizeMenuWithFrame",
         0.6,
         {{72, 7.82, 39.85, 40.69}, {103.77, -0.37, 16.11, 17.36}, kSideLabel}},
        // Panel artwork: the stars' body and face boxes, the question mark, cards and hearts, the
        // winnable cards and word, the badge with its rim.
        {"drawResetChallengeWithFrame",
         0.6,
         {{0, 76, 260, 36},
          {59.2, 26.74, 45.07, 48.9},
          {97.94, 0.45, 64.62, 68.02},
          {156.46, 24.43, 45.07, 49.91}}},
        {"drawAboutMenuWithFrame", 0.6, {kToolbarLabel, {79, 0.19, 32, 34.62}, {88.72, 38.47, 13.44, 11.53}}},
        {"drawIp_scaleWithFrame",
         0.6,
         {{19, 61, 152, 27}, {62.42, -0.3, 33.21, 55.3}, {106.42, 9.7, 23.25, 38.71}}},
        {"drawSolitaireWinRedealMenuWithFrame(green)",
         0.6,
         {kToolbarLabel, {69, 0.47, 28.04, 33.53}, {92.24, 0.47, 28, 33.52}, {13, 29.14, 163.34, 27.89}}},
        {"drawSolitairePlayWinWithFrame",
         0.6,
         {kToolbarLabel, {69, 0.47, 28.04, 33.53}, {92.24, 0.47, 28, 33.52}, {13, 29.14, 163.34, 27.89}}},
        {"drawCardCountWithFrame(170)", 2.6, {{36, 4, 170, 170}}},
        {"drawCardCountWithFrame(190)", 2.6, {{26, 4, 190, 170}}},
    };
}

TEST(ArtworkBoxes, EachArtworkPaintsOnlyInsideItsDesignBoxes) {
    // Every picture comes back empty, so the result does not depend on image files and only the
    // drawn shapes are measured.
    StyleKitMenu::setImageProvider([](std::string_view) { return platform::Image(); });
    // The margin makes paint beyond the canvas visible to the scan. The highest box starts at y
    // -1.55 and reaches -2.15 with its slack, well within 8 units.
    const double margin = 8, scale = 2;
    for (const Design& d : designs()) {
        const ArtworkEntry* e = findArtwork(d.artwork);
        // The entry is dereferenced next, so an unknown name has to end the test here.
        ASSERT_NE(e, nullptr) << d.artwork;
        Canvas c(e->width + 2 * margin, e->height + 2 * margin, scale);
        // The frame has the entry's own size, so nothing is scaled and design point (0, 0) lands
        // at (8, 8) on the canvas.
        c.draw([&] { e->draw({margin, margin, e->width, e->height}, StyleKitResizingBehavior::Stretch); });
        int stray = 0;
        double sx = 0, sy = 0;
        for (int py = 0; py < c.ctx->pixelHeight(); ++py) {
            for (int px = 0; px < c.ctx->pixelWidth(); ++px) {
                // Nearly clear pixels, such as the faint rim of antialiasing, do not count as
                // paint.
                if (c.ctx->pixelAt(px, py).alpha < 0.05) {
                    continue;
                }
                // Takes the pixel's centre back to design units: px 16 gives 16.5 / 2 - 8 = 0.25,
                // and px 0 gives -7.75, inside the left margin.
                const double x = (px + 0.5) / scale - margin, y = (py + 0.5) / scale - margin;
                bool inside = false;
                for (const DesignBox& b : d.boxes) {
                    // Edges are inclusive. The toolbar label with slack 0.6 accepts x 18.4 to
                    // 171.6 and y 57.4 to 85.6.
                    inside = inside || (x >= b.x - d.slack && x <= b.x + b.w + d.slack &&
                                        y >= b.y - d.slack && y <= b.y + b.h + d.slack);
                }
                if (!inside) {
                    // The scan runs row by row from the top, so the point kept is the leftmost
                    // stray pixel of the topmost row that has one; later ones only raise the
                    // count.
                    if (stray++ == 0) {
                        sx = x;
                        sy = y;
                    }
                }
            }
        }
        // A failed expectation does not stop the loop, so one run reports every artwork that
        // strays.
        EXPECT_EQ(stray, 0) << d.artwork << ": first stray pixel at " << sx << ", " << sy;
    }
    StyleKitMenu::setImageProvider(nullptr);
}

}  // namespace
