// Frame buffers and camera viewports. In this system the only frame buffer is the default
// one, wrapping whatever GL framebuffer is bound when the GL view is installed (on Linux the
// GL context's own FBO). The director clears all live frame buffers at the start of every
// frame; a camera applies and restores its frame buffer around its pass. Reference counted;
// GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"

namespace engine {

class GLView;

namespace experimental {

struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : left_(left), bottom_(bottom), width_(width), height_(height) {}
    // Fractions of the render target.
    float left_ = 0.0f;
    float bottom_ = 0.0f;
    float width_ = 1.0f;
    float height_ = 1.0f;
};

class FrameBuffer : public Ref {
  public:
    // The default frame buffer, made on first call with a view from the GL framebuffer bound
    // then (autoreleased: the caller retains it). Null without a view.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    // Clears every live frame buffer (address order) to its clear values.
    static void clearAllFBOs();

    FrameBuffer();
    ~FrameBuffer() override;

    void applyFBO();
    void restoreFBO();
    void clearFBO();

    void setClearColor(const Color4F& color) { clearColor_ = color; }
    void setClearDepth(float depth) { clearDepth_ = depth; }
    void setClearStencil(int8_t stencil) { clearStencil_ = stencil; }
    const Color4F& getClearColor() const { return clearColor_; }
    float getClearDepth() const { return clearDepth_; }
    int8_t getClearStencil() const { return clearStencil_; }
    GLuint getFBO() const { return fbo_; }
    bool isDefaultFBO() const { return isDefault_; }

  private:
    GLuint fbo_ = 0;
    GLuint previousFBO_ = 0;
    Color4F clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    float clearDepth_ = 1.0f;
    int8_t clearStencil_ = 0;
    bool isDefault_ = false;
};

}  // namespace experimental
}  // namespace engine
