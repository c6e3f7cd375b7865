/*
 * Pins exact results of three helpers: the game name tables, the board's layout scaling and the
 * money texts. The layout functions read scale and margin that compute leaves in shared static
 * state, so compute must run first.
 */
#include <gtest/gtest.h>

#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"

TEST(GameTable, NamesByNumberWithBoundsChecked) {
    EXPECT_EQ(getMenuGameName(0), "KlondikeGame");
    EXPECT_EQ(getHumanGameName(0), "Klondike 3 Card");
    EXPECT_EQ(getMenuGameName(82), "SolitaireMinuteProgression");
    EXPECT_EQ(getHumanGameName(82), "Solitaire Minute Levels");
    EXPECT_EQ(getMenuGameName(70), "Accordian");
    EXPECT_EQ(getHumanGameName(70), "Accordion");
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int literal.
    for (int bad : {-1, 83, 1000, -2147483647 - 1}) {
        EXPECT_EQ(getMenuGameName(bad), "") << bad;
        EXPECT_EQ(getHumanGameName(bad), "") << bad;
        EXPECT_FALSE(IsValidGameNumber(bad));
    }
    EXPECT_EQ(GameDisplayNames().size(), 83u);
    EXPECT_EQ(GameNumberForClassName("TexasHoldEmPro"), 72);
    EXPECT_EQ(GameNumberForClassName("Nope"), -1);
}

TEST(LayoutScale, WideBoardIsCentredInTheDesignSpace) {
    LayoutScale::compute(1334, 750);
    // The height sets the scale: 1024 * 750 / 768 = 1000, and half of the remaining 334 is 167.
    EXPECT_FLOAT_EQ(LayoutScale::margin, 167.0f);
    EXPECT_FLOAT_EQ(LayoutScale::xScale, 0.9765625f);
    EXPECT_FLOAT_EQ(LayoutScale::yScale, 750.0f / 768.0f);
    // 512 scales to 500, the margin puts it at 667 (the middle of 1334).
    EXPECT_EQ(ScaledLayoutPoint(512, 384).x, 667);
    EXPECT_EQ(ScaledLayoutPoint(512, 384).y, 374);  // 374.99 rounds to 375, evened down
    // The flip comes before scaling: 768 - 0 = 768, which scales to 750.
    EXPECT_EQ(ScaledLayoutPointFlipped(100, 0, 768).y, 750);
    auto r = ScaledLayoutRect(11, 11, 101, 101);
    // 11 scales to 10.74, rounds to 11 and is evened down to 10; no margin is added here.
    EXPECT_EQ(r.origin.x, 10);
    EXPECT_EQ(r.size.width, 98);  // 98.6 -> 99 -> 98
    // The scale is static, so it would otherwise carry over into later tests in the same process.
    LayoutScale::reset();
}

TEST(MoneyTexts, CurrencySuffixesAndFractionDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // The order matters: a whole-hundreds value sets 0 digits, the next must get its 2 back.
    const Case cases[] = {
        {1500000, "$1.50M"}, {100000000, "$100M"}, {250000000, "$250.00M"},
        {-2500, "-$2.50K"},  {500000, "$500K"},    {999.0e12, "$999.00T"},
    };
    for (auto& c : cases)
        EXPECT_EQ(BoardController::formatCurrencyValue(c.value).value_or("nil"), c.text) << c.value;
    // Too large for the suffixes, so no text comes back, while 999 trillion above still has one.
    EXPECT_FALSE(BoardController::formatCurrencyValue(2.0e15));
    EXPECT_EQ(BoardController::cashString(999999), "$999,999");
    EXPECT_EQ(BoardController::cashString(-1500), "-$1,500");
    EXPECT_EQ(BoardController::cashString(1000000), "$1.00M");
}
