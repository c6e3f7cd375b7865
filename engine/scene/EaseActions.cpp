/*
 * Makes an interval action progress along an easing curve instead of at a constant pace. A static
 * create goes through makeEase, which allocates the ease and lets initWithAction take over the
 * inner action and its duration; this has to happen before startWithTarget. While the ease runs,
 * update receives linear progress, bends it with a function from Easing.h and hands the result to
 * the inner action. Two macros generate the classes that differ only in their curve, one macro for
 * plain curves and one for curves with a period, while EaseInOut and EaseBezierAction are written
 * out because they carry other settings.
 */
#include "engine/scene/EaseActions.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/scene/Easing.h"

namespace engine {

namespace {

// The result is autoreleased, so a caller that wants to keep it must retain it. A null action
// makes initWithAction return false; the new object is then deleted and the caller gets null. A
// failed allocation takes the same path, since deleting null does nothing.
template <class T>
T* makeEase(ActionInterval* action) {
    T* ease = new (std::nothrow) T();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

ActionInterval* innerClone(const ActionInterval* inner) {
    return inner ? inner->clone() : nullptr;
}

// The reverse methods call this without testing inner_ themselves. Null travels on to makeEase,
// which refuses it, so reversing an ease without an inner action gives null. The same happens when
// the inner action's own reverse returns null, as ActionEase::reverse does.
ActionInterval* innerReverse(const ActionInterval* inner) {
    return inner ? inner->reverse() : nullptr;
}

}  // namespace

// ---- ActionEase ----

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action)
        return false;
    // The inner action's duration is read once, here, so set it before wrapping the action.
    initWithDuration(action->getDuration());
    // Retain comes before release so that passing the action already held is harmless: with this
    // ease as its sole owner the count goes 1, 2, 1. The other order would destroy the action
    // before it is stored again.
    action->retain();
    ENGINE_SAFE_RELEASE(inner_);
    inner_ = action;
    return true;
}

ActionEase::~ActionEase() {
    ENGINE_SAFE_RELEASE(inner_);
}

void ActionEase::startWithTarget(Node* target) {
    // Tested before the base class is started, so a refused start leaves both this action and the
    // inner one untouched.
    if (!target || !inner_) {
        engineLog("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    // The base class goes first because the next line reads target_ rather than the parameter.
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target_);
}

void ActionEase::stop() {
    // The reverse of the starting order: the inner action stops while this one is still running.
    if (inner_)
        inner_->stop();
    ActionInterval::stop();
}

// Without a curve, progress passes through unchanged. The subclasses replace this and use inner_
// without a test, relying on create never returning an ease that lacks one.
void ActionEase::update(float t) {
    if (inner_)
        inner_->update(t);
}

// ---- Rate, Bezier ----

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    EaseInOut* ease = makeEase<EaseInOut>(action);
    // initWithAction knows nothing of the rate, so it is stored afterwards; until then it is 0.
    if (ease)
        ease->rate_ = rate;
    return ease;
}

EaseInOut* EaseInOut::clone() const {
    return inner_ ? create(inner_->clone(), rate_) : nullptr;
}

// The same rate serves both directions because the curve is symmetric about its middle: f(1 - t) =
// 1 - f(t). With rate 2, f(0.25) is 0.125 and f(0.75) is 0.875, so the reversed inner action
// retraces the original motion.
EaseInOut* EaseInOut::reverse() const {
    return create(innerReverse(inner_), rate_);
}

void EaseInOut::update(float t) {
    inner_->update(easing::easeInOutWithRate(t, rate_));
}

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return makeEase<EaseBezierAction>(action);
}

void EaseBezierAction::setBezierParams(float p0, float p1, float p2, float p3) {
    p0_ = p0;
    p1_ = p1;
    p2_ = p2;
    p3_ = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    if (!inner_)
        return nullptr;
    // create leaves the four control values at 0, so they have to be copied over separately. The
    // new ease wraps its own clone of the inner action and shares nothing with this one.
    EaseBezierAction* ease = create(inner_->clone());
    if (ease)
        ease->setBezierParams(p0_, p1_, p2_, p3_);
    return ease;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    EaseBezierAction* ease = create(innerReverse(inner_));
    if (ease)
        ease->setBezierParams(p3_, p2_, p1_, p0_);
    return ease;
}

void EaseBezierAction::update(float t) {
    inner_->update(easing::bezierAt(p0_, p1_, p2_, p3_, t));
}

// ---- The curve classes ----

#define ENGINE_DEFINE_EASE(Name, Reverse, ReverseCreate, Curve) \
    Name* Name::create(ActionInterval* action) {                \
        return makeEase<Name>(action);                          \
    }                                                           \
    Name* Name::clone() const {                                 \
        return inner_ ? create(innerClone(inner_)) : nullptr;   \
    }                                                           \
    Reverse* Name::reverse() const {                            \
        return ReverseCreate(innerReverse(inner_));             \
    }                                                           \
    void Name::update(float t) {                                \
        inner_->update(Curve(t));                               \
    }

// Like the macro above, with a period that clone and reverse hand on. The period is stored exactly
// as given; a zero or non-finite one is replaced only inside the curve function, at each update.
#define ENGINE_DEFINE_ELASTIC(Name, Reverse, ReverseCreate, Curve)     \
    Name* Name::create(ActionInterval* action) {                       \
        return create(action, kDefaultPeriod);                         \
    }                                                                  \
    Name* Name::create(ActionInterval* action, float period) {         \
        Name* ease = makeEase<Name>(action);                           \
        if (ease)                                                      \
            ease->period_ = period;                                    \
        return ease;                                                   \
    }                                                                  \
    Name* Name::clone() const {                                        \
        return inner_ ? create(innerClone(inner_), period_) : nullptr; \
    }                                                                  \
    Reverse* Name::reverse() const {                                   \
        return ReverseCreate(innerReverse(inner_), period_);           \
    }                                                                  \
    void Name::update(float t) {                                       \
        inner_->update(Curve(t, period_));                             \
    }

// Arguments are the class, the return type of reverse, the factory that reverse calls, and the
// curve. The return type must match the declaration in the header. Swapping in and out retraces
// the motion because out(t) equals 1 - in(1 - t), to within 0.001 for the exponential pair.
ENGINE_DEFINE_EASE(EaseExponentialIn, ActionEase, EaseExponentialOut::create, easing::expoEaseIn)
ENGINE_DEFINE_EASE(EaseExponentialOut, ActionEase, EaseExponentialIn::create, easing::expoEaseOut)
ENGINE_DEFINE_EASE(EaseExponentialInOut, EaseExponentialInOut, EaseExponentialInOut::create,
                   easing::expoEaseInOut)
ENGINE_DEFINE_EASE(EaseSineIn, ActionEase, EaseSineOut::create, easing::sineEaseIn)
ENGINE_DEFINE_EASE(EaseSineOut, ActionEase, EaseSineIn::create, easing::sineEaseOut)
ENGINE_DEFINE_EASE(EaseSineInOut, EaseSineInOut, EaseSineInOut::create, easing::sineEaseInOut)
ENGINE_DEFINE_ELASTIC(EaseElasticIn, EaseElastic, EaseElasticOut::create, easing::elasticEaseIn)
ENGINE_DEFINE_ELASTIC(EaseElasticOut, EaseElastic, EaseElasticIn::create, easing::elasticEaseOut)
ENGINE_DEFINE_ELASTIC(EaseElasticInOut, EaseElasticInOut, EaseElasticInOut::create, easing::elasticEaseInOut)
ENGINE_DEFINE_EASE(EaseBounceIn, EaseBounce, EaseBounceOut::create, easing::bounceEaseIn)
ENGINE_DEFINE_EASE(EaseBounceOut, EaseBounce, EaseBounceIn::create, easing::bounceEaseOut)
ENGINE_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut, EaseBounceInOut::create, easing::bounceEaseInOut)
ENGINE_DEFINE_EASE(EaseBackIn, ActionEase, EaseBackOut::create, easing::backEaseIn)
ENGINE_DEFINE_EASE(EaseBackOut, ActionEase, EaseBackIn::create, easing::backEaseOut)
ENGINE_DEFINE_EASE(EaseBackInOut, EaseBackInOut, EaseBackInOut::create, easing::backEaseInOut)
ENGINE_DEFINE_EASE(EaseQuadraticActionIn, EaseQuadraticActionIn, EaseQuadraticActionIn::create,
                   easing::quadEaseIn)
ENGINE_DEFINE_EASE(EaseQuadraticActionOut, EaseQuadraticActionOut, EaseQuadraticActionOut::create,
                   easing::quadEaseOut)
ENGINE_DEFINE_EASE(EaseQuadraticActionInOut, EaseQuadraticActionInOut, EaseQuadraticActionInOut::create,
                   easing::quadEaseInOut)
ENGINE_DEFINE_EASE(EaseQuarticActionIn, EaseQuarticActionIn, EaseQuarticActionIn::create, easing::quartEaseIn)
ENGINE_DEFINE_EASE(EaseQuarticActionInOut, EaseQuarticActionInOut, EaseQuarticActionInOut::create,
                   easing::quartEaseInOut)
ENGINE_DEFINE_EASE(EaseQuinticActionIn, EaseQuinticActionIn, EaseQuinticActionIn::create, easing::quintEaseIn)
ENGINE_DEFINE_EASE(EaseQuinticActionOut, EaseQuinticActionOut, EaseQuinticActionOut::create,
                   easing::quintEaseOut)
ENGINE_DEFINE_EASE(EaseQuinticActionInOut, EaseQuinticActionInOut, EaseQuinticActionInOut::create,
                   easing::quintEaseInOut)
ENGINE_DEFINE_EASE(EaseCircleActionIn, EaseCircleActionIn, EaseCircleActionIn::create, easing::circEaseIn)
ENGINE_DEFINE_EASE(EaseCircleActionOut, EaseCircleActionOut, EaseCircleActionOut::create, easing::circEaseOut)
ENGINE_DEFINE_EASE(EaseCircleActionInOut, EaseCircleActionInOut, EaseCircleActionInOut::create,
                   easing::circEaseInOut)
ENGINE_DEFINE_EASE(EaseCubicActionIn, EaseCubicActionIn, EaseCubicActionIn::create, easing::cubicEaseIn)
ENGINE_DEFINE_EASE(EaseCubicActionOut, EaseCubicActionOut, EaseCubicActionOut::create, easing::cubicEaseOut)
ENGINE_DEFINE_EASE(EaseCubicActionInOut, EaseCubicActionInOut, EaseCubicActionInOut::create,
                   easing::cubicEaseInOut)

#undef ENGINE_DEFINE_EASE
#undef ENGINE_DEFINE_ELASTIC

}  // namespace engine
