// Shared constants of the engine's float math types.
#pragma once

namespace engine {

// Equality tolerance of 2D vectors, sizes and rectangles (2^-23).
inline constexpr float kFloatEqualTolerance = 1.1920929e-7f;
// Smallest divisor accepted by normalisation, inversion and decomposition.
inline constexpr float kMathTolerance = 2e-37f;
// Tolerance of quaternions, axis normalisation and the perspective angle.
inline constexpr float kQuaternionTolerance = 1e-6f;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kPiOver2 = 1.57079632679489661923f;

inline float degreesToRadians(float degrees) {
    return degrees * 0.01745329252f;
}
inline float radiansToDegrees(float radians) {
    return radians * 57.29577951f;
}

}  // namespace engine
