/*
 * Checks that GLStateCache passes a state change on to GL only when it differs from what it
 * recorded, by counting the GL calls that get through. The records hold only while all changes go
 * through the cache. After direct GL calls, or in a new context, they have to be dropped with
 * invalidate() or invalidateForNewContext(), which the last two tests cover.
 */
#include <gtest/gtest.h>

#include "GLTestFixture.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"

namespace engine::test {
namespace {

using GLStateCacheTest = GLTest;
using gl::Function;

TEST_F(GLStateCacheTest, RepeatedCallsReachGLOnce) {
    GLStateCache::useProgram(0);
    GLStateCache::useProgram(0);
    EXPECT_EQ(gl::callCount(Function::useProgram), 1u);

    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(gl::callCount(Function::disable), 1u) << "(ONE, ZERO) disables blending once";
    EXPECT_EQ(gl::callCount(Function::blendFunc), 0u);
    // Blending was off, so this takes two calls: one to enable it and one to set the factors.
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl::callCount(Function::enable), 1u);
    EXPECT_EQ(gl::callCount(Function::blendFunc), 1u);
    EXPECT_TRUE(RenderState::StateBlock::getDefault()->isBlend()) << "mirrored in the default block";

    GLuint textures[2] = {makeSolidTexture(0xFF0000FF), makeSolidTexture(0x00FF00FF)};
    // Making the textures calls GL as well, so the counts start again from zero.
    gl::resetCallCounts();
    GLStateCache::bindTexture2DN(1, textures[0]);
    // Another name on the same unit needs a bind but no change of unit. The repeat after it needs
    // neither.
    GLStateCache::bindTexture2DN(1, textures[1]);
    GLStateCache::bindTexture2DN(1, textures[1]);
    EXPECT_EQ(gl::callCount(Function::activeTexture), 1u) << "unit 1 made active once";
    EXPECT_EQ(gl::callCount(Function::bindTexture), 2u);

    // A deleted texture is forgotten, so binding its name again reaches GL.
    GLStateCache::bindTexture2D(textures[0]);
    // GL may hand a deleted name out again for a new texture. A record left behind would make the
    // cache skip the bind that the new texture needs.
    GLStateCache::deleteTexture(textures[0]);
    gl::resetCallCounts();
    GLStateCache::bindTexture2D(textures[0]);
    EXPECT_EQ(gl::callCount(Function::bindTexture), 1u);
    GLStateCache::bindTexture2D(0);
}

// Each bit stands for one attribute location, and each step starts from the mask the one before it
// left. Going from 7 to 1 clears bits 1 and 2, hence two disables, and the last step leaves
// everything off.
TEST_F(GLStateCacheTest, VertexAttributeMaskChangesOnlyWhatDiffers) {
    const struct {
        uint32_t mask;
        uint64_t enables, disables;
    } steps[] = {{3, 2, 0}, {7, 1, 0}, {1, 0, 2}, {1, 0, 0}, {0, 0, 1}};
    for (const auto& s : steps) {
        gl::resetCallCounts();
        GLStateCache::enableVertexAttribs(s.mask);
        EXPECT_EQ(gl::callCount(Function::enableVertexAttribArray), s.enables) << "mask " << s.mask;
        EXPECT_EQ(gl::callCount(Function::disableVertexAttribArray), s.disables) << "mask " << s.mask;
    }
}

TEST_F(GLStateCacheTest, VertexArraysOnlyWhenTheConfigurationHasThem) {
    GLuint vao = 0;
    gl::genVertexArraysOES(1, &vao);
    Configuration::getInstance()->setSupportsShareableVAO(false);
    gl::resetCallCounts();
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(gl::callCount(Function::bindVertexArrayOES), 0u);
    Configuration::getInstance()->setSupportsShareableVAO(true);
    // The bind made without support must not have been recorded. If it had been, this one would
    // look like a repeat and the count would stay at zero.
    GLStateCache::bindVAO(vao);
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(gl::callCount(Function::bindVertexArrayOES), 1u);
    // Unbound before it is deleted, so that the cache does not go on recording a name that no
    // longer exists.
    GLStateCache::bindVAO(0);
    gl::deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, InvalidateForgetsEverything) {
    GLStateCache::useProgram(0);
    GLStateCache::blendFunc(GL_ONE, GL_ONE);
    // Without this the two calls below would repeat recorded values, and neither would reach GL.
    GLStateCache::invalidate();
    gl::resetCallCounts();
    GLStateCache::useProgram(0);
    GLStateCache::blendFunc(GL_ONE, GL_ONE);
    EXPECT_EQ(gl::callCount(Function::useProgram), 1u);
    EXPECT_EQ(gl::callCount(Function::blendFunc), 1u);
}

// A context made anew has unit 0 active whatever the cache recorded for the last one: a texture
// bound for another unit must still land there.
TEST_F(GLStateCacheTest, ANewContextsTexturesLandOnTheirUnits) {
    const GLuint texture = makeSolidTexture(0xFF0000FF);
    GLStateCache::activeTexture(GL_TEXTURE2);
    // Called directly, so the cache goes on believing that unit 2 is active.
    gl::activeTexture(GL_TEXTURE0);  // what the new context starts with
    GLStateCache::invalidateForNewContext();
    // A cache that trusted its old record would skip the change of unit and bind the texture on
    // unit 0.
    GLStateCache::bindTexture2DN(2, texture);
    GLint unit = 0, bound = 0;
    gl::getIntegerv(GL_ACTIVE_TEXTURE, &unit);
    gl::getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unit, GL_TEXTURE2);
    EXPECT_EQ(static_cast<GLuint>(bound), texture) << "bound on unit 2";
    GLStateCache::bindTexture2DN(2, 0);
    GLStateCache::activeTexture(GL_TEXTURE0);
}

}  // namespace
}  // namespace engine::test
