// GEEAGLView: the surface view that carries the engine's drawing surface. It owns the surface
// renderer (EGL context and frame buffer), presents finished frames, forwards the host's touches to
// the director's GL view, passes typed text to the text-input dispatcher and reports the on-screen
// keyboard, converted to design units, to that dispatcher. The table-side view that shows the
// surface belongs to the host: it learns of presented frames, frame moves (keyboard slides) and the
// view's end through handlers. Touch positions arrive in points of the view; they are forwarded in
// pixels (times the content scale). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/platform/GEES2Renderer.h"

namespace engine {

class GEEAGLView {
  public:
    // One touch as the host reports it: its id and location in points (frame origin included).
    struct HostTouch {
        intptr_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
        float force = 0.0f;
        float maxForce = 0.0f;
    };

    // The on-screen keyboard as the host reports it: frames in points of the screen (y down) at the
    // start and end of its animation, and the animation's length.
    struct KeyboardNotification {
        enum class Kind { WillShow, DidShow, WillHide, DidHide };
        Kind kind = Kind::WillShow;
        Rect begin;
        Rect end;
        float duration = 0.0f;
    };
    // The point size of the system's small font; the caret sits that far above the keyboard.
    static constexpr float kSmallSystemFontSize = 12.0f;

    // A view of the given size in points drawing through the renderer (null: no surface). Its
    // frame starts at (0, 0); setFrame gives the place the host shows it at.
    GEEAGLView(Size sizeInPoints, float contentScaleFactor, std::unique_ptr<GEES2Renderer> renderer);
    ~GEEAGLView();

    // The view's frame in points in its superview (y down). The first frame set is the one that
    // keyboard moves start from.
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame);
    // Called after each presented frame (the host shows the new picture).
    void setPresentHandler(std::function<void()> handler) { presentHandler_ = std::move(handler); }
    // Called when the view moves for the keyboard: the new frame and the animation's length.
    void setFrameHandler(std::function<void(const Rect&, float duration)> handler) {
        frameHandler_ = std::move(handler);
    }
    // Called when the view goes (the GL view ended); the host removes what shows it.
    void setRemovedHandler(std::function<void()> handler) { removedHandler_ = std::move(handler); }
    // Called before a touch begins while the keyboard is shown: the host resigns a focused text
    // field of its own among the view's subviews.
    void setTouchesAfterKeyboardShowHandler(std::function<void()> handler) {
        touchesAfterKeyboardShowHandler_ = std::move(handler);
    }

    // View point to surface pixel: size x (p - bounds origin) / bounds size.
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // Surface size in pixels: trunc(trunc(points) x content scale).
    int getWidth() const;
    int getHeight() const;
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float scale) { contentScaleFactor_ = scale > 0 ? scale : 1.0f; }
    GEES2Renderer* renderer() const { return renderer_.get(); }

    // Resizes the surface to the view's pixel size and, while the loop runs, draws a frame at once.
    void layoutSubviews();
    // Finishes the frame, letting the depth buffer's contents go where the driver can be told
    // (the host reads the frame buffer's colour back from here).
    void swapBuffers();
    int presentedFrames() const { return presentedFrames_; }

    // Touches from the host; at most as many per call as the GL view tracks, the rest are dropped.
    void touchesBegan(const std::vector<HostTouch>& touches);
    void touchesMoved(const std::vector<HostTouch>& touches);
    void touchesEnded(const std::vector<HostTouch>& touches);
    void touchesCancelled(const std::vector<HostTouch>& touches);

    // Text input: the view takes the keyboard only after becomeFirstResponder.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return !isUseUITextField_; }
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text) { markedText_ = text; }
    void unmarkText();
    const std::string& markedText() const { return markedText_; }

    // The keyboard: converted to design units (flipped to y up, in pixels, the view port's negative
    // offset taken off, divided by the GL view's scales) and dispatched to the text-input delegates.
    void onKeyboardNotification(const KeyboardNotification& notification);
    bool isKeyboardShown() const { return isKeyboardShown_; }
    const Rect& caretRect() const { return caretRect_; }
    // Slides the view up so an edited text stays above the keyboard (distance in design units);
    // 0 puts it back at its first frame.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Another edit box took the focus: the last keyboard-will-show is handled again.
    void doAnimationWhenAnotherEditBeClicked();

  private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    void forward(Phase phase, const std::vector<HostTouch>& touches);

    Size size_;
    Rect frame_;
    Rect originalRect_;
    bool frameSet_ = false;
    float contentScaleFactor_ = 1.0f;
    std::unique_ptr<GEES2Renderer> renderer_;
    int presentedFrames_ = 0;
    bool isUseUITextField_ = true;
    std::string markedText_;
    Rect caretRect_;
    std::optional<KeyboardNotification> keyboardShowNotification_;
    bool isKeyboardShown_ = false;
    std::function<void()> presentHandler_;
    std::function<void(const Rect&, float)> frameHandler_;
    std::function<void()> removedHandler_;
    std::function<void()> touchesAfterKeyboardShowHandler_;
};

}  // namespace engine
