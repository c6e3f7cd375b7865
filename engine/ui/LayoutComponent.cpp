/*
 * Computes a node's position and size from its parent's content size, one axis at a time. The
 * setters store edges, margins, fractions and flags, and refreshLayout feeds them through
 * placeAxis, once for x and once for y, before it passes the layout on to the owner's subtree. The
 * percentage setters may also move or resize the owner at once, and then derive the margins again
 * so that a later refresh starts from the new placement. Changing an edge, margin or flag has no
 * visible effect until refreshLayout runs.
 */
#include "engine/ui/LayoutComponent.h"

#include <new>
#include <typeinfo>

#include "engine/scene/Node.h"
#include "engine/ui/PageView.h"
#include "engine/ui/UIHelper.h"

namespace engine::ui {

// The name is what bindLayoutComponent searches for, so it must be set before the component is
// added to a node.
LayoutComponent::LayoutComponent() {
    name_ = kComponentName;
}

// The result is autoreleased, so a caller that keeps it without adding it to a node must retain
// it. Null means that allocation or init failed.
LayoutComponent* LayoutComponent::create() {
    auto* component = new (std::nothrow) LayoutComponent();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node)
        return nullptr;
    // The cast also rejects a component of another type stored under the same name; the code then
    // tries to add a new one.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kComponentName)))
        return existing;
    LayoutComponent* component = create();
    // A component the node refuses needs no delete here, because create already handed it to the
    // autorelease pool.
    if (component && !node->addComponent(component))
        return nullptr;
    return component;
}

// Null covers both a missing owner and an owner without a parent, so callers that test the result
// may then use owner_ freely.
Node* LayoutComponent::parentOfOwner() const {
    return owner_ ? owner_->getParent() : nullptr;
}

// An edge and a percentage position both decide x, so picking an edge ends percentage mode. NONE
// leaves that flag as it was.
void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    horizontalEdge_ = edge;
    if (edge != HorizontalEdge::NONE)
        usingPercentX_ = false;
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    verticalEdge_ = edge;
    if (edge != VerticalEdge::NONE)
        usingPercentY_ = false;
}

// The counterpart of setHorizontalEdge: turning percentages on drops the edge, while turning them
// off does not bring the earlier edge back.
void LayoutComponent::setPositionPercentXEnabled(bool enabled) {
    usingPercentX_ = enabled;
    if (enabled)
        horizontalEdge_ = HorizontalEdge::NONE;
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled) {
    usingPercentY_ = enabled;
    if (enabled)
        verticalEdge_ = VerticalEdge::NONE;
}

// Percentage width replaces stretching; switching it off leaves stretching as it is.
void LayoutComponent::setPercentWidthEnabled(bool enabled) {
    usingPercentWidth_ = enabled;
    if (enabled)
        stretchWidth_ = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enabled) {
    usingPercentHeight_ = enabled;
    if (enabled)
        stretchHeight_ = false;
}

void LayoutComponent::setPercentContentSizeEnabled(bool enabled) {
    usingPercentWidth_ = enabled;
    usingPercentHeight_ = enabled;
}

void LayoutComponent::setStretchWidthEnabled(bool enabled) {
    stretchWidth_ = enabled;
    if (enabled)
        usingPercentWidth_ = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enabled) {
    stretchHeight_ = enabled;
    if (enabled)
        usingPercentHeight_ = false;
}

// Derives both margins from where the owner is now. With a parent 200 wide and an owner 50 wide,
// anchored at 0.5 and placed at x 60, left is 60 - 25 = 35 and right is 200 - 85 = 115.
void LayoutComponent::updateHorizontalMargins() {
    Node* parent = parentOfOwner();
    if (!parent)
        return;
    const Vec2& ap = owner_->getAnchorPoint();
    const Vec2& pos = owner_->getPosition();
    const Size& cs = owner_->getContentSize();
    leftMargin_ = pos.x - ap.x * cs.width;
    rightMargin_ = parent->getContentSize().width - (pos.x + (1.0f - ap.x) * cs.width);
}

void LayoutComponent::updateVerticalMargins() {
    Node* parent = parentOfOwner();
    if (!parent)
        return;
    const Vec2& ap = owner_->getAnchorPoint();
    const Vec2& pos = owner_->getPosition();
    const Size& cs = owner_->getContentSize();
    bottomMargin_ = pos.y - ap.y * cs.height;
    topMargin_ = parent->getContentSize().height - (pos.y + (1.0f - ap.y) * cs.height);
}

// The value is a fraction, so 0.5 in a parent 200 wide gives x 100. It is stored even when it
// cannot be applied yet, and a CENTER edge uses it as well as percentage mode.
void LayoutComponent::setPositionPercentX(float percent) {
    percentX_ = percent;
    Node* parent = parentOfOwner();
    if (!parent || !(usingPercentX_ || horizontalEdge_ == HorizontalEdge::CENTER))
        return;
    owner_->setPosition(Vec2(parent->getContentSize().width * percent, owner_->getPosition().y));
    updateHorizontalMargins();
}

void LayoutComponent::setPositionPercentY(float percent) {
    percentY_ = percent;
    Node* parent = parentOfOwner();
    if (!parent || !(usingPercentY_ || verticalEdge_ == VerticalEdge::CENTER))
        return;
    owner_->setPosition(Vec2(owner_->getPosition().x, parent->getContentSize().height * percent));
    updateVerticalMargins();
}

void LayoutComponent::setPercentWidth(float percent) {
    percentWidth_ = percent;
    Node* parent = parentOfOwner();
    if (!parent || !usingPercentWidth_)
        return;
    owner_->setContentSize(Size(parent->getContentSize().width * percent, owner_->getContentSize().height));
    // Resizing about the anchor moves the owner's edges although its position stays, so the
    // margins have to be taken again.
    updateHorizontalMargins();
}

void LayoutComponent::setPercentHeight(float percent) {
    percentHeight_ = percent;
    Node* parent = parentOfOwner();
    if (!parent || !usingPercentHeight_)
        return;
    owner_->setContentSize(Size(owner_->getContentSize().width, parent->getContentSize().height * percent));
    updateVerticalMargins();
}

// Each half moves the owner only if percentage sizing is on for that axis; otherwise the fraction
// is just stored.
void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

namespace {

// One axis of refreshLayout. edge: 0 none, 1 near (left/bottom), 2 far (right/top), 3 centre.
void placeAxis(int edge, float parent, float anchor, float nearMargin, float farMargin, bool stretch,
               bool usingPercentSize, float percentSize, bool usingPercentPos, float percentPos, float& pos,
               float& size) {
    // Both edge enums must keep the same numbering, because their values arrive here as plain
    // ints. pos and size enter with the current values and keep them where no branch assigns.
    switch (edge) {
        case 0:
            if (stretch) {
                size = parent * percentSize;
                pos = nearMargin + anchor * size;
            } else {
                if (usingPercentPos)
                    pos = parent * percentPos;
                if (usingPercentSize)
                    size = parent * percentSize;
            }
            break;
        case 1:
            // The size must be settled first, since the position is measured from the anchor
            // inside the new size.
            if (usingPercentSize || stretch)
                size = parent * percentSize;
            pos = nearMargin + anchor * size;
            break;
        case 2:
            if (usingPercentSize || stretch)
                size = parent * percentSize;
            // For example, parent 200, far margin 10, anchor 0.5 and size 50 give 200 - (10 + 25)
            // = 165.
            pos = parent - (farMargin + (1.0f - anchor) * size);
            break;
        case 3:
            if (stretch) {
                // Stretching here fills the space between the margins: parent 200 with margins 30
                // and 20 gives size 150, and anchor 0.5 puts pos at 30 + 75 = 105.
                size = parent - nearMargin - farMargin;
                // Margins that together exceed the parent would give a negative size.
                if (size <= 0.0f)
                    size = 0.0f;
                pos = nearMargin + anchor * size;
            } else {
                if (usingPercentSize)
                    size = parent * percentSize;
                // The centre edge follows the stored fraction, so the owner sits in the middle
                // only when that is 0.5.
                pos = parent * percentPos;
            }
            break;
        default:
            break;
    }
}

}  // namespace

void LayoutComponent::refreshLayout() {
    Node* parent = parentOfOwner();
    if (!parent)
        return;
    const Size& parentSize = parent->getContentSize();
    const Vec2& ap = owner_->getAnchorPoint();
    // Working copies, so both axes are computed from the old state and written back together.
    Vec2 pos = owner_->getPosition();
    Size size = owner_->getContentSize();
    placeAxis(static_cast<int>(horizontalEdge_), parentSize.width, ap.x, leftMargin_, rightMargin_,
              stretchWidth_, usingPercentWidth_, percentWidth_, usingPercentX_, percentX_, pos.x, size.width);
    placeAxis(static_cast<int>(verticalEdge_), parentSize.height, ap.y, bottomMargin_, topMargin_,
              stretchHeight_, usingPercentHeight_, percentHeight_, usingPercentY_, percentY_, pos.y,
              size.height);
    owner_->setPosition(pos);
    owner_->setContentSize(size);
    // Exactly a page view (not a subclass): its pages are laid out first, then refreshed in turn.
    auto* pageView = dynamic_cast<PageView*>(owner_);
    if (pageView && typeid(*pageView) == typeid(PageView)) {
        pageView->forceDoLayout();
        const Vector<Widget*> pages = pageView->getItems();  // a retained copy
        for (Widget* page : pages)
            Helper::doLayout(page);
        return;
    }
    Helper::doLayout(owner_);
}

}  // namespace engine::ui
