/*
 * Puts each key frame's value on its node and moves it towards the next key frame's. Entering a
 * frame writes its own value and, when tweened, stores the difference to the next frame; apply
 * then bends the fraction through the easing curve and the kind's onApply writes start plus
 * difference times fraction. Kinds without an onApply of their own change only on entry. The node
 * must be set before a frame is entered, and entry must come before apply, which works from the
 * stored differences. Event and nested-layout frames write no property: they reach the playing
 * action through the timeline or the node.
 */
#include "engine/layouts/timeline/Frame.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Timeline.h"
#include "engine/scene/Easing.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace authoring::timeline {

namespace {

// Gives back an autoreleased frame, or null when memory runs out, so a caller that keeps the frame
// must retain it. The clone methods test for that null before they copy anything.
template <typename T>
T* createFrame() {
    T* frame = new (std::nothrow) T();
    if (frame != nullptr) {
        frame->autorelease();
    }
    return frame;
}

// A colour or opacity channel between two key frames. Curves that overshoot (back, elastic) can
// carry the value past 0..255; it stops at the edge instead of wrapping round to the far end.
uint8_t channelAt(int from, int difference, float percent) {
    // Going from 200 to 250 with a curve value of 1.2 gives 260, which the inner clamp cuts to 256
    // and the outer one to 255. The inner clamp runs while the value is still a float, because
    // converting a float too large for an int is undefined. Fractions are cut off, not rounded.
    const float value = static_cast<float>(from) + static_cast<float>(difference) * percent;
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::clamp(value, -1.0f, 256.0f)), 0, 255));
}

}  // namespace

// ---- Frame ----

void Frame::apply(float percent) {
    // An untweened frame keeps the value written on entry. Its entry also leaves the stored
    // differences alone, so going on from here could apply ones left from a time when it was
    // tweened.
    if (!tween_) {
        return;
    }
    // Type 0, the default, skips the curve just as kTweenTypeNone does, so the fraction stays
    // linear.
    if (tweenType_ != 0 && tweenType_ != kTweenTypeNone) {
        percent = tweenPercent(percent);
    }
    onApply(percent);
}

// The curve may return values outside 0..1, so every onApply has to cope with a fraction below the
// start or past the end. Without easing parameters the curve gets a null pointer and a count of 0.
float Frame::tweenPercent(float percent) {
    return engine::easing::easeByType(
        percent, tweenType_, easingParams_.empty() ? nullptr : easingParams_.data(), easingParams_.size());
}

// The action is looked up through the timeline at each call, and the event is dropped silently
// while the frame has no timeline or the timeline no action.
void Frame::emitEvent() {
    if (timeline_ != nullptr && timeline_->getActionTimeline() != nullptr) {
        timeline_->getActionTimeline()->emitFrameEvent(this);
    }
}

// Copies only what all kinds share. The timeline and node pointers are left out, so a clone stays
// unbound until it is given its own.
void Frame::cloneProperty(Frame* frame) {
    frameIndex_ = frame->getFrameIndex();
    tween_ = frame->isTween();
    tweenType_ = frame->getTweenType();
    setEasingParams(frame->getEasingParams());
}

// ---- VisibleFrame ----

VisibleFrame* VisibleFrame::create() {
    return createFrame<VisibleFrame>();
}

// With no onApply here, visibility switches at the key frame and holds, whatever the tween
// setting.
void VisibleFrame::onEnter(Frame* /*next*/, int /*currentFrameIndex*/) {
    if (node_ != nullptr) {
        node_->setVisible(visible_);
    }
}

Frame* VisibleFrame::clone() {
    VisibleFrame* frame = VisibleFrame::create();
    if (frame != nullptr) {
        frame->setVisible(visible_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- TextureFrame ----

TextureFrame* TextureFrame::create() {
    return createFrame<TextureFrame>();
}

// The cast is done once per binding and gives null for a node that is not a sprite; entering the
// frame then does nothing.
void TextureFrame::setNode(engine::Node* node) {
    Frame::setNode(node);
    sprite_ = dynamic_cast<engine::Sprite*>(node);
}

void TextureFrame::onEnter(Frame* /*next*/, int /*currentFrameIndex*/) {
    if (sprite_ == nullptr) {
        return;
    }
    // Showing a new image must not change how the sprite blends.
    const engine::BlendFunc saved = sprite_->getBlendFunc();
    // The name is tried first as a sprite frame in the cache, and only when none is found there is
    // it passed on as a texture name.
    engine::SpriteFrame* spriteFrame =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(textureName_);
    if (spriteFrame != nullptr) {
        sprite_->setSpriteFrame(spriteFrame);
    } else {
        sprite_->setTexture(textureName_);
    }
    if (sprite_->getBlendFunc() != saved) {
        sprite_->setBlendFunc(saved);
    }
}

Frame* TextureFrame::clone() {
    TextureFrame* frame = TextureFrame::create();
    if (frame != nullptr) {
        frame->setTextureName(textureName_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- SkewFrame and RotationSkewFrame ----

SkewFrame* SkewFrame::create() {
    return createFrame<SkewFrame>();
}

void SkewFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setSkewX(skewX_);
    node_->setSkewY(skewY_);
    if (tween_) {
        // The cast is unchecked: while tweened, next must be non-null and of this same kind. For
        // the last key frame next is the frame itself, so both differences become 0.
        auto* other = static_cast<SkewFrame*>(next);
        betweenSkewX_ = other->skewX_ - skewX_;
        betweenSkewY_ = other->skewY_ - skewY_;
    }
}

void SkewFrame::onApply(float percent) {
    // With both differences 0 the node already has the right value from entry, so it is not
    // written again.
    if (node_ != nullptr && (betweenSkewX_ != 0.0f || betweenSkewY_ != 0.0f)) {
        node_->setSkewX(skewX_ + percent * betweenSkewX_);
        node_->setSkewY(skewY_ + percent * betweenSkewY_);
    }
}

Frame* SkewFrame::clone() {
    SkewFrame* frame = SkewFrame::create();
    if (frame != nullptr) {
        frame->setSkewX(skewX_);
        frame->setSkewY(skewY_);
        frame->cloneProperty(this);
    }
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() {
    return createFrame<RotationSkewFrame>();
}

// Uses the inherited angles and differences but writes the node's rotation skew. The base version
// is not called, so the node's plain skew stays untouched.
void RotationSkewFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setRotationSkewX(skewX_);
    node_->setRotationSkewY(skewY_);
    if (tween_) {
        auto* other = static_cast<RotationSkewFrame*>(next);
        betweenSkewX_ = other->skewX_ - skewX_;
        betweenSkewY_ = other->skewY_ - skewY_;
    }
}

void RotationSkewFrame::onApply(float percent) {
    if (node_ != nullptr && (betweenSkewX_ != 0.0f || betweenSkewY_ != 0.0f)) {
        node_->setRotationSkewX(skewX_ + betweenSkewX_ * percent);
        node_->setRotationSkewY(skewY_ + betweenSkewY_ * percent);
    }
}

Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (frame != nullptr) {
        frame->setSkewX(skewX_);
        frame->setSkewY(skewY_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- PositionFrame ----

PositionFrame* PositionFrame::create() {
    return createFrame<PositionFrame>();
}

// The differences are fixed on entry. A later change to the next frame's position has no effect
// until this frame is entered again, while a change to this frame's own position shifts the whole
// remaining path.
void PositionFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setPosition(position_);
    if (tween_) {
        auto* other = static_cast<PositionFrame*>(next);
        betweenX_ = other->position_.x - position_.x;
        betweenY_ = other->position_.y - position_.y;
    }
}

void PositionFrame::onApply(float percent) {
    if (node_ != nullptr && (betweenX_ != 0.0f || betweenY_ != 0.0f)) {
        // From x 100 to x 300 the difference is 200, so a fraction of 0.25 gives 150. An
        // overshooting fraction of 1.1 gives 320, as positions are not clamped.
        node_->setPosition(
            engine::Vec2(position_.x + betweenX_ * percent, position_.y + betweenY_ * percent));
    }
}

Frame* PositionFrame::clone() {
    PositionFrame* frame = PositionFrame::create();
    if (frame != nullptr) {
        frame->setPosition(position_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- ScaleFrame ----

ScaleFrame* ScaleFrame::create() {
    return createFrame<ScaleFrame>();
}

void ScaleFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setScaleX(scaleX_);
    node_->setScaleY(scaleY_);
    if (tween_) {
        auto* other = static_cast<ScaleFrame*>(next);
        betweenScaleX_ = other->scaleX_ - scaleX_;
        betweenScaleY_ = other->scaleY_ - scaleY_;
    }
}

// The factors move linearly and are not limited: from 1 to 2, a fraction of 0.5 gives 1.5 and an
// overshooting 1.1 gives 2.1. If either axis differs, both are written.
void ScaleFrame::onApply(float percent) {
    if (node_ != nullptr && (betweenScaleX_ != 0.0f || betweenScaleY_ != 0.0f)) {
        node_->setScaleX(scaleX_ + betweenScaleX_ * percent);
        node_->setScaleY(scaleY_ + betweenScaleY_ * percent);
    }
}

Frame* ScaleFrame::clone() {
    ScaleFrame* frame = ScaleFrame::create();
    if (frame != nullptr) {
        frame->setScaleX(scaleX_);
        frame->setScaleY(scaleY_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- AnchorPointFrame ----

AnchorPointFrame* AnchorPointFrame::create() {
    return createFrame<AnchorPointFrame>();
}

void AnchorPointFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    if (tween_) {
        betweenAnchorPoint_ = static_cast<AnchorPointFrame*>(next)->anchorPoint_ - anchorPoint_;
    }
    node_->setAnchorPoint(anchorPoint_);
}

// When the anchor point is the same in both key frames the node is left as entry set it.
void AnchorPointFrame::onApply(float percent) {
    if (node_ != nullptr && !(betweenAnchorPoint_ == engine::Vec2(0.0f, 0.0f))) {
        node_->setAnchorPoint(anchorPoint_ + betweenAnchorPoint_ * percent);
    }
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (frame != nullptr) {
        frame->setAnchorPoint(anchorPoint_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- InnerActionFrame ----

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() {
    return createFrame<InnerActionFrame>();
}

// The flag must be switched on before the name is set, or the name is lost.
void InnerActionFrame::setAnimationName(const std::string& animationName) {
    if (enterWithName_) {
        animationName_ = animationName;
    }
}

void InnerActionFrame::onEnter(Frame* /*next*/, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    // A nested layout runs its own timeline under the node's tag.
    auto* inner = dynamic_cast<ActionTimeline*>(node_->getActionByTag(node_->getTag()));
    // Null covers both a node with no action running under its tag and an action that is not an
    // ActionTimeline; the frame then has nothing to drive.
    if (inner == nullptr) {
        return;
    }
    if (innerActionType_ == SingleFrame) {
        inner->gotoFrameAndPause(singleFrameIndex_);
        return;
    }
    // 64-bit: the indices come from layout files and their differences may not fit an int.
    int64_t start = startFrameIndex_;
    int64_t end = endFrameIndex_;
    // A name the nested action does not know leaves the range at this frame's own start and end
    // indices.
    if (enterWithName_) {
        if (animationName_ == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->isAnimationInfoExists(animationName_)) {
            const AnimationInfo info = inner->getAnimationInfo(animationName_);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The nested range never outlasts what is left of the outer action.
    if (timeline_ != nullptr && timeline_->getActionTimeline() != nullptr) {
        // With an outer duration of 100 and this frame at 70, 30 frames remain, so a nested range
        // of 10 to 60 is cut to 10 to 40. Both operands are widened first because the frame index
        // is unsigned and would otherwise pull the subtraction into unsigned arithmetic.
        const int64_t remaining = static_cast<int64_t>(timeline_->getActionTimeline()->getDuration()) -
                                  static_cast<int64_t>(frameIndex_);
        if (end - start > remaining) {
            end = start + remaining;
        }
    }
    // Narrows back to the int that gotoFrameAndPlay takes, stopping at the int limits instead of
    // wrapping.
    const auto asFrame = [](int64_t value) {
        return static_cast<int>(
            std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    // The type is a plain int, so it may hold a value outside the enum; the nested action is then
    // left as it was.
    if (innerActionType_ == LoopAction) {
        inner->gotoFrameAndPlay(asFrame(start), asFrame(end), true);
    } else if (innerActionType_ == NoLoopAction) {
        inner->gotoFrameAndPlay(asFrame(start), asFrame(end), false);
    }
}

Frame* InnerActionFrame::clone() {
    InnerActionFrame* frame = InnerActionFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->setInnerActionType(innerActionType_);
    frame->setSingleFrameIndex(singleFrameIndex_);
    if (enterWithName_) {
        // Has to come before the name, since setAnimationName ignores its argument while the flag
        // is off.
        frame->setEnterWithName(true);
        frame->setAnimationName(animationName_);
    } else {
        frame->setStartFrameIndex(startFrameIndex_);
        frame->setEndFrameIndex(endFrameIndex_);
    }
    frame->cloneProperty(this);
    return frame;
}

// ---- ColorFrame ----

ColorFrame* ColorFrame::create() {
    return createFrame<ColorFrame>();
}

void ColorFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setColor(color_);
    if (tween_) {
        const engine::Color3B& other = static_cast<ColorFrame*>(next)->color_;
        // The differences are signed ints so that a falling channel works: red from 200 to 50
        // gives -150, and halfway the node gets 125.
        betweenRed_ = other.r - color_.r;
        betweenGreen_ = other.g - color_.g;
        betweenBlue_ = other.b - color_.b;
    }
}

void ColorFrame::onApply(float percent) {
    // One changing channel is enough to write all three, because the node takes the colour as a
    // whole; a channel with difference 0 keeps its start value.
    if (node_ != nullptr && (betweenRed_ != 0 || betweenGreen_ != 0 || betweenBlue_ != 0)) {
        node_->setColor(engine::Color3B(channelAt(color_.r, betweenRed_, percent),
                                        channelAt(color_.g, betweenGreen_, percent),
                                        channelAt(color_.b, betweenBlue_, percent)));
    }
}

Frame* ColorFrame::clone() {
    ColorFrame* frame = ColorFrame::create();
    if (frame != nullptr) {
        frame->setColor(color_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- AlphaFrame ----

AlphaFrame* AlphaFrame::create() {
    return createFrame<AlphaFrame>();
}

void AlphaFrame::onEnter(Frame* next, int /*currentFrameIndex*/) {
    if (node_ == nullptr) {
        return;
    }
    node_->setOpacity(alpha_);
    if (tween_) {
        betweenAlpha_ = static_cast<AlphaFrame*>(next)->alpha_ - alpha_;
    }
}

// There is no test for a zero difference here, so a tweened frame writes the opacity at each
// apply, replacing a value set from elsewhere. From 255 to 0, a fraction of 0.5 gives 127.5, which
// becomes 127.
void AlphaFrame::onApply(float percent) {
    if (node_ != nullptr) {
        node_->setOpacity(channelAt(alpha_, betweenAlpha_, percent));
    }
}

Frame* AlphaFrame::clone() {
    AlphaFrame* frame = AlphaFrame::create();
    if (frame != nullptr) {
        frame->setAlpha(alpha_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- EventFrame ----

EventFrame* EventFrame::create() {
    return createFrame<EventFrame>();
}

// The timeline must be set before the node, because the action is read from it here and kept. If
// the timeline gets its action later, the node has to be set again, or entering the frame emits
// nothing.
void EventFrame::setNode(engine::Node* node) {
    Frame::setNode(node);
    action_ = timeline_ != nullptr ? timeline_->getActionTimeline() : nullptr;
}

void EventFrame::onEnter(Frame* /*next*/, int currentFrameIndex) {
    if (action_ == nullptr) {
        return;
    }
    const int index = static_cast<int>(frameIndex_);
    // The event fires only if its frame lies in the playing range, both ends included, and play
    // has reached or passed it. With a range of 10 to 50 and the event at 30, a current frame of
    // 32 fires it and 28 does not.
    if (index >= action_->getStartFrame() && index <= action_->getEndFrame() && index <= currentFrameIndex) {
        emitEvent();
    }
}

// The clone has no action until its own node is set, so it emits nothing before then.
Frame* EventFrame::clone() {
    EventFrame* frame = EventFrame::create();
    if (frame != nullptr) {
        frame->setEvent(event_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- ZOrderFrame ----

ZOrderFrame* ZOrderFrame::create() {
    return createFrame<ZOrderFrame>();
}

// The order is a whole step taken on entry; nothing is blended between key frames.
void ZOrderFrame::onEnter(Frame* /*next*/, int /*currentFrameIndex*/) {
    if (node_ != nullptr) {
        node_->setLocalZOrder(zorder_);
    }
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* frame = ZOrderFrame::create();
    if (frame != nullptr) {
        frame->setZOrder(zorder_);
        frame->cloneProperty(this);
    }
    return frame;
}

// ---- BlendFuncFrame ----

BlendFuncFrame* BlendFuncFrame::create() {
    return createFrame<BlendFuncFrame>();
}

void BlendFuncFrame::onEnter(Frame* /*next*/, int /*currentFrameIndex*/) {
    // Blending is a separate interface that not every node has, hence the cast at run time. A null
    // node also casts to null, so this one test covers both cases.
    if (auto* blending = dynamic_cast<engine::BlendProtocol*>(node_)) {
        blending->setBlendFunc(blendFunc_);
    }
}

Frame* BlendFuncFrame::clone() {
    BlendFuncFrame* frame = BlendFuncFrame::create();
    if (frame != nullptr) {
        frame->setBlendFunc(blendFunc_);
        frame->cloneProperty(this);
    }
    return frame;
}

}  // namespace authoring::timeline
