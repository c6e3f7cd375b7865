// Touches through the director's event dispatcher: claiming, the pressed look following the
// finger, the order of focus, ENDED and click, clipping and disabled ancestors; focus moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "tests/engine/ui/UITestFixture.h"

namespace engine::testing {
namespace {

using ui::Widget;

// A widget container that clips its children's touches to its own rectangle.
class ClippingBox : public Widget {
  public:
    static ClippingBox* create() {
        auto* box = new ClippingBox();
        box->init();
        box->autorelease();
        return box;
    }
    bool clipsChildTouches() const override { return true; }
};

class WidgetTouchTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_ = Scene::create();
        director()->runWithScene(scene_);
        director()->setNextScene();
    }
    void TearDown() override {
        touch_->release();
        SceneTest::TearDown();
    }

    // A touch-enabled 100 x 100 widget with its lower left corner at (x, y), recording its events.
    Widget* button(Node* parent, float x, float y, const std::string& name) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(100, 100));
        w->setAnchorPoint(Vec2(0, 0));
        w->setPosition(Vec2(x, y));
        w->setTouchEnabled(true);
        w->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
            static const char* kNames[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
            log_.push_back(name + " " + kNames[static_cast<int>(type)]);
        });
        w->addClickEventListener([this, name](Ref*) { log_.push_back(name + " click"); });
        auto previous = w->onFocusChanged;
        w->onFocusChanged = [this, previous, name](Widget* losing, Widget* gaining) {
            log_.push_back(name + " focus");
            previous(losing, gaining);
        };
        parent->addChild(w);
        return w;
    }

    // (x, y) in GL points; touches carry view points, y down from the top of the 320-high window.
    void send(EventTouch::EventCode code, float x, float y) {
        touch_->setTouchInfo(0, x, 320.0f - y);
        EventTouch event;
        event.setEventCode(code);
        event.addTouch(touch_);
        director()->getEventDispatcher()->dispatchEvent(&event);
    }
    void tap(float x, float y) {
        send(EventTouch::EventCode::BEGAN, x, y);
        send(EventTouch::EventCode::ENDED, x, y);
    }

    Scene* scene_ = nullptr;
    Touch* touch_ = new Touch();
    std::vector<std::string> log_;
};

TEST_F(WidgetTouchTest, ReleaseGivesFocusThenEndedThenClick) {
    Widget* a = button(scene_, 10, 10, "a");
    tap(50, 50);
    EXPECT_EQ(log_, (std::vector<std::string>{"a BEGAN", "a focus", "a ENDED", "a click"}));
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    EXPECT_TRUE(a->isFocused());

    log_.clear();
    Widget* b = button(scene_, 200, 10, "b");
    tap(250, 50);
    EXPECT_EQ(log_, (std::vector<std::string>{"b BEGAN", "b focus", "a focus", "b ENDED", "b click"}));
    EXPECT_FALSE(a->isFocused());
    log_.clear();
    tap(250, 50);
    EXPECT_EQ(log_, (std::vector<std::string>{"b BEGAN", "b ENDED", "b click"})) << "no focus change again";
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
}

TEST_F(WidgetTouchTest, HighlightFollowsTheFingerAndLiftingOutsideCancels) {
    Widget* a = button(scene_, 10, 10, "a");
    send(EventTouch::EventCode::BEGAN, 50, 50);
    EXPECT_TRUE(a->isHighlighted());
    send(EventTouch::EventCode::MOVED, 300, 50);
    EXPECT_FALSE(a->isHighlighted());
    send(EventTouch::EventCode::MOVED, 60, 50);
    send(EventTouch::EventCode::ENDED, 60, 50);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"a BEGAN", "a MOVED", "a MOVED", "a focus", "a ENDED", "a click"}));

    log_.clear();
    send(EventTouch::EventCode::BEGAN, 50, 50);
    send(EventTouch::EventCode::MOVED, 300, 50);
    send(EventTouch::EventCode::ENDED, 300, 50);
    EXPECT_EQ(log_, (std::vector<std::string>{"a BEGAN", "a MOVED", "a CANCELED"}));
}

TEST_F(WidgetTouchTest, ClippingAndDisabledAncestorsRefuseTheTouch) {
    ClippingBox* clip = ClippingBox::create();
    clip->ignoreContentAdaptWithSize(false);
    clip->setContentSize(Size(50, 50));
    clip->setAnchorPoint(Vec2(0, 0));
    scene_->addChild(clip);
    button(clip, 0, 0, "inner");
    tap(80, 80);  // inside the widget, outside the clipping box
    EXPECT_TRUE(log_.empty());
    tap(20, 20);
    EXPECT_EQ(log_.size(), 4u);

    log_.clear();
    Widget* outer = Widget::create();
    scene_->addChild(outer);
    Node* plain = Node::create();
    outer->addChild(plain);
    button(plain, 200, 200, "deep");
    outer->setEnabled(false);
    tap(250, 250);
    EXPECT_TRUE(log_.empty()) << "a disabled ancestor widget blocks through a plain node";
}

// The same through a real layout, two levels up: only while its clipping is on does it refuse a
// touch outside its own rectangle.
TEST_F(WidgetTouchTest, ClippingLayoutRefusesTouchesOutsideItsRectangle) {
    for (bool clipping : {true, false}) {
        SCOPED_TRACE(clipping);
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(Size(50, 50));
        layout->setClippingType(ui::Layout::ClippingType::SCISSOR);
        layout->setClippingEnabled(clipping);
        scene_->addChild(layout);
        Node* plain = Node::create();
        layout->addChild(plain);
        button(plain, 0, 0, "inner");
        auto clicks = [this] { return std::count(log_.begin(), log_.end(), "inner click"); };
        log_.clear();
        tap(80, 80);  // inside the widget, outside the layout
        EXPECT_EQ(clicks(), clipping ? 0 : 1);
        tap(20, 20);
        EXPECT_EQ(clicks(), clipping ? 1 : 2);
        layout->removeFromParent();
    }
}

TEST_F(WidgetTouchTest, TouchListenerFollowsTheTouchEnabledFlag) {
    Widget* a = button(scene_, 10, 10, "a");
    a->setTouchEnabled(true);
    EXPECT_TRUE(a->isSwallowTouches());
    a->setTouchEnabled(false);
    EXPECT_FALSE(a->isSwallowTouches());
    tap(50, 50);
    EXPECT_TRUE(log_.empty());
}

TEST_F(WidgetTouchTest, CallbackMayRemoveItsWidget) {
    Widget* a = button(scene_, 10, 10, "a");
    const auto before = scene_->getChildrenCount();
    a->addClickEventListener([a](Ref*) { a->removeFromParent(); });
    tap(50, 50);  // under the address sanitizer, a use after free would stop here
    EXPECT_EQ(scene_->getChildrenCount(), before - 1);
}

TEST_F(WidgetTouchTest, EmptyFocusHandlerIsSkipped) {
    Widget* a = button(scene_, 10, 10, "a");
    a->onFocusChanged = nullptr;
    tap(50, 50);  // an empty handler is not called (calling it would throw)
    EXPECT_EQ(log_, (std::vector<std::string>{"a BEGAN", "a ENDED", "a click"}));

    Widget* b = Widget::create();
    Widget* chosen = Widget::create();
    b->onNextFocusedWidget = [chosen](Widget::FocusDirection) { return chosen; };
    EXPECT_EQ(b->findNextFocusedWidget(Widget::FocusDirection::LEFT, b), chosen);
    EXPECT_TRUE(chosen->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), chosen);
}

// Each callback sets another in its own place and then reads what it captured: the widget runs a
// copy, so the callable running is not freed under it.
TEST_F(WidgetTouchTest, CallbacksMayReplaceThemselves) {
    Widget* a = button(scene_, 10, 10, "a");
    const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
    a->addTouchEventListener([this, a, capture](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            a->addTouchEventListener([](Ref*, Widget::TouchEventType) {});
        log_.push_back("touch " + std::to_string(capture.size()));
    });
    a->addClickEventListener([this, a, capture](Ref*) {
        a->addClickEventListener([](Ref*) {});
        log_.push_back("click " + std::to_string(capture.size()));
    });
    a->onFocusChanged = [this, a, capture](Widget*, Widget*) {
        a->onFocusChanged = [](Widget*, Widget*) {};
        log_.push_back("focus " + std::to_string(capture.size()));
    };
    tap(50, 50);
    tap(50, 50);
    EXPECT_EQ(log_, (std::vector<std::string>{"touch 32", "focus 32", "touch 32", "click 32"}));
}

}  // namespace
}  // namespace engine::testing
