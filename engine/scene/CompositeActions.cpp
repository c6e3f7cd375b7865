/*
 * Combines finite-time actions into trees that behave as one action, and wraps plain callbacks as
 * actions. Lists are folded into nested pairs, so Sequence and Spawn need to handle just two
 * children each. Sequence maps its own 0 to 1 time onto one child at a time, Spawn hands the same
 * time to both children after padding the shorter, and RepeatForever steps its child in seconds
 * and restarts it. Parents retain their children and release them on destruction, while the create
 * functions return autoreleased objects. Starting on a target must come before updating, since it
 * sets up the state that updates read.
 */
#include "engine/scene/CompositeActions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Macros.h"

namespace engine {

namespace {

// Common ending of the create functions: hands out an autoreleased object on success, otherwise
// destroys it and returns null. A failed allocation passes through too, as deleting null does
// nothing.
template <class T>
T* autoreleaseOrNull(T* object, bool ok) {
    if (object && ok) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// The variable-list fold: pairs from the left until the end of the list or its first null.
template <class T>
T* foldList(std::initializer_list<FiniteTimeAction*> actions) {
    auto it = actions.begin();
    if (it == actions.end() || *it == nullptr)
        return nullptr;
    FiniteTimeAction* first = *it++;
    // A pair needs two halves, so a lone action gets an ExtraAction as its second.
    if (it == actions.end() || *it == nullptr)
        return T::createWithTwoActions(first, ExtraAction::create());
    T* result = nullptr;
    FiniteTimeAction* previous = first;
    // The tree leans left: (a, b, c) becomes pair(pair(a, b), c). The first null ends the list, so
    // actions after it are ignored.
    for (; it != actions.end() && *it != nullptr; ++it) {
        result = T::createWithTwoActions(previous, *it);
        if (!result)
            return nullptr;
        previous = result;
    }
    return result;
}

// The vector fold: the last pair is the object being initialised itself.
template <class T>
bool initFromVector(T* self, const Vector<FiniteTimeAction*>& actions) {
    ptrdiff_t count = actions.size();
    if (count == 0)
        return false;
    // An empty vector fails above, whereas a single action is paired with an ExtraAction as in
    // foldList.
    if (count == 1)
        return self->initWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* previous = actions.at(0);
    // Stops one short because self takes the last element. For three actions the loop runs once to
    // build pair(0, 1), and self becomes pair(pair(0, 1), 2); for two it does not run. Unlike in
    // foldList, a null element makes the whole call fail.
    for (ptrdiff_t i = 1; i < count - 1; ++i) {
        previous = T::createWithTwoActions(previous, actions.at(i));
        if (!previous)
            return false;
    }
    return self->initWithTwoActions(previous, actions.at(count - 1));
}

}  // namespace

// ---- ExtraAction, DelayTime ----

ExtraAction* ExtraAction::create() {
    ExtraAction* action = new (std::nothrow) ExtraAction();
    return autoreleaseOrNull(action, true);
}

// Spawn also uses this to pad its shorter child.
DelayTime* DelayTime::create(float seconds) {
    DelayTime* action = new (std::nothrow) DelayTime();
    return autoreleaseOrNull(action, action && action->initWithDuration(seconds));
}

// ---- Sequence ----

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    Sequence* sequence = new (std::nothrow) Sequence();
    return autoreleaseOrNull(sequence, sequence && sequence->initWithTwoActions(first, second));
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return foldList<Sequence>(actions);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    Sequence* sequence = new (std::nothrow) Sequence();
    return autoreleaseOrNull(sequence, sequence && sequence->init(actions));
}

bool Sequence::init(const Vector<FiniteTimeAction*>& actions) {
    return initFromVector(this, actions);
}

Sequence::~Sequence() {
    ENGINE_SAFE_RELEASE(actions_[0]);
    ENGINE_SAFE_RELEASE(actions_[1]);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        engineLog("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    // Retain the new children before releasing the old ones, so that initialising again with the
    // same actions cannot destroy them in between.
    first->retain();
    second->retain();
    ENGINE_SAFE_RELEASE(actions_[0]);
    ENGINE_SAFE_RELEASE(actions_[1]);
    actions_[0] = first;
    actions_[1] = second;
    return true;
}

Sequence* Sequence::clone() const {
    if (!actions_[0] || !actions_[1])
        return nullptr;
    // The children are cloned as well, so the copy does not share running state with this
    // sequence.
    return create({actions_[0]->clone(), actions_[1]->clone()});
}

Sequence* Sequence::reverse() const {
    if (!actions_[0] || !actions_[1])
        return nullptr;
    // The children swap places as well as being reversed, so what ended last now plays first.
    return createWithTwoActions(actions_[1]->reverse(), actions_[0]->reverse());
}

void Sequence::startWithTarget(Node* target) {
    if (!target) {
        engineLog("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (!actions_[0] || !actions_[1]) {
        engineLog("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    // split_ is the share of the total time that belongs to the first child: 1 s followed by 3 s
    // gives 0.25. The test avoids dividing by a zero or negligible duration.
    if (duration_ > kMinDuration)
        split_ = actions_[0]->getDuration() / duration_;
    ActionInterval::startWithTarget(target);
    // -1 means neither child has started; update later stores 0 or 1 here, and stop relies on it.
    last_ = -1;
}

void Sequence::stop() {
    // Only the child recorded in last_ is stopped; update has already stopped the other one if it
    // was left behind.
    if (last_ != -1 && actions_[last_])
        actions_[last_]->stop();
    ActionInterval::stop();
}

// Picks the child that owns time t, settles the child being left, then starts the new one if
// needed and passes it its local time. With 1 s and 3 s children, t = 0.2 gives the first 0.2 /
// 0.25 = 0.8. If the next t is 0.3, the first is finished at 1, and the second starts and gets
// 0.05 / 0.75, about 0.067.
void Sequence::update(float t) {
    int found = 0;
    float newT = 0.0f;
    if (t < split_) {
        found = 0;
        newT = split_ != 0.0f ? t / split_ : 1.0f;
        if (last_ == 1) {
            // Played backwards into the first half: reset the second element.
            actions_[1]->update(0.0f);
            actions_[1]->stop();
        }
    } else {
        found = 1;
        // When the second child has no duration, split_ is 1 and the formula would divide by zero;
        // the child goes straight to its end instead.
        newT = split_ == 1.0f ? 1.0f : (t - split_) / (1.0f - split_);
        if (last_ == -1) {
            // The first element was skipped: run it whole.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        } else if (last_ == 0) {
            // Time rarely lands exactly on the split, so the first child is brought to its final
            // state before the second starts from it.
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        }
    }
    // A finished child is not updated again, which keeps an instant action from repeating while t
    // stays in its half.
    if (found == last_ && actions_[found]->isDone())
        return;
    // Starting happens only on a change of child; restarting on each update would reset its
    // progress.
    if (found != last_)
        actions_[found]->startWithTarget(target_);
    actions_[found]->update(newT);
    last_ = found;
}

// ---- Spawn ----

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    Spawn* spawn = new (std::nothrow) Spawn();
    return autoreleaseOrNull(spawn, spawn && spawn->initWithTwoActions(first, second));
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return foldList<Spawn>(actions);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) {
    Spawn* spawn = new (std::nothrow) Spawn();
    return autoreleaseOrNull(spawn, spawn && spawn->init(actions));
}

bool Spawn::init(const Vector<FiniteTimeAction*>& actions) {
    return initFromVector(this, actions);
}

Spawn::~Spawn() {
    ENGINE_SAFE_RELEASE(one_);
    ENGINE_SAFE_RELEASE(two_);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        engineLog("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    float d1 = first->getDuration();
    float d2 = second->getDuration();
    initWithDuration(std::max(d1, d2));
    FiniteTimeAction* one = first;
    FiniteTimeAction* two = second;
    // Pads the shorter child with a delay so both last equally long: 3 s beside 1 s turns the
    // second into 1 s plus a 2 s delay. Equal durations need no padding.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    if (!one || !two)
        return false;
    // A padded child is a new autoreleased Sequence, so without this retain it would not outlive
    // the pool. As in Sequence, the retains precede the releases.
    one->retain();
    two->retain();
    ENGINE_SAFE_RELEASE(one_);
    ENGINE_SAFE_RELEASE(two_);
    one_ = one;
    two_ = two;
    return true;
}

Spawn* Spawn::clone() const {
    if (!one_ || !two_)
        return nullptr;
    // Clones the stored children, which may be padded sequences rather than the actions first
    // passed in.
    return createWithTwoActions(one_->clone(), two_->clone());
}

Spawn* Spawn::reverse() const {
    if (!one_ || !two_)
        return nullptr;
    // A padded child is a Sequence, whose own reverse puts the delay first, so the shorter action
    // then plays at the end of the spawn, mirroring the original timing.
    return createWithTwoActions(one_->reverse(), two_->reverse());
}

void Spawn::startWithTarget(Node* target) {
    if (!target) {
        engineLog("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (!one_ || !two_) {
        engineLog("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    // Both children start together, unlike in Sequence, where each waits for its turn.
    one_->startWithTarget(target);
    two_->startWithTarget(target);
}

void Spawn::stop() {
    if (one_)
        one_->stop();
    if (two_)
        two_->stop();
    ActionInterval::stop();
}

// Both children can take the same t unchanged because initWithTwoActions gave them equal
// durations.
void Spawn::update(float t) {
    if (one_)
        one_->update(t);
    if (two_)
        two_->update(t);
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        engineLog("RepeatForever::initWithAction error:action is nullptr!");
        return nullptr;
    }
    RepeatForever* repeat = new (std::nothrow) RepeatForever();
    if (!repeat)
        return nullptr;
    // The child is shared with the caller, not copied, and this reference is the one the
    // destructor releases.
    action->retain();
    repeat->innerAction_ = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    ENGINE_SAFE_RELEASE(innerAction_);
}

RepeatForever* RepeatForever::clone() const {
    // If the child's clone fails, create receives null and returns null in turn.
    return innerAction_ ? create(innerAction_->clone()) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    return innerAction_ ? create(innerAction_->reverse()) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (innerAction_)
        innerAction_->startWithTarget(target);
}

// Drives the child in seconds through step, instead of turning time into a 0 to 1 fraction,
// because there is no overall end to measure against.
void RepeatForever::step(float dt) {
    if (!innerAction_)
        return;
    innerAction_->step(dt);
    if (innerAction_->isDone()) {
        float innerDuration = innerAction_->getDuration();
        float diff = innerAction_->getElapsed() - innerDuration;
        // Carries the overshoot into the next round. A 1 s child at 1.2 s passes on 0.2 s; at 2.3
        // s the excess of 1.3 s is reduced to 0.3 s, and the full round in between is not played.
        if (diff > innerDuration)
            diff = std::fmod(diff, innerDuration);
        innerAction_->startWithTarget(target_);
        // The new round begins with a step of no time, then takes the carried-over time as a step
        // of its own.
        innerAction_->step(0.0f);
        innerAction_->step(diff);
    }
}

// ---- CallFunc ----

CallFunc* CallFunc::create(std::function<void()> function) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (!action)
        return nullptr;
    action->function_ = std::move(function);
    action->autorelease();
    return action;
}

CallFunc::~CallFunc() {
    ENGINE_SAFE_RELEASE(callbackTarget_);
}

bool CallFunc::setCallbackTarget(Ref* target) {
    // Retaining first allows the current target to be set again without its count reaching zero in
    // between. Null clears the target.
    ENGINE_SAFE_RETAIN(target);
    ENGINE_SAFE_RELEASE(callbackTarget_);
    callbackTarget_ = target;
    return true;
}

void CallFunc::execute() {
    // A member callback takes precedence over the function object; if it has no target nothing
    // runs, and function_ is not tried.
    if (memberCallback_) {
        if (callbackTarget_)
            (callbackTarget_->*memberCallback_)();
    } else if (function_) {
        function_();
    }
}

// The time is ignored, so the callback runs once for each update whatever its value. Running it
// just once depends on the action that drives this one.
void CallFunc::update(float) {
    execute();
}

CallFunc* CallFunc::clone() const {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (!action)
        return nullptr;
    if (callbackTarget_) {
        // Going through the setter gives the clone its own reference to the target, matching the
        // release in its destructor.
        action->setCallbackTarget(callbackTarget_);
        action->memberCallback_ = memberCallback_;
    } else if (function_) {
        // Copies the function object, so values it captured are copied while captured pointers and
        // references still lead to the same objects.
        action->function_ = function_;
    }
    action->autorelease();
    return action;
}

}  // namespace engine
