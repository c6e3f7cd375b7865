/*
 * Loads a small layout with one skeleton and four bones and checks what the readers make of the
 * Length and BlendFunc entries. Values go from the XML text through the readers into the nodes,
 * which are then found by child name or through the skeleton's bone registry.
 */
#include <gtest/gtest.h>

#include "engine/layouts/timeline/SkeletonNode.h"
#include "engine/layouts/timeline/SkeletonNodeReaders.h"
#include "tests/engine/layouts/LayoutTestSupport.h"

namespace engine::testing {

namespace {

using authoring::timeline::BoneNode;
using authoring::timeline::SkeletonNode;

class SkeletonReaderTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // Must precede load(), which finds the readers for the two skeleton ctypes among those
        // registered.
        authoring::registerSkeletonReaders();
    }
};

TEST_F(SkeletonReaderTest, LengthAndBlendComeFromTheTable) {
    Node* root = load(R"(<ObjectData Name="root"><Children>
        <AbstractNodeData ctype="SkeletonNodeObjectData" Name="skeleton" Length="30.7"><Children>
          <AbstractNodeData ctype="BoneNodeObjectData" Name="plain"/>
          <AbstractNodeData ctype="BoneNodeObjectData" Name="dst" Length="12"><BlendFunc Dst="772"/></AbstractNodeData>
          <AbstractNodeData ctype="BoneNodeObjectData" Name="long" Length="1e30"/>
          <AbstractNodeData ctype="BoneNodeObjectData" Name="short" Length="-3e38"/>
        </Children></AbstractNodeData>
      </Children></ObjectData>)");
    ASSERT_NE(root, nullptr);
    // The cast also proves that the ctype chose the right class; another node type would give null
    // and end the test here.
    auto* skeleton = dynamic_cast<SkeletonNode*>(root->getChildByName("skeleton"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getDebugDrawLength(), 30.0f);
    auto* plain = dynamic_cast<BoneNode*>(skeleton->getChildByName("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDebugDrawLength(), 0.0f) << "no Length reads 0, not the bone's own 50";
    // Without a BlendFunc element the pair is 1 and 771; the next bone overrides Dst alone with
    // 772.
    EXPECT_EQ(plain->getBlendFunc().src, 1u);
    EXPECT_EQ(plain->getBlendFunc().dst, 771u);
    auto* dst = dynamic_cast<BoneNode*>(skeleton->getChildByName("dst"));
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->getBlendFunc().dst, 772u);
    EXPECT_EQ(dst->getDebugDrawLength(), 12.0f);
    EXPECT_EQ(skeleton->getBoneNode("dst"), dst) << "loaded bones join the skeleton's registry";
    // Lengths past the whole-number field are clamped to it, not converted out of range.
    EXPECT_EQ(skeleton->getBoneNode("long")->getDebugDrawLength(), 2147483648.0f);
    // The lower limit, -2^31, is exact as a float. The upper one, 2147483647, is not and rounds to
    // 2147483648, which is why the two expected values differ only in sign.
    EXPECT_EQ(skeleton->getBoneNode("short")->getDebugDrawLength(), -2147483648.0f);
}

}  // namespace

}  // namespace engine::testing
