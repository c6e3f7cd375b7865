// Lifetimes of nodes that add to the base's enter, exit and child operations: a callback that takes
// the node out of the tree inside one of them (its own enter or exit, or a child's) leaves the node
// alive for the rest of the call, which reads its members after the base's part.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "tests/engine/ui/UIDrawingFixture.h"

namespace engine::testing {
namespace {

using WidgetLifetimeTest = UIDrawingTest;

struct Kind {
    const char* name;
    Node* (*make)();
};

// The nodes whose enter and exit do more after the base's: protected children, the layout's
// stencil and layout pass, the scroll view's update.
const Kind kKinds[] = {
    {"protected node",
     []() -> Node* {
         ProtectedNode* node = ProtectedNode::create();
         node->addProtectedChild(Node::create());
         return node;
     }},
    {"widget", []() -> Node* { return ui::Widget::create(); }},
    {"layout",
     []() -> Node* {
         ui::Layout* layout = ui::Layout::create();
         layout->setClippingEnabled(true);
         return layout;
     }},
    {"scroll view", []() -> Node* { return ui::ScrollView::create(); }},
};

// The node's own enter or exit callback removes it from its parent, which alone holds it, while
// the parent's enter or exit runs it, or while it is called directly.
TEST_F(WidgetLifetimeTest, EnterOrExitThatRemovesItsNode) {
    for (const Kind& kind : kKinds) {
        for (bool entering : {true, false}) {
            for (bool direct : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + (entering ? ", enter" : ", exit") +
                             (direct ? ", called directly" : ", through its parent"));
                RefPtr<Node> parent = Node::create();
                Node* node = kind.make();
                parent->addChild(node);
                if (!entering)
                    parent->onEnter();
                int calls = 0;
                auto removeItself = [&calls, node] {
                    ++calls;
                    node->removeFromParentAndCleanup(true);
                };
                if (entering)
                    node->setOnEnterCallback(removeItself);
                else
                    node->setOnExitCallback(removeItself);
                drainPool();  // the parent alone holds the node
                if (direct)
                    entering ? node->onEnter() : node->onExit();
                else
                    entering ? parent->onEnter() : parent->onExit();
                EXPECT_EQ(calls, 1);
                EXPECT_TRUE(parent->getChildren().empty());
                if (entering && !direct)
                    parent->onExit();
            }
        }
    }
}

// A child's enter or exit callback removes the layout (held by its running parent alone) while the
// layout adds or removes that child.
TEST_F(WidgetLifetimeTest, LayoutRemovedByAChildInsideItsOwnCall) {
    const struct {
        const char* name;
        bool onEnter;
        std::function<void(ui::Layout*, Node*)> act;
    } cases[] = {
        {"addChild", true, [](ui::Layout* layout, Node* child) { layout->addChild(child); }},
        {"addChild with a name", true,
         [](ui::Layout* layout, Node* child) { layout->addChild(child, 0, "c"); }},
        {"addProtectedChild", true,
         [](ui::Layout* layout, Node* child) { layout->addProtectedChild(child); }},
        {"removeChild", false, [](ui::Layout* layout, Node* child) { layout->removeChild(child, true); }},
        {"removeAllChildrenWithCleanup", false,
         [](ui::Layout* layout, Node*) { layout->removeAllChildrenWithCleanup(true); }},
        {"removeProtectedChild", false,
         [](ui::Layout* layout, Node* child) { layout->removeProtectedChild(child, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> parent = Node::create();
        parent->onEnter();
        ui::Layout* layout = ui::Layout::create();
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        RefPtr<Node> child = ui::Widget::create();
        int calls = 0;
        auto removeLayout = [&calls, layout] {
            ++calls;
            layout->removeFromParentAndCleanup(true);
        };
        if (c.onEnter) {
            child->setOnEnterCallback(removeLayout);
        } else {
            if (std::string(c.name) == "removeProtectedChild")
                layout->addProtectedChild(child);
            else
                layout->addChild(child);
            child->setOnExitCallback(removeLayout);
        }
        drainPool();  // the parent alone holds the layout
        c.act(layout, child);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(parent->getChildren().empty());
        parent->onExit();
    }
}

// A node whose visit takes its parent out of the tree (as a visit-time callback may).
class ParentRemovingNode : public Node {
  public:
    static ParentRemovingNode* create() {
        auto* node = new ParentRemovingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        if (Node* parent = getParent()) {
            ++removals;
            parent->removeFromParentAndCleanup(true);
        }
        Node::visit(renderer, transform, flags);
    }
    int removals = 0;
};

// A child's visit removes its parent, which the scene alone holds, while the parent's own visit
// walks its children: the parent lives through its visit.
TEST_F(WidgetLifetimeTest, VisitOfAChildThatRemovesItsParent) {
    const Kind kinds[] = {
        {"label", []() -> Node* { return Label::create(); }},
        {"nine-slice sprite", []() -> Node* { return ui::Scale9Sprite::create(); }},
        {"protected node", []() -> Node* { return ProtectedNode::create(); }},
        {"layout", []() -> Node* { return ui::Layout::create(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        RefPtr<Scene> scene = Scene::create();
        scene->onEnter();  // its camera draws it
        Node* parent = kind.make();
        scene->addChild(parent);
        RefPtr<ParentRemovingNode> child = ParentRemovingNode::create();
        parent->addChild(child, 0);
        parent->addChild(Node::create(), 1);  // a sibling visited after it
        drainPool();                          // the scene alone holds the parent
        render(scene);
        EXPECT_EQ(child->removals, 1);
        EXPECT_EQ(scene->getChildrenCount(), 1) << "the default camera alone is left";
        scene->onExit();
    }
}

}  // namespace
}  // namespace engine::testing
