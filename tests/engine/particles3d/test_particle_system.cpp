/*
 * Drives particle systems step by step and checks what each pass does to particles, pools and
 * components. Most tests build a technique below top_, configure its emitter, call start, put
 * particles in through emit or forceEmission, and then call update with fixed time steps, so that
 * lifetimes and positions come out as known numbers. The recording components write to log_, which
 * lets a test compare the order of callbacks as well as their number. Quotas and the names of
 * emitted objects are set before start, because the pools are filled there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ParticleTestSupport.h"
#include "engine/core/Scheduler.h"
#include "engine/particles3d/PUBehaviour.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Counts whole entries, not substrings, so asking for "render 1" does not count "render first 1".
int countOf(const EventLog& log, const std::string& text) {
    return static_cast<int>(std::count(log.begin(), log.end(), text));
}

// --- The generic base -------------------------------------------------------------------

class PlainSystem : public ParticleSystem3D {
  public:
    // The returned system belongs to the autorelease pool, so a caller that needs it beyond the
    // pool's next clearing has to retain it or hand it to an owner.
    static PlainSystem* create() {
        auto* system = new PlainSystem();
        system->init();
        system->autorelease();
        return system;
    }
};

TEST_F(ParticleSystemTest, BaseTransitionsOutsideTheirStatesChangeNothing) {
    EventLog& log = log_;
    PlainSystem* system = PlainSystem::create();
    system->setRender(RecordingRender::create(&log));
    system->stopParticleSystem();  // stopped already
    system->pauseParticleSystem();
    system->resumeParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::STOP);
    // The stop of an already stopped system must not reach the render, or the log would hold an
    // entry here.
    EXPECT_TRUE(log.empty());

    system->startParticleSystem();
    system->startParticleSystem();  // running already
    system->resumeParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::RUNNING);
    system->pauseParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::PAUSE);
    system->stopParticleSystem();
    // The one entry comes from the stop out of PAUSE. The second start left no trace, unlike in
    // PUParticleSystem3D, where starting a running system stops and restarts it.
    EXPECT_THAT(log, ElementsAre("render stop"));
}

TEST_F(ParticleSystemTest, ComponentsAreHeldOnceAndTheCurrentRenderIsKept) {
    EventLog& log = log_;
    PlainSystem* system = PlainSystem::create();
    RecordingAffector* affector = RecordingAffector::create(&log);
    system->addAffector(affector);
    system->addAffector(affector);
    system->addAffector(nullptr);
    EXPECT_EQ(system->getAffectors().size(), 1);
    // One reference is the pending autorelease and the other is the system's. A second entry for
    // the same affector would make it three.
    EXPECT_EQ(affector->getReferenceCount(), 2u);

    RecordingRender* render = RecordingRender::create(&log);
    system->setRender(render);
    system->setRender(render);
    // Setting the render that is already current must neither add a reference nor drop the
    // system's own, so the count stays at the autorelease plus one.
    EXPECT_EQ(render->getReferenceCount(), 2u);
    EXPECT_EQ(render->getParticleSystem(), system);
}

TEST_F(ParticleSystemTest, RenderCopiesShareOneStateBlock) {
    EventLog& log = log_;
    RecordingRender* render = RecordingRender::create(&log);
    auto* copy = static_cast<RecordingRender*>(render->clone());
    // Both renders point to the same block, so a change of render state through either one shows
    // in the other. Code that wants a setting for one copy alone cannot rely on clone to separate
    // them.
    EXPECT_EQ(copy->getStateBlock(), render->getStateBlock());
    copy->setDepthTest(false);
    EXPECT_FALSE(render->getStateBlock()->isDepthTest());
    render->setDepthTest(true);
    EXPECT_TRUE(copy->getStateBlock()->isDepthTest());
}

// --- The update pass --------------------------------------------------------------------

TEST_F(ParticleSystemTest, AOneSecondParticleLivesFourPassesOfAQuarterAndExpiresInTheFifth) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynTotalTimeToLive(fixed(1.0f));
    EventLog& log = log_;
    RecordingAffector* affector = RecordingAffector::create(&log);
    tech->addAffector(affector);
    RecordingListener listener;
    tech->addListener(&listener);
    start(tech);
    emit(tech, emitter, 1);
    EXPECT_EQ(listener.emitted, 1);

    // Four quarters use up exactly the one second, yet the particle still counts as alive at the
    // end of the fourth pass. Steps of 0.25 are exact in binary, so no rounding can move the
    // expiry by a pass.
    for (int pass = 1; pass <= 4; ++pass) {
        tech->update(0.25f);
        EXPECT_EQ(affector->updates, pass);
        EXPECT_EQ(listener.expired, 0) << "pass " << pass;
    }
    tech->update(0.25f);
    // The expiring pass does not hand the particle to the affectors, so the count stays at four.
    EXPECT_EQ(affector->updates, 4);
    EXPECT_EQ(listener.expired, 1);
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
    // The expired particle is back in the free list, which makes the full pool of 500 available
    // again.
    EXPECT_EQ(tech->getParticlePool().getFreeDataSize(), 500u);
    // The listener lives on this test's stack and was registered by address, so it has to be taken
    // off before it goes out of scope.
    tech->removeListener(&listener);
}

TEST_F(ParticleSystemTest, FirstFlagsGoToTheFirstAliveParticleAndToTheFirstObservedOne) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    EventLog& log = log_;
    tech->addAffector(RecordingAffector::create(&log));
    tech->addObserver(RecordingObserver::create(&log));
    tech->setRender(RecordingRender::create(&log));
    start(tech);
    // Shorter than the 0.5 s pass below, so this particle runs out within it while the two emitted
    // afterwards stay alive.
    emitter->setDynTotalTimeToLive(fixed(0.25f));
    emit(tech, emitter, 1);  // particle 0 expires in the next pass
    emitter->setDynTotalTimeToLive(fixed(10.0f));
    emit(tech, emitter, 2);
    // Drops what start and the emissions have recorded, so that the comparison covers the one
    // update alone.
    log.clear();

    tech->update(0.5f);
    // The observer also sees the expiring particle, so its first flag is spent on particle 0. The
    // affector and the render skip that particle and get their first flag with particle 1. A
    // living particle passes the affector, then the render, then the observer.
    EXPECT_THAT(log, ElementsAre("observe 0 first expired", "affector first 1", "affector update 1",
                                 "render first 1", "observe 1", "affector update 2", "observe 2"));
}

TEST_F(ParticleSystemTest, ABatchIsSpreadAsIfEmittedEvenlyOverThePass) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    start(tech);
    emitter->setDynEmissionRate(fixed(4.0f));
    // With forced emission the rate is a count for the pass rather than a rate per second: all 4
    // leave at once, where 4 per second over 0.1 s would come to only 0.4.
    emitter->setForceEmission(true);
    tech->update(0.1f);
    std::vector<PUParticle3D*> particles = active(tech->getParticlePool());
    ASSERT_EQ(particles.size(), 4u);
    // At a speed of 10, a particle covers 1 unit in the 0.1 s pass. Four particles divide that
    // into quarters, so particle i starts at i * 0.25 along x.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(particles[i]->position.x, expected[i]);
        EXPECT_EQ(particles[i]->position.y, 0.0f);
    }
}

TEST_F(ParticleSystemTest, ARequestBeyondTheFreeParticlesIsClipped) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynTotalTimeToLive(fixed(0.25f));
    // Set before the start, which fills the pool: 3 free particles then face a request for 5.
    tech->setParticleQuota(3);
    RecordingListener listener;
    tech->addListener(&listener);
    start(tech);
    tech->forceEmission(emitter, 5);
    EXPECT_EQ(listener.emitted, 3);
    EXPECT_EQ(tech->getParticlePool().getActiveDataSize(), 3u);
    // The three expire and free their particles; the two that found none were dropped, not kept
    // for later, so nothing more is emitted (the emitter's own rate is 0).
    for (int pass = 0; pass < 3; ++pass)
        tech->update(0.25f);
    // The first pass uses up the 0.25 s and the second expires all three. The third is there to
    // reveal any emission that was held back until particles became free.
    EXPECT_EQ(listener.expired, 3);
    EXPECT_EQ(listener.emitted, 3);
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
    tech->removeListener(&listener);
}

TEST_F(ParticleSystemTest, ForcedEmissionPlacesAtTheEmitterAndADisabledSystemEmitsNothing) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setPosition(Vec3(1.0f, 2.0f, 3.0f));
    start(tech);
    tech->forceEmission(emitter, 4);
    // A forced batch is not spread along the direction as a batch emitted within an update is: all
    // four sit exactly on the emitter.
    for (PUParticle3D* particle : active(tech->getParticlePool()))
        EXPECT_EQ(particle->position, Vec3(1.0f, 2.0f, 3.0f));
    tech->setEnabled(false);
    tech->forceEmission(emitter, 4);
    // These are the 4 particles from before the system was disabled. Disabling keeps them, and the
    // second request adds none.
    EXPECT_EQ(tech->getParticlePool().getActiveDataSize(), 4u);
}

// Keep-local, the speed limit and the node scale act in the motion step of the next pass.
TEST_F(ParticleSystemTest, MotionFollowsKeepLocalTheSpeedLimitAndTheScale) {
    // One row of the table: the settings made before the start, the node's move between the two
    // passes, and where the particle must then be.
    struct Case {
        const char* name;
        bool keepLocal;
        float maxVelocity;  // 0: no limit
        float scaleX;
        Vec3 moveBy;
        Vec3 expected;  // after the second pass of 0.5 s
    };
    // Particles leave at speed 10 along x, so the moving pass of 0.5 s covers 5 units. Keep-local
    // adds the node's shift of 10 and gives 15, the limit of 5 gives 5 * 0.5 = 2.5, and a scale of
    // 2 doubles the step to 10.
    const Case cases[] = {
        {"plain", false, 0.0f, 1.0f, Vec3(), Vec3(5.0f, 0.0f, 0.0f)},
        {"keep local follows the node", true, 0.0f, 1.0f, Vec3(10.0f, 0.0f, 0.0f), Vec3(15.0f, 0.0f, 0.0f)},
        {"not local stays in the world", false, 0.0f, 1.0f, Vec3(10.0f, 0.0f, 0.0f), Vec3(5.0f, 0.0f, 0.0f)},
        {"speed limit 5", false, 5.0f, 1.0f, Vec3(), Vec3(2.5f, 0.0f, 0.0f)},
        {"scale 2 on x", false, 0.0f, 2.0f, Vec3(), Vec3(10.0f, 0.0f, 0.0f)},
    };
    // Each case gets a technique of its own, so neither particles nor settings carry over to the
    // next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* tech = makeTechnique(&emitter);
        tech->setKeepLocal(c.keepLocal);
        // Zero stands for no limit in this table only, so the setter is not called with it.
        if (c.maxVelocity > 0.0f)
            tech->setMaxVelocity(c.maxVelocity);
        tech->setScaleX(c.scaleX);
        start(tech);
        emit(tech, emitter, 1);
        tech->update(0.5f);  // the emission pass leaves it in place
        PUParticle3D* particle = active(tech->getParticlePool()).at(0);
        EXPECT_EQ(particle->position, Vec3());
        // The move has to fall between the two passes: the second one then sees the node in a new
        // place and either carries the particle along or leaves it behind.
        tech->setPosition3D(c.moveBy);
        tech->update(0.5f);
        EXPECT_FLOAT_EQ(particle->position.x, c.expected.x);
        EXPECT_FLOAT_EQ(particle->position.y, c.expected.y);
        if (c.maxVelocity > 0.0f) {
            // The limit shortens the particle's direction itself, not just the distance of this
            // step, so later passes start from the reduced speed.
            EXPECT_FLOAT_EQ(particle->direction.length(), c.maxVelocity);
        }
    }
}

// Under a system turned 90 degrees about y, the emitter's direction (1, 0, 0) leaves as (0, 0, -1):
// the particles' directions turn, and the batch spreads along the turned direction.
TEST_F(ParticleSystemTest, ARotatedSystemTurnsTheDirectionsOfItsEmissions) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    // The turn is made before the emission, since it is the orientation at that time which the new
    // particles' directions take on.
    tech->setRotation3D(Vec3(0.0f, 90.0f, 0.0f));
    start(tech);
    emitter->setDynEmissionRate(fixed(4.0f));
    emitter->setForceEmission(true);
    tech->update(0.1f);
    std::vector<PUParticle3D*> particles = active(tech->getParticlePool());
    ASSERT_EQ(particles.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A turn of 90 degrees computed in floats leaves a tiny remainder instead of an exact
        // zero, hence the tolerances.
        EXPECT_NEAR(particles[i]->direction.x, 0.0f, 1e-5f);
        EXPECT_NEAR(particles[i]->direction.z, -10.0f, 1e-4f);
        EXPECT_NEAR(particles[i]->emissionDirection.x, 0.0f, 1e-5f);
        EXPECT_LT(particles[i]->emissionDirection.z, 0.0f);
        EXPECT_NEAR(particles[i]->position.x, 0.0f, 1e-5f);
        // The spacing is the same as without a turn, 10 * 0.1 / 4 = 0.25 units per particle, but
        // it now runs along negative z.
        EXPECT_NEAR(particles[i]->position.z, -0.25f * static_cast<float>(i), 1e-5f);
    }
}

TEST_F(ParticleSystemTest, AScaledSystemMovesFurtherAlongItsScaledAxis) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    // Equal x and y parts make the particle move equally far on both axes without a scale, so the
    // factor of 2 checked below can only come from the scale.
    emitter->setParticleDirection(Vec3(1.0f, 1.0f, 0.0f));
    tech->setScaleX(2.0f);
    start(tech);
    emit(tech, emitter, 1);
    tech->update(0.5f);
    tech->update(0.5f);
    PUParticle3D* particle = active(tech->getParticlePool()).at(0);
    EXPECT_FLOAT_EQ(particle->position.x, 2.0f * particle->position.y);
    // Without this check a particle that never moved would pass the line above, as 0 equals 2 * 0.
    EXPECT_GT(particle->position.y, 0.0f);
}

TEST_F(ParticleSystemTest, AStoppedSystemRunsOutItsParticlesThenNotifiesStopOnce) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynTotalTimeToLive(fixed(0.5f));
    EventLog& log = log_;
    tech->addAffector(RecordingAffector::create(&log));
    top_->onEnter();  // running nodes take their scheduled updates
    start(tech);
    emit(tech, emitter, 1);
    PUParticle3D* particle = active(tech->getParticlePool()).at(0);
    // Starting records an "affector stop" of its own, which would spoil the counts below if it
    // stayed in the log.
    log.clear();

    // The stop is given to the parent and reaches the technique through it. Particles that are
    // alive at that moment keep being updated until their time is over.
    top_->stopParticleSystem();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // The first step after an emission leaves the particle in place, so only the second one moves
    // it: 10 * 0.25 = 2.5.
    EXPECT_FLOAT_EQ(particle->position.x, 2.5f);  // still moving while stopped
    EXPECT_EQ(countOf(log, "affector stop"), 0);
    scheduler->update(0.25f);  // expires
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
    // Further steps after the last particle has gone show that the stop is announced once and not
    // again in every idle frame.
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.25f);
    EXPECT_EQ(countOf(log, "affector stop"), 1);
    EXPECT_EQ(countOf(log, "affector unPrepare"), 1);
    // Balances the onEnter above, so that the nodes no longer count as running when the fixture
    // takes them down.
    top_->onExit();
}

TEST_F(ParticleSystemTest, ADisabledSystemNeitherUpdatesNorDraws) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    EventLog& log = log_;
    tech->setRender(RecordingRender::create(&log));
    start(tech);
    emit(tech, emitter, 1);
    tech->update(0.5f);
    PUParticle3D* particle = active(tech->getParticlePool()).at(0);
    tech->setEnabled(false);
    tech->update(0.5f);
    tech->draw(nullptr, Mat4::IDENTITY, 0);
    // The first pass after the emission moves nothing, so the disabled one is the pass that would
    // have carried the particle 5 units along x.
    EXPECT_EQ(particle->position, Vec3());
    EXPECT_EQ(countOf(log, "render 1"), 0);
    // The same draw call is repeated with the system enabled, which shows that the missing entry
    // was due to the flag and not to the arguments.
    tech->setEnabled(true);
    tech->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(countOf(log, "render 1"), 1);
}

TEST_F(ParticleSystemTest, StartingARunningSystemEmptiesItsPoolsAndRestartsTheClock) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    start(tech);
    emit(tech, emitter, 3);
    tech->update(0.5f);
    EXPECT_FLOAT_EQ(tech->getTimeElapsedSinceStart(), 0.5f);
    // The restart comes through the parent while the technique is still running, and it must
    // return all three living particles to the pool.
    top_->startParticleSystem();
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
    tech->update(0.25f);
    // Only the step after the restart counts. A clock that ran on would show 0.75.
    EXPECT_FLOAT_EQ(tech->getTimeElapsedSinceStart(), 0.25f);
}

// A child whose stop empties its parent: the walk over the children must not use the list
// being changed.
class ParentClearingSystem : public PUParticleSystem3D {
  public:
    static ParentClearingSystem* create() {
        auto* system = new ParentClearingSystem();
        system->init();
        system->autorelease();
        return system;
    }
    // The base class stops first, because emptying the parent drops its reference to this very
    // object. The parent is tested since a system that is already detached has no list to empty.
    void stopParticleSystem() override {
        PUParticleSystem3D::stopParticleSystem();
        if (Node* parent = getParent())
            parent->removeAllChildren();
    }
};

TEST_F(ParticleSystemTest, LifecycleWalksSurviveChildrenLeavingDuringTheWalk) {
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* sibling = PUParticleSystem3D::create();
    // Keeps the sibling valid after the parent has let go of it, so that its state can still be
    // read below; the release at the end balances this.
    sibling->retain();
    top->addChild(PUParticleSystem3D::create());
    // Placed second on purpose: one child has been visited before the list is emptied, and two are
    // still ahead in the walk.
    top->addChild(ParentClearingSystem::create());
    top->addChild(sibling);
    top->addChild(PUParticleSystem3D::create());
    top->startParticleSystem();  // the start stops every child first
    EXPECT_EQ(top->getChildrenCount(), 0);
    // The sibling left its parent during the stopping walk, so the start that follows does not set
    // it running.
    EXPECT_EQ(sibling->getState(), ParticleSystem3D::State::STOP);
    sibling->release();
}

// --- Preparation, emitted objects and copies -------------------------------------------

TEST_F(ParticleSystemTest, EmittedTechniquesAreClonedIntoTheirOwnPool) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUParticleSystem3D* sparks = PUParticleSystem3D::create();
    sparks->setName("sparks");
    sparks->setParticleQuota(4);
    PUPointEmitter* sparkEmitter = PUPointEmitter::create();
    sparkEmitter->setEmitterType("Point");
    sparks->addEmitter(sparkEmitter);
    top_->addChild(sparks);
    // The quota counts per emitter: each emitter that names a technique contributes this many
    // clones to the pool of that name.
    tech->setEmittedSystemQuota(3);
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("sparks");
    PUPointEmitter* second = PUPointEmitter::create();
    second->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    second->setEmitsName("sparks");
    second->setDynEmissionRate(fixed(0.0f));
    tech->addEmitter(second);
    start(tech);

    // The mark keeps the template itself idle, since from now on only its clones are meant to
    // emit.
    EXPECT_TRUE(sparks->isMarkedForEmission());
    const auto& pools = tech->getEmittedSystemParticlePool();
    // An assertion that ends the test is needed here, because at() throws for a name that has no
    // pool.
    ASSERT_EQ(pools.count("sparks"), 1u);
    const ParticlePool& pool = pools.at("sparks");
    // Two emitters name "sparks" and share one pool, so it holds 3 + 3 = 6 particles, each with a
    // clone of its own.
    EXPECT_EQ(pool.getFreeDataSize(), 6u);  // both emitters add their quota
    for (Particle3D* particle : pool.getFreeParticleList()) {
        // Neither cast is checked at run time. They hold because the pool kept under this name was
        // filled for PT_TECHNIQUE, which makes every particleEntity in it a technique.
        auto* clone = static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(particle)->particleEntity);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, sparks);
        EXPECT_TRUE(clone->isPoolPrepared());
        // The clones are ready before they are emitted: each has its own pool, filled to the 4
        // that was set on the template.
        EXPECT_EQ(clone->getParticlePool().getFreeDataSize(), 4u);
        EXPECT_EQ(clone->getEmitters().size(), 1);
    }
    // The template does no work of its own.
    sparks->update(0.5f);
    EXPECT_FALSE(sparks->isPrepared());

    tech->forceEmission(emitter, 1);
    // Only the carrying particle counts so far, as its clone has not been updated and has no
    // particles yet.
    EXPECT_EQ(tech->getAliveParticleCount(), 1);
}

TEST_F(ParticleSystemTest, AnExpiringTechniqueParticleTakesItsClonesParticlesWithIt) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynTotalTimeToLive(fixed(0.5f));
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("sparks");
    PUParticleSystem3D* sparks = PUParticleSystem3D::create();
    sparks->setName("sparks");
    PUPointEmitter* sparkEmitter = PUPointEmitter::create();
    // 8 per second over a pass of 0.25 s gives 2 new particles in each pass.
    sparkEmitter->setDynEmissionRate(fixed(8.0f));
    sparks->addEmitter(sparkEmitter);
    top_->addChild(sparks);
    tech->setEmittedSystemQuota(1);
    start(tech);
    tech->forceEmission(emitter, 1);
    tech->update(0.25f);  // the carried clone emits 2 of its own
    tech->update(0.25f);
    auto* carrier = static_cast<PUParticle3D*>(
        tech->getEmittedSystemParticlePool().at("sparks").getActiveParticleList().front());
    // The clone is reached through its carrier, and both belong to the pool, so the pointers stay
    // usable after the carrier has expired.
    auto* clone = static_cast<PUParticleSystem3D*>(carrier->particleEntity);
    // Two passes at 2 particles each. The system's own count below adds the carrier to them: 4 + 1
    // = 5.
    EXPECT_EQ(clone->getAliveParticleCount(), 4);
    EXPECT_EQ(tech->getAliveParticleCount(), 5);
    // The carried clone is placed where its particle was before the pass moved it.
    EXPECT_FLOAT_EQ(clone->getDerivedPosition().x, carrier->latestPosition.x);
    EXPECT_FLOAT_EQ(carrier->position.x, 2.5f);
    tech->update(0.25f);  // the carrier expires
    // The clone's particles vanish together with the carrier. They do not run out their own time,
    // as they would after an ordinary stop of a system.
    EXPECT_EQ(clone->getAliveParticleCount(), 0);
    EXPECT_FALSE(clone->isPrepared());
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
}

// Techniques that emit each other in a circle would clone without end.
TEST_F(ParticleSystemTest, TechniquesEmittingThemselvesAreRefused) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("other");
    PUParticleSystem3D* other = PUParticleSystem3D::create();
    other->setName("other");
    PUPointEmitter* back = PUPointEmitter::create();
    back->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    // This is the name makeTechnique gives its technique, which closes the circle: "tech" emits
    // "other", and "other" emits "tech".
    back->setEmitsName("tech");
    other->addEmitter(back);
    top_->addChild(other);
    tech->setEmittedSystemQuota(2);
    other->setEmittedSystemQuota(2);
    ::testing::internal::CaptureStdout();
    start(tech);
    const std::string output = ::testing::internal::GetCapturedStdout();
    const ParticlePool& pool = tech->getEmittedSystemParticlePool().at("other");
    EXPECT_EQ(pool.getFreeDataSize(), 2u);
    for (Particle3D* particle : pool.getFreeParticleList()) {
        auto* clone = static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(particle)->particleEntity);
        // The circle is cut one level down. "tech" gets its 2 clones of "other", but those clones
        // receive no pool for "tech", so the cloning ends there.
        EXPECT_TRUE(clone->getEmittedSystemParticlePool().empty());
    }
    // The refusal is reported while start fills the pools, which is why the output is captured
    // around that call. The captured text is shown if the message is not found.
    EXPECT_NE(output.find("\"tech\" emits itself"), std::string::npos) << output;
}

TEST_F(ParticleSystemTest, AnEmitterNamingNoTechniqueEmitsNothingAndLeavesAnEmptyPool) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("nowhere");
    start(tech);
    tech->forceEmission(emitter, 2);
    // The name gets an entry even though no technique was found for it. A later emission then
    // meets an empty pool and takes nothing from it.
    ASSERT_EQ(tech->getEmittedSystemParticlePool().count("nowhere"), 1u);
    EXPECT_EQ(tech->getEmittedSystemParticlePool().at("nowhere").getFreeDataSize(), 0u);
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
}

TEST_F(ParticleSystemTest, EmittedEmittersLeaveTrailsAndAreSkippedByTheMainPass) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUPointEmitter* trail = PUPointEmitter::create();
    trail->setName("trail");
    trail->setDynEmissionRate(fixed(2.0f));
    // The template sits in the same list as the emitter that emits it and is found there by name.
    // Once it is marked, only its clones emit.
    tech->addEmitter(trail);
    tech->setEmittedEmitterQuota(2);
    emitter->setEmitsType(PUParticle3D::PT_EMITTER);
    emitter->setEmitsName("trail");
    start(tech);
    EXPECT_TRUE(trail->isMarkedForEmission());
    EXPECT_EQ(tech->getEmittedEmitterParticlePool().at("trail").getFreeDataSize(), 2u);

    tech->forceEmission(emitter, 1);
    tech->update(0.5f);  // the main pass asks the template nothing; the clone emits 1
    // The clone emits 2 * 0.5 = 1 particle into the main pool. A template that emitted as well
    // would bring this to 2.
    EXPECT_EQ(tech->getParticlePool().getActiveDataSize(), 1u);
    // The trail particle and the particle that carries the emitter both count as alive.
    EXPECT_EQ(tech->getAliveParticleCount(), 2);
}

TEST_F(ParticleSystemTest, ACloneCopiesComponentsAndSettingsButNotParticles) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setEmitterType("Point");
    EventLog& log = log_;
    tech->addAffector(RecordingAffector::create(&log));
    tech->setRender(RecordingRender::create(&log));
    tech->addBehaviourTemplate(PUBehaviour::create());
    tech->setParticleQuota(7);
    tech->setDefaultWidth(3.0f);
    tech->setMaterialName("fire");
    start(tech);
    emit(tech, emitter, 2);

    // Cloning the parent copies its child techniques too, so the checks go through the copied
    // child.
    PUParticleSystem3D* copy = top_->clone();
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* techCopy = static_cast<PUParticleSystem3D*>(copy->getChildren().at(0));
    EXPECT_EQ(techCopy->getName(), "tech");
    EXPECT_EQ(techCopy->getEmitters().size(), 1);
    EXPECT_NE(techCopy->getEmitter("emitter"), emitter);
    // The copied emitter has to point to the copied system. If it kept the old pointer, it would
    // go on working for the original.
    EXPECT_EQ(techCopy->getEmitter("emitter")->getParticleSystem(), techCopy);
    EXPECT_EQ(techCopy->getAffectors().size(), 1);
    EXPECT_EQ(techCopy->getBehaviourTemplates().size(), 1);
    EXPECT_NE(techCopy->getRender(), tech->getRender());
    EXPECT_EQ(techCopy->getParticleQuota(), 7u);
    EXPECT_EQ(techCopy->getDefaultWidth(), 3.0f);
    EXPECT_EQ(techCopy->getMaterialName(), "fire");
    // The original has 2 living particles at this point. The copy begins without any, and its pool
    // stays unfilled because it has not been started.
    EXPECT_EQ(techCopy->getAliveParticleCount(), 0);
    EXPECT_FALSE(techCopy->isPoolPrepared());
}

// --- Behaviours -------------------------------------------------------------------------

TEST_F(ParticleSystemTest, EveryPooledParticleGetsItsOwnCopyOfTheTemplatesKnownAtFilling) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    tech->setParticleQuota(2);
    PUBehaviour* slave = PUSlaveBehaviour::create();
    slave->setBehaviourType("Slave");
    tech->addBehaviourTemplate(slave);
    // Adding the same template again is ignored; otherwise each particle would carry two copies of
    // it.
    tech->addBehaviourTemplate(slave);
    start(tech);
    // The copies are made when start fills the pool, so a template that arrives later is listed by
    // the system but reaches none of the particles already there.
    tech->addBehaviourTemplate(PUBehaviour::create());  // after filling: no particle gets it
    EXPECT_EQ(tech->getBehaviourTemplates().size(), 2);
    for (Particle3D* particle : tech->getParticlePool().getFreeParticleList()) {
        const auto& behaviours = static_cast<PUParticle3D*>(particle)->behaviours;
        ASSERT_EQ(behaviours.size(), 1);
        // Sharing the template would not work here: a slave behaviour stores the master of its
        // particle, which differs from one particle to the next.
        EXPECT_NE(behaviours.at(0), slave);
        EXPECT_EQ(behaviours.at(0)->getBehaviourType(), "Slave");
        EXPECT_EQ(static_cast<PUSlaveBehaviour*>(behaviours.at(0))->getMasterParticle(), nullptr);
    }
}

TEST_F(ParticleSystemTest, ASlaveBehaviourFollowsALiveMasterOnly) {
    PUParticle3D master;
    master.position = Vec3(1.0f, 2.0f, 3.0f);
    master.direction = Vec3(0.0f, 5.0f, 0.0f);
    PUParticle3D particle;
    PUSlaveBehaviour* behaviour = PUSlaveBehaviour::create();
    behaviour->updateBehaviour(&particle, 0.1f);  // no master yet
    EXPECT_EQ(particle.position, Vec3());
    behaviour->setMasterParticle(&master);
    // An expired master must be ignored even though the pointer to it is still set, as its values
    // no longer describe a living particle.
    master.addEventFlags(PUParticle3D::PEF_EXPIRED);
    behaviour->updateBehaviour(&particle, 0.1f);
    EXPECT_EQ(particle.position, Vec3());
    master.removeEventFlags(PUParticle3D::PEF_EXPIRED);
    behaviour->updateBehaviour(&particle, 0.1f);
    // The slave takes over the master's values as they are. Its own direction and the time step
    // play no part in the result.
    EXPECT_EQ(particle.position, master.position);
    EXPECT_EQ(particle.direction, master.direction);
    // A copy starts without a master, so a particle that gets it does not follow the master of
    // another one.
    EXPECT_EQ(static_cast<PUSlaveBehaviour*>(behaviour->clone())->getMasterParticle(), nullptr);
}

// --- Affector base ----------------------------------------------------------------------

TEST_F(ParticleSystemTest, AffectorsPlaceThemselvesInTheSystemAndExcludeNamedEmitters) {
    EventLog& log = log_;
    RecordingAffector* affector = RecordingAffector::create(&log);
    affector->setPosition(Vec3(1.0f, 2.0f, 3.0f));
    // Without a system there is nothing to be placed in, so the derived position is simply the
    // affector's own.
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(1.0f, 2.0f, 3.0f));

    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    tech->addAffector(affector);
    tech->setPosition3D(Vec3(10.0f, 0.0f, 0.0f));
    affector->setAffectorScale(Vec3(2.0f, 2.0f, 2.0f));
    // The affector scale stretches the local position before the system's position is added: 10 +
    // 1 * 2 = 12, 2 * 2 = 4 and 3 * 2 = 6.
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(12.0f, 4.0f, 6.0f));
    tech->setRotation3D(Vec3(0.0f, 90.0f, 0.0f));
    affector->setPosition(Vec3(1.0f, 0.0f, 0.0f));
    affector->setAffectorScale(Vec3(1.0f, 1.0f, 1.0f));
    // The system's turn applies to the local offset only. (1, 0, 0) becomes (0, 0, -1), and adding
    // the system's (10, 0, 0) gives (10, 0, -1).
    const Vec3 turned = affector->getDerivedPosition();
    EXPECT_NEAR(turned.x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f);

    PUParticle3D particle;
    particle.timeFraction = 0.25f;
    affector->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_TTL_INCREASE);
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&particle), 0.25f);
    // Without a particle there is no time fraction to read, and the factor falls back to the
    // neutral 1.
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(nullptr), 1.0f);
    affector->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_TTL_DECREASE);
    // The decreasing form is the complement of the increasing one: 1 - 0.25 = 0.75.
    EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&particle), 0.75f);

    affector->addEmitterToExclude("emitter");
    affector->addEmitterToExclude("emitter");
    EXPECT_EQ(affector->getExcludedEmitters().size(), 1u);
    // Source and target are the same object here, so the copy must cope with reading the list it
    // writes to and must not double the entries.
    affector->copyAttributesTo(affector);
    EXPECT_EQ(affector->getExcludedEmitters().size(), 1u);
    log.clear();
    particle.mass = 0.0f;
    particle.parentEmitter = emitter;
    affector->process(&particle, 0.1f, true);  // first hook runs, then the exclusion stops it
    particle.parentEmitter = nullptr;
    affector->process(&particle, 0.1f, false);
    // The first entry stems from the call with the excluded emitter. The update entry stems from
    // the second call, where the particle has no parent emitter to compare.
    EXPECT_THAT(log, ElementsAre("affector first 0", "affector update 0"));
}

TEST_F(ParticleSystemTest, ADisabledAffectorHearsTheLifecycleButNotTheFrames) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    EventLog& log = log_;
    RecordingAffector* affector = RecordingAffector::create(&log);
    // Disabled before it is added, so that not even the first pass can reach it.
    affector->setEnabled(false);
    tech->addAffector(affector);
    start(tech);
    emit(tech, emitter, 1);
    tech->update(0.25f);
    top_->pauseParticleSystem();
    top_->resumeParticleSystem();
    top_->startParticleSystem();
    // No entry comes from the update. The second start stops and starts the affector again but
    // does not prepare it a second time, since nothing has undone the first preparation.
    EXPECT_THAT(log, ElementsAre("affector stop", "affector start", "affector prepare", "affector pause",
                                 "affector resume", "affector stop", "affector start"));
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST(ParticleScriptFiles, MaterialsComeFromTheFolderBesideTheScriptsOncePerFolder) {
    // The last folder of the script's path is replaced, so "scripts" gives way to "materials" next
    // to it. A bare file name has no folder to replace and yields just "materials".
    EXPECT_EQ(PUParticleSystem3D::materialFolderFor("/data/fx/scripts/fire.pu"), "/data/fx/materials");
    EXPECT_EQ(PUParticleSystem3D::materialFolderFor("fire.pu"), "materials");
    EXPECT_EQ(PUParticleSystem3D::materialFolderFor("scripts/fire.pu"), "materials");

    PUScriptServices& services = PUParticleSystem3D::scriptServices();
    // The services are shared by all systems, so a copy is kept by value and put back at the end.
    const PUScriptServices saved = services;
    std::vector<std::string> folders;
    int translated = 0;
    // Both replacements capture local variables by reference and must therefore be taken out of
    // the shared services before this test returns.
    services.loadMaterialsFromFolder = [&](const std::string& folder) {
        folders.push_back(folder);
        return false;  // a failed load is remembered all the same
    };
    // Succeeds on the first call only, which makes the first system load and the second one fail.
    services.translateFile = [&](const std::string&, PUParticleSystem3D*) { return ++translated == 1; };
    // Forgets folders remembered from earlier tests, which would otherwise keep the loader from
    // being called.
    PUParticleSystem3D::resetLoadedMaterialFolders();
    {
        PUParticleSystem3D* first = PUParticleSystem3D::create();
        PUParticleSystem3D* second = PUParticleSystem3D::create();
        EXPECT_TRUE(first->initWithFilePath("/nowhere/fx/one.pu"));
        EXPECT_FALSE(second->initWithFilePath("/nowhere/fx/two.pu"));  // compiles to nothing
    }
    // Both scripts lie in the same folder, so its materials are requested once. The failed result
    // does not lead to a second try.
    EXPECT_EQ(folders, (std::vector<std::string>{"/nowhere/materials"}));
    EXPECT_EQ(translated, 2);

    services = PUScriptServices();
    EXPECT_FALSE(PUParticleSystem3D::create()->initSystem("/nowhere/fx/one.pu"));
    services = saved;
    // The folder remembered above came from a replaced loader, so it is forgotten before other
    // tests use the real one.
    PUParticleSystem3D::resetLoadedMaterialFolders();
    // This test has no fixture to clean up after it. The autoreleased systems are let go first,
    // while the Director still exists, and only then is the Director destroyed.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    Director::destroyInstance();
}

}  // namespace
}  // namespace engine::testing
