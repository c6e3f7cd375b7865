/*
 * Stateless functions that work on the nodes, text and sizes passed in. The tree search recurses
 * through widgets, while the layout refresh visits one level and leaves deeper levels to the
 * components it finds.
 */
#include "engine/ui/UIHelper.h"

#include "engine/core/StringUtils.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/Widget.h"

namespace engine::ui::Helper {

Widget* seekActionWidgetByActionTag(Widget* root, int tag) {
    if (!root)
        return nullptr;
    if (root->getActionTag() == tag)
        return root;
    // A child that is not a widget is not descended into, so a widget below a plain node is not
    // found.
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = seekActionWidgetByActionTag(widget, tag))
                return found;
        }
    }
    return nullptr;
}

std::string getUtf8Substring(const std::string& text, int start, int length) {
    std::u32string characters;
    if (!utf8ToUtf32(text, characters))
        return {};
    if (start < 0 || length < 0 || static_cast<size_t>(start) > characters.size())
        return {};
    std::string result;
    // With "añb", start 1 and length 5, substr cuts the length to the two characters left and
    // gives "ñb". Start 3 equals the size, passes the check above and gives "".
    if (!utf32ToUtf8(characters.substr(static_cast<size_t>(start), static_cast<size_t>(length)), result))
        return {};
    return result;
}

Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    // Insets 30 wide on a texture 20 wide give x 10 and width 1. Each axis is decided separately,
    // so a fitting height stays as it was.
    if (textureSize.width < width) {
        x = textureSize.width / 2.0f;
        width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height / 2.0f;
        height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

void doLayout(Node* node) {
    if (!node)
        return;
    // A snapshot, so a refresh that reparents children cannot invalidate the walk.
    Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        auto* component =
            dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
        // An earlier refresh in this loop may have detached this child.
        if (component && child->getParent())
            component->refreshLayout();
    }
}

}  // namespace engine::ui::Helper
