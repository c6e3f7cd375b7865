/*
 * Builds the buffers that an ES 2.0 drawing surface renders into, on top of a GLContext that
 * supplies the colour texture and its frame buffer object. Each factory gets a current context,
 * then runs init, which records the format and replaces the context's depth-stencil buffer, and
 * then resizeFromLayer, which allocates storage and checks the result. That order matters because
 * resizing reads the format, sample count and multisample frame buffer that init sets. Without
 * multisampling the depth buffer is attached to the context's own frame buffer; with it, depth and
 * colour go to a separate one. The destructor undoes this while the context still exists.
 */
#include "engine/platform/GEES2Renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/Configuration.h"
#include "platform/foundation/Assert.h"

namespace engine {

std::unique_ptr<GEES2Renderer> GEES2Renderer::create(int width, int height, std::string* error) {
    return create(width, height, Format(), error);
}

// A failure inside GLContext::create leaves its own reason in *error; a failure in init or the
// first resize is reported with the one text below. Returning null destroys the half-made
// renderer, and its destructor releases whatever was generated so far.
std::unique_ptr<GEES2Renderer> GEES2Renderer::create(int width, int height, const Format& format,
                                                     std::string* error) {
    std::unique_ptr<GLContext> context = GLContext::create(width, height, error);
    if (!context)
        return nullptr;
    std::unique_ptr<GEES2Renderer> renderer(new GEES2Renderer());
    // Ownership moves in before init, so a failed init still finds a live context in the
    // destructor; the member itself is destroyed only after the destructor's body has run.
    renderer->ownedContext_ = std::move(context);
    if (!renderer->init(renderer->ownedContext_.get(), format) || !renderer->resizeFromLayer(width, height)) {
        if (error)
            *error = "the surface's frame buffer is incomplete";
        return nullptr;
    }
    return renderer;
}

std::unique_ptr<GEES2Renderer> GEES2Renderer::createWithContext(GLContext* context, int width, int height) {
    return createWithContext(context, width, height, Format());
}

std::unique_ptr<GEES2Renderer> GEES2Renderer::createWithContext(GLContext* context, int width, int height,
                                                                const Format& format) {
    // The context must be current before init, which issues GL calls at once. ownedContext_ stays
    // empty on this path, and the destructor takes that as the sign of a borrowed context.
    if (!context || !context->makeCurrent())
        return nullptr;
    std::unique_ptr<GEES2Renderer> renderer(new GEES2Renderer());
    if (!renderer->init(context, format) || !renderer->resizeFromLayer(width, height))
        return nullptr;
    return renderer;
}

bool GEES2Renderer::init(GLContext* context, const Format& format) {
    context_ = context;
    depthFormat_ = format.depthFormat;
    pixelFormat_ = format.pixelFormat;
    multiSampling_ = format.multiSampling;
    // The depth buffer is the format's from the first resize on.
    context_->setOwnDepthStencil(false);
    if (multiSampling_) {
        if (!gl::hasFunction(gl::Function::renderbufferStorageMultisampleEXT)) {
            VELMORA_ASSERT(false, "Can't create default MSAA frame buffer");
            return false;
        }
        GLint maxSamples = 0;
        gl::getIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
        // A negative maximum counts as 0 before the unsigned cast, which would otherwise turn it
        // into a huge number. With 8 samples asked for and a maximum of 4 the result is 4; with 2
        // asked for it is 2.
        samplesToUse_ = std::min(static_cast<unsigned>(std::max(maxSamples, 0)), format.numberOfSamples);
        gl::genFramebuffers(1, &msaaFramebuffer_);
        if (msaaFramebuffer_ == 0) {
            VELMORA_ASSERT(false, "Can't create default MSAA frame buffer");
            return false;
        }
        gl::bindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    }
    printGLError("GEES2Renderer::init", __LINE__);
    return true;
}

GEES2Renderer::~GEES2Renderer() {
    // GL names can be deleted only while their context is current, so nothing is released when it
    // cannot be made so.
    if (!context_ || !context_->makeCurrent())
        return;
    if (msaaColorbuffer_)
        gl::deleteRenderbuffers(1, &msaaColorbuffer_);
    if (msaaFramebuffer_)
        gl::deleteFramebuffers(1, &msaaFramebuffer_);
    msaaColorbuffer_ = msaaFramebuffer_ = 0;
    // The borrowed context attaches its new depth-stencil buffer first, so depthBuffer_ is no
    // longer attached to its frame buffer when it is deleted below. Getting it back also
    // reallocates the colour texture, so the old picture does not survive.
    if (!ownedContext_) {
        // A borrowed context gets its own depth-stencil buffer back, in place of this one's.
        context_->setOwnDepthStencil(true);
        context_->bindDefaultFramebuffer();
    }
    if (depthBuffer_)
        gl::deleteRenderbuffers(1, &depthBuffer_);
    depthBuffer_ = 0;
}

// Reading the error also clears it, so a later call does not report the same one again. At most
// one pending error is taken per call.
void GEES2Renderer::printGLError(const char* method, int line) const {
    GLenum error = gl::getError();
    if (error != GL_NO_ERROR)
        engineLog("OpenGL error 0x%04X in %s %d\n", error, method, line);
}

void GEES2Renderer::discardUnkeptBuffers() {
    // The depth values of a finished frame are never read again (every frame starts with a clear);
    // telling the driver so spares a tiled GPU writing them back to memory. With multisampling the
    // frame is drawn into the multisample buffers, which the default frame buffer does not show.
    if (multiSampling_ || depthFormat_ == kDepthNone ||
        !gl::hasFunction(gl::Function::discardFramebufferEXT) ||
        !Configuration::getInstance()->supportsDiscardFramebuffer())
        return;
    // Only the surface's own frame buffer: another one bound now is not this renderer's to judge.
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) != context_->framebuffer())
        return;
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    gl::discardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth);
}

void GEES2Renderer::clearToTransparent() {
    if (!context_->makeCurrent())
        return;
    // The binding is saved and restored around the clears, so the caller keeps drawing where it
    // was. The viewport is not restored: it stays at the full surface size set by
    // bindDefaultFramebuffer.
    GLint bound = 0;
    gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    context_->bindDefaultFramebuffer();
    gl::clearColor(0, 0, 0, 0);
    gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (multiSampling_) {
        gl::bindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
        gl::clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    gl::bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// Needs init to have run and the context to be current. On the first call from create, the size
// equals the one the context was made with, so its colour texture is kept and only the renderer's
// own buffers are allocated.
bool GEES2Renderer::resizeFromLayer(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    // The colour storage of the default frame buffer, which stays bound without multisampling.
    if (!context_->resize(width, height))
        return false;
    // Colour and depth storage both take their size from the context, because ES 2.0 requires the
    // attachments of a frame buffer to have equal dimensions.
    const GLsizei backingWidth = context_->width();
    const GLsizei backingHeight = context_->height();
    if (multiSampling_) {
        // The multisample colour buffer is made anew on each resize, while the depth buffer
        // further down keeps its name and only gets new storage.
        if (msaaColorbuffer_)
            gl::deleteRenderbuffers(1, &msaaColorbuffer_);
        msaaColorbuffer_ = 0;
        gl::bindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
        gl::genRenderbuffers(1, &msaaColorbuffer_);
        if (msaaColorbuffer_ == 0) {
            VELMORA_ASSERT(false, "Can't create MSAA color buffer");
            return false;
        }
        gl::bindRenderbuffer(GL_RENDERBUFFER, msaaColorbuffer_);
        gl::renderbufferStorageMultisampleEXT(GL_RENDERBUFFER, static_cast<GLsizei>(samplesToUse_),
                                              pixelFormat_, backingWidth, backingHeight);
        gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColorbuffer_);
        // With a depth buffer the frame buffer is judged once that has the new size as well:
        // before, its old size alone would make every resize fail.
        if (depthFormat_ == kDepthNone &&
            gl::checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    printGLError("GEES2Renderer::resizeFromLayer", __LINE__);
    if (depthFormat_ != kDepthNone) {
        if (depthBuffer_ == 0) {
            gl::genRenderbuffers(1, &depthBuffer_);
            if (depthBuffer_ == 0) {
                VELMORA_ASSERT(false, "Can't create depth buffer");
                return false;
            }
        }
        gl::bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // The depth buffer must have the same sample count as the colour buffer, or the
        // multisample frame buffer is incomplete.
        if (multiSampling_)
            gl::renderbufferStorageMultisampleEXT(GL_RENDERBUFFER, static_cast<GLsizei>(samplesToUse_),
                                                  depthFormat_, backingWidth, backingHeight);
        else
            gl::renderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth, backingHeight);
        gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // The packed format holds both values in one buffer, so the same name is attached at both
        // points. With kDepth16 the stencil point stays empty.
        if (depthFormat_ == kDepth24Stencil8)
            gl::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        gl::bindRenderbuffer(GL_RENDERBUFFER, multiSampling_ ? msaaColorbuffer_ : 0);
    }
    printGLError("GEES2Renderer::resizeFromLayer", __LINE__);
    // Judges the frame buffer left bound: the multisample one if there is one, else the context's.
    // In the latter case this is the only completeness check, as the context skips its own when it
    // has no depth-stencil buffer.
    return gl::checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

Size GEES2Renderer::backingSize() const {
    return Size(static_cast<float>(context_->width()), static_cast<float>(context_->height()));
}

std::string GEES2Renderer::description() const {
    char text[96];
    // The cast keeps the low 32 bits of the address, so on a 64-bit platform the number identifies
    // the object only loosely.
    std::snprintf(text, sizeof text, "<GEES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), context_->width(),
                  context_->height());
    return text;
}

}  // namespace engine
