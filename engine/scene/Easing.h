// Easing curves: stateless functions mapping linear progress t (0 at the start, 1 at the end) to
// eased progress, in single-precision arithmetic throughout. easeByType picks a curve by the
// easing-type number that layout key frames store. Values outside [0, 1] are not clamped: back and
// elastic curves overshoot.
#pragma once

#include <cstddef>

namespace engine {
namespace easing {

// Easing-type numbers of easeByType.
enum class EaseType : int {
    CUSTOM = -1,
    LINEAR = 0,
    SINE_IN,
    SINE_OUT,
    SINE_IN_OUT,
    QUAD_IN,
    QUAD_OUT,
    QUAD_IN_OUT,
    CUBIC_IN,
    CUBIC_OUT,
    CUBIC_IN_OUT,
    QUART_IN,
    QUART_OUT,
    QUART_IN_OUT,
    QUINT_IN,
    QUINT_OUT,
    QUINT_IN_OUT,
    EXPO_IN,
    EXPO_OUT,
    EXPO_IN_OUT,
    CIRC_IN,
    CIRC_OUT,
    CIRC_IN_OUT,
    ELASTIC_IN,
    ELASTIC_OUT,
    ELASTIC_IN_OUT,
    BACK_IN,
    BACK_OUT,
    BACK_IN_OUT,
    BOUNCE_IN,
    BOUNCE_OUT,
    BOUNCE_IN_OUT,
};

float linear(float t);
float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);
float quadEaseIn(float t);
float quadEaseOut(float t);
float quadEaseInOut(float t);
float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);
float quartEaseIn(float t);
float quartEaseOut(float t);
float quartEaseInOut(float t);
float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);
// 2^(10 (t - 1)) - 0.001 away from 0, so it ends at 0.999.
float expoEaseIn(float t);
float expoEaseOut(float t);
// No special case at the ends: 2^-11 at 0 and 1 - 2^-11 at 1.
float expoEaseInOut(float t);
float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);
float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
// A period of 0 becomes 0.45000002.
float elasticEaseInOut(float t, float period);
float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);
float bounceTime(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);
float easeInOutWithRate(float t, float rate);
// The y values of four control points given as x, y pairs (indices 1, 3, 5, 7); null gives t.
float customEase(float t, const float* parameters);
float bezierAt(float a, float b, float c, float d, float t);

// The curve of an easing type; unknown types give sine in-out. parameters may be null; count is
// how many floats it holds, and a list too short for the curve counts as none (custom: 8, elastic:
// 1).
float easeByType(float t, int type, const float* parameters, std::size_t count);
// The same with a parameter list of unknown length that the caller vouches for.
float easeByType(float t, int type, const float* parameters);

}  // namespace easing
}  // namespace engine
