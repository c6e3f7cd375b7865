// The two random sources of the particle effects, used side by side as each effect step
// says: the C library's rand() and the engine's shared Mersenne Twister. Neither is seeded
// here; tests seed them with std::srand and getRandomEngine().seed.
#pragma once

#include <random>

namespace engine {

// rand() × 2^-31 in single precision: [0, 1] for RAND_MAX = 2^31 − 1.
float unitRandom();
// Twice a unit random value minus 1: [-1, 1].
float signedUnitRandom();
// One 32-bit draw of the engine's generator, converted to float, × 2^-32: [0, 1] (the
// conversion can round the largest draws up to exactly 1).
float engineUnitRandom();
// The engine's shared generator, by reference so draws advance the one shared state.
std::mt19937& particleRandomEngine();

}  // namespace engine
