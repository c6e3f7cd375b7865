/*
 * Timed actions that change a node's rotation, position, scale, opacity or colour. The factories
 * build on make, which sets the duration and autoreleases the action, and then store the end value
 * or the change. startWithTarget reads the node's current state and, where the goal is absolute,
 * works out the difference; update then writes the value for progress t. update depends on what
 * startWithTarget captured, so the start must come first. Clones copy the settings given at
 * creation, not the captured state, and can be started on another node.
 */
#include "engine/scene/PropertyActions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Returns null when memory runs out, which is why callers test the result before storing their
// values. The action is autoreleased, so whoever keeps it must retain it.
template <class T>
T* make(float duration) {
    T* action = new (std::nothrow) T();
    if (!action)
        return nullptr;
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

// The subtraction is done in int, so falling values work too: 200 to 100 at t 0.25 gives 175. From
// 0 to 255 at 0.5 gives 127.5, stored as 127; at 1.1 it gives 280.5, clamped to 255.
uint8_t interpolateByte(uint8_t from, uint8_t to, float t) {
    // Single precision, truncated toward zero, as the node takes it. An overshooting ease (back,
    // elastic) goes past the ends: clamp to the byte's range rather than wrap around.
    const float value = static_cast<float>(from) + static_cast<float>(to - from) * t;
    // clamp lets NaN through, and converting NaN to int is undefined, so a progress that is not
    // finite yields the end value.
    if (!std::isfinite(value))
        return to;
    return static_cast<uint8_t>(static_cast<int>(std::clamp(value, 0.0f, 255.0f)));
}

// The start angle reduced below one turn and the shorter way to the destination.
void shortestTurn(float& start, float destination, float& difference) {
    // fmod keeps the sign, so -450 becomes -90.
    start = std::fmod(start, 360.0f);
    difference = destination - start;
    // From 350 to 10 the difference is -340, which becomes 20: the node turns forward to 370, the
    // same direction as 10. A difference of exactly 180 either way is left alone and keeps its
    // sign.
    if (difference > 180.0f)
        difference -= 360.0f;
    if (difference < -180.0f)
        difference += 360.0f;
}

}  // namespace

// ---- RotateTo ----

RotateTo* RotateTo::create(float duration, float angle) {
    // Both skew angles get the same value, which amounts to a plain 2D rotation.
    RotateTo* action = make<RotateTo>(duration);
    if (action)
        action->dstAngle_.set(angle, angle, 0.0f);
    return action;
}

RotateTo* RotateTo::create(float duration, const Vec3& angles3D) {
    RotateTo* action = make<RotateTo>(duration);
    if (action) {
        action->dstAngle_ = angles3D;
        // Selects the 3D rotation calls in startWithTarget and update; without it only the two
        // skew angles would be driven.
        action->is3D_ = true;
    }
    return action;
}

RotateTo* RotateTo::clone() const {
    // x is enough in the 2D case because the 2D factory sets x and y to the same angle.
    return is3D_ ? create(duration_, dstAngle_) : create(duration_, dstAngle_.x);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (is3D_) {
        startAngle_ = target->getRotation3D();
    } else {
        startAngle_.x = target->getRotationSkewX();
        startAngle_.y = target->getRotationSkewY();
    }
    shortestTurn(startAngle_.x, dstAngle_.x, diffAngle_.x);
    shortestTurn(startAngle_.y, dstAngle_.y, diffAngle_.y);
    // Computed in both modes, but update uses z only in 3D.
    shortestTurn(startAngle_.z, dstAngle_.z, diffAngle_.z);
}

void RotateTo::update(float t) {
    if (!target_)
        return;
    if (is3D_) {
        target_->setRotation3D(startAngle_ + diffAngle_ * t);
    } else {
        target_->setRotationSkewX(startAngle_.x + diffAngle_.x * t);
        target_->setRotationSkewY(startAngle_.y + diffAngle_.y * t);
    }
}

// ---- RotateBy ----

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return create(duration, deltaAngle, deltaAngle);
}

// Different x and y amounts skew the node as well as turning it.
RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    RotateBy* action = make<RotateBy>(duration);
    if (action)
        action->deltaAngle_.set(deltaAngleX, deltaAngleY, 0.0f);
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    RotateBy* action = make<RotateBy>(duration);
    if (action) {
        action->deltaAngle_ = deltaAngle3D;
        action->is3D_ = true;
    }
    return action;
}

RotateBy* RotateBy::clone() const {
    // Unlike RotateTo, x and y may differ here, so both are passed on.
    return is3D_ ? create(duration_, deltaAngle_) : create(duration_, deltaAngle_.x, deltaAngle_.y);
}

RotateBy* RotateBy::reverse() const {
    return is3D_ ? create(duration_, -deltaAngle_) : create(duration_, -deltaAngle_.x, -deltaAngle_.y);
}

// The start angle is not reduced and no shorter way is sought, so a change of 720 really makes two
// full turns.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (is3D_) {
        startAngle_ = target->getRotation3D();
    } else {
        startAngle_.x = target->getRotationSkewX();
        startAngle_.y = target->getRotationSkewY();
    }
}

// Each value is computed from the start angle rather than added to the last one, so uneven steps
// cause no drift, and rotation set by other code meanwhile is overwritten.
void RotateBy::update(float t) {
    if (!target_)
        return;
    if (is3D_) {
        target_->setRotation3D(startAngle_ + deltaAngle_ * t);
    } else {
        target_->setRotationSkewX(startAngle_.x + deltaAngle_.x * t);
        target_->setRotationSkewY(startAngle_.y + deltaAngle_.y * t);
    }
}

// ---- MoveBy, MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    MoveBy* action = make<MoveBy>(duration);
    if (action)
        action->positionDelta_ = deltaPosition;
    return action;
}

MoveBy* MoveBy::clone() const {
    return create(duration_, positionDelta_);
}

MoveBy* MoveBy::reverse() const {
    return create(duration_, -positionDelta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both begin at the same point, so the first update sees no outside movement unless the node
    // was moved after the start.
    previousPosition_ = startPosition_ = target->getPosition3D();
}

// Movement made by other code since the last update is added to the start, so several moves can
// run on one node together. With start 0, change 100 and t 0.5 the node is at 50; if something
// shifts it to 60, the start becomes 10 and t 0.6 gives 70.
void MoveBy::update(float t) {
    if (!target_)
        return;
    Vec3 current = target_->getPosition3D();
    startPosition_ = startPosition_ + (current - previousPosition_);
    Vec3 newPosition = startPosition_ + positionDelta_ * t;
    target_->setPosition3D(newPosition);
    // Remembers what this action wrote; anything else found next time counts as outside movement.
    previousPosition_ = newPosition;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    MoveTo* action = make<MoveTo>(duration);
    if (action)
        action->endPosition_ = position;
    return action;
}

MoveTo* MoveTo::clone() const {
    return create(duration_, endPosition_);
}

// The base call records the start, then the goal becomes a change: from 30 to 100 the delta is 70.
// update is inherited from MoveBy, so an outside shift during the move shifts the end point too.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    positionDelta_ = endPosition_ - target->getPosition3D();
}

// ---- ScaleTo ----

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    // The z scale is driven to 1 rather than left as it was.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    ScaleTo* action = make<ScaleTo>(duration);
    if (action) {
        action->endScaleX_ = scaleX;
        action->endScaleY_ = scaleY;
        action->endScaleZ_ = scaleZ;
    }
    return action;
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endScaleX_, endScaleY_, endScaleZ_);
}

// The differences are taken at the start, not at creation, so the action begins from whatever
// scale the node has by then.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startScaleX_ = target->getScaleX();
    startScaleY_ = target->getScaleY();
    startScaleZ_ = target->getScaleZ();
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
    deltaZ_ = endScaleZ_ - startScaleZ_;
}

// t is not clamped, so an overshooting ease carries the scale past its end value for a while.
void ScaleTo::update(float t) {
    if (!target_)
        return;
    target_->setScaleX(startScaleX_ + deltaX_ * t);
    target_->setScaleY(startScaleY_ + deltaY_ * t);
    target_->setScaleZ(startScaleZ_ + deltaZ_ * t);
}

// ---- Fades ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    FadeTo* action = make<FadeTo>(duration);
    if (action)
        action->toOpacity_ = opacity;
    return action;
}

FadeTo* FadeTo::clone() const {
    return create(duration_, toOpacity_);
}

// The opacity is captured here, and FadeIn and FadeOut read it later through getFromOpacity to
// find their way back.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    fromOpacity_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_)
        target_->setOpacity(interpolateByte(fromOpacity_, toOpacity_, t));
}

FadeIn* FadeIn::create(float duration) {
    FadeIn* action = make<FadeIn>(duration);
    if (action)
        action->toOpacity_ = 255;
    return action;
}

FadeIn::~FadeIn() {
    ENGINE_SAFE_RELEASE(reverseAction_);
}

// The link to a reversed action is not copied, so a clone of a reversed fade ends at full opacity.
FadeIn* FadeIn::clone() const {
    return create(duration_);
}

void FadeIn::setReverseAction(FadeTo* action) {
    // Retain comes before release, so setting the action already held cannot destroy it in
    // between.
    ENGINE_SAFE_RETAIN(action);
    ENGINE_SAFE_RELEASE(reverseAction_);
    reverseAction_ = action;
}

// Returns a FadeOut that retains this action and takes its end value from it. If this fade began
// at 100, the reverse ends at 100 instead of 0.
FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(duration_);
    if (action)
        action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start time, not when reverse was called, so the original must have been started on
    // its node first for its captured opacity to be available.
    toOpacity_ = reverseAction_ ? reverseAction_->getFromOpacity() : 255;
    fromOpacity_ = target->getOpacity();
}

FadeOut* FadeOut::create(float duration) {
    FadeOut* action = make<FadeOut>(duration);
    if (action)
        action->toOpacity_ = 0;
    return action;
}

FadeOut::~FadeOut() {
    ENGINE_SAFE_RELEASE(reverseAction_);
}

FadeOut* FadeOut::clone() const {
    return create(duration_);
}

// Same order as in FadeIn: the new action is retained before the old one is let go, and the
// destructor drops the last reference.
void FadeOut::setReverseAction(FadeTo* action) {
    ENGINE_SAFE_RETAIN(action);
    ENGINE_SAFE_RELEASE(reverseAction_);
    reverseAction_ = action;
}

// The mirror of FadeIn::reverse: after a fade out from 180, the returned FadeIn ends at 180 rather
// than 255.
FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(duration_);
    if (action)
        action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Replaces the 0 set by create when this action is the reverse of another fade.
    toOpacity_ = reverseAction_ ? reverseAction_->getFromOpacity() : 0;
    fromOpacity_ = target->getOpacity();
}

// ---- TintTo ----

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    TintTo* action = make<TintTo>(duration);
    if (action)
        action->to_ = Color3B(red, green, blue);
    return action;
}

TintTo* TintTo::clone() const {
    return create(duration_, to_.r, to_.g, to_.b);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

// The three channels move independently: red going from 255 to 0 is 191 at t 0.25, truncated from
// 191.25.
void TintTo::update(float t) {
    if (!target_)
        return;
    target_->setColor(Color3B(interpolateByte(from_.r, to_.r, t), interpolateByte(from_.g, to_.g, t),
                              interpolateByte(from_.b, to_.b, t)));
}

}  // namespace engine
