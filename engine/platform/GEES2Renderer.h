// GEES2Renderer: the OpenGL ES 2.0 context of the engine's drawing surface and the buffers the
// surface is drawn into. On Linux the context is the EGL GLContext, whose frame buffer object (an
// RGBA8 colour texture) plays the default frame buffer. The renderer adds what its format asks
// for: a depth render buffer (none, depth only, or packed depth and stencil), and with
// multisampling a multisample frame buffer with its own colour buffer, the sample count clamped
// to what GL allows; the multisample buffers are drawn into and stay bound. Everything is sized
// when the renderer is made, so the first clear is valid. A renderer either owns its context or
// borrows one that already exists (one context per process: tests lend the shared one), and
// gives a borrowed context its own depth-stencil buffer back when it goes. GL thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Size.h"
#include "engine/platform/GLContext.h"

namespace engine {

class GEES2Renderer {
  public:
    // GL depth formats a surface may ask for.
    static constexpr GLenum kDepthNone = 0;
    static constexpr GLenum kDepth16 = GL_DEPTH_COMPONENT16;             // 33189: depth only
    static constexpr GLenum kDepth24Stencil8 = GL_DEPTH24_STENCIL8_OES;  // 35056: depth and stencil

    struct Format {
        GLenum depthFormat = kDepth24Stencil8;  // kDepthNone: no depth buffer
        GLenum pixelFormat = GL_RGBA8_OES;      // colour format of the multisample colour buffer
        bool multiSampling = false;
        unsigned numberOfSamples = 0;  // asked for; the GL maximum caps it
    };

    // Makes an ES 2.0 context with a width x height frame buffer; null (with the reason in *error)
    // when EGL or the frame buffer cannot be made.
    static std::unique_ptr<GEES2Renderer> create(int width, int height, std::string* error = nullptr);
    static std::unique_ptr<GEES2Renderer> create(int width, int height, const Format& format,
                                                 std::string* error = nullptr);
    // Draws into an existing context (not owned), resized to width x height.
    static std::unique_ptr<GEES2Renderer> createWithContext(GLContext* context, int width, int height);
    static std::unique_ptr<GEES2Renderer> createWithContext(GLContext* context, int width, int height,
                                                            const Format& format);
    ~GEES2Renderer();

    // Reallocates the buffers at the new pixel size; true when the frame buffer drawn into is
    // complete.
    bool resizeFromLayer(int width, int height);
    Size backingSize() const;
    GLuint defaultFrameBuffer() const { return context_->framebuffer(); }
    // The default frame buffer's colour (a texture here, where the phone has a render buffer).
    GLuint colorRenderBuffer() const { return context_->colorTexture(); }
    GLuint depthBuffer() const { return depthBuffer_; }
    GLuint msaaFrameBuffer() const { return msaaFramebuffer_; }
    GLuint msaaColorBuffer() const { return msaaColorbuffer_; }
    GLenum depthFormat() const { return depthFormat_; }
    GLenum pixelFormat() const { return pixelFormat_; }
    bool multiSampling() const { return multiSampling_; }
    // The smaller of the samples asked for and the GL maximum.
    unsigned samplesToUse() const { return samplesToUse_; }
    GLContext* context() const { return context_; }
    bool makeCurrent() { return context_->makeCurrent(); }
    // Clears the whole frame buffer to transparent black (a surface shown before its first frame
    // shows nothing rather than undefined pixels).
    void clearToTransparent();
    // At present: tells the driver that the depth buffer's contents need not be kept, where it
    // can be told (GL_EXT_discard_framebuffer), the surface has one, draws without multisampling
    // and its frame buffer is the one bound. The colour shown is kept.
    void discardUnkeptBuffers();
    // "<GEES2Renderer = %08X | size = %ix%i>"
    std::string description() const;

  private:
    GEES2Renderer() = default;
    // Takes the context over with the format: the context's own depth buffer goes, and the
    // multisample frame buffer is made; false (reported) when a GL object cannot be made.
    bool init(GLContext* context, const Format& format);
    // A pending GL error, through the engine log: "OpenGL error 0x%04X in <method> <line>".
    void printGLError(const char* method, int line) const;

    std::unique_ptr<GLContext> ownedContext_;
    GLContext* context_ = nullptr;
    unsigned samplesToUse_ = 0;
    bool multiSampling_ = false;
    GLenum depthFormat_ = kDepthNone;
    GLenum pixelFormat_ = GL_RGBA8_OES;
    GLuint depthBuffer_ = 0;
    GLuint msaaFramebuffer_ = 0;
    GLuint msaaColorbuffer_ = 0;
};

}  // namespace engine
