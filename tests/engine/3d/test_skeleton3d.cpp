// Skeletons: bone order from the records, blending of animation values into local matrices, the
// skin's matrix palette and its refusals, and a node that follows a bone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/3d/Bundle3DData.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/core/Vec4.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

using Skeleton3DTest = SceneTest;

std::unique_ptr<NodeData> boneNode(const std::string& id, const Mat4& transform = Mat4::IDENTITY) {
    auto record = std::make_unique<NodeData>();
    record->id = id;
    record->transform = transform;
    return record;
}

Mat4 translated(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Root A (translate 1, 2, 3) with children B and C.
std::vector<std::unique_ptr<NodeData>> treeABC() {
    std::vector<std::unique_ptr<NodeData>> records;
    records.push_back(boneNode("A", translated(1, 2, 3)));
    records[0]->children.push_back(boneNode("B", translated(0, 1, 0)));
    records[0]->children.push_back(boneNode("C"));
    return records;
}

void expectRow(const Vec4& row, float x, float y, float z, float w) {
    EXPECT_NEAR(row.x, x, 1e-5);
    EXPECT_NEAR(row.y, y, 1e-5);
    EXPECT_NEAR(row.z, z, 1e-5);
    EXPECT_NEAR(row.w, w, 1e-5);
}

TEST_F(Skeleton3DTest, BonesFollowTheirDescendantsAndRootsKeepRecordOrder) {
    auto records = treeABC();
    records.push_back(boneNode("D"));
    Skeleton3D* skeleton = Skeleton3D::create(records);
    ASSERT_EQ(skeleton->getBoneCount(), 4u);
    EXPECT_EQ(skeleton->getBoneByIndex(0)->getName(), "B");
    EXPECT_EQ(skeleton->getBoneByIndex(1)->getName(), "C");
    EXPECT_EQ(skeleton->getBoneByIndex(2)->getName(), "A");
    EXPECT_EQ(skeleton->getBoneByIndex(3)->getName(), "D");
    ASSERT_EQ(skeleton->getRootCount(), 2u);
    EXPECT_EQ(skeleton->getRootBone(0)->getName(), "A");
    EXPECT_EQ(skeleton->getBoneByName("B")->getParentBone(), skeleton->getRootBone(0));
    EXPECT_EQ(skeleton->getBoneByName("nope"), nullptr);

    // Rest poses are the starting local matrices; world = parent world x local.
    skeleton->updateBoneMatrix();
    const Mat4& worldB = skeleton->getBoneByName("B")->getWorldMat();
    EXPECT_FLOAT_EQ(worldB.m[12], 1);
    EXPECT_FLOAT_EQ(worldB.m[13], 3);
    EXPECT_FLOAT_EQ(worldB.m[14], 3);

    Skeleton3D* empty = Skeleton3D::create({});
    empty->updateBoneMatrix();
    EXPECT_EQ(empty->getBoneCount(), 0u);
}

TEST_F(Skeleton3DTest, PaletteHoldsThreeRowsOfWorldTimesInverseBindPose) {
    Skeleton3D* skeleton = Skeleton3D::create(treeABC());
    MeshSkin* skin = MeshSkin::create(skeleton, {"A", "C"}, {translated(-1, 0, 0), Mat4::IDENTITY});
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getMatrixPaletteSize(), 6);
    skeleton->updateBoneMatrix();
    const Vec4* palette = skin->getMatrixPalette();
    expectRow(palette[0], 1, 0, 0, 0);
    expectRow(palette[1], 0, 1, 0, 2);
    expectRow(palette[2], 0, 0, 1, 3);
    // C sits at A's place with an identity inverse bind pose.
    expectRow(palette[3], 1, 0, 0, 1);
    expectRow(palette[4], 0, 1, 0, 2);
    expectRow(palette[5], 0, 0, 1, 3);

    EXPECT_FLOAT_EQ(skin->getInvBindPose(skeleton->getBoneByName("A")).m[12], -1);
    EXPECT_EQ(skin->getInvBindPose(skeleton->getBoneByName("B")), Mat4::IDENTITY);
}

TEST_F(Skeleton3DTest, SkinsThatCannotDrawCorrectlyAreRefused) {
    std::vector<std::unique_ptr<NodeData>> records;
    std::vector<std::string> names;
    for (int i = 0; i < 61; ++i) {
        names.push_back("bone" + std::to_string(i));
        records.push_back(boneNode(names.back()));
    }
    Skeleton3D* skeleton = Skeleton3D::create(records);

    // A missing name would shift every later bone's palette rows.
    EXPECT_EQ(MeshSkin::create(skeleton, {"bone0", "missing", "bone1"}, {}), nullptr);
    // The skinning programs hold 60 bones.
    EXPECT_EQ(MeshSkin::create(skeleton, names, std::vector<Mat4>(61)), nullptr);
    names.pop_back();
    MeshSkin* full = MeshSkin::create(skeleton, names, {});
    ASSERT_NE(full, nullptr);
    // A short list of inverse bind poses counts as identities past its end.
    skeleton->updateBoneMatrix();
    expectRow(full->getMatrixPalette()[59 * 3], 1, 0, 0, 0);
}

TEST_F(Skeleton3DTest, BlendingOneStateTakesItAsItStands) {
    Bone3D* bone = Bone3D::create("b");
    const float trans[] = {1, 2, 3};
    const float rot[] = {0, 0, 0, 1};
    const float scale[] = {2, 2, 2};
    int source = 0;
    bone->setAnimationValue(trans, rot, scale, &source, 0.3f);
    // The same source overwrites its state instead of adding a second one.
    bone->setAnimationValue(trans, nullptr, nullptr, &source, 0.3f);
    EXPECT_EQ(bone->getBlendStateCount(), 1u);
    bone->updateLocalMat();
    const Mat4& local = bone->getLocalMat();
    EXPECT_FLOAT_EQ(local.m[0], 2);
    EXPECT_FLOAT_EQ(local.m[12], 1);
    EXPECT_FLOAT_EQ(local.m[14], 3);
    EXPECT_EQ(bone->getBlendStateCount(), 0u);
}

TEST_F(Skeleton3DTest, BlendingTwoStatesAveragesAndFlipsOppositeRotations) {
    Bone3D* bone = Bone3D::create("b");
    const float s = std::sqrt(0.5f);
    // A quarter turn about z, given once as q and once as -q: the same rotation.
    const float rotA[] = {0, 0, s, s};
    const float rotB[] = {0, 0, -s, -s};
    const float transA[] = {2, 0, 0};
    const float transB[] = {4, 0, 0};
    const float scaleA[] = {1, 1, 1};
    const float scaleB[] = {3, 3, 3};
    int first = 0;
    int second = 0;
    bone->setAnimationValue(transA, rotA, scaleA, &first, 1.0f);
    bone->setAnimationValue(transB, rotB, scaleB, &second, 1.0f);
    bone->updateLocalMat();
    const Mat4& local = bone->getLocalMat();
    // x axis -> 2 x the y axis: the turn survives the averaging and the scale is 2.
    EXPECT_NEAR(local.m[0], 0, 1e-5);
    EXPECT_NEAR(local.m[1], 2, 1e-5);
    EXPECT_NEAR(local.m[12], 3, 1e-5);
}

TEST_F(Skeleton3DTest, ZeroWeightsKeepTheLastPoseInsteadOfNaN) {
    Bone3D* bone = Bone3D::create("b");
    bone->setOriPose(translated(5, 0, 0));
    bone->resetPose();
    const float trans[] = {1, 2, 3};
    int a = 0;
    int b = 0;
    bone->setAnimationValue(trans, nullptr, nullptr, &a, 0.0f);
    bone->setAnimationValue(trans, nullptr, nullptr, &b, 0.0f);
    bone->updateLocalMat();
    for (float v : bone->getLocalMat().m)
        EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[12], 5);
    EXPECT_FLOAT_EQ(bone->getLocalMat().m[0], 1);
    EXPECT_EQ(bone->getBlendStateCount(), 0u);
}

TEST_F(Skeleton3DTest, AttachNodeFollowsItsBoneEveryFrame) {
    Skeleton3D* skeleton = Skeleton3D::create(treeABC());
    Bone3D* bone = skeleton->getBoneByName("B");
    Node* model = Node::create();
    AttachNode* attach = AttachNode::create(bone);
    model->addChild(attach);
    attach->setPosition3D(Vec3(0, 0, 1));

    skeleton->updateBoneMatrix();
    Mat4 world = attach->getNodeToWorldTransform();
    EXPECT_FLOAT_EQ(world.m[12], 1);
    EXPECT_FLOAT_EQ(world.m[13], 3);
    EXPECT_FLOAT_EQ(world.m[14], 4);

    // The bone moves; the node's own position does not.
    const float trans[] = {0, 10, 0};
    bone->setAnimationValue(trans, nullptr, nullptr, nullptr, 1.0f);
    skeleton->updateBoneMatrix();
    world = attach->getNodeToWorldTransform();
    EXPECT_FLOAT_EQ(world.m[13], 12);
    const Mat4 back = attach->getWorldToNodeTransform();
    // The parent sits at the origin, so going back is bone world x local.
    EXPECT_FLOAT_EQ(back.m[13], 12);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// A chain of bones "b0" <- "b1" <- ... of the given number of levels below the root.
std::vector<std::unique_ptr<NodeData>> chainOf(int levels) {
    std::vector<std::unique_ptr<NodeData>> records;
    records.push_back(boneNode("b0"));
    NodeData* at = records[0].get();
    for (int i = 1; i <= levels; ++i) {
        at->children.push_back(boneNode("b" + std::to_string(i), translated(0, 1, 0)));
        at = at->children.back().get();
    }
    return records;
}

TEST_F(Skeleton3DTest, BoneTreesDeeperThanTheLimitAreRefusedWithoutRecursion) {
    // At the limit the skeleton is built and its last bone found by name.
    auto deepest = chainOf(Skeleton3D::kMaxBoneDepth);
    Skeleton3D* skeleton = Skeleton3D::create(deepest);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getBoneCount(), static_cast<size_t>(Skeleton3D::kMaxBoneDepth) + 1);
    Bone3D* last = skeleton->getBoneByName("b" + std::to_string(Skeleton3D::kMaxBoneDepth));
    ASSERT_NE(last, nullptr);
    skeleton->updateBoneMatrix();
    EXPECT_FLOAT_EQ(last->getWorldMat().m[13], static_cast<float>(Skeleton3D::kMaxBoneDepth));

    // One level more is refused; a 100,000-level chain of records is refused and freed without
    // exhausting the stack.
    EXPECT_EQ(Skeleton3D::create(chainOf(Skeleton3D::kMaxBoneDepth + 1)), nullptr);
    auto huge = chainOf(100000);
    EXPECT_EQ(Skeleton3D::create(huge), nullptr);
}

TEST_F(Skeleton3DTest, LogLinesShowBoneNamesFromFilesEscaped) {
    std::vector<std::unique_ptr<NodeData>> records;
    records.push_back(boneNode("A"));
    Skeleton3D* skeleton = Skeleton3D::create(records);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MeshSkin::create(skeleton, {"\x1b[2J\"\xff\n"}, {}), nullptr);
    const std::string line = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(line.find("\\x1b[2J\\x22\\xff\\x0a"), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(line.find('\xff'), std::string::npos);
}

}  // namespace
}  // namespace engine::testing
