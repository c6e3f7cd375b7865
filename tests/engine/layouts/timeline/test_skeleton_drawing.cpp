// Drawing the timeline skeleton: a free bone's own shape, the skeleton's batch of bone shapes, the
// order in which skins are visited, and colour reaching skins only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layouts/timeline/SkeletonNode.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

using authoring::timeline::BoneNode;
using authoring::timeline::SkeletonNode;

// Red and alpha are both full here, so the value reads the same whether the packed pixel starts
// with red or with alpha.
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kClear = 0x00000000;

// A skin that notes when it is visited.
class RecordingNode : public Node {
  public:
    // The node only borrows the log, so the vector must outlive every visit. The returned pointer
    // is owned by the autorelease pool until a parent takes the node.
    static RecordingNode* create(const std::string& name, std::vector<std::string>* log) {
        auto* node = new RecordingNode();
        node->setName(name);
        node->log_ = log;
        node->autorelease();
        return node;
    }
    // Only the name is noted. The base visit is not called, so nothing is drawn and children of
    // this node would not be reached.
    void visit(Renderer*, const Mat4&, uint32_t) override { log_->push_back(getName()); }

  private:
    std::vector<std::string>* log_ = nullptr;
};

class SkeletonDrawingTest : public SpriteFilesTest {
  protected:
    // The view is attached before the scene is made. runWithScene only queues the scene; the
    // direct call to setNextScene makes it the running one without a main loop.
    Scene* runScene() {
        attachGLView();
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->setNextScene();
        return scene;
    }
    static BoneNode* bone(const std::string& name, int z = 0) {
        BoneNode* made = BoneNode::create();
        made->setName(name);
        // The z order is set before the bone has a parent, so it already counts when the bone is
        // added.
        made->setLocalZOrder(z);
        return made;
    }
};

TEST_F(SkeletonDrawingTest, AFreeBoneDrawsItsOwnShape) {
    Scene* scene = runScene();
    BoneNode* free = bone("free");
    free->setDebugDrawEnabled(true);
    free->setDebugDrawColor(Color4F(1, 0, 0, 1));
    free->setPosition(100, 100);
    scene->addChild(free);
    // Resets the counters so that the vertex count below belongs to this one render.
    renderer_->clearDrawStats();
    renderScene(scene);
    EXPECT_EQ(renderer_->getDrawnVertices(), 4);
    // The bone lies along x from its position at 100, so 130 is 30 along its length of 50 and 160
    // is beyond it. The point at y 112 is 12 off the axis, outside the shape.
    EXPECT_PIXEL_NEAR(pixel(130, 100), kRed, 2) << "on the shape's axis, between its widest point and tip";
    EXPECT_PIXEL_NEAR(pixel(130, 112), kClear, 2);
    EXPECT_PIXEL_NEAR(pixel(160, 100), kClear, 2) << "past the tip at length 50";
}

TEST_F(SkeletonDrawingTest, TheSkeletonBatchesEveryVisibleBone) {
    Scene* scene = runScene();
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setDebugDrawEnabled(true);
    skeleton->setPosition(20, 20);
    scene->addChild(skeleton);
    // Each bone becomes the parent of the next, giving one chain of 30 and not 30 siblings. That
    // is why hiding "b0" later empties the whole batch.
    BoneNode* parent = skeleton;
    for (int i = 0; i < 30; ++i) {
        BoneNode* next = bone("b" + std::to_string(i));
        next->setPosition(5, 0);
        parent->addChild(next);
        parent = next;
    }
    renderer_->clearDrawStats();
    renderScene(scene);
    // 30 bones at four vertices each. Debug drawing is switched on for the skeleton only, never
    // for a bone.
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 120) << "four per bone, debug flag of the bones or not";
    EXPECT_EQ(skeleton->getBatchedVertexCapacity(), 196u) << "grown to 100, then 196";
    EXPECT_EQ(renderer_->getDrawnVertices(), 8 + 120) << "the skeleton's own cross, then the batch";
    EXPECT_EQ(renderer_->getDrawnBatches(), 2);

    skeleton->getBoneNode("b0")->setVisible(false);
    renderScene(scene);
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 0) << "an invisible bone hides the bones below it";
}

// Bones are added with the higher z first, so the expected order can only come from sorting by z.
// The plain child is added last and still visited first, ahead of the skins.
TEST_F(SkeletonDrawingTest, SkinsAreVisitedInBoneOrderBySkeletonOnly) {
    runScene();
    std::vector<std::string> log;
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* high = bone("high", 5);
    BoneNode* low = bone("low", 1);
    skeleton->addChild(high);
    skeleton->addChild(low);
    high->addSkin(RecordingNode::create("high skin", &log), true);
    low->addSkin(RecordingNode::create("low skin", &log), true);
    skeleton->addChild(RecordingNode::create("plain child", &log));
    skeleton->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(log, (std::vector<std::string>{"plain child", "low skin", "high skin"}));

    log.clear();
    BoneNode* free = bone("free");
    free->addSkin(RecordingNode::create("free skin", &log), true);
    // The bone has no skeleton above it to visit its skin, so it does so itself, and exactly once.
    free->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(log, (std::vector<std::string>{"free skin"})) << "outside a skeleton a bone visits its skins";
}

// The inner skeleton hangs below a bone of the outer one. Its skin must appear a single time,
// visited by the inner skeleton and not again by the outer, and before the skin of the bone that
// carries it.
TEST_F(SkeletonDrawingTest, ANestedSkeletonsSkinsAreVisitedOncePerFrame) {
    runScene();
    std::vector<std::string> log;
    SkeletonNode* outer = SkeletonNode::create();
    BoneNode* arm = bone("arm");
    outer->addChild(arm);
    arm->addSkin(RecordingNode::create("arm skin", &log), true);
    SkeletonNode* inner = SkeletonNode::create();
    inner->setName("inner");
    BoneNode* finger = bone("finger");
    inner->addChild(finger);
    finger->addSkin(RecordingNode::create("finger skin", &log), true);
    arm->addChild(inner);
    outer->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(log, (std::vector<std::string>{"finger skin", "arm skin"}));
}

TEST_F(SkeletonDrawingTest, ColourReachesTheBonesSkinsOnly) {
    BoneNode* arm = bone("arm");
    BoneNode* hand = bone("hand");
    Node* skin = Node::create();
    arm->addChild(hand);
    arm->addSkin(skin, true);
    // Both cascade flags are set before the colour and opacity, which the skin then receives
    // unchanged, being white and opaque itself.
    arm->setCascadeColorEnabled(true);
    arm->setCascadeOpacityEnabled(true);
    arm->setColor(Color3B(200, 100, 50));
    arm->setOpacity(128);
    EXPECT_EQ(skin->getDisplayedColor(), Color3B(200, 100, 50));
    EXPECT_EQ(skin->getDisplayedOpacity(), 128);
    EXPECT_EQ(hand->getDisplayedColor(), Color3B::WHITE) << "child bones receive nothing";

    hand->setCascadeColorEnabled(true);
    // Calls the update directly, as a parent would, to show that even a bone with cascading on
    // does not take it over.
    hand->updateDisplayedColor(Color3B(10, 10, 10));
    EXPECT_EQ(hand->getDisplayedColor(), Color3B::WHITE) << "the parent's colour is ignored";

    // Switching the cascade off also takes back the colour the skin had already received.
    arm->setCascadeColorEnabled(false);
    EXPECT_EQ(skin->getDisplayedColor(), Color3B::WHITE);
}

}  // namespace
}  // namespace engine::testing
