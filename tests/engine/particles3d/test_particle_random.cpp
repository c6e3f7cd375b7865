/*
 * Replays seeded sequences against reference generators to pin both random sources: std::rand
 * scaled to a float, and the std::mt19937 that the engine and the particle code share.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/core/FileUtils.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {
namespace {

TEST(ParticleRandom, CLibrarySourceIsSeedableAndScaledBy2ToMinus31) {
    std::srand(99);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(99);
    EXPECT_EQ(unitRandom(), static_cast<float>(first) * 0x1p-31f);
    // The signed form stretches the unit value: a draw of 0.25 becomes 2 * 0.25 - 1 = -0.5.
    EXPECT_EQ(signedUnitRandom(), 2.0f * (static_cast<float>(second) * 0x1p-31f) - 1.0f);
}

TEST(ParticleRandom, EngineSourceIsTheSharedGeneratorByReference) {
    EXPECT_EQ(&particleRandomEngine(), &getRandomEngine());
    particleRandomEngine().seed(5);
    std::mt19937 reference(5);
    EXPECT_EQ(engineUnitRandom(), static_cast<float>(reference()) * 0x1p-32f);
    getRandomEngine()();  // a draw elsewhere advances the same state
    reference();
    EXPECT_EQ(engineUnitRandom(), static_cast<float>(reference()) * 0x1p-32f);
}

}  // namespace
}  // namespace engine
