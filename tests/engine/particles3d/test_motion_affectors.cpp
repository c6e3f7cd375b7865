/*
 * Drives single motion affectors over hand-made particles and compares the resulting positions,
 * directions and orientations with values worked out by hand. Most particles here live on the
 * stack and belong to no pool, so a test decides exactly which ones an affector meets and in which
 * order. Either a whole frame is run through the local helper, with its pre, per-particle and post
 * steps, or the per-particle step is called by itself. A technique with an emitter is built only
 * where the affector reads its system, for the live count or the emission point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "AffectorTestSupport.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUMotionAffectors.h"

namespace engine::testing {
namespace {

using MotionAffectorTest = ParticleSystemTest;

// A frame of one affector over the given particles, as the update pass drives it.
void frame(PUAffector* affector, const std::vector<PUParticle3D*>& particles, float dt) {
    affector->preUpdateAffector(dt);
    bool first = true;
    for (PUParticle3D* particle : particles) {
        // The flag is true for the first particle only. Affectors that look back at a predecessor
        // or gather a sum over the frame restart on it, so the order of the list matters to the
        // results below.
        affector->process(particle, dt, first);
        first = false;
    }
    affector->postUpdateAffector(dt);
}

TEST_F(MotionAffectorTest, ARandomiserJittersOnlyWhileTheSystemHasLiveParticles) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PURandomiser* randomiser = PURandomiser::create();
    randomiser->setMaxDeviationX(1.0f);
    randomiser->setTimeStep(0.0f);
    tech->addAffector(randomiser);
    start(tech);

    // This particle is passed to the affector by hand and is not in the technique's pool, so the
    // system still counts no live particles while it is being processed.
    PUParticle3D loose;
    frame(randomiser, {&loose}, 0.1f);  // the flag starts set: the first frame jitters
    loose.direction = Vec3();
    frame(randomiser, {&loose}, 0.1f);  // no live particles: no update
    EXPECT_TRUE(loose.direction.isZero());

    // One pooled particle is enough to make the system count as live; the jitter is still measured
    // on the loose one.
    emit(tech, emitter, 1);
    int changed = 0;
    for (int i = 0; i < 5; ++i) {
        const Vec3 before = loose.direction;
        frame(randomiser, {&loose}, 0.1f);
        // The comparison adds 1 for each frame that changed the direction. With a time step of 0
        // no frame may be skipped, so five frames must give 5. Only the x deviation is set, which
        // is why y has to stay exactly 0.
        changed += loose.direction != before;
        EXPECT_EQ(loose.direction.y, 0.0f);
    }
    EXPECT_EQ(changed, 5);
}

TEST_F(MotionAffectorTest, PositionJitterScalesWithTheAffectorAndSparesFrozenParticles) {
    auto jitter = [](const Vec3& scale, bool frozen) {
        // Reseeding on each call makes the runs draw the same random numbers, so their results
        // differ only by scale or by the frozen flag and can be compared exactly.
        std::srand(11);
        PURandomiser* randomiser = PURandomiser::create();
        // With random direction off, the jitter goes into the position, which is what the lambda
        // returns.
        randomiser->setRandomDirection(false);
        randomiser->setMaxDeviationX(1.0f);
        randomiser->setMaxDeviationY(1.0f);
        randomiser->setMaxDeviationZ(1.0f);
        randomiser->setAffectorScale(scale);
        PUParticle3D particle;
        particle.freezed = frozen;
        randomiser->updatePUAffector(&particle, 0.1f);
        return particle.position;
    };
    const Vec3 single = jitter(Vec3(1.0f, 1.0f, 1.0f), false);
    EXPECT_FALSE(single.isZero());
    expectNear(jitter(Vec3(2.0f, 2.0f, 2.0f), false), single * 2.0f);
    EXPECT_TRUE(jitter(Vec3(1.0f, 1.0f, 1.0f), true).isZero());
}

TEST_F(MotionAffectorTest, FlockingAligningAndFollowingOnBareParticles) {
    PUFlockCenteringAffector* flock = PUFlockCenteringAffector::create();
    // The pull is the offset to the target times the frame time. For a that is (10, 0, 0) * 0.5 =
    // (5, 0, 0), for b (10, -4, 0) * 0.5 = (5, -2, 0). Positions stay put, so the centre kept for
    // the next frame is the mean of y = 0 and y = 4.
    flock->setPosition(Vec3(10.0f, 0.0f, 0.0f));
    PUParticle3D a, b;
    b.position = Vec3(0.0f, 4.0f, 0.0f);
    frame(flock, {&a, &b}, 0.5f);
    expectNear(a.direction, Vec3(5.0f, 0.0f, 0.0f));  // first frame: toward the affector
    expectNear(b.direction, Vec3(5.0f, -2.0f, 0.0f));
    frame(flock, {&a}, 1.0f);  // then toward last frame's centre (0, 2, 0)
    expectNear(a.direction, Vec3(5.0f, 2.0f, 0.0f));

    PUAlignAffector* align = PUAlignAffector::create();
    align->setResize(true);
    PUParticle3D p0, p1;
    p0.orientation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    p1.position = Vec3(0.0f, -3.0f, 0.0f);
    align->updatePUAffector(&p0, 0.1f);  // before any first-particle hook: its own predecessor
    // The first particle has no offset to a predecessor, so the vector part of its orientation
    // becomes zero while w keeps 0.5. The second lies 3 below the first: the unit vector back to
    // it is (0, 1, 0), and resizing sets the height to the distance, 3.
    frame(align, {&p0, &p1}, 0.1f);
    EXPECT_EQ(p0.orientation, Quaternion(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(p0.height, 1.0f);
    expectNear(Vec3(p1.orientation.x, p1.orientation.y, p1.orientation.z), Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(p1.height, 3.0f);

    PUParticleFollower* follower = PUParticleFollower::create();
    follower->setMinDistance(2.0f);
    follower->setMaxDistance(10.0f);
    PUParticle3D lead, near, far, tooFar;
    near.position = Vec3(1.0f, 0.0f, 0.0f);
    far.position = Vec3(1.0f, 6.0f, 0.0f);
    tooFar.position = Vec3(1.0f, 26.0f, 0.0f);
    // Each particle is measured against the one before it. The distance from lead to near is 1,
    // under the minimum of 2. From near to far it is 6, inside the range, so far is drawn in to
    // just under 2. The last is more than 10 away from far, whether far has moved yet or not.
    frame(follower, {&lead, &near, &far, &tooFar}, 0.1f);
    expectNear(near.position, Vec3(1.0f, 0.0f, 0.0f));  // within the minimum: stays
    expectNear(far.position, Vec3(1.0f, 2.0f * 0.9999f, 0.0f));
    expectNear(tooFar.position, Vec3(1.0f, 26.0f, 0.0f));  // beyond the maximum: stays
}

TEST_F(MotionAffectorTest, ALineAffectorDriftsTowardTheEmissionPointAndSurvivesANonPositiveStep) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    start(tech);
    emit(tech, emitter, 1);
    // Stepping down by 0 or by a negative amount would never use up the frame time, and 0.1f -
    // 1e-30f is still 0.1f in float arithmetic. Only 0.05 is an ordinary step.
    for (float step : {0.0f, -1.0f, 1e-30f, 0.05f}) {
        SCOPED_TRACE(step);
        PULineAffector* line = PULineAffector::create();
        line->setTimeStep(step);
        line->setDrift(0.5f);
        tech->addAffector(line);
        PUParticle3D first;
        // Whether a particle moves is left to chance, so forty of them are used and the check
        // below asks only for more than ten moved.
        std::vector<PUParticle3D> rest(40);
        std::vector<PUParticle3D*> particles{&first};
        for (PUParticle3D& particle : rest) {
            particle.position = Vec3(4.0f, 0.0f, 0.0f);
            particles.push_back(&particle);
        }
        first.position = Vec3(4.0f, 0.0f, 0.0f);
        frame(line, particles, 0.1f);  // must return, also for a step too small to subtract
        frame(line, particles, 0.1f);
        EXPECT_EQ(first.position, Vec3(4.0f, 0.0f, 0.0f));  // the first particle never moves
        int moved = 0;
        for (const PUParticle3D& particle : rest) {
            // End (0, 0, 0) gives no deviation: a move halves the way to the emission point.
            EXPECT_TRUE(particle.position == Vec3(4.0f, 0.0f, 0.0f) ||
                        particle.position == Vec3(2.0f, 0.0f, 0.0f) ||
                        particle.position == Vec3(1.0f, 0.0f, 0.0f));
            moved += particle.position != Vec3(4.0f, 0.0f, 0.0f);
        }
        EXPECT_GT(moved, 10);
        // Takes this round's affector off again, so that the next one is once more at index 0.
        tech->removeAffector(0);
    }
}

TEST_F(MotionAffectorTest, APathFollowerAddsThePathsProgressOverTheLife) {
    PUPathFollower* path = PUPathFollower::create();
    PUParticle3D particle;
    particle.totalTimeToLive = particle.timeToLive = 2.0f;
    path->updatePUAffector(&particle, 1.0f);
    EXPECT_TRUE(particle.position.isZero());  // no points

    path->addPoint(Vec3(0.0f, 0.0f, 0.0f));
    path->addPoint(Vec3(10.0f, 0.0f, 0.0f));
    particle.position = Vec3(0.0f, 1.0f, 0.0f);
    // The affector adds the difference in path position over a frame instead of setting the
    // position, so the starting offset y = 1 survives. The first two frames cover the whole path
    // of 10, and the third must add nothing.
    for (int i = 0; i < 3; ++i) {  // the third frame runs past the life and stops at the end
        path->updatePUAffector(&particle, 1.0f);
        particle.timeToLive -= 1.0f;
    }
    expectNear(particle.position, Vec3(10.0f, 1.0f, 0.0f));

    // The copy is given no points of its own, so it can move only if the points were copied. One
    // frame over the whole life covers 10 units, doubled by the scale to 20.
    PUPathFollower* copy = PUPathFollower::create();
    path->copyAttributesTo(copy);
    copy->setAffectorScale(Vec3(2.0f, 2.0f, 2.0f));
    PUParticle3D doubled;
    doubled.totalTimeToLive = doubled.timeToLive = 2.0f;
    copy->updatePUAffector(&doubled, 2.0f);
    expectNear(doubled.position, Vec3(20.0f, 0.0f, 0.0f));

    PUParticle3D lifeless;
    // A total life of 0 gives no fraction of the path to work with; the particle must stay where
    // it is.
    lifeless.totalTimeToLive = lifeless.timeToLive = 0.0f;
    path->updatePUAffector(&lifeless, 1.0f);
    EXPECT_TRUE(lifeless.position.isZero());
}

TEST_F(MotionAffectorTest, TheGeometryRotatorSpinsAboutItsAxisAndTheRadiusKeepersMoveNothing) {
    PUGeometryRotator* rotator = PUGeometryRotator::create();
    rotator->setRotationAxis(Vec3(0.0f, 0.0f, 1.0f));
    rotator->setRotationSpeed(fixed(static_cast<float>(M_PI)));
    PUParticle3D particle;
    rotator->initParticleForEmission(&particle);
    EXPECT_EQ(particle.orientation, Quaternion());  // a set axis keeps the orientation
    // Pi radians per second for half a second is a quarter turn about z, which carries the x axis
    // onto the y axis.
    rotator->updatePUAffector(&particle, 0.5f);
    expectNear(particle.orientation * Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));

    // Both are made by type name through the manager, which also checks that the names are
    // registered.
    for (const char* type : {"VelocityMatching", "CollisionAvoidance"}) {
        PUAffector* keeper = PUAffectorManager::Instance()->createAffector(type);
        ASSERT_NE(keeper, nullptr);
        PUParticle3D still;
        still.direction = Vec3(1.0f, 2.0f, 3.0f);
        frame(keeper, {&still}, 1.0f);
        EXPECT_EQ(still.direction, Vec3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(still.position.isZero());
    }
}

}  // namespace
}  // namespace engine::testing
