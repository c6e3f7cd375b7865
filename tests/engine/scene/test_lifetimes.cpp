// Lifetimes in the scene graph without drawing: components that remove each other (or their node)
// while the node enters or leaves, and values from overshooting or degenerate eases that must reach
// nodes in range and finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "SceneTestFixture.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Component.h"
#include "engine/scene/EaseActions.h"
#include "engine/scene/Easing.h"
#include "engine/scene/PropertyActions.h"

namespace engine::testing {
namespace {

// On enter or exit, removes the component named victim from its node (and, when asked, the node
// from its parent).
class RemovingComponent : public Component {
  public:
    static RemovingComponent* create(const std::string& name, const std::string& victim, int* calls) {
        auto* component = new RemovingComponent();
        component->setName(name);
        component->victim_ = victim;
        component->calls_ = calls;
        component->autorelease();
        return component;
    }
    void onEnter() override { act(false); }
    void onExit() override { act(true); }
    bool detachOwnerOnExit = false;

  private:
    void act(bool exiting) {
        ++*calls_;
        Node* owner = getOwner();
        owner->removeComponent(victim_);
        if (exiting && detachOwnerOnExit)
            owner->removeFromParentAndCleanup(true);
    }
    std::string victim_;
    int* calls_ = nullptr;
};

using LifetimeTest = SceneTest;

TEST_F(LifetimeTest, ComponentsThatRemoveEachOtherOnEnterAndExit) {
    for (bool entering : {true, false}) {
        int calls = 0;
        RefPtr<Node> node = Node::create();
        node->addComponent(RemovingComponent::create("a", "b", &calls));
        node->addComponent(RemovingComponent::create("b", "a", &calls));
        drainPool();  // the node alone holds its components now
        if (entering) {
            node->onEnter();
        } else {
            node->onEnter();
            calls = 0;
            node->addComponent(RemovingComponent::create("c", "", &calls));
            drainPool();
            node->onExit();
        }
        // Whichever of a and b runs first removes the other, which is then skipped.
        EXPECT_EQ(calls, entering ? 1 : 2) << (entering ? "onEnter" : "onExit");
    }
}

TEST_F(LifetimeTest, ComponentThatRemovesItsNodeOnExit) {
    int calls = 0;
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    parent->addChild(child);
    auto* remover = RemovingComponent::create("r", "", &calls);
    remover->detachOwnerOnExit = true;
    child->addComponent(remover);
    drainPool();
    parent->onEnter();
    parent->onExit();  // the child leaves its parent (and would be freed) inside its own onExit
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(parent->getChildren().empty());
    parent->release();
}

// A child's enter or exit callback that removes its parent (held by nobody else) while the
// parent adds or removes that child, or while the parent itself leaves: each callback runs once
// (a nested exit of the same node does nothing) and the parent lives through its own call.
TEST_F(LifetimeTest, ChildCallbacksThatRemoveTheirParent) {
    const struct {
        const char* name;
        bool onEnter;
        void (*act)(Node* grandparent, Node* parent, Node* child);
    } cases[] = {
        {"enter while added", true, [](Node*, Node* parent, Node* child) { parent->addChild(child); }},
        {"exit in removeChild", false,
         [](Node*, Node* parent, Node* child) { parent->removeChild(child, true); }},
        {"exit in removeAllChildrenWithCleanup", false,
         [](Node*, Node* parent, Node*) { parent->removeAllChildrenWithCleanup(true); }},
        {"exit while the parent leaves", false,
         [](Node* grandparent, Node* parent, Node*) { grandparent->removeChild(parent, false); }},
        {"exit from removeFromParent", false,
         [](Node*, Node*, Node* child) { child->removeFromParentAndCleanup(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> grandparent = Node::create();
        grandparent->onEnter();
        Node* parent = Node::create();
        grandparent->addChild(parent);
        RefPtr<Node> child = Node::create();
        int calls = 0;
        auto removeParent = [&calls, parent] {
            ++calls;
            parent->removeFromParentAndCleanup(true);
        };
        if (c.onEnter) {
            child->setOnEnterCallback(removeParent);
        } else {
            parent->addChild(child);
            child->setOnExitCallback(removeParent);
        }
        drainPool();  // the grandparent alone holds the parent
        c.act(grandparent, parent, child);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(grandparent->getChildren().empty());
        EXPECT_EQ(child->getParent(), nullptr);
        grandparent->onExit();
    }
}

// Each life-cycle callback sets another in its own place and then reads what it captured; and a
// shared program state does not keep naming a node that went as its binding.
TEST_F(LifetimeTest, LifeCycleCallbacksMayReplaceThemselvesAndProgramStatesForgetTheirNode) {
    RefPtr<Node> node = Node::create();
    std::vector<std::string> heard;
    const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
    using Setter = void (Node::*)(std::function<void()>);
    const std::pair<Setter, const char*> setters[] = {
        {&Node::setOnEnterCallback, "enter"},
        {&Node::setOnEnterTransitionDidFinishCallback, "entered"},
        {&Node::setOnExitTransitionDidStartCallback, "exiting"},
        {&Node::setOnExitCallback, "exit"},
    };
    for (const auto& [setter, name] : setters) {
        (node.get()->*setter)([&heard, &node, setter = setter, name = std::string(name), capture] {
            (node.get()->*setter)([] {});
            heard.push_back(name + std::to_string(capture.size()));
        });
    }
    for (int pass = 0; pass < 2; ++pass) {
        node->onEnter();
        node->onEnterTransitionDidFinish();
        node->onExitTransitionDidStart();
        node->onExit();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"enter32", "entered32", "exiting32", "exit32"}));

    auto* program = new GLProgram();
    RefPtr<GLProgramState> state = GLProgramState::create(program);
    program->release();
    ASSERT_NE(state, nullptr);
    node->setGLProgramState(state);
    EXPECT_EQ(state->getNodeBinding(), node.get());
    node = nullptr;
    drainPool();
    EXPECT_EQ(state->getNodeBinding(), nullptr);
}

TEST_F(LifetimeTest, OvershootingEaseClampsOpacity) {
    // Back-out overshoots past 1 near t = 0.6: the byte must stop at 255, not wrap to 24.
    const struct {
        float t;
        uint8_t opacity;
    } cases[] = {{0.0f, 0}, {0.6f, 255}, {1.0f, 255}};
    for (const auto& c : cases) {
        Node* node = Node::create();
        auto* ease = EaseBackOut::create(FadeTo::create(1.0f, 255));
        node->setOpacity(0);
        ease->startWithTarget(node);
        ease->update(c.t);
        EXPECT_EQ(node->getOpacity(), c.opacity) << "t = " << c.t;
    }
    // Fading out, the overshoot goes below 0: the byte stops at 0 rather than wrap to 231.
    Node* node = Node::create();
    node->setOpacity(255);
    auto* fadeOut = EaseBackOut::create(FadeTo::create(1.0f, 0));
    fadeOut->startWithTarget(node);
    fadeOut->update(0.6f);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(LifetimeTest, ElasticEaseWithPeriodZeroStaysFinite) {
    const float zero = 0.0f;
    const float notANumber = std::nanf("");
    for (int type : {22, 23, 24}) {
        for (const float* period : {&zero, &notANumber}) {
            for (float t : {0.1f, 0.5f, 0.9f}) {
                const float value = easing::easeByType(t, type, period);
                EXPECT_TRUE(std::isfinite(value)) << "type " << type << " at " << t;
            }
        }
    }
    EXPECT_EQ(easing::elasticEaseIn(0.3f, 0.0f), easing::elasticEaseIn(0.3f, 0.45000002f));
    EXPECT_EQ(easing::elasticEaseOut(0.3f, 0.0f), easing::elasticEaseOut(0.3f, 0.45000002f));
}

TEST_F(LifetimeTest, NodesRefuseGeometryThatIsNotFinite) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    Node* node = Node::create();
    node->setPosition(3, 4);
    node->setPosition(nan, 1);
    node->setPosition(Vec2(1, inf));
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    node->setScale(inf);
    node->setScale(2, nan);
    node->setRotation(nan);
    node->setSkewX(-inf);
    node->setContentSize(Size(nan, 2));
    node->setAnchorPoint(Vec2(nan, 0));
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 1.0f);
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_EQ(node->getSkewX(), 0.0f);
    EXPECT_EQ(node->getContentSize(), Size::ZERO);
    EXPECT_EQ(node->getAnchorPoint(), Vec2::ZERO);
    node->setPosition(5, 6);
    EXPECT_EQ(node->getPosition(), Vec2(5, 6)) << "finite values still apply";
}

}  // namespace
}  // namespace engine::testing
