// ActionTimeline: the engine action that plays a layout's timelines. Run on the root of a loaded
// tree, it binds each timeline to the node whose extension data carries the timeline's action
// tag, turns elapsed time into a frame index (60 frames a second times its speed) and moves every
// timeline to it, calling the functions registered for event frames, frame ends and the last
// frame. It never finishes by itself. Retains its timelines. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/layouts/timeline/Timeline.h"
#include "engine/scene/Action.h"
#include "engine/scene/ParticleSystem.h"

namespace authoring::timeline {

// The action tag of one layout node, as its extension data holds it.
class ActionTimelineData : public engine::Ref {
  public:
    static ActionTimelineData* create(int actionTag);
    virtual void setActionTag(int actionTag) { actionTag_ = actionTag; }
    virtual int getActionTag() const { return actionTag_; }
    virtual bool init(int actionTag);

  protected:
    ActionTimelineData() = default;
    int actionTag_ = 0;
};

// A named range of frames.
struct AnimationInfo {
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int otherStart, int otherEnd)
        : name(otherName), startIndex(otherStart), endIndex(otherEnd) {}
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    std::function<void()> clipEndCallBack;
};

class ActionTimeline : public engine::Action, public engine::PlayableProtocol {
  public:
    // Seconds of action time per frame (the float 0.016666668).
    static constexpr float kFrameInterval = 1.0f / 60.0f;

    static ActionTimeline* create();

    virtual void play(const std::string& animationName, bool loop);
    virtual bool init() { return true; }

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause() { playing_ = false; }
    virtual void resume() { playing_ = true; }
    virtual bool isPlaying() const { return playing_; }

    virtual void setTimeSpeed(float speed) { timeSpeed_ = speed; }
    virtual float getTimeSpeed() const { return timeSpeed_; }
    virtual void setDuration(int duration) { duration_ = duration; }
    virtual int getDuration() const { return duration_; }
    virtual int getStartFrame() const { return startFrame_; }
    virtual int getEndFrame() const { return endFrame_; }
    // Ignored outside the playing range.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return currentFrame_; }
    bool isLoop() const { return loop_; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const engine::Vector<Timeline*>& getTimelines() const { return timelineList_; }

    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool isAnimationInfoExists(const std::string& animationName) const;
    // The named range; an empty record for a name that does not exist.
    virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;
    const std::map<std::string, AnimationInfo>& getAnimationInfos() const { return animationInfos_; }
    virtual void setAnimationEndCallFunc(const std::string& animationName, const std::function<void()>& func);

    void setFrameEventCallFunc(const std::function<void(Frame*)>& listener) {
        frameEventListener_ = listener;
    }
    void clearFrameEventCallFunc() { frameEventListener_ = nullptr; }
    void setLastFrameCallFunc(const std::function<void()>& listener) { lastFrameListener_ = listener; }
    void clearLastFrameCallFunc() { lastFrameListener_ = nullptr; }

    // Functions called when play reaches (or passes) a frame, per frame in ascending key order.
    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey,
                                     const std::function<void()>& func);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs();

    // Action
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(engine::Node* target) override;
    // Only pauses; the target stays set.
    void stop() override { pause(); }
    void step(float delta) override;

    // PlayableProtocol: the whole duration, looping.
    void start() override { gotoFrameAndPlay(0); }

    virtual void emitFrameEvent(Frame* frame);

  protected:
    ActionTimeline() = default;
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void emitFrameEndCallFuncs(int frameIndex);
    // Frame-end functions of every registered frame after `from` up to and including `to`.
    void emitFrameEndCallFuncsThrough(int from, int to);

    std::map<int, engine::Vector<Timeline*>> timelineMap_;
    engine::Vector<Timeline*> timelineList_;
    int duration_ = 0;
    double time_ = 0.0;
    float timeSpeed_ = 1.0f;
    float frameInterval_ = kFrameInterval;
    bool playing_ = false;
    int currentFrame_ = 0;
    int startFrame_ = 0;
    int endFrame_ = 0;
    bool loop_ = false;
    std::function<void(Frame*)> frameEventListener_;
    std::function<void()> lastFrameListener_;
    std::map<int, std::map<std::string, std::function<void()>>> frameEndCallFuncs_;
    std::map<std::string, AnimationInfo> animationInfos_;
};

}  // namespace authoring::timeline
