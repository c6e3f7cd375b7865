#include "GLTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Mat4.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderHost.h"
#include "engine/renderer/RenderState.h"
#include "tests/GLRequired.h"

namespace engine::test {

namespace {

// The context is never destroyed: ending EGL at exit would unload the driver before the leak
// check runs, and memory Mesa keeps could then no longer be traced to its library.
struct Shared {
    GLContext* context = nullptr;
    std::string error;
    bool tried = false;
};

Shared& shared() {
    static Shared instance;
    return instance;
}

}  // namespace

GLContext* GLTest::sharedContext() {
    Shared& s = shared();
    if (!s.tried) {
        s.tried = true;
        // Same rasteriser threads everywhere, so results and timings compare.
        setenv("LP_NUM_THREADS", "2", 0);
        s.context = GLContext::create(kWidth, kHeight, &s.error).release();
        if (s.context)
            Configuration::getInstance()->gatherGPUInfo();
        else
            velmora::test::noteGLMissing("EGL could not start (" + s.error + ")");
    }
    return s.context;
}

const std::string& GLTest::sharedContextError() {
    sharedContext();
    return shared().error;
}

void GLTest::SetUp() {
    GLContext* ctx = sharedContext();
    if (!ctx)
        GTEST_SKIP() << "no GL context: EGL could not start (" << sharedContextError() << ")";
    if (ctx->width() != kWidth || ctx->height() != kHeight)
        ctx->resize(kWidth, kHeight);
    ctx->makeCurrent();
    ctx->bindDefaultFramebuffer();
    // The configuration goes with each director a test destroys: the next one learns the GPU
    // again (texture size limits included), as the engine does when it gets its GL view.
    Configuration::getInstance()->gatherGPUInfo();

    if (gl::hasFunction(gl::Function::bindVertexArrayOES))
        gl::bindVertexArrayOES(0);
    gl::useProgram(0);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint unit = 0; unit < 4; ++unit) {
        gl::activeTexture(GL_TEXTURE0 + unit);
        gl::bindTexture(GL_TEXTURE_2D, 0);
    }
    gl::activeTexture(GL_TEXTURE0);
    for (GLuint attribute = 0; attribute < 16; ++attribute)
        gl::disableVertexAttribArray(attribute);
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST})
        gl::disable(cap);
    gl::blendFunc(GL_ONE, GL_ZERO);
    gl::depthFunc(GL_LESS);
    gl::cullFace(GL_BACK);
    gl::frontFace(GL_CCW);
    gl::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::depthMask(GL_TRUE);
    gl::stencilMask(0xFFFFFFFF);
    gl::stencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
    gl::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl::clearColor(0, 0, 0, 0);
    gl::clearDepthf(1.0f);
    gl::clearStencil(0);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl::getError();

    RenderHost::setCurrent(nullptr);
    RenderHost* host = RenderHost::getCurrent();
    host->setRenderer(nullptr);
    // The units were reset above behind the cache's back; also resets the host's matrix stacks.
    GLStateCache::invalidateForNewContext();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
    host->loadMatrix(MatrixStackType::PROJECTION, projection);
    RenderState::finalize();
    RenderState::initialize();
    gl::resetCallCounts();
}

void GLTest::TearDown() {
    if (!sharedContext())
        return;
    // Objects a test autoreleased go now, while the context they may use is current.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    for (GLuint texture : textures_) {
        if (gl::isTexture(texture))
            GLStateCache::deleteTexture(texture);
    }
    textures_.clear();
    EXPECT_EQ(gl::getError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left pending";
}

GLuint GLTest::makeTexture(int width, int height, const std::vector<uint8_t>& rgba) {
    GLuint texture = 0;
    gl::genTextures(1, &texture);
    // Through the state cache, so that what it remembers stays true.
    GLStateCache::bindTexture2D(texture);
    gl::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures_.push_back(texture);
    return texture;
}

GLuint GLTest::makeSolidTexture(uint32_t rgba, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    return makeTexture(width, height, pixels);
}

bool colorsNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

std::string colorText(uint32_t rgba) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", rgba);
    return buffer;
}

}  // namespace engine::test
