/*
 * Translates the engine's alignment code into a text alignment and a starting x, both from the
 * same masked bits so that they agree.
 */
#include "engine/platform/TextRenderHelpers.h"

namespace engine {

namespace {
constexpr int kRight = 2;
constexpr int kCenter = 3;
int horizontalOf(int align) {
    // 0x13 and 0x23 both give 3, centre.
    return align & 0x0F;
}
}  // namespace

ParagraphStyle makeWrappingParagraphStyle(bool, int) {
    return ParagraphStyle{};
}

platform::TextAlignment textAlignmentForAlign(int align) {
    switch (horizontalOf(align)) {
        case kRight:
            return platform::TextAlignment::Right;
        case kCenter:
            return platform::TextAlignment::Center;
        default:
            return platform::TextAlignment::Left;
    }
}

float horizontalTextStart(int align, const Size& textSize, const Size& boxSize) {
    switch (horizontalOf(align)) {
        case kRight:
            return boxSize.width - textSize.width;
        case kCenter:
            // A text 40 wide in a box of 100 starts at 30, or at 60 when right-aligned.
            return (boxSize.width - textSize.width) / 2;
        default:
            return 0.0f;
    }
}

}  // namespace engine
