// The panel and banner artwork drawn for real: colours at the points the artwork fixes, opacity
// and grouping, shadows that follow the frame, and the small rules the panel layers apply.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "ArtworkTestSupport.h"
#include "artwork/ButtonArtwork.h"
#include "artwork/Frame.h"
#include "artwork/PanelArtwork.h"
#include "artwork/StyleKitMenu.h"

namespace {

using artwork_test::Canvas;
using artwork_test::kClear;
using artwork_test::near;
using B = StyleKitResizingBehavior;
using M = StyleKitMenu;
using platform::Color;

// Makes a picture of one colour at one pixel per unit, so its pixel size is also its size in
// units.
platform::Image solid(double w, double h, const Color& c) {
    auto ctx = platform::GraphicsContext::createBitmap(static_cast<int>(w), static_cast<int>(h), 1);
    ctx->setFillColor(c);
    ctx->fillRect({0, 0, w, h});
    return ctx->makeImage();
}

// Resource pictures for a test, by name; any other name is missing.
class PanelArtwork : public ::testing::Test {
  protected:
    void SetUp() override {
        // The map is searched whenever a picture is asked for, so a test can add, replace or
        // remove pictures after set-up and see the change in its next drawing.
        M::setImageProvider([this](std::string_view name) {
            auto it = pictures_.find(std::string(name));
            return it == pictures_.end() ? platform::Image() : it->second;
        });
    }
    // The provider holds a pointer to this fixture, so it must be removed before the fixture goes
    // away.
    void TearDown() override { M::setImageProvider(nullptr); }
    std::map<std::string, platform::Image> pictures_;
};

// The pictures have clearly different colours, so a single pixel tells which of them is on top at
// a point.
const Color kAvatar{0.2, 0.4, 0.9, 1};
const Color kBoard{0.6, 0.4, 0.2, 1};
const Color kBadge{0.1, 0.7, 0.2, 1};

// Fills a player cell with plain pictures in the sizes for the tablet or the phone. The texts are
// left unset here, so a test that needs one adds it and the probes are otherwise free of
// lettering.
M::PlayerCell cellWithPictures(bool phone) {
    M::PlayerCell p;
    p.yellowMoneyColor = {1, 1, 0, 1};
    p.avatar = phone ? solid(48, 48, kAvatar) : solid(128, 128, kAvatar);
    p.backboard = phone ? solid(64, 64, kBoard) : solid(263, 154, kBoard);
    p.result = solid(192, 48, kBadge);
    p.blinds = solid(32, 32, {1, 1, 1, 1});
    return p;
}

// One point to check in one drawing. The canvas size and the point are in design units, and a row
// can widen the tolerance where a gradient changes quickly.
struct PanelProbe {
    const char* what;
    std::function<void()> draw;
    double w, h;
    double x, y;
    Color expected;
    double tolerance = 0.04;
};

// Colours at points the artwork fixes, drawn at design size (2 pixels per unit).
TEST_F(PanelArtwork, PixelProbes) {
    const Color gold{1, 0.68, 0.04, 1};
    const Color heart{0.12, 0, 0, 1};
    // Texts are passed as absent where the artwork takes them, so that labels cannot cover a
    // probe. Colours are compared with straight alpha: the middle star expects green 0.844 at
    // alpha 0.7, which a premultiplied colour could not hold. Letter positions are written as
    // origin plus 0.4 times a place in the word, so the l is probed at 13 + 0.4 * 343 = 150.2
    // across and 29.14 + 0.4 * 30 = 41.14 down.
    const PanelProbe probes[] = {
        // Crown gradient: light gold at its centre, deeper toward the band; clear between points.
        {"crown centre",
         [] { M::drawScoreMenuWithScoreText(std::nullopt); },
         424,
         88,
         378.7,
         31,
         {1, 0.673, 0.04, 1}},
        {"crown band",
         [] { M::drawScoreMenuWithScoreText(std::nullopt); },
         424,
         88,
         378.7,
         53,
         {1, 0.555, 0.04, 1}},
        {"between crown points", [] { M::drawScoreMenuWithScoreText(std::nullopt); }, 424, 88, 370.75, 15,
         kClear},
        {"crown on challenge panel",
         [] {
             M::drawChallengeMenuWithChallengeTextColor(M::white(), M::white(), std::nullopt, std::nullopt);
         },
         424,
         88,
         378.7,
         31,
         {1, 0.673, 0.04, 1}},
        {"bank heart",
         [] { M::drawBankMenuWithScoreText(std::nullopt); },
         424,
         88,
         340.8,
         28,
         {0.635, 0.325, 0.302, 1}},
        {"bank diamond",
         [] { M::drawBankMenuWithScoreText(std::nullopt); },
         424,
         88,
         406.44,
         29.91,
         {0.635, 0.325, 0.302, 1}},
        {"diamond sides are concave", [] { M::drawBankMenuWithScoreText(std::nullopt); }, 424, 88, 415.4,
         20.4, kClear},
        {"bank spade",
         [] { M::drawBankMenuWithScoreText(std::nullopt); },
         424,
         88,
         373,
         30,
         {0.267, 0.267, 0.267, 1}},
        // Badge fill at both widths and its white rim.
        {"badge 170",
         [] { M::drawCardCountWithCountText(std::nullopt, 170); },
         242,
         180,
         40,
         89,
         {0.3, 0.447, 0.831, 1}},
        {"badge 170 rim",
         [] { M::drawCardCountWithCountText(std::nullopt, 170); },
         242,
         180,
         36.2,
         89,
         {1, 1, 1, 1}},
        {"left of badge 170", [] { M::drawCardCountWithCountText(std::nullopt, 170); }, 242, 180, 30, 89,
         kClear},
        {"badge 190",
         [] { M::drawCardCountWithCountText(std::nullopt, 190); },
         242,
         180,
         30,
         89,
         {0.3, 0.447, 0.831, 1}},
        {"badge 190 right",
         [] { M::drawCardCountWithCountText(std::nullopt, 190); },
         242,
         180,
         212,
         89,
         {0.3, 0.447, 0.831, 1}},
        // Middle star: inset under its highlight at 0.2, the whole group at 0.7.
        {"reset challenge middle star",
         [] { M::drawResetChallenge(); },
         260,
         112,
         130.02,
         35.42,
         {0.448, 0.844, 0.223, 0.7}},
        {"below the middle star's notch", [] { M::drawResetChallenge(); }, 260, 112, 130, 66, kClear},
        {"about dot", [] { M::drawAboutMenu(); }, 192, 88, 95.44, 44.2, {0.694, 0.302, 0.286, 1}},
        {"scale large card", [] { M::drawIp_scale(); }, 192, 88, 70, 5, {0.2, 0.6, 0.76, 1}},
        {"scale large card top edge", [] { M::drawIp_scale(); }, 192, 88, 78, 0.1, {0.2, 0.6, 0.76, 1}},
        {"scale large heart", [] { M::drawIp_scale(); }, 192, 88, 79, 30, heart},
        {"scale small card", [] { M::drawIp_scale(); }, 192, 88, 127, 12, {0.24, 0.6, 1, 1}},
        {"scale small heart", [] { M::drawIp_scale(); }, 192, 88, 118.4, 29.8, heart},
        {"scale between cards", [] { M::drawIp_scale(); }, 192, 88, 100, 20, kClear},
        // Winnable panel: the suit holes show what lies beneath; word colours by the radial gradient.
        {"heart hole",
         [] { M::drawSolitaireWinRedealMenuWithRedealColorRedealTwo(M::redealGreen(), M::bulbGFilement()); },
         192, 88, 107.25, 16.6, kClear},
        {"right card",
         [] { M::drawSolitaireWinRedealMenuWithRedealColorRedealTwo(M::redealGreen(), M::bulbGFilement()); },
         192, 88, 110, 29, M::bulbGFilement()},
        {"left card",
         [] { M::drawSolitaireWinRedealMenuWithRedealColorRedealTwo(M::redealGreen(), M::bulbGFilement()); },
         192, 88, 78, 28, M::redealGreen()},
        {"letter l outside the gradient circle",
         [] { M::drawSolitairePlayWinWithRedealColorRedealTwo(M::redealGreen(), M::bulbGFilement()); },
         192,
         88,
         13 + 0.4 * 343,
         29.14 + 0.4 * 30,
         {1, 0.44, 0.04, 1}},
        {"second n inside the gradient circle",
         [] { M::drawSolitairePlayWinWithRedealColorRedealTwo(M::redealGreen(), M::bulbGFilement()); },
         192,
         88,
         13 + 0.4 * 170,
         29.14 + 0.4 * 50,
         {1, 0.605, 0.04, 1},
         0.05},
        // Win buttons: gold border, pale word near the gradient's start.
        {"win border", [] { M::drawWIN_redeal(); }, 144, 72, 0.6, 36, gold},
        {"win word", [] { M::drawWIN_redeal(); }, 144, 72, 40, 20, {0.993, 0.993, 0.978, 1}},
        {"win menu word", [] { M::drawWIN_menu(); }, 144, 72, 18, 34, {0.954, 0.954, 0.863, 1}},
        // Winner banner without pictures: the border is still drawn.
        {"banner border",
         [] { M::drawWinnerBannerWithWin_finalScore({}); },
         632,
         500,
         61.8,
         300,
         {0, 0, 0, 1}},
        {"banner inside", [] { M::drawWinnerBannerWithWin_finalScore({}); }, 632, 500, 500, 460, kClear},
    };
    for (const PanelProbe& p : probes) {
        // A new canvas for each row, so that a probe expecting clear ground cannot meet paint from
        // the row before.
        Canvas c(p.w, p.h);
        c.draw(p.draw);
        EXPECT_TRUE(near(c.at(p.x, p.y), p.expected, p.tolerance)) << p.what;
    }
}

// Pixels of two bitmaps of the same size that differ by more than the tolerance, outside `skip`.
int differing(const Canvas& a, const Canvas& b, const platform::Rect& skip = {0, 0, 0, 0},
              double tol = 0.02) {
    int n = 0;
    for (int y = 0; y < a.ctx->pixelHeight(); ++y) {
        for (int x = 0; x < a.ctx->pixelWidth(); ++x) {
            // The pixel's centre in points: at two pixels per point, pixel 19 has its centre at
            // 9.75. Using the centre settles on which side of the skipped box a border pixel
            // falls.
            const double px = (x + 0.5) / a.scale, py = (y + 0.5) / a.scale;
            // The box includes its left and top sides but not its right and bottom ones, so the
            // default box of zero size skips nothing.
            if (px >= skip.x() && px < skip.x() + skip.width() && py >= skip.y() &&
                py < skip.y() + skip.height()) {
                continue;
            }
            n += !near(a.ctx->pixelAt(x, y), b.ctx->pixelAt(x, y), tol);
        }
    }
    return n;
}

// The two winnable panels share their artwork apart from the label, so a change to one of them
// that misses the other shows up here as a difference outside the box.
TEST_F(PanelArtwork, WinnablePanelsDifferOnlyInsideTheLabelBox) {
    struct Case {
        platform::Rect frame;
        B resizing;
        platform::Rect labelBox;  // where the label lies in the canvas under this frame
    };
    // The factor for the 88 by 44 frame under AspectFit. The label's left side moves from 19 to
    // 8.71, and its top from 58 to 1.83 + 26.58 = 28.41, where 1.83 is the empty band above the
    // artwork.
    const double k = 88.0 / 192;
    const Case cases[] = {
        {{0, 0, 192, 88}, B::Stretch, {19, 58, 152, 27}},
        {{0, 0, 88, 44}, B::AspectFit, {19 * k, 1.83 + 58 * k, 152 * k, 27 * k + 0.1}},
        {{0, 0, 150, 90}, B::Stretch, {19 * 150 / 192.0, 58 * 90 / 88.0, 152 * 150 / 192.0, 27 * 90 / 88.0}},
    };
    for (const Case& cs : cases) {
        Canvas redeal(cs.frame.width(), cs.frame.height());
        Canvas play(cs.frame.width(), cs.frame.height());
        redeal.draw([&] {
            M::drawSolitaireWinRedealMenuWithFrame(cs.frame, cs.resizing, M::redealRed(), M::bulbRFilement());
        });
        play.draw([&] {
            M::drawSolitairePlayWinWithFrame(cs.frame, cs.resizing, M::redealRed(), M::bulbRFilement());
        });
        // Anti-aliased label edges may reach one pixel past the box.
        const platform::Rect skip{cs.labelBox.x() - 0.5, cs.labelBox.y() - 0.5, cs.labelBox.width() + 1,
                                  cs.labelBox.height() + 1};
        // Colours and frame are the same for both, so no pixel outside the label may differ.
        EXPECT_EQ(differing(redeal, play, skip), 0) << cs.frame.width() << "x" << cs.frame.height();
        // Guards the check above, which would also pass if both panels had the same label or none.
        EXPECT_GT(differing(redeal, play), 20) << "the labels should differ";
    }
}

// Pixels of a picture provided with `text` absent minus those with it present: the text's pixels.
TEST_F(PanelArtwork, ResultGroupFadesAsOneImage) {
    // Three drawings are made: with the result text, without it, and with the text at half
    // opacity. Comparing the first two finds the text's pixels, and the third is then checked at
    // those places.
    M::PlayerCell cell = cellWithPictures(false);
    cell.resultsMoney = "+$88,888";
    Canvas with(379, 229), without(379, 229), faded(379, 229);
    with.draw([&] { M::drawPlayerCellWithYellowMoneyColor(cell); });
    // A copy, so that the original keeps its text for the faded drawing below.
    M::PlayerCell noText = cell;
    noText.resultsMoney = std::nullopt;
    without.draw([&] { M::drawPlayerCellWithYellowMoneyColor(noText); });
    cell.resultsOpacity = 0.5;
    faded.draw([&] { M::drawPlayerCellWithYellowMoneyColor(cell); });
    int overlaps = 0;
    // Within the badge (53..283, 178..226) the text lies over the badge; at half opacity those
    // pixels are exactly as transparent as the bare badge, not darker.
    for (double y = 190; y < 214; y += 0.5) {
        for (double x = 90; x < 255; x += 0.5) {
            // A point that looks the same with and without the text is bare badge and is passed
            // over.
            if (near(with.at(x, y), without.at(x, y), 0.2)) {
                continue;
            }
            ++overlaps;
            // Text and badge faded separately would give 0.5 + 0.5 * 0.5 = 0.75 here, well outside
            // the tolerance.
            EXPECT_NEAR(faded.at(x, y).alpha, 0.5, 0.02) << x << ", " << y;
        }
    }
    // Makes sure the loop found real text pixels; with none, it would pass without checking
    // anything.
    EXPECT_GT(overlaps, 50);
    EXPECT_NEAR(faded.at(60, 222).alpha, 0.5, 0.02) << "bare badge";

    cell.resultsOpacity = 0;
    Canvas hidden(379, 229);
    hidden.draw([&] { M::drawPlayerCellWithYellowMoneyColor(cell); });
    // At zero opacity the whole badge goes, not just its text.
    EXPECT_TRUE(near(hidden.at(60, 222), kClear));
}

TEST_F(PanelArtwork, BoardAndMarkerOpacityFadeOnlyTheirPictures) {
    M::PlayerCell cell = cellWithPictures(false);
    // Board and marker get different opacities, neither of them 1, so an opacity applied to the
    // wrong picture changes one of the probes.
    cell.boardOpacity = 0.5;
    cell.blindsOpacity = 0;
    Canvas c(379, 229);
    c.draw([&] { M::drawPlayerCellWithYellowMoneyColor(cell); });
    // The backboard lies on clear ground here, so its own alpha shows directly in the pixel.
    EXPECT_TRUE(near(c.at(290, 175), kBoard.withAlpha(0.5))) << "backboard at half";
    EXPECT_TRUE(near(c.at(68, 64), kAvatar)) << "avatar untouched";
    // A visible marker would put white over this point; at zero opacity the half-faded board must
    // show unchanged.
    EXPECT_TRUE(near(c.at(75, 170), kBoard.withAlpha(0.5))) << "no marker over the board";

    M::PlayerCell phone = cellWithPictures(true);
    phone.boardOpacity = 0.5;
    Canvas p(190, 142);
    p.draw([&] { M::drawPlayerCellPhoneWithYellowMoneyColor(phone); });
    EXPECT_TRUE(near(p.at(33, 70), kBoard.withAlpha(0.5)));
    // The avatar stays opaque although the board behind it is faded, so the board's opacity must
    // not still be in force when the avatar is drawn.
    EXPECT_TRUE(near(p.at(60.5, 25.5), kAvatar));
}

TEST_F(PanelArtwork, AvatarScalesAboutItsStatedPoint) {
    // A scale, a point, and whether the avatar covers that point. Points just inside and just
    // outside the outline fix both the size and the centre of scaling.
    struct Case {
        bool phone;
        double scale;
        double x, y;
        bool avatar;
    };
    // On the phone at 0.5, the circle's centre moves from 60.5 to 100.5 + 0.5 * (60.5 - 100.5) =
    // 80.5, and down from 25.5 to 45.5 in the same way. The old centre is then about 28 units
    // away, outside the radius of 12. Scaling about the circle's own centre would leave it covered
    // and fail the last row.
    const Case cases[] = {
        // Tablet: about the centre (68, 64); at 0.75 the outline spans x 20 to 116.
        {false, 1, 6, 64, true},
        {false, 0.75, 18, 64, false},
        {false, 0.75, 22, 64, true},
        {false, 0.75, 68, 18, true},
        // Phone: about (100.5, 65.5), not the circle's centre (60.5, 25.5); at 0.5 the circle has
        // its centre at (80.5, 45.5) and radius 12.
        {true, 1, 60.5, 25.5, true},
        {true, 1, 80.5, 45.5, false},
        {true, 0.5, 80.5, 45.5, true},
        {true, 0.5, 60.5, 25.5, false},
    };
    for (const Case& cs : cases) {
        M::PlayerCell cell = cellWithPictures(cs.phone);
        cell.frameScale = cs.scale;
        // Without a backboard, a point the avatar leaves free shows what lies beneath rather than
        // the board.
        cell.backboard = platform::Image();
        Canvas c(379, 229);
        c.draw([&] {
            cs.phone ? M::drawPlayerCellPhoneWithYellowMoneyColor(cell)
                     : M::drawPlayerCellWithYellowMoneyColor(cell);
        });
        // The comparison is made against the flag, so a point that must not be covered is tested
        // as strictly as one that must.
        EXPECT_EQ(near(c.at(cs.x, cs.y), kAvatar), cs.avatar)
            << (cs.phone ? "phone" : "tablet") << " scale " << cs.scale << " at " << cs.x << ", " << cs.y;
    }
}

TEST_F(PanelArtwork, PhoneCellShowsNoResultBadge) {
    M::PlayerCell cell = cellWithPictures(true);
    Canvas with(190, 142), without(190, 142);
    with.draw([&] { M::drawPlayerCellPhoneWithYellowMoneyColor(cell); });
    // The result picture is the one thing changed between the two drawings, so equal pixels show
    // that the phone cell ignores it.
    cell.result = platform::Image();
    without.draw([&] { M::drawPlayerCellPhoneWithYellowMoneyColor(cell); });
    EXPECT_EQ(differing(with, without), 0);
}

// Shadows follow the frame: a half-size frame on a bitmap of twice the density matches the
// design-size drawing pixel for pixel, shadows included (offset 1.5 and blur 2.5 for the banner).
TEST_F(PanelArtwork, ShadowsScaleWithTheFrame) {
    // No button picture, so the word's drop shadow falls on transparent ground and can be seen.
    pictures_["scores.png"] = solid(510, 236, {0.9, 0.9, 0.8, 1});
    // The region limits the comparison to where the shadow is expected, because it is the shadow's
    // offset and blur that are in question.
    struct Case {
        const char* what;
        double w, h;
        std::function<void(const platform::Rect&)> draw;
        platform::Rect region;  // where the shadow falls, in design units
    };
    const Case cases[] = {
        {"banner",
         632,
         500,
         [](const platform::Rect& f) { M::drawWinnerBannerWithFrame(f, B::AspectFit, {}); },
         {60, 470, 520, 20}},
        {"win button",
         144,
         72,
         [](const platform::Rect& f) { M::drawWIN_redealWithFrame(f, B::AspectFit); },
         {10, 15, 124, 45}},
    };
    for (const Case& cs : cases) {
        Canvas full(cs.w, cs.h, 1);
        full.draw([&] { cs.draw({0, 0, cs.w, cs.h}); });
        // Half the points at twice the density gives the same number of pixels: 316 by 250 at 2 is
        // 632 by 500. Pixel x, y therefore shows the same design point in both. A banner shadow
        // kept at an offset of 1.5 points would fall 3 pixels away here instead of 1.5.
        Canvas half(cs.w / 2, cs.h / 2, 2);
        half.draw([&] { cs.draw({0, 0, cs.w / 2, cs.h / 2}); });
        int bad = 0, shadowed = 0;
        for (double y = cs.region.y(); y < cs.region.y() + cs.region.height(); ++y) {
            for (double x = cs.region.x(); x < cs.region.x() + cs.region.width(); ++x) {
                const Color a = full.ctx->pixelAt(static_cast<int>(x), static_cast<int>(y));
                const Color b = half.ctx->pixelAt(static_cast<int>(x), static_cast<int>(y));
                // Partly transparent pixels are counted as shadow; the limits leave out clear
                // ground and solid artwork.
                shadowed += a.alpha > 0.05 && a.alpha < 0.6;
                bad += !near(a, b, 0.06);
            }
        }
        // Without this, a drawing that lost its shadow at both sizes would pass the comparison.
        EXPECT_GT(shadowed, 20) << cs.what << ": no shadow seen";
        // Allows 2 percent of the shadow pixels to differ, rounded down: 1000 shadowed pixels
        // allow 20, and fewer than 50 allow none.
        EXPECT_LE(bad, shadowed / 50) << cs.what;
    }
}

TEST_F(PanelArtwork, WinButtonCountersShowWhatLiesBeneath) {
    pictures_["winimages.png"] = solid(144, 72, {0.3, 0.5, 0.3, 1});
    Canvas c(144, 72);
    c.draw([] { M::drawWIN_redeal(); });
    // The counter of D shows the picture (darkened a little by shadows), not the pale gradient.
    const Color counter = c.at(62.5, 35);
    // The picture's red is 0.3 and the letter's is above 0.85, so 0.45 separates the two while
    // leaving room for the shadows. The high alpha shows that the hole reveals the picture and
    // does not cut through it.
    EXPECT_LT(counter.red, 0.45);
    EXPECT_GT(counter.alpha, 0.95);
    EXPECT_GT(c.at(55, 35).red, 0.85) << "the stem of D";
    // A picture smaller than the frame leaves the rest as if there were none.
    pictures_["winimages.png"] = solid(40, 20, {0.3, 0.5, 0.3, 1});
    Canvas small(144, 72);
    small.draw([] { M::drawWIN_menu(); });
    pictures_.clear();
    Canvas none(144, 72);
    none.draw([] { M::drawWIN_menu(); });
    // The skipped box is half a unit larger than the 40 by 20 picture, one pixel at this density,
    // to leave out its blended edge. Beyond it the drawing must match the one without a picture,
    // so the small picture is neither stretched nor repeated.
    EXPECT_EQ(differing(small, none, {0, 0, 40.5, 20.5}), 0);
    EXPECT_GT(differing(small, none), 100);
}

TEST_F(PanelArtwork, SpeechBubblePictureIsSqueezedAndClipped) {
    pictures_["speechBubble.png"] = solid(200, 177, {0.95, 0.95, 0.95, 1});
    // The canvas is 6 units taller than the design height of 104, so the point at 104.5 exists on
    // the bitmap and can show paint that got past the clip.
    Canvas c(225, 110);
    c.draw([] { M::drawSpeechbubbleWithBubbleText(std::nullopt); });
    EXPECT_TRUE(near(c.at(12, 50), {0.95, 0.95, 0.95, 1}));
    EXPECT_TRUE(near(c.at(208, 103), {0.95, 0.95, 0.95, 1}));
    EXPECT_TRUE(near(c.at(5, 50), kClear)) << "left of the clip";
    EXPECT_TRUE(near(c.at(100, 104.5), kClear)) << "below the clip (picture squeezed to 0.6)";
}

TEST_F(PanelArtwork, AbsentTextsLeaveOnlyTheirLabelsOut) {
    Canvas with(424, 88), without(424, 88);
    with.draw([] { M::drawScoreMenuMinuteWithScoreTextLevelText("9,999", "level 7"); });
    without.draw([] { M::drawScoreMenuMinuteWithScoreTextLevelText(std::nullopt, std::nullopt); });
    // The box names the part to leave out, so this compares what lies from x 303 to the right
    // edge. The texts stand to the left of it.
    EXPECT_EQ(differing(with, without, {0, 0, 303, 88}), 0) << "emblem and caption unchanged";
    EXPECT_GT(differing(with, without), 100);
    // Compared with an untouched canvas, now leaving out the right part: the label area must be
    // completely empty and not hold a placeholder.
    EXPECT_EQ(differing(without, Canvas(424, 88), {303, 0, 121, 88}), 0) << "no text drawn";
}

TEST_F(PanelArtwork, ChallengeValuesTakeTheirColours) {
    // The two values stand one above the other, the first between y 9 and 44 and the second
    // between 44 and 79, so counting a colour in each band shows which value took it.
    Canvas c(316, 88);
    c.draw([] {
        M::drawChallengeMenuPhoneWithChallengeTextColor(M::bulbGColor(), M::bulbRColor(), "1,234", "56");
    });
    // Counts the points in a band that come close to the colour. The narrow tolerance leaves out
    // the blended edges of the digits, so what counts is solid strokes.
    auto count = [&](const Color& colour, double y0, double y1) {
        int n = 0;
        for (double y = y0; y < y1; y += 1) {
            for (double x = 147; x < 316; x += 1) {
                n += near(c.at(x, y), colour, 0.05);
            }
        }
        return n;
    };
    EXPECT_GT(count(M::bulbGColor(), 9, 44), 20);
    // None of the second value's colour may appear in the upper band, which would mean the colours
    // were swapped or shared.
    EXPECT_EQ(count(M::bulbRColor(), 9, 44), 0);
    EXPECT_GT(count(M::bulbRColor(), 44, 79), 10);
}

TEST_F(PanelArtwork, BadBadgeWidthsDrawTheNumberWithoutABadge) {
    // Widths from which no rectangle can be built: not a number, infinite and negative.
    for (double w :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -20.0}) {
        // The counter is shared between drawings, so it is cleared here to make the value checked
        // below belong to this drawing.
        stylekit::balance() = {};
        Canvas c(242, 180);
        c.draw([&] { M::drawCardCountWithCountText("52", w); });
        // Leaving the badge out must not skip the restore that belongs to a save, or the change of
        // state would reach later drawings.
        EXPECT_EQ(stylekit::balance().saves, 0);
        // This point lies inside the badge at widths 170 and 190, so clear ground here means that
        // no badge was drawn.
        EXPECT_TRUE(near(c.at(40, 89), kClear)) << w;
        EXPECT_TRUE(c.ctx->ctm().isIdentity());
    }
}

TEST(PanelRules, CardCountWidthAndSpeechBubble) {
    // Exactly three characters give 190, and the other lengths tested give 170. The last text is
    // three characters in four bytes, so getting 190 shows that characters are counted. Its
    // literal is split because the digit 2 would otherwise be read as part of the hex escape
    // before it.
    const std::pair<const char*, double> widths[] = {{"", 170},
                                                     {"7", 170},
                                                     {"52", 170},
                                                     {"104", 190},
                                                     {"1000", 170},
                                                     {"1\xC3\xA9"
                                                      "2",
                                                      190}};
    for (const auto& [text, width] : widths) {
        EXPECT_EQ(cardCountWidthFor(text), width) << text;
    }
    // Just the exact text hides the bubble. A change of case, an added mark or a leading space
    // shows it, and so do empty and absent texts.
    EXPECT_FALSE(speechBubbleShows("Hello"));
    for (StyleKitText t : {StyleKitText("hello"), StyleKitText("Hello!"), StyleKitText(" Hello"),
                           StyleKitText(""), StyleKitText(std::nullopt)}) {
        EXPECT_TRUE(speechBubbleShows(t));
    }
}

// The rows of the button table that name panel artwork now draw it.
TEST_F(PanelArtwork, PanelRowsOfTheButtonTableDraw) {
    const std::pair<std::int64_t, std::int64_t> rows[] = {{3, 1},  {5, 7},  {5, 8},  {20, 1}, {29, 0},
                                                          {29, 9}, {35, 0}, {84, 0}, {98, 0}, {99, 0}};
    for (const auto& [tag, state] : rows) {
        auto row = buttonArtworkFor(tag, state);
        // The row is read through below, so an empty one has to end the test here.
        ASSERT_TRUE(row.has_value()) << tag << "/" << state;
        Canvas c(88, 44);
        bool drawn = false;
        // The drawing reports whether it had something to draw. The result is taken out through
        // the captured flag and then backed up by counting pixels.
        c.draw([&] { drawn = drawButtonArtwork(*row, {0, 0, 88, 44}); });
        EXPECT_TRUE(drawn) << tag << "/" << state;
        int painted = 0;
        // Looks at one point per unit, 3872 in total, and asks for just over 100, so that thin
        // artwork passes while a stray mark does not.
        for (double y = 0; y < 44; y += 1) {
            for (double x = 0; x < 88; x += 1) {
                painted += c.at(x, y).alpha > 0.1;
            }
        }
        EXPECT_GT(painted, 100) << tag << "/" << state;
    }
    // The redeal button during a winnable deal: green cards before the first move, red after.
    const double k = 88.0 / 192;
    for (auto [state, colour] : {std::pair{8, M::redealGreen()}, std::pair{7, M::redealRed()}}) {
        Canvas c(88, 44, 4);
        // The state is copied under its own name because a lambda in C++17 may not capture a
        // structured binding directly. The result is read without a check, relying on tag 5 having
        // rows for states 7 and 8.
        c.draw([&, state = state] { drawButtonArtwork(*buttonArtworkFor(5, state), {0, 0, 88, 44}); });
        // The point 78, 28 on the left card becomes 35.75, 14.66 in this frame: multiplied by
        // 88/192, then moved down by the 1.83 band above the artwork.
        EXPECT_TRUE(near(c.at(78 * k, 1.83 + 28 * k), colour)) << state;
    }
}

}  // namespace

namespace {

// Fixes the order in which the choice is made. The money type gives a bank panel whatever the
// text, challenge or game number. The 's' type needs a score text, then a challenge wins over game
// number 82, which wins over the plain score. The tablet form is used on a pad or in portrait, and
// the phone form otherwise.
TEST(PanelRules, ScorePanelChoice) {
    using P = ScorePanel;
    struct Case {
        ScorePanelState state;
        P expected;
    };
    const Case cases[] = {
        {{'s', true, false, true, false, 1}, P::Score},
        {{'s', false, true, true, false, 1}, P::Score},  // phone in portrait: tablet form
        {{'s', false, false, true, false, 1}, P::ScorePhone},
        {{'s', true, false, true, false, 82}, P::ScoreMinute},
        {{'s', false, false, true, false, 82}, P::ScoreMinutePhone},
        {{'s', true, false, true, true, 82}, P::Challenge},  // a challenge outranks the timed game
        {{'s', false, false, true, true, 1}, P::ChallengePhone},
        {{'s', true, false, false, false, 1}, P::None},  // no score text
        {{'$', true, false, false, false, 1}, P::Bank},  // money: drawn even without text
        {{'$', false, false, true, true, 82}, P::BankPhone},
        {{'x', true, false, true, false, 1}, P::None},
    };
    for (const Case& c : cases) {
        // The message prints the fields in the order of the initializer, so a failing row can be
        // found in the table.
        EXPECT_EQ(scorePanelFor(c.state), c.expected)
            << c.state.scoreType << c.state.pad << c.state.portrait << c.state.hasScoreText
            << c.state.challenge << c.state.gameNumber;
    }
    // Addresses are compared because the functions return references to the shared colours; a copy
    // with the same value would fail. A score equal to the target is still red, and it takes 101
    // against 100 to turn green.
    EXPECT_EQ(&challengeScoreColor(100, 100), &StyleKitMenu::bulbRColor());
    EXPECT_EQ(&challengeScoreColor(101, 100), &StyleKitMenu::bulbGColor());
    // Moves run the other way: reaching the limit of 40 is already red, and green needs 39 or
    // fewer.
    EXPECT_EQ(&challengeMovesColor(40, 40), &StyleKitMenu::bulbRColor());
    EXPECT_EQ(&challengeMovesColor(39, 40), &StyleKitMenu::bulbGColor());
}

}  // namespace
