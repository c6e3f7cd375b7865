#include <gtest/gtest.h>

#include <string>

#include "GLTestFixture.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"

namespace engine::test {
namespace {

using GLContextTest = GLTest;

TEST_F(GLContextTest, DefaultFramebufferIsOurRgba8DepthStencilFbo) {
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), context().framebuffer());
    EXPECT_NE(context().framebuffer(), 0u) << "an FBO of our own plays the default frame buffer";
    GLint bits[6] = {};
    const GLenum names[] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                            GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    const GLint expected[] = {8, 8, 8, 8, 24, 8};
    for (int i = 0; i < 6; ++i) {
        gl::getIntegerv(names[i], &bits[i]);
        EXPECT_EQ(bits[i], expected[i]) << "channel " << i;
    }
}

TEST_F(GLContextTest, ClearReadsBackAndCallsAreCounted) {
    gl::resetCallCounts();
    gl::clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl::clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl::callCount(gl::Function::clear), 1u);
    EXPECT_EQ(gl::callCount(gl::Function::clearColor), 1u);
    EXPECT_PIXEL_NEAR(pixel(10, 10), 0xFF0000FFu, 0);
    EXPECT_PIXEL_NEAR(pixel(255, 255), 0xFF0000FFu, 0);
}

TEST_F(GLContextTest, ExtensionEntryPointsComeFromTheTable) {
    EXPECT_TRUE(gl::hasFunction(gl::Function::bindVertexArrayOES));
    EXPECT_TRUE(gl::hasFunction(gl::Function::mapBufferOES));
    EXPECT_STREQ(gl::functionName(gl::Function::drawElements), "glDrawElements");
}

}  // namespace
}  // namespace engine::test
