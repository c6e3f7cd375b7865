// Directional focus search through horizontal and vertical layouts.
#include <gtest/gtest.h>

#include "engine/ui/Layout.h"
#include "tests/engine/ui/UITestFixture.h"

namespace engine::testing {
namespace {

using ui::Layout;
using ui::Widget;
using Direction = Widget::FocusDirection;
using LayoutFocusTest = SceneTest;

Layout* row(Layout::Type type, int count, std::vector<Widget*>& out) {
    Layout* layout = Layout::create();
    layout->setLayoutType(type);
    layout->setContentSize(Size(300, 300));
    for (int i = 0; i < count; ++i) {
        Widget* w = SizedWidget::create(Size(20, 20));
        w->setPosition(type == Layout::Type::HORIZONTAL ? Vec2(50.0f * i, 0) : Vec2(0, 250.0f - 50.0f * i));
        layout->addChild(w);
        out.push_back(w);
    }
    return layout;
}

TEST_F(LayoutFocusTest, RightMovesAlongARowAndStopsAtItsEnd) {
    std::vector<Widget*> buttons;
    row(Layout::Type::HORIZONTAL, 3, buttons);
    buttons[0]->requestFocus();
    EXPECT_EQ(buttons[0]->findNextFocusedWidget(Direction::RIGHT, buttons[0]), buttons[1]);
    EXPECT_TRUE(buttons[1]->isFocused());
    EXPECT_FALSE(buttons[0]->isFocused());
    buttons[2]->requestFocus();
    EXPECT_EQ(buttons[2]->findNextFocusedWidget(Direction::RIGHT, buttons[2]), buttons[2]);
    EXPECT_EQ(buttons[2]->findNextFocusedWidget(Direction::LEFT, buttons[2]), buttons[1]);
}

TEST_F(LayoutFocusTest, UpFromATopRowInAColumnStays) {
    std::vector<Widget*> buttons, others;
    Layout* column = Layout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    Layout* top = row(Layout::Type::HORIZONTAL, 2, buttons);
    column->addChild(top);
    column->addChild(row(Layout::Type::HORIZONTAL, 2, others));
    buttons[1]->requestFocus();
    EXPECT_EQ(buttons[1]->findNextFocusedWidget(Direction::UP, buttons[1]), buttons[1]);
}

TEST_F(LayoutFocusTest, FocusedLayoutHandsFocusToItsFirstFocusableChild) {
    std::vector<Widget*> buttons;
    Layout* layout = row(Layout::Type::VERTICAL, 3, buttons);
    layout->addChild(Node::create(), -1);  // a plain node among the children is never a target
    for (Direction d : {Direction::LEFT, Direction::RIGHT, Direction::UP, Direction::DOWN}) {
        layout->requestFocus();
        EXPECT_EQ(layout->findNextFocusedWidget(d, layout), buttons[0]) << static_cast<int>(d);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), buttons[0]);
    }
}

// Focus handed from a widget into a nested column goes to the column's child nearest to that widget
// when the widget lies on the side the move comes from, else to the farthest one.
TEST_F(LayoutFocusTest, FocusPassedIntoANestedLayoutTakesTheNearestOrFarthestChild) {
    struct Case {
        const char* name;
        Vec2 from;
        int expected;
    };
    // The column sits at x 100 with children from y 250 (child 0) down to y 100 (child 3).
    const Case cases[] = {
        {"left of it, high: nearest", Vec2(0, 250), 0},
        {"left of it, low: nearest", Vec2(0, 100), 3},
        {"right of it, high: farthest", Vec2(200, 250), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* outer = Layout::create();
        outer->setLayoutType(Layout::Type::HORIZONTAL);
        Widget* from = SizedWidget::create(Size(20, 20));
        from->setPosition(c.from);
        outer->addChild(from);
        std::vector<Widget*> column;
        Layout* inner = row(Layout::Type::VERTICAL, 4, column);
        inner->setPosition(Vec2(100, 0));
        outer->addChild(inner);
        from->requestFocus();
        EXPECT_EQ(from->findNextFocusedWidget(Direction::RIGHT, from),
                  column[static_cast<size_t>(c.expected)]);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), column[static_cast<size_t>(c.expected)]);
    }
}

}  // namespace
}  // namespace engine::testing
