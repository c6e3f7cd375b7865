/*
 * Handles what widgets have in common: touch, focus, size and position, look and cloning. A touch
 * enters through the listener made by setTouchEnabled, is hit-tested, travels up the parent
 * widgets and ends in the press, move, release or cancel report, with the highlight deciding
 * between the last two. Size and position exist both as absolute values and as fractions of the
 * parent, and are recomputed on entering the scene and when a parent widget resizes, unless a
 * layout component has taken over. Subclasses supply the renderer and the pressed, normal and
 * disabled looks through virtual calls.
 */
#include "engine/ui/Widget.h"

#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"

#include <new>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"

#include "engine/ui/LayoutComponent.h"

namespace engine::ui {

// Shared by all widgets and not retained, so the destructor has to clear it when the focused
// widget dies.
Widget* Widget::focusedWidget_ = nullptr;

namespace {

// A 50 by 30 size in a 200 by 0 parent gives (0.25, 0): an axis without extent yields zero instead
// of a division by zero.
Vec2 fractionOf(const Size& size, const Size& parent) {
    return Vec2(parent.width > 0.0f ? size.width / parent.width : 0.0f,
                parent.height > 0.0f ? size.height / parent.height : 0.0f);
}

}  // namespace

// Construction and init() are separate because init() makes virtual calls that must reach the
// subclass. On success the autorelease pool takes over the first reference, so a caller who wants
// to keep the widget must retain it or add it to a parent.
Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::~Widget() {
    if (focusedWidget_ == this)
        focusedWidget_ = nullptr;
    // The listener's handlers capture a raw this, so it has to leave the dispatcher before the
    // widget is gone. The release matches the retain in setTouchEnabled.
    if (touchListener_) {
        if (getEventDispatcher())
            getEventDispatcher()->removeEventListener(touchListener_);
        touchListener_->release();
        touchListener_ = nullptr;
    }
    for (auto& entry : layoutParameters_)
        entry.second->release();
    layoutParameters_.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init())
        return false;
    // The renderer must exist first: the look callback and the sizing at the end of this method
    // both depend on it.
    initRenderer();
    bright_ = true;
    brightStyle_ = BrightStyle::NORMAL;
    onPressStateChangedToNormal();
    // This default handler is what updates the focus state. Code that assigns another function to
    // onFocusChanged replaces that bookkeeping too, unless it calls onFocusChange itself.
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::onFocusChange(Widget* losing, Widget* gaining) {
    if (losing)
        losing->focused_ = false;
    if (gaining) {
        gaining->focused_ = true;
        focusedWidget_ = gaining;
    }
}

void Widget::requestFocus() {
    if (focusedWidget_ != this)
        dispatchFocusEvent(focusedWidget_, this);
}

void Widget::dispatchFocusEvent(Widget* losing, Widget* gaining) {
    // A caller may name a widget that does not hold the focus, as findNextFocusedWidget does when
    // it passes itself. The real holder then takes its place, so that its flag gets cleared.
    if (losing && !losing->isFocused())
        losing = focusedWidget_;
    if (gaining == losing)
        return;
    // Both widgets live until every handler has run, and the event is a heap object that a
    // listener may keep (retain) beyond the dispatch.
    RefPtr<Ref> keepLosing(losing);
    RefPtr<Ref> keepGaining(gaining);
    // A handler replaced by an empty function object is skipped rather than called; a copy runs,
    // since a handler may assign another in its place.
    if (gaining && gaining->onFocusChanged) {
        const auto handler = gaining->onFocusChanged;
        handler(losing, gaining);
    }
    if (losing && losing->onFocusChanged) {
        const auto handler = losing->onFocusChanged;
        handler(losing, gaining);
    }
    auto* event = new EventFocus(losing, gaining);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(event);
    // Drops the creating reference; the event lives on only if a listener retained it.
    event->release();
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // A custom chooser wins over the search through the layouts. If it returns null, the normal
    // search goes on. Only this branch moves the focus here; the others just return a widget or
    // pass the question on.
    if (const auto nextFocused = onNextFocusedWidget) {
        if (Widget* next = nextFocused(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // The question climbs while the parent is a layout, carrying the same current widget along. At
    // the topmost layout it turns to current if that is a layout itself, and otherwise current is
    // the answer.
    if (isFocused() || (current && current->isLayout())) {
        auto* parent = dynamic_cast<Widget*>(getParent());
        if (parent && parent->isLayout())
            return parent->findNextFocusedWidget(direction, current);
        if (current && current->isLayout())
            return current->findNextFocusedWidget(direction, current);
        return current;
    }
    return current;
}

// ---- touches ----

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_)
        return;
    touchEnabled_ = enabled;
    if (enabled) {
        touchListener_ = EventListenerTouchOneByOne::create();
        if (!touchListener_) {
            // The flag goes back to false so that a later setTouchEnabled(true) tries again
            // instead of returning at the check above.
            touchEnabled_ = false;
            return;
        }
        // The widget holds its own reference, because the destructor and the disabling branch
        // still use the pointer when they remove the listener.
        touchListener_->retain();
        touchListener_->setSwallowTouches(true);
        // Each handler keeps the widget alive to its end: a listener it calls may remove it (or
        // its list) while the handler still has state to update and events to send.
        touchListener_->onTouchBegan = [this](Touch* t, Event* e) {
            RefPtr<Ref> keep(this);
            return onTouchBegan(t, e);
        };
        touchListener_->onTouchMoved = [this](Touch* t, Event* e) {
            RefPtr<Ref> keep(this);
            onTouchMoved(t, e);
        };
        touchListener_->onTouchEnded = [this](Touch* t, Event* e) {
            RefPtr<Ref> keep(this);
            onTouchEnded(t, e);
        };
        touchListener_->onTouchCancelled = [this](Touch* t, Event* e) {
            RefPtr<Ref> keep(this);
            onTouchCancelled(t, e);
        };
        if (getEventDispatcher())
            getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
    } else if (touchListener_) {
        if (getEventDispatcher())
            getEventDispatcher()->removeEventListener(touchListener_);
        touchListener_->release();
        touchListener_ = nullptr;
    }
}

bool Widget::isSwallowTouches() const {
    return touchListener_ && touchListener_->isSwallowTouches();
}

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const {
    const Size& size = getContentSize();
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), Rect(0, 0, size.width, size.height),
                               hitPoint);
}

Widget* Widget::findAncestorWidget(Node* node) {
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent))
            return widget;
    }
    return nullptr;
}

bool Widget::isAncestorsEnabled() {
    for (Widget* ancestor = findAncestorWidget(this); ancestor; ancestor = findAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled())
            return false;
    }
    return true;
}

bool Widget::isInsideClippingAncestors(const Vec2& point) const {
    // While a camera is drawing, its view counts; otherwise the camera stored by the last
    // successful hit is used.
    const Camera* camera = Camera::getVisitingCamera() ? Camera::getVisitingCamera() : hittedByCamera_;
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* widget = dynamic_cast<const Widget*>(parent);
        // Only ancestors that clip matter. A button scrolled out of its list's visible area is
        // still in the tree and passes its own hit test, but must not react there.
        if (widget && widget->clipsChildTouches() && !widget->hitTest(point, camera, nullptr))
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    hit_ = false;
    bool ancestorsVisible = true;
    // isVisible() tells only about the node itself, so the whole parent chain is walked, including
    // nodes that are not widgets.
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            ancestorsVisible = false;
    }
    if (isVisible() && isEnabled() && isAncestorsEnabled() && ancestorsVisible) {
        touchBeganPosition_ = touch->getLocation();
        const Camera* camera = Camera::getVisitingCamera();
        if (hitTest(touchBeganPosition_, camera, nullptr) && isInsideClippingAncestors(touchBeganPosition_)) {
            // Stored for the later phases of this touch, since onTouchMoved must test against the
            // same camera that accepted the press.
            hittedByCamera_ = camera;
            hit_ = true;
        }
    }
    // Returning false tells the dispatcher that this widget does not claim the touch, so no move
    // or end follows for it.
    if (!hit_)
        return false;
    setHighlighted(true);
    if (propagateTouchEvents_)
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pressDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    touchMovePosition_ = touch->getLocation();
    // Dragging off the widget removes the highlight and dragging back restores it. onTouchEnded
    // relies on this and makes no hit test of its own.
    setHighlighted(hitTest(touchMovePosition_, hittedByCamera_, nullptr));
    if (propagateTouchEvents_)
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    touchMoveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    if (propagateTouchEvents_)
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parents were told and before the reset. An ancestor that clears the highlight
    // while handling ENDED, such as one that treats the gesture as a scroll, thereby turns the
    // release into a cancel.
    const bool highlighted = highlighted_;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch*, Event*) {
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    auto* parent = dynamic_cast<Widget*>(getParent());
    if (!parent)
        return;
    // The parent's listeners may remove it (a list removing itself on a selection).
    RefPtr<Ref> keep(parent);
    // The parent did not take the press itself, so it borrows the camera for hit tests during this
    // call only. The field is cleared afterwards so that no stale camera remains.
    parent->hittedByCamera_ = hittedByCamera_;
    parent->interceptTouchEvent(event, sender, touch);
    parent->hittedByCamera_ = nullptr;
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default an intercepted touch just climbs further, with the original sender kept. The
    // chain ends at the first parent that is not a widget.
    propagateTouchEvent(event, sender, touch);
}

// Each report keeps the widget alive, so a callback may remove it from its parent, and runs a
// copy of the callback, which may set another in its place.
void Widget::pressDownEvent() {
    RefPtr<Widget> hold(this);
    if (const auto callback = touchEventCallback_)
        callback(this, TouchEventType::BEGAN);
}

void Widget::touchMoveEvent() {
    RefPtr<Widget> hold(this);
    if (const auto callback = touchEventCallback_)
        callback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    RefPtr<Widget> hold(this);
    // The focus moves before either callback runs, so the touch and click handlers see this widget
    // as the one that gained it. The touch callback comes before the click.
    if (focusedWidget_ != this)
        dispatchFocusEvent(focusedWidget_, this);
    if (const auto callback = touchEventCallback_)
        callback(this, TouchEventType::ENDED);
    if (const auto click = clickEventCallback_)
        click(this);
}

void Widget::cancelUpEvent() {
    RefPtr<Widget> hold(this);
    if (const auto callback = touchEventCallback_)
        callback(this, TouchEventType::CANCELED);
}

// ---- scale and flipping ----

void Widget::setScaleX(float scaleX) {
    // The sign of the stored scale carries the flip. With flippedX_ set, a scale of 2 is stored as
    // -2 and getScaleX() turns it back into 2, so callers never see the mirroring.
    ProtectedNode::setScaleX(flippedX_ ? -scaleX : scaleX);
}
void Widget::setScaleY(float scaleY) {
    ProtectedNode::setScaleY(flippedY_ ? -scaleY : scaleY);
}

float Widget::getScaleX() const {
    const float stored = ProtectedNode::getScaleX();
    return flippedX_ ? -stored : stored;
}

float Widget::getScaleY() const {
    const float stored = ProtectedNode::getScaleY();
    return flippedY_ ? -stored : stored;
}

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    ProtectedNode::setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Widget::setFlippedX(bool flippedX) {
    // The scale must be read under the old flag and written under the new one. Changing the flag
    // first would make getScaleX() return the wrong sign.
    const float scale = getScaleX();
    flippedX_ = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    flippedY_ = flippedY;
    setScaleY(scale);
}

// ---- size and position ----

void Widget::setContentSize(const Size& contentSize) {
    // An equal size stops here, which also ends the chain of parent and child updates. It leaves
    // customSize_ untouched, so callers that need a certain custom size assign it themselves
    // afterwards.
    if (contentSize.equals(getContentSize()))
        return;
    ProtectedNode::setContentSize(contentSize);
    customSize_ = contentSize;
    // When the size follows the renderer, the request survives only in customSize_. Asking for 100
    // by 50 with a renderer of 80 by 20 leaves the content at 80 by 20.
    if (!unifySize_ && ignoreSize_)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!usingLayoutComponent_ && isRunning()) {
        const Size parent = getParent() ? getParent()->getContentSize() : Size();
        // Taken from the requested size, not from the size the renderer imposed. Without a parent,
        // both fractions become zero.
        sizePercent_ = fractionOf(customSize_, parent);
    }
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // In unified mode the ignore flag is left as it is and the custom size is applied again.
    if (unifySize_) {
        setContentSize(customSize_);
        return;
    }
    if (ignoreSize_ == ignore)
        return;
    ignoreSize_ = ignore;
    setContentSize(ignore ? getVirtualRendererSize() : customSize_);
}

void Widget::updateContentSizeWithRendererSize(const Size& size) {
    setContentSize(unifySize_ || ignoreSize_ ? size : customSize_);
}

LayoutComponent* Widget::getOrCreateLayoutComponent() {
    return LayoutComponent::bindLayoutComponent(this);
}

void Widget::setSizeType(SizeType type) {
    sizeType_ = type;
    if (usingLayoutComponent_) {
        if (auto* component = getOrCreateLayoutComponent())
            component->setPercentContentSizeEnabled(type == SizeType::PERCENT);
    }
}

void Widget::setSizePercent(const Vec2& percent) {
    if (usingLayoutComponent_) {
        auto* component = getOrCreateLayoutComponent();
        if (!component)
            return;
        component->setPercentContentSizeEnabled(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    sizePercent_ = percent;
    Size target = customSize_;
    // Before the widget runs, only the fraction is stored and the present custom size stays. For a
    // percent-sized widget, onEnter() then computes the real size through updateSizeAndPosition().
    if (isRunning() && getParent()) {
        const Size& parent = getParent()->getContentSize();
        target = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(ignoreSize_ ? getVirtualRendererSize() : target);
    // setContentSize() may have returned early or recorded the renderer's size as the custom one,
    // so the intended size is written last.
    customSize_ = target;
}

void Widget::updateSizeAndPosition() {
    updateSizeAndPosition(getParent() ? getParent()->getContentSize() : Size());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    if (sizeType_ == SizeType::ABSOLUTE) {
        setContentSize(ignoreSize_ ? getVirtualRendererSize() : customSize_);
        sizePercent_ = fractionOf(customSize_, parentSize);
    } else {
        // A parent of 200 by 100 with fractions (0.5, 0.25) gives 100 by 25. In the absolute case
        // above, the size is fixed and the fraction is derived from it instead.
        const Size target(parentSize.width * sizePercent_.x, parentSize.height * sizePercent_.y);
        setContentSize(ignoreSize_ ? getVirtualRendererSize() : target);
        customSize_ = target;
    }
    Vec2 position = getPosition();
    if (positionType_ == PositionType::ABSOLUTE) {
        // In absolute mode, x 50 in a parent 200 wide is recorded as 0.25. If either side of the
        // parent is empty, both fractions become zero.
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
            positionPercent_ = Vec2(0.0f, 0.0f);
        else
            positionPercent_ = Vec2(position.x / parentSize.width, position.y / parentSize.height);
    } else {
        position = Vec2(parentSize.width * positionPercent_.x, parentSize.height * positionPercent_.y);
    }
    setPosition(position);
}

void Widget::setPosition(const Vec2& position) {
    // The fraction follows the position only while the widget runs under a parent widget; in other
    // cases the stored fraction is kept.
    if (!usingLayoutComponent_ && isRunning()) {
        if (auto* parent = dynamic_cast<Widget*>(getParent())) {
            const Size& size = parent->getContentSize();
            if (size.width <= 0.0f || size.height <= 0.0f)
                positionPercent_ = Vec2(0.0f, 0.0f);
            else
                positionPercent_ = Vec2(position.x / size.width, position.y / size.height);
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (usingLayoutComponent_) {
        auto* component = getOrCreateLayoutComponent();
        if (!component)
            return;
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    positionPercent_ = percent;
    if (isRunning()) {
        if (auto* parent = dynamic_cast<Widget*>(getParent())) {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (usingLayoutComponent_) {
        // The component owns the values in this mode, so the local copy is refreshed before a
        // reference to it is returned.
        if (auto* component = getOrCreateLayoutComponent())
            positionPercent_ = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return positionPercent_;
}

void Widget::setPositionType(PositionType type) {
    positionType_ = type;
    if (usingLayoutComponent_) {
        if (auto* component = getOrCreateLayoutComponent()) {
            component->setPositionPercentXEnabled(type == PositionType::PERCENT);
            component->setPositionPercentYEnabled(type == PositionType::PERCENT);
        }
    }
}

void Widget::onSizeChanged() {
    if (usingLayoutComponent_)
        return;
    // Each child widget recomputes against the new size, and if its own size changes, its
    // onSizeChanged() carries the update one level further down. Layout components do this work in
    // the other mode.
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            widget->updateSizeAndPosition(getContentSize());
    }
}

void Widget::onEnter() {
    if (!usingLayoutComponent_)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // Nothing in onEnter() schedules again, so a subclass that needs per-frame updates must
    // schedule them on each entry.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible())
        return;
    // Pending renderer changes are applied just before drawing, so a hidden widget puts this work
    // off until it is shown.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

float Widget::getLeftBoundary() const {
    // With x 100, anchor 0.5 and width 40, the left edge is 80 and the right edge 120. These edges
    // are in the parent's coordinates and ignore scale and rotation.
    return getPosition().x - getAnchorPoint().x * getContentSize().width;
}
float Widget::getBottomBoundary() const {
    return getPosition().y - getAnchorPoint().y * getContentSize().height;
}
float Widget::getRightBoundary() const {
    return getLeftBoundary() + getContentSize().width;
}
float Widget::getTopBoundary() const {
    return getBottomBoundary() + getContentSize().height;
}

Vec2 Widget::getWorldPosition() const {
    const Size& size = getContentSize();
    // Converts the anchor point, not the lower left corner: a width of 40 with anchor 0.5 starts
    // from local x 20.
    return convertToWorldSpace(Vec2(size.width * getAnchorPoint().x, size.height * getAnchorPoint().y));
}

// ---- look ----

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    if (bright) {
        brightStyle_ = BrightStyle::NORMAL;
        onPressStateChangedToNormal();
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    // A widget that is not bright keeps its disabled look, but highlighted_ has already changed,
    // so onTouchEnded still tells a release from a cancel.
    if (!bright_) {
        onPressStateChangedToDisabled();
        return;
    }
    const BrightStyle style = highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL;
    if (brightStyle_ == style)
        return;
    brightStyle_ = style;
    if (highlighted)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

void Widget::refreshDisplayedColorAndOpacity() {
    setColor(getColor());
    setOpacity(getOpacity());
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter)
        return;
    // Retained before the old entry is released, because setting the same parameter again would
    // otherwise destroy it in between.
    parameter->retain();
    const int key = static_cast<int>(parameter->getLayoutType());
    auto found = layoutParameters_.find(key);
    if (found != layoutParameters_.end()) {
        found->second->release();
        found->second = parameter;
    } else {
        layoutParameters_[key] = parameter;
    }
    // The last type set becomes the one returned by getLayoutParameter() without an argument;
    // parameters of other types stay stored.
    layoutParameterType_ = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    return getLayoutParameter(layoutParameterType_);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const {
    auto found = layoutParameters_.find(static_cast<int>(type));
    return found == layoutParameters_.end() ? nullptr : found->second;
}

// ---- cloning ----

Widget* Widget::clone() {
    Widget* copy = cloneWithoutChildren();
    if (copy)
        copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::cloneWithoutChildren() {
    Widget* copy = createCloneInstance();
    // copyProperties() runs on the new instance, so createCloneInstance() only has to make an
    // empty widget of the right class.
    if (copy)
        copy->copyProperties(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        // Only widget children are cloned. Plain nodes added to the model do not appear in the
        // copy.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone())
                addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // Must follow setEnabled(), which also sets the bright state; a widget may be enabled and yet
    // shown as disabled.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    actionTag_ = model->actionTag_;
    ignoreSize_ = model->ignoreSize_;
    setContentSize(model->getContentSize());
    // Written after setContentSize(), which stores the size it was given, while the model's custom
    // size can differ when its renderer decides the size.
    customSize_ = model->customSize_;
    sizeType_ = model->sizeType_;
    sizePercent_ = model->sizePercent_;
    positionType_ = model->positionType_;
    positionPercent_ = model->positionPercent_;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    // The scales above were copied without the flip sign, and setFlippedX() now applies that sign
    // while keeping them.
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    // The generic event callback is a subclass's own channel and is deliberately not copied.
    touchEventCallback_ = model->touchEventCallback_;
    clickEventCallback_ = model->clickEventCallback_;
    focused_ = model->focused_;
    focusEnabled_ = model->focusEnabled_;
    propagateTouchEvents_ = model->propagateTouchEvents_;
    copySpecialProperties(model);
    // Each parameter is cloned, so changing the copy's layout leaves the model's alone.
    for (auto& entry : model->layoutParameters_)
        setLayoutParameter(entry.second->clone());
}

namespace {

Texture2D* rendererTexture(Node* renderer) {
    if (auto* sprite = dynamic_cast<Sprite*>(renderer))
        return sprite->getTexture();
    // A Scale9Sprite draws through an inner sprite, which may be absent. Null is also the answer
    // for other renderer types, and both program state getters pass it on.
    if (auto* scale9 = dynamic_cast<Scale9Sprite*>(renderer))
        return scale9->getSprite() ? scale9->getSprite()->getTexture() : nullptr;
    return nullptr;
}

}  // namespace

GLProgramState* Widget::getNormalProgramState() {
    return GLProgramState::getOrCreateWithProgramNameForTexture(
        GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, rendererTexture(getVirtualRenderer()));
}

GLProgramState* Widget::getGrayProgramState() {
    return GLProgramState::getOrCreateWithProgramNameForTexture(
        GLProgramCache::SHADER_NAME_POSITION_GRAYSCALE, rendererTexture(getVirtualRenderer()));
}

}  // namespace engine::ui
