// Layout parameters, the linear and relative managers, and the layout component.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/ui/LayoutComponent.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/UIHelper.h"
#include "tests/engine/ui/UITestFixture.h"

namespace engine::testing {
namespace {

using ui::LayoutComponent;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::RelativeAlign;
using Gravity = LinearLayoutParameter::LinearGravity;

// Checks the positions and sizes worked out by the linear and relative layout managers, and by the
// layout component that acts on plain nodes. A manager test builds a ManagedBox, fills it through
// child(), describes the placement through linear() or relative(), then runs doLayout on a manager
// directly and compares positions. Children and parameters must be in place before that call,
// because the manager reads them from the box. Positions are those of the anchor point with y
// growing upwards, so expected values carry half a widget's size when the anchor is its centre.
class LayoutTest : public SceneTest {
  protected:
    // The widget gets its size from the fixed renderer size, not from setContentSize. The order of
    // calls matters to the tests: the linear managers stack in it, and the relative tests list a
    // widget ahead of its reference on purpose.
    ui::Widget* child(ManagedBox* box, const Size& size) {
        auto* widget = SizedWidget::create(size);
        box->addChild(widget);
        return widget;
    }
    // A child that is not passed through here has no linear parameter, and the linear managers
    // leave it where it is.
    static void linear(ui::Widget* w, Gravity gravity, const Margin& margin = {}) {
        auto* parameter = LinearLayoutParameter::create();
        parameter->setGravity(gravity);
        parameter->setMargin(margin);
        w->setLayoutParameter(parameter);
    }
    // The name is what siblings refer to, and `to` is the name of the sibling to align with;
    // parent alignments leave it out. The parameter is returned so that a test can look at its
    // placed flag after the layout.
    static RelativeLayoutParameter* relative(ui::Widget* w, Align align, const std::string& name,
                                             const std::string& to = "", const Margin& margin = {}) {
        auto* parameter = RelativeLayoutParameter::create();
        parameter->setAlign(align);
        parameter->setRelativeName(name);
        parameter->setRelativeToWidgetName(to);
        parameter->setMargin(margin);
        w->setLayoutParameter(parameter);
        return parameter;
    }
};

// Covers what clone and copyProperties carry over, and how a widget stores parameters of two kinds
// at once.
TEST_F(LayoutTest, ParametersCloneWithoutPassStateAndCopyOnlyTheirOwnKind) {
    auto* placed = RelativeLayoutParameter::create();
    placed->setAlign(Align::BELOW_CENTERED);
    placed->setRelativeName("b");
    placed->setRelativeToWidgetName("a");
    // Set before cloning, so that a clone which copied the flag would be caught below.
    placed->setPlaced(true);
    auto* copy = static_cast<RelativeLayoutParameter*>(placed->clone());
    EXPECT_EQ(copy->getAlign(), Align::BELOW_CENTERED);
    EXPECT_EQ(copy->getRelativeName(), "b");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "a");
    EXPECT_FALSE(copy->isPlaced()) << "the placed flag belongs to one layout pass";

    auto* linearModel = LinearLayoutParameter::create();
    linearModel->setMargin(Margin(1, 2, 3, 4));
    linearModel->setGravity(Gravity::RIGHT);
    // Source and target are of different kinds, so just the part they share, the margin, is taken
    // over. The alignment has no counterpart in a linear parameter and must survive.
    copy->copyProperties(linearModel);
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(copy->getAlign(), Align::BELOW_CENTERED);

    // The numeric values of the types are fixed here, 1 for linear and 2 for relative, so
    // reordering the enumeration fails the test.
    EXPECT_EQ(static_cast<int>(linearModel->getLayoutType()), 1);
    EXPECT_EQ(static_cast<int>(placed->getLayoutType()), 2);
    auto* widget = ui::Widget::create();
    widget->setLayoutParameter(linearModel);
    // Parameters are stored by type: the relative one becomes current, yet the linear one stays
    // and can still be fetched by its type.
    widget->setLayoutParameter(placed);
    EXPECT_EQ(widget->getLayoutParameter(), placed) << "the parameter set last is current";
    EXPECT_EQ(widget->getLayoutParameter(ui::LayoutParameter::Type::LINEAR), linearModel);
}

TEST_F(LayoutTest, VerticalStackFromTheTopWithMarginsAndGravity) {
    auto* box = ManagedBox::create(Size(100, 200));
    auto* first = child(box, Size(50, 50));
    auto* second = child(box, Size(50, 50));
    auto* right = child(box, Size(20, 10));
    auto* skipped = child(box, Size(20, 10));  // no linear parameter: not moved, no gap
    skipped->setPosition(Vec2(7, 7));
    linear(first, Gravity::NONE);
    linear(second, Gravity::NONE, Margin(5, 10, 0, 3));
    linear(right, Gravity::RIGHT);
    ui::LinearVerticalLayoutManager::create()->doLayout(box);
    // The stack starts at the top edge of the box: 200 minus half of 50 is 175, which puts the
    // first widget's bottom edge at 150.
    EXPECT_FLOAT_EQ(first->getPositionY(), 175.0f);
    EXPECT_FLOAT_EQ(second->getPositionY(), 115.0f) << "top edge 150, minus 10, minus half its height";
    // Without a gravity the widget sits at the left: margin 5 plus half its width, 25, gives 30.
    EXPECT_FLOAT_EQ(second->getPositionX(), 30.0f);
    // Right gravity measures from the box's far edge: 100 minus half of 20 is 90.
    EXPECT_FLOAT_EQ(right->getPositionX(), 90.0f);
    EXPECT_FLOAT_EQ(right->getPositionY(), 87.0f - 5.0f) << "below the bottom margin 3 of the second";
    EXPECT_EQ(skipped->getPosition(), Vec2(7, 7));
}

// The anchors sit at opposite corners, so the checks read boundaries instead of positions.
// Centring in a height of 100 gives a bottom edge of (100 - 20) / 2 = 40 for the first widget and
// (100 - 30) / 2 = 35 for the second.
TEST_F(LayoutTest, HorizontalRowCentresVerticallyWhateverTheAnchor) {
    auto* box = ManagedBox::create(Size(300, 100));
    auto* a = child(box, Size(40, 20));
    auto* b = child(box, Size(60, 30));
    a->setAnchorPoint(Vec2(0, 0));
    b->setAnchorPoint(Vec2(1, 1));
    linear(a, Gravity::CENTER_VERTICAL, Margin(0, 0, 10, 0));
    linear(b, Gravity::CENTER_VERTICAL);
    ui::LinearHorizontalLayoutManager::create()->doLayout(box);
    EXPECT_FLOAT_EQ(a->getBottomBoundary(), 40.0f);
    EXPECT_FLOAT_EQ(b->getBottomBoundary(), 35.0f);
    // The first widget spans 0 to 40 and its right margin is 10, so the second starts at 50.
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), 50.0f) << "after a's right edge plus its right margin";
}

// One layout run has to deal with four situations: a reference that comes later in the list, a
// parent alignment, a reference that does not exist, and a widget that refers to itself.
TEST_F(LayoutTest, RelativePlacementWaitsForItsReferenceAcrossPasses) {
    auto* box = ManagedBox::create(Size(200, 200));
    auto* below = child(box, Size(20, 20));  // listed before its reference
    auto* top = child(box, Size(40, 40));
    auto* missing = child(box, Size(10, 10));
    auto* loop = child(box, Size(10, 10));
    loop->setPosition(Vec2(3, 4));
    relative(below, Align::BELOW_CENTERED, "b", "a", Margin(0, 5, 0, 0));
    relative(top, Align::PARENT_TOP_CENTER, "a");
    // The expected position is the bare margin (6, 8): half the widget's size, 5, is not added as
    // it would be next to a real reference.
    relative(missing, Align::RIGHT_OF_BOTTOM_ALIGNED, "m", "nobody", Margin(6, 0, 0, 8));
    // This widget waits for a reference that can be placed no sooner than itself, so doLayout must
    // stop although one child is still unplaced.
    RelativeLayoutParameter* self = relative(loop, Align::ABOVE_CENTERED, "self", "self");
    ui::RelativeLayoutManager::create()->doLayout(box);
    // Centred at 100, and 200 minus half the height, 20, gives 180. The bottom edge at 160 is what
    // the dependent widget hangs from: 160 - 5 - 10 = 145.
    EXPECT_EQ(top->getPosition(), Vec2(100, 180));
    EXPECT_EQ(below->getPosition(), Vec2(100, 145)) << "under a (bottom 160), centred, minus top margin";
    EXPECT_EQ(missing->getPosition(), Vec2(6, 8)) << "no such sibling: origin plus the margin";
    EXPECT_EQ(loop->getPosition(), Vec2(3, 4)) << "a widget naming itself is never placed";
    EXPECT_FALSE(self->isPlaced());

    // A second pass starts from cleared flags and gives the same answer.
    top->ignoreContentAdaptWithSize(false);
    // The size set here counts because the line above stops the widget from following its
    // renderer's size. The reference now reaches from 200 down to 140, so the dependent widget
    // moves to 140 - 5 - 10 = 125. A flag left over from the first run could let it be placed
    // before its reference had moved.
    top->setContentSize(Size(40, 60));
    ui::RelativeLayoutManager::create()->doLayout(box);
    EXPECT_EQ(below->getPosition(), Vec2(100, 125));
}

TEST_F(LayoutTest, RelativeParentAlignmentsAsATable) {
    struct Case {
        Align align;
        Vec2 expected;
    };
    // Left 1, top 2, right 3, bottom 4, all different so that a mixed-up side shows. With a half
    // size of 10 in a box of 200, the left column is 1 + 10 = 11, the right 200 - 3 - 10 = 187,
    // the top 200 - 2 - 10 = 188 and the bottom 4 + 10 = 14. A centred axis ignores the margins
    // and gives 100; NONE behaves like top left.
    const Margin margin(1, 2, 3, 4);
    const std::vector<Case> cases = {
        {Align::NONE, {11, 188}},
        {Align::PARENT_TOP_LEFT, {11, 188}},
        {Align::PARENT_TOP_RIGHT, {187, 188}},
        {Align::PARENT_CENTER, {100, 100}},
        {Align::PARENT_LEFT_CENTER, {11, 100}},
        {Align::PARENT_RIGHT_CENTER, {187, 100}},
        {Align::PARENT_BOTTOM_LEFT, {11, 14}},
        {Align::PARENT_BOTTOM_CENTER, {100, 14}},
        {Align::PARENT_BOTTOM_RIGHT, {187, 14}},
    };
    // Each case gets its own box and widget, so no position or placed flag carries over from the
    // one before.
    for (const Case& c : cases) {
        auto* box = ManagedBox::create(Size(200, 200));
        auto* w = child(box, Size(20, 20));
        relative(w, c.align, "w", "", margin);
        ui::RelativeLayoutManager::create()->doLayout(box);
        EXPECT_EQ(w->getPosition(), c.expected) << "align " << static_cast<int>(c.align);
    }
}

TEST_F(LayoutTest, RelativeSiblingAlignmentsAsATable) {
    // The reference a, 40 x 60, centred in 200 x 200: left 80, right 120, bottom 70, top 130. The
    // widget placed against it is 20 x 10 with anchor (0.25, 0.75) and margins left 1, top 2,
    // right 3, bottom 4; each alignment uses the margins on the sides it touches.
    struct Case {
        Align align;
        Vec2 expected;
    };
    // The anchor leaves 5 of the width to its left and 15 to its right, 7.5 of the height below it
    // and 2.5 above. ABOVE_LEFT_ALIGNED is thus x = 80 + 5 + 1 = 86 and y = 130 + 7.5 + 4 = 141.5.
    // Centring aligns the middles and then returns to the anchor: 100 - 10 + 5 = 95, with no
    // margin on that axis.
    const std::vector<Case> cases = {
        {Align::ABOVE_LEFT_ALIGNED, {80 + 5 + 1, 130 + 7.5f + 4}},
        {Align::ABOVE_CENTERED, {80 + 20 + 5 - 10, 130 + 7.5f + 4}},
        {Align::ABOVE_RIGHT_ALIGNED, {120 - 15 - 3, 130 + 7.5f + 4}},
        {Align::LEFT_OF_TOP_ALIGNED, {80 - 15 - 3, 130 - 2.5f - 2}},
        {Align::LEFT_OF_CENTERED, {80 - 15 - 3, 70 + 30 + 7.5f - 5}},
        {Align::LEFT_OF_BOTTOM_ALIGNED, {80 - 15 - 3, 70 + 7.5f + 4}},
        {Align::RIGHT_OF_TOP_ALIGNED, {120 + 5 + 1, 130 - 2.5f - 2}},
        {Align::RIGHT_OF_CENTERED, {120 + 5 + 1, 70 + 30 + 7.5f - 5}},
        {Align::RIGHT_OF_BOTTOM_ALIGNED, {120 + 5 + 1, 70 + 7.5f + 4}},
        {Align::BELOW_LEFT_ALIGNED, {80 + 5 + 1, 70 - 2.5f - 2}},
        {Align::BELOW_CENTERED, {80 + 20 + 5 - 10, 70 - 2.5f - 2}},
        {Align::BELOW_RIGHT_ALIGNED, {120 - 15 - 3, 70 - 2.5f - 2}},
    };
    for (const Case& c : cases) {
        auto* box = ManagedBox::create(Size(200, 200));
        auto* w = child(box, Size(20, 10));  // listed first: placed in the second pass
        w->setAnchorPoint(Vec2(0.25f, 0.75f));
        auto* a = child(box, Size(40, 60));
        relative(w, c.align, "w", "a", Margin(1, 2, 3, 4));
        relative(a, Align::PARENT_CENTER, "a");
        ui::RelativeLayoutManager::create()->doLayout(box);
        // Every expected value is derived from the reference being centred, so a misplaced
        // reference ends the test here instead of failing case after case.
        ASSERT_EQ(a->getPosition(), Vec2(100, 100));
        EXPECT_EQ(w->getPosition(), c.expected) << "align " << static_cast<int>(c.align);
    }
}

TEST_F(LayoutTest, RelativeAlignmentOutsideTheEnumerationPlacesLikeAnUnknownOne) {
    // A file may give any int; a negative one used to index the alignment tables out of bounds.
    std::vector<Vec2> placed;
    // The values lie past the end of the enumeration and below zero, down to the smallest int.
    for (int value : {99, -1, -5, INT_MIN}) {
        auto* box = ManagedBox::create(Size(200, 200));
        auto* w = child(box, Size(20, 20));
        relative(w, static_cast<Align>(value), "w");
        ui::RelativeLayoutManager::create()->doLayout(box);
        placed.push_back(w->getPosition());
    }
    // The position for 99 serves as the yardstick; which position that is stays open, as long as
    // all the values agree on it.
    for (const Vec2& p : placed)
        EXPECT_EQ(p, placed.front());
}

// One component is taken through three settings in turn, and the switches set earlier stay on
// unless a later call changes them.
TEST_F(LayoutTest, LayoutComponentPlacesAgainstItsParent) {
    auto* parent = Node::create();
    parent->setContentSize(Size(300, 40));
    auto* node = Node::create();
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(Size(100, 20));
    parent->addChild(node);
    LayoutComponent* layout = LayoutComponent::bindLayoutComponent(node);
    ASSERT_EQ(LayoutComponent::bindLayoutComponent(node), layout) << "one component per node";
    EXPECT_EQ(layout->getName(), "__ui_layout");

    layout->setHorizontalEdge(LayoutComponent::HorizontalEdge::RIGHT);
    layout->setRightMargin(10);
    layout->refreshLayout();
    // The right edge lies 10 inside the parent's 300, and the centred anchor is another 50 to the
    // left: 300 - 10 - 50 = 240.
    EXPECT_FLOAT_EQ(node->getPositionX(), 240.0f);

    parent->setContentSize(Size(40, 40));
    layout->setHorizontalEdge(LayoutComponent::HorizontalEdge::CENTER);
    layout->setStretchWidthEnabled(true);
    layout->setLeftMargin(20);
    layout->setRightMargin(30);
    // With stretching on, the width is what the margins leave over: 40 - 20 - 30 = -10, hence the
    // clamp. The left edge stays at the left margin, and with no width the anchor falls on the
    // same 20.
    layout->refreshLayout();
    EXPECT_FLOAT_EQ(node->getContentSize().width, 0.0f) << "a negative stretch clamps to 0";
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.0f);

    layout->setHorizontalEdge(LayoutComponent::HorizontalEdge::NONE);
    // Stretching is still enabled from the step before. Half of the parent's 40 is 20, and the
    // margins of 20 and 30 no longer take part.
    layout->setPercentWidth(0.5f);
    layout->refreshLayout();
    EXPECT_FLOAT_EQ(node->getContentSize().width, 20.0f) << "edge NONE stretches by the percent width";
}

// An edge and a percent position both decide x, so turning on either one turns the other off, in
// both directions. Height has the same rule for stretch and percent. The component has no owner
// here, so the setters must work without one.
TEST_F(LayoutTest, LayoutComponentSwitchesExcludeEachOther) {
    auto* layout = LayoutComponent::create();
    layout->setHorizontalEdge(LayoutComponent::HorizontalEdge::LEFT);
    layout->setPositionPercentXEnabled(true);
    EXPECT_EQ(layout->getHorizontalEdge(), LayoutComponent::HorizontalEdge::NONE);
    layout->setHorizontalEdge(LayoutComponent::HorizontalEdge::LEFT);
    EXPECT_FALSE(layout->isPositionPercentXEnabled());
    layout->setStretchHeightEnabled(true);
    layout->setPercentHeightEnabled(true);
    EXPECT_FALSE(layout->isStretchHeightEnabled());
}

TEST_F(LayoutTest, PercentXWithoutParentIsAppliedOnTheNextRefreshAndRefreshDescends) {
    auto* node = Node::create();
    node->setContentSize(Size(50, 50));
    LayoutComponent* layout = LayoutComponent::bindLayoutComponent(node);
    layout->setPositionPercentXEnabled(true);
    layout->setPositionPercentX(0.25f);
    // The percentage has no parent width to refer to yet, so the node stays put, but the component
    // must remember the value for later.
    EXPECT_EQ(node->getPositionX(), 0.0f);

    auto* grandchild = Node::create();
    node->addChild(grandchild);
    LayoutComponent* inner = LayoutComponent::bindLayoutComponent(grandchild);
    inner->setPercentWidthEnabled(true);
    inner->setPercentWidth(0.5f);

    auto* parent = Node::create();
    parent->setContentSize(Size(400, 100));
    parent->addChild(node);
    // The node's width changes from 50 to 60 after the grandchild's percentage was set. The
    // expected 30 is half of 60; a stale width would give 25.
    node->setContentSize(Size(60, 50));
    // The call is made on the parent, which has no component of its own, and has to reach two
    // levels down. The node lands at 0.25 * 400 = 100.
    ui::Helper::doLayout(parent);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(grandchild->getContentSize().width, 30.0f) << "children refresh after their parent";
}

}  // namespace
}  // namespace engine::testing
