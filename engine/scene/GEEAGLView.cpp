#include "engine/scene/GEEAGLView.h"

#include <cmath>

#include "engine/core/IMEDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace engine {

GEEAGLView::GEEAGLView(Size sizeInPoints, float contentScaleFactor, std::unique_ptr<GEES2Renderer> renderer)
    : size_(sizeInPoints),
      contentScaleFactor_(contentScaleFactor > 0 ? contentScaleFactor : 1.0f),
      renderer_(std::move(renderer)) {}

GEEAGLView::~GEEAGLView() = default;

int GEEAGLView::getWidth() const {
    return static_cast<int>(std::trunc(std::trunc(size_.width) * contentScaleFactor_));
}

int GEEAGLView::getHeight() const {
    return static_cast<int>(std::trunc(std::trunc(size_.height) * contentScaleFactor_));
}

void GEEAGLView::layoutSubviews() {
    Director* director = Director::getInstance();
    if (!director || director->isInvalid() || !renderer_)
        return;
    renderer_->resizeFromLayer(getWidth(), getHeight());
    // No empty frame after a resize.
    director->drawScene();
}

void GEEAGLView::swapBuffers() {
    if (!renderer_)
        return;
    gl::flush();
    ++presentedFrames_;
}

void GEEAGLView::touchesBegan(const std::vector<HostTouch>& touches) {
    forward(Phase::Began, touches);
}
void GEEAGLView::touchesMoved(const std::vector<HostTouch>& touches) {
    forward(Phase::Moved, touches);
}
void GEEAGLView::touchesEnded(const std::vector<HostTouch>& touches) {
    forward(Phase::Ended, touches);
}
void GEEAGLView::touchesCancelled(const std::vector<HostTouch>& touches) {
    forward(Phase::Cancelled, touches);
}

void GEEAGLView::forward(Phase phase, const std::vector<HostTouch>& touches) {
    Director* director = Director::getInstance();
    GLView* glView = director ? director->getOpenGLView() : nullptr;
    if (!glView)
        return;
    // The buffers hold as many touches as the GL view can track; further touches of one report
    // could never get a slot, so they are dropped here rather than written past the end.
    intptr_t ids[GLView::kMaxTouches];
    float xs[GLView::kMaxTouches];
    float ys[GLView::kMaxTouches];
    float forces[GLView::kMaxTouches];
    float maxForces[GLView::kMaxTouches];
    int count = 0;
    for (const HostTouch& touch : touches) {
        if (count == GLView::kMaxTouches)
            break;
        ids[count] = touch.id;
        xs[count] = touch.x * contentScaleFactor_;
        ys[count] = touch.y * contentScaleFactor_;
        forces[count] = touch.force;
        maxForces[count] = touch.maxForce;
        ++count;
    }
    switch (phase) {
        case Phase::Began:
            glView->handleTouchesBegin(count, ids, xs, ys);
            break;
        case Phase::Moved:
            glView->handleTouchesMove(count, ids, xs, ys, forces, maxForces);
            break;
        case Phase::Ended:
            glView->handleTouchesEnd(count, ids, xs, ys);
            break;
        case Phase::Cancelled:
            glView->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

bool GEEAGLView::canBecomeFirstResponder() {
    markedText_.clear();
    return !isUseUITextField_;
}

bool GEEAGLView::becomeFirstResponder() {
    isUseUITextField_ = false;
    return true;
}

bool GEEAGLView::resignFirstResponder() {
    isUseUITextField_ = true;
    return true;
}

void GEEAGLView::insertText(const std::string& text) {
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void GEEAGLView::deleteBackward() {
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void GEEAGLView::unmarkText() {
    if (markedText_.empty())
        return;
    std::string text = std::move(markedText_);
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

}  // namespace engine
