/*
 * Checks the force affectors and the force field's noise by stepping them by hand, with no
 * particle system advancing them. Tests that step time hand an explicit dt to preUpdateAffector,
 * the per-frame part, while process or updatePUAffector applies the affector to a stack-built
 * particle whose fields are then compared. The force-field tests call prepare before they read the
 * field or push a particle with it. Expected values are worked out from the affectors' defaults
 * and the few settings each test makes, so a changed default can fail a test here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "AffectorTestSupport.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUForceAffectors.h"
#include "engine/particles3d/PUForceField.h"

namespace engine::testing {
namespace {

using ForceAffectorTest = ParticleSystemTest;

// One frame of an affector on a bare particle, outside any system.
struct ForceCase {
    const char* name;
    // A factory rather than a ready affector, so each case builds its own inside the test body and
    // no state carries over between cases.
    std::function<PUAffector*()> make;
    Vec3 position;
    Vec3 direction;
    Vec3 emissionDirection;
    // Share of the lifetime still left or already spent only matters to the case with a
    // specialisation; the others leave it at 0.
    float timeFraction;
    float dt;
    Vec3 expectedDirection;
};

// Each case starts from a new affector and a new particle, so an expected direction is the result
// of exactly one step.
TEST_F(ForceAffectorTest, OneFrameOnABareParticleMovesItsDirectionAsTheForceSays) {
    // Returns a factory that captures both settings by value, because the outer call has ended by
    // the time the case loop runs it.
    auto linear = [](PUBaseForceAffector::ForceApplication application, PUAffector::AffectSpecialisation sp) {
        return [=] {
            PULinearForceAffector* affector = PULinearForceAffector::create();
            affector->setForceVector(Vec3(0.0f, -10.0f, 0.0f));
            affector->setForceApplication(application);
            affector->setAffectSpecialisation(sp);
            return static_cast<PUAffector*>(affector);
        };
    };
    using FA = PUBaseForceAffector::ForceApplication;
    using SP = PUAffector::AffectSpecialisation;
    auto jet = [] { return static_cast<PUAffector*>(PUJetAffector::create()); };
    // Add scales the force by dt: (1, 0, 0) + (0, -10, 0) × 0.1 = (1, -1, 0). At time fraction 1
    // the decreasing specialisation scales the force to nothing. Average takes the mean of
    // direction and force, (2, -10, 0) / 2 = (1, -5, 0), so its dt of 0.7 plays no part. Gravity
    // pulls toward the origin by 1 / distance here: 0.5 at 2 and 0.25 at 4, with no push at
    // distance 0. Jet adds 0.5 × the direction, 2 + 1 = 3, or 0.5 × the emission direction when
    // the particle is at rest.
    const ForceCase cases[] = {
        {"linear add", linear(FA::FA_ADD, SP::AFSP_DEFAULT), {}, {1, 0, 0}, {}, 0.0f, 0.1f, {1, -1, 0}},
        {"linear add, ttl decrease at the end",
         linear(FA::FA_ADD, SP::AFSP_TTL_DECREASE),
         {},
         {1, 0, 0},
         {},
         1.0f,
         0.1f,
         {1, 0, 0}},
        {"linear average",
         linear(FA::FA_AVERAGE, SP::AFSP_DEFAULT),
         {},
         {2, 0, 0},
         {},
         0.0f,
         0.7f,
         {1, -5, 0}},
        {"gravity at distance 2",
         [] { return static_cast<PUAffector*>(PUGravityAffector::create()); },
         {2, 0, 0},
         {},
         {},
         0.0f,
         1.0f,
         {-0.5f, 0, 0}},
        {"gravity at distance 4",
         [] { return static_cast<PUAffector*>(PUGravityAffector::create()); },
         {-4, 0, 0},
         {},
         {},
         0.0f,
         1.0f,
         {0.25f, 0, 0}},
        {"gravity at its own place",
         [] { return static_cast<PUAffector*>(PUGravityAffector::create()); },
         {},
         {1, 2, 3},
         {},
         0.0f,
         1.0f,
         {1, 2, 3}},
        {"jet along the direction", jet, {}, {2, 0, 0}, {}, 0.0f, 0.5f, {3, 0, 0}},
        {"jet from rest along the emission", jet, {}, {}, {0, 4, 0}, 0.0f, 0.5f, {0, 2, 0}},
        {"jet with nothing to follow", jet, {}, {}, {}, 0.0f, 0.5f, {0, 0, 0}},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PUAffector* affector = c.make();
        PUParticle3D particle;
        particle.position = c.position;
        particle.direction = c.direction;
        particle.emissionDirection = c.emissionDirection;
        particle.timeFraction = c.timeFraction;
        // The per-frame step runs before the particle is processed, with the same dt, as one frame
        // would do it.
        affector->preUpdateAffector(c.dt);
        affector->process(&particle, c.dt, true);
        expectNear(particle.direction, c.expectedDirection);
    }
}

// A speed of π/2 over one second is a quarter turn about y, which takes (1, 0, 0) to (0, 0, -1).
TEST_F(ForceAffectorTest, AVortexTurnsPositionDirectionAndOrientationButNotFrozenParticles) {
    PUVortexAffector* vortex = PUVortexAffector::create();
    vortex->setRotationVector(Vec3(0.0f, 1.0f, 0.0f));
    vortex->setRotationSpeed(fixed(static_cast<float>(M_PI / 2)));
    vortex->preUpdateAffector(1.0f);
    PUParticle3D particle;
    particle.position = Vec3(1.0f, 0.0f, 0.0f);
    particle.direction = Vec3(1.0f, 0.0f, 0.0f);
    vortex->updatePUAffector(&particle, 1.0f);
    expectNear(particle.position, Vec3(0.0f, 0.0f, -1.0f));
    expectNear(particle.direction, Vec3(0.0f, 0.0f, -1.0f));
    // Rotating the x axis tests the orientation by its effect, so a quaternion and its negation,
    // which are the same rotation, both pass.
    expectNear(particle.orientation * Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f));

    // Same start and same vortex as the particle above, so the flag alone accounts for the
    // position staying put.
    PUParticle3D frozen;
    frozen.position = Vec3(1.0f, 0.0f, 0.0f);
    frozen.freezed = true;
    vortex->updatePUAffector(&frozen, 1.0f);
    expectNear(frozen.position, Vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(ForceAffectorTest, TheSineForceResetsItsAngleFirstAndRedrawsOnlyARange) {
    PUSineForceAffector* sine = PUSineForceAffector::create();
    sine->preUpdateAffector(0.1f);
    EXPECT_EQ(sine->getAngle(), 0.0f);
    EXPECT_EQ(sine->getFrequency(), 1.0f);

    sine->setFrequencyMax(2.0f);
    sine->setFrequencyMin(2.0f);
    // With equal limits there is no range to draw from, so the frequency must be exactly 2 however
    // many updates run.
    for (int i = 0; i < 100; ++i)
        sine->preUpdateAffector(0.1f);
    EXPECT_EQ(sine->getFrequency(), 2.0f);

    sine->setFrequencyMin(3.0f);
    sine->setFrequencyMax(5.0f);
    // The set is ordered, so its first and last elements are the smallest and largest frequencies
    // seen. The old value 2 would fail the lower bound, so the very first update after the limits
    // change has to draw anew.
    std::set<float> drawn;
    for (int i = 0; i < 200; ++i) {
        sine->preUpdateAffector(0.5f);
        drawn.insert(sine->getFrequency());
    }
    // Draws are random, so the test asks only for more than two distinct values and for the limits
    // to hold.
    EXPECT_GT(drawn.size(), 2u);
    EXPECT_GE(*drawn.begin(), 3.0f);
    EXPECT_LE(*drawn.rbegin(), 5.0f);

    sine->setForceVector(Vec3(1.0f, 2.0f, 3.0f));
    sine->setForceApplication(PUBaseForceAffector::ForceApplication::FA_AVERAGE);
    PUSineForceAffector* copy = PUSineForceAffector::create();
    sine->copyAttributesTo(copy);
    EXPECT_EQ(copy->getForceVector(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->getForceApplication(), PUBaseForceAffector::ForceApplication::FA_AVERAGE);
    EXPECT_EQ(copy->getFrequencyMin(), 3.0f);
    EXPECT_EQ(copy->getFrequencyMax(), 5.0f);
    // The copy takes over the running state, current frequency and angle, as well as the
    // configured limits.
    EXPECT_EQ(copy->getFrequency(), sine->getFrequency());
    EXPECT_EQ(copy->getAngle(), sine->getAngle());
}

TEST_F(ForceAffectorTest, CopiesOwnTheirOwnDynamicAttributes) {
    PUJetAffector* jet = PUJetAffector::create();
    jet->setDynAcceleration(fixed(3.0f));
    PUJetAffector* copy = PUJetAffector::create();
    jet->copyAttributesTo(copy);
    // Distinct pointers show that the attribute was cloned. Replacing the source's attribute with
    // 5 afterwards must therefore leave the copy reading 3.
    ASSERT_NE(copy->getDynAcceleration(), jet->getDynAcceleration());
    jet->setDynAcceleration(fixed(5.0f));
    EXPECT_EQ(copy->getDynAcceleration()->getValue(), 3.0f);
    jet->copyAttributesTo(jet);  // copying onto itself keeps the attribute alive
    EXPECT_EQ(jet->getDynAcceleration()->getValue(), 5.0f);
}

TEST_F(ForceAffectorTest, TheManagerMakesEveryForceTypeByName) {
    for (const char* type : {"LinearForce", "SineForce", "Gravity", "Jet", "Vortex", "ForceField"}) {
        PUAffector* affector = PUAffectorManager::Instance()->createAffector(type);
        // The assertion ends the test on a null result, before the next line would dereference it.
        ASSERT_NE(affector, nullptr) << type;
        EXPECT_EQ(affector->getAffectorType(), type);
    }
}

// --- Force field --------------------------------------------------------------------------

TEST(PUNoise3D, ThePermutationIsTheReferenceOneAndTheNoiseVanishesOnTheLattice) {
    const std::array<int, 256>& p = PUNoise3D::referencePermutation();
    // With 256 distinct entries, a minimum of 0 and a maximum of 255, each value from 0 to 255
    // occurs exactly once. That says nothing about order, which the checks of the first six and
    // last three entries pin at both ends.
    EXPECT_EQ(std::set<int>(p.begin(), p.end()).size(), 256u);
    EXPECT_EQ(*std::min_element(p.begin(), p.end()), 0);
    EXPECT_EQ(*std::max_element(p.begin(), p.end()), 255);
    EXPECT_THAT(std::vector<int>(p.begin(), p.begin() + 6),
                ::testing::ElementsAre(151, 160, 137, 91, 90, 15));
    EXPECT_THAT(std::vector<int>(p.end() - 3, p.end()), ::testing::ElementsAre(61, 156, 180));

    PUNoise3D noise;
    noise.initialise(2, 1.0, 1.0, 1.0);
    // Gradient noise is zero at integer coordinates, here also for a negative one and a large one.
    EXPECT_EQ(noise.genNoise(0.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(noise.genNoise(3.0, -7.0, 200.0), 0.0);
    // The reference noise at this point has the magnitude below; G is its absolute value.
    bool anyNonZero = false;
    // z stays at 0.5, so no sample falls on a lattice point. The flag keeps a function that
    // returns zero everywhere from passing the sign check alone.
    for (double x = -3.0; x < 3.0; x += 0.37)
        for (double y = -2.0; y < 2.0; y += 0.41) {
            const double g = noise.genNoise(x, y, 0.5);
            EXPECT_GE(g, 0.0);
            anyNonZero |= g > 0.0;
        }
    EXPECT_TRUE(anyNonZero);
    noise.initialise(0, 1.0, 1.0, 1.0);
    EXPECT_EQ(noise.noise(0.3, 0.4, 0.5), 0.0);
}

TEST_F(ForceAffectorTest, TheForceFieldPushesOnlyInsideItsBoxAndHonoursIgnoredAxes) {
    PUForceFieldAffector* field = PUForceFieldAffector::create();
    field->prepare();
    // The reported position is the low corner of a box centred on the origin, so x = 251 below
    // lies just past the opposite face at 250.
    expectNear(field->getForceField().getForceFieldPosition(), Vec3(-250.0f, -250.0f, -250.0f));

    PUParticle3D outside;
    outside.position = Vec3(251.0f, 0.0f, 0.0f);
    outside.direction = Vec3(1.0f, 2.0f, 3.0f);
    field->updatePUAffector(&outside, 0.1f);
    EXPECT_EQ(outside.direction, Vec3(1.0f, 2.0f, 3.0f));

    // Somewhere inside the box the field pushes; with y ignored it never pushes along y.
    field->setDelta(0.05f);
    bool pushed = false;
    field->setIgnoreNegativeY(true);
    for (float x = -200.0f; x <= 200.0f; x += 37.0f)
        for (float z = -200.0f; z <= 200.0f; z += 41.0f) {
            PUParticle3D inside;
            inside.position = Vec3(x, 13.0f, z);
            field->updatePUAffector(&inside, 0.1f);
            // The particle starts with a zero direction, so any y component could only have come
            // from the field.
            EXPECT_EQ(inside.direction.y, 0.0f);
            // A single sample may get no push, so one pushed particle on the whole grid is enough.
            pushed |= !inside.direction.isZero();
        }
    EXPECT_TRUE(pushed);

    // Zero octaves leave no noise to push with. The particle is well inside the box, so its
    // stillness isn't the outside case again.
    field->setOctaves(0);
    PUParticle3D still;
    still.position = Vec3(17.0f, 13.0f, 11.0f);
    field->updatePUAffector(&still, 0.1f);
    EXPECT_TRUE(still.direction.isZero());
}

// Selecting this type leaves the calculation null, and updating a particle inside the box must
// cope with that and leave its direction at zero.
TEST_F(ForceAffectorTest, TheMatrixTypeHasNoCalculationAndPushesNothing) {
    PUForceFieldAffector* field = PUForceFieldAffector::create();
    field->setForceFieldType(PUForceField::FF_MATRIX_CALC);
    field->prepare();
    EXPECT_EQ(field->getForceField().getCalculation(), nullptr);
    PUParticle3D particle;
    particle.position = Vec3(17.0f, 13.0f, 11.0f);
    field->updatePUAffector(&particle, 0.1f);
    EXPECT_TRUE(particle.direction.isZero());
}

TEST_F(ForceAffectorTest, TheFieldOscillatesAlongItsMovement) {
    PUForceFieldAffector* field = PUForceFieldAffector::create();
    field->setMovement(Vec3(10.0f, 0.0f, 0.0f));
    field->setMovementFrequency(4.0f);
    ASSERT_TRUE(field->isMovementSet());
    field->prepare();
    field->notifyStart();
    // Offsets are measured from the position after the start, so the checks don't depend on where
    // the box sits.
    const Vec3 base = field->getForceField().getForceFieldPosition();
    for (int i = 0; i < 10; ++i)
        field->preUpdateAffector(0.1f);
    // The frequency of 4 acts as a period in seconds: after 1 s the offset is 10 × sin(2π × 1/4) =
    // 10, and after 2 s it is 10 × sin(2π × 2/4) = 0. The wider tolerance absorbs rounding from
    // adding 0.1 repeatedly.
    expectNear(field->getForceField().getForceFieldPosition() - base, Vec3(10.0f, 0.0f, 0.0f), 1e-3f);
    for (int i = 0; i < 10; ++i)
        field->preUpdateAffector(0.1f);
    expectNear(field->getForceField().getForceFieldPosition() - base, Vec3(0.0f, 0.0f, 0.0f), 1e-3f);
    const Vec3 before = field->getForceField().getForceFieldPosition();
    // This step would bring the time to 7 s, past the 4 s period. The sine there would give an
    // offset of -10, but the field must hold its position for that update instead.
    field->preUpdateAffector(5.0f);
    EXPECT_EQ(field->getForceField().getForceFieldPosition(), before);

    // Movement counts as set only while both the frequency and the vector are non-zero; clearing
    // either one switches it off, and restoring it switches it on again.
    field->setMovementFrequency(0.0f);
    EXPECT_FALSE(field->isMovementSet());
    field->setMovementFrequency(4.0f);
    field->setMovement(Vec3());
    EXPECT_FALSE(field->isMovementSet());
    field->setMovement(Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(field->isMovementSet());
}

}  // namespace
}  // namespace engine::testing
