// List and page views: item sizes and margins, the gravity table, selection, magnetic snapping and
// the page view's release rule, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/LayoutComponent.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "tests/engine/ui/ScrollFixture.h"

namespace engine::testing {
namespace {

using ui::LinearLayoutParameter;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;
using ui::Widget;

Widget* item(float width, float height) {
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(width, height));
    w->setTouchEnabled(true);
    return w;
}

class ListViewTest : public ScrollTest {
  protected:
    ListView* list(const Size& size) {
        ListView* view = ListView::create();
        view->setContentSize(size);
        view->addEventListener([this](Ref*, ListView::EventType type) {
            events_.push_back(type == ListView::EventType::ITEM_SELECT_BEGAN ? "SELECT_BEGAN"
                                                                             : "SELECT_ENDED");
        });
        scene_->addChild(view);
        return view;
    }
};

TEST_F(ListViewTest, ItemsSizeTheContainerWithMarginsBetweenThem) {
    ListView* view = list(Size(200, 100));
    view->setItemsMargin(10);
    view->doLayout();
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 100)) << "empty list: the view's size";
    view->removeLastItem();  // nothing to remove

    for (float h : {40.0f, 50.0f, 60.0f})
        view->pushBackCustomItem(item(50, h));
    view->doLayout();
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 170));
    const auto margin = [&](ptrdiff_t i) { return view->getItem(i)->getLayoutParameter()->getMargin(); };
    EXPECT_EQ(margin(0), ui::Margin());
    EXPECT_EQ(margin(1), ui::Margin(0, 10, 0, 0));
    EXPECT_EQ(margin(2), ui::Margin(0, 10, 0, 0));
    // Stacked from the top of the 170-high container.
    EXPECT_FLOAT_EQ(view->getItem(0)->getTopBoundary(), 170.0f);
    EXPECT_FLOAT_EQ(view->getItem(1)->getTopBoundary(), 120.0f);
    EXPECT_FLOAT_EQ(view->getItem(2)->getBottomBoundary(), 0.0f);

    view->setItemsMargin(10);
    EXPECT_FALSE(view->isRefreshViewDirty()) << "the same margin requests no relayout";
    view->removeLastItem();
    view->doLayout();
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 100));
    EXPECT_EQ(view->getItems().size(), 2);
}

TEST_F(ListViewTest, GravitiesMapToTheLinearGravityOfTheirDirection) {
    using G = ListView::Gravity;
    using L = LinearLayoutParameter::LinearGravity;
    using D = ScrollView::Direction;
    struct Case {
        G gravity;
        D direction;
        std::optional<L> expected;
    };
    const Case cases[] = {
        {G::LEFT, D::VERTICAL, L::LEFT},
        {G::RIGHT, D::VERTICAL, L::RIGHT},
        {G::CENTER_HORIZONTAL, D::VERTICAL, L::CENTER_HORIZONTAL},
        {G::TOP, D::HORIZONTAL, L::TOP},
        {G::BOTTOM, D::HORIZONTAL, L::BOTTOM},
        {G::CENTER_VERTICAL, D::HORIZONTAL, L::CENTER_VERTICAL},
        {G::CENTER_VERTICAL, D::VERTICAL, std::nullopt},
        {G::LEFT, D::HORIZONTAL, std::nullopt},
        {G::LEFT, D::BOTH, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListView::linearGravityFor(c.gravity, c.direction), c.expected)
            << static_cast<int>(c.gravity) << " in " << static_cast<int>(c.direction);

    // The default CENTER_VERTICAL in a vertical list leaves an item's own gravity.
    ListView* view = list(Size(200, 100));
    Widget* w = item(50, 40);
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(L::RIGHT);
    w->setLayoutParameter(parameter);
    view->pushBackCustomItem(w);
    view->doLayout();
    EXPECT_EQ(parameter->getGravity(), L::RIGHT);
    view->setGravity(G::CENTER_HORIZONTAL);
    view->doLayout();
    EXPECT_EQ(parameter->getGravity(), L::CENTER_HORIZONTAL);
}

TEST_F(ListViewTest, TapsSelectItemsAndRemovalsKeepTheIndex) {
    ListView* view = list(Size(200, 100));
    for (int i = 0; i < 4; ++i)
        view->pushBackCustomItem(item(200, 50));
    view->doLayout();  // inner 200 high at -100: items 0 and 1 visible, item 1 at 0..50
    press(100, 25);
    release(100, 25);
    EXPECT_EQ(events_, (std::vector<std::string>{"SELECT_BEGAN", "SELECT_ENDED"}));
    EXPECT_EQ(view->getCurSelectedIndex(), 1);

    // A drag cancels the item's highlight: the index is set, but no ENDED selection.
    events_.clear();
    press(100, 75);
    moveTo(100, 95);
    release(100, 95);
    EXPECT_EQ(events_, (std::vector<std::string>{"SELECT_BEGAN"}));
    EXPECT_EQ(view->getCurSelectedIndex(), 0);

    view->getInnerContainer()->addChild(Node::create());  // not an item
    view->removeChild(view->getInnerContainer()->getChildren().back());
    EXPECT_EQ(view->getCurSelectedIndex(), 0);
    view->getItem(2)->retain();
    Widget* selected = view->getItem(2);
    view->removeItem(2);
    selected->release();
    view->removeItem(0);
    EXPECT_EQ(view->getCurSelectedIndex(), -1) << "the selected item was removed";
}

TEST_F(ListViewTest, SelectionListenersMayRemoveTheItemOrTheWholeList) {
    for (bool wholeList : {false, true}) {
        ListView* view = list(Size(200, 100));
        for (int i = 0; i < 2; ++i)
            view->pushBackCustomItem(item(200, 50));
        view->doLayout();
        view->addEventListener([&](Ref*, ListView::EventType type) {
            if (type != ListView::EventType::ITEM_SELECT_ENDED)
                return;
            if (wholeList)
                view->removeFromParent();
            else
                view->removeItem(view->getCurSelectedIndex());
        });
        drainPool();  // the scene and the list are the only owners left
        press(100, 25);
        release(100, 25);  // the item (or the list) ends inside its own handler
        if (!wholeList) {
            EXPECT_EQ(view->getItems().size(), 1u);
        }
        events_.clear();
    }
}

TEST_F(ListViewTest, AChildTheContainerRefusesIsNoItem) {
    ListView* view = list(Size(200, 100));
    Widget* once = item(200, 80);
    view->pushBackCustomItem(once);
    view->pushBackCustomItem(once);  // already its child: refused by the container
    Node* elsewhere = Node::create();
    Widget* taken = item(200, 80);
    elsewhere->addChild(taken);
    view->pushBackCustomItem(taken);  // has another parent: refused
    view->doLayout();
    EXPECT_EQ(view->getItems().size(), 1u);
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 1);
    EXPECT_EQ(view->getInnerContainerSize().height, 100.0f) << "one item of 80 in a view of 100";
}

TEST_F(ListViewTest, RemovingAnItemBeforeTheSelectionLowersTheIndex) {
    ListView* view = list(Size(200, 100));
    for (int i = 0; i < 4; ++i)
        view->pushBackCustomItem(item(200, 50));
    view->doLayout();
    press(100, 25);  // item 1
    release(100, 25);
    ASSERT_EQ(view->getCurSelectedIndex(), 1);
    view->removeItem(0);
    EXPECT_EQ(view->getCurSelectedIndex(), 0);
    view->removeItem(2);
    EXPECT_EQ(view->getCurSelectedIndex(), 0);
}

TEST_F(ListViewTest, MagneticCentreSnapsTheNearestItemToTheMiddle) {
    ListView* view = list(Size(200, 100));
    for (int i = 0; i < 5; ++i)
        view->pushBackCustomItem(item(200, 40));
    view->doLayout();  // inner 200 high at -100; item centres at 180, 140, 100, 60, 20
    // The view's centre is at 150 in the container: item 1 (centre 140) is nearest.
    view->setMagneticType(ListView::MagneticType::CENTER);
    ASSERT_TRUE(view->isAutoScrolling());
    frames(4, 0.25f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -90.0f);
    EXPECT_EQ(view->getCenterItemInCurrentView(), view->getItem(1));

    // The first item may be centred too (the edges widen by the gap).
    view->scrollToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.5f);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -130.0f);
    EXPECT_EQ(view->getHowMuchOutOfBoundary(), Vec2::ZERO);
}

// Inertia in a snapping list lands an item on the snap anchor: the item nearest to where the plain
// inertia would bring the anchor. BOTH_ENDS snaps to the bottom when moving up and to the top when
// moving down.
TEST_F(ListViewTest, SnappingInertiaLandsTheNearestItemOnTheAnchor) {
    using Type = ListView::MagneticType;
    struct Case {
        Type type;
        float delta;
        float expected;
    };
    // Ten items 40 high in a view 100 high: the container is 400 high; at -150 the view shows 150 to
    // 250 of it. Item tops are at 400, 360, ..., bottoms at 360, 320, ..., 0.
    const Case cases[] = {
        {Type::TOP, 56, -100},         // view top to 194: top 200 is nearest, move 50
        {Type::BOTTOM, 56, -80},       // view bottom to 94: bottom 80, move 70
        {Type::BOTH_ENDS, 56, -80},    // moving up: as BOTTOM
        {Type::TOP, -56, -220},        // view top to 306: top 320, move -70
        {Type::BOTTOM, -56, -200},     // view bottom to 206: bottom 200, move -50
        {Type::BOTH_ENDS, -56, -220},  // moving down: as TOP
        {Type::CENTER, 56, -90},       // centre to 144: centre 140, move 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << ", delta " << c.delta);
        ListView* view = list(Size(200, 100));
        for (int i = 0; i < 10; ++i)
            view->pushBackCustomItem(item(200, 40));
        view->doLayout();
        view->setMagneticType(c.type);
        view->stopAutoScroll();
        view->setInnerContainerPosition(Vec2(0, -150));
        view->startAttenuatingAutoScroll(Vec2(0, c.delta), Vec2(0, 80));
        frames(9, 0.25f);  // 2 s for 80 points per second
        EXPECT_FALSE(view->isAutoScrolling());
        EXPECT_NEAR(view->getInnerContainerPosition().y, c.expected, 1e-3f);
        view->removeFromParent();
    }
}

// A list of costly items builds them as they come into view: before each draw it is told which
// items stand in the view or within the margin of it, each time that range changes.
TEST_F(ListViewTest, ItemsComingIntoViewAreToldBeforeTheDraw) {
    using Range = std::pair<ptrdiff_t, ptrdiff_t>;
    ListView* view = list(Size(200, 100));
    for (int i = 0; i < 10; ++i)
        view->pushBackCustomItem(item(200, 50));
    // The container is 500 high; item i spans 450 - 50 i to 500 - 50 i in it.
    std::vector<Range> told;
    view->setItemsInViewCallback(
        [&](ListView* shown, ptrdiff_t first, ptrdiff_t last) {
            EXPECT_EQ(shown, view);
            told.push_back({first, last});
        },
        10);
    render(scene_);  // at the top: the view shows 400..500, 390..510 with the margin
    render(scene_);  // nothing moved: not told again
    view->setInnerContainerPosition(Vec2(0, -125));  // shows 125..225
    render(scene_);
    view->jumpToBottom();  // shows 0..100; item 7 (100..150) is within the margin
    render(scene_);
    view->setVisible(false);
    view->jumpToTop();
    render(scene_);  // not drawn: not told
    EXPECT_EQ(told, (std::vector<Range>{{0, 2}, {5, 7}, {7, 9}}));

    EXPECT_EQ(view->getItemsInView(0), Range(0, 1)) << "an item touching the edge is not in view";
    ListView* empty = list(Size(200, 100));
    EXPECT_EQ(empty->getItemsInView(10), Range(-1, -1));
    // A horizontal list measures along x: items 60 wide, the view 200 wide from the left.
    empty->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    for (int i = 0; i < 6; ++i)
        empty->pushBackCustomItem(item(60, 100));
    EXPECT_EQ(empty->getItemsInView(0), Range(0, 3));
}

// The items-in-view callback closes the list during its visit: the rest of the visit runs on a
// list still alive, and a list taken out of the scene is not drawn.
TEST_F(ListViewTest, ItemsInViewCallbackThatClosesTheList) {
    ListView* view = list(Size(200, 100));
    for (int i = 0; i < 4; ++i)
        view->pushBackCustomItem(item(200, 50));
    int told = 0;
    view->setItemsInViewCallback(
        [&told](ListView* shown, ptrdiff_t, ptrdiff_t) {
            ++told;
            shown->removeFromParent();
        },
        0);
    drainPool();  // the scene alone holds the list
    render(scene_);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(scene_->getChildrenCount(), 1) << "the default camera alone is left";
}

// A scroll or list view whose own listener closes it when its container moves, while other code
// jumps, moves or resizes it: the view lives through the whole call.
TEST_F(ListViewTest, ViewsClosedByTheirOwnListenerInsideAPublicCall) {
    const struct {
        const char* name;
        void (*call)(ScrollView*);
    } calls[] = {
        {"jumpToBottom", [](ScrollView* v) { v->jumpToBottom(); }},
        {"jumpToPercentVertical", [](ScrollView* v) { v->jumpToPercentVertical(50); }},
        {"setInnerContainerSize", [](ScrollView* v) { v->setInnerContainerSize(Size(200, 600)); }},
        {"setInnerContainerPosition", [](ScrollView* v) { v->setInnerContainerPosition(Vec2(0, -50)); }},
    };
    for (bool isList : {false, true}) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(isList ? "list view, " : "scroll view, ") + c.name);
            ScrollView* view = nullptr;
            if (isList) {
                ListView* listView = list(Size(200, 100));
                for (int i = 0; i < 10; ++i)
                    listView->pushBackCustomItem(item(200, 50));
                listView->doLayout();
                view = listView;
            } else {
                view = scrollView(Size(200, 100), Size(200, 500));
            }
            int closed = 0;
            view->addEventListener([&closed, view](Ref*, ScrollView::EventType type) {
                if (type == ScrollView::EventType::CONTAINER_MOVED && closed++ == 0)
                    view->removeFromParent();
            });
            drainPool();
            c.call(view);
            EXPECT_GE(closed, 1);
            EXPECT_EQ(scene_->getChildrenCount(), 1);
        }
    }
}

using PageViewTest = ListViewTest;

TEST_F(PageViewTest, ReleaseSnapsOrTurnsByTheFlickSpeed) {
    PageView* pages = PageView::create();
    pages->setContentSize(Size(200, 100));
    scene_->addChild(pages);
    for (int i = 0; i < 3; ++i)
        pages->addPage(item(10, 10));
    pages->doLayout();
    EXPECT_EQ(pages->getInnerContainerSize(), Size(600, 100));
    EXPECT_EQ(pages->getItem(2)->getContentSize(), Size(200, 100)) << "pages take the view's size";
    EXPECT_EQ(pages->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(pages->getHorizontalScrollBar(), nullptr);

    // Page scrolls end within 0.001 of their progress: at 3/4 of the time the quintic ease is there.
    constexpr float kPageEnd = 0.2f;  // 0.001 of a 200-point turn

    // A slow drag to the left snaps back to page 0.
    press(150, 50);
    wait(1.0);
    moveTo(90, 50);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    release(90, 50);
    frames(3, 0.25f);
    EXPECT_FALSE(pages->isAutoScrolling());
    EXPECT_NEAR(pages->getInnerContainerPosition().x, 0.0f, kPageEnd);

    // A fast flick to the left turns to page 1.
    press(150, 50);
    wait(0.05);
    moveTo(120, 50);  // 600 points per second
    release(120, 50);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    frames(4, 0.25f);
    EXPECT_NEAR(pages->getInnerContainerPosition().x, -200.0f, kPageEnd);

    // Two flicks to the right: page 0, then clamped there.
    for (int i = 0; i < 2; ++i) {
        press(50, 50);
        wait(0.05);
        moveTo(80, 50);
        release(80, 50);
        frames(4, 0.25f);
    }
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_NEAR(pages->getInnerContainerPosition().x, 0.0f, kPageEnd);

    // Dragging until page 2 is nearest the centre names it at once.
    pages->jumpToRight();
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
}

TEST_F(PageViewTest, LayoutComponentResizesThePagesBeforeTheirContents) {
    Node* parent = Node::create();
    parent->setContentSize(Size(240, 100));
    scene_->addChild(parent);
    PageView* pages = PageView::create();
    pages->setContentSize(Size(100, 100));
    parent->addChild(pages);
    Widget* page = item(10, 10);
    pages->addPage(page);
    Widget* half = item(10, 10);
    page->addChild(half);
    ui::LayoutComponent* halfLayout = ui::LayoutComponent::bindLayoutComponent(half);
    halfLayout->setPercentWidthEnabled(true);
    halfLayout->setPercentWidth(0.5f);

    ui::LayoutComponent* layout = ui::LayoutComponent::bindLayoutComponent(pages);
    layout->setPercentWidthEnabled(true);
    layout->setPercentWidth(1.0f);
    layout->refreshLayout();
    EXPECT_EQ(pages->getContentSize(), Size(240, 100));
    EXPECT_EQ(page->getContentSize(), Size(240, 100)) << "the page view laid out its pages";
    EXPECT_FLOAT_EQ(half->getContentSize().width, 120.0f) << "then each page's contents";
}

}  // namespace
}  // namespace engine::testing
