/*
 * Turns a list into horizontal pages that come to rest centred in the view. Each
 * moveInnerContainer call refreshes currentPageIndex_, and handleReleaseLogic uses that index to
 * choose between snapping and turning one page.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <new>

namespace engine::ui {

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool PageView::init() {
    if (!ListView::init())
        return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::remedyLayoutParameter(Widget* item) {
    // Overwrites the page's own size, so one page fills the view.
    if (item)
        item->setContentSize(getContentSize());
    ListView::remedyLayoutParameter(item);
}

void PageView::moveInnerContainer(const Vec2& delta, bool canStartBounceBack) {
    // The move comes first, since the centre item depends on the new position.
    ListView::moveInnerContainer(delta, canStartBounceBack);
    currentPageIndex_ = getIndex(getCenterItemInCurrentView());
}

void PageView::handleReleaseLogic(Touch* touch) {
    // The scroll view's release: the list's snapping is replaced by the page rule below.
    ScrollView::handleReleaseLogic(touch);
    if (items_.empty())
        return;
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    Widget* current = getItem(currentPageIndex_);
    if (velocity.length() < kFlickVelocity || !current) {
        startMagneticScroll();
        return;
    }
    const Size& size = getContentSize();
    const Vec2 centred =
        Vec2(size.width * 0.5f, size.height * 0.5f) - anchoredPosition(current, Vec2(0.5f, 0.5f));
    // In a view 400 wide, a page centred at 600 rests at -400; with the container at -450, delta
    // is 50 and a rightward flick snaps back.
    const Vec2 delta = flattenVectorByDirection(centred - getInnerContainerPosition());
    // A flick back toward the current page snaps to it.
    if (velocity.x * delta.x > 0 || velocity.y * delta.y > 0) {
        startMagneticScroll();
        return;
    }
    ptrdiff_t index = velocity.y > 0 || velocity.x < 0 ? currentPageIndex_ + 1 : currentPageIndex_ - 1;
    // The list is not empty here, so the bounds are in order; a flick past either end returns to
    // that end's page.
    index = std::clamp<ptrdiff_t>(index, 0, items_.size() - 1);
    currentPageIndex_ = index;
    scrollToItem(index, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

}  // namespace engine::ui
