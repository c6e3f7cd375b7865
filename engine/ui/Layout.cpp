#include "engine/ui/Layout.h"

#include <new>

#include "engine/core/ObjectFactory.h"

namespace engine::ui {

Layout* Layout::create() {
    auto* layout = new (std::nothrow) Layout();
    if (layout && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

bool Layout::init() {
    if (!Widget::init())
        return false;
    ignoreContentAdaptWithSize(false);
    setContentSize(Size(0, 0));
    setAnchorPoint(Vec2(0, 0));
    return true;
}

void Layout::supplyMissingLayoutParameter(Widget* widget) {
    LayoutParameter* current = widget->getLayoutParameter();
    switch (layoutType_) {
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (!dynamic_cast<LinearLayoutParameter*>(current))
                widget->setLayoutParameter(LinearLayoutParameter::create());
            break;
        case Type::RELATIVE:
            if (!dynamic_cast<RelativeLayoutParameter*>(current))
                widget->setLayoutParameter(RelativeLayoutParameter::create());
            break;
        default:
            break;
    }
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, tag);
    doLayoutDirty_ = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyMissingLayoutParameter(widget);
    Widget::addChild(child, localZOrder, name);
    doLayoutDirty_ = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    doLayoutDirty_ = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    doLayoutDirty_ = true;
}

void Layout::setLayoutType(Type type) {
    layoutType_ = type;
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            supplyMissingLayoutParameter(widget);
    }
    doLayoutDirty_ = true;
}

LayoutManager* Layout::createLayoutManager() {
    switch (layoutType_) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        default:
            return nullptr;
    }
}

void Layout::forceDoLayout() {
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!doLayoutDirty_)
        return;
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    doLayoutDirty_ = false;
}

void Layout::onEnter() {
    Widget::onEnter();
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    doLayoutDirty_ = true;
    clippingRectDirty_ = true;
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible())
        return;
    adaptRenderers();
    doLayout();
    // Transform or size changes above move the clipping rectangle.
    if (parentFlags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY))
        clippingRectDirty_ = true;
    Widget::visit(renderer, parentTransform, parentFlags);
}

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == clippingEnabled_)
        return;
    clippingEnabled_ = enabled;
    clippingRectDirty_ = true;
}

void Layout::setClippingType(ClippingType type) {
    if (type == clippingType_)
        return;
    const bool enabled = clippingEnabled_;
    setClippingEnabled(false);
    clippingType_ = type;
    setClippingEnabled(enabled);
}

const Rect& Layout::getClippingRect() {
    if (!clippingRectDirty_)
        return clippingRect_;
    // The local origin is the bottom left corner of the box whatever the anchor, so its world
    // position is already where the layout is drawn; subtracting the anchor again would clip a
    // layout with an anchor other than (0, 0) away from where it appears.
    const Vec2 origin = convertToWorldSpace(Vec2(0, 0));
    const AffineTransform t = getNodeToWorldAffineTransform();
    const float width = getContentSize().width * t.a;
    const float height = getContentSize().height * t.d;

    clippingParent_ = nullptr;
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout)
            break;
        if (layout->isClippingEnabled()) {
            clippingParent_ = layout;
            break;
        }
    }

    Rect rect(origin.x, origin.y, width, height);
    if (clippingParent_) {
        const Rect p = clippingParent_->getClippingRect();
        float x = origin.x;
        float w = width;
        if (origin.x < p.origin.x) {
            x = p.origin.x;
            w -= p.origin.x - origin.x;
        }
        const float overRight = (origin.x + width) - (p.origin.x + p.size.width);
        if (overRight > 0.0f)
            w -= overRight;
        float y = origin.y;
        float h = height;
        if (origin.y < p.origin.y) {
            y = p.origin.y;
            h -= p.origin.y - origin.y;
        }
        const float overTop = (origin.y + height) - (p.origin.y + p.size.height);
        if (overTop > 0.0f)
            h -= overTop;
        rect = Rect(x, y, w < 0.0f ? 0.0f : w, h < 0.0f ? 0.0f : h);
    }
    clippingRect_ = rect;
    clippingRectDirty_ = false;
    return clippingRect_;
}

Size Layout::getLayoutAccumulatedSize() const {
    Size total;
    int widgets = 0;
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            total = total + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgets;
            Size size = widget->getContentSize();
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                const Margin& m = parameter->getMargin();
                size = size + Size((m.left + m.right) * 0.5f, (m.top + m.bottom) * 0.5f);
            }
            total = total + size;
        }
    }
    // Across the stacking direction the children overlap, so only one child's extent counts. With
    // no plain widget child there is nothing to average and the sum stands as it is.
    if (widgets > 0) {
        if (layoutType_ == Type::VERTICAL)
            total.width -= total.width / widgets * (widgets - 1);
        else if (layoutType_ == Type::HORIZONTAL)
            total.height -= total.height / widgets * (widgets - 1);
    }
    return total;
}

void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout)
        return;
    setLayoutType(layout->layoutType_);
    setClippingEnabled(layout->clippingEnabled_);
    setClippingType(layout->clippingType_);
}

namespace {
Ref* createLayoutObject() {
    return Layout::create();
}
}  // namespace

void registerUIClasses() {
    // A second call finds the name registered and changes nothing.
    ObjectFactory::getInstance()->registerType(ObjectFactory::TypeEntry("Layout", &createLayoutObject));
}

}  // namespace engine::ui
