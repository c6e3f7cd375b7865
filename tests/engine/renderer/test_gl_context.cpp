/*
 * Checks the GL layer under the renderer: the test context and its frame buffer, the function
 * table with its call counters, and GEES2Renderer, which builds a drawing surface on a context
 * lent to it. The surface tests create a renderer, inspect whatever frame buffer it leaves bound,
 * and destroy it to see that the context gets its own attachments back. They use the same context,
 * so one renderer is destroyed before the next is created within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GLTestFixture.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GEES2Renderer.h"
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
    // In the order of the names above; the loop pairs the two arrays by index.
    const GLint expected[] = {8, 8, 8, 8, 24, 8};
    for (int i = 0; i < 6; ++i) {
        gl::getIntegerv(names[i], &bits[i]);
        EXPECT_EQ(bits[i], expected[i]) << "channel " << i;
    }
}

TEST_F(GLContextTest, ClearReadsBackAndCallsAreCounted) {
    // The fixture's set-up makes GL calls too, so the counters start from zero here.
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
    // The table's entries leave out the gl prefix, but the reported name carries it.
    EXPECT_STREQ(gl::functionName(gl::Function::drawElements), "glDrawElements");
}

// What the bound frame buffer has attached for depth and stencil, and their bits.
struct DepthStencil {
    // GL_NONE is what GL itself reports for an empty attachment point, so the defaults describe a
    // frame buffer with neither buffer.
    GLint depthObject = GL_NONE;
    GLint stencilObject = GL_NONE;
    GLint depthBits = 0;
    GLint stencilBits = 0;
};

DepthStencil boundDepthStencil() {
    DepthStencil found;
    // The object type is the query that is valid even when nothing is attached, so this works for
    // each of the formats without raising a GL error.
    gl::getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &found.depthObject);
    gl::getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &found.stencilObject);
    gl::getIntegerv(GL_DEPTH_BITS, &found.depthBits);
    gl::getIntegerv(GL_STENCIL_BITS, &found.stencilBits);
    return found;
}

GLuint boundFramebuffer() {
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

using SurfaceRendererTest = GLTest;

// Each depth format gives its own attachments, before and after a resize, and the lent context
// gets its own depth-stencil buffer back when the renderer goes.
TEST_F(SurfaceRendererTest, DepthFormatChoosesTheAttachments) {
    struct Case {
        GLenum format;
        GLint object;  // of the depth attachment
        GLint stencilObject;
        GLint depthBits;
        GLint stencilBits;
    };
    const Case cases[] = {
        {GEES2Renderer::kDepthNone, GL_NONE, GL_NONE, 0, 0},
        {GEES2Renderer::kDepth16, GL_RENDERBUFFER, GL_NONE, 16, 0},
        {GEES2Renderer::kDepth24Stencil8, GL_RENDERBUFFER, GL_RENDERBUFFER, 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GEES2Renderer::Format format;
        format.depthFormat = c.format;
        auto renderer = GEES2Renderer::createWithContext(&context(), 64, 32, format);
        ASSERT_NE(renderer, nullptr);
        // The first pass checks the surface as created, 64 x 32; the second resizes it to 96 x 48
        // and expects the same attachments and bit depths.
        for (int size : {32, 48}) {
            if (size != 32) {
                ASSERT_TRUE(renderer->resizeFromLayer(size * 2, size)) << "complete after a resize";
            }
            EXPECT_EQ(renderer->backingSize(), Size(static_cast<float>(size * 2), static_cast<float>(size)));
            // The renderer leaves its own frame buffer bound, which is what the status and
            // attachment queries below rely on.
            EXPECT_EQ(boundFramebuffer(), renderer->defaultFrameBuffer());
            EXPECT_EQ(gl::checkFramebufferStatus(GL_FRAMEBUFFER),
                      static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            DepthStencil found = boundDepthStencil();
            EXPECT_EQ(found.depthObject, c.object);
            EXPECT_EQ(found.stencilObject, c.stencilObject);
            EXPECT_EQ(found.depthBits, c.depthBits);
            EXPECT_EQ(found.stencilBits, c.stencilBits);
        }
        EXPECT_EQ(renderer->depthBuffer() != 0, c.format != GEES2Renderer::kDepthNone)
            << "no depth buffer is ever made for format 0";
        // Read before the renderer goes, so an error here belongs to its creation, the resize or
        // the queries above.
        EXPECT_EQ(gl::getError(), static_cast<GLenum>(GL_NO_ERROR));
        // Destroying the renderer is the step under test: the queries after it must see the
        // context's own buffers, also after the formats without a stencil.
        renderer.reset();
        DepthStencil restored = boundDepthStencil();
        EXPECT_EQ(restored.depthBits, 24) << "the context's own buffer is back";
        EXPECT_EQ(restored.stencilBits, 8);
    }
}

// Multisampling draws into a frame buffer of its own whose sample count is capped by GL: asking
// for more samples than GL allows still gives a complete frame buffer, with the maximum.
TEST_F(SurfaceRendererTest, MultisampleCountIsClampedToTheGLMaximum) {
    // Comes before the query for the maximum, which belongs to the same extension family and would
    // be a GL error where that is not offered.
    if (!gl::hasFunction(gl::Function::renderbufferStorageMultisampleEXT)) {
        GTEST_SKIP() << "no multisample render-buffer storage";
    }
    GLint maxSamples = 0;
    gl::getIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    ASSERT_GT(maxSamples, 0);
    GEES2Renderer::Format format;
    format.multiSampling = true;
    format.numberOfSamples = 8;
    auto renderer = GEES2Renderer::createWithContext(&context(), 64, 32, format);
    ASSERT_NE(renderer, nullptr) << "complete with " << maxSamples << " samples at most";
    // With a GL maximum of 4 the result is 4; with 16 it stays at the 8 asked for.
    EXPECT_EQ(renderer->samplesToUse(), std::min(8u, static_cast<unsigned>(maxSamples)));
    EXPECT_NE(renderer->msaaFrameBuffer(), 0u);
    EXPECT_NE(renderer->msaaColorBuffer(), 0u);
    // The multisample buffer, not the plain one, must be bound after creation, or drawing would
    // bypass it.
    EXPECT_EQ(boundFramebuffer(), renderer->msaaFrameBuffer()) << "drawing goes to the multisample buffer";
    EXPECT_EQ(boundDepthStencil().stencilBits, 8) << "its depth and stencil are multisampled with it";
    EXPECT_TRUE(renderer->resizeFromLayer(80, 40)) << "a resize with a depth buffer stays complete";
    EXPECT_NE(renderer->msaaColorBuffer(), 0u);
    EXPECT_EQ(gl::getError(), static_cast<GLenum>(GL_NO_ERROR));
    // Hands the context back before the next renderer borrows it.
    renderer.reset();

    auto tall = GEES2Renderer::createWithContext(&context(), 640, 1136);
    ASSERT_NE(tall, nullptr);
    const std::string description = tall->description();
    // The description ends with the size; the last nine characters are exactly "640x1136>".
    EXPECT_EQ(description.substr(description.size() - 9), "640x1136>") << description;
}

// A GL error found while the surface is set up is a line of the engine log (standard output),
// not of standard error.
TEST_F(SurfaceRendererTest, GLErrorsAreLinesOfTheEngineLog) {
    // A GL error flag stays set until someone reads it, so this one waits for the check that the
    // renderer makes during its set-up.
    gl::bindTexture(GL_TEXTURE_2D + 1, 0);  // GL_INVALID_ENUM, still pending at set-up
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Only the creation runs while output is captured, so the text compared below comes from the
    // set-up alone.
    auto renderer = GEES2Renderer::createWithContext(&context(), 64, 32);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Asserted only after both captures have ended, so a failure here does not leave the output
    // streams redirected.
    ASSERT_NE(renderer, nullptr);
    // 0x0500 is GL_INVALID_ENUM, the error raised above. The line must be the first thing logged,
    // as rfind at position 0 matches only at the start.
    EXPECT_EQ(out.rfind("OpenGL error 0x0500 in GEES2Renderer::init ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "the line's own newline and the log's";
    EXPECT_EQ(err.find("OpenGL error"), std::string::npos) << err;
}

}  // namespace
}  // namespace engine::test
