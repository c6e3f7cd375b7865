// Scroll view physics on the virtual clock: sizes, jumps, drags with and without bounce, inertia,
// automatic scrolls, child takeover at the inch threshold, and the scroll bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/ScrollViewBar.h"
#include "tests/engine/ui/ScrollFixture.h"

namespace engine::testing {
namespace {

using ui::ScrollView;
using ui::Widget;

using ScrollViewTest = ScrollTest;

// Touch points pass through the director's unprojection, which is exact only to about 0.02 point.
constexpr float kTouchError = 0.05f;

TEST_F(ScrollViewTest, InnerContainerIsAtLeastTheViewAndShowsItsTop) {
    ScrollView* view = scrollView(Size(200, 100), Size(50, 50));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 100));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    view->setInnerContainerSize(Size(200, 200));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -100));

    view->jumpToPercentVertical(100);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0)) << "100 % is the bottom";
    view->jumpToPercentVertical(0);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -100)) << "0 % is the top";

    events_.clear();
    view->setInnerContainerPosition(Vec2(0, -50));
    view->setInnerContainerPosition(Vec2(0, -50));
    EXPECT_EQ(events_, std::vector<std::string>{"MOVED"});

    view->scrollToTopLeft(1.0f, true);
    EXPECT_FALSE(view->isAutoScrolling()) << "corners need direction BOTH";
    view->addChild(Widget::create());
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 1);
    EXPECT_EQ(view->getChildrenCount(), 1);
}

TEST_F(ScrollViewTest, NaNPercentagesLeaveThePositionUsable) {
    ScrollView* view = scrollView(Size(200, 100), Size(50, 50));
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerSize(Size(400, 200));
    view->jumpToPercentVertical(NAN);
    view->jumpToPercentBothDirection(Vec2(NAN, 50));
    view->scrollToPercentHorizontal(NAN, 0.5f, true);
    frames(60, 1.0f / 30);
    const Vec2 stuck = view->getInnerContainerPosition();
    EXPECT_TRUE(std::isfinite(stuck.x) && std::isfinite(stuck.y)) << stuck.x << ", " << stuck.y;
    view->jumpToPercentBothDirection(Vec2(100, 100));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-200, 0)) << "later jumps still move it";
}

TEST_F(ScrollViewTest, InertiaTravelsSevenTenthsOfTheVelocityAndEasesOut) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 1000));
    const float start = view->getInnerContainerPosition().y;  // -900
    // 80 points per second: travel 0.7 x 80 = 56 over sqrt(sqrt(80 / 5)) = 2 s; half-way the quintic
    // ease (p - 1)^5 + 1 gives 0.96875.
    view->startAttenuatingAutoScroll(Vec2(0, 56), Vec2(0, 80));
    frames(4, 0.25f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, start + 56 * 0.96875f);
    events_.clear();
    frames(3, 0.25f);
    EXPECT_TRUE(view->isAutoScrolling());
    frame(0.25f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, start + 56);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NE(std::find(events_.begin(), events_.end(), "ENDED"), events_.end());
}

TEST_F(ScrollViewTest, FlickStartsInertia) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 1000));
    const float start = view->getInnerContainerPosition().y;
    press(100, 50);
    wait(0.1);
    moveTo(100, 58);  // 8 points in 0.1 s: 80 points per second
    release(100, 58);
    EXPECT_NEAR(view->getInnerContainerPosition().y, start + 8, kTouchError);
    ASSERT_TRUE(view->isAutoScrolling());
    frames(8, 0.25f);
    EXPECT_NEAR(view->getInnerContainerPosition().y, start + 8 + 56, 0.2f);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, SlowDragsStartNoInertiaAndOnlyFiveMovesCount) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 1000));
    press(100, 50);
    wait(0.6);
    moveTo(100, 60);
    release(100, 60);
    EXPECT_FALSE(view->isAutoScrolling()) << "moves spanning 0.5 s or more";

    // The record keeps the last five moves, the release counting as one. A slow first move and
    // then `fast` quick ones: with four the slow one has fallen out (a flick), with three it is
    // still in (no inertia).
    for (int fast : {3, 4}) {
        SCOPED_TRACE(fast);
        view->stopAutoScroll();
        view->jumpToTop();
        press(100, 50);
        wait(1.0);
        moveTo(100, 51);
        for (int i = 0; i < fast; ++i) {
            wait(0.05);
            moveTo(100, 52.0f + i);
        }
        release(100, 51.0f + fast);
        EXPECT_EQ(view->isAutoScrolling(), fast == 4);
    }
}

TEST_F(ScrollViewTest, DragsAtTheEdgesWithAndWithoutBounce) {
    // Bounce off: the container stops exactly at the edge and the edge is reported.
    ScrollView* view = scrollView(Size(200, 100), Size(200, 200));
    view->setInnerContainerPosition(Vec2(0, -90));  // 10 points below the top
    press(100, 50);
    events_.clear();
    moveTo(100, 20);  // 30 points down; 10 are left
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -100));
    EXPECT_EQ(events_, (std::vector<std::string>{"MOVED", "SCROLLING", "TOP"}));
    moveTo(100, 10);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -100)) << "held at the edge";
    moveTo(100, 50);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -60.0f, 2 * kTouchError);
    release(100, 50);

    // Bounce on: beyond the edge each step moves half as far and raises OVERSCROLL first.
    view->stopAutoScroll();
    view->jumpToTop();
    view->setBounceEnabled(true);
    press(100, 50);
    moveTo(100, 40);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -110.0f, kTouchError);
    events_.clear();
    moveTo(100, 30);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -115.0f, kTouchError) << "half of 10";
    EXPECT_EQ(events_, (std::vector<std::string>{"OVER_TOP", "MOVED", "SCROLLING", "TOP"}));
    wait(1.0);  // no inertia: only the bounce back
    release(100, 30);
    ASSERT_TRUE(view->isAutoScrolling());
    frames(4, 0.25f);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -100.0f, 1e-3);
    EXPECT_FALSE(view->isAutoScrolling());
}

// With bounce on, an automatic scroll that runs past an edge brakes there: from the frame it is
// found outside, time runs twenty times faster and only a twentieth of each further move is
// made; the scroll then ends and springs back to the edge over one second.
TEST_F(ScrollViewTest, InertiaPastAnEdgeBrakesAndSpringsBack) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 1000));  // positions -900 to 0
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, -10));
    // 56 points over 2 s (a velocity of 80), quintic ease-out.
    view->startAttenuatingAutoScroll(Vec2(0, 56), Vec2(0, 80));
    events_.clear();
    frame(0.25f);  // inside at the start of the step: a full step, 1 - 0.875^5 of the way
    const float outside = -10 + 56 * (1 - std::pow(0.875f, 5.0f));
    EXPECT_NEAR(view->getInnerContainerPosition().y, outside, 1e-3f);
    EXPECT_TRUE(view->isAutoScrolling());

    // Outside now: 0.25 s counts as 5 s, so the ease reaches its end (-10 + 56 = 46), and the
    // container goes a twentieth of the way from where braking began.
    events_.clear();
    frame(0.25f);
    EXPECT_NEAR(view->getInnerContainerPosition().y, outside + (46 - outside) * 0.05f, 1e-3f);
    EXPECT_NE(std::find(events_.begin(), events_.end(), "ENDED"), events_.end());
    ASSERT_TRUE(view->isAutoScrolling()) << "the bounce back has begun";
    frames(4, 0.25f);
    EXPECT_NEAR(view->getInnerContainerPosition().y, 0.0f, 1e-3f);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, AutomaticScrollsOfZeroTimeOrZeroFramesStayFinite) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
    view->scrollToBottom(0.0f, true);
    frame(0.0f);
    EXPECT_TRUE(std::isfinite(view->getInnerContainerPosition().y));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
    EXPECT_FALSE(view->isAutoScrolling());

    view->scrollToTop(0.5f, false);
    frame(0.0f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0)) << "a frame of dt 0 moves nothing";
    frames(2, 0.25f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -300));
}

// A touch-enabled child recording its touch events and clicks.
Widget* recordingChild(ScrollView* view, std::vector<std::string>* log) {
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(100, 60));
    child->setAnchorPoint(Vec2::ZERO);
    child->setPosition(Vec2(0, 340));  // inner 400 high at -300: child at 40..100 in the view
    child->setTouchEnabled(true);
    child->addTouchEventListener([log](Ref*, Widget::TouchEventType type) {
        static const char* kNames[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
        log->push_back(kNames[static_cast<int>(type)]);
    });
    child->addClickEventListener([log](Ref*) { log->push_back("click"); });
    view->addChild(child);
    return child;
}

TEST_F(ScrollViewTest, ChildKeepsItsTouchUpToTheInchThreshold) {
    // 0.04375 inch at 160 dpi is 7 points along the scrolling axis.
    struct Case {
        float dy;
        bool clicks;
    };
    for (const Case& c : {Case{7.0f, true}, Case{7.1f, false}}) {
        ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
        std::vector<std::string> log;
        Widget* child = recordingChild(view, &log);
        press(50, 60);
        moveTo(70, 60 + c.dy);  // sideways moves do not count in a vertical view
        EXPECT_EQ(child->isHighlighted(), c.clicks) << c.dy;
        EXPECT_NEAR(view->getInnerContainerPosition().y, c.clicks ? -300.0f : -300.0f + c.dy, kTouchError)
            << c.dy;
        release(70, 60 + c.dy);
        EXPECT_EQ(log.back(), c.clicks ? "click" : "CANCELED") << c.dy;
        view->removeFromParent();
        GLView::resetTouches();
    }
    EXPECT_FLOAT_EQ(ui::ScrollView::kChildFocusCancelOffsetInInch * Device::getDPI(), 7.0f);
}

TEST_F(ScrollViewTest, TheInchThresholdFollowsTheDeviceProfile) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
    struct Case {
        platform::DeviceProfile profile;
        float pointsAtThreshold;  // 0.04375 inch at the profile's dpi
    };
    const Case cases[] = {{platform::DeviceProfile::phone(), 0.04375f * 326},    // 163 dpi x 2
                          {platform::DeviceProfile::tablet(), 0.04375f * 264}};  // 132 dpi x 2
    for (const Case& c : cases) {
        platform::DeviceProfile::setCurrent(c.profile);
        Device::resetDPI();
        EXPECT_LT(view->touchDistanceInInches(Vec2(0, 0), Vec2(50, c.pointsAtThreshold - 0.05f)),
                  ScrollView::kChildFocusCancelOffsetInInch);
        EXPECT_GT(view->touchDistanceInInches(Vec2(0, 0), Vec2(0, c.pointsAtThreshold + 0.05f)),
                  ScrollView::kChildFocusCancelOffsetInInch);
    }
}

TEST_F(ScrollViewTest, DirectionNoneIgnoresChildTouchesAndHasBothBars) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
    view->setDirection(ScrollView::Direction::NONE);
    EXPECT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_NE(view->getHorizontalScrollBar(), nullptr);
    std::vector<std::string> log;
    recordingChild(view, &log);
    press(50, 60);
    moveTo(50, 20);
    release(50, 20);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -300));
}

TEST_F(ScrollViewTest, VerticalBarLengthPositionAndFade) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
    ui::ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    // At the top: length 100 / 400 x 60 = 15, lower end at 20 + (100 - 15 - 40) = 65.
    view->jumpToTop();
    EXPECT_FLOAT_EQ(bar->getLength(), 15.0f);
    EXPECT_EQ(bar->getPosition(), Vec2(180, 65));
    view->jumpToBottom();
    EXPECT_EQ(bar->getPosition(), Vec2(180, 20));
    // Pulled 10 points past the bottom edge: 100 / (400 + 200) x 60 = 10.
    bar->onScrolled(Vec2(0, -10));
    EXPECT_FLOAT_EQ(bar->getLength(), 10.0f);

    // The fade: shown at 102 after a scroll, linear over the auto-hide time.
    bar->setAutoHideTime(0.25f);
    bar->onScrolled(Vec2::ZERO);
    EXPECT_EQ(bar->getDrawnOpacity(), 102);
    frame(0.125f);
    EXPECT_EQ(bar->getDrawnOpacity(), 51);
    frame(0.125f);
    EXPECT_EQ(bar->getDrawnOpacity(), 0);
    // A held touch keeps it shown; the fade restarts when the finger lifts.
    bar->onScrolled(Vec2::ZERO);
    bar->onTouchBegan();
    frames(4, 0.125f);
    EXPECT_EQ(bar->getDrawnOpacity(), 102);
    bar->onTouchEnded();
    frame(0.125f);
    EXPECT_EQ(bar->getDrawnOpacity(), 51);
}

// A window that skips unchanged frames draws for a scroll view only while it moves: at rest its
// per-frame update (and its bar's) only waits, during inertia and the bar's fade it changes what shows.
TEST_F(ScrollViewTest, OnlyAMovingScrollViewOrAFadingBarKeepsFramesComing) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 1000));
    ui::ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    bar->setAutoHideTime(0.25f);
    Scheduler* scheduler = director()->getScheduler();
    const void* actions = director()->getActionManager();
    frames(2, 0.25f);
    EXPECT_FALSE(scheduler->hasActiveEntries(actions)) << "a scroll view at rest";
    view->startAttenuatingAutoScroll(Vec2(0, 56), Vec2(0, 80));
    EXPECT_TRUE(scheduler->hasActiveEntries(actions)) << "inertia under way";
    frames(8, 0.25f);
    ASSERT_FALSE(view->isAutoScrolling());
    frames(2, 0.25f);
    EXPECT_FALSE(scheduler->hasActiveEntries(actions)) << "the scroll and the bar's fade are over";
    bar->onScrolled(Vec2::ZERO);
    EXPECT_TRUE(scheduler->hasActiveEntries(actions)) << "the bar fading out";
    bar->onTouchBegan();
    EXPECT_FALSE(scheduler->hasActiveEntries(actions)) << "a bar held by a touch waits";
}

TEST_F(ScrollViewTest, TheBarIsDrawnFromItsBuiltInPictures) {
    ScrollView* view = scrollView(Size(200, 100), Size(200, 400));
    view->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    view->setBackGroundColor(Color3B(255, 255, 255));
    view->jumpToTop();  // shows the bar: lower end at 65, 15 long, centred on x 180
    render(scene_);
    const uint32_t bar = pixel(180, 72);
    const int r = static_cast<int>(bar >> 24), b = static_cast<int>((bar >> 8) & 0xFF);
    EXPECT_LT(r, 200) << "the bar darkens the white background";
    EXPECT_GT(b, r) << "in its blue-grey colour";
    EXPECT_PIXEL_NEAR(pixel(150, 72), 0xFFFFFFFF, 2) << "beside the 12-point bar";
    EXPECT_PIXEL_NEAR(pixel(180, 30), 0xFFFFFFFF, 2) << "below it";
}

TEST_F(ScrollViewTest, CloneCopiesDirectionInnerSizeAndCallbacks) {
    ScrollView* view = scrollView(Size(200, 100), Size(300, 400));
    view->setDirection(ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    view->addChild(Widget::create());
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(300, 400));
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_EQ(copy->getChildrenCount(), 1);
    events_.clear();
    copy->jumpToBottomRight();
    EXPECT_FALSE(events_.empty()) << "the event callback was copied";
}

}  // namespace
}  // namespace engine::testing
