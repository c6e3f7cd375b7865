#include <gtest/gtest.h>

#include "board/WinSheet.h"

namespace {

TEST(WinSheet, BannerTextsOrEmptyWhenScoringIsOff) {
    WinSheetFacts f{false, "1,250", "3:05", 87, "2,000", "2:10", "80", "$1,500", "$9,000"};
    auto texts = WinnerBannerTexts(f);
    std::array<std::string, 8> want{"1,250", "3:05", "87", "2,000", "2:10", "80", "$1,500", "$9,000"};
    EXPECT_EQ(texts, want);
    f.scoreDisabled = true;
    for (auto& t : WinnerBannerTexts(f))
        EXPECT_TRUE(t.empty());
}

TEST(WinSheet, LayoutScalesAndOffersTheWinnableDeal) {
    auto tablet = LayoutWinSheet(true, false, true, {0, 0, 1024, 768});
    EXPECT_EQ(tablet.factor, 1);
    EXPECT_EQ(tablet.sheet.origin.x, 196);
    EXPECT_EQ(tablet.sheet.origin.y, 134);
    ASSERT_EQ(tablet.buttons.size(), 3u);
    EXPECT_EQ(tablet.buttons[1].tag, 84);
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
    EXPECT_EQ(LayoutWinSheet(false, true, true, {0, 0, 0, 0}).factor, 1);
}

TEST(WinSheet, BestScoreMergeKeepsTheLargerAndStoresOnlyABetterScore) {
    EXPECT_EQ(MergeBestScore(100, 250).best, 250);
    EXPECT_TRUE(MergeBestScore(100, 250).store);
    EXPECT_EQ(MergeBestScore(300, 250).best, 300);
    EXPECT_FALSE(MergeBestScore(300, 250).store);
    EXPECT_FALSE(MergeBestScore(250, 250).store);
}

}  // namespace
