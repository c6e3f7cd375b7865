// GLViewImpl: the platform GL view around a surface view (GEEAGLView). Frame size and design
// resolution start as the surface's pixel size; presenting, the keyboard and the content scale go
// to the surface view, which this view owns. end() stops the display link and lets the view go.
#pragma once

#include <memory>

#include "engine/scene/GEEAGLView.h"
#include "engine/scene/GLView.h"

namespace engine {

class GLViewImpl : public GLView {
  public:
    // Autoreleased; takes the surface view. Null without one.
    static GLViewImpl* createWithEAGLView(std::unique_ptr<GEEAGLView> view);
    ~GLViewImpl() override;

    void end() override;
    bool isOpenGLReady() override { return eaglView_ != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool setContentScaleFactor(float scale) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    GEEAGLView* getEAGLView() const { return eaglView_.get(); }

    // Surface formats for new surface views, derived from the GL context attributes: colour
    // 8/8/8/8 gives RGBA8 and 5/6/5/0 RGB565; depth 24 with stencil 8 gives the packed 24/8 format
    // and 0/0 no depth buffer; other combinations keep the format as it was.
    enum class ColorFormat { RGB565, RGBA8 };
    static void convertAttrs();
    static ColorFormat getColorFormat();
    static unsigned getDepthFormat();

  private:
    GLViewImpl() = default;
    // Drops the surface view and the frame hook that reaches its renderer.
    void releaseSurface();

    std::unique_ptr<GEEAGLView> eaglView_;
};

}  // namespace engine
