/*
 * Scales integer draws by a power of two, so a rand() of 2^30 becomes 0.5 in unitRandom and 0 in
 * signedUnitRandom.
 */
#include "engine/particles3d/ParticleRandom.h"

#include <cstdlib>

#include "engine/core/FileUtils.h"

namespace engine {

float unitRandom() {
    return static_cast<float>(std::rand()) * 0x1p-31f;
}

float signedUnitRandom() {
    return 2.0f * unitRandom() - 1.0f;
}

float engineUnitRandom() {
    return static_cast<float>(particleRandomEngine()()) * 0x1p-32f;
}

std::mt19937& particleRandomEngine() {
    return getRandomEngine();
}

}  // namespace engine
