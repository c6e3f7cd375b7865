/*
 * Plays the movements of an armature and reports their events. ProcessBase is the clock: it turns
 * elapsed time into a frame and a percentage, and updateHandler decides what happens when a phase
 * is full. A movement starts with a phase that leads from the current pose to the new one, then
 * runs once or loops. play selects the movement and starts one tween for each bone with keyframes;
 * update advances the clock, then the tweens, and delivers the queued events last, since listeners
 * may change or replace what is being updated.
 */
#include "engine/layouts/armature/ArmatureAnimation.h"

#include <cmath>
#include <new>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/RefPtr.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/Bone.h"
#include "engine/layouts/armature/DisplayManager.h"
#include "engine/layouts/armature/Tween.h"

namespace authoring {

// ---- ProcessBase ----

void ProcessBase::play(int durationTo, int, int, int tweenEasing) {
    // The first phase lasts durationTo frames. The other two numbers are not needed at this level;
    // ArmatureAnimation::play works out the loop type and tween length itself.
    isComplete_ = false;
    isPause_ = false;
    isPlaying_ = true;
    currentFrame_ = 0.0f;
    nextFrameIndex_ = durationTo;
    tweenEasing_ = tweenEasing;
}

void ProcessBase::pause() {
    isPause_ = true;
    isPlaying_ = false;
}

void ProcessBase::resume() {
    // Does not clear isComplete_, so a process that has finished or been stopped stays still until
    // it is played again.
    isPause_ = false;
    isPlaying_ = true;
}

void ProcessBase::stop() {
    isComplete_ = true;
    isPlaying_ = false;
}

void ProcessBase::update(float dt) {
    if (isComplete_ || isPause_)
        return;
    // A step of more than one second, as after a stall, is dropped, so the animation goes on from
    // where it was and does not jump.
    if (rawDuration_ <= 0 || dt > 1.0f)
        return;
    // With no frames to lead in, the phase counts as full at once; this also avoids dividing by
    // zero below.
    if (nextFrameIndex_ <= 0) {
        currentPercent_ = 1.0f;
        currentFrame_ = 0.0f;
    } else {
        // A dt of one animationInterval_ at scale 1 advances one frame. From frame 9.5 of 10 that
        // gives 10.5, a percentage of 1.05, and 0.5 is carried over as the current frame.
        currentFrame_ += processScale_ * (dt / animationInterval_);
        currentPercent_ = currentFrame_ / static_cast<float>(nextFrameIndex_);
        currentFrame_ = std::fmod(currentFrame_, static_cast<float>(nextFrameIndex_));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex) {
    // A jump skips the lead-in phase, so the loop type moves on to the one that would follow it,
    // and the phase length becomes that of the movement itself.
    if (loopType_ == ANIMATION_NO_LOOP)
        loopType_ = ANIMATION_MAX;
    else if (loopType_ == ANIMATION_TO_LOOP_FRONT)
        loopType_ = ANIMATION_LOOP_FRONT;
    currentFrameIndex_ = frameIndex;
    nextFrameIndex_ = durationTween_;
}

int ProcessBase::getCurrentFrameIndex() {
    // Frames count from 0, so 11 frames at 50 percent give index 5. The result is also stored as
    // the current index.
    currentFrameIndex_ = static_cast<int>(currentPercent_ * static_cast<float>(rawDuration_ - 1));
    return currentFrameIndex_;
}

// ---- ArmatureAnimation ----

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new (std::nothrow) ArmatureAnimation();
    if (animation && animation->init(armature)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

ArmatureAnimation::~ArmatureAnimation() {
    // Undelivered frame events each hold a reference to their bone, which has to be given back.
    clearEventQueues();
    ENGINE_SAFE_RELEASE(animationData_);
    ENGINE_SAFE_RELEASE(userObject_);
}

bool ArmatureAnimation::init(Armature* armature) {
    armature_ = armature;
    tweenList_.clear();
    return true;
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == speedScale_)
        return;
    speedScale_ = speedScale;
    // Speed and movement scale multiply: speed 2 on a movement of scale 0.5 runs at 1. The same
    // product is passed to nested armatures as their speed, and they multiply it by the scale of
    // their own movement.
    processScale_ = movementData_ ? speedScale_ * movementData_->scale : speedScale_;
    if (!armature_)
        return;
    for (const auto& entry : armature_->getBoneDic()) {
        Bone* bone = entry.second;
        if (Tween* tween = bone->getTween())
            tween->setProcessScale(processScale_);
        if (Armature* child = bone->getChildArmature())
            if (child->getAnimation())
                child->getAnimation()->setSpeedScale(processScale_);
    }
}

void ArmatureAnimation::pause() {
    // The tweens keep their own playing state, so they must be paused along with the clock.
    for (Tween* tween : tweenList_)
        tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : tweenList_)
        tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : tweenList_)
        tween->stop();
    // After this, resume has no tweens left to continue; play has to fill the list again.
    tweenList_.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (data == animationData_)
        return;
    ENGINE_SAFE_RETAIN(data);
    ENGINE_SAFE_RELEASE(animationData_);
    animationData_ = data;
}

void ArmatureAnimation::setUserObject(engine::Ref* object) {
    if (object == userObject_)
        return;
    ENGINE_SAFE_RETAIN(object);
    ENGINE_SAFE_RELEASE(userObject_);
    userObject_ = object;
}

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop) {
    if (movementName.empty() || !animationData_ || !armature_)
        return;
    // Points into animationData_, which this object keeps retained.
    movementData_ = animationData_->getMovement(movementName);
    if (!movementData_) {
        engine::engineLog("Armature: %s has no movement \"%s\"",
                          engine::printableName(animationData_->name).c_str(),
                          engine::printableName(movementName).c_str());
        return;
    }
    rawDuration_ = movementData_->duration;
    movementID_ = movementName;
    processScale_ = speedScale_ * movementData_->scale;

    // -1 takes the movement's own lead-in length, and any negative loop takes the movement's own
    // loop setting. A durationTween of 0 means the plain length, so a movement of 30 frames is
    // then played over 30.
    durationTo = durationTo == -1 ? movementData_->durationTo : durationTo;
    const int durationTween = movementData_->durationTween == 0 ? rawDuration_ : movementData_->durationTween;
    const int tweenEasing = movementData_->tweenEasing;
    loop = loop < 0 ? (movementData_->loop ? 1 : 0) : loop;

    // A direct call to play ends a running list of movements; updateMovementList sets the flag
    // again after its own calls.
    onMovementList_ = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    if (rawDuration_ == 0) {
        loopType_ = SINGLE_FRAME;
    } else {
        durationTween_ = durationTween;
        // Both types stand for the lead-in phase; updateHandler replaces them once that phase is
        // full.
        loopType_ = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
    }

    tweenList_.clear();
    for (const auto& entry : armature_->getBoneDic()) {
        Bone* bone = entry.second;
        Tween* tween = bone->getTween();
        MovementBoneData* track = movementData_->getMovementBoneData(bone->getName());
        if (track && !track->frameList.empty()) {
            tweenList_.push_back(tween);
            // Gives the track the movement's length before the tween starts on it.
            track->duration = static_cast<float>(movementData_->duration);
            tween->play(track, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(processScale_);
            if (Armature* child = bone->getChildArmature())
                if (child->getAnimation())
                    child->getAnimation()->setSpeedScale(processScale_);
        } else if (!bone->isIgnoreMovementBoneData()) {
            // A bone that this movement does not mention drops its display and stops, so nothing
            // of the earlier movement stays on screen, unless the bone is set to ignore missing
            // tracks.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Shows the new pose without waiting for the next frame. With a durationTo of 0 the lead-in is
    // already over here, so the START event may reach the listener before play returns.
    armature_->update(0.0f);
}

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    if (!animationData_)
        return;
    const auto& names = animationData_->movementNames;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) {
        engine::engineLog("Armature: movement index %d is outside the %zu movements of %s", index,
                          names.size(), engine::printableName(animationData_->name).c_str());
        return;
    }
    play(names[static_cast<size_t>(index)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& names, int durationTo, bool loop) {
    movementList_.clear();
    movementListLoop_ = loop;
    movementListDurationTo_ = durationTo;
    onMovementList_ = true;
    movementIndex_ = 0;
    movementList_ = names;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int durationTo, bool loop) {
    movementList_.clear();
    movementListLoop_ = loop;
    movementListDurationTo_ = durationTo;
    onMovementList_ = true;
    movementIndex_ = 0;
    if (animationData_) {
        const auto& names = animationData_->movementNames;
        // Indexes out of range are logged and left out, so the list can be shorter than the input:
        // with three movements, 0, 7, 2 plays the first and the third.
        for (int index : indexes) {
            if (index < 0 || static_cast<size_t>(index) >= names.size()) {
                engine::engineLog("Armature: movement index %d is outside the %zu movements of %s", index,
                                  names.size(), engine::printableName(animationData_->name).c_str());
                continue;
            }
            movementList_.push_back(names[static_cast<size_t>(index)]);
        }
    }
    updateMovementList();
}

void ArmatureAnimation::updateMovementList() {
    if (!onMovementList_ || movementList_.empty())
        return;
    // Each entry is played with loop 0, as only a movement that ends reaches COMPLETE and so calls
    // this again. Three entries run 0, 1, 2, 0 when the list loops and end after 2 otherwise.
    if (movementListLoop_) {
        play(movementList_[movementIndex_], movementListDurationTo_, 0);
        ++movementIndex_;
        if (movementIndex_ >= movementList_.size())
            movementIndex_ = 0;
    } else {
        if (movementIndex_ >= movementList_.size())
            return;
        play(movementList_[movementIndex_], movementListDurationTo_, 0);
        ++movementIndex_;
    }
    // play has just cleared the flag; without this line the list would end after one movement.
    onMovementList_ = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!movementData_ || frameIndex < 0 || frameIndex >= movementData_->duration) {
        engine::engineLog("Armature: frame %d is outside the movement", frameIndex);
        return;
    }
    // Frame events are ignored during the jump, and the earlier setting is put back at the end.
    const bool ignoreFrameEvent = ignoreFrameEvent_;
    ignoreFrameEvent_ = true;
    isPlaying_ = true;
    isComplete_ = isPause_ = false;
    ProcessBase::gotoFrame(frameIndex);
    const int last = movementData_->duration - 1;
    // For 11 frames, frame 5 is 50 percent of the last index 10; with a tween length of 22 the
    // clock then stands at 11. A movement of a single frame has no span to divide by and starts at
    // 0.
    currentPercent_ = last > 0 ? static_cast<float>(currentFrameIndex_) / static_cast<float>(last) : 0.0f;
    currentFrame_ = static_cast<float>(nextFrameIndex_) * currentPercent_;
    for (Tween* tween : tweenList_)
        tween->gotoAndPlay(frameIndex);
    if (armature_)
        armature_->update(0.0f);
    ignoreFrameEvent_ = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    // The jump comes first because its update must still run to show the frame; a paused process
    // would not take the new pose.
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    for (size_t i = 0; i < tweenList_.size(); ++i)
        tweenList_[i]->update(dt);

    // Most of the work below is only for listeners, so a frame without events ends here.
    if (frameEventQueue_.empty() && movementEventQueue_.empty())
        return;
    // The callbacks may drop the last other reference to the armature, or re-initialise it (which
    // replaces this animation): both stay alive while the queues drain, and the draining stops once
    // this is no longer the armature's animation.
    armature_->retain();
    armature_->autorelease();
    const engine::RefPtr<ArmatureAnimation> hold(this);
    auto stillCurrent = [this] { return armature_->getAnimation() == this; };
    while (!frameEventQueue_.empty() && stillCurrent()) {
        // Taken out of the queue before the call, so a listener that adds events or empties the
        // queue does not disturb the one in hand. The listener is copied too and can be replaced
        // while it runs.
        FrameEvent event = std::move(frameEventQueue_.front());
        frameEventQueue_.pop_front();
        ignoreFrameEvent_ = true;
        // A bone an earlier listener took out of the armature has no event left to report.
        if (auto listener = frameEventListener_; listener && event.bone->getArmature() == armature_)
            listener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        ignoreFrameEvent_ = false;
        // Gives back the reference taken in frameEvent, whether or not the listener was called.
        event.bone->release();
    }
    while (!movementEventQueue_.empty() && stillCurrent()) {
        MovementEvent event = std::move(movementEventQueue_.front());
        movementEventQueue_.pop_front();
        if (auto listener = movementEventListener_)
            listener(event.armature, event.movementType, event.movementID);
    }
    // What is left belongs to an animation that the armature has replaced; it is dropped and the
    // bones are released.
    if (!stillCurrent())
        clearEventQueues();
}

void ArmatureAnimation::clearEventQueues() {
    for (FrameEvent& event : frameEventQueue_)
        event.bone->release();
    frameEventQueue_.clear();
    movementEventQueue_.clear();
}

void ArmatureAnimation::updateHandler() {
    if (currentPercent_ < 1.0f)
        return;
    switch (loopType_) {
        case ANIMATION_NO_LOOP: {
            // The lead-in is over. With a lead-in of 5 frames, a tween length of 20 and a
            // percentage of 1.2, the surplus is one frame, and the movement proper starts at 1 /
            // 20 = 0.05.
            loopType_ = ANIMATION_MAX;
            currentFrame_ = (currentPercent_ - 1.0f) * static_cast<float>(nextFrameIndex_);
            currentPercent_ = currentFrame_ / static_cast<float>(durationTween_);
            if (currentPercent_ >= 1.0f)
                break;
            nextFrameIndex_ = durationTween_;
            movementEvent(armature_, START, movementID_);
            break;
        }
        case ANIMATION_MAX:
        case SINGLE_FRAME:
            currentPercent_ = 1.0f;
            isComplete_ = true;
            isPlaying_ = false;
            // Reported before the next movement of a list starts, because play replaces
            // movementID_.
            movementEvent(armature_, COMPLETE, movementID_);
            updateMovementList();
            break;
        case ANIMATION_TO_LOOP_FRONT:
            // The lead-in of a looping movement ends only once; from here on, each full pass goes
            // to the default branch. The surplus is kept (1.2 becomes 0.2), and the phase length
            // is at least 1, as it is used as a divisor.
            loopType_ = ANIMATION_LOOP_FRONT;
            currentPercent_ = std::fmod(currentPercent_, 1.0f);
            currentFrame_ =
                nextFrameIndex_ == 0 ? 0.0f : std::fmod(currentFrame_, static_cast<float>(nextFrameIndex_));
            nextFrameIndex_ = durationTween_ > 0 ? durationTween_ : 1;
            movementEvent(armature_, START, movementID_);
            break;
        default:
            if (nextFrameIndex_ > 0)
                currentFrame_ = std::fmod(currentFrame_, static_cast<float>(nextFrameIndex_));
            movementEvent(armature_, LOOP_COMPLETE, movementID_);
            break;
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    // Without a listener nothing is queued, so a listener set later does not receive old events.
    // The bone is retained, since it may leave the armature before delivery.
    if (frameEventListener_ && bone) {
        bone->retain();
        frameEventQueue_.push_back(FrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
    }
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType type,
                                      const std::string& movementID) {
    // The armature is not retained here; update holds it while the queue drains.
    if (movementEventListener_)
        movementEventQueue_.push_back(MovementEvent{armature, type, movementID});
}

void ArmatureAnimation::removeTween(Tween* tween) {
    for (auto it = tweenList_.begin(); it != tweenList_.end();) {
        // Goes on from what erase returns, as the old iterator is no longer valid, and removes the
        // tween wherever it occurs.
        if (*it == tween)
            it = tweenList_.erase(it);
        else
            ++it;
    }
}

}  // namespace authoring
