// Node: transforms, child order and visiting, names, colour cascades, protected children and
// components.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scheduler.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

using NodeTest = SceneTest;

// One row of the table below. The callback configures a fresh node, then `in`, a point in the
// node's own space, must map to `out` in world space, and `out` must map back to `in`.
struct TransformCase {
    const char* name;
    std::function<void(Node*)> setUp;
    Vec2 in;
    Vec2 out;
};

TEST_F(NodeTest, LocalTransformsMapPointsAsATable) {
    const std::vector<TransformCase> cases = {
        {"position, anchor, size and scale",
         [](Node* n) {
             // The anchor in points is (50, 25), and a point is taken relative to it, scaled, then
             // moved to the position. For (0, 0) that gives (0 - 50) * 2 + 10 = -90 and (0 - 25) *
             // 2 + 20 = -30.
             n->setPosition(10, 20);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setScale(2.0f);
         },
         Vec2(0, 0), Vec2(-90, -30)},
        {"anchor point lands on the position",
         [](Node* n) {
             n->setPosition(10, 20);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setScale(2.0f);
         },
         Vec2(50, 25), Vec2(10, 20)},
        {"rotation 90 turns clockwise", [](Node* n) { n->setRotation(90); }, Vec2(1, 0), Vec2(0, -1)},
        {"skew x 45 shears along x", [](Node* n) { n->setSkewX(45); }, Vec2(0, 1), Vec2(1, 1)},
        {"skew y 45 shears along y", [](Node* n) { n->setSkewY(45); }, Vec2(1, 0), Vec2(1, 1)},
        {"skew with an anchor keeps the anchor on the position",
         [](Node* n) {
             // The anchor in points is (5, 5). The shear must act around it and not around the
             // corner, otherwise (5, 5) would land sheared away from (100, 100).
             n->setSkewX(45);
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(100, 100);
         },
         Vec2(5, 5), Vec2(100, 100)},
        {"ignore anchor puts the corner on the position",
         [](Node* n) {
             // The size and anchor match the first rows, yet (0, 0) lands on (10, 20) itself: with
             // the flag on, the anchor offset of (50, 25) no longer shifts the node.
             n->setPosition(10, 20);
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setIgnoreAnchorPointForPosition(true);
         },
         Vec2(0, 0), Vec2(10, 20)},
        {"rotation skew x turns the y axis alone", [](Node* n) { n->setRotationSkewX(45); }, Vec2(0, 1),
         Vec2(0.70710677f, 0.70710677f)},
        {"rotation skew x leaves the x axis", [](Node* n) { n->setRotationSkewX(45); }, Vec2(1, 0),
         Vec2(1, 0)},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The node has no parent, so its world space equals its parent space and a row tests the
        // local matrix alone.
        Node* node = Node::create();
        c.setUp(node);
        Vec2 mapped = node->convertToWorldSpace(c.in);
        EXPECT_NEAR(mapped.x, c.out.x, 1e-4f);
        EXPECT_NEAR(mapped.y, c.out.y, 1e-4f);
        // The inverse starts from the expected point and not from `mapped`, so an error in the
        // forward direction cannot cancel out here.
        Vec2 back = node->convertToNodeSpace(c.out);
        EXPECT_NEAR(back.x, c.in.x, 1e-4f);
        EXPECT_NEAR(back.y, c.in.y, 1e-4f);
    }
}

TEST_F(NodeTest, WorldSpaceGoesThroughEveryAncestor) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    root->setPosition(5, 5);
    parent->setPosition(100, 0);
    parent->setScale(2.0f);
    child->setPosition(10, 10);
    root->addChild(parent);
    parent->addChild(child);

    // From the inside out: (1, 1) plus the child's (10, 10) is (11, 11), the parent's scale makes
    // it (22, 22) and its position (122, 22), and the root's offset gives (127, 27).
    Vec2 world = child->convertToWorldSpace(Vec2(1, 1));
    EXPECT_NEAR(world.x, 5 + 100 + 2 * 11, 1e-4f);
    EXPECT_NEAR(world.y, 5 + 0 + 2 * 11, 1e-4f);
    // Up to an ancestor stops below it.
    Vec2 inRoot = pointApplyTransform(Vec2(1, 1), child->getNodeToParentTransform(root));
    EXPECT_NEAR(inRoot.x, 100 + 22, 1e-4f);
    // The affine form is a second route to the same mapping, so it has to agree with the matrix
    // result for the same point.
    AffineTransform affine = child->getNodeToWorldAffineTransform();
    Vec2 viaAffine = pointApplyAffineTransform(Vec2(1, 1), affine);
    EXPECT_NEAR(viaAffine.x, world.x, 1e-4f);
    EXPECT_NEAR(viaAffine.y, world.y, 1e-4f);
    Vec2 local = child->convertToNodeSpace(world);
    EXPECT_NEAR(local.x, 1, 1e-4f);
    EXPECT_NEAR(local.y, 1, 1e-4f);
}

TEST_F(NodeTest, SettersCompareTheWayTheyAreDefined) {
    Node* node = Node::create();
    // Only the y angle changes here; the x angle stays 0, which sets up the comparison in the next
    // call.
    node->setRotationSkewY(30);
    // setRotation compares only against the x angle, which is still 0.
    node->setRotation(0);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 30);
    // With unequal z angles the quaternion carries no z rotation.
    EXPECT_FLOAT_EQ(node->getRotationQuat().z, 0);

    // The size turns the relative anchor into points, so an anchor of 0.5 reads back as (50, 50)
    // below.
    node->setContentSize(Size(100, 100));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // One step of float above 0.5 (6e-8) is within the 1.1920929e-7 tolerance: ignored. Two steps
    // (1.19e-7) are not.
    const float oneStep = std::nextafter(0.5f, 1.0f);
    // Guards the premise of the test: had the step been rounded back to 0.5, the ignored setter
    // below would prove nothing.
    ASSERT_NE(oneStep, 0.5f);
    node->setAnchorPoint(Vec2(oneStep, 0.5f));
    EXPECT_EQ(node->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(50, 50));
    // Two steps above 0.5 differ from it by 2^-23, which is exactly the tolerance. The setter
    // accepts the value only because a difference equal to the tolerance already counts as a
    // change.
    const float twoSteps = std::nextafter(oneStep, 1.0f);
    node->setAnchorPoint(Vec2(0.5f, twoSteps));
    EXPECT_EQ(node->getAnchorPoint().y, twoSteps);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // A new size has to refresh the cached anchor in points without another anchor call: 0.5 * 10
    // = 5 and 0.5 * 20 = 10.
    node->setContentSize(Size(10, 20));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(5, 10));

    // A quaternion stores half the angle, so -0.25 pi means -90 degrees about z, counterclockwise
    // being positive. Node rotation counts clockwise, hence +90.
    node->setRotationQuat(Quaternion(0, 0, std::sin(-0.25f * 3.1415927f), std::cos(-0.25f * 3.1415927f)));
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-3f);
}

TEST_F(NodeTest, AdditionalTransformRemovedKeepsTheLastCombinedMatrix) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    Mat4 extra;
    Mat4::createTranslation(0, 5, 0, &extra);
    node->setAdditionalTransform(&extra);
    EXPECT_EQ(pointApplyTransform(Vec2(), node->getNodeToParentTransform()), Vec2(10, 5));
    // Passing null does not recompute the matrix by itself, so the translation by 5 is still part
    // of the result.
    node->setAdditionalTransform(nullptr);
    EXPECT_EQ(pointApplyTransform(Vec2(), node->getNodeToParentTransform()), Vec2(10, 5));
    // Moving the node forces a rebuild, and only then does the extra translation disappear: (20,
    // 0) and not (20, 5).
    node->setPosition(20, 0);
    EXPECT_EQ(pointApplyTransform(Vec2(), node->getNodeToParentTransform()), Vec2(20, 0));
}

TEST_F(NodeTest, BoundingBoxIsTheMappedContentRectangle) {
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(200, 100);
    node->setRotation(90);
    // A quarter turn around the anchor swaps the sides, so 100 x 50 becomes 50 x 100 centred on
    // (200, 100). The origin is therefore (200 - 25, 100 - 50) = (175, 50).
    Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 175, 1e-3f);
    EXPECT_NEAR(box.origin.y, 50, 1e-3f);
    EXPECT_NEAR(box.size.width, 50, 1e-3f);
    EXPECT_NEAR(box.size.height, 100, 1e-3f);
}

TEST_F(NodeTest, VisitDrawsNegativeChildrenFirstAndKeepsInsertionOrderAtEqualZ) {
    std::vector<std::string> log;
    RecordingNode* parent = RecordingNode::create(&log, "self");
    // The insertion order differs from the z order on purpose, so the expected log can only come
    // from sorting. zeroA and zeroB have another child added between them and must still come out
    // in the order they were added.
    parent->addChild(RecordingNode::create(&log, "one"), 1);
    parent->addChild(RecordingNode::create(&log, "zeroA"), 0);
    parent->addChild(RecordingNode::create(&log, "minus"), -1);
    parent->addChild(RecordingNode::create(&log, "zeroB"), 0);
    parent->addChild(RecordingNode::create(&log, "moved"), 5);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"minus", "self", "zeroA", "zeroB", "one", "moved"}));

    // A reorder moves one child; the two at z 0 keep their order.
    log.clear();
    // The moved child joins z 0 behind the two already there and ahead of the one at z 1.
    parent->getChildByName("moved")->setLocalZOrder(0);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"minus", "self", "zeroA", "zeroB", "moved", "one"}));
}

TEST_F(NodeTest, InvisibleSubtreesAndMaskedNodesAreSkipped) {
    std::vector<std::string> log;
    RecordingNode* root = RecordingNode::create(&log, "root");
    RecordingNode* hidden = RecordingNode::create(&log, "hidden");
    // This child is visible itself; it is missing from the log only because its parent is hidden,
    // which drops the whole subtree.
    hidden->addChild(RecordingNode::create(&log, "underHidden"));
    hidden->setVisible(false);
    root->addChild(hidden);
    RecordingNode* masked = RecordingNode::create(&log, "masked");
    root->addChild(masked);
    RecordingNode* underMasked = RecordingNode::create(&log, "underMasked");
    masked->addChild(underMasked);
    // Passing false leaves the children alone, so underMasked keeps the default mask 1. A mask
    // that does not match skips a node's own drawing but not its children, unlike invisibility.
    masked->setCameraMask(2, false);

    Camera* camera = Camera::create();
    camera->setCameraFlag(1);
    // The visiting camera is static state that outlives this test, so it is reset at the end;
    // otherwise later visits would be filtered by a camera that may already be gone.
    Camera::setVisitingCamera(camera);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "underMasked"}));

    log.clear();
    // With flag 2 the outcome reverses: root and underMasked carry mask 1 and drop out, and masked
    // is the one match.
    camera->setCameraFlag(2);
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"masked"}));
    Camera::setVisitingCamera(nullptr);
}

TEST_F(NodeTest, RefusesNullSelfAndAlreadyParentedChildren) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(nullptr);
    a->addChild(b);
    c->addChild(b);  // b already has a parent
    // Node a has no parent at this point, so the check for an existing parent would let it
    // through; only a look at the ancestors of b can refuse it.
    b->addChild(a);  // a cycle
    a->addChild(a, 0, 3);
    EXPECT_EQ(a->getChildrenCount(), 1);
    EXPECT_EQ(c->getChildrenCount(), 0);
    EXPECT_EQ(b->getChildrenCount(), 0);
    EXPECT_EQ(b->getParent(), a);
    // The refused call on c must not retain b, since a third reference would have no matching
    // release.
    EXPECT_EQ(b->getReferenceCount(), 2u);  // the pool's and a's
}

TEST_F(NodeTest, NormalizedPositionWaitsForAParent) {
    Node* orphan = Node::create();
    orphan->setNormalizedPosition(Vec2(0.5f, 0.5f));
    // The request has to outlive this visit, because it is not set again before the node gets a
    // parent.
    orphan->visit(nullptr, Mat4::IDENTITY, 0);  // no parent: nothing to be relative to
    EXPECT_EQ(orphan->getPosition(), Vec2(0, 0));

    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->addChild(orphan);
    // The position is worked out during the visit from the parent's size: 0.5 * 200 = 100 and 0.5
    // * 100 = 50.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(orphan->getPosition(), Vec2(100, 50));
    // Resizing the parent is enough to move the child at the next visit, although nothing is set
    // on the child.
    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(orphan->getPosition(), Vec2(200, 50));
}

TEST_F(NodeTest, RemovalRunsExitAndCleanupAndKeepsOthers) {
    Scene* scene = Scene::create();
    // Both calls are needed before the child is added: the scene must already be running for the
    // child to enter at once, and without that there would be no exit to count.
    director()->runWithScene(scene);
    director()->setNextScene();
    Node* child = Node::create();
    int exits = 0;
    child->setOnExitCallback([&] { ++exits; });
    scene->addChild(child, 0, 7);
    EXPECT_TRUE(child->isRunning());
    scene->removeChildByTag(7);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(child->isRunning());
    // The child can still be read after its removal because the autorelease pool, not drained
    // here, keeps a reference.
    EXPECT_EQ(child->getParent(), nullptr);
    scene->removeChild(child);  // not there any more: nothing
    EXPECT_EQ(exits, 1);
}

TEST_F(NodeTest, EnumerateChildrenByPattern) {
    Node* root = Node::create();
    auto named = [](const std::string& name) {
        Node* n = Node::create();
        n->setName(name);
        return n;
    };
    Node* panel = named("panel");
    Node* other = named("other");
    root->addChild(panel);
    root->addChild(other);
    panel->addChild(named("item"));
    other->addChild(named("item"));
    other->addChild(named("item2"));
    // Puts an "item" below an "item", so the tree holds three nodes of that name at two depths,
    // which separates the recursive search from the path searches.
    panel->getChildren().at(0)->addChild(named("item"));

    // Returning true from the callback ends the search. The default limit of 1000 is far above the
    // number of nodes here, so such a search runs to its end.
    auto collect = [&](const std::string& pattern, int stopAfter = 1000) {
        std::vector<Node*> found;
        root->enumerateChildren(pattern, [&](Node* n) {
            found.push_back(n);
            return static_cast<int>(found.size()) >= stopAfter;
        });
        return found;
    };
    // Segments are regular expressions that must match the whole name: item2 is not counted here,
    // while "item.*" below does take it in.
    EXPECT_EQ(collect("//item").size(), 3u);
    EXPECT_EQ(collect("//item", 2).size(), 2u);
    ASSERT_EQ(collect("panel/item").size(), 1u);
    EXPECT_EQ(collect("panel/item")[0]->getParent(), panel);
    EXPECT_EQ(collect("item.*").size(), 0u);  // only the children of root are tried
    EXPECT_EQ(collect("other/item.*").size(), 2u);
    // "a/.." searches a child of any name, then its child "a".
    EXPECT_EQ(collect("item/..").size(), 2u);
}

TEST_F(NodeTest, EnumerateChildrenRefusesBadPatternsAndMissingCallbacks) {
    Node* root = Node::create();
    Node* child = Node::create();
    child->setName("a");
    root->addChild(child);
    int calls = 0;
    // Both patterns leave a bracket open and are malformed as regular expressions. They must be
    // refused quietly, as an exception escaping from the call would fail the test as well.
    root->enumerateChildren("a/[", [&](Node*) { return ++calls, false; });
    root->enumerateChildren("(", [&](Node*) { return ++calls, false; });
    EXPECT_EQ(calls, 0);
    // The name matches a real child, so this reaches the point where the callback would be needed;
    // it has to return without calling it.
    root->enumerateChildren("a", nullptr);
    root->enumerateChildren("", [&](Node*) { return ++calls, false; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(root->getChildByName("a"), child);
}

TEST_F(NodeTest, OpacityAndColourCascade) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    // 128 * 128 / 255 is 64.25, cut to 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    // Switching the cascade off must give the child its own value back at once, without another
    // setOpacity call.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    // Colour cascading is enabled on the parent alone, which is enough for the child's displayed
    // colour. Each channel is multiplied: 128 * 255 / 255 = 128, 255 * 128 / 255 = 128, 255 * 0 /
    // 255 = 0. The child's own colour stays as set.
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    child->setColor(Color3B(128, 255, 255));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(child->getColor(), Color3B(128, 255, 255));
}

TEST_F(NodeTest, GetSceneFindsTheRootScene) {
    Scene* scene = Scene::create();
    Node* inner = Node::create();
    Node* leaf = Node::create();
    scene->addChild(inner);
    inner->addChild(leaf);
    // A scene does not count as being inside itself, so callers must expect null here.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(leaf->getScene(), scene);
    // The topmost node of this tree is a plain node, so the lookup must end in null and not return
    // whatever root it finds.
    Node* loose = Node::create();
    loose->addChild(Node::create());
    EXPECT_EQ(loose->getChildren().at(0)->getScene(), nullptr);
}

// ---- Protected children ----

TEST_F(NodeTest, ProtectedChildrenInterleaveWithOrdinaryChildren) {
    std::vector<std::string> log;
    struct Recording : ProtectedNode {
        // Inside the struct this member hides the local vector of the same name, so it has to be
        // pointed at that vector before the first visit.
        std::vector<std::string>* log;
        void draw(Renderer*, const Mat4&, uint32_t) override { log->push_back("self"); }
    };
    auto* node = new Recording();
    node->log = &log;
    node->autorelease();
    // In both pairs of equal z the insertion order is the opposite of the drawing order, so the
    // log shows a fixed rule: below zero ordinary children come first, from zero on protected ones
    // do. Protected children thus sit next to the node's own drawing on either side.
    node->addChild(RecordingNode::create(&log, "ordinary0"), 0);
    node->addProtectedChild(RecordingNode::create(&log, "protected0"), 0);
    node->addProtectedChild(RecordingNode::create(&log, "protected-1"), -1);
    node->addChild(RecordingNode::create(&log, "ordinary-1"), -1);
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"ordinary-1", "protected-1", "self", "protected0", "ordinary0"}));
}

TEST_F(NodeTest, ProtectedChildrenStayOutOfOrdinaryOperations) {
    ProtectedNode* node = ProtectedNode::create();
    Node* inner = Node::create();
    node->addChild(Node::create(), 0, 9);  // an ordinary child with the same tag, added first
    node->addProtectedChild(Node::create(), 0, 8);
    node->addProtectedChild(inner, 0, 9);
    EXPECT_EQ(node->getProtectedChildByTag(9), inner);
    EXPECT_EQ(node->getProtectedChildByTag(7), nullptr);
    EXPECT_NE(node->getChildByTag(9), inner);
    // Clears the ordinary list only; the protected child keeps its place and its parent.
    node->removeAllChildren();
    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_EQ(node->getProtectedChildByTag(9), inner);
    EXPECT_EQ(inner->getParent(), node);

    // Opacity reaches protected children without cascading.
    node->setOpacity(128);
    EXPECT_EQ(inner->getDisplayedOpacity(), 128);
    // The camera mask does not pass on at adding, only when asked for.
    ProtectedNode* masked = ProtectedNode::create();
    masked->setCameraMask(2);
    Node* late = Node::create();
    masked->addProtectedChild(late);
    EXPECT_EQ(late->getCameraMask(), 1);
    masked->setCameraMask(2, true);
    EXPECT_EQ(late->getCameraMask(), 2);

    node->addProtectedChild(nullptr);
    node->addProtectedChild(late);  // has a parent already
    // The children with tags 8 and 9 remain the only two; neither the null nor the node owned by
    // another parent was taken.
    EXPECT_EQ(node->getProtectedChildren().size(), 2);
    node->removeProtectedChildByTag(9);
    EXPECT_EQ(inner->getParent(), nullptr);
}

// ---- Components ----

class CountingComponent : public Component {
  public:
    // The name is set before the component is handed out because a node files it under the name it
    // has when added. The pool owns the only reference, so a caller that needs the component
    // beyond a drain must retain it.
    static CountingComponent* create(const std::string& name) {
        auto* c = new CountingComponent();
        c->setName(name);
        c->autorelease();
        return c;
    }
    void update(float) override {
        // Counted before the callback, so the count is right even when the callback removes this
        // component or its owner. The callback comes last, and nothing of the component is used
        // after it.
        ++updates;
        // Calling an empty std::function throws, so components without a callback must skip it.
        if (onUpdate)
            onUpdate(this);
    }
    void onAdd() override { ++adds; }
    void onRemove() override { ++removes; }
    int updates = 0;
    int adds = 0;
    int removes = 0;
    // Receives the component that is updating, so one callable can serve several components.
    std::function<void(CountingComponent*)> onUpdate;
};

TEST_F(NodeTest, ComponentsAreKeptByName) {
    Node* node = Node::create();
    CountingComponent* first = CountingComponent::create("c");
    CountingComponent* second = CountingComponent::create("c");
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    // Only the pool's reference is left: a refused component must not be retained.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(node->getComponent("c"), first);

    // A renamed component stays under its old key and is not found by its new name.
    first->setName("renamed");
    // Removal by pointer looks up the current name, "renamed", which is not a key, so it fails
    // although the component is attached. Removal by the old key works, calls onRemove and clears
    // the owner.
    EXPECT_FALSE(node->removeComponent(first));
    EXPECT_TRUE(node->removeComponent("c"));
    EXPECT_EQ(first->removes, 1);
    EXPECT_EQ(first->getOwner(), nullptr);
}

TEST_F(NodeTest, ComponentsMayChangeTheContainerWhileTheyUpdate) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    director()->setNextScene();
    Node* node = Node::create();
    scene->addChild(node);

    CountingComponent* self = CountingComponent::create("self");
    CountingComponent* other = CountingComponent::create("other");
    CountingComponent* added = CountingComponent::create("added");
    // The component joins the node only during the first update, so the test holds its own
    // reference until the final release.
    added->retain();
    // Whichever runs first removes itself and the other one and adds a third.
    self->onUpdate = [&](CountingComponent* c) {
        // Fetched before the removals, because removing a component clears its owner and a later
        // getOwner would give null.
        Node* owner = c->getOwner();
        owner->removeComponent("other");
        owner->removeComponent("self");
        owner->addComponent(added);
    };
    other->onUpdate = self->onUpdate;
    node->addComponent(self);
    node->addComponent(other);
    director()->getScheduler()->update(0.1f);
    // The sum is checked, not the single counts, because the order in which the container runs its
    // components is not fixed. The second component must be skipped once the first has removed it,
    // and the one added during the pass waits for the next.
    EXPECT_EQ(self->updates + other->updates, 1);
    EXPECT_EQ(added->updates, 0);
    EXPECT_EQ(node->getComponent("added"), added);
    director()->getScheduler()->update(0.1f);
    EXPECT_EQ(added->updates, 1);
    added->release();
}

TEST_F(NodeTest, ComponentHoldsItsOwnerThroughThePass) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    director()->setNextScene();
    Node* node = Node::create();
    scene->addChild(node);
    // Without this drain the pool would still keep the node alive, and the test would pass even if
    // the container did not hold its owner.
    drainPool();  // now only the scene holds the node
    CountingComponent* c = CountingComponent::create("c");
    c->onUpdate = [](CountingComponent* comp) {
        comp->getOwner()->removeFromParent();
        // Still alive here: the container holds its owner for the pass.
        EXPECT_EQ(comp->getOwner()->getParent(), nullptr);
    };
    node->addComponent(c);
    // The counters and the owner are read after the node has been destroyed along with its
    // container, so the test needs its own reference. The node pointer itself must not be used
    // after the update.
    c->retain();
    director()->getScheduler()->update(0.1f);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(c->getOwner(), nullptr);  // the node went, removing its components
    c->release();
}

TEST_F(NodeTest, RemovingAllComponentsUnschedulesTheOwnersUpdate) {
    int updates = 0;
    struct Updating : Node {
        int* count;
        void update(float) override { ++*count; }
    };
    auto* counted = new Updating();
    counted->count = &updates;
    counted->autorelease();
    counted->scheduleUpdate();
    counted->addComponent(CountingComponent::create("c"));
    // Removing the components also cancels the update the node scheduled for itself, not just the
    // one that drives its components.
    counted->removeAllComponents();
    // The node is not in a running scene, so a schedule that had survived could simply be paused.
    // Resuming it makes the zero count below mean that the schedule is really gone.
    counted->resume();
    director()->getScheduler()->update(0.1f);
    EXPECT_EQ(updates, 0);
}

}  // namespace
}  // namespace engine::testing
