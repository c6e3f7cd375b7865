// Actions: objects that change one node over time (interval actions) or once (instant actions).
// The action manager starts an action on its node, steps it once per frame with the frame's delta
// time and stops and drops it when it reports done. Composites drive their children only through
// startWithTarget, update and stop. Actions are created autoreleased; the manager retains what it
// runs. Main thread only.
#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Node;

class Action : public Ref, public Clonable {
  public:
    static constexpr int INVALID_TAG = -1;

    virtual std::string getDescription() const;
    // A new autoreleased action of the same class and parameters, not started; null in the base.
    Action* clone() const override { return nullptr; }
    // A new autoreleased action running the opposite way, or null when there is none.
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt);
    // Applies progress t: 0 at the start, 1 at the end.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    void setTarget(Node* target) { target_ = target; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setOriginalTarget(Node* target) { originalTarget_ = target; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

  public:
    Action() = default;

  protected:
    Node* originalTarget_ = nullptr;  // not retained; the manager finds the action's entry by it
    Node* target_ = nullptr;          // not retained; null when stopped
    int tag_ = INVALID_TAG;
};

class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

  public:
    FiniteTimeAction() = default;

  protected:
    float duration_ = 0.0f;  // seconds
};

class ActionInterval : public FiniteTimeAction {
  public:
    // The smallest duration an interval action gets, so progress never divides by zero.
    static constexpr float kMinDuration = 1.1920929e-7f;

    float getElapsed() const { return elapsed_; }
    bool isFirstTick() const { return firstTick_; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // The first step after a start delivers update(0) and ignores its dt; later ones add dt.
    void step(float dt) override;
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

    bool initWithDuration(float duration);

  public:
    ActionInterval() = default;

  protected:
    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

class ActionInstant : public FiniteTimeAction {
  public:
    bool isDone() const override { return true; }
    // Runs update(1) whatever dt is.
    void step(float dt) override;
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }

  public:
    ActionInstant() = default;

  protected:
};

}  // namespace engine
