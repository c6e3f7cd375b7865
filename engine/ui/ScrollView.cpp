/*
 * Shows part of a larger inner container and moves that container by touch, by timed scrolling or
 * at once. Callers' children go into the container; the container and the scroll bars are
 * protected children of the view. Drags, jumps and the per-frame auto-scroll meet in
 * moveInnerContainer(), which drops the locked axis, sets the position and updates the bars. A
 * released touch can turn into an auto-scroll, back to the edge or onward by inertia, which
 * update() then advances. Listeners run synchronously inside these calls, so methods that continue
 * after a callback hold a RefPtr to the view.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/core/ObjectFactory.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/Device.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/ui/ScrollViewBar.h"
#include "platform/foundation/RunLoop.h"

namespace engine::ui {

namespace {

// Tolerance per axis, so that float rounding left over from moves does not count as being outside
// and start a bounce of no visible length.
constexpr float kOutOfBoundaryEpsilon = 0.0001f;
constexpr int kNumberOfRecordedMoves = 5;
constexpr float kBounceBackDuration = 1.0f;
// Converts release velocity into distance: 500 units per second gives an inertia scroll of 350
// units.
constexpr float kInertiaDeltaFactor = 0.7f;
// While braking, elapsed time is divided by this and the distance past the braking point is
// multiplied by it, so the scroll runs out 20 times sooner and covers a twentieth of the rest.
constexpr float kBrakingFactor = 0.05f;

bool fltEqualZero(const Vec2& v) {
    return std::fabs(v.x) <= kOutOfBoundaryEpsilon && std::fabs(v.y) <= kOutOfBoundaryEpsilon;
}

}  // namespace

ScrollView::ScrollView() {
    propagateTouchEvents_ = false;
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ScrollView::init() {
    // Layout::init() must come first: by its end initRenderer() has to have made innerContainer_,
    // which is used a few lines below without a check.
    if (!Layout::init())
        return false;
    setTouchEnabled(true);
    setClippingEnabled(true);
    innerContainer_->setTouchEnabled(false);
    if (scrollBarEnabled_)
        addScrollBars();
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    innerContainer_ = Layout::create();
    innerContainer_->setColor(Color3B::WHITE);
    innerContainer_->setOpacity(255);
    innerContainer_->setCascadeColorEnabled(true);
    innerContainer_->setCascadeOpacityEnabled(true);
    // A protected child, because the addChild() family below redirects to the container itself.
    // Order 1 keeps it beneath the scroll bars, which are added with order 2.
    addProtectedChild(innerContainer_, 1, 1);
}

void ScrollView::onEnter() {
    const RefPtr<ScrollView> hold = holdWhileAlive(this);  // the callbacks below may remove it
    Layout::onEnter();
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    RefPtr<ScrollView> hold(this);
    if (autoScrolling_)
        processAutoScrolling(dt);
}

int64_t ScrollView::nowInMilliseconds() {
    return static_cast<int64_t>(platform::RunLoop::main().now() * 1000.0);
}

// ---- children live in the inner container ----

void ScrollView::addChild(Node* child) {
    if (child)
        addChild(child, child->getLocalZOrder(), child->getTag());
}
void ScrollView::addChild(Node* child, int localZOrder) {
    if (child)
        addChild(child, localZOrder, child->getTag());
}
void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    innerContainer_->addChild(child, localZOrder, tag);
}
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    innerContainer_->addChild(child, localZOrder, name);
}
Node* ScrollView::getChildByTag(int tag) const {
    return innerContainer_->getChildByTag(tag);
}
Node* ScrollView::getChildByName(const std::string& name) const {
    return innerContainer_->getChildByName(name);
}
Vector<Node*>& ScrollView::getChildren() {
    return innerContainer_->getChildren();
}
const Vector<Node*>& ScrollView::getChildren() const {
    return static_cast<const Layout*>(innerContainer_)->getChildren();
}
ptrdiff_t ScrollView::getChildrenCount() const {
    return innerContainer_->getChildrenCount();
}
void ScrollView::removeChild(Node* child, bool cleanup) {
    innerContainer_->removeChild(child, cleanup);
}
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    innerContainer_->removeAllChildrenWithCleanup(cleanup);
}
void ScrollView::setLayoutType(Type type) {
    innerContainer_->setLayoutType(type);
}
Layout::Type ScrollView::getLayoutType() const {
    return innerContainer_->getLayoutType();
}

// ---- geometry ----

float ScrollView::innerLeft() const {
    // The position is that of the anchor point, so the left edge lies anchor times width to its
    // left: position 50, anchor 0.5 and width 300 give -100. Scale and rotation of the container
    // are not taken into account, here or in the other three edges.
    return innerContainer_->getPosition().x -
           innerContainer_->getAnchorPoint().x * innerContainer_->getContentSize().width;
}
float ScrollView::innerRight() const {
    return innerLeft() + innerContainer_->getContentSize().width;
}
float ScrollView::innerBottom() const {
    return innerContainer_->getPosition().y -
           innerContainer_->getAnchorPoint().y * innerContainer_->getContentSize().height;
}
float ScrollView::innerTop() const {
    return innerBottom() + innerContainer_->getContentSize().height;
}

// Keeps the container at least as large as the view and puts it back to the top left, so a resize
// drops the current scroll offset. A view 100 high with a container 300 high ends at y = -200,
// which lines up the two top edges when the anchor is at the bottom left.
void ScrollView::onSizeChanged() {
    RefPtr<ScrollView> hold(this);
    Layout::onSizeChanged();
    const Size& size = getContentSize();
    topBoundary_ = size.height;
    rightBoundary_ = size.width;
    const Size& inner = innerContainer_->getContentSize();
    const float width = std::max(inner.width, size.width);
    const float height = std::max(inner.height, size.height);
    innerContainer_->setContentSize(Size(width, height));
    setInnerContainerPosition(Vec2(0, size.height - height));
    updateScrollBars(getHowMuchOutOfBoundary());
}

// A size smaller than the view is raised to the view's, per axis. Then the container is moved to
// the top left unless it is there already: with anchor 0, a view 100 high and a new height of 500,
// y becomes 100 - 500 = -400.
void ScrollView::setInnerContainerSize(const Size& size) {
    RefPtr<ScrollView> hold(this);
    const Size& view = getContentSize();
    const float width = size.width < view.width ? view.width : size.width;
    const float height = size.height < view.height ? view.height : size.height;
    innerContainer_->setContentSize(Size(width, height));
    Vec2 position = innerContainer_->getPosition();
    const Vec2& anchor = innerContainer_->getAnchorPoint();
    if (innerLeft() != 0.0f)
        position.x = anchor.x * width;
    if (innerTop() != view.height)
        position.y = view.height - (1.0f - anchor.y) * height;
    setInnerContainerPosition(position);
    updateScrollBars(Vec2::ZERO);
}

const Size& ScrollView::getInnerContainerSize() const {
    return innerContainer_->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    RefPtr<ScrollView> hold(this);
    // An unchanged position sends no events, which also ends the recursion when a listener sets
    // the same position again.
    if (position.equals(innerContainer_->getPosition()))
        return;
    innerContainer_->setPosition(position);
    // Has to precede the overscroll tests, which would otherwise read the amount cached for the
    // old position.
    outOfBoundaryAmountDirty_ = true;
    if (bounceEnabled_) {
        for (EventType direction : {EventType::OVERSCROLL_TOP, EventType::OVERSCROLL_BOTTOM,
                                    EventType::OVERSCROLL_LEFT, EventType::OVERSCROLL_RIGHT}) {
            if (isOutOfBoundary(direction))
                dispatchEvent(direction);
        }
    }
    dispatchEvent(EventType::CONTAINER_MOVED);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return innerContainer_->getPosition();
}

// The sign tells the side, and the comparison is exact: 0.00005 counts here, while the overload
// without a direction ignores it as within the tolerance.
bool ScrollView::isOutOfBoundary(EventType direction) {
    const Vec2 amount = getHowMuchOutOfBoundary();
    switch (direction) {
        case EventType::OVERSCROLL_TOP:
            return amount.y > 0;
        case EventType::OVERSCROLL_BOTTOM:
            return amount.y < 0;
        case EventType::OVERSCROLL_LEFT:
            return amount.x < 0;
        case EventType::OVERSCROLL_RIGHT:
            return amount.x > 0;
        default:
            return false;
    }
}

bool ScrollView::isOutOfBoundary() {
    return !fltEqualZero(getHowMuchOutOfBoundary());
}

// Returns the correction that would bring the container, after moving by addition, back to the
// edge, not the overshoot itself: with the left edge at 30 and a left boundary of 0, x is -30.
// Each axis yields at most one side, left before right and top before bottom. The result for a
// zero addition is cached, and a move marks it dirty; a trial move's result is not stored.
Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) {
    if (addition.x == 0 && addition.y == 0 && !outOfBoundaryAmountDirty_)
        return outOfBoundaryAmount_;
    Vec2 result;
    if (innerLeft() + addition.x > leftBoundary_)
        result.x = leftBoundary_ - (innerLeft() + addition.x);
    else if (innerRight() + addition.x < rightBoundary_)
        result.x = rightBoundary_ - (innerRight() + addition.x);
    if (innerTop() + addition.y < topBoundary_)
        result.y = topBoundary_ - (innerTop() + addition.y);
    else if (innerBottom() + addition.y > bottomBoundary_)
        result.y = bottomBoundary_ - (innerBottom() + addition.y);
    if (addition.x == 0 && addition.y == 0) {
        outOfBoundaryAmount_ = result;
        outOfBoundaryAmountDirty_ = false;
    }
    return result;
}

// Every move and auto-scroll goes through here: a component that is not finite (a NaN percentage
// from a caller or a file) becomes 0, since once in the container's position it would stay.
Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const {
    return Vec2(direction_ == Direction::VERTICAL || !std::isfinite(vector.x) ? 0.0f : vector.x,
                direction_ == Direction::HORIZONTAL || !std::isfinite(vector.y) ? 0.0f : vector.y);
}

void ScrollView::updateScrollBars(const Vec2& outOfBoundary) {
    if (verticalScrollBar_)
        verticalScrollBar_->onScrolled(outOfBoundary);
    if (horizontalScrollBar_)
        horizontalScrollBar_->onScrolled(outOfBoundary);
}

// canStartBounceBack is false during a drag, so the container stays past the edge under the
// finger, and true for jumps and for the last step of an auto-scroll. The bounce test comes last
// because it needs the new position.
void ScrollView::moveInnerContainer(const Vec2& delta, bool canStartBounceBack) {
    RefPtr<ScrollView> hold(this);
    const Vec2 adjusted = flattenVectorByDirection(delta);
    setInnerContainerPosition(getInnerContainerPosition() + adjusted);
    updateScrollBars(getHowMuchOutOfBoundary());
    if (bounceEnabled_ && canStartBounceBack)
        startBounceBackIfNeeded();
}

bool ScrollView::startBounceBackIfNeeded() {
    if (!bounceEnabled_)
        return false;
    const Vec2 amount = getHowMuchOutOfBoundary();
    if (fltEqualZero(amount))
        return false;
    // The out-of-boundary amount already is the vector back to the edge, so it serves as the
    // scroll distance unchanged.
    startAutoScroll(amount, kBounceBackDuration, true);
    return true;
}

void ScrollView::scrollChildren(const Vec2& deltaMove) {
    RefPtr<ScrollView> hold(this);
    Vec2 delta = deltaMove;
    if (bounceEnabled_) {
        // Past an edge the container follows the finger at half speed.
        const Vec2 out = getHowMuchOutOfBoundary();
        delta.x *= out.x == 0 ? 1.0f : 0.5f;
        delta.y *= out.y == 0 ? 1.0f : 0.5f;
    } else {
        // Without bounce the move is cut at the edge: with the bottom edge at -5, a boundary of 0
        // and a delta.y of 20, the correction is -15 and the container moves 5.
        delta += getHowMuchOutOfBoundary(delta);
    }
    // The tests add delta to the edges, so they must run before the move; the events go out after
    // it, when listeners can read the new position. Moving the container up (positive y) brings
    // its bottom into view.
    bool reachedTop = false, reachedBottom = false, reachedLeft = false, reachedRight = false;
    if (delta.y > 0 && innerBottom() + delta.y >= bottomBoundary_)
        reachedBottom = true;
    else if (delta.y < 0 && innerTop() + delta.y <= topBoundary_)
        reachedTop = true;
    if (delta.x < 0 && innerRight() + delta.x <= rightBoundary_)
        reachedRight = true;
    else if (delta.x > 0 && innerLeft() + delta.x >= leftBoundary_)
        reachedLeft = true;
    moveInnerContainer(delta, false);
    if (delta.x != 0 || delta.y != 0)
        dispatchEvent(EventType::SCROLLING);
    if (reachedBottom)
        dispatchEvent(EventType::REACHED_BOTTOM);
    if (reachedTop)
        dispatchEvent(EventType::REACHED_TOP);
    if (reachedLeft)
        dispatchEvent(EventType::REACHED_LEFT);
    if (reachedRight)
        dispatchEvent(EventType::REACHED_RIGHT);
}

// ---- automatic scrolling ----

void ScrollView::stopAutoScroll() {
    autoScrolling_ = false;
    autoScrollAttenuate_ = true;
    autoScrollTotalTime_ = 0;
    autoScrollAccumulatedTime_ = 0;
}

float ScrollView::getAutoScrollStopEpsilon() const {
    return std::numeric_limits<float>::epsilon();
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    // Duration grows with the fourth root of a fifth of the speed, so a faster flick lasts just a
    // little longer: speed 80 gives 2 s, speed 1280 gives 4 s.
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated) {
    const Vec2 adjusted = flattenVectorByDirection(deltaMove);
    autoScrolling_ = true;
    autoScrollTargetDelta_ = adjusted;
    autoScrollAttenuate_ = attenuated;
    autoScrollStartPosition_ = getInnerContainerPosition();
    autoScrollTotalTime_ = timeInSec;
    autoScrollAccumulatedTime_ = 0;
    autoScrollBraking_ = false;
    autoScrollBrakingStartPosition_ = Vec2::ZERO;
    const Vec2 current = getHowMuchOutOfBoundary();
    // Starting outside is recorded so that processAutoScrolling() does not take it for a fresh
    // crossing and brake a bounce back.
    if (!fltEqualZero(current)) {
        autoScrollCurrentlyOutOfBoundary_ = true;
        const Vec2 after = getHowMuchOutOfBoundary(adjusted);
        // A positive product means that start and target lie beyond the same edge; such a scroll
        // brakes from its first frame. A bounce back has a target amount of 0 and is not affected.
        if (current.x * after.x > 0 || current.y * after.y > 0)
            autoScrollBraking_ = true;
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated) {
    startAutoScroll(destination - getInnerContainerPosition(), timeInSec, attenuated);
}

void ScrollView::processAutoScrolling(float dt) {
    RefPtr<ScrollView> hold(this);
    bool braking = autoScrollBraking_;
    // Braking begins at the frame that finds the container newly outside, and stays on for the
    // rest of this scroll. Coming back inside without braking resets the crossing flag, so leaving
    // again later is noticed.
    if (!braking) {
        if (isOutOfBoundary()) {
            if (!autoScrollCurrentlyOutOfBoundary_) {
                autoScrollCurrentlyOutOfBoundary_ = true;
                autoScrollBraking_ = true;
                autoScrollBrakingStartPosition_ = getInnerContainerPosition();
                braking = true;
            }
        } else {
            autoScrollCurrentlyOutOfBoundary_ = false;
        }
    }
    const float factor = braking ? kBrakingFactor : 1.0f;
    autoScrollAccumulatedTime_ += dt / factor;
    // A zero duration (or a first frame of dt 0 with it) ends at once instead of dividing by 0.
    float percentage =
        autoScrollTotalTime_ > 0 ? std::min(1.0f, autoScrollAccumulatedTime_ / autoScrollTotalTime_) : 1.0f;
    // Ease-out by a fifth power: half of the time gives (-0.5)^5 + 1 = 0.969 of the distance. pow
    // accepts the negative base because the exponent is a whole number.
    if (autoScrollAttenuate_)
        percentage = std::pow(percentage - 1.0f, 5.0f) + 1.0f;
    Vec2 newPosition = autoScrollStartPosition_ + autoScrollTargetDelta_ * percentage;
    // On the attenuated curve the rest falls below the epsilon at about 96 percent of the
    // duration, so such a scroll ends slightly before its full time.
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    if (bounceEnabled_) {
        // With factor 1 this leaves newPosition as it was. After a crossing it keeps a twentieth
        // of the distance beyond the braking point: 40 units past it become 2.
        newPosition =
            autoScrollBrakingStartPosition_ + (newPosition - autoScrollBrakingStartPosition_) * factor;
    } else {
        // Without bounce the step is cut at the edge, and hitting the edge ends the scroll even if
        // time remains.
        const Vec2 out = getHowMuchOutOfBoundary(newPosition - getInnerContainerPosition());
        if (!fltEqualZero(out)) {
            newPosition += out;
            reachedEnd = true;
        }
    }
    if (reachedEnd) {
        // Must be cleared before the move, since moveInnerContainer() may start a bounce back that
        // sets it again. The ended event goes out before the last step, so its listener still sees
        // the previous frame's position.
        autoScrolling_ = false;
        dispatchEvent(EventType::AUTO_SCROLL_ENDED);
    }
    moveInnerContainer(newPosition - getInnerContainerPosition(), reachedEnd);
}

// ---- scroll-to and jump-to ----

void ScrollView::jumpToDestination(const Vec2& destination) {
    RefPtr<ScrollView> hold(this);
    // A running auto-scroll would otherwise overwrite the jump on the next frame. The jump can
    // leave the bounds; with bounce enabled it then slides back.
    autoScrolling_ = false;
    moveInnerContainer(destination - getInnerContainerPosition(), true);
}

// (view - inner) on both axes: the lowest container position, where its right or top edge
// meets the view's.
Vec2 ScrollView::lowestInnerPosition() const {
    // A view of 100 by 100 and a container of 300 by 400 give (-200, -300). Neither value is
    // positive as long as the container is at least as large as the view.
    return Vec2(getContentSize().width - innerContainer_->getContentSize().width,
                getContentSize().height - innerContainer_->getContentSize().height);
}

// Percent 0 is the top (vertical) or the left (horizontal), 100 the bottom or the right.
Vec2 ScrollView::percentDestination(const Vec2& percent) const {
    // With low.y of -300, 25 percent gives -300 + 75 = -225. Percentages are not clamped: 120
    // gives 60, beyond the bottom position of 0.
    const Vec2 low = lowestInnerPosition();
    return Vec2(percent.x * low.x / 100.0f, low.y - percent.y * low.y / 100.0f);
}

void ScrollView::scrollToBottom(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, 0), time, attenuated);
}
void ScrollView::scrollToTop(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, lowestInnerPosition().y), time,
                                 attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(0, getInnerContainerPosition().y), time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(lowestInnerPosition().x, getInnerContainerPosition().y), time,
                                 attenuated);
}
// A corner involves both axes, so the four corner calls do nothing unless the direction is BOTH.
void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    if (direction_ == Direction::BOTH)
        startAutoScrollToDestination(Vec2(0, lowestInnerPosition().y), time, attenuated);
}
void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (direction_ == Direction::BOTH)
        startAutoScrollToDestination(lowestInnerPosition(), time, attenuated);
}
void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (direction_ == Direction::BOTH)
        startAutoScrollToDestination(Vec2::ZERO, time, attenuated);
}
void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (direction_ == Direction::BOTH)
        startAutoScrollToDestination(Vec2(lowestInnerPosition().x, 0), time, attenuated);
}
// The 0 for the other axis is a filler: just y is taken from the result, and x keeps its current
// value.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, percentDestination(Vec2(0, percent)).y),
                                 time, attenuated);
}
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(percentDestination(Vec2(percent, 0)).x, getInnerContainerPosition().y),
                                 time, attenuated);
}
void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    if (direction_ == Direction::BOTH)
        startAutoScrollToDestination(percentDestination(percent), time, attenuated);
}

void ScrollView::jumpToBottom() {
    jumpToDestination(Vec2(getInnerContainerPosition().x, 0));
}
void ScrollView::jumpToTop() {
    jumpToDestination(Vec2(getInnerContainerPosition().x, lowestInnerPosition().y));
}
void ScrollView::jumpToLeft() {
    jumpToDestination(Vec2(0, getInnerContainerPosition().y));
}
void ScrollView::jumpToRight() {
    jumpToDestination(Vec2(lowestInnerPosition().x, getInnerContainerPosition().y));
}
void ScrollView::jumpToTopLeft() {
    if (direction_ == Direction::BOTH)
        jumpToDestination(Vec2(0, lowestInnerPosition().y));
}
void ScrollView::jumpToTopRight() {
    if (direction_ == Direction::BOTH)
        jumpToDestination(lowestInnerPosition());
}
void ScrollView::jumpToBottomLeft() {
    if (direction_ == Direction::BOTH)
        jumpToDestination(Vec2::ZERO);
}
void ScrollView::jumpToBottomRight() {
    if (direction_ == Direction::BOTH)
        jumpToDestination(Vec2(lowestInnerPosition().x, 0));
}
void ScrollView::jumpToPercentVertical(float percent) {
    jumpToDestination(Vec2(getInnerContainerPosition().x, percentDestination(Vec2(0, percent)).y));
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    jumpToDestination(Vec2(percentDestination(Vec2(percent, 0)).x, getInnerContainerPosition().y));
}
void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (direction_ == Direction::BOTH)
        jumpToDestination(percentDestination(percent));
}

// ---- touches ----

// Both points must lie on the view (as the camera that hit it sees them); the delta is taken in
// the view's own space.
bool ScrollView::touchDelta(Touch* touch, Vec2* delta) {
    if (!hitTest(touch->getLocation(), hittedByCamera_, nullptr) ||
        !hitTest(touch->getPreviousLocation(), hittedByCamera_, nullptr))
        return false;
    *delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    return true;
}

// Keeps the last five moves in two arrays that must stay the same length, index for index. The
// time of a move counts from the previous one, or from the press for the first, as
// handlePressLogic() sets the timestamp.
void ScrollView::gatherTouchMove(const Vec2& delta) {
    while (static_cast<int>(touchMoveDisplacements_.size()) >= kNumberOfRecordedMoves) {
        touchMoveDisplacements_.erase(touchMoveDisplacements_.begin());
        touchMoveTimeDeltas_.erase(touchMoveTimeDeltas_.begin());
    }
    touchMoveDisplacements_.push_back(delta);
    const int64_t now = nowInMilliseconds();
    touchMoveTimeDeltas_.push_back(static_cast<float>(now - touchMovePreviousTimestamp_) / 1000.0f);
    touchMovePreviousTimestamp_ = now;
}

Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0;
    for (float t : touchMoveTimeDeltas_)
        totalTime += t;
    // Zero time would divide by zero; a long total means that the finger was slow or had paused,
    // so no inertia follows. Otherwise, 40 units over 0.08 s make 500 units per second.
    if (totalTime == 0 || totalTime >= touchTotalTimeThreshold_)
        return Vec2::ZERO;
    Vec2 total;
    for (const Vec2& d : touchMoveDisplacements_)
        total += d;
    return total / totalTime;
}

// A press halts a running scroll and empties the move history, so the velocity at release comes
// from this touch alone.
void ScrollView::handlePressLogic(Touch*) {
    isTouchDown_ = true;
    autoScrolling_ = false;
    touchMovePreviousTimestamp_ = nowInMilliseconds();
    touchMoveDisplacements_.clear();
    touchMoveTimeDeltas_.clear();
    if (verticalScrollBar_)
        verticalScrollBar_->onTouchBegan();
    if (horizontalScrollBar_)
        horizontalScrollBar_->onTouchBegan();
}

void ScrollView::handleMoveLogic(Touch* touch) {
    RefPtr<ScrollView> hold(this);
    Vec2 delta;
    if (!touchDelta(touch, &delta))
        return;
    scrollChildren(delta);
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    RefPtr<ScrollView> hold(this);
    Vec2 delta;
    if (touchDelta(touch, &delta))
        gatherTouchMove(delta);
    isTouchDown_ = false;
    // Bounce comes first: from outside the bounds the container returns to the edge and inertia is
    // skipped.
    const bool bounceStarted = startBounceBackIfNeeded();
    if (!bounceStarted && inertiaScrollEnabled_) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity.x != 0 || velocity.y != 0)
            startAttenuatingAutoScroll(velocity * kInertiaDeltaFactor, velocity);
    }
    if (verticalScrollBar_)
        verticalScrollBar_->onTouchEnded();
    if (horizontalScrollBar_)
        horizontalScrollBar_->onTouchEnded();
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    RefPtr<ScrollView> hold(this);
    const bool pass = Layout::onTouchBegan(touch, event);
    // The press is skipped while isInterceptTouch_ is set, because interceptTouchEvent() has then
    // already handled it for a child.
    if (!isInterceptTouch_ && hit_)
        handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<ScrollView> hold(this);
    Layout::onTouchMoved(touch, event);
    if (!isInterceptTouch_)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<ScrollView> hold(this);
    Layout::onTouchEnded(touch, event);
    if (!isInterceptTouch_)
        handleReleaseLogic(touch);
    isInterceptTouch_ = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<ScrollView> hold(this);
    Layout::onTouchCancelled(touch, event);
    if (!isInterceptTouch_)
        handleReleaseLogic(touch);
    isInterceptTouch_ = false;
}

float ScrollView::touchDistanceInInches(const Vec2& from, const Vec2& to) const {
    Vec2 offset = to - from;
    // Just movement along the scroll axis counts, so a sideways drag on a vertical view does not
    // take the touch from a child.
    if (direction_ == Direction::VERTICAL)
        offset = Vec2(0, std::fabs(offset.y));
    else if (direction_ == Direction::HORIZONTAL)
        offset = Vec2(std::fabs(offset.x), 0);
    const GLView* view = Director::getInstance()->getOpenGLView();
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    const int dpiValue = Device::getDPI();
    // 160 stands in when the device reports no positive density. Twenty units at scale 2 on 160
    // dpi are 40 pixels, or 0.25 inch.
    const float dpi = dpiValue > 0 ? static_cast<float>(dpiValue) : 160.0f;
    return Vec2(offset.x * scaleX / dpi, offset.y * scaleY / dpi).length();
}

// Receives the touches of another widget, passed as sender, and lets the view scroll by them.
// While isInterceptTouch_ is set, the view's own touch handlers leave press, move and release to
// this path, so nothing is applied twice.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<ScrollView> hold(this);
    if (!touchEnabled_) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (direction_ == Direction::NONE)
        return;
    const Vec2 touchPoint = touch->getLocation();
    switch (event) {
        case TouchEventType::BEGAN:
            isInterceptTouch_ = true;
            touchBeganPosition_ = touchPoint;
            handlePressLogic(touch);
            break;
        case TouchEventType::MOVED:
            touchMovePosition_ = touchPoint;
            // Until the finger has travelled this far from where the sender was pressed, the
            // sender keeps its highlight and the view stays still. Past it, the highlight is
            // removed and the moves scroll the view.
            if (touchDistanceInInches(sender->getTouchBeganPosition(), touchPoint) >
                childFocusCancelOffsetInInch_) {
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            touchEndPosition_ = touchPoint;
            handleReleaseLogic(touch);
            // For a sender that does not swallow touches the flag stays set: the view's own
            // onTouchEnded() or onTouchCancelled() then skips a second release and clears it.
            if (sender->isSwallowTouches())
                isInterceptTouch_ = false;
            break;
    }
}

// ---- events, bars, focus, clone ----

// Every public call that can reach here (moves, jumps, size changes, touches, the per-frame
// update) holds the view for its whole length: a listener may close it.
void ScrollView::dispatchEvent(EventType event) {
    RefPtr<ScrollView> hold(this);
    // Copies run: a callback may set another in its place.
    if (const auto callback = eventCallback_)
        callback(this, event);
    // The base class has a callback under the same name, hidden by this class's own, so it needs
    // the qualifier; it gets the same event as an int and runs second.
    if (const auto callback = Widget::eventCallback_)
        callback(this, static_cast<int>(event));
}

// The direction decides which bars exist, so enabled bars are rebuilt. The new ones are fresh
// objects, and width, color or auto-hide settings made on the old ones have to be applied again.
void ScrollView::setDirection(Direction direction) {
    direction_ = direction;
    if (scrollBarEnabled_) {
        removeScrollBars();
        addScrollBars();
    }
}

void ScrollView::addScrollBars() {
    if (direction_ != Direction::HORIZONTAL && !verticalScrollBar_) {
        verticalScrollBar_ = ScrollViewBar::create(this, Direction::VERTICAL);
        if (verticalScrollBar_)
            addProtectedChild(verticalScrollBar_, 2);
    }
    if (direction_ != Direction::VERTICAL && !horizontalScrollBar_) {
        horizontalScrollBar_ = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (horizontalScrollBar_)
            addProtectedChild(horizontalScrollBar_, 2);
    }
}

void ScrollView::removeScrollBars() {
    if (verticalScrollBar_) {
        removeProtectedChild(verticalScrollBar_);
        verticalScrollBar_ = nullptr;
    }
    if (horizontalScrollBar_) {
        removeProtectedChild(horizontalScrollBar_);
        horizontalScrollBar_ = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    if (enabled == scrollBarEnabled_)
        return;
    if (scrollBarEnabled_)
        removeScrollBars();
    scrollBarEnabled_ = enabled;
    if (scrollBarEnabled_)
        addScrollBars();
}

// This and the following bar setters act on the bars present now and store nothing in the view, so
// a call without bars is lost.
void ScrollView::setScrollBarWidth(float width) {
    if (verticalScrollBar_)
        verticalScrollBar_->setWidth(width);
    if (horizontalScrollBar_)
        horizontalScrollBar_->setWidth(width);
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled) {
    if (verticalScrollBar_)
        verticalScrollBar_->setAutoHideEnabled(enabled);
    if (horizontalScrollBar_)
        horizontalScrollBar_->setAutoHideEnabled(enabled);
}

void ScrollView::setScrollBarAutoHideTime(float seconds) {
    if (verticalScrollBar_)
        verticalScrollBar_->setAutoHideTime(seconds);
    if (horizontalScrollBar_)
        horizontalScrollBar_->setAutoHideTime(seconds);
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& position) {
    if (verticalScrollBar_)
        verticalScrollBar_->setPositionFromCorner(position);
    if (horizontalScrollBar_)
        horizontalScrollBar_->setPositionFromCorner(position);
}

void ScrollView::setScrollBarColor(const Color3B& color) {
    if (verticalScrollBar_)
        verticalScrollBar_->setColor(color);
    if (horizontalScrollBar_)
        horizontalScrollBar_->setColor(color);
}

// Linear layouts are walked by the container, because it holds the children; other types fall back
// to the plain widget search.
Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return innerContainer_->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model)
        return;
    Layout::copySpecialProperties(widget);
    setDirection(model->direction_);
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    topBoundary_ = model->topBoundary_;
    bottomBoundary_ = model->bottomBoundary_;
    leftBoundary_ = model->leftBoundary_;
    rightBoundary_ = model->rightBoundary_;
    isTouchDown_ = model->isTouchDown_;
    childFocusCancelOffsetInInch_ = model->childFocusCancelOffsetInInch_;
    touchMoveDisplacements_ = model->touchMoveDisplacements_;
    touchMoveTimeDeltas_ = model->touchMoveTimeDeltas_;
    touchMovePreviousTimestamp_ = model->touchMovePreviousTimestamp_;
    // The state of a running scroll is copied too, so the clone goes on with it instead of
    // starting at rest.
    autoScrolling_ = model->autoScrolling_;
    autoScrollAttenuate_ = model->autoScrollAttenuate_;
    autoScrollStartPosition_ = model->autoScrollStartPosition_;
    autoScrollTargetDelta_ = model->autoScrollTargetDelta_;
    autoScrollTotalTime_ = model->autoScrollTotalTime_;
    autoScrollAccumulatedTime_ = model->autoScrollAccumulatedTime_;
    autoScrollCurrentlyOutOfBoundary_ = model->autoScrollCurrentlyOutOfBoundary_;
    autoScrollBraking_ = model->autoScrollBraking_;
    autoScrollBrakingStartPosition_ = model->autoScrollBrakingStartPosition_;
    inertiaScrollEnabled_ = model->inertiaScrollEnabled_;
    bounceEnabled_ = model->bounceEnabled_;
    // Copied after the position and size were set, so those moves do not reach the model's
    // listener through this callback.
    eventCallback_ = model->eventCallback_;
    Widget::eventCallback_ = model->Widget::eventCallback_;
    if (scrollBarEnabled_ != model->scrollBarEnabled_)
        setScrollBarEnabled(model->scrollBarEnabled_);
    if (scrollBarEnabled_) {
        // One bar is enough as the source, since the setters at the end give both bars the same
        // width, color and hiding.
        ScrollViewBar* source =
            model->verticalScrollBar_ ? model->verticalScrollBar_ : model->horizontalScrollBar_;
        if (direction_ == Direction::HORIZONTAL) {
            if (horizontalScrollBar_ && model->horizontalScrollBar_)
                horizontalScrollBar_->setPositionFromCorner(
                    model->horizontalScrollBar_->getPositionFromCorner());
        } else {
            if (verticalScrollBar_ && model->verticalScrollBar_)
                verticalScrollBar_->setPositionFromCorner(model->verticalScrollBar_->getPositionFromCorner());
            if (direction_ != Direction::VERTICAL && horizontalScrollBar_ && model->horizontalScrollBar_)
                horizontalScrollBar_->setPositionFromCorner(
                    model->horizontalScrollBar_->getPositionFromCorner());
        }
        setScrollBarWidth(source ? source->getWidth() : 0.0f);
        setScrollBarColor(source ? source->getColor() : Color3B::WHITE);
        setScrollBarAutoHideEnabled(source ? source->isAutoHideEnabled() : false);
        setScrollBarAutoHideTime(source ? source->getAutoHideTime() : 0.0f);
    }
}

}  // namespace engine::ui
