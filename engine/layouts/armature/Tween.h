// The tween of one bone: finds the pair of keyframes around the current time of a movement,
// interpolates the bone's pose between them with the keyframe's easing, and applies a keyframe's
// display, z order, blend function and nested movement when it is reached. Owned by its bone.
#pragma once

#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace authoring {

class Bone;

class Tween : public ProcessBase {
  public:
    // Autoreleased; null on failure.
    static Tween* create(Bone* bone);
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    using ProcessBase::play;
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { movementBoneData_ = data; }
    virtual MovementBoneData* getMovementBoneData() const { return movementBoneData_; }

    void setAnimation(ArmatureAnimation* animation) { animation_ = animation; }
    ArmatureAnimation* getAnimation() const { return animation_; }
    const FrameData* getFrom() const { return from_; }
    const FrameData* getBetween() const { return between_; }

  protected:
    void updateHandler() override;
    // The eased progress between the current keyframe pair; finds the pair again when the played
    // time has left it.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrameData);

  private:
    MovementBoneData* movementBoneData_ = nullptr;  // owned by the animation data
    FrameData* tweenData_ = nullptr;                // the bone's, written every update
    FrameData* from_ = nullptr;                     // owned
    FrameData* between_ = nullptr;                  // owned
    Bone* bone_ = nullptr;                          // not retained
    int frameTweenEasing_ = 0;
    int betweenDuration_ = 0;
    int totalDuration_ = 0;
    int fromIndex_ = 0;
    int toIndex_ = 0;
    ArmatureAnimation* animation_ = nullptr;  // not retained
    bool passLastFrame_ = false;
};

}  // namespace authoring
