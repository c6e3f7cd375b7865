/*
 * Fits the design resolution to the pixel frame and uses the resulting scales and view port origin
 * for every conversion between the two. Rectangles going to GL are multiplied by the scales and
 * shifted by the origin; touches and the scissor box coming back are shifted and divided. Touches
 * are tracked in file-level tables shared by all views: an array of objects, a bit mask of taken
 * slots and a map from platform id to slot, which must change together. A began fills a slot,
 * moves look it up, and an end or cancel empties it before the event is dispatched.
 */
#include "engine/scene/GLView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"
#include "engine/platform/GLFunctions.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

GLContextAttrs GLView::glContextAttrs_;

namespace {

// Process-wide touch slots: each tracked platform touch owns one slot (its engine touch id).
Touch* touchSlots[GLView::kMaxTouches] = {};
// Bit i is set while slot i is taken, so kMaxTouches must not exceed the 32 bits of the mask.
uint32_t usedSlots = 0;
// A function-local static is built on first use, so the map does not depend on the order in which
// files' globals are initialised.
std::map<intptr_t, int>& touchIdToSlot() {
    static std::map<intptr_t, int> map;
    return map;
}

// Takes the lowest free slot and marks it at once: with slots 0, 1 and 3 taken (binary 1011) it
// returns 2. When all are taken it returns -1 and the mask is unchanged.
int takeFreeSlot() {
    for (int i = 0; i < GLView::kMaxTouches; ++i) {
        if (!(usedSlots & (1u << i))) {
            usedSlots |= 1u << i;
            return i;
        }
    }
    return -1;
}

// Hands the touch event to the director's dispatcher. The event lives on the heap so a listener
// that keeps it (retains it) never holds a dead stack object.
void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    auto* event = new EventTouch();
    event->setEventCode(code);
    event->setTouches(touches);
    if (Director* director = Director::getInstance())
        director->getEventDispatcher()->dispatchEvent(event);
    // Gives up the creation reference; the event lives on only if a listener retained it. Without
    // a director it is freed here undelivered.
    event->release();
}

}  // namespace

GLView::~GLView() = default;

// Releases the reference each slot holds and empties all three tables. No cancelled event is sent,
// so listeners are not told that their touches ended.
void GLView::resetTouches() {
    for (Touch*& touch : touchSlots) {
        if (touch)
            touch->release();
        touch = nullptr;
    }
    usedSlots = 0;
    touchIdToSlot().clear();
}

int GLView::slotForTouchId(intptr_t id) {
    auto it = touchIdToSlot().find(id);
    return it == touchIdToSlot().end() ? -1 : it->second;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    Director::setNeedsRedraw();
    // Returning before the store keeps the previous size and policy together, and keeps a zero out
    // of the divisions that follow.
    if (width == 0.0f || height == 0.0f)
        return;
    designResolutionSize_ = Size(width, height);
    resolutionPolicy_ = policy;
    updateDesignResolutionSize();
}

// Works out the scales by policy, then centres the view port. Take a 1000 x 500 frame and a 400 x
// 400 design: the ratios are 2.5 and 1.25, and each policy picks from these two. The early return
// leaves the old scales and view port in place.
void GLView::updateDesignResolutionSize() {
    if (frameSize_.width <= 0 || frameSize_.height <= 0 || designResolutionSize_.width <= 0 ||
        designResolutionSize_.height <= 0)
        return;
    float sx = frameSize_.width / designResolutionSize_.width;
    float sy = frameSize_.height / designResolutionSize_.height;
    switch (resolutionPolicy_) {
        // The larger ratio fills the frame and lets the design overflow: scale 2.5 gives a 1000 x
        // 1000 view port at (0, -250).
        case ResolutionPolicy::NO_BORDER:
            scaleX_ = scaleY_ = std::max(sx, sy);
            break;
        // The smaller ratio shows the whole design and leaves bars: scale 1.25 gives a 500 x 500
        // view port at (250, 0).
        case ResolutionPolicy::SHOW_ALL:
            scaleX_ = scaleY_ = std::min(sx, sy);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            scaleX_ = scaleY_ = sy;
            // The caller's width is replaced by what the frame can show: 1000 / 1.25 = 800.
            // Rounding up keeps the design from falling short of the frame's edge by a fraction of
            // a unit. FIXED_WIDTH does the same for the height.
            designResolutionSize_.width = std::ceil(frameSize_.width / sy);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            scaleX_ = scaleY_ = sx;
            designResolutionSize_.height = std::ceil(frameSize_.height / sx);
            break;
        default:  // exact fit and unknown
            scaleX_ = sx;
            scaleY_ = sy;
            break;
    }
    float viewPortW = designResolutionSize_.width * scaleX_;
    float viewPortH = designResolutionSize_.height * scaleY_;
    viewPortRect_.setRect((frameSize_.width - viewPortW) / 2, (frameSize_.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Held: a projection listener may end the engine.
    if (const RefPtr<Director> director = Director::getInstance()) {
        // Told last, so the scales and view port already match the new size when the projection is
        // applied. The size passed is the one the fixed policies may have adjusted, not the
        // caller's.
        director->setWinSize(designResolutionSize_);  // re-applies the projection
        director->markStatsLabelsStale();
    }
    // The GL view port covers the whole frame, not viewPortRect_.
    if (gl::isLoaded())
        gl::viewport(0, 0, static_cast<GLsizei>(frameSize_.width), static_cast<GLsizei>(frameSize_.height));
}

// Under NO_BORDER part of the design lies outside the frame: a 1000 x 500 frame at scale 2.5 shows
// 400 x 200 of a 400 x 400 design. Under the other policies the whole design size is returned.
Size GLView::getVisibleSize() const {
    if (resolutionPolicy_ == ResolutionPolicy::NO_BORDER)
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    return designResolutionSize_;
}

// Half of the hidden part on each axis: with 400 x 200 visible of 400 x 400, the origin is (0,
// 100).
Vec2 GLView::getVisibleOrigin() const {
    if (resolutionPolicy_ == ResolutionPolicy::NO_BORDER)
        return Vec2((designResolutionSize_.width - frameSize_.width / scaleX_) / 2,
                    (designResolutionSize_.height - frameSize_.height / scaleY_) / 2);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

// Only the position is shifted by the view port origin; width and height are just scaled. This
// sets the camera's default and makes no GL call itself.
void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    Camera::setDefaultViewport(experimental::Viewport(x * scaleX_ + viewPortRect_.origin.x,
                                                      y * scaleY_ + viewPortRect_.origin.y, w * scaleX_,
                                                      h * scaleY_));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    if (!gl::isLoaded())
        return;
    // GL takes whole pixels, so the casts drop fractions toward zero: at scale 1.5 with no offset,
    // a width of 5 becomes 7 pixels, and getScissorRect reads it back as about 4.67.
    gl::scissor(static_cast<GLint>(x * scaleX_ + viewPortRect_.origin.x),
                static_cast<GLint>(y * scaleY_ + viewPortRect_.origin.y), static_cast<GLsizei>(w * scaleX_),
                static_cast<GLsizei>(h * scaleY_));
}

bool GLView::isScissorEnabled() {
    return gl::isLoaded() && gl::isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

void GLView::setScissorEnabled(bool enabled) {
    if (!gl::isLoaded())
        return;
    if (enabled)
        gl::enable(GL_SCISSOR_TEST);
    else
        gl::disable(GL_SCISSOR_TEST);
}

Rect GLView::getScissorRect() const {
    GLfloat box[4] = {0, 0, 0, 0};
    if (gl::isLoaded())
        gl::getFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - viewPortRect_.origin.x) / scaleX_, (box[1] - viewPortRect_.origin.y) / scaleY_,
                box[2] / scaleX_, box[3] / scaleY_);
}

void GLView::renderScene(Scene* scene, Renderer* renderer) {
    if (scene)
        scene->render(renderer, Mat4::IDENTITY);
}

// Starts tracking new ids and sends them as one event. Pixels become design units by removing the
// view port origin and dividing by the scale: (500, 250) with origin (0, -250) and scale 2.5 gives
// (200, 200).
void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    Director::setNeedsRedraw();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (touchIdToSlot().count(ids[i]))
            continue;  // still tracked: a repeated began creates nothing
        int slot = takeFreeSlot();
        if (slot < 0)
            continue;  // every slot busy: this touch is ignored for its whole life
        auto* touch = new Touch();
        // The slot keeps the reference made by new; it is released when the touch ends or is
        // cancelled, or by resetTouches.
        touchSlots[slot] = touch;
        touch->setTouchInfo(slot, (xs[i] - viewPortRect_.origin.x) / scaleX_,
                            (ys[i] - viewPortRect_.origin.y) / scaleY_);
        // Recorded inside the loop, so an id listed twice in one batch is also taken only once.
        touchIdToSlot()[ids[i]] = slot;
        touches.push_back(touch);
    }
    if (!touches.empty())
        dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    // Null force arrays make the full version report 0 for both force values.
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[],
                               const float fs[], const float ms[]) {
    Director::setNeedsRedraw();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        int slot = slotForTouchId(ids[i]);
        if (slot < 0 || !touchSlots[slot])
            continue;
        Touch* touch = touchSlots[slot];
        touch->setTouchInfo(slot, (xs[i] - viewPortRect_.origin.x) / scaleX_,
                            (ys[i] - viewPortRect_.origin.y) / scaleY_, fs ? fs[i] : 0.0f, ms ? ms[i] : 0.0f);
        touches.push_back(touch);
    }
    if (!touches.empty())
        dispatchTouches(EventTouch::EventCode::MOVED, touches);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

// Collects the tracked touches, frees their slots, dispatches one event and then releases the
// objects. An id repeated in the batch finds no slot the second time, so its touch is not released
// twice.
void GLView::handleTouchesOfEndOrCancel(int code, int num, const intptr_t ids[], const float xs[],
                                        const float ys[]) {
    Director::setNeedsRedraw();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        int slot = slotForTouchId(ids[i]);
        if (slot < 0 || !touchSlots[slot])
            continue;
        Touch* touch = touchSlots[slot];
        touch->setTouchInfo(slot, (xs[i] - viewPortRect_.origin.x) / scaleX_,
                            (ys[i] - viewPortRect_.origin.y) / scaleY_);
        touches.push_back(touch);
        // The slot's reference passes to the local list. As the tables are cleared before
        // listeners run, a listener that starts a new touch can reuse the slot, and resetTouches
        // cannot release this object again.
        touchSlots[slot] = nullptr;
        usedSlots &= ~(1u << slot);
        touchIdToSlot().erase(ids[i]);
    }
    if (touches.empty())
        return;
    // Must come before the releases below, which may free the touches the event points to.
    dispatchTouches(static_cast<EventTouch::EventCode>(code), touches);
    // The slots let go: a touch that no listener kept goes now.
    for (Touch* touch : touches)
        touch->release();
}

}  // namespace engine
