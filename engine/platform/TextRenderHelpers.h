// The device text renderer's alignment helpers: the paragraph style it starts from, the text
// alignment and the horizontal start of a text in its box, all from the engine's alignment code
// (low four bits horizontal: 2 right, 3 centre, anything else left; the high four bits, the
// vertical alignment, are not read here). On platform/graphics' text types.
#pragma once

#include "engine/core/Size.h"
#include "platform/graphics/Font.h"

namespace engine {

struct ParagraphStyle {
    platform::LineBreakMode lineBreak = platform::LineBreakMode::WordWrap;
    platform::TextAlignment alignment = platform::TextAlignment::Left;
};

// Word-wrapping lines; the wrap flag and overflow mode do not change it (the renderer sets the
// alignment afterwards).
ParagraphStyle makeWrappingParagraphStyle(bool enableWrap, int overflow);
platform::TextAlignment textAlignmentForAlign(int align);
// x of the text in the box: box width - text width for right, half of that for centre, else 0
// (negative when the text is wider than its box).
float horizontalTextStart(int align, const Size& textSize, const Size& boxSize);

}  // namespace engine
