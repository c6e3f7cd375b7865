#include <gtest/gtest.h>

#include <cmath>

#include "ParticleTestSupport.h"
#include "engine/particles3d/PUChainRenders.h"
#include "engine/particles3d/PURibbonTrail.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

// The ribbon trail, the beam and ribbon-trail renders on the shared GL context (their chains
// make program states), with a 256 x 256 2D window.
class ChainRenderTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        std::srand(7);
        particleRandomEngine().seed(7);
    }
};

TEST_F(ChainRenderTest, TrailsLayElementsOneElementLengthApart) {
    PURibbonTrail trail("trail", "", 10, 1);
    trail.setTrailLength(100.0f);
    Node* node = Node::create();
    trail.addNode(node);
    ASSERT_EQ(trail.getNumChainElements(0), 2u);

    node->setPosition3D(Vec3(5.0f, 0.0f, 0.0f));
    trail.update(0.1f);
    EXPECT_EQ(trail.getNumChainElements(0), 2u);  // within one element length: the head moves
    EXPECT_EQ(trail.getChainElement(0, 0).position, Vec3(5.0f, 0.0f, 0.0f));

    node->setPosition3D(Vec3(25.0f, 0.0f, 0.0f));
    trail.update(0.1f);
    ASSERT_EQ(trail.getNumChainElements(0), 4u);
    const float expected[] = {25.0f, 20.0f, 10.0f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(trail.getChainElement(0, i).position.x, expected[i], 1e-4f) << "element " << i;
    trail.removeNode(node);
}

TEST_F(ChainRenderTest, FreedChainsAreReusedFirst) {
    PURibbonTrail trail("trail", "", 10, 3);
    Node* nodes[4] = {Node::create(), Node::create(), Node::create(), Node::create()};
    for (int i = 0; i < 3; ++i)
        trail.addNode(nodes[i]);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(trail.getChainIndexForNode(nodes[i]), i);
    trail.removeNode(nodes[1]);
    trail.addNode(nodes[3]);
    EXPECT_EQ(trail.getChainIndexForNode(nodes[3]), 1u);
    for (Node* node : nodes)
        trail.removeNode(node);

    PURibbonTrail five("five", "", 10, 5);
    five.setNumberOfChains(2);
    EXPECT_EQ(five.getFreeChains(), (std::vector<size_t>{1, 0}));
    five.setColourChange(1, Vec4(0.5f, 0.5f, 0.5f, 0.5f));  // the per-chain lists hold two entries
    EXPECT_EQ(five.getColourChange(1), Vec4(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(ChainRenderTest, TrailsFadeEveryHalfSecondOnTheirOwnClock) {
    PURibbonTrail trail("trail", "", 10, 1);
    trail.setTrailLength(100.0f);
    trail.setColourChange(0, Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    PURibbonTrail other("other", "", 10, 1);  // a second trail does not share the timer
    other.setColourChange(0, Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    Node* node = Node::create();
    trail.addNode(node);
    int firstFade = 0;
    for (int frame = 1; frame <= 8 && firstFade == 0; ++frame) {
        other.update(0.1f);
        other.update(0.1f);
        trail.update(0.1f);
        if (trail.getChainElement(0, 1).colour.x < 1.0f)
            firstFade = frame;
    }
    EXPECT_EQ(firstFade, 7);
    EXPECT_NEAR(trail.getChainElement(0, 1).colour.x, 0.95f, 1e-6f);
    EXPECT_EQ(trail.getChainElement(0, 0).colour.x, 1.0f);  // the head is not faded
    trail.removeNode(node);
}

// A technique under a top-level system, under the scene, drawn by render, with n particles.
PUParticleSystem3D* effect(Scene* scene, PURender* render, PUPointEmitter** emitterOut) {
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* tech = PUParticleSystem3D::create();
    top->addChild(tech);
    scene->addChild(top);
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setDynVelocity(fixed(20.0f));
    emitter->setDynEmissionRate(fixed(0.0f));
    emitter->setDynTotalTimeToLive(fixed(1.0f));
    tech->addEmitter(emitter);
    tech->setRender(render);
    tech->setParticleQuota(20);
    *emitterOut = emitter;
    return top;
}

TEST_F(ChainRenderTest, RestartingBeamAndTrailEffectsNeverReachesFreedVisualData) {
    attachGLView();
    Scene* scene = runScene();
    for (bool beam : {true, false}) {
        SCOPED_TRACE(beam ? "beam" : "ribbon trail");
        PURender* render = beam ? static_cast<PURender*>(PUBeamRender::create())
                                : static_cast<PURender*>(PURibbonTrailRender::create());
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* top = effect(scene, render, &emitter);
        auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
        for (int run = 0; run < 3; ++run) {
            top->startParticleSystem();
            tech->update(0.0f);
            tech->forceEmission(emitter, 5);
            tech->update(0.1f);
            renderer_->clear();
            renderScene(scene);
            for (Particle3D* particle : tech->getParticlePool().getActiveParticleList())
                EXPECT_NE(static_cast<PUParticle3D*>(particle)->visualData, nullptr);
            // Stop with live particles: unPrepare destroys the data while particles hold links.
            tech->forceStopParticleSystem();
            for (Particle3D* particle : tech->getParticlePool().getFreeParticleList())
                EXPECT_EQ(static_cast<PUParticle3D*>(particle)->visualData, nullptr);
        }
        top->removeFromParent();
    }
    renderer_->clean();
}

TEST_F(ChainRenderTest, BeamsJumpToTheirDestinationsAndExpiredBeamsShrinkToNothing) {
    attachGLView();
    Scene* scene = runScene();
    PUBeamRender* render = PUBeamRender::create();
    render->setJump(true);
    render->setUseVertexColours(true);
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = effect(scene, render, &emitter);
    auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    top->startParticleSystem();
    tech->update(0.0f);
    ASSERT_NE(render->getBillboardChain(), nullptr);
    EXPECT_TRUE(render->getBillboardChain()->getUseVertexColours());
    EXPECT_FALSE(render->getBillboardChain()->getUseTextureCoords());
    EXPECT_EQ(render->getFreeVisualDataCount(), 20u);

    tech->forceEmission(emitter, 1);
    EXPECT_EQ(render->getFreeVisualDataCount(), 19u);
    auto* particle = static_cast<PUParticle3D*>(tech->getParticlePool().getActiveParticleList().front());
    tech->update(0.05f);
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->half[0], data->destinationHalf[0]);
    EXPECT_EQ(data->half[1], data->destinationHalf[1]);
    const size_t chain = data->chainIndex;

    tech->update(2.0f);  // the particle expires
    EXPECT_EQ(render->getFreeVisualDataCount(), 20u);
    EXPECT_EQ(render->getBillboardChain()->getChainElement(chain, 0).width, 0.0f);
    renderer_->clean();
}

TEST_F(ChainRenderTest, ARibbonTrailWithoutAParentNodeDrawsNothingAndCopiesMarkTheirLength) {
    PURibbonTrailRender* render = PURibbonTrailRender::create();
    PUParticleSystem3D* tech = PUParticleSystem3D::create();
    tech->setRender(render);
    render->prepare();
    EXPECT_EQ(render->getTrail(), nullptr);
    render->render(renderer_.get(), Mat4::IDENTITY, tech);

    auto* copy = static_cast<PURibbonTrailRender*>(render->clone());
    EXPECT_TRUE(copy->isTrailLengthSet());
    EXPECT_EQ(copy->getTrailLength(), 400.0f);
}

}  // namespace
}  // namespace engine::testing
