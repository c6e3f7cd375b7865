// Ease actions: wrap one interval action (the inner action) and pass its progress through an
// easing curve. An ease action has the inner action's duration and is stepped like any interval
// action; the inner action only gets startWithTarget, update (eased, not clamped) and stop. Each
// retains its inner action. In the exponential, sine, elastic, bounce and back families the reverse
// swaps in and out; in the quadratic, quartic, quintic, circle and cubic families it keeps the class.
#pragma once

#include "engine/scene/Action.h"

namespace engine {

// Shared part of the eases: it owns the inner action and forwards start and stop, leaving
// subclasses to override update, clone and reverse.
class ActionEase : public ActionInterval {
  public:
    // The pointer is borrowed: the ease keeps its reference, so retain the action if it must
    // outlive the ease. Null until initWithAction succeeds.
    virtual ActionInterval* getInnerAction() const { return inner_; }

    // The base class cannot copy or reverse itself and answers null; concrete eases override both
    // with narrower return types.
    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    // False for a null inner action.
    bool initWithAction(ActionInterval* action);

  public:
    // Public so that the makeEase template can construct any subclass. The object is of no use
    // until initWithAction has given it an inner action.
    ActionEase() = default;
    ~ActionEase() override;

  protected:
    // Replaced only in initWithAction and released in the destructor.
    ActionInterval* inner_ = nullptr;  // retained
};

// Only stores the exponent; a subclass's update has to apply it.
class EaseRateAction : public ActionEase {
  public:
    float getRate() const { return rate_; }
    void setRate(float rate) { rate_ = rate; }

  protected:
    // create overwrites this. A rate of 1 makes EaseInOut linear, while 0 would hold it at 0.5
    // throughout, since any base to the power 0 is 1.
    float rate_ = 0.0f;
};

// Also the common return type that lets the in and out variants name each other in reverse.
class EaseElastic : public ActionEase {
  public:
    static constexpr float kDefaultPeriod = 0.3f;
    float getPeriod() const { return period_; }
    // Not checked here: getPeriod returns even a 0 as stored, although the curve then uses a
    // fallback.
    void setPeriod(float period) { period_ = period; }

  protected:
    float period_ = kDefaultPeriod;
};

// Adds nothing to ActionEase; it gives the bounce variants a common type to return from reverse.
class EaseBounce : public ActionEase {};

class EaseInOut : public EaseRateAction {
  public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
    void update(float t) override;
};

class EaseBezierAction : public ActionEase {
  public:
    // The control values start at 0; set them before running the action.
    static EaseBezierAction* create(ActionInterval* action);
    // Each update reads the values afresh, so a change shows at the next step. p0 is the eased
    // progress at the start and p3 at the end; 0 and 1 there cover the inner action's full range.
    virtual void setBezierParams(float p0, float p1, float p2, float p3);
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float t) override;

  protected:
    // While all four are 0 the curve is 0 for every t, which holds the inner action at its start.
    float p0_ = 0.0f, p1_ = 0.0f, p2_ = 0.0f, p3_ = 0.0f;
};

// Reverse must be Name itself or a class already defined at this point, because an overriding
// function may narrow its return type only to a complete type. That is why EaseSineIn declares
// ActionEase although its reverse creates an EaseSineOut: a forward declaration would not be
// enough.
#define ENGINE_DECLARE_EASE(Name, Base, Reverse)     \
    class Name : public Base {                       \
      public:                                        \
        static Name* create(ActionInterval* action); \
        Name* clone() const override;                \
        Reverse* reverse() const override;           \
        void update(float t) override;               \
    };

// The one-argument create uses kDefaultPeriod.
#define ENGINE_DECLARE_ELASTIC(Name, Reverse)                      \
    class Name : public EaseElastic {                              \
      public:                                                      \
        static Name* create(ActionInterval* action);               \
        static Name* create(ActionInterval* action, float period); \
        Name* clone() const override;                              \
        Reverse* reverse() const override;                         \
        void update(float t) override;                             \
    };

class EaseExponentialIn;
class EaseExponentialOut;
class EaseSineIn;
class EaseSineOut;
class EaseElasticIn;
class EaseElasticOut;
class EaseBounceIn;
class EaseBounceOut;
class EaseBackIn;
class EaseBackOut;

// Each entry needs a matching ENGINE_DEFINE line in the .cpp with the same reverse type.
ENGINE_DECLARE_EASE(EaseExponentialIn, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseExponentialOut, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseExponentialInOut, ActionEase, EaseExponentialInOut)
ENGINE_DECLARE_EASE(EaseSineIn, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseSineOut, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseSineInOut, ActionEase, EaseSineInOut)
ENGINE_DECLARE_ELASTIC(EaseElasticIn, EaseElastic)
ENGINE_DECLARE_ELASTIC(EaseElasticOut, EaseElastic)
ENGINE_DECLARE_ELASTIC(EaseElasticInOut, EaseElasticInOut)
ENGINE_DECLARE_EASE(EaseBounceIn, EaseBounce, EaseBounce)
ENGINE_DECLARE_EASE(EaseBounceOut, EaseBounce, EaseBounce)
ENGINE_DECLARE_EASE(EaseBounceInOut, EaseBounce, EaseBounceInOut)
ENGINE_DECLARE_EASE(EaseBackIn, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseBackOut, ActionEase, ActionEase)
ENGINE_DECLARE_EASE(EaseBackInOut, ActionEase, EaseBackInOut)
ENGINE_DECLARE_EASE(EaseQuadraticActionIn, ActionEase, EaseQuadraticActionIn)
ENGINE_DECLARE_EASE(EaseQuadraticActionOut, ActionEase, EaseQuadraticActionOut)
ENGINE_DECLARE_EASE(EaseQuadraticActionInOut, ActionEase, EaseQuadraticActionInOut)
ENGINE_DECLARE_EASE(EaseQuarticActionIn, ActionEase, EaseQuarticActionIn)
ENGINE_DECLARE_EASE(EaseQuarticActionInOut, ActionEase, EaseQuarticActionInOut)
ENGINE_DECLARE_EASE(EaseQuinticActionIn, ActionEase, EaseQuinticActionIn)
ENGINE_DECLARE_EASE(EaseQuinticActionOut, ActionEase, EaseQuinticActionOut)
ENGINE_DECLARE_EASE(EaseQuinticActionInOut, ActionEase, EaseQuinticActionInOut)
ENGINE_DECLARE_EASE(EaseCircleActionIn, ActionEase, EaseCircleActionIn)
ENGINE_DECLARE_EASE(EaseCircleActionOut, ActionEase, EaseCircleActionOut)
ENGINE_DECLARE_EASE(EaseCircleActionInOut, ActionEase, EaseCircleActionInOut)
ENGINE_DECLARE_EASE(EaseCubicActionIn, ActionEase, EaseCubicActionIn)
ENGINE_DECLARE_EASE(EaseCubicActionOut, ActionEase, EaseCubicActionOut)
ENGINE_DECLARE_EASE(EaseCubicActionInOut, ActionEase, EaseCubicActionInOut)

#undef ENGINE_DECLARE_EASE
#undef ENGINE_DECLARE_ELASTIC

}  // namespace engine
