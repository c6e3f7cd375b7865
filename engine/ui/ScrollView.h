// ScrollView: a clipping layout showing a window onto a larger inner container that the user drags,
// with inertia after release, optional bounce past the edges, timed automatic scrolls and fading
// scroll bars. Children added to the view live in the inner container (a protected child). Touch
// timing reads the run loop's clock and distances the device's dpi, so tests drive both.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

namespace engine::ui {

// A forward declaration is enough because this header only holds and returns pointers to the bar.
// The bar's own code uses ScrollView::Direction and calls into the view, so it needs the full
// ScrollView first; including its header here would make the two depend on each other in a circle.
class ScrollViewBar;

// A drag and an automatic scroll both move the same inner container, so the fields below fall into
// groups: the touch in progress with its recorded moves, the automatic scroll in progress, and the
// stored out-of-boundary amount. The container and the bars are protected children, held apart
// from the ordinary children that callers add and look up.
class ScrollView : public Layout {
  public:
    // The values work as bits: VERTICAL (1) combined with HORIZONTAL (2) gives BOTH (3). Keep them
    // that way if a direction is added. A scroll bar runs along one axis, so it is made with
    // VERTICAL or HORIZONTAL.
    enum class Direction : int { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    // Besides being reported to the listener, these values serve as the argument of
    // isOutOfBoundary(EventType), where one names the edge to test.
    enum class EventType : int {
        REACHED_TOP = 0,
        REACHED_BOTTOM = 1,
        REACHED_LEFT = 2,
        REACHED_RIGHT = 3,
        SCROLLING = 4,
        OVERSCROLL_TOP = 5,
        OVERSCROLL_BOTTOM = 6,
        OVERSCROLL_LEFT = 7,
        OVERSCROLL_RIGHT = 8,
        CONTAINER_MOVED = 9,
        AUTO_SCROLL_ENDED = 10,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    // How far a touch that began on a child travels before the view takes it over.
    static constexpr float kChildFocusCancelOffsetInInch = 0.04375f;

    static ScrollView* create();

    std::string getDescription() const override { return "ScrollView"; }

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    virtual void stopAutoScroll();
    // The scrollTo methods take a time in seconds and a choice of attenuated movement, the same
    // pair startAutoScroll takes; the jumpTo methods have neither.
    virtual void scrollToBottom(float time, bool attenuated);
    virtual void scrollToTop(float time, bool attenuated);
    virtual void scrollToLeft(float time, bool attenuated);
    virtual void scrollToRight(float time, bool attenuated);
    virtual void scrollToTopLeft(float time, bool attenuated);
    virtual void scrollToTopRight(float time, bool attenuated);
    virtual void scrollToBottomLeft(float time, bool attenuated);
    virtual void scrollToBottomRight(float time, bool attenuated);
    virtual void scrollToPercentVertical(float percent, float time, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);
    // Despite the name, this replaces the current listener, because there is a single slot.
    // Passing an empty function clears it.
    virtual void addEventListener(const ccScrollViewCallback& callback) { eventCallback_ = callback; }
    virtual void addScrollBars();
    virtual void removeScrollBars();
    // The method is virtual and default arguments are chosen by the static type of the caller's
    // pointer, so an override should repeat Vec2::ZERO or the same call could mean two things.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);
    virtual void moveInnerContainer(const Vec2& delta, bool canStartBounceBack);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    virtual void scrollChildren(const Vec2& delta);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;

    using Layout::addChild;
    // The using-declaration above keeps the base overloads visible; without it, declaring any
    // addChild here would hide every inherited one that is not overridden.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    // The const and non-const versions must return the same list, since which one runs depends
    // only on whether the caller's view is const.
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ptrdiff_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    // Forwards to the cleanup version, so an override of that one covers both calls.
    void removeAllChildren() override { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void update(float dt) override;
    // The update only moves an auto-scroll along.
    bool isUpdateBusy() const override { return autoScrolling_ || componentsUpdateBusy(); }
    bool init() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // Only clears the dirty flag and places nothing: the children added by callers sit in the
    // inner container, so there is nothing to arrange at this level.
    void doLayout() override { doLayoutDirty_ = false; }

    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    // The scroll bar reads this position as 0 when the left or bottom edge is showing, and as view
    // size minus inner size at the opposite edge. With a view 200 high and an inner height of 500,
    // y runs from -300 (top showing) to 0 (bottom showing).
    const Vec2& getInnerContainerPosition() const;
    // Starts out null, so code that may run early has to check it, as the scroll bar does.
    Layout* getInnerContainer() const { return innerContainer_; }
    // Stores the flag and does nothing else, so a movement already under way is neither started
    // nor stopped by this call.
    void setBounceEnabled(bool enabled) { bounceEnabled_ = enabled; }
    bool isBounceEnabled() const { return bounceEnabled_; }
    bool isInertiaScrollEnabled() const { return inertiaScrollEnabled_; }
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setScrollBarWidth(float width);
    void setScrollBarAutoHideEnabled(bool enabled);
    void setScrollBarAutoHideTime(float seconds);
    void setScrollBarPositionFromCorner(const Vec2& position);
    void setScrollBarColor(const Color3B& color);
    // Null while there is no such bar; isScrollBarEnabled() returning true does not by itself mean
    // that this pointer is set.
    ScrollViewBar* getVerticalScrollBar() const { return verticalScrollBar_; }
    ScrollViewBar* getHorizontalScrollBar() const { return horizontalScrollBar_; }
    bool isAutoScrolling() const { return autoScrolling_; }
    bool isPressed() const { return isTouchDown_; }
    // Seconds; a release starts inertia only when the recorded moves span less than this.
    float getTouchTotalTimeThreshold() const { return touchTotalTimeThreshold_; }
    // Distance of a touch from its start, in inches, along the scrolling axis (both: the vector).
    float touchDistanceInInches(const Vec2& from, const Vec2& to) const;

  protected:
    // Protected, so outside code cannot construct a view directly and skip init(); the pointers
    // below are still null when the constructor begins.
    ScrollView();
    ~ScrollView() override;

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void dispatchEvent(EventType event);
    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    bool isOutOfBoundary(EventType direction);
    bool isOutOfBoundary();
    bool startBounceBackIfNeeded();
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void processAutoScrolling(float dt);
    void jumpToDestination(const Vec2& destination);
    Vec2 lowestInnerPosition() const;
    Vec2 percentDestination(const Vec2& percent) const;
    bool touchDelta(Touch* touch, Vec2* delta);
    void gatherTouchMove(const Vec2& delta);
    Vec2 calculateTouchMoveVelocity() const;
    void updateScrollBars(const Vec2& outOfBoundary);
    float innerLeft() const;
    float innerRight() const;
    float innerTop() const;
    float innerBottom() const;
    // Whole milliseconds in 64 bits, because a float counts exactly only up to 16,777,216, which
    // is about 4.7 hours of milliseconds. Time thresholds in this class are in seconds, so
    // differences need converting before they are compared.
    static int64_t nowInMilliseconds();

    Layout* innerContainer_ = nullptr;  // protected child
    Direction direction_ = Direction::VERTICAL;
    float topBoundary_ = 0;
    float bottomBoundary_ = 0;
    float leftBoundary_ = 0;
    float rightBoundary_ = 0;
    bool isTouchDown_ = false;
    // In inches, so the finger travels the same real distance on every screen: 0.04375 inch is 7
    // pixels at 160 dpi.
    float childFocusCancelOffsetInInch_ = kChildFocusCancelOffsetInInch;
    // This list and the time list below describe the same moves, so they must grow, shrink and be
    // emptied together.
    std::vector<Vec2> touchMoveDisplacements_;
    std::vector<float> touchMoveTimeDeltas_;
    int64_t touchMovePreviousTimestamp_ = 0;
    // Half a second, which is 500 of the units nowInMilliseconds() counts in.
    float touchTotalTimeThreshold_ = 0.5f;
    bool autoScrolling_ = false;
    bool autoScrollAttenuate_ = true;
    // An automatic scroll is kept as a start position and a total delta, with total and elapsed
    // time beside them, so each position can be worked out from the start rather than by adding up
    // small steps that gather rounding error.
    Vec2 autoScrollStartPosition_;
    Vec2 autoScrollTargetDelta_;
    float autoScrollTotalTime_ = 0;
    float autoScrollAccumulatedTime_ = 0;
    bool autoScrollCurrentlyOutOfBoundary_ = false;
    bool autoScrollBraking_ = false;
    Vec2 autoScrollBrakingStartPosition_;
    bool inertiaScrollEnabled_ = true;
    bool bounceEnabled_ = false;
    Vec2 outOfBoundaryAmount_;
    // Tells whether outOfBoundaryAmount_ may be reused. It starts true because nothing has been
    // computed yet, and it has to be set again whenever the container's position or either size
    // changes, or a stale amount would be used.
    bool outOfBoundaryAmountDirty_ = true;
    // On by default, while the two bar pointers below start null.
    bool scrollBarEnabled_ = true;
    ScrollViewBar* verticalScrollBar_ = nullptr;    // protected child
    ScrollViewBar* horizontalScrollBar_ = nullptr;  // protected child
    // May be empty, and calling an empty std::function throws, so test it before each call.
    ccScrollViewCallback eventCallback_;
};

}  // namespace engine::ui
