/*
 * Moves one bone through the keyframes of its movement track. Starting a movement sets up a
 * transition from the bone's present pose, and each update then turns the playback percentage into
 * a position between two keyframes. A start frame and a difference frame hold the current segment,
 * and blending them writes the pose into the tween data shared with the bone. Reaching a keyframe
 * also switches the display, draw order, blend function and nested movement.
 */
#include "engine/layouts/armature/Tween.h"

#include <cmath>
#include <new>

#include "engine/core/InputLimits.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/layouts/armature/DisplayManager.h"
#include "engine/layouts/armature/TransformHelp.h"
#include "engine/scene/Easing.h"

namespace authoring {

namespace {

constexpr float kHalfPi = 1.5707964f;

}  // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new (std::nothrow) Tween();
    if (tween && tween->init(bone)) {
        tween->autorelease();
        return tween;
    }
    delete tween;
    return nullptr;
}

Tween::~Tween() {
    if (from_)
        from_->release();
    if (between_)
        between_->release();
}

bool Tween::init(Bone* bone) {
    if (!bone)
        return false;
    // Both frames are owned by the tween and released in its destructor, which also covers a
    // failure halfway through, since create() then deletes the object.
    from_ = FrameData::create();
    between_ = FrameData::create();
    if (!from_ || !between_)
        return false;
    bone_ = bone;
    // This frame belongs to the bone; the tween writes poses straight into it. Index -1 means no
    // display until a keyframe supplies one.
    tweenData_ = bone->getTweenData();
    if (tweenData_)
        tweenData_->displayIndex = -1;
    animation_ = bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                 int tweenEasing) {
    // The base playback state is restarted even when the checks below reject the track, in which
    // case the previous track's segment data stays as it was.
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    if (!movementBoneData || movementBoneData->frameList.empty() || !tweenData_)
        return;
    loopType_ = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    totalDuration_ = 0;
    betweenDuration_ = 0;
    fromIndex_ = toIndex_ = 0;

    // Must be compared before the new track is stored, or the two would always match.
    const bool differentMovement = movementBoneData != movementBoneData_;
    setMovementBoneData(movementBoneData);
    rawDuration_ = static_cast<int>(movementBoneData_->duration);

    FrameData* first = movementBoneData_->getFrameData(0);
    tweenData_->displayIndex = first->displayIndex;

    Armature* armature = bone_->getArmature();
    ArmatureData* armatureData = armature ? armature->getArmatureData() : nullptr;
    if (armatureData && armatureData->dataVersion >= kVersionCombined && bone_->getBoneData()) {
        // For data of this version or later, the bone's rest pose is taken out of the current pose
        // before blending. Subtraction also removes the rest scale, hence the 1 added back: 1.2 -
        // 1 + 1 = 1.2.
        nodeSub(*tweenData_, *bone_->getBoneData());
        tweenData_->scaleX += 1.0f;
        tweenData_->scaleY += 1.0f;
    }

    // A zero-length track has only one pose to reach: at once if no transition was asked for,
    // otherwise by blending from the current pose.
    if (rawDuration_ == 0) {
        loopType_ = SINGLE_FRAME;
        if (durationTo == 0)
            setBetween(first, first);
        else
            setBetween(tweenData_, first);
        frameTweenEasing_ = 0;
    } else if (movementBoneData_->frameList.size() > 1) {
        // The track's scale stretches its playing time, and the fraction is dropped: 25 frames at
        // scale 0.5 become 12.
        durationTween_ = static_cast<int>(static_cast<float>(durationTween) * movementBoneData_->scale);
        if (loop && movementBoneData_->delay != 0.0f) {
            // A delayed loop starts partway through the track, so the transition aims at the pose
            // there: delay 0.25 aims at 75 percent. The nested calls run inside out: the lookup
            // fills from_ and between_, then between_ doubles as the output frame, each pose field
            // being read before it is overwritten.
            setBetween(tweenData_, tweenNodeTo(updateFrameData(1.0f - movementBoneData_->delay), between_));
        } else if (!differentMovement || durationTo == 0) {
            // Replaying the same track, or having no transition time, starts directly on the first
            // keyframe with no difference to blend.
            setBetween(first, first);
        } else {
            setBetween(tweenData_, first);
        }
    }
    tweenNodeTo(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoFrame(frameIndex);
    // Clearing the segment makes its length zero, so the next lookup cannot reuse it and must
    // search for the keyframes again.
    totalDuration_ = 0;
    betweenDuration_ = 0;
    fromIndex_ = toIndex_ = 0;
    isPlaying_ = true;
    isComplete_ = isPause_ = false;
    // Frames are counted from 0, so the last one is 100 percent: with a raw duration of 11, frame
    // 5 gives 5 / 10 = 0.5. A track of one frame or less would divide by zero or a negative
    // number, hence the guard.
    const int last = rawDuration_ - 1;
    currentPercent_ = last > 0 ? static_cast<float>(currentFrameIndex_) / static_cast<float>(last) : 0.0f;
    currentFrame_ = static_cast<float>(nextFrameIndex_) * currentPercent_;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    if (!movementBoneData_ || !tweenData_)
        return;
    float percent = currentPercent_;
    bool keepPercent = false;
    // A full percentage ends the current phase, and loopType_ decides what follows: stop, pass
    // from the transition into the track, or go round again.
    if (currentPercent_ >= 1.0f) {
        bool finished = false;
        switch (loopType_) {
            case SINGLE_FRAME:
                currentPercent_ = 1.0f;
                isComplete_ = true;
                isPlaying_ = false;
                percent = 1.0f;
                keepPercent = true;
                break;
            case ANIMATION_NO_LOOP:
                loopType_ = ANIMATION_MAX;
                if (durationTween_ <= 0) {
                    currentPercent_ = 1.0f;
                    finished = true;
                } else {
                    // Carries the overshoot of the transition into the movement so no time is
                    // lost. At 1.2 of a 10-frame transition, 2 frames are left over, which is 0.05
                    // of a 40-frame movement. An overshoot longer than the whole movement finishes
                    // it at once.
                    currentPercent_ = (currentPercent_ - 1.0f) * static_cast<float>(nextFrameIndex_) /
                                      static_cast<float>(durationTween_);
                    if (currentPercent_ >= 1.0f) {
                        finished = true;
                    } else {
                        nextFrameIndex_ = durationTween_;
                        currentFrame_ = currentPercent_ * static_cast<float>(nextFrameIndex_);
                        totalDuration_ = betweenDuration_ = fromIndex_ = toIndex_ = 0;
                    }
                }
                break;
            case ANIMATION_MAX:
                finished = true;
                break;
            case ANIMATION_TO_LOOP_FRONT: {
                loopType_ = ANIMATION_LOOP_FRONT;
                // At least one frame, because the count is a divisor below.
                nextFrameIndex_ = durationTween_ > 0 ? durationTween_ : 1;
                const float delay = movementBoneData_->delay;
                if (delay != 0.0f) {
                    const float next = static_cast<float>(nextFrameIndex_);
                    // A delayed loop enters at the same point the transition aimed for in play(),
                    // so the pose does not jump: delay 0.25 over 40 frames starts at frame 30.
                    currentPercent_ = (1.0f - delay) * next / next;
                    currentFrame_ = (1.0f - delay) * next;
                } else {
                    currentPercent_ = 0.0f;
                    currentFrame_ = 0.0f;
                }
                totalDuration_ = betweenDuration_ = fromIndex_ = toIndex_ = 0;
                break;
            }
            default:
                // Only the frame counter wraps, keeping its remainder (42 of 40 becomes 2); the
                // percentage for this update stays as it is.
                if (nextFrameIndex_ > 0)
                    currentFrame_ = std::fmod(currentFrame_, static_cast<float>(nextFrameIndex_));
                break;
        }
        if (finished) {
            currentPercent_ = 1.0f;
            isComplete_ = true;
            isPlaying_ = false;
        }
    }

    if (!keepPercent) {
        if (loopType_ < 0 && currentPercent_ < 1.0f) {
            // An ease-out while the transition into the movement runs.
            currentPercent_ = std::sin(currentPercent_ * kHalfPi);
            percent = currentPercent_;
        } else if (loopType_ < 0) {
            percent = currentPercent_;
        } else {
            // Past the transition, the percentage covers the whole track and has to be converted
            // into progress within one keyframe segment.
            percent = updateFrameData(currentPercent_);
        }
    }
    // A keyframe with this easing value holds its pose: the segment has been chosen and its
    // display applied, but nothing is blended.
    if (frameTweenEasing_ != kTweenEasingMax)
        tweenNodeTo(percent);
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    if (!from || !to)
        return;
    do {
        // A frame with a negative display index shows nothing, so its pose is not blended with a
        // visible one. Going from -1 to 0, the bone waits at the later frame's pose; going from 0
        // to -1, it stays at the earlier one. Subtracting a frame from itself leaves no movement.
        if (from->displayIndex < 0 && to->displayIndex >= 0) {
            from_->copy(to);
            between_->subtract(to, to, limit);
            break;
        }
        if (to->displayIndex < 0 && from->displayIndex >= 0) {
            from_->copy(from);
            between_->subtract(to, to, limit);
            break;
        }
        from_->copy(from);
        between_->subtract(from, to, limit);
    } while (false);

    if (!from->tweenFrame && tweenData_) {
        tweenData_->copy(from);
        tweenData_->tweenFrame = true;
    }
    // Uses the caller's frame, not from_, which may hold the later keyframe's copy: a hidden start
    // must still hide the display.
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData) {
    if (!keyFrameData || !bone_)
        return;
    DisplayManager* displayManager = bone_->getDisplayManager();
    // With the force flag set, keyframes leave the display alone, so one chosen elsewhere stays.
    if (displayManager && !displayManager->isForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    if (tweenData_) {
        // Stored before the bone is told to update, as the bone shares this frame.
        tweenData_->zOrder = keyFrameData->zOrder;
        bone_->updateZOrder();
    }
    bone_->setBlendFunc(engine::BlendFunc{keyFrameData->blendFunc.src, keyFrameData->blendFunc.dst});
    Armature* childArmature = bone_->getChildArmature();
    if (childArmature && !keyFrameData->movementName.empty() && childArmature->getAnimation())
        childArmature->getAnimation()->play(keyFrameData->movementName);
}

// Blends start plus percent times difference: x from 10 with a difference of 20 at 0.25 gives 15.
// Without a target frame the result goes to the bone's tween data.
FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (!node)
        node = tweenData_;
    if (!node)
        return nullptr;
    // An easing with parameters from a file (an elastic period of 0) may give NaN: the tween then
    // stays at its first key frame rather than writing NaN into the bone and its colour.
    if (!std::isfinite(percent))
        percent = 0.0f;
    // A start frame not marked for tweening holds its pose until the next segment.
    if (!from_->tweenFrame)
        percent = 0.0f;
    node->x = from_->x + percent * between_->x;
    node->y = from_->y + percent * between_->y;
    node->scaleX = from_->scaleX + percent * between_->scaleX;
    node->scaleY = from_->scaleY + percent * between_->scaleY;
    node->skewX = from_->skewX + percent * between_->skewX;
    node->skewY = from_->skewY + percent * between_->skewY;
    bone_->setTransformDirty(true);
    if (between_->hasColorInfo)
        tweenColorTo(percent, node);
    return node;
}

// Easings may run past the ends of 0..1, so channels are clamped: 155 plus 1.2 times 100 is 275
// and is stored as 255.
void Tween::tweenColorTo(float percent, FrameData* node) {
    auto blend = [percent](int from, int between) {
        return engine::clampToField<int>(static_cast<float>(from) + percent * static_cast<float>(between), 0,
                                         255);
    };
    node->a = blend(from_->a, between_->a);
    node->r = blend(from_->r, between_->r);
    node->g = blend(from_->g, between_->g);
    node->b = blend(from_->b, between_->b);
    bone_->updateColor();
}

float Tween::updateFrameData(float currentPercent) {
    if (currentPercent > 1.0f && movementBoneData_->delay != 0.0f)
        currentPercent = std::fmod(currentPercent, 1.0f);
    // Converts to track time, with the last frame at index duration - 1: a raw duration of 31 at
    // 0.5 gives 15.
    const float playedTime = static_cast<float>(rawDuration_ - 1) * currentPercent;

    const auto& frames = movementBoneData_->frameList;
    const int length = static_cast<int>(frames.size());
    // While the time stays inside the current segment, start included and end excluded, the stored
    // frames are reused and the search and its events are skipped.
    if (playedTime < static_cast<float>(totalDuration_) ||
        playedTime >= static_cast<float>(totalDuration_ + betweenDuration_)) {
        FrameData* from = nullptr;
        FrameData* to = nullptr;
        if (playedTime < static_cast<float>(frames.at(0)->frameIndex)) {
            from = to = frames.at(0);
            setBetween(from, to);
            // Both ends are the same keyframe, so the difference is nil and the returned
            // percentage does not affect the pose.
            return currentPercent_;
        }
        if (playedTime >= static_cast<float>(frames.at(length - 1)->frameIndex)) {
            // The first time the last keyframe is passed, the search still runs so that events up
            // to and including that keyframe fire. Later updates just hold the last pose.
            if (passLastFrame_) {
                from = to = frames.at(length - 1);
                setBetween(from, to);
                return currentPercent_;
            }
            passLastFrame_ = true;
        } else {
            passLastFrame_ = false;
        }

        // Keyframes out of time order could send the search round for ever: one full turn of
        // the list is as far as it goes.
        int steps = 0;
        do {
            // The search resumes where the previous segment ended, so a large time step visits
            // each keyframe it jumps over and fires its event.
            fromIndex_ = toIndex_;
            if (fromIndex_ < 0 || fromIndex_ >= length)
                fromIndex_ = 0;
            from = frames.at(fromIndex_);
            totalDuration_ = from->frameIndex;
            toIndex_ = fromIndex_ + 1;
            if (toIndex_ >= length)
                toIndex_ = 0;
            to = frames.at(toIndex_);
            if (!from->eventName.empty() && animation_ && !animation_->isIgnoreFrameEvent())
                animation_->frameEvent(bone_, from->eventName, from->frameIndex,
                                       static_cast<int>(playedTime));
            if (playedTime == static_cast<float>(from->frameIndex) ||
                (passLastFrame_ && fromIndex_ == length - 1))
                break;
        } while ((playedTime < static_cast<float>(from->frameIndex) ||
                  playedTime >= static_cast<float>(to->frameIndex)) &&
                 ++steps <= length);

        betweenDuration_ = to->frameIndex - from->frameIndex;
        frameTweenEasing_ = from->tweenEasing;
        setBetween(from, to, false);
    }

    // Progress within the segment: time 15 between keyframes at 10 and 20 gives 0.5. Two keyframes
    // at the same index would divide by zero, so they give 0.
    float progress = betweenDuration_ == 0 ? 0.0f
                                           : (playedTime - static_cast<float>(totalDuration_)) /
                                                 static_cast<float>(betweenDuration_);
    // The keyframe's own easing wins; the movement's easing applies only when the keyframe has
    // none. Neither is used once the last keyframe has been passed.
    const int tweenType = frameTweenEasing_ != 0 ? frameTweenEasing_ : tweenEasing_;
    if (tweenType != 0 && tweenType != kTweenEasingMax && !passLastFrame_) {
        progress = engine::easing::easeByType(progress, tweenType, from_->easingParams.get(),
                                              static_cast<size_t>(from_->easingParamCount));
    }
    return progress;
}

}  // namespace authoring
