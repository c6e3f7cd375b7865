// Widget: base of every UI element. A protected node (renderers live in the protected list) with
// size rules (custom, ignore-size, percent, layout-component mode), position rules, a look state,
// flipping by negated scale, layout parameters by type, callbacks and cloning. Main thread only.
// The widget retains its layout parameters; the current focused widget is not owned.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/Size.h"
#include "engine/core/Touch.h"
#include "engine/core/Vec2.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/ui/LayoutParameter.h"

namespace engine {
class Camera;
class Event;
class EventListenerTouchOneByOne;
}  // namespace engine

namespace engine::ui {

class LayoutComponent;

class Widget : public ProtectedNode, public LayoutParameterProtocol {
  public:
    enum class TouchEventType : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class SizeType : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType : int { ABSOLUTE = 0, PERCENT = 1 };
    enum class BrightStyle : int { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class TextureResType : int { LOCAL = 0, PLIST = 1 };
    enum class FocusDirection : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    // Called on both widgets of a focus change (losing, gaining).
    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    static Widget* create();

    std::string getDescription() const override { return "Widget"; }

    // Scale: the widget's getters answer the unflipped value; the node stores the mirrored one.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override { return getScaleX(); }

    using ProtectedNode::setPosition;
    void setPosition(const Vec2& position) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    virtual void addGenericEventListener(const ccWidgetEventCallback& callback) { eventCallback_ = callback; }
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return flippedX_; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return flippedY_; }
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    virtual Size getLayoutSize() { return getContentSize(); }
    virtual bool hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    LayoutParameter* getLayoutParameter() const override;
    virtual void ignoreContentAdaptWithSize(bool ignore);
    virtual Node* getVirtualRenderer() { return this; }
    // Program states of the normal and grey (disabled) look for the renderer's texture.
    GLProgramState* getNormalProgramState();
    GLProgramState* getGrayProgramState();
    virtual Size getVirtualRendererSize() const { return getContentSize(); }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Called on an ancestor for each event of a touch claimed below it; the base hands it upward.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // True for a container that clips its children, so touches outside it do not reach them.
    virtual bool clipsChildTouches() const { return false; }
    // True for layout containers, which take part in focus navigation as containers.
    virtual bool isLayout() const { return false; }

    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }
    void updateContentSizeWithRendererSize(const Size& size);
    const Size& getCustomSize() const { return customSize_; }
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return sizeType_; }
    const Vec2& getSizePercent() const { return sizePercent_; }
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return positionType_; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();
    void setUnifySizeEnabled(bool enabled) { unifySize_ = enabled; }
    bool isUnifySizeEnabled() const { return unifySize_; }
    void setLayoutComponentEnabled(bool enabled) { usingLayoutComponent_ = enabled; }
    bool isLayoutComponentEnabled() const { return usingLayoutComponent_; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;

    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    BrightStyle getBrightStyle() const { return brightStyle_; }
    void refreshDisplayedColorAndOpacity();

    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    void addTouchEventListener(const ccWidgetTouchCallback& callback) { touchEventCallback_ = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { clickEventCallback_ = callback; }

    void setActionTag(int tag) { actionTag_ = tag; }
    int getActionTag() const { return actionTag_; }
    void setCallbackType(const std::string& type) { callbackType_ = type; }
    const std::string& getCallbackType() const { return callbackType_; }
    void setCallbackName(const std::string& name) { callbackName_ = name; }
    const std::string& getCallbackName() const { return callbackName_; }

    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    bool isSwallowTouches() const;
    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }
    bool isAncestorsEnabled();
    Widget* findAncestorWidget(Node* node);
    bool isInsideClippingAncestors(const Vec2& point) const;
    bool isHit() const { return hit_; }

    void requestFocus();
    // The one way focus changes: calls both widgets' handlers and dispatches a focus event.
    void dispatchFocusEvent(Widget* losing, Widget* gaining);

    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }
    bool isFocused() const { return focused_; }
    bool isFocusEnabled() const { return focusEnabled_; }
    void setFocusEnabled(bool enabled) { focusEnabled_ = enabled; }
    static Widget* getCurrentFocusedWidget() { return focusedWidget_; }

    // A new autoreleased widget of the same class with this one's properties and widget children.
    Widget* clone();
    // The two halves of clone(), for a widget whose children are costly and wanted later: a copy
    // without the children, then (on that copy) copies of `model`'s widget children added to it.
    Widget* cloneWithoutChildren();
    void addClonedChildrenOf(Widget* model) { copyClonedWidgetChildren(model); }

  protected:
    Widget() = default;
    ~Widget() override;

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance() { return Widget::create(); }
    virtual void copySpecialProperties(Widget*) {}
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);
    void onFocusChange(Widget* losing, Widget* gaining);
    void pressDownEvent();
    void touchMoveEvent();
    LayoutComponent* getOrCreateLayoutComponent();

    bool usingLayoutComponent_ = false;
    bool unifySize_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool highlighted_ = false;
    bool ignoreSize_ = false;
    bool propagateTouchEvents_ = true;
    BrightStyle brightStyle_ = BrightStyle::NONE;
    SizeType sizeType_ = SizeType::ABSOLUTE;
    PositionType positionType_ = PositionType::ABSOLUTE;
    int actionTag_ = 0;
    Size customSize_;
    Vec2 sizePercent_;
    Vec2 positionPercent_;
    bool hit_ = false;
    const Camera* hittedByCamera_ = nullptr;               // not owned
    EventListenerTouchOneByOne* touchListener_ = nullptr;  // retained while touch is enabled
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    std::map<int, LayoutParameter*> layoutParameters_;
    LayoutParameter::Type layoutParameterType_ = LayoutParameter::Type::NONE;
    bool focused_ = false;
    bool focusEnabled_ = true;
    ccWidgetTouchCallback touchEventCallback_;
    ccWidgetClickCallback clickEventCallback_;
    ccWidgetEventCallback eventCallback_;
    std::string callbackType_;
    std::string callbackName_;

    static Widget* focusedWidget_;
};

}  // namespace engine::ui
