// GLContext: the engine's OpenGL ES 2.0 context on Linux. One object owns the EGL display
// (Mesa's surfaceless platform, llvmpipe when there is no GPU), the context, and a frame
// buffer object with an RGBA8 colour buffer and (unless a surface renderer takes the depth over)
// a packed 24/8 depth-stencil buffer that plays the phone's default frame buffer: it is bound when the
// context is made, and the engine's "default frame buffer" is whatever is bound then. Creating it loads the
// GL entry table (GLFunctions.h). Mesa is asked for OpenGL ES 2.0 itself (MESA_GLES_VERSION_OVERRIDE, unless
// already set). The colour buffer is a texture, so a window sharing the context's objects can draw the frame
// without reading it back. GL thread only; one context per process is the intended use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/GLFunctions.h"

namespace engine {

class GLContext {
  public:
    // Starts EGL, makes an ES 2.0 context current and binds a width x height frame buffer
    // (viewport set to the whole of it). Null, with the reason in *error, when EGL, the
    // context or the frame buffer cannot be made.
    static std::unique_ptr<GLContext> create(int width, int height, std::string* error = nullptr);
    // The same on the EGL display, surface and configuration of the context current now (the
    // desktop window's), sharing that context's objects: the window then draws colorTexture()
    // straight from here. Null, with the reason, when no EGL context is current or EGL refuses.
    // ownDepthStencil false: the frame buffer is made without its own depth-stencil buffer, for a
    // surface renderer that brings its own (setOwnDepthStencil(false) from the start).
    static std::unique_ptr<GLContext> createSharedWithCurrent(int width, int height,
                                                              std::string* error = nullptr,
                                                              bool ownDepthStencil = true);
    // A context sharing this one's objects, for another thread that makes textures (the texture
    // cache's loader): no surface and no frame buffer, not made current here. The thread that uses
    // it calls makeCurrent() and, before it ends, releaseCurrent(). Null, with the reason, when EGL
    // refuses. Destroyed on any thread: it leaves alone whatever context is current there.
    std::unique_ptr<GLContext> createWorker(std::string* error = nullptr) const;
    // Unbinds the calling thread's context and releases the thread's EGL state.
    void releaseCurrent();
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool makeCurrent();
    // Reallocates the frame buffer's storage at a new size (contents undefined afterwards); at the
    // size it has, the storage is kept and the frame buffer bound.
    bool resize(int width, int height);
    // How many times the frame buffer's colour storage was made (its creation included): a
    // surface made at its final size is made once.
    int storageMade() const { return storageMade_; }
    // Binds the frame buffer that plays the default one and sets the viewport to it.
    void bindDefaultFramebuffer();
    // Whether the frame buffer keeps its own packed depth-stencil buffer (it does when made).
    // Off, the buffer is deleted and detached and a resize reallocates the colour alone: the
    // surface renderer then attaches the depth buffer its format asks for (or none), and checks
    // the frame buffer itself. On again, the own buffer is made and attached anew. Leaves the
    // frame buffer bound.
    void setOwnDepthStencil(bool own);
    bool ownsDepthStencil() const { return ownDepthStencil_; }

    GLuint framebuffer() const { return framebuffer_; }
    // The texture the frame buffer draws its colour into (RGBA, rows bottom-up).
    GLuint colorTexture() const { return colorTexture_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGBA8 pixels of a rectangle of the frame buffer, rows bottom-up as GL reads them
    // (x, y from the bottom-left corner). Finishes pending drawing first.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;
    // The same into `out`, width * height * 4 bytes the caller owns; nothing is cleared first.
    void readPixels(int x, int y, int width, int height, uint8_t* out) const;
    // One pixel as 0xRRGGBBAA (x, y from the bottom-left corner).
    uint32_t readPixel(int x, int y) const;

  private:
    GLContext() = default;
    bool allocateStorage(std::string* error);
    bool finishCreate(int width, int height, std::string* error);

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface made current with the context (none: surfaceless)
    bool worker_ = false;      // made by createWorker: no frame buffer, never current on the GL thread
    GLuint framebuffer_ = 0;
    GLuint colorTexture_ = 0;
    GLuint depthStencilBuffer_ = 0;
    bool ownDepthStencil_ = true;
    int width_ = 0;
    int height_ = 0;
    int storageMade_ = 0;
};

}  // namespace engine
