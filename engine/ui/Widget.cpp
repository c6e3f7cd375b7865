#include "engine/ui/Widget.h"

#include <new>

#include "engine/ui/LayoutComponent.h"

namespace engine::ui {

Widget* Widget::focusedWidget_ = nullptr;

namespace {

Vec2 fractionOf(const Size& size, const Size& parent) {
    return Vec2(parent.width > 0.0f ? size.width / parent.width : 0.0f,
                parent.height > 0.0f ? size.height / parent.height : 0.0f);
}

}  // namespace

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
    for (auto& entry : layoutParameters_)
        entry.second->release();
    layoutParameters_.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init())
        return false;
    initRenderer();
    bright_ = true;
    brightStyle_ = BrightStyle::NORMAL;
    onPressStateChangedToNormal();
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::onFocusChange(Widget* losing, Widget* gaining) {
    if (losing)
        losing->focused_ = false;
    if (gaining)
        gaining->focused_ = true;
}

// ---- scale and flipping ----

void Widget::setScaleX(float scaleX) {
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
    if (contentSize.equals(getContentSize()))
        return;
    ProtectedNode::setContentSize(contentSize);
    customSize_ = contentSize;
    if (!unifySize_ && ignoreSize_)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!usingLayoutComponent_ && isRunning()) {
        const Size parent = getParent() ? getParent()->getContentSize() : Size();
        sizePercent_ = fractionOf(customSize_, parent);
    }
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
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
    if (isRunning() && getParent()) {
        const Size& parent = getParent()->getContentSize();
        target = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(ignoreSize_ ? getVirtualRendererSize() : target);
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
        const Size target(parentSize.width * sizePercent_.x, parentSize.height * sizePercent_.y);
        setContentSize(ignoreSize_ ? getVirtualRendererSize() : target);
        customSize_ = target;
    }
    Vec2 position = getPosition();
    if (positionType_ == PositionType::ABSOLUTE) {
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
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible())
        return;
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

float Widget::getLeftBoundary() const {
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

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
}

// ---- layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter)
        return;
    parameter->retain();
    const int key = static_cast<int>(parameter->getLayoutType());
    auto found = layoutParameters_.find(key);
    if (found != layoutParameters_.end()) {
        found->second->release();
        found->second = parameter;
    } else {
        layoutParameters_[key] = parameter;
    }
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
    Widget* copy = createCloneInstance();
    if (!copy)
        return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone())
                addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    actionTag_ = model->actionTag_;
    ignoreSize_ = model->ignoreSize_;
    setContentSize(model->getContentSize());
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
    for (auto& entry : model->layoutParameters_)
        setLayoutParameter(entry.second->clone());
}

}  // namespace engine::ui
