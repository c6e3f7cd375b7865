// 3D animations: curve evaluation, animations built from records and shared through the cache,
// and the action that plays them on bones and nodes, cross-fading two on one target.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/3d/Animate3D.h"
#include "engine/3d/Animation3D.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/FileUtilsApple.h"
#include "tests/engine/3d/ModelBytes.h"
#include "tests/engine/scene/SceneTestFixture.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

class Animation3DTest : public SceneTest {
  protected:
    void TearDown() override {
        Animation3DCache::destroyInstance();
        SceneTest::TearDown();
    }
};

using AnimationCurveTest = Animation3DTest;

TEST_F(AnimationCurveTest, EvaluatesByKind) {
    const float times[] = {0, 1};
    const float values[] = {0, 0, 0, 10, 20, 30};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 2);
    struct Case {
        float time;
        int kind;
        float x;
    };
    const Case cases[] = {
        {0.25f, EVALUATE_LINEAR, 2.5f},
        {0.25f, EVALUATE_NEAREST, 0},
        {0.5f, EVALUATE_NEAREST, 0},
        {0.75f, EVALUATE_NEAREST, 10},
        {-1.0f, EVALUATE_LINEAR, 0},
        {2.0f, EVALUATE_NEAREST, 10},
        {0.25f, 7, -1},  // unknown kind: nothing written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time << " kind " << c.kind);
        float dst[3] = {-1, -1, -1};
        curve->evaluate(c.time, dst, c.kind);
        EXPECT_FLOAT_EQ(dst[0], c.x);
    }
    float one[3];
    const float single[] = {4, 5, 6};
    AnimationCurve<3>::create(times, single, 1)->evaluate(0.7f, one, EVALUATE_LINEAR);
    EXPECT_FLOAT_EQ(one[2], 6);
    EXPECT_EQ(AnimationCurve<3>::create(times, values, 0), nullptr);
}

TEST_F(AnimationCurveTest, SlerpBetweenIdenticalKeysReturnsTheKey) {
    const float times[] = {0, 1};
    const float s = std::sqrt(0.5f);
    const float values[] = {0, s, 0, s, 0, s, 0, s};
    float dst[4];
    AnimationCurve<4>* curve = AnimationCurve<4>::create(times, values, 2);
    curve->evaluate(0.3f, dst, EVALUATE_QUAT_SLERP);
    EXPECT_NEAR(dst[1], s, 1e-6);
    EXPECT_NEAR(dst[3], s, 1e-6);
}

TEST_F(AnimationCurveTest, BadKeyTimesStayInsideTheArraysAndGiveNoNaN) {
    // Out of order, repeated and NaN key times, and a NaN time: every answer is one of the values
    // or between them, never read from before the arrays (the sanitizer checks the reads).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> timeSets = {
        {0, 0.8f, 0.2f, 0.4f, 1}, {0, 0.5f, 0.5f, 0.5f, 1}, {0, nan, 0.3f, nan, 1}, {1, 0.5f, 0, 0.2f, 0.1f}};
    const float values[] = {0, 1, 2, 3, 4};
    for (const auto& times : timeSets) {
        AnimationCurve<3>* curve = nullptr;
        std::vector<float> triples;
        for (float v : values)
            triples.insert(triples.end(), {v, v, v});
        curve = AnimationCurve<3>::create(times.data(), triples.data(), 5);
        for (float t : {0.1f, 0.3f, 0.5f, 0.6f, 0.9f, nan}) {
            for (int kind : {EVALUATE_LINEAR, EVALUATE_NEAREST}) {
                float dst[3] = {0, 0, 0};
                curve->evaluate(t, dst, kind);
                EXPECT_FALSE(std::isnan(dst[0])) << "time " << t;
                EXPECT_GE(dst[0], 0);
                EXPECT_LE(dst[0], 4);
            }
        }
    }
}

Animation3DData walkData() {
    Animation3DData data;
    data.totalTime = 1.0f;
    data.translationKeys["B"] = {{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(10, 0, 0)}};
    data.rotationKeys["B"] = {{0.0f, Quaternion(0, 0, 0, 1)}};
    data.translationKeys["hand"] = {{0.0f, Vec3(0, 0, 0)}, {1.0f, Vec3(0, 4, 0)}};
    data.scaleKeys["empty"] = {};
    return data;
}

TEST_F(Animation3DTest, InitBuildsCurvesPerName) {
    auto* animation = new Animation3D();
    ASSERT_TRUE(animation->init(walkData()));
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.0f);
    const BoneCurve* bone = animation->getBoneCurveByName("B");
    ASSERT_NE(bone, nullptr);
    EXPECT_NE(bone->translateCurve, nullptr);
    EXPECT_NE(bone->rotCurve, nullptr);
    EXPECT_EQ(bone->scaleCurve, nullptr);
    const BoneCurve* empty = animation->getBoneCurveByName("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->scaleCurve, nullptr);
    EXPECT_EQ(animation->getBoneCurveByName("none"), nullptr);
    animation->release();
}

TEST_F(Animation3DTest, CreateSharesOneAnimationPerFullPathAndName) {
    FileUtilsApple::install();
    TempDir dir;
    Bytes body;
    // One animation "walk" of 2 s: bone "bone" with one key (rotation and translation).
    body.u32(1).str("walk").f32(2.0f).u32(1).str("bone").u32(1).f32(0.5f).u8(5);
    body.floats({0, 0, 0, 1}).floats({1, 2, 3});
    const Bytes file = modelFile(0, 4, {{"a", 3, body}});
    std::ofstream(dir / "m.c3b", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes().data()), static_cast<std::streamsize>(file.size()));

    const std::string path = (dir / "m.c3b").string();
    Animation3D* first = Animation3D::create(path, "walk");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->getDuration(), 2.0f);
    EXPECT_EQ(Animation3D::create(path, "walk"), first);
    // The same file named relative to a search path.
    const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->addSearchPath(dir.path().string());
    EXPECT_EQ(Animation3D::create("m.c3b", "walk"), first);
    FileUtils::getInstance()->setSearchPaths(searchPaths);

    // Failures cache nothing, and a later create tries the file again.
    EXPECT_EQ(Animation3D::create(path, "run"), nullptr);
    EXPECT_EQ(Animation3D::create((dir / "missing.c3b").string(), "walk"), nullptr);
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(path + "#run"), nullptr);
}

// A model node stand-in: a node that owns a skeleton.
class SkinnedNode : public Node, public SkeletonHolder {
  public:
    static SkinnedNode* create(Skeleton3D* skeleton) {
        auto* node = new SkinnedNode();
        node->skeleton_ = skeleton;
        if (skeleton)
            skeleton->retain();
        node->autorelease();
        return node;
    }
    ~SkinnedNode() override {
        if (skeleton_)
            skeleton_->release();
    }
    Skeleton3D* getSkeleton() const override { return skeleton_; }
    // As a model's reload does: the old skeleton goes, a new one comes.
    void replaceSkeleton(Skeleton3D* skeleton) {
        if (skeleton)
            skeleton->retain();
        if (skeleton_)
            skeleton_->release();
        skeleton_ = skeleton;
    }

  private:
    Skeleton3D* skeleton_ = nullptr;
};

Skeleton3D* skeletonAB() {
    std::vector<std::unique_ptr<NodeData>> records;
    records.push_back(std::make_unique<NodeData>());
    records[0]->id = "A";
    records[0]->children.push_back(std::make_unique<NodeData>());
    records[0]->children[0]->id = "B";
    return Skeleton3D::create(records);
}

Animation3D* walkAnimation() {
    auto* animation = new Animation3D();
    animation->init(walkData());
    animation->autorelease();
    return animation;
}

float boneX(Bone3D* bone) {
    bone->setWorldMatDirty(true);
    return bone->getWorldMat().m[12];
}

TEST_F(Animation3DTest, DrivesBonesByNameAndNamedNodesOtherwise) {
    Skeleton3D* skeleton = skeletonAB();
    SkinnedNode* model = SkinnedNode::create(skeleton);
    Node* hand = Node::create();
    hand->setName("hand");
    model->addChild(hand);

    Animate3D* action = Animate3D::create(walkAnimation());
    EXPECT_EQ(action->getQuality(), Animate3DQuality::QUALITY_LOW);
    action->startWithTarget(model);
    EXPECT_EQ(action->getBoneCurveCount(), 1u);
    EXPECT_EQ(action->getNodeCurveCount(), 1u);
    EXPECT_EQ(Animate3D::getRunningAnimate3D(model), action);

    // Nearest key on every channel: the later key only past the middle.
    Bone3D* bone = skeleton->getBoneByName("B");
    action->update(0.25f);
    EXPECT_FLOAT_EQ(boneX(bone), 0);
    action->update(0.75f);
    EXPECT_FLOAT_EQ(boneX(bone), 10);
    EXPECT_FLOAT_EQ(hand->getNodeToParentTransform().m[13], 4);

    // Reversed, the curves play from the last key to the first.
    Animate3D* back = action->reverse();
    SkinnedNode* other = SkinnedNode::create(skeletonAB());
    back->startWithTarget(other);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(boneX(other->getSkeleton()->getBoneByName("B")), 10);
    back->stop();

    // Restarting on the same target keeps the curves and the running entry.
    action->startWithTarget(model);
    EXPECT_EQ(action->getBoneCurveCount(), 1u);
    EXPECT_EQ(Animate3D::getRunningAnimate3D(model), action);
    EXPECT_EQ(Animate3D::getFadeInAnimate3D(model), nullptr);
    action->stop();
    EXPECT_EQ(Animate3D::getRunningAnimate3D(model), nullptr);

    // A model without a skeleton takes nothing, not even named nodes; a plain node takes nodes.
    SkinnedNode* bare = SkinnedNode::create(nullptr);
    Node* bareHand = Node::create();
    bareHand->setName("hand");
    bare->addChild(bareHand);
    Animate3D* onBare = Animate3D::create(walkAnimation());
    onBare->startWithTarget(bare);
    EXPECT_EQ(onBare->getBoneCurveCount() + onBare->getNodeCurveCount(), 0u);
    onBare->stop();
    Animate3D* onPlain = Animate3D::create(walkAnimation());
    onPlain->startWithTarget(hand);
    EXPECT_EQ(onPlain->getNodeCurveCount(), 1u);
    onPlain->stop();
}

TEST_F(Animation3DTest, ASecondAnimationCrossFadesOverATenthOfASecond) {
    Skeleton3D* skeleton = skeletonAB();
    SkinnedNode* model = SkinnedNode::create(skeleton);
    Bone3D* bone = skeleton->getBoneByName("B");

    Animate3D* first = Animate3D::create(walkAnimation());
    first->startWithTarget(model);
    Animation3DData holdData;
    holdData.totalTime = 1.0f;
    holdData.translationKeys["B"] = {{0.0f, Vec3(20, 0, 0)}};
    auto* hold = new Animation3D();
    hold->init(holdData);
    Animate3D* second = Animate3D::create(hold);
    hold->release();
    second->startWithTarget(model);

    EXPECT_EQ(first->getState(), Animate3DState::FadeOut);
    EXPECT_EQ(second->getState(), Animate3DState::FadeIn);
    EXPECT_FLOAT_EQ(second->getWeight(), 0);
    EXPECT_EQ(Animate3D::getFadeOutAnimate3D(model), first);
    EXPECT_EQ(Animate3D::getFadeInAnimate3D(model), second);
    EXPECT_EQ(Animate3D::getRunningAnimate3D(model), nullptr);

    // The first update after starting does not move the weights.
    first->update(0.05f);
    second->update(0.05f);
    EXPECT_FLOAT_EQ(second->getWeight(), 0);
    EXPECT_FLOAT_EQ(first->getWeight(), 1);

    // 0.05 s of a 1 s animation later each is half way; the bone blends them equally.
    first->update(0.1f);
    second->update(0.1f);
    EXPECT_NEAR(first->getWeight(), 0.5f, 1e-5);
    EXPECT_NEAR(second->getWeight(), 0.5f, 1e-5);
    EXPECT_NEAR(boneX(bone), (0 + 20) / 2.0f, 1e-4);

    second->update(0.2f);
    EXPECT_EQ(second->getState(), Animate3DState::Running);
    EXPECT_EQ(Animate3D::getRunningAnimate3D(model), second);
    first->update(0.2f);
    EXPECT_EQ(Animate3D::getFadeOutAnimate3D(model), nullptr);
    EXPECT_FLOAT_EQ(first->getWeight(), 0);
    second->stop();
}

TEST_F(Animation3DTest, PassedKeyFramesDispatchTheirUserInformationInOrder) {
    Node* node = Node::create();
    Animate3D* action = Animate3D::create(walkAnimation());
    ValueMap info;
    info["step"] = Value("left");
    action->setKeyFrameUserInfo(9, info);
    action->setKeyFrameUserInfo(12, info);
    action->setKeyFrameUserInfo(20, info);
    std::vector<int> frames;
    auto* listener = EventListenerCustom::create("GEAnimate3DDisplayedNotification", [&](EventCustom* event) {
        const auto* shown = static_cast<Animate3DDisplayedEventInfo*>(event->getUserData());
        EXPECT_EQ(shown->target, node);
        EXPECT_EQ(shown->userInfo->at("step").asString(), "left");
        frames.push_back(shown->frame);
    });
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    action->startWithTarget(node);
    action->update(0.2f);  // frame 6
    action->update(0.5f);  // frame 15: passes 9 and 12
    EXPECT_EQ(frames, (std::vector<int>{9, 12}));
    action->stop();
}

TEST_F(Animation3DTest, DrivenNodesAndBonesOutliveTheirRemovalWhileRunning) {
    // A driven child removed from the model while the action runs is kept by the action.
    Node* model = Node::create();
    model->retain();
    Node* hand = Node::create();
    hand->setName("hand");
    model->addChild(hand);
    Animate3D* onNodes = Animate3D::create(walkAnimation());
    onNodes->retain();
    onNodes->startWithTarget(model);
    ASSERT_EQ(onNodes->getNodeCurveCount(), 1u);
    model->removeChild(hand);
    drainPool();
    onNodes->update(0.75f);
    onNodes->stop();
    onNodes->release();
    model->release();

    // A model reloaded while it runs: the old skeleton and its bones go; the action drives the
    // new skeleton's bones from the next step on.
    SkinnedNode* skinned = SkinnedNode::create(skeletonAB());
    skinned->retain();
    Animate3D* onBones = Animate3D::create(walkAnimation());
    onBones->retain();
    onBones->startWithTarget(skinned);
    ASSERT_EQ(onBones->getBoneCurveCount(), 1u);
    skinned->replaceSkeleton(skeletonAB());
    drainPool();
    onBones->update(0.75f);
    EXPECT_EQ(onBones->getBoneCurveCount(), 1u);
    EXPECT_FLOAT_EQ(boneX(skinned->getSkeleton()->getBoneByName("B")), 10);
    onBones->stop();
    onBones->release();
    skinned->release();
}

}  // namespace
}  // namespace engine::testing
