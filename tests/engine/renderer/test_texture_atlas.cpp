/*
 * Exercises a texture atlas against a real GL context: editing quad slots, keeping to the
 * capacity, and drawing. The fixture gives each test a white 4 x 4 texture and an atlas with ten
 * slots. Tests write quads into slots, then either queue a batch command on the renderer or call
 * the atlas's own draw, and read pixels back. A direct draw needs a program in use with its
 * uniforms applied first, which the renderer does for queued commands. Counts of GL calls show
 * when the atlas touches GL at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "RendererTestSupport.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine::test {
namespace {

class TextureAtlasTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        // A skip in the base set-up only returns from that function, so it is checked here before
        // GL is used; both members then stay null.
        if (IsSkipped())
            return;
        texture_ = new Texture2D();
        // White leaves the vertex colour unchanged when the two are multiplied, so pixels read
        // back can be compared with the quads' own colours.
        texture_->initWithGLName(makeSolidTexture(0xFFFFFFFF), 4, 4);
        atlas_ = new TextureAtlas();
        ASSERT_TRUE(atlas_->initWithTexture(texture_, 10));
    }
    void TearDown() override {
        // Either pointer may be null after a skipped or failed set-up. Both go before the base
        // tear-down, while the GL context is still there.
        if (atlas_)
            atlas_->release();
        if (texture_)
            texture_->release();
        RendererTest::TearDown();
    }
    // Quads told apart by their x position.
    static VertexQuad quadAt(float x) { return makeQuad(x, 0, 10, 10); }
    // Reads through getQuads, which marks the atlas dirty, so do not use it ahead of a check on
    // isDirty.
    float xAt(long slot) { return atlas_->getQuads()[slot].bl.vertices.x; }

    Texture2D* texture_ = nullptr;
    TextureAtlas* atlas_ = nullptr;
};

TEST_F(TextureAtlasTest, SlotEditsKeepTheTotal) {
    VertexQuad q = quadAt(9);
    // Writing a slot past the total raises the total to that slot plus one, so slot 9 in an empty
    // atlas gives 10.
    atlas_->updateQuad(&q, 9);
    EXPECT_EQ(atlas_->getTotalQuads(), 10);

    atlas_->removeAllQuads();
    for (float x : {1.0f, 2.0f, 3.0f}) {
        VertexQuad v = quadAt(x);
        // The current total is the first free slot, so this appends.
        atlas_->updateQuad(&v, atlas_->getTotalQuads());
    }
    VertexQuad first = quadAt(0);
    // Inserting at the front moves the three others up by one, leaving x values 0, 1, 2, 3 in slot
    // order.
    atlas_->insertQuad(&first, 0);
    EXPECT_EQ(atlas_->getTotalQuads(), 4);
    for (long slot = 0; slot < 4; ++slot)
        EXPECT_EQ(xAt(slot), static_cast<float>(slot));
    // The later quads move down in order: slot 1 now holds 2, where filling the gap with the last
    // quad would have left 3.
    atlas_->removeQuadAtIndex(1);
    EXPECT_EQ(atlas_->getTotalQuads(), 3);
    EXPECT_EQ(xAt(1), 2.0f);

    ASSERT_TRUE(atlas_->resizeCapacity(2));
    EXPECT_EQ(atlas_->getTotalQuads(), 2) << "a smaller capacity cuts the total";
    EXPECT_EQ(atlas_->getDescription(), "<TextureAtlas | totalQuads = 2>");
}

TEST_F(TextureAtlasTest, CapacityIsChecked) {
    // Refused edits are reported in the log, so the output is captured until all of them have run.
    testing::internal::CaptureStdout();
    VertexQuad q = quadAt(0);
    // The slots run from 0 to 9, so 10 is the first one outside.
    atlas_->updateQuad(&q, 10);
    atlas_->removeQuadAtIndex(0);
    EXPECT_FALSE(atlas_->increaseTotalQuadsWith(11));
    // Exactly filling the atlas is allowed; the insert that follows then finds no room and leaves
    // the total at 10.
    atlas_->increaseTotalQuadsWith(10);
    atlas_->insertQuad(&q, 0);
    EXPECT_EQ(atlas_->getTotalQuads(), 10);
    // Four vertices a quad make 16384 quads use 65536 vertices, with 65535 as the last index, the
    // largest that 16 bits hold.
    EXPECT_FALSE(atlas_->resizeCapacity(TextureAtlas::MAX_QUADS + 1)) << "16-bit indices stop at 16384 quads";
    EXPECT_EQ(atlas_->getCapacity(), 10);
    TextureAtlas* tooBig = new TextureAtlas();
    EXPECT_FALSE(tooBig->initWithTexture(texture_, TextureAtlas::MAX_QUADS + 1));
    tooBig->release();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("refused"), std::string::npos);
}

TEST_F(TextureAtlasTest, DrawsItsQuadsInOneCall) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR);
    for (int i = 0; i < 3; ++i) {
        // Quads 20 wide placed every 30 pixels leave gaps of 10, so x = 25 must keep the
        // background.
        VertexQuad q = makeQuad(30.0f * i, 0, 20, 20, Color4B(0, 200, 100, 255));
        atlas_->updateQuad(&q, i);
    }
    BatchCommand batch;
    batch.init(0, program, BlendFunc::DISABLE, atlas_, Mat4::IDENTITY, 0);
    renderer_->addCommand(&batch);
    renderer_->clearDrawStats();
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 1);
    // Each quad is two triangles of three vertices, so three quads count 18 in a single batch.
    EXPECT_EQ(renderer_->getDrawnVertices(), 18);
    for (int i = 0; i < 3; ++i)
        EXPECT_PIXEL_NEAR(pixel(30 * i + 10, 10), 0x00C864FFu, 1) << "quad " << i;
    EXPECT_PIXEL_NEAR(pixel(25, 10), 0x00000000u, 0);
    // Drawing sent the quads to GL, which clears the flag.
    EXPECT_FALSE(atlas_->isDirty());

    // Nothing to draw: no GL call and nothing counted; getQuads alone marks the atlas dirty.
    gl::resetCallCounts();
    atlas_->drawNumberOfQuads(0, 0);
    atlas_->removeAllQuads();
    atlas_->drawQuads();
    EXPECT_EQ(gl::totalCallCount(), 0u);
    atlas_->getQuads();
    EXPECT_TRUE(atlas_->isDirty());
}

// The GL buffers are made at the first draw: an atlas only laid out (a template's label, a list row
// never shown) calls no GL at all, and one grown after a draw draws its new slots.
TEST_F(TextureAtlasTest, BuffersAreMadeAtTheFirstDrawAndFollowTheCapacity) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR);
    gl::resetCallCounts();
    TextureAtlas* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture_, 4));
    VertexQuad red = makeQuad(0, 0, 20, 20, Color4B(255, 0, 0, 255));
    atlas->updateQuad(&red, 0);
    ASSERT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(gl::totalCallCount(), 0u) << "GL was called before the atlas was drawn";

    // No renderer command sets up state for a direct draw, so the program and its matrix are put
    // in place by hand.
    program->use();
    program->applyBuiltinUniforms(Mat4::IDENTITY);
    atlas->drawQuads();
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0xFF0000FFu, 1);
    // The buffers now exist for eight slots, so this growth has to reach them as well; slot 30
    // would lie outside the old ones.
    ASSERT_TRUE(atlas->resizeCapacity(40));
    VertexQuad green = makeQuad(100, 100, 20, 20, Color4B(0, 255, 0, 255));
    atlas->updateQuad(&green, 30);
    atlas->drawQuads();
    EXPECT_PIXEL_NEAR(pixel(110, 110), 0x00FF00FFu, 1) << "a slot past the first capacity";
    atlas->release();
}

TEST_F(TextureAtlasTest, DrawsWithoutVertexArrayObjectsToo) {
    // The setting is shared by the whole process. It is off from before the atlas is made until
    // after its release, so buffers are created, drawn and freed on the same path, and then it
    // goes back on for later tests.
    Configuration::getInstance()->setSupportsShareableVAO(false);
    TextureAtlas* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture_, 2));
    VertexQuad q = makeQuad(100, 100, 20, 20, Color4B(255, 0, 0, 255));
    atlas->updateQuad(&q, 0);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_TEXTURE_COLOR);
    program->use();
    program->applyBuiltinUniforms(Mat4::IDENTITY);
    atlas->drawQuads();
    atlas->release();
    Configuration::getInstance()->setSupportsShareableVAO(true);
    EXPECT_PIXEL_NEAR(pixel(110, 110), 0xFF0000FFu, 1);
}

}  // namespace
}  // namespace engine::test
