// GEEAGLView: the surface view that carries the engine's drawing surface. It owns the surface
// renderer (EGL context and frame buffer), presents finished frames, forwards the host's touches to
// the director's GL view and passes typed text to the text-input dispatcher. Touch positions arrive
// in points of the view; they are forwarded in pixels (times the content scale). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // A view of the given size in points drawing through the renderer (null: no surface).
    GEEAGLView(Size sizeInPoints, float contentScaleFactor, std::unique_ptr<GEES2Renderer> renderer);
    ~GEEAGLView();

    // Surface size in pixels: trunc(trunc(points) x content scale).
    int getWidth() const;
    int getHeight() const;
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float scale) { contentScaleFactor_ = scale > 0 ? scale : 1.0f; }
    GEES2Renderer* renderer() const { return renderer_.get(); }

    // Resizes the surface to the view's pixel size and, while the loop runs, draws a frame at once.
    void layoutSubviews();
    // Finishes the frame (the host reads the frame buffer back from here).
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
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text) { markedText_ = text; }
    void unmarkText();
    const std::string& markedText() const { return markedText_; }

  private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    void forward(Phase phase, const std::vector<HostTouch>& touches);

    Size size_;
    float contentScaleFactor_ = 1.0f;
    std::unique_ptr<GEES2Renderer> renderer_;
    int presentedFrames_ = 0;
    bool isUseUITextField_ = true;
    std::string markedText_;
};

}  // namespace engine
