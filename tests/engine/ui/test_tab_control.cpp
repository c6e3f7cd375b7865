// The tab control: header and container geometry for the docks, selection by taps and by index,
// and headers that outlive their control.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/TabControl.h"
#include "tests/engine/ui/ScrollFixture.h"

namespace engine::testing {
namespace {

using ui::TabControl;
using ui::TabHeader;

class TabControlTest : public ScrollTest {
  protected:
    TabControl* control(int tabs) {
        TabControl* c = TabControl::create();
        c->setAnchorPoint(Vec2::ZERO);
        for (int i = 0; i < tabs; ++i)
            c->insertTab(i, TabHeader::create(), Node::create());
        scene_->addChild(c);
        return c;
    }
};

TEST_F(TabControlTest, HeadersAndContainersFollowTheDock) {
    TabControl* c = control(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->getTabHeader(i)->getAnchorPoint(), Vec2(0.5f, 0.0f));
        EXPECT_EQ(c->getTabHeader(i)->getPosition(), Vec2(25.0f + 50.0f * i, 180.0f)) << i;
        EXPECT_EQ(c->getTabContainer(i)->getPosition(), Vec2::ZERO);
        EXPECT_EQ(c->getTabContainer(i)->getContentSize(), Size(200, 180));
        EXPECT_EQ(c->getTabContainer(i)->isVisible(), i == 0) << i;
    }
    c->setHeaderDockPlace(TabControl::Dock::LEFT);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c->getTabHeader(i)->getAnchorPoint(), Vec2(1.0f, 0.5f));
        EXPECT_EQ(c->getTabHeader(i)->getPosition(), Vec2(50.0f, 190.0f - 20.0f * i)) << i;
    }
    EXPECT_EQ(c->getContainerPosition(), Vec2(50, 0));
    EXPECT_EQ(c->getContainerSize(), Size(150, 200));

    // A wider header on a side dock moves the containers, not the headers.
    c->setHeaderWidth(60);
    EXPECT_EQ(c->getTabHeader(0)->getPosition(), Vec2(50.0f, 190.0f));
    EXPECT_EQ(c->getContainerPosition(), Vec2(60, 0));
}

TEST_F(TabControlTest, TapsAndIndexesSelectTabs) {
    TabControl* c = control(3);
    std::vector<int> changes;
    c->setTabChangedEventListener([&changes](int index, TabControl::EventType) { changes.push_back(index); });
    // Header 1 spans 50..100 x 180..200.
    press(75, 190);
    release(75, 190);
    EXPECT_EQ(c->getSelectedTabIndex(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(c->getTabHeader(0)->getLocalZOrder(), -2);
    EXPECT_FLOAT_EQ(c->getTabHeader(0)->getScaleX(), 1.0f);
    EXPECT_FALSE(c->getTabHeader(0)->isSelected());
    EXPECT_FALSE(c->getTabContainer(0)->isVisible());
    EXPECT_EQ(c->getTabHeader(1)->getLocalZOrder(), -1);
    EXPECT_FLOAT_EQ(c->getTabHeader(1)->getScaleX(), 1.1f);
    EXPECT_TRUE(c->getTabContainer(1)->isVisible());

    // Inserting before the selected tab keeps it selected, one place along.
    c->insertTab(0, TabHeader::create(), Node::create());
    EXPECT_EQ(c->getSelectedTabIndex(), 2);
    c->insertTab(9, TabHeader::create(), Node::create());
    EXPECT_EQ(c->getTabCount(), 4u) << "an index past the end is ignored";

    c->setSelectTab(-1);
    EXPECT_EQ(c->getSelectedTabIndex(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(c->getTabContainer(i)->isVisible()) << i;

    auto* copy = dynamic_cast<TabControl*>(c->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTabCount(), 0u);
    EXPECT_EQ(copy->getHeaderWidth(), 50);
}

// A control that counts the sorts of its headers and containers.
class SortCountingTabControl : public TabControl {
  public:
    static SortCountingTabControl* create() {
        auto* control = new SortCountingTabControl();
        control->init();
        control->autorelease();
        return control;
    }
    void sortAllProtectedChildren() override {
        ++sorts;
        TabControl::sortAllProtectedChildren();
    }
    int sorts = 0;
};

// Inserting and selecting tabs marks the headers for sorting; they are sorted when the control is
// next drawn, once, not at every insertion (which made thousands of tabs cost seconds). The
// selected header then lies above the others.
TEST_F(TabControlTest, HeadersAreSortedWhenDrawnNotAtEveryInsertion) {
    SortCountingTabControl* c = SortCountingTabControl::create();
    for (int i = 0; i < 100; ++i)
        c->insertTab(i, TabHeader::create(), Node::create());
    c->setSelectTab(40);
    EXPECT_EQ(c->sorts, 0);
    scene_->addChild(c);
    render(scene_);
    EXPECT_EQ(c->sorts, 1);
    EXPECT_EQ(c->getProtectedChildren().back(), c->getTabHeader(40));
}

TEST_F(TabControlTest, AHeaderOutlivingItsControlForgetsIt) {
    TabControl* c = control(2);
    TabHeader* header = c->getTabHeader(1);
    header->retain();
    c->removeFromParent();
    drainPool();  // the control is gone
    EXPECT_EQ(header->getTabControl(), nullptr);
    header->notifySelectionChanged(true);  // reaches no freed control
    header->release();
}

TEST_F(TabControlTest, ATabChangedListenerMayRemoveTheControl) {
    const auto childrenBefore = scene_->getChildrenCount();
    TabControl* c = control(3);
    c->setTabChangedEventListener([c](int, TabControl::EventType) { c->removeFromParent(); });
    drainPool();
    press(75, 190);
    release(75, 190);  // the control, and the header being tapped, end inside the handler
    EXPECT_EQ(scene_->getChildrenCount(), childrenBefore);
}

TEST_F(TabControlTest, AHeaderThatCannotBeAdoptedLeavesNoRecord) {
    TabControl* c = control(1);
    Node* holder = Node::create();
    TabHeader* header = TabHeader::create();
    holder->addChild(header);
    ::testing::internal::CaptureStdout();
    c->insertTab(1, header, Node::create());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c->getTabCount(), 1u);
    EXPECT_NE(log.find("TabControl: tab not inserted"), std::string::npos) << log;
    c->insertTab(1, c->getTabHeader(0), Node::create());  // the same header again
    EXPECT_EQ(c->getTabCount(), 1u);
    holder->removeChild(header);
    drainPool();            // the refused header is gone
    c->setHeaderWidth(70);  // places every recorded header
    EXPECT_EQ(c->getTabHeader(0)->getPosition(), Vec2(35.0f, 180.0f));
}

}  // namespace
}  // namespace engine::testing
