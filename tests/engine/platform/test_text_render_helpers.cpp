/*
 * Checks how the combined align number is turned into a text alignment and a starting x, and that
 * the paragraph style breaks lines at words for every wrap and overflow tried, using plain values
 * without drawing anything.
 */
#include <gtest/gtest.h>

#include "engine/platform/TextRenderHelpers.h"

namespace engine {
namespace {

TEST(TextRenderHelpers, HorizontalAlignmentFromTheLowFourBitsOnly) {
    struct Case {
        int horizontal;
        platform::TextAlignment alignment;
        float start;  // text 30 wide in a box 100 wide
    };
    const Case cases[] = {
        {0, platform::TextAlignment::Left, 0.0f},   {1, platform::TextAlignment::Left, 0.0f},
        {2, platform::TextAlignment::Right, 70.0f}, {3, platform::TextAlignment::Center, 35.0f},
        {15, platform::TextAlignment::Left, 0.0f},
    };
    for (const Case& c : cases) {
        for (int vertical : {0, 1, 2, 3, 15}) {
            // Vertical goes above the low four bits, so vertical 3 with horizontal 2 gives 50,
            // which must still read as right: 100 - 30 = 70.
            const int align = vertical << 4 | c.horizontal;
            EXPECT_EQ(textAlignmentForAlign(align), c.alignment) << "align " << align;
            EXPECT_FLOAT_EQ(horizontalTextStart(align, Size(30, 10), Size(100, 40)), c.start)
                << "align " << align;
        }
    }
    // Text wider than its box starts left of it when right or centre aligned.
    EXPECT_FLOAT_EQ(horizontalTextStart(2, Size(130, 10), Size(100, 40)), -30.0f);
    // Half of 100 - 130 is -15, so the overhang is shared by both sides.
    EXPECT_FLOAT_EQ(horizontalTextStart(3, Size(130, 10), Size(100, 40)), -15.0f);
    EXPECT_FLOAT_EQ(horizontalTextStart(1, Size(130, 10), Size(100, 40)), 0.0f);
    for (bool wrap : {false, true})
        for (int overflow : {0, 1, 2})
            EXPECT_EQ(makeWrappingParagraphStyle(wrap, overflow).lineBreak,
                      platform::LineBreakMode::WordWrap);
}

}  // namespace
}  // namespace engine
