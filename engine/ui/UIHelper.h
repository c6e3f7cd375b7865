// Helper: small free functions of the widget library (search by action tag, UTF-8 substring,
// cap-inset restriction, refreshing layout components down a tree).
#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"

namespace engine {
class Node;
}

namespace engine::ui {

class Widget;

namespace Helper {

// Depth first through widget children, root first; null when nothing matches.
Widget* seekActionWidgetByActionTag(Widget* root, int tag);
// Characters counted as code points; invalid UTF-8 or a start past the end gives "".
std::string getUtf8Substring(const std::string& text, int start, int length);
// Shrinks cap insets that do not fit a texture to a one-point centre band.
Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
// Refreshes every child of node that carries a layout component (and, through it, its subtree).
void doLayout(Node* node);

}  // namespace Helper

}  // namespace engine::ui
