// Playing armature movements. ProcessBase holds the play state and advances a frame counter
// (frames of 1/60 s scaled by a speed factor); ArmatureAnimation, one per armature, picks the
// movement, starts a Tween per bone that has keyframes in it, turns pass ends into movement events
// and dispatches movement and frame events after all tweens have run. Main thread only; the
// animation belongs to its armature, which it does not retain.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace authoring {

class Armature;
class Bone;
class Tween;

enum AnimationLoopType {
    SINGLE_FRAME = -4,             // the movement has no duration
    ANIMATION_NO_LOOP = -3,        // transition running, the movement plays once
    ANIMATION_TO_LOOP_FRONT = -2,  // transition running, the movement loops
    ANIMATION_LOOP_FRONT = 0,
    ANIMATION_LOOP_BACK = 1,  // initial value only
    ANIMATION_MAX = 2,        // a non-looping movement has finished its pass
};

// No tweening: a pose is held until the next keyframe.
constexpr int kTweenEasingMax = 10000;
// The first data version whose keyframes are relative to the bone's bind pose.
constexpr float kVersionCombined = 0.3f;

class ProcessBase : public engine::Ref {
  public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Advances the frame counter; nothing while complete or paused, for a delta above one
    // second (a stalled frame does not jump the animation) or without a duration.
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float scale) { processScale_ = scale; }
    virtual float getProcessScale() const { return processScale_; }
    virtual void setIsPause(bool pause) { isPause_ = pause; }
    virtual bool isPause() const { return isPause_; }
    virtual void setIsComplete(bool complete) { isComplete_ = complete; }
    virtual bool isComplete() const { return isComplete_; }
    virtual void setIsPlaying(bool playing) { isPlaying_ = playing; }
    virtual bool isPlaying() const { return isPlaying_; }
    virtual float getCurrentPercent() const { return currentPercent_; }
    virtual int getRawDuration() const { return rawDuration_; }
    virtual void gotoFrame(int frameIndex);

    int getLoopType() const { return loopType_; }
    float getCurrentFrame() const { return currentFrame_; }
    int getNextFrameIndex() const { return nextFrameIndex_; }
    int getDurationTween() const { return durationTween_; }

  protected:
    virtual void updateHandler() {}

    float processScale_ = 1.0f;
    bool isPause_ = true;
    bool isComplete_ = true;
    bool isPlaying_ = false;
    float currentPercent_ = 0.0f;
    int rawDuration_ = 0;
    int loopType_ = ANIMATION_LOOP_BACK;
    int tweenEasing_ = 0;
    float animationInterval_ = 1.0f / 60.0f;
    int durationTween_ = 0;
    float currentFrame_ = 0.0f;
    int currentFrameIndex_ = 0;
    int nextFrameIndex_ = 0;
};

enum MovementEventType { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 };

class ArmatureAnimation : public ProcessBase {
  public:
    using MovementEventListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    // (bone, event name, origin frame index, current frame index)
    using FrameEventListener = std::function<void(Bone*, const std::string&, int, int)>;

    // Autoreleased; null on failure.
    static ArmatureAnimation* create(Armature* armature);
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return speedScale_; }
    void setAnimationScale(float scale) { setSpeedScale(scale); }
    float getAnimationScale() const { return getSpeedScale(); }

    // durationTo -1 and loop -1 take the movement's own values. A name the animation data does
    // not hold leaves the animation without a movement.
    virtual void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    using ProcessBase::play;
    // An index outside the movement names is refused with a log line.
    virtual void playWithIndex(int index, int durationTo = -1, int loop = -1);
    void playByIndex(int index, int durationTo = -1, int loop = -1) {
        playWithIndex(index, durationTo, loop);
    }
    virtual void playWithNames(const std::vector<std::string>& names, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& indexes, int durationTo = -1, bool loop = true);
    // Frame indexes outside the movement are ignored.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return animationData_; }
    virtual engine::Ref* getUserObject() { return userObject_; }
    virtual const engine::Ref* getUserObject() const { return userObject_; }
    virtual void setUserObject(engine::Ref* object);

    const std::string& getCurrentMovementID() const { return movementID_; }
    MovementData* getMovementData() const { return movementData_; }
    ptrdiff_t getMovementCount() const { return animationData_ ? animationData_->getMovementCount() : 0; }
    const std::vector<Tween*>& getTweenList() const { return tweenList_; }

    // Events are queued only while a listener of their kind is set.
    void setMovementEventCallFunc(MovementEventListener listener) {
        movementEventListener_ = std::move(listener);
    }
    void setFrameEventCallFunc(FrameEventListener listener) { frameEventListener_ = std::move(listener); }
    bool isIgnoreFrameEvent() const { return ignoreFrameEvent_; }
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                    int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    // Takes a tween out of the list (its bone is leaving the armature).
    void removeTween(Tween* tween);

  protected:
    void updateHandler() override;
    void updateMovementList();

  private:
    struct FrameEvent {
        Bone* bone;  // retained while queued: a listener may remove the bone before its event
        std::string frameEventName;
        int originFrameIndex;
        int currentFrameIndex;
    };
    struct MovementEvent {
        Armature* armature;
        MovementEventType movementType;
        std::string movementID;
    };

    AnimationData* animationData_ = nullptr;  // retained
    float speedScale_ = 1.0f;
    MovementData* movementData_ = nullptr;  // owned by the animation data
    Armature* armature_ = nullptr;          // not retained: the owner
    std::string movementID_;
    std::vector<Tween*> tweenList_;  // the bones' tweens, not retained
    bool ignoreFrameEvent_ = false;
    std::deque<FrameEvent> frameEventQueue_;  // drained by update; releases what it drops
    void clearEventQueues();
    std::deque<MovementEvent> movementEventQueue_;
    std::vector<std::string> movementList_;
    bool movementListLoop_ = false;
    bool onMovementList_ = false;
    unsigned int movementIndex_ = 0;
    int movementListDurationTo_ = -1;
    engine::Ref* userObject_ = nullptr;  // retained
    MovementEventListener movementEventListener_;
    FrameEventListener frameEventListener_;
};

}  // namespace authoring
