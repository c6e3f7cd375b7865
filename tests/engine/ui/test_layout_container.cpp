// Layout container: defaults, parameters supplied to children, relayout, clipping rectangles,
// the accumulated size and registration by name.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ObjectFactory.h"
#include "engine/ui/Layout.h"
#include "tests/engine/ui/UITestFixture.h"

namespace engine::testing {
namespace {

using ui::Layout;
using LayoutContainerTest = SceneTest;

// Tests a layout container through its own interface: the parameters it gives its children, when
// it places them, the rectangle it clips to and the size it adds up, plus creation by class name.
// Most tests build their containers with this helper, because a fresh layout has size 0 x 0 and
// would leave no room to place or clip anything. Children are added before a relayout or a query,
// as both work from the tree as it stands.
Layout* sizedLayout(const Size& size) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    return layout;
}

TEST_F(LayoutContainerTest, FreshLayoutAndSuppliedParameters) {
    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getContentSize(), Size(0, 0));
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(layout->getDescription(), "Layout");

    // The type is set while the layout is empty, so the child's linear parameter must come from
    // addChild. The later switch to RELATIVE has to reach a child that is already there.
    layout->setLayoutType(Layout::Type::VERTICAL);
    auto* child = ui::Widget::create();
    layout->addChild(child);
    ASSERT_NE(child->getLayoutParameter(), nullptr);
    EXPECT_EQ(child->getLayoutParameter()->getLayoutType(), ui::LayoutParameter::Type::LINEAR);
    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_EQ(child->getLayoutParameter()->getLayoutType(), ui::LayoutParameter::Type::RELATIVE);
    // Changing the type adds a parameter of the new kind and keeps the old one, so margins and
    // gravity set for a linear layout are not lost.
    EXPECT_NE(child->getLayoutParameter(ui::LayoutParameter::Type::LINEAR), nullptr);
}

TEST_F(LayoutContainerTest, VerticalLayoutPlacesOnDoLayoutAndAbsoluteNeverMoves) {
    Layout* layout = sizedLayout(Size(100, 200));
    layout->setLayoutType(Layout::Type::VERTICAL);
    auto* first = SizedWidget::create(Size(50, 50));
    auto* second = SizedWidget::create(Size(50, 50));
    layout->addChild(first);
    layout->addChild(second);
    auto* margin = ui::LinearLayoutParameter::create();
    margin->setMargin(ui::Margin(0, 10, 0, 0));
    // Set after addChild, so this margin takes the place of the parameter the layout supplied. The
    // second widget ends at 200 - 50 - 10 - 25 = 115.
    second->setLayoutParameter(margin);
    layout->doLayout();
    EXPECT_FLOAT_EQ(first->getPositionY(), 175.0f);
    EXPECT_FLOAT_EQ(second->getPositionY(), 115.0f);

    Layout* absolute = sizedLayout(Size(100, 100));
    auto* still = SizedWidget::create(Size(10, 10));
    still->setPosition(Vec2(3, 4));
    absolute->addChild(still);
    // This layout keeps its default type, which leaves children where they were put, even when a
    // relayout is forced.
    absolute->forceDoLayout();
    EXPECT_EQ(still->getPosition(), Vec2(3, 4));
}

TEST_F(LayoutContainerTest, NestedClippingUsesTheDrawnRectangle) {
    Layout* outer = sizedLayout(Size(100, 100));
    outer->setPosition(Vec2(50, 0));
    outer->setClippingType(Layout::ClippingType::SCISSOR);  // the stencil needs a GL context
    outer->setClippingEnabled(true);
    Layout* inner = sizedLayout(Size(100, 40));
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setClippingEnabled(true);
    inner->setAnchorPoint(Vec2(0.5f, 0.5f));
    inner->setPosition(Vec2(30, 50));  // drawn from x 30 - 50 = -20 in outer, so 30 in the world
    outer->addChild(inner);
    EXPECT_EQ(outer->getClippingRect(), Rect(50, 0, 100, 100));
    // The inner layout covers 30 to 130 by 30 to 70 in the world, and the outer one starts at x
    // 50. The overlap runs from 50 to 130, so the width shrinks from 100 to 80 while the height of
    // 40 is untouched. Taking the position (30, 50) as the corner, without the anchor, would give
    // another rectangle.
    EXPECT_EQ(inner->getClippingRect(), Rect(50, 30, 80, 40))
        << "cut to the outer rectangle, from where the anchored layout is drawn";
}

TEST_F(LayoutContainerTest, AccumulatedSizeWithoutPlainWidgetsIsFinite) {
    Layout* column = sizedLayout(Size(10, 10));
    column->setLayoutType(Layout::Type::VERTICAL);
    // The sole child is itself a layout, so there is no plain widget to average over. An average
    // divided by that count of zero would come out as infinity or NaN.
    column->addChild(sizedLayout(Size(30, 20)));
    const Size empty = column->getLayoutAccumulatedSize();
    EXPECT_TRUE(std::isfinite(empty.width) && std::isfinite(empty.height));

    auto* a = SizedWidget::create(Size(40, 10));
    auto* b = SizedWidget::create(Size(20, 30));
    Layout* stack = sizedLayout(Size(10, 10));
    stack->setLayoutType(Layout::Type::VERTICAL);
    stack->addChild(a);
    stack->addChild(b);
    // The widths give (40 + 20) / 2 = 30 and the heights 10 + 30 = 40; the container's own 10 x 10
    // does not enter the result.
    EXPECT_EQ(stack->getLayoutAccumulatedSize(), Size(30, 40)) << "widths averaged, heights summed";
}

TEST_F(LayoutContainerTest, RegisteredByAnExplicitCall) {
    // Registrations live in a factory shared by the whole process. Dropping it first makes sure
    // that the classes found below come from registerUIClasses and not from an earlier test.
    ObjectFactory::destroyInstance();
    EXPECT_FALSE(ObjectFactory::getInstance()->isRegistered("Layout"));
    ui::registerUIClasses();
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    // The factory hands back a plain Ref, so the cast is what shows that the name leads to the
    // right class.
    EXPECT_NE(dynamic_cast<Layout*>(made), nullptr);
    EXPECT_FALSE(ObjectFactory::getInstance()->isRegistered("Widget")) << "the plain widget has no name";
    for (const char* name :
         {"ScrollView", "ListView", "PageView", "Button", "ImageView", "CheckBox", "Slider", "LoadingBar",
          "Text", "TextBMFont", "TextAtlas", "TextField", "TabControl"})
        EXPECT_TRUE(ObjectFactory::getInstance()->isRegistered(name)) << name;
    // Leaves an empty factory behind, so later tests do not depend on whether this one ran.
    ObjectFactory::destroyInstance();
}

}  // namespace
}  // namespace engine::testing
