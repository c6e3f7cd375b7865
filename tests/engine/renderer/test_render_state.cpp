/*
 * Checks how render states layer their overrides on one shared default block and how little GL
 * work a bind does. A state block records an override bit for a value that differs from the
 * default; binding a pass gathers the blocks along its parent chain, puts back what that chain
 * leaves unset and applies the rest. The default block mirrors what was last applied, so the
 * fixture first brings GL into line with it. The results are read back from GL itself, not from
 * the blocks.
 */
#include <gtest/gtest.h>

#include "GLTestFixture.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"

namespace engine::test {
namespace {

using StateBlock = RenderState::StateBlock;

TEST(RenderStateBlock, SettersMarkOnlyValuesOtherThanTheDefaults) {
    StateBlock* block = StateBlock::create();
    block->retain();
    // Zero bits mean that the value equals the default: setting blend on, or ONE and ZERO, leaves
    // no mark, so a bind treats it as never set.
    const struct {
        const char* name;
        void (*set)(StateBlock*);
        uint32_t bits;
    } cases[] = {
        {"blend off", [](StateBlock* b) { b->setBlend(false); }, StateBlock::RS_BLEND},
        {"blend on", [](StateBlock* b) { b->setBlend(true); }, 0},
        {"blend ONE, ZERO", [](StateBlock* b) { b->setBlendFunc(BlendFunc::DISABLE); }, 0},
        {"blend alpha", [](StateBlock* b) { b->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED); },
         StateBlock::RS_BLEND_FUNC},
        {"cull on", [](StateBlock* b) { b->setCullFace(true); }, StateBlock::RS_CULL_FACE},
        {"cull front", [](StateBlock* b) { b->setCullFaceSide(GL_FRONT); }, StateBlock::RS_CULL_FACE_SIDE},
        {"depth test off", [](StateBlock* b) { b->setDepthTest(false); }, StateBlock::RS_DEPTH_TEST},
        {"depth write on", [](StateBlock* b) { b->setDepthWrite(true); }, StateBlock::RS_DEPTH_WRITE},
        {"depth func LEQUAL", [](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); },
         StateBlock::RS_DEPTH_FUNC},
        {"front face CW", [](StateBlock* b) { b->setFrontFace(GL_CW); }, StateBlock::RS_FRONT_FACE},
    };
    for (const auto& c : cases) {
        // A new block for each case keeps the bits of one setter from showing up in the next.
        StateBlock* fresh = StateBlock::create();
        c.set(fresh);
        EXPECT_EQ(fresh->getOverrideBits(), c.bits) << c.name;
    }
    block->release();
}

class RenderStateTest : public GLTest {
  protected:
    // material -> technique -> pass, each a render state with a block of its own.
    void SetUp() override {
        GLTest::SetUp();
        // When the base fixture skips, the chain stays null, which is why TearDown tests each
        // pointer before releasing it.
        if (IsSkipped())
            return;
        for (RenderState*& s : chain_)
            s = new RenderState();
        // The links run from child to parent, so binding chain_[2] also reaches the blocks of the
        // technique and the material.
        chain_[1]->setParent(chain_[0]);
        chain_[2]->setParent(chain_[1]);
        // GL as the default block believes it: blending and depth test on, depth write off.
        gl::enable(GL_BLEND);
        gl::enable(GL_DEPTH_TEST);
        gl::depthMask(GL_FALSE);
    }
    void TearDown() override {
        for (RenderState* s : chain_)
            if (s)
                s->release();
        GLTest::TearDown();
    }
    RenderState* chain_[3] = {};
};

TEST_F(RenderStateTest, PassBindRestoresWhatItsChainDoesNotSet) {
    RenderState* material = chain_[0];
    RenderState* pass = chain_[2];
    material->getStateBlock()->setBlend(false);
    pass->getStateBlock()->setDepthWrite(true);
    // Blending off comes from the material two levels up and depth write from the pass itself, so
    // both checks together show that the whole chain is merged.
    pass->bind(pass);
    EXPECT_FALSE(gl::isEnabled(GL_BLEND));
    GLboolean depthWrite = GL_FALSE;
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_TRUE(depthWrite);

    // Binding the same pass again costs nothing.
    gl::resetCallCounts();
    pass->bind(pass);
    EXPECT_EQ(gl::totalCallCount(), 0u);

    // A second pass without blocks of its own puts the defaults back.
    RenderState* other = new RenderState();
    other->bind(other);
    EXPECT_TRUE(gl::isEnabled(GL_BLEND));
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_FALSE(depthWrite);
    other->release();
}

TEST_F(RenderStateTest, ThePassOverridesItsMaterial) {
    chain_[0]->getStateBlock()->setDepthFunction(GL_GREATER);
    chain_[2]->getStateBlock()->setDepthFunction(GL_LEQUAL);
    // Both ends of the chain set the depth function; the block nearest the pass must win, so
    // GL_GREATER never reaches the final state.
    chain_[2]->bind(chain_[2]);
    GLint func = 0;
    gl::getIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(StateBlock::getDefault()->getDepthFunction(), GLenum(GL_LEQUAL));
    // With 0 as the set of overrides to keep, everything recorded as changed returns to its
    // default: LEQUAL goes back to LESS and the default block ends with no bits.
    StateBlock::restore(0);
    gl::getIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(StateBlock::getDefault()->getOverrideBits(), 0u);
}

}  // namespace
}  // namespace engine::test
