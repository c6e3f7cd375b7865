// The shared procedures of the drawing frame: short forms, shadows scaled with the frame, inner
// shadows, group opacity, and the contact sheet's entry point.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ArtworkTestSupport.h"
#include "artwork/ArtworkCatalog.h"
#include "artwork/Frame.h"
#include "artwork/StyleKitMenu.h"

namespace {

using artwork_test::Canvas;
using artwork_test::kClear;
using artwork_test::near;
using B = StyleKitResizingBehavior;
using M = StyleKitMenu;
using platform::Color;

// One artwork drawn in two ways. The size w by h is the design size the short form is expected to
// assume, so a wrong size in a row fails the comparison just as a wrong size in the artwork does.
struct ShortForm {
    const char* name;
    double w, h;
    std::function<void()> shortForm;
    std::function<void(const platform::Rect&)> frameForm;
};

// Each short form draws its frame form at design size with Stretch, with its own arguments.
TEST(ShortForms, DrawTheFrameFormAtDesignSize) {
    // Resource pictures are answered with a null image, so the comparison does not depend on
    // picture files being present.
    M::setImageProvider([](std::string_view) { return platform::Image(); });
    // Two different colours are used so that a short form passing its colours on in the wrong
    // order gives a different picture. Some rows take them as r, g and others as g, r.
    const Color g = M::redealGreen(), r = M::bulbRColor();
    const B s = B::Stretch;
    // The texts in the cell differ from one another, so a field drawn in another field's place
    // would show. The lambdas below hold the cell by reference, so it has to outlive the list.
    M::PlayerCell cell;
    cell.yellowMoneyColor = g;
    cell.name = "Ann";
    cell.status = "fold";
    cell.yellowMoney = "$3";
    cell.resultsMoney = "+$1";
    cell.frameScale = 0.75;
    // The frame forms take the rectangle as a parameter and capture s, the colours and the cell by
    // reference, which works because the list is used up inside this function. To add an artwork,
    // give its design size and pass the same arguments on both sides; different arguments would
    // fail for a reason that has nothing to do with the artwork.
    const std::vector<ShortForm> forms = {
        {"mainMenu", 192, 88, [] { M::drawMainMenu(); }, [&](auto f) { M::drawMainMenuWithFrame(f, s); }},
        {"menuPlay", 192, 88, [] { M::drawMenuPlay(); }, [&](auto f) { M::drawMenuPlayWithFrame(f, s); }},
        {"call", 192, 176, [] { M::drawCallMenuWithCallNumber("$5"); },
         [&](auto f) { M::drawCallMenuWithFrame(f, s, "$5"); }},
        {"raise", 192, 176, [] { M::drawRaiseMenuWithRaiseNumber("$6"); },
         [&](auto f) { M::drawRaiseMenuWithFrame(f, s, "$6"); }},
        {"allIn", 192, 176, [] { M::drawAllInMenuWithAllinNumber("$7"); },
         [&](auto f) { M::drawAllInMenuWithFrame(f, s, "$7"); }},
        {"fold", 192, 88, [] { M::drawFoldMenu(); }, [&](auto f) { M::drawFoldMenuWithFrame(f, s); }},
        {"redeal", 192, 88, [] { M::drawRedealMenu(); }, [&](auto f) { M::drawRedealMenuWithFrame(f, s); }},
        {"check", 192, 88, [] { M::drawCheckMenu(); }, [&](auto f) { M::drawCheckMenuWithFrame(f, s); }},
        {"bet", 192, 88, [] { M::drawBetMenu(); }, [&](auto f) { M::drawBetMenuWithFrame(f, s); }},
        {"leave", 192, 88, [] { M::drawLeaveTable(); }, [&](auto f) { M::drawLeaveTableWithFrame(f, s); }},
        {"add", 192, 88, [] { M::drawAddPlayer(); }, [&](auto f) { M::drawAddPlayerWithFrame(f, s); }},
        {"remove", 192, 88, [] { M::drawRemovePlayer(); },
         [&](auto f) { M::drawRemovePlayerWithFrame(f, s); }},
        {"select", 172, 120, [] { M::drawSelectMenu(); }, [&](auto f) { M::drawSelectMenuWithFrame(f, s); }},
        {"powerup", 192, 88, [] { M::drawPowerupMenu(); },
         [&](auto f) { M::drawPowerupMenuWithFrame(f, s); }},
        {"gameBanner", 480, 56, [] { M::drawGameBannerWithBannerText("Flush"); },
         [&](auto f) { M::drawGameBannerWithFrame(f, s, "Flush"); }},
        {"potBanner", 400, 56, [] { M::drawPotBannerWithPotText("$9"); },
         [&](auto f) { M::drawPotBannerWithFrame(f, s, "$9"); }},
        {"restart", 192, 88, [] { M::drawMenuRestart(); },
         [&](auto f) { M::drawMenuRestartWithFrame(f, s); }},
        {"rules", 192, 88, [] { M::drawRulesMenu(); }, [&](auto f) { M::drawRulesMenuWithFrame(f, s); }},
        {"hint", 192, 88, [&] { M::drawHintMenuWithBulbYColorBulbYFilement(r, g); },
         [&](auto f) { M::drawHintMenuWithFrame(f, s, r, g); }},
        {"solitaireRedeal", 192, 88, [&] { M::drawSolitaireRedealMenuWithRedealColorRedealTwo(r, g); },
         [&](auto f) { M::drawSolitaireRedealMenuWithFrame(f, s, r, g); }},
        {"auto", 192, 88, [&] { M::drawAutoMenuWithAutoMoveColor(r); },
         [&](auto f) { M::drawAutoMenuWithFrame(f, s, r); }},
        {"undo", 192, 88, [&] { M::drawUndoMenuWithUndoColor(r); },
         [&](auto f) { M::drawUndoMenuWithFrame(f, s, r); }},
        {"challenge0", 192, 88, [] { M::drawChallengeMenu_0(); },
         [&](auto f) { M::drawChallengeMenu_0WithFrame(f, s); }},
        {"challenge1", 192, 88, [] { M::drawChallengeMenu_1(); },
         [&](auto f) { M::drawChallengeMenu_1WithFrame(f, s); }},
        {"challenge2", 192, 88, [] { M::drawChallengeMenu_2(); },
         [&](auto f) { M::drawChallengeMenu_2WithFrame(f, s); }},
        {"challenge3", 192, 88, [] { M::drawChallengeMenu_3(); },
         [&](auto f) { M::drawChallengeMenu_3WithFrame(f, s); }},
        {"shuffle", 192, 88, [] { M::drawMenuShuffle(); },
         [&](auto f) { M::drawMenuShuffleWithFrame(f, s); }},
        {"rebuy", 192, 88, [] { M::drawMenuRebuyIn(); }, [&](auto f) { M::drawMenuRebuyInWithFrame(f, s); }},
        {"alert", 192, 88, [] { M::drawMenuAlert(); }, [&](auto f) { M::drawMenuAlertWithFrame(f, s); }},
        {"slot", 192, 88, [] { M::drawSlotMenu(); }, [&](auto f) { M::drawSlotMenuWithFrame(f, s); }},
        {"resume", 192, 88, [] { M::drawResumeMenu(); }, [&](auto f) { M::drawResumeMenuWithFrame(f, s); }},
        {"play", 192, 88, [] { M::drawPlayMenu(); }, [&](auto f) { M::drawPlayMenuWithFrame(f, s); }},
        {"jqt", 192, 88, [] { M::drawJqtMenu(); }, [&](auto f) { M::drawJqtMenuWithFrame(f, s); }},
        {"stats", 192, 88, [] { M::drawStatsMenu(); }, [&](auto f) { M::drawStatsMenuWithFrame(f, s); }},
        {"options", 192, 88, [] { M::drawOptionsMenu(); },
         [&](auto f) { M::drawOptionsMenuWithFrame(f, s); }},
        {"customize", 192, 88, [] { M::drawCustomizeMenu(); },
         [&](auto f) { M::drawCustomizeMenuWithFrame(f, s); }},
        {"score", 424, 88, [] { M::drawScoreMenuWithScoreText("12"); },
         [&](auto f) { M::drawScoreMenuWithFrame(f, s, "12"); }},
        {"scoreMinute", 424, 88, [] { M::drawScoreMenuMinuteWithScoreTextLevelText("1", "level 2"); },
         [&](auto f) { M::drawScoreMenuMinuteWithFrame(f, s, "1", "level 2"); }},
        {"challengePanel", 424, 88, [&] { M::drawChallengeMenuWithChallengeTextColor(g, r, "3", "4"); },
         [&](auto f) { M::drawChallengeMenuWithFrame(f, s, g, r, "3", "4"); }},
        {"bank", 424, 88, [] { M::drawBankMenuWithScoreText("$5"); },
         [&](auto f) { M::drawBankMenuWithFrame(f, s, "$5"); }},
        {"scorePhone", 316, 88, [] { M::drawScoreMenuPhoneWithScoreText("12"); },
         [&](auto f) { M::drawScoreMenuPhoneWithFrame(f, s, "12"); }},
        {"scoreMinutePhone", 316, 88,
         [] { M::drawScoreMenuMinutePhoneWithScoreTextLevelText("1", "level 2"); },
         [&](auto f) { M::drawScoreMenuMinutePhoneWithFrame(f, s, "1", "level 2"); }},
        {"challengePhone", 316, 88, [&] { M::drawChallengeMenuPhoneWithChallengeTextColor(g, r, "3", "4"); },
         [&](auto f) { M::drawChallengeMenuPhoneWithFrame(f, s, g, r, "3", "4"); }},
        {"bankPhone", 316, 88, [] { M::drawBankMenuPhoneWithScoreText("$5"); },
         [&](auto f) { M::drawBankMenuPhoneWithFrame(f, s, "$5"); }},
        {"playerCell", 379, 229, [&] { M::drawPlayerCellWithYellowMoneyColor(cell); },
         [&](auto f) { M::drawPlayerCellWithFrame(f, s, cell); }},
        {"playerCellPhone", 190, 142, [&] { M::drawPlayerCellPhoneWithYellowMoneyColor(cell); },
         [&](auto f) { M::drawPlayerCellPhoneWithFrame(f, s, cell); }},
        {"speechBubble", 225, 104, [] { M::drawSpeechbubbleWithBubbleText("hi"); },
         [&](auto f) { M::drawSpeechbubbleWithFrame(f, s, "hi"); }},
        {"cardCount", 242, 180, [] { M::drawCardCountWithCountText("104", 190); },
         [&](auto f) { M::drawCardCountWithFrame(f, s, "104", 190); }},
        {"resetChallenge", 260, 112, [] { M::drawResetChallenge(); },
         [&](auto f) { M::drawResetChallengeWithFrame(f, s); }},
        {"about", 192, 88, [] { M::drawAboutMenu(); }, [&](auto f) { M::drawAboutMenuWithFrame(f, s); }},
        {"scale", 192, 88, [] { M::drawIp_scale(); }, [&](auto f) { M::drawIp_scaleWithFrame(f, s); }},
        {"winRedeal", 192, 88, [&] { M::drawSolitaireWinRedealMenuWithRedealColorRedealTwo(r, g); },
         [&](auto f) { M::drawSolitaireWinRedealMenuWithFrame(f, s, r, g); }},
        {"playWin", 192, 88, [&] { M::drawSolitairePlayWinWithRedealColorRedealTwo(r, g); },
         [&](auto f) { M::drawSolitairePlayWinWithFrame(f, s, r, g); }},
        {"winner", 632, 500,
         [] {
             // Eight different scores, so that two swapped or dropped positions change the
             // picture.
             M::drawWinnerBannerWithWin_finalScore({"1", "2", "3", "4", "5", "6", "7", "8"});
         },
         [&](auto f) {
             M::drawWinnerBannerWithFrame(f, s, {"1", "2", "3", "4", "5", "6", "7", "8"});
         }},
        {"WIN_menu", 144, 72, [] { M::drawWIN_menu(); }, [&](auto f) { M::drawWIN_menuWithFrame(f, s); }},
        {"WIN_redeal", 144, 72, [] { M::drawWIN_redeal(); },
         [&](auto f) { M::drawWIN_redealWithFrame(f, s); }},
        {"WIN_redeal_winnable", 144, 72, [] { M::drawWIN_redeal_winnable(); },
         [&](auto f) { M::drawWIN_redeal_winnableWithFrame(f, s); }},
    };
    // A 192 by 88 button gets a 288 by 132 bitmap, leaving a margin to the right and below where
    // an oversized drawing becomes visible.
    for (const ShortForm& form : forms) {
        // A larger bitmap, so a wrong canvas shows as a difference.
        Canvas a(form.w * 1.5, form.h * 1.5, 1), b(form.w * 1.5, form.h * 1.5, 1);
        a.draw(form.shortForm);
        // The frame equals the design size, so Stretch scales by exactly 1 on both axes and the
        // two drawings can be compared without tolerance.
        b.draw([&] { form.frameForm({0, 0, form.w, form.h}); });
        // Comparing hashes makes one differing pixel enough to fail. The name tells which row it
        // was, and the loop goes on to the rest.
        EXPECT_EQ(a.ctx->makeImage().contentHash(), b.ctx->makeImage().contentHash()) << form.name;
    }
    // The provider is static state shared with other tests, so it is taken out again here.
    M::setImageProvider(nullptr);
}

// Uses a blur of 0 so that the shadow is a hard-edged copy of the square, whose place can be read
// from single pixels.
TEST(FrameProcedures, ShadowOffsetAndBlurScaleWithTheFrame) {
    // Canvas 100 x 40 drawn at half size: an offset of 20 design units becomes 10 points.
    Canvas c(60, 30, 2);
    c.draw([&] {
        // The factor is the smaller of 50/100 and 20/40, which is 0.5 for both, so the artwork
        // fills the frame with no band at the sides.
        stylekit::DrawingFrame f({0, 0, 50, 20}, B::AspectFit, 100, 40);
        // The offset and blur are given in design units, and shadowScale carries the frame's
        // factor to them. The transform that shrinks the square is not relied on to shrink the
        // shadow as well.
        stylekit::withShadow(f.ctx(), f.shadowScale(), {0, 0, 0, 1}, {20, 0}, 0, [&] {
            stylekit::fill(f.ctx(), stylekit::Outline::polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}}),
                           {1, 0, 0, 1});
        });
    });
    // The design square from 10 to 20 lands on 5 to 10 points, so 7.5 is its centre. Its shadow
    // moves 10 points to 15 to 20, with the centre at 17.5; an offset left at 20 points would
    // cover 25 to 30. The canvas is wider than the frame so that this last spot exists on the
    // bitmap.
    EXPECT_TRUE(near(c.at(7.5, 7.5), {1, 0, 0, 1}));
    EXPECT_TRUE(near(c.at(17.5, 7.5), {0, 0, 0, 1})) << "shadow 10 points to the right";
    EXPECT_TRUE(near(c.at(27.5, 7.5), kClear)) << "an unscaled shadow would land here";
}

// The frame has the design size, so units and points agree here and the shadow is not scaled.
TEST(FrameProcedures, InnerShadowDarkensTheInsideEdgeOnly) {
    Canvas c(60, 60, 2);
    const auto square = stylekit::Outline::polygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    c.draw([&] {
        stylekit::DrawingFrame f({0, 0, 60, 60}, B::Stretch, 60, 60);
        // The white fill comes first because the inner shadow is laid over it; with the order
        // reversed the fill would hide the darkening.
        stylekit::fill(f.ctx(), square, {1, 1, 1, 1});
        stylekit::innerShadow(f.ctx(), f.shadowScale(), square, {0, 0, 0, 0.5}, {0, 0}, 4);
    });
    // The edge probe is half a unit inside the left side at 10. The centre lies 20 units from each
    // side, far beyond a blur of 4, so it must stay pure white.
    const Color edge = c.at(10.5, 30), centre = c.at(30, 30);
    // Tested as a bound rather than an exact shade, since the shade next to the edge depends on
    // how the blur falls off.
    EXPECT_LT(edge.red, 0.95) << "darker along the edge inside";
    EXPECT_TRUE(near(centre, {1, 1, 1, 1}));
    // The point 5 lies 5 units to the left of the square, so a shadow spilling outwards would be
    // painted onto clear ground here.
    EXPECT_TRUE(near(c.at(5, 30), kClear)) << "nothing outside the shape";
}

// Two opaque rectangles overlap between x 10 and 30. Faded one by one they would reach an alpha of
// 0.5 + 0.5 * 0.5 = 0.75 in the overlap; drawn as a group they are merged first and faded once, to
// 0.5.
TEST(FrameProcedures, GroupIsCompositedOnceAtItsOpacity) {
    Canvas c(40, 20, 2);
    c.draw([&] {
        stylekit::DrawingFrame f({0, 0, 40, 20}, B::Stretch, 40, 20);
        stylekit::group(f.ctx(), 0.5, [&] {
            stylekit::fill(f.ctx(), stylekit::Outline::polygon({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                           {0, 0, 1, 1});
            stylekit::fill(f.ctx(), stylekit::Outline::polygon({{10, 0}, {40, 0}, {40, 20}, {10, 20}}),
                           {0, 0, 1, 1});
        });
    });
    // The point 20 lies in both rectangles and 5 in the first one alone, so equal results show
    // that the overlap cannot be told apart.
    EXPECT_TRUE(near(c.at(20, 10), {0, 0, 1, 0.5})) << "the overlap is no darker";
    EXPECT_TRUE(near(c.at(5, 10), {0, 0, 1, 0.5}));
}

// Renders the whole catalog at a quarter of full size and checks the height of the sheet, which
// follows from the number of artworks.
TEST(ContactSheet, RendersEveryArtworkOnOneSheet) {
    M::setImageProvider([](std::string_view) { return platform::Image(); });
    const platform::Image sheet = renderContactSheet(0.25);
    // A null image has no useful height, so the test stops here rather than compare it.
    ASSERT_FALSE(sheet.isNull());
    // The sheet has four artworks to a row, and adding 3 before the integer division counts a
    // part-filled last row as a full one: 10 artworks give 13 / 4 = 3 rows, and 8 give 11 / 4 = 2.
    const int rows = static_cast<int>((artworkCatalog().size() + 3) / 4);
    // Rows are 210 units high before scaling, and the product is cut to whole pixels, so 3 rows at
    // 0.25 give 157.5 and a height of 157.
    EXPECT_EQ(sheet.pixelHeight(), static_cast<int>(rows * 210 * 0.25));
    // An unknown name gives a null pointer, so callers can test the result of a lookup.
    EXPECT_EQ(findArtwork("no such artwork"), nullptr);
    M::setImageProvider(nullptr);
}

}  // namespace
