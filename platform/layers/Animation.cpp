#include "platform/layers/Animation.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Cubic Bezier pacing curve through (0,0), (x1,y1), (x2,y2), (1,1): y at the given x.
double bezierAt(double x1, double y1, double x2, double y2, double x) {
    auto coord = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // x(t) is monotonic for these curves: bisection is exact enough and never diverges.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return coord(y1, y2, t);
}

}  // namespace

double applyTiming(TimingFunction timing, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (timing) {
        case TimingFunction::Linear:
            return t;
        case TimingFunction::EaseIn:
            return bezierAt(0.42, 0, 1, 1, t);
        case TimingFunction::EaseOut:
            return bezierAt(0, 0, 0.58, 1, t);
        case TimingFunction::EaseInEaseOut:
            return bezierAt(0.42, 0, 0.58, 1, t);
        case TimingFunction::Default:
            return bezierAt(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

double Animation::activeDuration() const {
    // A duration that is not a positive number (NaN included) makes the animation end at once.
    double cycle = (duration_ > 0 ? duration_ : 0.0) * (autoreverses_ ? 2 : 1);
    double repeats = repeatCount_ > 0 ? repeatCount_ : 1;
    return cycle * repeats;
}

double Animation::progressAt(double localTime) const {
    if (!(duration_ > 0) || localTime < 0 || localTime >= activeDuration()) {
        return -1;
    }
    double cycle = duration_ * (autoreverses_ ? 2 : 1);
    double f = std::fmod(localTime, cycle) / duration_;
    if (f > 1) {
        f = 2 - f;  // the way back of an autoreversing cycle
    }
    return applyTiming(timing_, f);
}

void BasicAnimation::resolve(const LayerState& presentation) {
    if (std::holds_alternative<std::monostate>(from_)) {
        AnimationValue v;
        if (readKeyPath(presentation, keyPath_, v)) {
            from_ = v;
        }
    }
}

void BasicAnimation::apply(LayerState& state, const LayerState& model, double localTime) const {
    double p = progressAt(localTime);
    if (p < 0) {
        return;
    }
    AnimationValue to = to_;
    if (std::holds_alternative<std::monostate>(to) && !readKeyPath(model, keyPath_, to)) {
        return;
    }
    writeKeyPath(state, keyPath_, interpolateValues(from_, to, p));
}

std::shared_ptr<Animation> AnimationGroup::clone() const {
    auto copy = std::make_shared<AnimationGroup>(*this);
    for (auto& a : copy->animations_) {
        if (a) {
            a = a->clone();
        }
    }
    return copy;
}

void AnimationGroup::resolve(const LayerState& presentation) {
    for (auto& a : animations_) {
        if (a) {
            a->resolve(presentation);
        }
    }
}

void AnimationGroup::apply(LayerState& state, const LayerState& model, double localTime) const {
    double p = progressAt(localTime);
    if (p < 0) {
        return;
    }
    // The children see the group's paced time, cut at the group's duration.
    double groupTime = p * duration();
    for (const auto& a : animations_) {
        if (a && groupTime < duration()) {
            a->apply(state, model, groupTime - a->beginTime());
        }
    }
}

}  // namespace platform
