// Chain renders with large quotas: their chains are shortened only when the final shape exceeds
// what 16-bit vertex numbers address, and only then say so.
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "engine/particles3d/PUChainRenders.h"
#include "engine/particles3d/PURibbonTrail.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

using ChainQuotaTest = SpriteFilesTest;

// Runs each quota through both chain renders and checks three things that must agree: the log
// line, the number of chains, which always equals the quota, and the length each chain ends up
// with.
TEST_F(ChainQuotaTest, LargeQuotasShortenChainsOnlyWhenTheirFinalShapeIsTooLarge) {
    attachGLView();
    Scene* scene = runScene();
    struct Case {
        unsigned int quota;
        size_t elements;
        bool shortened;
    };
    // The slots needed are quota times elements: 2000 * 10 = 20000 and 1639 * 16 = 26224 must fit,
    // while 4000 * 10 = 40000 must not.
    for (const Case c : {Case{2000, 10, false}, Case{1639, 16, false}, Case{4000, 10, true}}) {
        for (bool beam : {true, false}) {
            SCOPED_TRACE(std::string(beam ? "beam" : "ribbon trail") + " quota " + std::to_string(c.quota));
            // Exactly one of the two pointers is set in a round, so every later use has to branch
            // on the same flag.
            PUBeamRender* beamRender = beam ? PUBeamRender::create() : nullptr;
            PURibbonTrailRender* trailRender = beam ? nullptr : PURibbonTrailRender::create();
            if (beam)
                beamRender->setMaxChainElements(c.elements);
            else
                trailRender->setMaxChainElements(c.elements);
            PUParticleSystem3D* top = PUParticleSystem3D::create();
            PUParticleSystem3D* tech = PUParticleSystem3D::create();
            top->addChild(tech);
            scene->addChild(top);
            tech->setParticleQuota(c.quota);
            // The cast gives both branches the common type PURender*, since neither render pointer
            // converts to the other.
            tech->setRender(beam ? static_cast<PURender*>(beamRender) : trailRender);
            ::testing::internal::CaptureStdout();
            top->startParticleSystem();
            tech->update(0.0f);
            const std::string log = ::testing::internal::GetCapturedStdout();
            // Comparing two bools fails on a missing message as well as on a needless one.
            EXPECT_EQ(log.find("chains shortened") != std::string::npos, c.shortened) << log;
            PUBillboardChain* chain = beam ? beamRender->getBillboardChain()
                                           : static_cast<PUBillboardChain*>(trailRender->getTrail());
            ASSERT_NE(chain, nullptr);
            EXPECT_EQ(chain->getNumberOfChains(), c.quota);
            // The division rounds down, so quota times the shortened length never exceeds
            // kMaxElementSlots.
            EXPECT_EQ(chain->getMaxChainElements(),
                      c.shortened ? PUBillboardChain::kMaxElementSlots / c.quota : c.elements);
            // The scene is shared by all rounds, so each effect leaves before the next is added.
            top->removeFromParent();
        }
    }
    renderer_->clean();
}

}  // namespace
}  // namespace engine::testing
