/*
 * Keeps an ordered list of widgets beside the scroll view's own children and turns it into a line
 * of items. Setters such as setGravity just mark the layout dirty; doLayout later gives each item
 * its z-order, gravity and margin, sizes the inner container to fit and has it place its children.
 * The jumps and the in-view query need settled positions, so they run doLayout first. Magnetic
 * scrolling finds an item near an anchor and turns its distance into a container move. Methods
 * that may run callbacks hold a reference to the list until they finish with it.
 */
#include "engine/ui/ListView.h"

#include <new>

#include "engine/core/RefPtr.h"

namespace engine::ui {

using LinearGravity = LinearLayoutParameter::LinearGravity;

// Mapped by name, since a cast would pick the wrong value: RIGHT is 1 in Gravity but 3 in
// LinearGravity, where 1 means LEFT. A gravity that acts along the line gives nullopt, and
// remedyLayoutParameter then leaves the item's gravity alone.
std::optional<LinearGravity> ListView::linearGravityFor(Gravity gravity, Direction direction) {
    if (direction == Direction::VERTICAL) {
        switch (gravity) {
            case Gravity::LEFT:
                return LinearGravity::LEFT;
            case Gravity::RIGHT:
                return LinearGravity::RIGHT;
            case Gravity::CENTER_HORIZONTAL:
                return LinearGravity::CENTER_HORIZONTAL;
            default:
                return std::nullopt;
        }
    }
    if (direction == Direction::HORIZONTAL) {
        switch (gravity) {
            case Gravity::TOP:
                return LinearGravity::TOP;
            case Gravity::BOTTOM:
                return LinearGravity::BOTTOM;
            case Gravity::CENTER_VERTICAL:
                return LinearGravity::CENTER_VERTICAL;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Anchors are fractions of a size with y growing upward, so TOP has y 1. The magnetic code applies
// the same anchor to the view and to the item. BOTH_ENDS uses the top left corner, where the line
// starts in both directions.
Vec2 ListView::anchorForMagneticType(MagneticType type) {
    switch (type) {
        case MagneticType::CENTER:
            return Vec2(0.5f, 0.5f);
        case MagneticType::BOTH_ENDS:
            return Vec2(0.0f, 1.0f);
        case MagneticType::LEFT:
            return Vec2(0.0f, 0.5f);
        case MagneticType::RIGHT:
            return Vec2(1.0f, 0.5f);
        case MagneticType::TOP:
            return Vec2(0.5f, 1.0f);
        case MagneticType::BOTTOM:
            return Vec2(0.5f, 0.0f);
        default:
            return Vec2::ZERO;
    }
}

ListView::ListView() = default;
ListView::~ListView() = default;

ListView* ListView::create() {
    auto* view = new (std::nothrow) ListView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    // Also reached with a null view when the allocation failed; deleting null does nothing.
    delete view;
    return nullptr;
}

bool ListView::init() {
    if (!ScrollView::init())
        return false;
    setDirection(Direction::VERTICAL);
    return true;
}

// ---- items ----

void ListView::addChild(Node* child) {
    // Null is dropped here because the child is about to be read for its z-order and name. The
    // call goes on to the name overload, which records the item.
    if (child)
        addChild(child, child->getLocalZOrder(), child->getName());
}
void ListView::addChild(Node* child, int localZOrder) {
    if (child)
        addChild(child, localZOrder, child->getName());
}
void ListView::addChild(Node* child, int localZOrder, int tag) {
    const RefPtr<ListView> hold = holdWhileAlive(this);  // the child's enter callbacks may close the list
    ScrollView::addChild(child, localZOrder, tag);
    // Must follow the base call: adoption checks the child's parent, which is not the inner
    // container until the child has been added.
    adoptAddedItem(child);
}
void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    const RefPtr<ListView> hold = holdWhileAlive(this);
    ScrollView::addChild(child, localZOrder, name);
    adoptAddedItem(child);
}

// Only a widget the inner container really took becomes an item: a refused child (one with
// another parent, or added twice) would otherwise be counted and laid out without being shown.
void ListView::adoptAddedItem(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (!widget || widget->getParent() != innerContainer_ || items_.contains(widget))
        return;
    // Items join at the end whatever z-order they were added with, so list order is the order of
    // adding.
    items_.pushBack(widget);
    onItemListChanged();
}

void ListView::removeChild(Node* child, bool cleanup) {
    const RefPtr<ListView> hold = holdWhileAlive(this);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        const ptrdiff_t index = items_.getIndex(widget);
        // Keeps the selection on the same item. With item 3 selected, removing item 1 makes it 2,
        // removing item 3 itself makes it -1, and removing item 4 changes nothing. A widget that
        // is not an item has index -1 and is skipped.
        if (curSelectedIndex_ != -1 && index != -1) {
            if (index < curSelectedIndex_)
                --curSelectedIndex_;
            else if (index == curSelectedIndex_)
                curSelectedIndex_ = -1;
        }
        // The inner container still holds the child while it leaves the list.
        items_.eraseObject(widget);
        // Besides marking the boundary amount stale, this forgets the reported range: the same
        // indices may now stand for other items, so the listener has to hear them again.
        onItemListChanged();
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    const RefPtr<ListView> hold = holdWhileAlive(this);
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    curSelectedIndex_ = -1;
    // The list still retains its items while the base class removes them, and lets go of them
    // here.
    items_.clear();
    onItemListChanged();
}

void ListView::pushBackCustomItem(Widget* item) {
    RefPtr<ListView> hold(this);
    if (!item)
        return;
    // The item is not in items_ yet, so its index is -1 and even a first item gets the gap as its
    // margin. The pass requested below applies the parameter again with the real index, which
    // clears the margin of item 0.
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::removeItem(ptrdiff_t index) {
    RefPtr<ListView> hold(this);
    // A negative index or one past the end gives null, so the call does nothing.
    Widget* item = getItem(index);
    if (!item)
        return;
    removeChild(item, true);
    requestDoLayout();
}

void ListView::removeLastItem() {
    if (!items_.empty())
        removeItem(items_.size() - 1);
}

Widget* ListView::getItem(ptrdiff_t index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

ptrdiff_t ListView::getIndex(Widget* item) const {
    return item ? items_.getIndex(item) : -1;
}

void ListView::setGravity(Gravity gravity) {
    // An equal value leaves the layout clean and saves a pass.
    if (gravity == gravity_)
        return;
    gravity_ = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    if (margin == itemsMargin_)
        return;
    itemsMargin_ = margin;
    requestDoLayout();
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
        case Direction::VERTICAL:
            setLayoutType(Type::VERTICAL);
            break;
        case Direction::HORIZONTAL:
            setLayoutType(Type::HORIZONTAL);
            break;
        // These two reach the scroll view but keep the previous layout type. While one of them is
        // set, a pass changes no gravity or margin and leaves the container's size alone. A value
        // outside the enumeration is ignored altogether.
        case Direction::NONE:
        case Direction::BOTH:
            break;
        default:
            return;
    }
    ScrollView::setDirection(direction);
}

void ListView::remedyLayoutParameter(Widget* item) {
    if (!item)
        return;
    // A missing parameter, or one of another class, is replaced by a new linear one; an existing
    // linear one is edited in place.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool created = parameter == nullptr;
    if (created)
        parameter = LinearLayoutParameter::create();
    if (!parameter)
        return;
    const ptrdiff_t index = getIndex(item);
    if (direction_ == Direction::VERTICAL || direction_ == Direction::HORIZONTAL) {
        if (auto gravity = linearGravityFor(gravity_, direction_))
            parameter->setGravity(*gravity);
        // The gap belongs to the item after it, so item 0 has none. With a gap of 10 in a vertical
        // list the top margins are 0, 10, 10. Margins a caller set on an item are overwritten
        // here.
        if (index == 0)
            parameter->setMargin(Margin());
        else if (direction_ == Direction::VERTICAL)
            parameter->setMargin(Margin(0, itemsMargin_, 0, 0));
        else
            parameter->setMargin(Margin(itemsMargin_, 0, 0, 0));
    }
    if (created)
        item->setLayoutParameter(parameter);
}

void ListView::updateInnerContainerSize() {
    const ptrdiff_t count = items_.size();
    // Three items 50 high with a gap of 10 give 2 * 10 + 150 = 170. The test for an empty list
    // keeps the gap count from becoming -1, which would give a negative size.
    const float gaps = count > 0 ? itemsMargin_ * static_cast<float>(count - 1) : 0.0f;
    if (direction_ == Direction::VERTICAL) {
        float height = gaps;
        for (Widget* item : items_)
            height += item->getContentSize().height;
        setInnerContainerSize(Size(getContentSize().width, height));
    } else if (direction_ == Direction::HORIZONTAL) {
        float width = gaps;
        for (Widget* item : items_)
            width += item->getContentSize().width;
        setInnerContainerSize(Size(width, getContentSize().height));
    }
}

void ListView::doLayout() {
    RefPtr<ListView> hold(this);
    ScrollView::doLayout();
    // The scroll view's own layout has run by now in either case; the item pass below is needed
    // just when something marked it dirty.
    if (!refreshViewDirty_)
        return;
    for (ptrdiff_t i = 0; i < items_.size(); ++i) {
        Widget* item = items_.at(i);
        // Replaces the z-order given to addChild with the list index, so the children's order
        // follows the list.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // The size comes before the forced layout, because the layout managers place children against
    // the content size of their layout.
    updateInnerContainerSize();
    innerContainer_->forceDoLayout();
    refreshViewDirty_ = false;
}

void ListView::onSizeChanged() {
    RefPtr<ListView> hold(this);
    ScrollView::onSizeChanged();
    // The container takes its size across the line from the view, so a resized view needs a new
    // item pass.
    requestDoLayout();
}

// The jumps place the container from the items' sizes, so a pending relayout runs first.
void ListView::jumpToBottom() {
    RefPtr<ListView> hold(this);  // the layout and the jump may run listeners that close the list
    doLayout();
    ScrollView::jumpToBottom();
}
void ListView::jumpToTop() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToTop();
}
void ListView::jumpToLeft() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToLeft();
}
void ListView::jumpToRight() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToRight();
}
void ListView::jumpToTopLeft() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToTopLeft();
}
void ListView::jumpToTopRight() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToTopRight();
}
void ListView::jumpToBottomLeft() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToBottomLeft();
}
void ListView::jumpToBottomRight() {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToBottomRight();
}
void ListView::jumpToPercentVertical(float percent) {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}
void ListView::jumpToPercentHorizontal(float percent) {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}
void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    RefPtr<ListView> hold(this);
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// ---- items in view ----

void ListView::setItemsInViewCallback(ItemsInViewCallback callback, float margin) {
    itemsInViewCallback_ = std::move(callback);
    itemsInViewMargin_ = margin;
    // Drops what the previous listener was told, so the next visible visit gives the new one the
    // current range, unless no item is in view.
    reportedItemsInView_ = kNoItems;
}

std::pair<ptrdiff_t, ptrdiff_t> ListView::getItemsInView(float margin) {
    doLayout();
    // The view's window in the inner container's space.
    const Vec2 low = -getInnerContainerPosition() - Vec2(margin, margin);
    // With the container at y -300, a view 200 high and a margin of 20, the window runs from 280
    // to 520: the visible 300 to 500, widened by the margin at both ends.
    const Vec2 high = low + Vec2(getContentSize().width + 2 * margin, getContentSize().height + 2 * margin);
    // A list that is neither vertical nor horizontal is tested on both axes.
    const bool alongX = direction_ != Direction::VERTICAL;
    const bool alongY = direction_ != Direction::HORIZONTAL;
    std::pair<ptrdiff_t, ptrdiff_t> range = kNoItems;
    for (ptrdiff_t i = 0; i < items_.size(); ++i) {
        const Widget* item = items_.at(i);
        // The comparisons are strict, so an item that merely touches the window's edge is not in
        // view.
        const bool in = (!alongX || (item->getRightBoundary() > low.x && item->getLeftBoundary() < high.x)) &&
                        (!alongY || (item->getTopBoundary() > low.y && item->getBottomBoundary() < high.y));
        if (!in)
            continue;
        if (range.first < 0)
            range.first = i;
        range.second = i;
    }
    return range;
}

void ListView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The callback may close the list: it lives through the whole visit, and a list taken out
    // of the tree (or hidden) meanwhile is not drawn.
    RefPtr<ListView> hold(this);
    if (itemsInViewCallback_ && isVisible()) {
        Node* parent = getParent();
        // The layout this runs may call the scroll listeners out too.
        const auto range = getItemsInView(itemsInViewMargin_);
        if (range != reportedItemsInView_) {
            // Stored before the call on purpose: if the callback changes the items,
            // onItemListChanged resets this value, and storing it afterwards would undo that reset
            // and hide the new range.
            reportedItemsInView_ = range;
            // A copy: the callback may replace itself.
            auto callback = itemsInViewCallback_;
            callback(this, range.first, range.second);
        }
        if (getParent() != parent || !isVisible())
            return;
    }
    ScrollView::visit(renderer, parentTransform, parentFlags);
}

// ---- selection ----

void ListView::selectedItemEvent(TouchEventType event) {
    // Anything but BEGAN counts as the end of a selection, a cancelled touch included;
    // interceptTouchEvent filters out moves beforehand.
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ITEM_SELECT_BEGAN : EventType::ITEM_SELECT_ENDED;
    // The first callback may release the list, and the second one is read from it afterwards. Each
    // is called through a copy, so it may replace itself while running.
    RefPtr<Ref> keep(this);
    if (auto callback = listViewEventCallback_)
        callback(this, type);
    if (auto callback = Widget::eventCallback_)
        callback(this, static_cast<int>(type));
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<Ref> keepList(this);
    RefPtr<Ref> keepSender(sender);
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED || !touchEnabled_ || !sender)
        return;
    // Climbs from the touched widget to the item that contains it, so a touch on a button inside a
    // row selects the row. If the climb ends without meeting the inner container, the selection
    // stays as it was.
    for (Widget* widget = sender; widget; widget = dynamic_cast<Widget*>(widget->getParent())) {
        if (widget->getParent() == innerContainer_) {
            curSelectedIndex_ = getIndex(widget);
            break;
        }
    }
    // The index is already updated here, so a listener can read getCurSelectedIndex during the
    // event.
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

// ---- positions and magnetic scrolling ----

Vec2 ListView::anchoredPosition(Widget* item, const Vec2& anchor) {
    // Gives a point in the inner container's space: left 100, bottom 40, size 60 by 20 and anchor
    // (0.5, 1) give (130, 60).
    return Vec2(item->getLeftBoundary() + item->getContentSize().width * anchor.x,
                item->getBottomBoundary() + item->getContentSize().height * anchor.y);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    if (items_.empty())
        return nullptr;
    // Items lie in spatial order, so the search halves the range by the distances of its ends.
    ptrdiff_t first = 0;
    ptrdiff_t last = items_.size() - 1;
    float firstDistance = anchoredPosition(items_.at(first), itemAnchorPoint).distance(targetPosition);
    float lastDistance = anchoredPosition(items_.at(last), itemAnchorPoint).distance(targetPosition);
    while (true) {
        if (first == last)
            return items_.at(first);
        // Two candidates must be settled here: their middle would round down to the first, and the
        // range could stop shrinking. A tie goes to the lower index.
        if (last - first == 1)
            return firstDistance <= lastDistance ? items_.at(first) : items_.at(last);
        const ptrdiff_t middle = (first + last) / 2;
        const float middleDistance =
            anchoredPosition(items_.at(middle), itemAnchorPoint).distance(targetPosition);
        // The end farther from the target moves to the middle. For items at 0, 100, 200, 300 and
        // 400 with target 320, the distances 320 and 80 move first to index 2, then 120 and 80
        // move it to index 3, and 20 against 80 picks index 3.
        if (firstDistance <= lastDistance) {
            last = middle;
            lastDistance = middleDistance;
        } else {
            first = middle;
            firstDistance = middleDistance;
        }
    }
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const {
    const Size& size = getContentSize();
    // The negated container position is the view's lower left corner in container space; the ratio
    // then moves the point into the view.
    const Vec2 target = -getInnerContainerPosition() +
                        Vec2(size.width * positionRatioInView.x, size.height * positionRatioInView.y);
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

void ListView::scrollToItem(ptrdiff_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    scrollToItem(index, positionRatioInView, itemAnchorPoint, scrollTime_);
}

void ListView::scrollToItem(ptrdiff_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec) {
    Widget* item = getItem(index);
    if (!item)
        return;
    const Size& size = getContentSize();
    // The container position that brings the item's anchor point to the chosen place in the view.
    // For the middle of a view 200 high and an item point at 350, y is 100 - 350 = -250.
    const Vec2 destination = Vec2(size.width * positionRatioInView.x, size.height * positionRatioInView.y) -
                             anchoredPosition(item, itemAnchorPoint);
    startAutoScrollToDestination(destination, timeInSec, true);
}

void ListView::startMagneticScroll() {
    if (items_.empty() || magneticType_ == MagneticType::NONE)
        return;
    const Vec2 anchor = anchorForMagneticType(magneticType_);
    const Size& size = getContentSize();
    const Vec2 magneticPosition =
        -getInnerContainerPosition() + Vec2(size.width * anchor.x, size.height * anchor.y);
    // Not null, since an empty list has already returned. Using one anchor for view and item lines
    // up matching points, such as top edge with top edge.
    Widget* item = getClosestItemToPosition(magneticPosition, anchor);
    scrollToItem(getIndex(item), anchor, anchor);
}

void ListView::setMagneticType(MagneticType type) {
    magneticType_ = type;
    // No item changed, but the magnetic type shifts the edges used in getHowMuchOutOfBoundary, so
    // the stored amount is stale.
    onItemListChanged();
    startMagneticScroll();
}

void ListView::handleReleaseLogic(Touch* touch) {
    ScrollView::handleReleaseLogic(touch);
    // A release that left an auto scroll running is not disturbed; a fling gets its snap in
    // startAttenuatingAutoScroll instead.
    if (!autoScrolling_)
        startMagneticScroll();
}

void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    Vec2 adjusted = deltaMove;
    if (!items_.empty() && magneticType_ != MagneticType::NONE) {
        adjusted = flattenVectorByDirection(adjusted);
        // A destination beyond an edge is left to the bounce back.
        const Vec2 out = getHowMuchOutOfBoundary(adjusted);
        if (out.x == 0 && out.y == 0) {
            MagneticType type = magneticType_;
            // Snaps at the end the list is moving towards: a positive y lifts the container and
            // uncovers lower items, so the bottom edge is matched; a positive x uncovers items on
            // the left.
            if (type == MagneticType::BOTH_ENDS) {
                if (direction_ == Direction::VERTICAL)
                    type = adjusted.y > 0 ? MagneticType::BOTTOM : MagneticType::TOP;
                else if (direction_ == Direction::HORIZONTAL)
                    type = adjusted.x > 0 ? MagneticType::LEFT : MagneticType::RIGHT;
            }
            const Vec2 anchor = anchorForMagneticType(type);
            const Size& size = getContentSize();
            const Vec2 magneticPosition =
                -getInnerContainerPosition() + Vec2(size.width * anchor.x, size.height * anchor.y);
            // Moving the container by a delta shifts the magnetic point the opposite way in
            // container space. With the point at 400 and a delta of 130, the search is made at
            // 270; if the nearest item point is 250, the delta becomes 400 - 250 = 150, which
            // stops that item on the anchor.
            Widget* item = getClosestItemToPosition(magneticPosition - adjusted, anchor);
            adjusted = magneticPosition - anchoredPosition(item, anchor);
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjusted, initialVelocity);
}

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition) {
    // BOTH_ENDS keeps the plain edges, as the first and last items can already rest against them.
    if (!magneticAllowedOutOfBoundary_ || items_.empty() || magneticType_ == MagneticType::NONE ||
        magneticType_ == MagneticType::BOTH_ENDS)
        return ScrollView::getHowMuchOutOfBoundary(addition);
    if (addition.x == 0 && addition.y == 0 && !outOfBoundaryAmountDirty_)
        return outOfBoundaryAmount_;
    // The first and last items may be snapped to the anchor: the edges move out by the gap that
    // leaves.
    const Size& view = getContentSize();
    const Size& firstSize = items_.front()->getContentSize();
    const Size& lastSize = items_.back()->getContentSize();
    Vec2 first, last;
    switch (magneticType_) {
        // In a view 300 high, a first item 60 high leaves (300 - 60) / 2 = 120 above it when
        // centred, so the top edge is lowered by 120. The last item is handled the same way at the
        // other end.
        case MagneticType::CENTER:
            first = Vec2((view.width - firstSize.width) / 2, (view.height - firstSize.height) / 2);
            last = Vec2((view.width - lastSize.width) / 2, (view.height - lastSize.height) / 2);
            break;
        // The first item reaches this anchor without help; it is the last one that needs room
        // after it. RIGHT and BOTTOM mirror this.
        case MagneticType::LEFT:
        case MagneticType::TOP:
            last = Vec2(view.width - lastSize.width, view.height - lastSize.height);
            break;
        case MagneticType::RIGHT:
        case MagneticType::BOTTOM:
            first = Vec2(view.width - firstSize.width, view.height - firstSize.height);
            break;
        default:
            break;
    }
    // The base class computes from these fields, so they are shifted for one call and put back. A
    // return added in between would leave the edges shifted for good.
    const float left = leftBoundary_, right = rightBoundary_, top = topBoundary_, bottom = bottomBoundary_;
    leftBoundary_ += first.x;
    rightBoundary_ -= last.x;
    topBoundary_ -= first.y;
    bottomBoundary_ += last.y;
    if (addition.x == 0 && addition.y == 0)
        outOfBoundaryAmountDirty_ = true;
    const Vec2 result = ScrollView::getHowMuchOutOfBoundary(addition);
    leftBoundary_ = left;
    rightBoundary_ = right;
    topBoundary_ = top;
    bottomBoundary_ = bottom;
    return result;
}

// ---- cloning ----

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* widget) {
    // A model that is not a list copies nothing, not even the scroll view's properties.
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(widget);
    setItemsMargin(model->itemsMargin_);
    setGravity(model->gravity_);
    listViewEventCallback_ = model->listViewEventCallback_;
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    // Walks the items, not the container's children, so children that are not widgets are not
    // copied here. An item that fails to clone is skipped and the later copies move up one index.
    for (Widget* item : model->items_) {
        Widget* copy = item->clone();
        if (!copy)
            continue;
        remedyLayoutParameter(copy);
        addChild(copy);
        requestDoLayout();
    }
}

}  // namespace engine::ui
