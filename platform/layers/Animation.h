#pragma once
// Explicit animations of layer properties: basic (one key path, from and to) and groups.
// Timing is in seconds on the main run loop's clock; a layer copies an animation when it is
// added, so changing an animation afterwards does not touch the running copy.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/layers/LayerState.h"

namespace platform {

enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
// The pacing curve at fraction t of a cycle (0..1).
double applyTiming(TimingFunction timing, double t);

class Animation;

// Told when an animation starts and stops. Held weakly by the animation, so a layer can be the
// delegate of its own animations without keeping itself alive.
class AnimationDelegate {
  public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(const Animation&) {}
    // finished is false when the animation was removed (or replaced) before its end.
    virtual void animationDidStop(const Animation& animation, bool finished) = 0;
};

class Animation {
  public:
    using StopHandler = std::function<void(const Animation&, bool finished)>;

    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    TimingFunction timingFunction() const { return timing_; }
    void setTimingFunction(TimingFunction t) { timing_ = t; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    // Number of cycles; 0 means one. Fractions stop part-way; HUGE_VAL repeats for ever.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double n) { repeatCount_ = n; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
    // Start offset inside an animation group (seconds); ignored for a top-level animation.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }

    std::shared_ptr<AnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AnimationDelegate>& d) { delegate_ = d; }
    // Called after the delegate, with the same arguments.
    const StopHandler& stopHandler() const { return stopHandler_; }
    void setStopHandler(StopHandler h) { stopHandler_ = std::move(h); }

    // Seconds from start to end including reverses and repeats (infinite for HUGE_VAL repeats).
    double activeDuration() const;
    // Paced fraction 0..1 at a local time, or -1 outside the active span.
    double progressAt(double localTime) const;

    // Writes the animated values at local time into state; model is the layer's model value,
    // which an unset end value stands for. No effect outside the active span.
    virtual void apply(LayerState& state, const LayerState& model, double localTime) const = 0;
    // Fills unset start values from the presentation at the moment the animation is added.
    virtual void resolve(const LayerState&) {}

  private:
    double duration_ = 0.25;
    TimingFunction timing_ = TimingFunction::Linear;
    bool autoreverses_ = false;
    double repeatCount_ = 0;
    bool removedOnCompletion_ = true;
    double beginTime_ = 0;
    std::weak_ptr<AnimationDelegate> delegate_;
    StopHandler stopHandler_;
};

// One key path from fromValue to toValue. An unset from starts at the presentation value at the
// time the animation is added; an unset to ends at the model value.
class BasicAnimation : public Animation {
  public:
    explicit BasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    static std::shared_ptr<BasicAnimation> make(std::string keyPath) {
        return std::make_shared<BasicAnimation>(std::move(keyPath));
    }
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }

    const std::string& keyPath() const { return keyPath_; }
    const AnimationValue& fromValue() const { return from_; }
    void setFromValue(AnimationValue v) { from_ = std::move(v); }
    const AnimationValue& toValue() const { return to_; }
    void setToValue(AnimationValue v) { to_ = std::move(v); }

    void apply(LayerState& state, const LayerState& model, double localTime) const override;
    void resolve(const LayerState& presentation) override;

  private:
    std::string keyPath_;
    AnimationValue from_;
    AnimationValue to_;
};

// Children run on the group's clock: each starts at its own beginTime within the group's
// cycle and is cut off at the group's duration. Stops are reported for the group only.
class AnimationGroup : public Animation {
  public:
    static std::shared_ptr<AnimationGroup> make() { return std::make_shared<AnimationGroup>(); }
    std::shared_ptr<Animation> clone() const override;

    const std::vector<std::shared_ptr<Animation>>& animations() const { return animations_; }
    void setAnimations(std::vector<std::shared_ptr<Animation>> a) { animations_ = std::move(a); }

    void apply(LayerState& state, const LayerState& model, double localTime) const override;
    void resolve(const LayerState& presentation) override;

  private:
    std::vector<std::shared_ptr<Animation>> animations_;
};

}  // namespace platform
