// Actions that put other actions together in time, and the callback action: Sequence (one after
// the other), Spawn (both at once, the shorter padded with a delay), RepeatForever, DelayTime,
// ExtraAction (the empty filler of one-element lists) and CallFunc. Longer lists fold into
// left-deep pairs: (a, b, c, d) becomes (((a, b), c), d). A composite retains its children for its
// whole life and drives them through startWithTarget, update and stop only (RepeatForever steps its
// inner action).
#pragma once

#include <functional>
#include <initializer_list>

#include "engine/core/Vector.h"
#include "engine/scene/Action.h"

namespace engine {

class ExtraAction : public FiniteTimeAction {
  public:
    static ExtraAction* create();
    ExtraAction* clone() const override { return create(); }
    ExtraAction* reverse() const override { return create(); }
    void update(float) override {}
    void step(float) override {}

  public:
    ExtraAction() = default;

  protected:
};

class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float seconds);
    DelayTime* clone() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }
    void update(float) override {}

  public:
    DelayTime() = default;

  protected:
};

class Sequence : public ActionInterval {
  public:
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // The list ends at its end or at its first null; a null (or missing) first action gives null,
    // one action is paired with a filler.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    // Null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    bool init(const Vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getAction(int index) const { return actions_[index]; }
    float getSplit() const { return split_; }

  public:
    Sequence() = default;
    ~Sequence() override;

  protected:
    FiniteTimeAction* actions_[2] = {nullptr, nullptr};  // retained; [0] runs first
    float split_ = 0.0f;  // fraction of the duration at which element 1 takes over
    int last_ = -1;       // the element updated last since the start (-1 none)
};

class Spawn : public ActionInterval {
  public:
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    bool init(const Vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getFirst() const { return one_; }
    FiniteTimeAction* getSecond() const { return two_; }

  public:
    Spawn() = default;
    ~Spawn() override;

  protected:
    FiniteTimeAction* one_ = nullptr;  // retained; padded to the spawn's duration
    FiniteTimeAction* two_ = nullptr;  // retained; padded to the spawn's duration
};

class RepeatForever : public ActionInterval {
  public:
    static RepeatForever* create(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    // Steps the inner action; when it ends, restarts it and carries the overshoot over.
    void step(float dt) override;
    void update(float) override {}

    ActionInterval* getInnerAction() const { return innerAction_; }

  public:
    RepeatForever() = default;
    ~RepeatForever() override;

  protected:
    ActionInterval* innerAction_ = nullptr;  // retained
};

class CallFunc : public ActionInstant {
  public:
    using MemberCallback = void (Ref::*)();

    static CallFunc* create(std::function<void()> function);

    // The callback as a member function called on a retained object; returns true.
    bool setCallbackTarget(Ref* target);
    void setMemberCallback(MemberCallback callback) { memberCallback_ = callback; }
    Ref* getCallbackTarget() const { return callbackTarget_; }

    virtual void execute();

    CallFunc* clone() const override;
    CallFunc* reverse() const override { return clone(); }
    void update(float t) override;

  public:
    CallFunc() = default;
    ~CallFunc() override;

  protected:
    Ref* callbackTarget_ = nullptr;  // retained
    MemberCallback memberCallback_ = nullptr;
    std::function<void()> function_;
};

}  // namespace engine
