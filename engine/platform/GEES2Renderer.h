// GEES2Renderer: the OpenGL ES 2.0 context of the engine's drawing surface and the frame buffer the
// surface is drawn into. On Linux the context is the EGL GLContext, whose own frame buffer object
// (RGBA8 colour, packed 24/8 depth-stencil) plays the default frame buffer; it is sized when the
// renderer is made, so the first clear is valid. A renderer either owns its context or borrows
// one that already exists (one context per process: tests lend the shared one). No multisampling:
// the surface views of this system never ask for it. GL thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Size.h"
#include "engine/platform/GLContext.h"

namespace engine {

class GEES2Renderer {
  public:
    // Makes an ES 2.0 context with a width x height frame buffer; null (with the reason in *error)
    // when EGL or the frame buffer cannot be made.
    static std::unique_ptr<GEES2Renderer> create(int width, int height, std::string* error = nullptr);
    // Draws into an existing context (not owned), resized to width x height.
    static std::unique_ptr<GEES2Renderer> createWithContext(GLContext* context, int width, int height);
    ~GEES2Renderer();

    // Reallocates the frame buffer at the new pixel size; true when it is complete.
    bool resizeFromLayer(int width, int height);
    Size backingSize() const;
    GLuint defaultFrameBuffer() const { return context_->framebuffer(); }
    GLContext* context() const { return context_; }
    bool makeCurrent() { return context_->makeCurrent(); }
    // Clears the whole frame buffer to transparent black (a surface shown before its first frame
    // shows nothing rather than undefined pixels).
    void clearToTransparent();
    // "<GEES2Renderer = %08X | size = %ix%i>"
    std::string description() const;

  private:
    GEES2Renderer() = default;

    std::unique_ptr<GLContext> ownedContext_;
    GLContext* context_ = nullptr;
};

}  // namespace engine
