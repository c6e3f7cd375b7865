// Widget base: size and position rules, look state, flipping, cloning and the helper functions.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/UIHelper.h"
#include "tests/engine/ui/UITestFixture.h"

namespace engine::testing {
namespace {

using ui::Widget;
using WidgetTest = SceneTest;

// Calls whichever of its three callbacks are set, and clones as its own class.
class CallbackWidget : public Widget {
  public:
    // The creator's reference goes to the autorelease pool, so a caller that needs the widget
    // after the pool drains must retain it or add it to a parent.
    static CallbackWidget* create() {
        auto* w = new CallbackWidget();
        w->init();
        w->autorelease();
        return w;
    }
    // Runs the callbacks directly, with no touch or dispatcher involved. Unset ones are passed
    // over, so a clone that lacks a callback simply leaves its counter alone.
    void fireAll() {
        if (touchEventCallback_)
            touchEventCallback_(this, TouchEventType::ENDED);
        if (clickEventCallback_)
            clickEventCallback_(this);
        if (eventCallback_)
            eventCallback_(this, 0);
    }

  protected:
    // clone() gets its new object from here. Returning this class rather than a plain Widget is
    // what makes the cast before fireAll() in the clone test valid.
    Widget* createCloneInstance() override { return create(); }
};

TEST_F(WidgetTest, IgnoreSizeShowsTheRendererSizeAndKeepsTheCustomSize) {
    auto* w = SizedWidget::create(Size(64, 32));
    EXPECT_EQ(w->getContentSize(), Size(64, 32));
    // Creation may already have reported a size, so the test compares with this count and not with
    // zero.
    const int changes = w->sizeChanges;
    w->setContentSize(Size(64, 32));
    EXPECT_EQ(w->sizeChanges, changes) << "an unchanged size does not call onSizeChanged";

    // While ignore-size is on, a new size is only stored: the content stays at the renderer's 64 x
    // 32 and 100 x 40 waits as the custom size. Turning ignore-size off applies it.
    w->setContentSize(Size(100, 40));
    EXPECT_EQ(w->getContentSize(), Size(64, 32));
    EXPECT_EQ(w->getCustomSize(), Size(100, 40));
    w->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(w->getContentSize(), Size(100, 40));
}

TEST_F(WidgetTest, PercentSizeAndPositionFollowTheParentOnEnter) {
    auto* parent = ManagedBox::create(Size(400, 200));
    auto* percent = SizedWidget::create(Size(10, 10));
    percent->ignoreContentAdaptWithSize(false);
    percent->setSizeType(Widget::SizeType::PERCENT);
    percent->setSizePercent(Vec2(0.5f, 0.25f));
    percent->setPositionType(Widget::PositionType::PERCENT);
    percent->setPositionPercent(Vec2(0.5f, 0.5f));
    // Has the same percentages as the first widget but leaves ignore-size on, so the two differ in
    // that flag and in the position type.
    auto* ignoring = SizedWidget::create(Size(10, 10));
    ignoring->setSizeType(Widget::SizeType::PERCENT);
    ignoring->setSizePercent(Vec2(0.5f, 0.25f));
    parent->addChild(percent);
    parent->addChild(ignoring);
    // Entering resolves the percentages against the 400 x 200 parent: size 0.5 * 400 by 0.25 * 200
    // gives 200 x 50, and position 0.5 * 400, 0.5 * 200 gives (200, 100).
    parent->onEnter();
    EXPECT_EQ(percent->getContentSize(), Size(200, 50));
    EXPECT_EQ(percent->getPosition(), Vec2(200, 100));
    EXPECT_EQ(ignoring->getContentSize(), Size(10, 10)) << "ignore-size keeps the renderer size";

    // Here the conversion runs the other way, from an absolute size to a percentage. The height
    // gives 10 / 100 = 0.1, while the width would be 10 / 0 and must come out as 0, not infinity.
    parent->setContentSize(Size(0, 100));
    auto* absolute = SizedWidget::create(Size(10, 10));
    parent->addChild(absolute);
    absolute->onEnter();
    EXPECT_EQ(absolute->getSizePercent(), Vec2(0.0f, 0.1f)) << "a zero-wide parent gives percent 0";
    parent->onExit();
}

TEST_F(WidgetTest, PositionUnderAPlainNodeLeavesThePercent) {
    auto* parent = Node::create();
    parent->setContentSize(Size(100, 100));
    auto* w = Widget::create();
    parent->addChild(w);
    parent->onEnter();
    // Against a widget parent (50, 50) in a 100 x 100 box would be stored as 0.5, 0.5. A plain
    // Node is no widget parent, so the 0.3 set here has to survive the setPosition call.
    w->setPositionPercent(Vec2(0.3f, 0.3f));
    w->setPosition(Vec2(50, 50));
    EXPECT_EQ(w->getPositionPercent(), Vec2(0.3f, 0.3f));
    parent->onExit();
}

TEST_F(WidgetTest, FlippingMirrorsTheStoredScaleOnly) {
    auto* w = Widget::create();
    w->setFlippedX(true);
    w->setScaleX(2.0f);
    EXPECT_FLOAT_EQ(w->getScaleX(), 2.0f);
    // The qualified call goes past the widget's own getter to the scale the node really uses,
    // where the flip appears as a negative sign.
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), -2.0f) << "the node draws mirrored";
    w->setFlippedX(false);
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), 2.0f);
    w->setFlippedY(true);
    w->setScale(3.0f);
    EXPECT_FLOAT_EQ(w->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(w->Node::getScaleY(), -3.0f);
}

TEST_F(WidgetTest, LookHooksFollowBrightAndHighlight) {
    auto* w = SizedWidget::create(Size(1, 1));
    // Drops the looks recorded during creation, so that the list below holds just those of the
    // four calls that follow.
    w->hooks.clear();
    w->setHighlighted(true);
    w->setHighlighted(false);
    w->setBright(false);
    w->setHighlighted(true);
    EXPECT_EQ(w->hooks, (std::vector<std::string>{"pressed", "normal", "disabled", "disabled"}))
        << "highlighting a widget that is not bright shows the disabled look";
}

TEST_F(WidgetTest, InvisibleWidgetDoesNotAdaptItsRenderers) {
    auto* w = SizedWidget::create(Size(1, 1));
    w->setVisible(false);
    // A null renderer will do, since an invisible widget has nothing to draw.
    w->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(w->adaptCalls, 0);
}

TEST_F(WidgetTest, CloneCopiesTouchAndClickCallbacksButNotTheGenericOne) {
    auto* model = CallbackWidget::create();
    int touches = 0, clicks = 0, generic = 0;
    model->addTouchEventListener([&](Ref*, Widget::TouchEventType) { ++touches; });
    model->addClickEventListener([&](Ref*) { ++clicks; });
    model->addGenericEventListener([&](Ref*, int) { ++generic; });
    model->setName("model");
    model->setFlippedX(true);
    model->setScaleX(2.0f);
    // One widget child and one plain node: the copy's child count of 1 shows that the plain node
    // was left out.
    model->addChild(Widget::create());
    model->addChild(Node::create());
    auto* parameter = ui::LinearLayoutParameter::create();
    parameter->setMargin(ui::Margin(1, 2, 3, 4));
    model->setLayoutParameter(parameter);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_EQ(copy->getChildrenCount(), 1) << "only widget children are cloned";
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    // The copy must own a separate parameter with equal margins; with a shared one, changing the
    // copy's margin would move the model too.
    EXPECT_NE(copy->getLayoutParameter(), parameter);
    EXPECT_EQ(copy->getLayoutParameter()->getMargin(), ui::Margin(1, 2, 3, 4));
    EXPECT_TRUE(copy->getCallbackName().empty());
    // The copied callbacks still refer to this test's counters, so firing the copy raises the same
    // touches and clicks that the model would.
    static_cast<CallbackWidget*>(copy)->fireAll();
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(generic, 0) << "the generic event callback is not cloned";
}

TEST_F(WidgetTest, HelperFunctions) {
    // The inset is 50 wide but the image only 40, so that axis collapses to one unit at the
    // middle: x = 40 / 2 = 20, width 1. The height of 50 fits in 100 and y stays as given.
    EXPECT_EQ(ui::Helper::restrictCapInsetRect(Rect(10, 10, 50, 50), Size(40, 100)), Rect(20, 10, 1, 50));
    // With no width there is no middle unit to keep, so both x and width become 0.
    EXPECT_EQ(ui::Helper::restrictCapInsetRect(Rect(10, 10, 50, 50), Size(0, 100)), Rect(0, 10, 0, 50));

    // The literal is split because a hex escape takes every hex digit after it, and b is one. The
    // text is four bytes but three characters.
    const std::string text =
        "a\xC3\xB1"
        "b";
    // Start and length count characters, not bytes. Five are asked for from index 1 and the two
    // that remain are returned.
    EXPECT_EQ(ui::Helper::getUtf8Substring(text, 1, 5),
              "\xC3\xB1"
              "b");
    // Index 4 lies past the three characters, though it would equal the length in bytes.
    EXPECT_EQ(ui::Helper::getUtf8Substring(text, 4, 1), "");
    // The byte FF cannot occur in valid UTF-8, and the result is empty rather than a broken
    // string.
    EXPECT_EQ(ui::Helper::getUtf8Substring("\xFF", 0, 1), "");

    auto* root = Widget::create();
    auto* inner = Widget::create();
    auto* deep = Widget::create();
    deep->setActionTag(7);
    inner->addChild(deep);
    root->addChild(inner);
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 0), root) << "the root is looked at first";
    // The match sits two levels down, so the search has to go through children that do not match.
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 7), deep);
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 9), nullptr);
}

}  // namespace
}  // namespace engine::testing
