#include "engine/renderer/FrameBuffer.h"

#include <new>
#include <set>

#include "engine/platform/GLFunctions.h"

namespace engine::experimental {

namespace {
std::set<FrameBuffer*>& liveFrameBuffers() {
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}
FrameBuffer* defaultFrameBuffer = nullptr;
}  // namespace

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view) {
    if (defaultFrameBuffer)
        return defaultFrameBuffer;
    if (!view)
        return nullptr;
    FrameBuffer* fb = new (std::nothrow) FrameBuffer();
    if (!fb)
        return nullptr;
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    fb->fbo_ = static_cast<GLuint>(bound);
    fb->isDefault_ = true;
    fb->autorelease();
    defaultFrameBuffer = fb;
    return fb;
}

void FrameBuffer::clearAllFBOs() {
    for (FrameBuffer* fb : liveFrameBuffers())
        fb->clearFBO();
}

FrameBuffer::FrameBuffer() {
    liveFrameBuffers().insert(this);
}

FrameBuffer::~FrameBuffer() {
    // The default frame buffer wraps a framebuffer it does not own.
    if (!isDefault_ && fbo_)
        gl::deleteFramebuffers(1, &fbo_);
    liveFrameBuffers().erase(this);
    if (defaultFrameBuffer == this)
        defaultFrameBuffer = nullptr;
}

void FrameBuffer::applyFBO() {
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    previousFBO_ = static_cast<GLuint>(bound);
    gl::bindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void FrameBuffer::restoreFBO() {
    gl::bindFramebuffer(GL_FRAMEBUFFER, previousFBO_);
}

void FrameBuffer::clearFBO() {
    applyFBO();
    gl::clearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    gl::clearDepthf(clearDepth_);
    gl::clearStencil(clearStencil_);
    // glClear obeys the write masks: the renderer leaves depth writes off after its own
    // clear, and a clipping may leave a partial stencil mask, so open them for the clear.
    GLboolean depthWrite = GL_TRUE;
    GLint stencilWrite = -1;
    gl::getBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    gl::getIntegerv(GL_STENCIL_WRITEMASK, &stencilWrite);
    gl::depthMask(GL_TRUE);
    gl::stencilMask(0xFFFFFFFF);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl::depthMask(depthWrite);
    gl::stencilMask(static_cast<GLuint>(stencilWrite));
    restoreFBO();
}

}  // namespace engine::experimental
