// ListView: a scroll view whose widget children are items laid out in one line (top to bottom or
// left to right) with a gap between neighbours and an alignment across the line. Reports which
// item a touch selected, snaps to the item nearest an anchor (magnetic scrolling) and scrolls an
// item to a place in the view. Retains its items (they are also children of the inner container).
// Before it is drawn, it can tell a listener which items are in view, so that costly items are
// built only as they scroll in.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "engine/core/Vector.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

class ListView : public ScrollView {
  public:
    enum class Gravity : int {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5
    };
    enum class MagneticType : int {
        NONE = 0,
        CENTER = 1,
        BOTH_ENDS = 2,
        LEFT = 3,
        RIGHT = 4,
        TOP = 5,
        BOTTOM = 6
    };
    enum class EventType : int { ITEM_SELECT_BEGAN = 0, ITEM_SELECT_ENDED = 1 };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;
    // The items [first, last] in view or near it; first is -1 when there is none.
    using ItemsInViewCallback = std::function<void(ListView*, ptrdiff_t first, ptrdiff_t last)>;

    // The linear gravity an item gets for a list gravity; none for a gravity that does not belong
    // to the list's direction (the two enumerations are numbered differently).
    static std::optional<LinearLayoutParameter::LinearGravity> linearGravityFor(Gravity gravity,
                                                                                Direction direction);
    static Vec2 anchorForMagneticType(MagneticType type);

    static ListView* create();

    std::string getDescription() const override { return "ListView"; }
    bool init() override;

    virtual void onItemListChanged() {
        outOfBoundaryAmountDirty_ = true;
        reportedItemsInView_ = kNoItems;
    }
    virtual void remedyLayoutParameter(Widget* item);

    using ScrollView::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Tells the callback, before the list is drawn, which items stand in view or within `margin`
    // points of it, each time that range changes (and the first time it is drawn).
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setDirection(Direction direction) override;
    void requestDoLayout() override { refreshViewDirty_ = true; }
    void doLayout() override;
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;

    void pushBackCustomItem(Widget* item);
    void removeItem(ptrdiff_t index);
    void removeLastItem();
    Widget* getItem(ptrdiff_t index) const;
    const Vector<Widget*>& getItems() const { return items_; }
    ptrdiff_t getIndex(Widget* item) const;
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return gravity_; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return itemsMargin_; }
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return magneticType_; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { magneticAllowedOutOfBoundary_ = allowed; }
    void setScrollDuration(float seconds) { scrollTime_ = seconds; }
    float getScrollDuration() const { return scrollTime_; }
    void addEventListener(const ccListViewCallback& callback) { listViewEventCallback_ = callback; }
    void setItemsInViewCallback(ItemsInViewCallback callback, float margin);
    // The items in view or within `margin` points of it along the list (a pending layout is done
    // first), as [first, last]; {-1, -1} when none.
    std::pair<ptrdiff_t, ptrdiff_t> getItemsInView(float margin);
    using ScrollView::addEventListener;
    ptrdiff_t getCurSelectedIndex() const { return curSelectedIndex_; }
    void scrollToItem(ptrdiff_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ptrdiff_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                  const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    bool isRefreshViewDirty() const { return refreshViewDirty_; }

  protected:
    // Records a child the inner container took as an item (once).
    void adoptAddedItem(Node* child);
    ListView();
    ~ListView() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void updateInnerContainerSize();
    void startMagneticScroll();
    void selectedItemEvent(TouchEventType event);
    static Vec2 anchoredPosition(Widget* item, const Vec2& anchor);

    Vector<Widget*> items_;
    Gravity gravity_ = Gravity::CENTER_VERTICAL;
    MagneticType magneticType_ = MagneticType::NONE;
    bool magneticAllowedOutOfBoundary_ = true;
    float itemsMargin_ = 0;
    float scrollTime_ = 1.0f;
    ptrdiff_t curSelectedIndex_ = -1;
    bool refreshViewDirty_ = true;
    ccListViewCallback listViewEventCallback_;
    static constexpr std::pair<ptrdiff_t, ptrdiff_t> kNoItems{-1, -1};
    ItemsInViewCallback itemsInViewCallback_;
    float itemsInViewMargin_ = 0;
    // The range last told to the callback: told again only when it changes.
    std::pair<ptrdiff_t, ptrdiff_t> reportedItemsInView_ = kNoItems;
};

}  // namespace engine::ui
