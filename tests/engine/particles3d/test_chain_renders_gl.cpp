/*
 * Tests beam and ribbon-trail rendering, from a bare trail up to pixels read back from the window.
 * The first tests drive a trail by hand: move a node, call update, read the chain elements. Those
 * that emit particles build a top system with one technique, then follow a fixed order: start, a
 * zero-length update that prepares the render, forced emission, and further updates and draws.
 * They also watch the link from a particle to its visual data, because pooled particles outlive a
 * run while that data does not.
 */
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
    // Both std::rand and the particle engine's own generator get a fixed seed, so random choices
    // repeat from run to run.
    void SetUp() override {
        SpriteFilesTest::SetUp();
        std::srand(7);
        particleRandomEngine().seed(7);
    }
};

// Ten elements over a trail length of 100 make an element length of 10. The far end stays where
// the node was added, and update lays down a new element for each full 10 units the head has gone.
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

    // A jump from x 5 to 25 in one update spans more than one element length. Elements still land
    // on 10 and 20, measured from the start at 0, and the head takes the remaining 5 units.
    node->setPosition3D(Vec3(25.0f, 0.0f, 0.0f));
    trail.update(0.1f);
    ASSERT_EQ(trail.getNumChainElements(0), 4u);
    const float expected[] = {25.0f, 20.0f, 10.0f, 0.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(trail.getChainElement(0, i).position.x, expected[i], 1e-4f) << "element " << i;
    trail.removeNode(node);
}

TEST_F(ChainRenderTest, FreedChainsAreReusedFirst) {
    // Three chains for four nodes: the fourth can be followed only once another node has given its
    // chain back.
    PURibbonTrail trail("trail", "", 10, 3);
    Node* nodes[4] = {Node::create(), Node::create(), Node::create(), Node::create()};
    for (int i = 0; i < 3; ++i)
        trail.addNode(nodes[i]);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(trail.getChainIndexForNode(nodes[i]), i);
    trail.removeNode(nodes[1]);
    trail.addNode(nodes[3]);
    EXPECT_EQ(trail.getChainIndexForNode(nodes[3]), 1u);
    // This removes nodes[1] a second time, so removeNode has to accept a node the trail no longer
    // follows.
    for (Node* node : nodes)
        trail.removeNode(node);

    PURibbonTrail five("five", "", 10, 5);
    // Going from five chains to two must rebuild the free list as well: an old entry such as 4
    // would hand out a chain that no longer exists.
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
        // Two updates of the other trail would add 0.2 s a frame to a shared timer, and the first
        // fade would no longer fall on frame 7.
        other.update(0.1f);
        other.update(0.1f);
        trail.update(0.1f);
        if (trail.getChainElement(0, 1).colour.x < 1.0f)
            firstFade = frame;
    }
    EXPECT_EQ(firstFade, 7);
    // One fade takes off the change times the dt of a single pass, 1 - 0.5 x 0.1 = 0.95, and not
    // the change for the whole half second.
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
    // At rate 0 an update emits nothing by itself. Particles come only from forceEmission, so the
    // tests know their exact number.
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
    // Both renders go through the same runs because they link particles to data at different
    // moments: a beam at emission, a ribbon trail when it is drawn.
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
            // The particles are back in the free list, waiting for the next run. A link still set
            // here would point at data that unPrepare destroyed.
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
    // With jump set, a beam takes over its destination halves in one step, so they can be compared
    // exactly after a single update.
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
    // One entry for each particle of the quota of 20 that effect sets. Emission takes one at once,
    // before any update, which leaves 19.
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
    // The chain element outlives the beam, so a width of 0 is what takes the dead beam off the
    // screen.
    EXPECT_EQ(render->getBillboardChain()->getChainElement(chain, 0).width, 0.0f);
    renderer_->clean();
}

TEST_F(ChainRenderTest, BeamsAndTrailsAreDrawnAlongTheirParticles) {
    attachGLView();
    Scene* scene = runScene();
    // A straight red beam (no deviation) from the technique at (40, 60) to a particle 150
    // units to the right, and a green trail behind a particle moving up from y 20 to 200 at
    // x 110. Both systems blend additively, which reaches the chains' draws: yellow where they
    // cross.
    PUBeamRender* beam = PUBeamRender::create();
    beam->setUseVertexColours(true);
    beam->setDeviation(0.0f);
    beam->setJump(true);
    PUPointEmitter* beamEmitter = nullptr;
    PUParticleSystem3D* beamTop = effect(scene, beam, &beamEmitter);
    beamTop->setPosition(40.0f, 60.0f);
    beamEmitter->setParticleColour(Vec4(1, 0, 0, 1));
    beamEmitter->setDynVelocity(fixed(0.0f));
    auto* beamTech = static_cast<PUParticleSystem3D*>(beamTop->getChildren().at(0));
    beamTech->setDefaultWidth(20.0f);
    beamTech->setBlendFunc(BlendFunc::ADDITIVE);
    beamTop->startParticleSystem();
    beamTech->update(0.0f);
    beamTech->forceEmission(beamEmitter, 1);
    // The position is in world coordinates: the system stands at x 40, so x 190 is the 150 units
    // to the right.
    static_cast<PUParticle3D*>(beamTech->getParticlePool().getActiveParticleList().front())->position =
        Vec3(190.0f, 60.0f, 0.0f);
    beamTech->update(0.01f);

    PURibbonTrailRender* ribbon = PURibbonTrailRender::create();
    ribbon->setRandomInitialColour(false);
    ribbon->setInitialColour(Vec4(0, 1, 0, 1));
    ribbon->setColourChange(Vec4(0, 0, 0, 0));
    ribbon->setTrailWidth(20.0f);
    // Longer than the 180 units travelled, so the trail keeps its end down at y 20.
    ribbon->setTrailLength(400.0f);
    PUPointEmitter* trailEmitter = nullptr;
    PUParticleSystem3D* trailTop = effect(scene, ribbon, &trailEmitter);
    trailTop->setPosition(30.0f, 20.0f);  // the trail's points stay where the particle was
    trailEmitter->setDynVelocity(fixed(0.0f));
    auto* trailTech = static_cast<PUParticleSystem3D*>(trailTop->getChildren().at(0));
    trailTech->setBlendFunc(BlendFunc::ADDITIVE);
    trailTop->startParticleSystem();
    trailTech->update(0.0f);
    trailTech->forceEmission(trailEmitter, 1);
    auto* mover = static_cast<PUParticle3D*>(trailTech->getParticlePool().getActiveParticleList().front());
    mover->timeToLive = mover->totalTimeToLive = 100.0f;
    // Each draw must come before the update: drawing moves the followed node to the particle and
    // the update reads the node, so the other order would leave the trail one stop behind.
    for (float y = 20.0f; y <= 200.0f; y += 20.0f) {
        mover->position = Vec3(110.0f, y, 0.0f);
        renderer_->clear();
        renderScene(scene);  // the render places the followed node
        trailTech->update(0.01f);
    }
    renderer_->clear();
    renderScene(scene);
    // Both bands are 20 wide, so the beam covers y 50 to 70 and the trail x 100 to 120. The black
    // points (150, 85) and (135, 150) lie 25 units from a centre line, while (110, 60) lies in
    // both bands: red plus green gives yellow.
    EXPECT_PIXEL_NEAR(pixel(150, 60), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(150, 85), 0x000000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(110, 150), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(135, 150), 0x000000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(110, 60), 0xFFFF00FF, 2);
    renderer_->clean();
}

TEST_F(ChainRenderTest, TheTrailFadesOnTheSamePassesHoweverManyParticlesExist) {
    attachGLView();
    Scene* scene = runScene();
    PURibbonTrailRender* ribbon = PURibbonTrailRender::create();
    ribbon->setRandomInitialColour(false);
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = effect(scene, ribbon, &emitter);
    emitter->setDynVelocity(fixed(0.0f));
    emitter->setDynTotalTimeToLive(fixed(100.0f));
    auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    top->startParticleSystem();
    tech->update(0.0f);
    // With ten particles, a timer stepped once per particle would gain 1 s in each pass and bring
    // the first fade far too early.
    tech->forceEmission(emitter, 10);
    renderer_->clear();
    renderScene(scene);  // each particle takes its chain
    auto* particle = static_cast<PUParticle3D*>(tech->getParticlePool().getActiveParticleList().front());
    auto* data = static_cast<PURibbonTrailVisualData*>(particle->visualData);
    ASSERT_NE(data, nullptr);
    const size_t chain = ribbon->getTrail()->getChainIndexForNode(data->node);
    std::vector<float> faded;
    for (int pass = 1; pass <= 7; ++pass) {
        tech->update(0.1f);
        faded.push_back(ribbon->getTrail()->getChainElement(chain, 1).colour.x);
    }
    // Once per pass, not once per particle: the first fade comes on the seventh pass.
    EXPECT_EQ(faded[5], 1.0f);
    EXPECT_NEAR(faded[6], 0.95f, 1e-6f);

    // A particle of its own size gives its width to the chain its node follows with.
    particle->setOwnDimensions(12.0f, 0.0f, 0.0f);
    renderer_->clear();
    renderScene(scene);
    EXPECT_EQ(ribbon->getTrail()->getInitialWidth(chain), 12.0f);
    renderer_->clean();
}

TEST_F(ChainRenderTest, ARibbonTrailWithoutAParentNodeDrawsNothingAndCopiesMarkTheirLength) {
    PURibbonTrailRender* render = PURibbonTrailRender::create();
    PUParticleSystem3D* tech = PUParticleSystem3D::create();
    tech->setRender(render);
    // Without a parent node prepare makes no trail, and the render call below has to cope with the
    // null.
    render->prepare();
    EXPECT_EQ(render->getTrail(), nullptr);
    render->render(renderer_.get(), Mat4::IDENTITY, tech);

    auto* copy = static_cast<PURibbonTrailRender*>(render->clone());
    // setTrailLength was never called on the original, so 400 is its default. The copy still
    // reports the length as set, because copying hands it on as an explicit value.
    EXPECT_TRUE(copy->isTrailLengthSet());
    EXPECT_EQ(copy->getTrailLength(), 400.0f);
}

}  // namespace
}  // namespace engine::testing
