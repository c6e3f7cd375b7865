// GLView: the engine's view onto the GL drawing surface. It maps the design resolution that scenes
// are laid out in onto the surface's pixel frame under a resolution policy (scales and view port),
// converts rectangles between design units and pixels, and turns raw platform touches (id and pixel
// position) into engine touches and touch events for the director's event dispatcher. The platform
// class (GLViewImpl) supplies presenting, ending and the keyboard. It lives beside the director
// because it writes the director's window size and draws its running scene. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class Renderer;
class Scene;
class Touch;

enum class ResolutionPolicy : int {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// Bits of the surface's colour, depth and stencil buffers.
struct GLContextAttrs {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
};

class GLView : public Ref {
  public:
    // Touch slots are process-wide: at most this many touches are tracked at once.
    static constexpr int kMaxTouches = 15;

    GLView() = default;
    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;

    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return frameSize_; }
    // Stores the frame size only; it takes effect at the next setDesignResolutionSize.
    virtual void setFrameSize(float width, float height) { frameSize_ = Size(width, height); }

    virtual bool setContentScaleFactor(float) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Stores the design size and policy and recomputes scales and view port (when the frame and
    // design sizes are all positive); then the director takes the design size as its window size
    // and applies its projection again. A zero dimension changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const Size& getDesignResolutionSize() const { return designResolutionSize_; }
    ResolutionPolicy getResolutionPolicy() const { return resolutionPolicy_; }

    // Design units to pixels of the view port: the default camera view port, and the GL scissor box.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // Switches the GL scissor test on or off (clipping layouts save and restore it).
    virtual void setScissorEnabled(bool enabled);
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& name) { viewName_ = name; }
    const std::string& getViewName() const { return viewName_; }

    // Platform touches: n ids and pixel positions (top-left origin). Unknown ids are skipped; a
    // batch with nothing left dispatches nothing.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                                   const float fs[], const float ms[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);

    const Rect& getViewPortRect() const { return viewPortRect_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Draws the scene with the identity eye transform.
    void renderScene(Scene* scene, Renderer* renderer);

    static void setGLContextAttrs(const GLContextAttrs& attrs) { glContextAttrs_ = attrs; }
    static const GLContextAttrs& getGLContextAttrs() { return glContextAttrs_; }

    // Tests: forget every tracked touch (releasing their objects).
    static void resetTouches();
    // The slot a platform id holds, or -1.
    static int slotForTouchId(intptr_t id);

  protected:
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int code, int num, const intptr_t ids[], const float xs[],
                                    const float ys[]);

    Size frameSize_;
    Size designResolutionSize_;
    Rect viewPortRect_;
    std::string viewName_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    ResolutionPolicy resolutionPolicy_ = ResolutionPolicy::UNKNOWN;

  private:
    static GLContextAttrs glContextAttrs_;
};

}  // namespace engine
