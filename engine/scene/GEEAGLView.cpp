/*
 * Moves input, keyboard reports and frames between the host and the engine. Touches come in as
 * points, are scaled to pixels and go to the director's GL view, which turns them into design
 * units; keyboard rectangles make the whole trip to design units here. Text goes straight to the
 * input dispatcher, with marked text held back until it is committed or dropped. The director and
 * its GL view are looked up anew on each use, so most paths cope with either being absent. Two
 * rectangles carry the keyboard slide: the current frame, and the first one, from which each slide
 * is measured.
 */
#include "engine/scene/GEEAGLView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/IMEDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"

namespace engine {

// The initialisers read frame_ for originalRect_, so frame_ must stay declared before it. The
// content scale is kept above 0 because the keyboard slide divides by it.
GEEAGLView::GEEAGLView(Size sizeInPoints, float contentScaleFactor, std::unique_ptr<GEES2Renderer> renderer)
    : size_(sizeInPoints),
      frame_(0, 0, sizeInPoints.width, sizeInPoints.height),
      originalRect_(frame_),
      contentScaleFactor_(contentScaleFactor > 0 ? contentScaleFactor : 1.0f),
      renderer_(std::move(renderer)) {}

// The handler runs in the destructor's body, while the renderer and the other members still exist;
// they are destroyed only afterwards.
GEEAGLView::~GEEAGLView() {
    if (auto removed = std::move(removedHandler_))
        removed();
}

// Later calls leave originalRect_ alone, so a keyboard slide still starts from the first frame
// given here. The slide itself writes frame_ directly and never passes through this method.
void GEEAGLView::setFrame(const Rect& frame) {
    frame_ = frame;
    size_ = frame.size;
    if (!frameSet_) {
        originalRect_ = frame;
        frameSet_ = true;
    }
}

// Scales by the truncated pixel size over the untruncated point size, so the far edge lands
// exactly on the surface's edge: 100.5 points wide at scale 2 gives 200 pixels, and x = 100.5 maps
// to 200, not 201.
Vec2 GEEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    // Bounds start at (0, 0); a zero-sized view maps everything to the origin.
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    return Vec2(size_.width > 0 ? w * point.x / size_.width : 0.0f,
                size_.height > 0 ? h * point.y / size_.height : 0.0f);
}

Rect GEEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const Vec2 origin = convertPointFromViewToSurface(rect.origin);
    const float sx = size_.width > 0 ? static_cast<float>(getWidth()) / size_.width : 0.0f;
    const float sy = size_.height > 0 ? static_cast<float>(getHeight()) / size_.height : 0.0f;
    return Rect(origin.x, origin.y, rect.size.width * sx, rect.size.height * sy);
}

// The points are truncated before scaling as well as after: 375.6 points at scale 2 give 375 x 2 =
// 750, where a single truncation at the end would give 751.
int GEEAGLView::getWidth() const {
    return static_cast<int>(std::trunc(std::trunc(size_.width) * contentScaleFactor_));
}

int GEEAGLView::getHeight() const {
    return static_cast<int>(std::trunc(std::trunc(size_.height) * contentScaleFactor_));
}

// The redraw request comes before the checks, so it is made even when no frame can be drawn now.
// The surface must be resized before drawScene, or the frame would be drawn at the old size.
void GEEAGLView::layoutSubviews() {
    Director::setNeedsRedraw();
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
    // The discard comes before the flush so that it belongs to the frame being finished. The count
    // rises before the handler runs, so a handler reading presentedFrames() sees this frame
    // included.
    renderer_->discardUnkeptBuffers();
    gl::flush();
    ++presentedFrames_;
    if (presentHandler_)
        presentHandler_();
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
    // Runs once per report, not once per touch, and before the GL view is looked up, so whatever
    // the host does in the handler cannot leave a stale pointer below.
    if (phase == Phase::Began && isKeyboardShown_ && touchesAfterKeyboardShowHandler_)
        touchesAfterKeyboardShowHandler_();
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
        // Only the content scale is applied here; the GL view then takes off its view port origin
        // and divides by its own scales. A touch at x = 100 with scale 2 is passed on as 200.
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

// Asking has a side effect: uncommitted marked text is dropped. The flag is the inverse of
// first-responder state and starts true, so the answer is false until becomeFirstResponder.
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
    Director::setNeedsRedraw();
    // The inserted text takes the place of the marked text; left in, it would be sent a second
    // time by a later unmarkText.
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void GEEAGLView::deleteBackward() {
    Director::setNeedsRedraw();
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void GEEAGLView::unmarkText() {
    if (markedText_.empty())
        return;
    // The member is emptied before the dispatch, so a delegate that calls back into unmarkText
    // finds nothing to send again. The explicit clear is needed because a moved-from string has no
    // guaranteed content.
    std::string text = std::move(markedText_);
    markedText_.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

// Converts both rectangles, then dispatches by kind. With a view 800 points high at scale 2, a
// keyboard at y = 500 and 300 high becomes y = 0 and 600 high in pixels; once slid out to y = 800
// it has y = -600, just below the bottom edge.
void GEEAGLView::onKeyboardNotification(const KeyboardNotification& notification) {
    const float height = frame_.size.height;
    const float scale = contentScaleFactor_;
    auto toPixels = [&](const Rect& r) {
        // y down in points to y up in pixels.
        return Rect(r.origin.x * scale, (height - r.origin.y - r.size.height) * scale, r.size.width * scale,
                    r.size.height * scale);
    };
    Rect begin = toPixels(notification.begin);
    Rect end = toPixels(notification.end);
    GLView* glView = Director::getInstance() ? Director::getInstance()->getOpenGLView() : nullptr;
    if (glView) {
        const float offset = glView->getViewPortRect().origin.y;
        // The view port starts below 0 when the scaled design is taller than the frame, as
        // NO_BORDER allows. The heights then grow by the hidden strip: an offset of -100 turns 600
        // into 700.
        if (offset < 0.0f) {
            begin.origin.y += offset;
            begin.size.height -= offset;
            end.size.height -= offset;
        }
        // A GL view without a scale yet leaves the pixels as they are rather than dividing by 0.
        const float sx = glView->getScaleX() != 0.0f ? 1.0f / glView->getScaleX() : 1.0f;
        const float sy = glView->getScaleY() != 0.0f ? 1.0f / glView->getScaleY() : 1.0f;
        for (Rect* r : {&begin, &end})
            *r = Rect(r->origin.x * sx, r->origin.y * sy, r->size.width * sx, r->size.height * sy);
    }
    KeyboardNotificationInfo info{begin, end, notification.duration};
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    switch (notification.kind) {
        case KeyboardNotification::Kind::WillShow:
            // The report is stored unconverted, so a replay converts it with the scales in force
            // at that time.
            keyboardShowNotification_ = notification;
            dispatcher->dispatchKeyboardWillShow(info);
            break;
        case KeyboardNotification::Kind::DidShow:
            dispatcher->dispatchKeyboardDidShow(info);
            caretRect_ = Rect(end.origin.x,
                              height - (end.origin.y + end.size.height + std::trunc(kSmallSystemFontSize)),
                              end.size.width, 0.0f);
            // Set after the dispatch, so delegates handling did-show still see the earlier state;
            // did-hide clears it in the same order.
            isKeyboardShown_ = true;
            break;
        case KeyboardNotification::Kind::WillHide:
            dispatcher->dispatchKeyboardWillHide(info);
            break;
        case KeyboardNotification::Kind::DidHide:
            caretRect_ = Rect::ZERO;
            dispatcher->dispatchKeyboardDidHide(info);
            isKeyboardShown_ = false;
            break;
    }
}

// Converts design units to pixels by the GL view's scale, then to points: a distance of 100 at
// scale 1.5 and content scale 2 moves the view up 75 points. Measuring from originalRect_ keeps
// repeated calls from adding up, and a negative distance counts as 0.
void GEEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    GLView* glView = Director::getInstance() ? Director::getInstance()->getOpenGLView() : nullptr;
    const float scaleY = glView ? glView->getScaleY() : 1.0f;
    const float up = std::max(distance, 0.0f) * scaleY / contentScaleFactor_;
    frame_ = Rect(originalRect_.origin.x, originalRect_.origin.y - up, originalRect_.size.width,
                  originalRect_.size.height);
    if (frameHandler_)
        frameHandler_(frame_, duration);
}

void GEEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (keyboardShowNotification_) {
        // A copy, because handling a will-show assigns to keyboardShowNotification_ while still
        // reading its argument.
        const KeyboardNotification again = *keyboardShowNotification_;
        onKeyboardNotification(again);
    }
}

}  // namespace engine
