/*
 * Checks the affectors for colour, size, speed, texture cell and texture rotation by calling their
 * methods by hand on bare PUParticle3D objects. A test sets up an affector, gives the particle its
 * lifetime or direction, calls initParticleForEmission or updatePUAffector with a chosen time step
 * and compares the particle's fields. Constant inputs and simple steps let the expected numbers be
 * worked out on paper. The texture animator and rotator need the emission call first, because it
 * sets the particle's starting values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "AffectorTestSupport.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUAppearanceAffectors.h"

namespace engine::testing {
namespace {

using AppearanceAffectorTest = ParticleSystemTest;

// Compares with a small tolerance, as blended channels carry rounding errors.
void expectColour(const Vec4& actual, const Vec4& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// The times given to addColour are fractions of the life, so 0.5 is reached after 5 of 10 seconds.
TEST_F(AppearanceAffectorTest, ColoursInterpolateExtrapolateAndMultiply) {
    const Vec4 half(1.0f, 0.0f, 0.0f, 1.0f), end(0.0f, 1.0f, 0.0f, 0.5f);
    struct Case {
        float lived;  // of a 10 second life
        // After 2.5 seconds the fraction is 0.25, and (0.25 - 0.5) / 0.5 = -0.5. The line through
        // both colours is followed backwards to (1.5, -0.5, 0, 1.25), without clamping to 0 and 1.
        Vec4 expected;
    } cases[] = {
        {2.5f, half - (end - half) * 0.5f},  // before the first time: extrapolated
        {7.5f, (half + end) * 0.5f},
        {10.0f, end},
    };
    PUColorAffector* colour = PUColorAffector::create();
    colour->addColour(0.5f, half);
    colour->addColour(1.0f, end);
    for (const Case& c : cases) {
        PUParticle3D particle;
        particle.totalTimeToLive = 10.0f;
        // timeToLive is the time left, not the time lived.
        particle.timeToLive = 10.0f - c.lived;
        colour->updatePUAffector(&particle, 0.1f);
        expectColour(particle.colour, c.expected);
    }

    PUColorAffector* single = PUColorAffector::create();
    single->addColour(0.3f, Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    // Multiplying starts from the emission colour, so green becomes 0.5 * 0.5 = 0.25.
    single->setColourOperation(PUColorAffector::CAO_MULTIPLY);
    PUParticle3D particle;
    particle.emissionColour = Vec4(1.0f, 0.5f, 0.0f, 1.0f);
    particle.totalTimeToLive = particle.timeToLive = 0.0f;  // no life: no division by zero
    single->updatePUAffector(&particle, 0.1f);
    expectColour(particle.colour, Vec4(0.5f, 0.25f, 0.0f, 1.0f));
}

TEST_F(AppearanceAffectorTest, ScalingGrowsSetAxesAndStopsAtTheLastPositiveSize) {
    PUScaleAffector* xOnly = PUScaleAffector::create();
    // 1 - 4 * 0.2 = 0.2 after the first step. A second step would give -0.6, so the width stays.
    // Height and depth have no scale set and do not change.
    xOnly->setDynScaleX(fixed(-4.0f));
    PUParticle3D particle;
    xOnly->updatePUAffector(&particle, 0.2f);
    EXPECT_FLOAT_EQ(particle.width, 0.2f);
    EXPECT_EQ(particle.height, 1.0f);
    EXPECT_EQ(particle.depth, 1.0f);
    xOnly->updatePUAffector(&particle, 0.2f);
    EXPECT_FLOAT_EQ(particle.width, 0.2f);  // would be negative: keeps its size

    PUScaleAffector* all = PUScaleAffector::create();
    all->setDynScaleXYZ(fixed(2.0f));
    // At half of the life this halves the growth: 2 * 1 s * 0.5 = 1. The affector's scale makes
    // that 1, 2 and 3, added to the starting size of 1.
    all->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_TTL_DECREASE);
    all->setAffectorScale(Vec3(1.0f, 2.0f, 3.0f));
    PUParticle3D grown;
    grown.timeFraction = 0.5f;
    all->updatePUAffector(&grown, 1.0f);
    EXPECT_EQ(grown.width, 2.0f);
    EXPECT_EQ(grown.height, 3.0f);
    EXPECT_EQ(grown.depth, 4.0f);
}

TEST_F(AppearanceAffectorTest, ScaleVelocityStopsAtAFlipAndLeavesRestingParticles) {
    PUScaleVelocityAffector* slow = PUScaleVelocityAffector::create();
    slow->setDynScaleVelocity(fixed(-10.0f));
    slow->setStopAtFlip(true);
    PUParticle3D particle;
    // The length is 5. The first update takes off 10 * 0.1 = 1, leaving 4 in the same direction:
    // (2.4, 3.2, 0). The second would take off 10 and turn the particle round.
    particle.direction = Vec3(3.0f, 4.0f, 0.0f);
    slow->updatePUAffector(&particle, 0.1f);
    expectNear(particle.direction, Vec3(2.4f, 3.2f, 0.0f));
    slow->updatePUAffector(&particle, 1.0f);  // would cross zero: kept
    expectNear(particle.direction, Vec3(2.4f, 3.2f, 0.0f));

    // A zero direction cannot be normalised, so the particle must stay at rest and not pick up
    // NaN.
    PUParticle3D resting;
    slow->updatePUAffector(&resting, 1.0f);
    EXPECT_TRUE(resting.direction.isZero());
    EXPECT_FALSE(std::isnan(resting.direction.x));
}

// Returns the cell shown at emission followed by the cell after each update, so frames includes
// the first. An update of 0.15 is longer than the step of 0.1 and moves the animation on by one
// cell.
std::vector<int> indices(PUTextureAnimator::TextureAnimationType type, int frames) {
    PUTextureAnimator* animator = PUTextureAnimator::create();
    animator->setStartRandom(false);
    animator->setTextureCoordsStart(2);
    animator->setTextureCoordsEnd(4);
    animator->setTextureAnimationType(type);
    animator->setAnimationTimeStep(0.1f);
    PUParticle3D particle;
    animator->initParticleForEmission(&particle);
    std::vector<int> shown{particle.textureCoordsCurrent};
    for (int i = 1; i < frames; ++i) {
        animator->preUpdateAffector(0.15f);
        animator->updatePUAffector(&particle, 0.15f);
        shown.push_back(particle.textureCoordsCurrent);
    }
    return shown;
}

TEST_F(AppearanceAffectorTest, TheTextureAnimatorLoopsAndBouncesThroughItsCells) {
    using ::testing::ElementsAre;
    // Looping jumps from 4 back to 2. Up and down turns round at the ends without showing an end
    // cell twice.
    EXPECT_THAT(indices(PUTextureAnimator::TAT_LOOP, 7), ElementsAre(2, 3, 4, 2, 3, 4, 2));
    EXPECT_THAT(indices(PUTextureAnimator::TAT_UP_DOWN, 7), ElementsAre(2, 3, 4, 3, 2, 3, 4));
}

TEST_F(AppearanceAffectorTest, PerParticleStepsComeFromTheLifeAndEmptyRangesDoNotDivideByZero) {
    struct Case {
        PUTextureAnimator::TextureAnimationType type;
        uint16_t first, last;
        // Without a set time step, the life of 10 is divided by the cells of one pass: 3 for the
        // loop 2, 3, 4 and 5 for 2, 3, 4, 3, 2. Random keeps one cell for the whole life.
        float expectedStep;
    } cases[] = {
        {PUTextureAnimator::TAT_LOOP, 2, 4, 10.0f / 3.0f},
        {PUTextureAnimator::TAT_UP_DOWN, 2, 4, 10.0f / 5.0f},
        {PUTextureAnimator::TAT_RANDOM, 2, 4, 10.0f},
        {PUTextureAnimator::TAT_LOOP, 4, 3, 10.0f},  // empty range: one cell for the life
        {PUTextureAnimator::TAT_UP_DOWN, 4, 2, 10.0f},
    };
    for (const Case& c : cases) {
        PUTextureAnimator* animator = PUTextureAnimator::create();
        animator->setStartRandom(false);
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.first);
        animator->setTextureCoordsEnd(c.last);
        PUParticle3D particle;
        particle.timeToLive = 10.0f;
        animator->initParticleForEmission(&particle);
        EXPECT_FLOAT_EQ(particle.textureAnimationTimeStep, c.expectedStep);
        EXPECT_EQ(particle.textureCoordsCurrent, c.first);
    }
    PUTextureAnimator* same = PUTextureAnimator::create();
    same->setTextureCoordsStart(5);
    same->setTextureCoordsEnd(5);
    // The random start is not switched off here, so many draws are made: with equal ends each must
    // give 5.
    for (int i = 0; i < 50; ++i) {
        PUParticle3D particle;
        same->initParticleForEmission(&particle);
        EXPECT_EQ(particle.textureCoordsCurrent, 5);
    }
}

TEST_F(AppearanceAffectorTest, TheTextureRotatorWrapsOnlyPastAFullTurn) {
    PUTextureRotator* rotator = PUTextureRotator::create();
    rotator->setRotationSpeed(fixed(4.0f));
    PUParticle3D particle;
    rotator->initParticleForEmission(&particle);
    EXPECT_EQ(particle.zRotation, 0.0f);
    EXPECT_EQ(particle.zRotationSpeed, 4.0f);
    rotator->updatePUAffector(&particle, 1.0f);
    EXPECT_EQ(particle.zRotation, 4.0f);
    // 8 is past a full turn of about 6.283, so one turn is taken off. The 4 before it was not.
    rotator->updatePUAffector(&particle, 1.0f);
    EXPECT_FLOAT_EQ(particle.zRotation, 8.0f - 6.2831855f);
    // The particle is not initialised again, so the update itself must pick up the new speed:
    // about 1.717 - 4 = -2.283. Negative angles are not wrapped.
    rotator->setRotationSpeed(fixed(-4.0f));
    rotator->updatePUAffector(&particle, 1.0f);
    EXPECT_LT(particle.zRotation, 0.0f);
}

}  // namespace
}  // namespace engine::testing
