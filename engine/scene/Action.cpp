/*
 * Turns frame time into progress from 0 to 1: an interval's step adds up the time, clamps its
 * ratio to the duration and hands it to the virtual update, while isDone compares the same two
 * fields.
 */
#include "engine/scene/Action.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::string Action::getDescription() const {
    return "<Action | Tag = " + std::to_string(tag_);
}

void Action::startWithTarget(Node* target) {
    originalTarget_ = target_ = target;
}

void Action::step(float) {}

void Action::update(float) {}

bool ActionInterval::initWithDuration(float duration) {
    // std::max returns its first argument when the comparison fails, so a NaN passes through it.
    duration_ = std::max(duration, kMinDuration);
    // A NaN duration would make every progress NaN (taken as done); clamp it as well.
    if (std::isnan(duration_))
        duration_ = kMinDuration;
    elapsed_ = 0.0f;
    firstTick_ = true;
    return true;
}

bool ActionInterval::isDone() const {
    return elapsed_ >= duration_;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0f;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    // With a duration of 1, steps of 0.5, 0.25 and 2 give progress 0, 0.25 and 1.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0.0f;
    } else {
        elapsed_ += dt;
    }
    float progress = elapsed_ / duration_;
    // A duration set to 0 after init gives 0 / 0 on the first step, which counts as finished.
    if (std::isnan(progress))
        progress = 1.0f;
    else
        progress = std::clamp(progress, 0.0f, 1.0f);
    update(progress);
}

void ActionInstant::step(float) {
    update(1.0f);
}

}  // namespace engine
