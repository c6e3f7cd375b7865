/*
 * Evaluates the easing curves in closed form and selects among them by number. In curves work on t
 * directly, many out curves shift it to v = t - 1 so that the formula settles at 1, and in-out
 * curves double it to u and join two half-height pieces at t = 0.5. The easeByType overload with a
 * count discards a parameter list that is too short, then calls the overload that holds the
 * switch. Only the custom and elastic cases read parameters.
 */
#include "engine/scene/Easing.h"

#include <cmath>
#include <limits>

namespace engine {
namespace easing {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The two factors of a back curve must differ by exactly 1: at t = 1 the bracket is 2.70158 -
// 1.70158 = 1, so the curve ends on 1. The in-out pair below follows the same rule.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;
constexpr float kBounceFactor = 7.5625f;
// Used when no period is supplied, whereas the next constant replaces a supplied period that is
// unusable.
constexpr float kElasticDefaultPeriod = 0.3f;
constexpr float kElasticInOutFallbackPeriod = 0.45000002f;

// Two to the power x, not x squared: pow2(-10) is about 0.001.
float pow2(float x) {
    return std::exp2f(x);
}

}  // namespace

float linear(float t) {
    return t;
}

float sineEaseIn(float t) {
    return -1.0f * std::cos(t * kHalfPi) + 1.0f;
}

float sineEaseOut(float t) {
    return std::sin(t * kHalfPi);
}

float sineEaseInOut(float t) {
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

float quadEaseIn(float t) {
    return t * t;
}

// Equals t * (2 - t), so 0.5 gives 0.75.
float quadEaseOut(float t) {
    return -1.0f * t * (t - 2.0f);
}

float quadEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u;
    // This second half uses u - 1, unlike the higher powers, which use u - 2. For t = 0.75, v is
    // 0.5 and the result 0.875, mirroring 0.125 at t = 0.25.
    float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicEaseIn(float t) {
    return t * t * t;
}

float cubicEaseOut(float t) {
    // v runs from -1 to 0, so its cube climbs from -1 to 0 and adding 1 gives 0 to 1. At t = 0.5
    // the result is 0.875.
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}

float cubicEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float quartEaseIn(float t) {
    return t * t * t * t;
}

float quartEaseOut(float t) {
    float v = t - 1.0f;
    // An even power loses the sign of v, hence the negation that the cubic and quintic versions do
    // without.
    return -(v * v * v * v - 1.0f);
}

float quartEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float quintEaseIn(float t) {
    return t * t * t * t * t;
}

float quintEaseOut(float t) {
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quintEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float expoEaseIn(float t) {
    // Without the test, t = 0 would give 2^-10 - 0.001, slightly below 0.
    return t == 0.0f ? 0.0f : pow2(10.0f * (t - 1.0f)) - 0.001f;
}

float expoEaseOut(float t) {
    // The formula alone would stop at 1 - 2^-10, so the end is returned exactly. At t = 0 it gives
    // 0 by itself.
    return t == 1.0f ? 1.0f : -pow2(-10.0f * t) + 1.0f;
}

float expoEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * pow2(10.0f * (u - 1.0f));
    return 0.5f * (-pow2(-10.0f * (u - 1.0f)) + 2.0f);
}

float circEaseIn(float t) {
    // A quarter circle: 0.6 gives 1 - 0.8 = 0.2. Beyond 1 the root's argument turns negative and
    // the result is NaN, so t must stay in range.
    return -1.0f * (std::sqrt(1.0f - t * t) - 1.0f);
}

float circEaseOut(float t) {
    float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float circEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

namespace {
// Every elastic curve divides by its period: a period of 0 (or not a number, as a layout's key
// frame may give) takes the in-out curve's fallback, so no NaN reaches a node.
float usablePeriod(float period) {
    // Infinity is replaced too. A negative period passes and draws the same curve as its absolute
    // value, because the quarter-period shift turns the sine into a cosine.
    return std::isfinite(period) && period != 0.0f ? period : kElasticInOutFallbackPeriod;
}
}  // namespace

float elasticEaseIn(float t, float period) {
    // The formula leaves a small remainder at t = 0, so both ends are returned as they are,
    // whatever the period.
    if (t == 0.0f || t == 1.0f)
        return t;
    period = usablePeriod(period);
    // Shifting by a quarter period puts the sine at -1 when v is 0, so the curve arrives at
    // exactly full height as t nears 1.
    float s = period / 4.0f;
    float v = t - 1.0f;
    return -pow2(10.0f * v) * std::sin((v - s) * kPi * 2.0f / period);
}

float elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f)
        return t;
    period = usablePeriod(period);
    float s = period / 4.0f;
    return pow2(-10.0f * t) * std::sin((t - s) * kPi * 2.0f / period) + 1.0f;
}

float elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f)
        return t;
    float u = t * 2.0f;
    period = usablePeriod(period);
    float s = period / 4.0f;
    float v = u - 1.0f;
    // Both halves approach 0.5 at v = 0: the first as -0.5 * -1, the second as -0.5 + 1.
    if (v < 0.0f)
        return -0.5f * pow2(10.0f * v) * std::sin((v - s) * kPi * 2.0f / period);
    return pow2(-10.0f * v) * std::sin((v - s) * kPi * 2.0f / period) * 0.5f + 1.0f;
}

float backEaseIn(float t) {
    // Negative until t reaches about 0.63, which is the pull backwards: 0.5 gives about -0.088.
    // backEaseOut mirrors it, giving about 1.088 there.
    return t * t * (kBackOvershootPlusOne * t - kBackOvershoot);
}

float backEaseOut(float t) {
    float v = t - 1.0f;
    return v * v * (kBackOvershootPlusOne * v + kBackOvershoot) + 1.0f;
}

float backEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return (u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot)) / 2.0f;
    float v = u - 2.0f;
    return (v * v * (kBackInOutOvershootPlusOne * v + kBackInOutOvershoot)) / 2.0f + 1.0f;
}

// Four parabolas of equal steepness; each subtraction centres t on the low point of its arc. The
// low points 0.75, 0.9375 and 0.984375 leave a quarter of the previous gap to 1, and neighbouring
// arcs meet at 1. For t = 0.5 the offset is -0.04545, giving 0.015625 + 0.75 = 0.765625.
float bounceTime(float t) {
    if (t < 1.0f / 2.75f)
        return kBounceFactor * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return kBounceFactor * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return kBounceFactor * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return kBounceFactor * t * t + 0.984375f;
}

float bounceEaseIn(float t) {
    // Runs the bounce backwards in time and upside down, so the small bounces come first.
    return 1.0f - bounceTime(1.0f - t);
}

float bounceEaseOut(float t) {
    return bounceTime(t);
}

float bounceEaseInOut(float t) {
    // Each half plays a complete bounce at half height: 0.25 gives (1 - 0.765625) / 2, about
    // 0.117, and 0.75 gives about 0.883.
    if (t < 0.5f) {
        t = t * 2.0f;
        return (1.0f - bounceTime(1.0f - t)) * 0.5f;
    }
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float easeInOutWithRate(float t, float rate) {
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * std::pow(u, rate);
    // Measured back from the end, which keeps the base of the power between 0 and 1 for t in
    // range; a negative base with a fractional rate would give NaN.
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float customEase(float t, const float* p) {
    if (!p)
        return t;
    float s = 1.0f - t;
    // t is used directly as the curve parameter and the x values are not read. With y values 0, 0,
    // 1, 1 and t = 0.25 the result is 0.140625 + 0.015625 = 0.15625. The list must hold eight
    // floats.
    return p[1] * s * s * s + 3.0f * p[3] * t * s * s + 3.0f * p[5] * t * t * s + p[7] * t * t * t;
}

float bezierAt(float a, float b, float c, float d, float t) {
    float s = 1.0f - t;
    // The four weights sum to 1, so equal control values give a constant.
    return s * s * s * a + 3.0f * t * s * s * b + 3.0f * t * t * s * c + t * t * t * d;
}

float easeByType(float t, int type, const float* parameters, std::size_t count) {
    // A list too short for the curve is read as no list, never past its end.
    if (type == static_cast<int>(EaseType::CUSTOM) && count < 8)
        parameters = nullptr;
    // Relies on the three elastic types being consecutive in EaseType; a type inserted between
    // them would be caught by this test as well.
    if (type >= static_cast<int>(EaseType::ELASTIC_IN) &&
        type <= static_cast<int>(EaseType::ELASTIC_IN_OUT) && count < 1)
        parameters = nullptr;
    return easeByType(t, type, parameters);
}

float easeByType(float t, int type, const float* parameters) {
    // EaseType has int as its fixed underlying type, so any number may be cast to it and unknown
    // ones reach the default case.
    switch (static_cast<EaseType>(type)) {
        case EaseType::CUSTOM:
            return customEase(t, parameters);
        case EaseType::LINEAR:
            return linear(t);
        case EaseType::SINE_IN:
            return sineEaseIn(t);
        case EaseType::SINE_OUT:
            return sineEaseOut(t);
        case EaseType::SINE_IN_OUT:
            return sineEaseInOut(t);
        case EaseType::QUAD_IN:
            return quadEaseIn(t);
        case EaseType::QUAD_OUT:
            return quadEaseOut(t);
        case EaseType::QUAD_IN_OUT:
            return quadEaseInOut(t);
        case EaseType::CUBIC_IN:
            return cubicEaseIn(t);
        case EaseType::CUBIC_OUT:
            return cubicEaseOut(t);
        case EaseType::CUBIC_IN_OUT:
            return cubicEaseInOut(t);
        case EaseType::QUART_IN:
            return quartEaseIn(t);
        case EaseType::QUART_OUT:
            return quartEaseOut(t);
        case EaseType::QUART_IN_OUT:
            return quartEaseInOut(t);
        case EaseType::QUINT_IN:
            return quintEaseIn(t);
        case EaseType::QUINT_OUT:
            return quintEaseOut(t);
        case EaseType::QUINT_IN_OUT:
            return quintEaseInOut(t);
        case EaseType::EXPO_IN:
            return expoEaseIn(t);
        case EaseType::EXPO_OUT:
            return expoEaseOut(t);
        case EaseType::EXPO_IN_OUT:
            return expoEaseInOut(t);
        case EaseType::CIRC_IN:
            return circEaseIn(t);
        case EaseType::CIRC_OUT:
            return circEaseOut(t);
        case EaseType::CIRC_IN_OUT:
            return circEaseInOut(t);
        case EaseType::ELASTIC_IN:
            // A missing list means a period of 0.3, but a list holding 0 goes through usablePeriod
            // and becomes 0.45000002.
            return elasticEaseIn(t, parameters ? parameters[0] : kElasticDefaultPeriod);
        case EaseType::ELASTIC_OUT:
            return elasticEaseOut(t, parameters ? parameters[0] : kElasticDefaultPeriod);
        case EaseType::ELASTIC_IN_OUT:
            return elasticEaseInOut(t, parameters ? parameters[0] : kElasticDefaultPeriod);
        case EaseType::BACK_IN:
            return backEaseIn(t);
        case EaseType::BACK_OUT:
            return backEaseOut(t);
        case EaseType::BACK_IN_OUT:
            return backEaseInOut(t);
        case EaseType::BOUNCE_IN:
            return bounceEaseIn(t);
        case EaseType::BOUNCE_OUT:
            return bounceEaseOut(t);
        case EaseType::BOUNCE_IN_OUT:
            return bounceEaseInOut(t);
        default:
            return sineEaseInOut(t);
    }
}

}  // namespace easing
}  // namespace engine
