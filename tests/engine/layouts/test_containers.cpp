// The container readers: list view direction and gravity from their texts, scroll view settings,
// and which children list and page views take.
#include <gtest/gtest.h>

#include <string>

#include "LayoutTestSupport.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace engine::testing {
namespace {

using ui::ListView;
using Gravity = ui::ListView::Gravity;
using Direction = ui::ScrollView::Direction;

// Adds nothing to LayoutTest. The cases use its load(), which takes authoring XML and returns the
// node built from it, so an expectation here checks the whole way from an attribute's text to the
// live widget.
class ContainerReadersTest : public LayoutTest {};

TEST_F(ContainerReadersTest, ListViewDirectionAndGravityComeFromTheirTexts) {
    // A new list view is vertical with gravity CENTER_HORIZONTAL; texts that name nothing keep that.
    ListView* fresh = ListView::create();
    // Read from a new widget rather than written out, so the rows for texts that name nothing
    // compare with whatever create() sets.
    const Direction createdDirection = fresh->getDirection();
    const Gravity createdGravity = fresh->getGravity();
    struct Case {
        const char* attributes;
        Direction direction;
        Gravity gravity;
    };
    // The direction picks which alignment text counts. Without "DirectionType" the list is
    // horizontal and "VerticalType" sets the gravity, TOP when missing; with "Vertical" it is
    // "HorizontalType", LEFT when missing. "Align_Right" is no vertical alignment, so the gravity
    // stays as created. The last row shows that "Horizontal" is itself a text that names nothing:
    // the direction stays as created and "Align_Bottom" is not applied.
    const Case cases[] = {
        {"", Direction::HORIZONTAL, Gravity::TOP},
        {R"(VerticalType="Align_Bottom")", Direction::HORIZONTAL, Gravity::BOTTOM},
        {R"(VerticalType="Align_VerticalCenter")", Direction::HORIZONTAL, Gravity::CENTER_VERTICAL},
        {R"(VerticalType="Align_Right")", Direction::HORIZONTAL, createdGravity},
        {R"(DirectionType="Vertical")", Direction::VERTICAL, Gravity::LEFT},
        {R"(DirectionType="Vertical" HorizontalType="Align_Right")", Direction::VERTICAL, Gravity::RIGHT},
        {R"(DirectionType="Vertical" HorizontalType="Align_HorizontalCenter")", Direction::VERTICAL,
         Gravity::CENTER_HORIZONTAL},
        {R"(DirectionType="Horizontal" VerticalType="Align_Bottom")", createdDirection, createdGravity},
    };
    for (const Case& c : cases) {
        auto* list = dynamic_cast<ListView*>(load(std::string("<ObjectData ctype=\"ListViewObjectData\" ") +
                                                  c.attributes + " ItemMargin=\"12.7\"/>"));
        ASSERT_NE(list, nullptr) << c.attributes;
        EXPECT_EQ(list->getDirection(), c.direction) << c.attributes;
        EXPECT_EQ(list->getGravity(), c.gravity) << c.attributes;
        // The margin drops its fraction: "12.7" gives 12, not 13.
        EXPECT_FLOAT_EQ(list->getItemsMargin(), 12.0f);
    }
}

TEST_F(ContainerReadersTest, ScrollViewSettings) {
    // The inner size (100, 400) differs from the view's own (100, 50), so a reader that mixed up
    // the two size elements would fail one of the checks below.
    auto* view = dynamic_cast<ui::ScrollView*>(load(R"(<ObjectData ctype="ScrollViewObjectData"
        ScrollDirectionType="Vertical" IsBounceEnabled="True"><Size X="100" Y="50"/>
        <InnerNodeSize Width="100" Height="400"/></ObjectData>)"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_TRUE(view->isScrollBarEnabled()) << "bars are on unless \"BarEnabled\" says \"True\" is off";
    EXPECT_EQ(view->getInnerContainerSize(), Size(100, 400));
    EXPECT_EQ(view->getContentSize(), Size(100, 50));

    // This element has no "InnerNodeSize", which gives the inner size of (200, 300) checked last.
    auto* plain = dynamic_cast<ui::ScrollView*>(
        load(R"(<ObjectData ctype="ScrollViewObjectData" ScrollDirectionType="Both" BarEnabled="False"/>)"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDirection(), Direction::NONE) << "\"Both\" names no direction";
    EXPECT_FALSE(plain->isScrollBarEnabled());
    EXPECT_EQ(plain->getInnerContainerSize(), Size(200, 300));
}

TEST_F(ContainerReadersTest, ListsTakeWidgetsAndPageViewsTakeLayouts) {
    // Filled by the callback while load() runs, so it must be declared before the call that
    // captures it by reference.
    std::vector<std::string> seen;
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData ctype="ListViewObjectData" Name="list"><Children>
          <AbstractNodeData ctype="WidgetObjectData" Name="item"/>
          <AbstractNodeData ctype="NodeObjectData" Name="plain"/>
          <AbstractNodeData ctype="PanelObjectData" Name="panelItem"/>
        </Children></AbstractNodeData>
        <AbstractNodeData ctype="PageViewObjectData" Name="pages"><Children>
          <AbstractNodeData ctype="PanelObjectData" Name="page"/>
          <AbstractNodeData ctype="WidgetObjectData" Name="notAPage"/>
        </Children></AbstractNodeData>
      </Children></ObjectData>)",
                      [&seen](Ref* object) { seen.push_back(static_cast<Node*>(object)->getName()); });
    ASSERT_NE(root, nullptr);
    auto* list = dynamic_cast<ListView*>(root->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    // The list takes the widget and the panel as items, in document order; "plain" is a bare node
    // and is left out.
    ASSERT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getItems().at(0)->getName(), "item");
    EXPECT_EQ(list->getItems().at(1)->getName(), "panelItem");
    auto* pages = dynamic_cast<ui::PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    // A page has to be a layout: the panel becomes one, while the plain widget "notAPage" does
    // not.
    ASSERT_EQ(pages->getItems().size(), 1);
    EXPECT_EQ(pages->getItems().at(0)->getName(), "page");
    // Children are reported before their parent, so "list" follows its three children and "pages"
    // its two. The root is not reported to the callback at all.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"item", "plain", "panelItem", "list", "page", "notAPage", "pages"}))
        << "children not taken are still passed to the callback";
}

}  // namespace
}  // namespace engine::testing
