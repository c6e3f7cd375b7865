#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUBehaviour.h"

namespace engine::testing {
namespace {

class CarriedEmitterTest : public ParticleSystemTest {
  protected:
    // A technique whose point emitter sends particles and whose box emitter carries clones of
    // the point emitter, run for two seconds: particles, carried emitters and expiries in flight.
    PUParticleSystem3D* makeCarrier() {
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* tech = makeTechnique(&emitter);
        emitter->setDynEmissionRate(fixed(40.0f));
        emitter->setDynTotalTimeToLive(fixed(0.5f));
        emitter->setDynAngle(fixed(30.0f));
        GEPUBoxEmitter* box = GEPUBoxEmitter::create();
        box->setDynTotalTimeToLive(fixed(0.25f));
        box->setEmitsType(PUParticle3D::PT_EMITTER);
        box->setEmitsName("emitter");
        tech->addEmitter(box);
        tech->addBehaviourTemplate(PUBehaviour::create());
        auto random = std::make_unique<PUDynamicAttributeRandom>();
        random->setMin(0.5f);
        random->setMax(1.5f);
        box->setDynVelocity(std::move(random));
        start(tech);
        for (int i = 0; i < 40; ++i)
            tech->update(0.05f);
        return tech;
    }
    // The particles a list links, counted by walking it.
    static size_t linked(const ParticleList& list) {
        size_t count = 0;
        for ([[maybe_unused]] Particle3D* particle : list)
            ++count;
        return count;
    }
};

// Once the pools are filled, passes that emit, age, carry emitters and expire particles
// relink them and allocate nothing.
TEST_F(CarriedEmitterTest, ASteadyPassAllocatesNothing) {
    PUParticleSystem3D* tech = makeCarrier();
    ASSERT_GT(tech->getAliveParticleCount(), 0);

    allocations = 0;
    countingAllocations = true;
    for (int i = 0; i < 40; ++i)
        tech->update(0.05f);
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(tech->getAliveParticleCount(), 0);
}

// Undoing the preparation walks the carried emitters, then hands every one back to its free
// list: each list links as many particles as it counts (a list that counts more than it links
// makes the pool's release delete its own sentinel).
TEST_F(CarriedEmitterTest, UnpreparingHandsEveryCarriedEmitterBack) {
    PUParticleSystem3D* tech = makeCarrier();
    const ParticlePool& pool = tech->getEmittedEmitterParticlePool().at("emitter");
    ASSERT_GT(pool.getActiveDataSize(), 1u);
    const size_t total = pool.getActiveDataSize() + pool.getFreeDataSize();

    tech->unPrepared();
    EXPECT_EQ(pool.getActiveDataSize(), 0u);
    EXPECT_EQ(linked(pool.getActiveParticleList()), 0u);
    EXPECT_EQ(pool.getFreeDataSize(), total);
    EXPECT_EQ(linked(pool.getFreeParticleList()), total);
}

}  // namespace
}  // namespace engine::testing
