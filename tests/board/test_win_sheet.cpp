/*
 * Checks the win sheet's pure functions by value, with no board or window set up. One turns the
 * facts of a finished game into the banner's eight texts, one places sheet, banner and buttons for
 * a device and screen, and one merges a score into the stored best. Exact numbers pin a few
 * layouts, then a table of screens checks containment.
 */
#include <gtest/gtest.h>

#include "board/WinSheet.h"

namespace {

TEST(WinSheet, BannerTextsOrEmptyWhenScoringIsOff) {
    WinSheetFacts f{false, "1,250", "3:05", 87, "2,000", "2:10", "80", "$1,500", "$9,000"};
    auto texts = WinnerBannerTexts(f);
    std::array<std::string, 8> want{"1,250", "3:05", "87", "2,000", "2:10", "80", "$1,500", "$9,000"};
    EXPECT_EQ(texts, want);
    // Only the flag changes, so the blanks come from it and not from missing facts; the array
    // still has its eight entries.
    f.scoreDisabled = true;
    for (auto& t : WinnerBannerTexts(f))
        EXPECT_TRUE(t.empty());
}

TEST(WinSheet, LayoutScalesAndOffersTheWinnableDeal) {
    auto tablet = LayoutWinSheet(true, false, true, {0, 0, 1024, 768});
    EXPECT_EQ(tablet.factor, 1);
    EXPECT_EQ(tablet.sheet.origin.x, 196);
    EXPECT_EQ(tablet.sheet.origin.y, 106);  // 556 tall with the row of three under the banner
    ASSERT_EQ(tablet.buttons.size(), 3u);
    EXPECT_EQ(tablet.buttons[1].tag, 84);
    // The middle of a 632-wide sheet, which also gives the origin above: (1024 - 632) / 2 = 196.
    EXPECT_EQ(tablet.buttons[1].frame.midX(), 316);
    EXPECT_EQ(tablet.buttons[0].frame.midY(), 520);

    auto phone = LayoutWinSheet(false, false, true, {0, 0, 667, 375});  // landscape phone: no 84
    EXPECT_DOUBLE_EQ(phone.factor, 375.0 / 500);
    ASSERT_EQ(phone.buttons.size(), 2u);
    EXPECT_EQ(phone.buttons[0].tag, 98);
    EXPECT_EQ(phone.buttons[1].tag, 99);
    EXPECT_DOUBLE_EQ(phone.buttons[1].frame.midX(), 539 * 0.75);
    EXPECT_DOUBLE_EQ(phone.buttons[0].frame.midY(), 196 * 0.75);

    EXPECT_EQ(LayoutWinSheet(false, true, false, {0, 0, 375, 667}).buttons.size(), 2u);
    // A screen with no size falls back to factor 1, not the 0 that dividing its height by 500
    // would give.
    EXPECT_EQ(LayoutWinSheet(false, true, true, {0, 0, 0, 0}).factor, 1);
}

TEST(WinSheet, EveryLayoutHoldsItsButtonsInsideTheSheetAndKeepsTheBanner) {
    struct Case {
        bool tablet, portrait, offered;
        platform::Rect screen;
    };
    for (const Case& c :
         {Case{true, false, true, {0, 0, 1024, 768}}, Case{true, true, true, {0, 0, 768, 1024}},
          Case{true, false, false, {0, 0, 1024, 768}}, Case{false, true, true, {0, 0, 375, 667}},
          Case{false, false, true, {0, 0, 667, 375}}, Case{false, true, false, {0, 0, 375, 667}}}) {
        auto layout = LayoutWinSheet(c.tablet, c.portrait, c.offered, c.screen);
        auto within = [](const platform::Rect& outer, const platform::Rect& r) {
            // Scaled edges are rounded doubles, so a frame that just touches its bounds may land a
            // hair outside.
            const double e = 1e-9;
            return r.x() >= outer.x() - e && r.y() >= outer.y() - e &&
                   r.x() + r.width() <= outer.x() + outer.width() + e &&
                   r.y() + r.height() <= outer.y() + outer.height() + e;
        };
        // Button frames are relative to the sheet, so its origin is dropped here; the sheet itself
        // is in screen coordinates.
        const platform::Rect inside{0, 0, layout.sheet.width(), layout.sheet.height()};
        EXPECT_EQ(layout.banner, platform::Rect(0, 0, 632 * layout.factor, 500 * layout.factor));
        for (const auto& b : layout.buttons)
            EXPECT_TRUE(within(inside, b.frame)) << "button " << b.tag << " of a " << layout.buttons.size()
                                                 << "-button sheet on " << c.screen.width();
        EXPECT_TRUE(within(c.screen, layout.sheet)) << "on screen";
    }
}

TEST(WinSheet, BestScoreMergeKeepsTheLargerAndStoresOnlyABetterScore) {
    EXPECT_EQ(MergeBestScore(100, 250).best, 250);
    EXPECT_TRUE(MergeBestScore(100, 250).store);
    EXPECT_EQ(MergeBestScore(300, 250).best, 300);
    EXPECT_FALSE(MergeBestScore(300, 250).store);
    // A tie is not stored: the comparison is strict.
    EXPECT_FALSE(MergeBestScore(250, 250).store);
}

}  // namespace
