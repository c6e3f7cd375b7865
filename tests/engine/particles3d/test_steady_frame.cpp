#include <gtest/gtest.h>

#include "AllocationCounting.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUBehaviour.h"

namespace engine::testing {
namespace {

// Once the pools are filled, passes that emit, age, carry emitters and expire particles
// relink them and allocate nothing.
TEST_F(ParticleSystemTest, ASteadyPassAllocatesNothing) {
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
    ASSERT_GT(tech->getAliveParticleCount(), 0);

    allocations = 0;
    countingAllocations = true;
    for (int i = 0; i < 40; ++i)
        tech->update(0.05f);
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(tech->getAliveParticleCount(), 0);
}

}  // namespace
}  // namespace engine::testing
