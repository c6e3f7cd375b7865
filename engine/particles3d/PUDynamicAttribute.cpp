/*
 * Computes numbers that are fixed, drawn at random, read off a curve or oscillating, and copies
 * their settings between attributes. Callers pass an abscissa to getValue, which the fixed and
 * random kinds ignore. Cloning builds a default object of the same kind and fills it through
 * copyAttributesTo, so a setting left out there is lost in clones too. A curve has to get its
 * points first and then prepareCurve, because evaluation relies on sorted points and, in spline
 * mode, on the range and the built spline.
 */
#include "engine/particles3d/PUDynamicAttribute.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {

// Kind must be default-constructible. When the non-throwing new fails, copy is null,
// copyAttributesTo ignores the null target, and the caller receives null.
template <typename Kind>
std::unique_ptr<PUDynamicAttribute> copyOfKind(Kind& source) {
    std::unique_ptr<PUDynamicAttribute> copy(new (std::nothrow) Kind());
    source.copyAttributesTo(copy.get());
    return copy;
}

constexpr double kPi = 3.141592653589793;

}  // namespace

float PUDynamicAttributeFixed::getValue(float) {
    return value_;
}

void PUDynamicAttributeFixed::copyAttributesTo(PUDynamicAttribute* target) {
    // The type tag must match before the static_cast below, which does no check of its own.
    if (!target || target->getType() != getType()) {
        return;
    }
    static_cast<PUDynamicAttributeFixed*>(target)->value_ = value_;
}

std::unique_ptr<PUDynamicAttribute> PUDynamicAttributeFixed::clone() {
    return copyOfKind(*this);
}

float PUDynamicAttributeRandom::getValue(float) {
    // With min 2, max 6 and a draw of 0.25 this gives 3. Equal bounds give that bound but still
    // use up one draw of the shared generator.
    return min_ + (max_ - min_) * engineUnitRandom();
}

void PUDynamicAttributeRandom::copyAttributesTo(PUDynamicAttribute* target) {
    if (!target || target->getType() != getType()) {
        return;
    }
    auto* random = static_cast<PUDynamicAttributeRandom*>(target);
    random->min_ = min_;
    random->max_ = max_;
}

std::unique_ptr<PUDynamicAttribute> PUDynamicAttributeRandom::clone() {
    return copyOfKind(*this);
}

float PUDynamicAttributeCurved::getValue(float x) {
    switch (interpolationMode_) {
        case InterpolationMode::Linear: {
            if (controlPoints_.empty()) {
                return 0.0f;
            }
            // Finds the first point strictly beyond x, so an x that lies exactly on a point starts
            // from that point. Where several points share that x, the last of them counts, which
            // makes a step in the curve.
            auto above = std::find_if(controlPoints_.begin(), controlPoints_.end(),
                                      [x](const ControlPoint& point) { return point.first > x; });
            auto start = above == controlPoints_.begin() ? above
                         : above == controlPoints_.end() ? controlPoints_.end() - 1
                                                         : above - 1;
            // From the last point on, the curve holds its value; a single point therefore gives a
            // constant.
            if (start == controlPoints_.end() - 1) {
                return start->second;
            }
            const auto& [x1, y1] = *start;
            const auto& [x2, y2] = *(start + 1);
            // Two points at the same x ahead of the first segment would divide by zero and hand
            // the holder an infinite or NaN value; hold the first point's value instead.
            if (x2 == x1) {
                return y1;
            }
            // With points (0, 10) and (4, 20), x = 1 gives 10 + 10 * 1 / 4 = 12.5. An x before the
            // first point uses the first segment too and extends its line: x = -2 gives 5.
            return y1 + ((y2 - y1) * (x - x1)) / (x2 - x1);
        }
        case InterpolationMode::Spline: {
            if (spline_.getNumPoints() == 0) {
                return 0.0f;
            }
            // With a range of 4, x = 1 becomes t = 0.25, while x = 5 becomes 1.25 and is held at
            // 1.
            float t = x / range_;
            if (!(t <= 1.0f)) {  // also catches NaN, such as 0 / 0
                t = 1.0f;
            }
            // The curve's value is in y because prepareCurve stores each point as (x, y, 0).
            return spline_.interpolate(t).y;
        }
    }
    return 0.0f;
}

void PUDynamicAttributeCurved::addControlPoint(float x, float y) {
    controlPoints_.emplace_back(x, y);
}

void PUDynamicAttributeCurved::prepareCurve() {
    if (controlPoints_.empty()) {
        return;
    }
    // Stable, so points of equal x keep their insertion order and results are repeatable.
    std::stable_sort(controlPoints_.begin(), controlPoints_.end(),
                     [](const ControlPoint& a, const ControlPoint& b) { return a.first < b.first; });
    // Needs the sorted order: points at 3, 1 and 5 give a range of 5 - 1 = 4.
    range_ = controlPoints_.back().first - controlPoints_.front().first;
    if (interpolationMode_ == InterpolationMode::Spline) {
        // Clearing first lets prepareCurve run again, as it does on a copy, without adding the
        // same points twice.
        spline_.clear();
        for (const auto& [x, y] : controlPoints_) {
            spline_.addPoint(Vec3(x, y, 0.0f));
        }
    }
}

void PUDynamicAttributeCurved::copyAttributesTo(PUDynamicAttribute* target) {
    // Copying into itself would append the list to itself while reading it.
    if (!target || target == this || target->getType() != getType()) {
        return;
    }
    auto* curved = static_cast<PUDynamicAttributeCurved*>(target);
    curved->interpolationMode_ = interpolationMode_;
    // When the target ends up with points, prepareCurve below recomputes the range, and in spline
    // mode the spline, from the merged list.
    curved->spline_ = spline_;
    curved->range_ = range_;
    for (const auto& [x, y] : controlPoints_) {
        curved->addControlPoint(x, y);
    }
    curved->prepareCurve();
}

std::unique_ptr<PUDynamicAttribute> PUDynamicAttributeCurved::clone() {
    return copyOfKind(*this);
}

float PUDynamicAttributeOscillate::getValue(float x) {
    const float cycles = frequency_ * x;
    // One cycle is a full turn: frequency 2 at x = 0.125 gives 0.25 cycles, an angle of pi / 2,
    // and in sine mode base plus amplitude.
    const double angle = static_cast<double>(cycles) * kPi * 2.0 + static_cast<double>(phase_);
    switch (oscillationType_) {
        case OscillationType::Sine:
            return static_cast<float>(std::sin(angle) * amplitude_ + base_);
        case OscillationType::Square: {
            float s = static_cast<float>(std::sin(angle));
            if (std::fabs(s) < 0.00001f) {
                s = s > 0.0f ? 1.0f : -1.0f;
            }
            return base_ + amplitude_ * s;
        }
    }
    return 0.0f;
}

void PUDynamicAttributeOscillate::copyAttributesTo(PUDynamicAttribute* target) {
    if (!target || target->getType() != getType()) {
        return;
    }
    auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(target);
    oscillate->oscillationType_ = oscillationType_;
    oscillate->frequency_ = frequency_;
    oscillate->phase_ = phase_;
    oscillate->base_ = base_;
    oscillate->amplitude_ = amplitude_;
}

std::unique_ptr<PUDynamicAttribute> PUDynamicAttributeOscillate::clone() {
    return copyOfKind(*this);
}

// The fallback stands in for a missing attribute, not for one whose value happens to be 0.
float evaluateDynamicAttribute(PUDynamicAttribute* attribute, float x, float fallback) {
    return attribute ? attribute->getValue(x) : fallback;
}

}  // namespace engine
