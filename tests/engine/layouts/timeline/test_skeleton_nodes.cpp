/*
 * Checks bone and skeleton nodes from four sides: the vertices of their debug shapes, the
 * skeleton's registry of bones by name, the link from a bone back to its skeleton, and skins with
 * the drawing order. Trees are built by hand with addChild, then renamed, hidden or taken apart,
 * and the registry is read back through getBoneNode. Nodes come from create() without an owner, so
 * the autorelease pool has to be emptied before the GL fixture ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/timeline/SkeletonNode.h"
#include "engine/scene/Node.h"

using authoring::timeline::BoneNode;
using authoring::timeline::SkeletonNode;
using engine::Vec2;

namespace {

// Bones take a shader program when they are made, so these run on the GL fixture too.
class SkeletonNodes : public engine::test::GLTest {
  protected:
    // The pool goes first: the nodes it frees hold shader programs, which need the GL set-up that
    // the base class takes down.
    void TearDown() override {
        engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        GLTest::TearDown();
    }
    static BoneNode* bone(const char* name) {
        BoneNode* made = BoneNode::create();
        made->setName(name);
        return made;
    }
};

TEST_F(SkeletonNodes, DebugShapesFollowLengthWidthAndAnchor) {
    BoneNode* plain = BoneNode::create();
    EXPECT_EQ(plain->getShapeVertices(),
              (std::array<Vec2, 4>{Vec2(5, -10), Vec2(0, 0), Vec2(5, 10), Vec2(50, 0)}));
    plain->setDebugDrawLength(12.9f);
    EXPECT_EQ(plain->getDebugDrawLength(), 12.0f);
    // The anchor is half of 10 x 4, so (5, 2) in points; the tip at (12, 0) moves to (17, 2).
    plain->setContentSize(engine::Size(10, 4));
    plain->setAnchorPoint(Vec2(0.5f, 0.5f));
    EXPECT_EQ(plain->getShapeVertices()[3], Vec2(17, 2)) << "shifted by the anchor in points";
    EXPECT_EQ(plain->getBlendFunc().src, 0x302u);

    SkeletonNode* skeleton = SkeletonNode::create();
    EXPECT_EQ(skeleton->getSkeletonShapeVertices(),
              (std::array<Vec2, 8>{Vec2(0, -10), Vec2(2.5f, 0), Vec2(-2.5f, 0), Vec2(0, 10), Vec2(0, -2.5f),
                                   Vec2(-10, 0), Vec2(10, 0), Vec2(0, 2.5f)}));
    EXPECT_EQ(skeleton->getRootSkeleton(), skeleton);
}

TEST_F(SkeletonNodes, BoneTreesRegisterAndLeaveByName) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* arm = bone("arm");
    // The arm gets its children before it has a skeleton, so adding it to the hip later must
    // register the whole subtree.
    arm->addChild(bone("hand"));
    arm->addChild(bone("elbow"));
    BoneNode* hip = bone("hip");
    skeleton->addChild(hip);
    hip->addChild(arm);
    for (const char* name : {"hip", "arm", "hand", "elbow"})
        EXPECT_NE(skeleton->getBoneNode(name), nullptr) << name;

    BoneNode* twin = bone("hand");
    hip->addChild(twin);
    EXPECT_NE(skeleton->getBoneNode("hand"), twin) << "a taken name keeps its first bone";
    EXPECT_EQ(twin->getRootSkeleton(), skeleton);

    arm->setName("upper");
    EXPECT_EQ(skeleton->getBoneNode("upper"), arm);
    EXPECT_EQ(skeleton->getBoneNode("arm"), nullptr);
    // From here the registry key "upper" and the name last given to the arm differ. Removal that
    // looked up the bone's current name would miss "upper" and could drop the hip's entry instead.
    arm->setName("hip");
    EXPECT_EQ(skeleton->getBoneNode("upper"), arm) << "renaming to a taken name moves nothing";
    EXPECT_EQ(skeleton->getBoneNode("hip"), hip);

    hip->removeChild(arm);
    EXPECT_EQ(skeleton->getBoneNode("upper"), nullptr) << "a removed bone is gone whatever it was renamed to";
    EXPECT_EQ(skeleton->getBoneNode("elbow"), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("hip"), hip);
}

TEST_F(SkeletonNodes, ABoneWithATakenNameForgetsItsSkeletonWhenItGoes) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->retain();
    skeleton->addChild(bone("hand"));
    BoneNode* twin = bone("hand");  // joins without a registry entry
    twin->retain();
    skeleton->addChild(twin);
    ASSERT_EQ(twin->getRootSkeleton(), skeleton);
    // Leaves the pool's reference as the skeleton's last, while the twin lives on through its own
    // retain.
    skeleton->release();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the skeleton goes
    EXPECT_EQ(twin->getRootSkeleton(), nullptr);
    twin->setVisible(false);  // reaches no freed skeleton
    twin->release();
}

TEST_F(SkeletonNodes, SkinsAndDrawingOrder) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* low = bone("low");
    BoneNode* high = bone("high");
    // The bone with the higher z order is added first, so the expected order can only come from
    // sorting.
    high->setLocalZOrder(5);
    skeleton->addChild(high);
    skeleton->addChild(low);
    std::vector<BoneNode*> order(skeleton->getOrderedBones().begin(), skeleton->getOrderedBones().end());
    EXPECT_EQ(order, (std::vector<BoneNode*>{low, high}));
    low->setVisible(false);
    EXPECT_EQ(skeleton->getOrderedBones().size(), 1) << "visibility rebuilds the list";

    engine::Node* a = engine::Node::create();
    a->setName("a");
    engine::Node* b = engine::Node::create();
    b->setName("b");
    high->addSkin(a, true);
    // The third argument hides the skins already shown, here a.
    high->addSkin(b, true, true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(high->getSkins().size(), 2);
    high->displaySkin("a", true);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(high->getVisibleSkins().size(), 1);
    EXPECT_TRUE(high->getVisibleSkinsRect().equals(engine::Rect::ZERO))
        << "skins without size count for nothing";
    high->removeChild(a);
    EXPECT_EQ(high->getSkins().size(), 1);
}

}  // namespace
