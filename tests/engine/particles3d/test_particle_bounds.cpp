// Particle effects built from hostile settings stay bounded and never reach freed memory: slave
// emitters that would call themselves back, masters destroyed before their slaves, and settings
// that would divide by zero or overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ParticleTestSupport.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUForceField.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/PUSlaveEmitter.h"

namespace engine::testing {
namespace {

using ParticleBoundsTest = ParticleSystemTest;

// A technique of the effect with one slave emitter whose master is the named technique.
PUSlaveEmitter* addSlave(PUParticleSystem3D* tech, const std::string& masterName) {
    PUSlaveEmitter* slave = PUSlaveEmitter::create();
    slave->setMasterTechniqueName(masterName);
    tech->addEmitter(slave);
    return slave;
}

TEST_F(ParticleBoundsTest, SlaveEmittersNeverCallThemselvesBack) {
    // A slave whose master is its own technique takes nothing (it once emitted again for each
    // particle it emitted, until the quota or the stack ran out).
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    tech->setParticleQuota(2000);
    addSlave(tech, "tech");
    ::testing::internal::CaptureStdout();
    start(tech);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("its own technique as master"), std::string::npos) << log;
    tech->forceEmission(emitter, 1);
    EXPECT_EQ(tech->getAliveParticleCount(), 1);
}

TEST_F(ParticleBoundsTest, SlavesThatAreEachOthersMastersStopAfterOneRound) {
    // Two techniques, each the other's master: one master particle gives one slave particle in
    // the other technique, and that one a single particle back, not an endless exchange.
    PUPointEmitter* source = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&source);
    PUParticleSystem3D* other = PUParticleSystem3D::create();
    other->setName("other");
    top_->addChild(other);
    addSlave(tech, "other");
    addSlave(other, "tech");
    start(tech);
    other->update(0.0f);
    tech->forceEmission(source, 1);
    EXPECT_EQ(tech->getAliveParticleCount(), 2);
    EXPECT_EQ(other->getAliveParticleCount(), 1);
}

TEST_F(ParticleBoundsTest, SlaveParticlesOutliveTheirMasterTechnique) {
    PUPointEmitter* masterEmitter = nullptr;
    PUParticleSystem3D* master = makeTechnique(&masterEmitter);
    PUParticleSystem3D* slaves = PUParticleSystem3D::create();
    slaves->setName("slaves");
    top_->addChild(slaves);
    addSlave(slaves, "tech");
    PUBehaviour* follow = PUSlaveBehaviour::create();
    follow->setBehaviourType("Slave");
    slaves->addBehaviourTemplate(follow);
    start(master);
    slaves->update(0.0f);
    master->forceEmission(masterEmitter, 3);
    ASSERT_EQ(slaves->getAliveParticleCount(), 3);
    auto* behaviour = static_cast<PUSlaveBehaviour*>(active(slaves->getParticlePool())[0]->behaviours.at(0));
    EXPECT_NE(behaviour->getMasterParticle(), nullptr);

    // The master technique goes first, with its particles; the followers stop following.
    top_->retain();
    top_->removeChild(master);
    drainPool();
    EXPECT_EQ(behaviour->getMasterParticle(), nullptr);
    slaves->update(0.1f);
    EXPECT_EQ(slaves->getAliveParticleCount(), 3);
    top_->release();
}

TEST_F(ParticleBoundsTest, ALineWithoutAnEndEmitsAtItsStart) {
    // Increments along a line of no length once divided by zero: every particle after the first
    // was placed at NaN.
    PUParticleSystem3D* tech = makeTechnique();
    tech->removeAllEmitters();
    PULineEmitter* line = PULineEmitter::create();
    line->setDynEmissionRate(fixed(0.0f));
    line->setMinIncrement(0.5f);
    line->setMaxIncrement(1.0f);
    line->setMaxDeviation(2.0f);
    line->setPosition(Vec3(3.0f, 4.0f, 5.0f));
    tech->addEmitter(line);
    start(tech);
    tech->forceEmission(line, 3);
    ASSERT_GE(tech->getAliveParticleCount(), 1);
    for (PUParticle3D* particle : active(tech->getParticlePool())) {
        EXPECT_TRUE(std::isfinite(particle->position.x) && std::isfinite(particle->position.y) &&
                    std::isfinite(particle->position.z));
        EXPECT_TRUE(std::isfinite(particle->emissionPosition.x));
    }
}

TEST_F(ParticleBoundsTest, NoiseOfManyOctavesStaysFinite) {
    // From the 32nd octave the sample coordinates lie past the range of int, where they were
    // cast to it. The noise repeats every 256 units, there as near the origin.
    PUNoise3D periodic;
    periodic.initialise(1, 1.0, 1.0, 1.0);
    for (double base : {2147483653.0, 3000000017.0, 1099511627791.0}) {
        SCOPED_TRACE(base);
        const double cell = std::fmod(base, 256.0);
        EXPECT_NEAR(periodic.genNoise(base + 0.25, 0.5, 0.75), periodic.genNoise(cell + 0.25, 0.5, 0.75),
                    1e-9);
        EXPECT_NEAR(periodic.genNoise(0.25, -base + 0.5, 0.75), periodic.genNoise(0.25, -cell + 0.5, 0.75),
                    1e-9);
    }
    for (uint16_t octaves : {uint16_t{31}, uint16_t{32}, uint16_t{64}, uint16_t{1100}}) {
        SCOPED_TRACE(octaves);
        PUNoise3D noise;
        noise.initialise(octaves, 1.0, 1.0, 0.5);
        const double value = noise.noise(0.37, 1.21, 2.53);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_LE(std::fabs(value), 2.0);
    }
    PUNoise3D huge;
    huge.initialise(2, 1e300, 1.0, 1.0);
    EXPECT_EQ(huge.noise(0.5, 0.5, 0.5), 0.0);
}

TEST_F(ParticleBoundsTest, PoolsOfNestedEmittedTechniquesShareOneBudget) {
    // 300 clones of a technique, each with 500 particles of its own: quotas multiply through
    // emitted techniques, so the pools stop at the effect's budget with one log line.
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("inner");
    tech->setEmittedSystemQuota(300);
    PUParticleSystem3D* inner = PUParticleSystem3D::create();
    inner->setName("inner");
    inner->setParticleQuota(500);
    top_->addChild(inner);
    ::testing::internal::CaptureStdout();
    start(tech);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("particle effect pools refused: particle count over 32768"), std::string::npos) << log;
    const auto& pools = tech->getEmittedSystemParticlePool();
    ASSERT_EQ(pools.count("inner"), 1u);
    const ParticlePool& clones = pools.at("inner");
    const size_t made = clones.getActiveParticleList().size() + clones.getFreeParticleList().size();
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 300u);
    // The effect still runs with what it has.
    tech->update(0.1f);
}

size_t poolSize(const ParticlePool& pool) {
    return pool.getActiveParticleList().size() + pool.getFreeParticleList().size();
}

TEST_F(ParticleBoundsTest, TechniquesOfOneEffectShareItsPoolBudget) {
    // Each technique once filled its pools against a budget of its own, so an effect of many
    // techniques multiplied the limit by their number.
    PUParticleSystem3D* first = makeTechnique();
    first->setParticleQuota(20000);
    PUParticleSystem3D* second = PUParticleSystem3D::create();
    second->setName("second");
    second->setParticleQuota(20000);
    top_->addChild(second);
    ::testing::internal::CaptureStdout();
    start(first);
    second->update(0.0f);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(poolSize(first->getParticlePool()), 20000u);
    EXPECT_EQ(poolSize(second->getParticlePool()), 32768u - 20000u);
    EXPECT_NE(log.find("particle count over 32768"), std::string::npos) << log;
}

TEST_F(ParticleBoundsTest, EmittedTechniquesAreChargedForEveryComponentTheyCopy) {
    // A clone copies the technique's emitters, affectors, observers and behaviours; counting
    // the clone alone let a chain of emitted techniques copy thousands of components.
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setEmitsType(PUParticle3D::PT_TECHNIQUE);
    emitter->setEmitsName("inner");
    tech->setEmittedSystemQuota(1000);
    PUParticleSystem3D* inner = PUParticleSystem3D::create();
    inner->setName("inner");
    inner->setParticleQuota(0);
    for (int i = 0; i < 7; ++i)
        inner->addEmitter(PUPointEmitter::create());
    top_->addChild(inner);
    ::testing::internal::CaptureStdout();
    start(tech);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("node count over 1024"), std::string::npos) << log;
    EXPECT_EQ(poolSize(tech->getEmittedSystemParticlePool().at("inner")), 1024u / 8u);
}

TEST_F(ParticleBoundsTest, HugeEmissionRatesAskForTheMostACountHolds) {
    // A rate past the range of the count was cast out of range (undefined; 0 here).
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    start(tech);
    emitter->setDynEmissionRate(fixed(1e38f));
    EXPECT_EQ(emitter->calculateRequestedParticles(0.5f), UINT_MAX);
    emitter->setForceEmission(true);
    emitter->notifyStart();
    EXPECT_EQ(emitter->calculateRequestedParticles(0.5f), UINT_MAX);
    emitter->notifyStart();
    tech->update(0.1f);  // emission stops at the pool's quota
    EXPECT_EQ(tech->getAliveParticleCount(), static_cast<int>(tech->getParticleQuota()));
}

}  // namespace
}  // namespace engine::testing
