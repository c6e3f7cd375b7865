/*
 * Draws box, sphere and billboard chain geometry and checks it at three levels: the vertex and
 * index arrays, the buffers and GL calls behind them, and the pixels on screen. The fixture builds
 * a particle system whose emitter is silent, so a test forces out an exact number of particles
 * before drawing. Array tests then call render directly with a visiting camera set by hand, while
 * pixel tests put the system in a scene and draw a whole frame. Several chain tests work on the
 * arrays alone and attach no GL view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParticleTestSupport.h"
#include "engine/particles3d/PUBillboardChain.h"
#include "engine/particles3d/PUShapeRenders.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

// Box and sphere renders and the billboard chain on the shared GL context, with a 256 x 256
// 2D window: one unit is one pixel and the camera looks down -z.
class ShapeRenderTest : public SpriteFilesTest {
  protected:
    // Both the C library generator and the particle engine's own are reseeded, so a test draws the
    // same random sequence whichever tests ran before it.
    void SetUp() override {
        SpriteFilesTest::SetUp();
        std::srand(7);
        particleRandomEngine().seed(7);
    }

    // A started technique drawn by render whose point emitter puts still particles of the
    // given size and colour at the technique's origin.
    PUParticleSystem3D* technique(PURender* render, const Vec3& size, const Vec4& colour,
                                  PUPointEmitter** emitterOut, unsigned int quota = 50) {
        // The technique is a child of a top-level system, and the top is what the caller gets and
        // adds to the scene. Particles are forced out of the child, which techOf finds again.
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        PUParticleSystem3D* tech = PUParticleSystem3D::create();
        top->addChild(tech);
        PUPointEmitter* emitter = PUPointEmitter::create();
        emitter->setDynVelocity(fixed(0.0f));
        // With a rate of zero the emitter sends nothing by itself, so the number of live particles
        // is exactly what a test passes to forceEmission. The index counts and pixel checks depend
        // on that.
        emitter->setDynEmissionRate(fixed(0.0f));
        emitter->setDynParticleWidth(fixed(size.x));
        emitter->setDynParticleHeight(fixed(size.y));
        emitter->setDynParticleDepth(fixed(size.z));
        emitter->setParticleColour(colour);
        tech->addEmitter(emitter);
        tech->setRender(render);
        tech->setParticleQuota(quota);
        top->startParticleSystem();
        // A pass of zero seconds runs the started technique without letting time pass.
        tech->update(0.0f);
        *emitterOut = emitter;
        return top;
    }
    // The cast and the index hold because technique() adds the particle system as the first child
    // of top.
    static PUParticleSystem3D* techOf(PUParticleSystem3D* top) {
        return static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    }
};

// A 2 x 4 x 6 box around the origin has its corners at x = -1 or 1, y = -2 or 2 and z = -3 or 3,
// which gives the expected vertices 0 and 6.
TEST_F(ShapeRenderTest, BoxVerticesSitAtTheCornersWithTheirTextureCoordinates) {
    attachGLView();
    Scene* scene = runScene();
    PUParticle3DBoxRender* render = PUParticle3DBoxRender::create();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = technique(render, Vec3(2.0f, 4.0f, 6.0f), Vec4(1, 1, 1, 1), &emitter);
    scene->addChild(top);
    techOf(top)->forceEmission(emitter, 2);
    // render is called outside a scene visit here, so the camera it works with has to be set by
    // hand. It is set back to null afterwards so that no later code finds this scene's camera
    // still in place.
    Camera::setVisitingCamera(scene->getDefaultCamera());
    render->render(renderer_.get(), Mat4::IDENTITY, techOf(top));
    Camera::setVisitingCamera(nullptr);
    // A box takes 8 vertices and 36 indices (6 faces of 2 triangles). The arrays are sized for the
    // quota of 50, giving 400 and 1800, although two particles are alive.
    EXPECT_EQ(render->getVertices().size(), 50u * 8);
    EXPECT_EQ(render->getIndices().size(), 50u * 36);
    EXPECT_EQ(render->getVertices()[0].position, Vec3(-1.0f, -2.0f, 3.0f));
    EXPECT_EQ(render->getVertices()[0].uv, Vec2(0.0f, 0.75f));
    EXPECT_EQ(render->getVertices()[6].position, Vec3(-1.0f, 2.0f, -3.0f));
    EXPECT_EQ(render->getVertices()[6].uv, Vec2(0.5f, 1.0f));
    EXPECT_EQ(render->getIndices()[36], 8);  // the second box starts at vertex 8
    // The buffers hold the whole quota; the command draws the two live boxes.
    ASSERT_NE(render->getVertexBuffer(), nullptr);
    EXPECT_EQ(render->getVertexBuffer()->getVertexNumber(), 50 * 8);
    EXPECT_EQ(render->getIndexBuffer()->getIndexNumber(), 50 * 36);
    ASSERT_NE(render->getMeshCommand(), nullptr);
    // Two live boxes of 36 indices make 72. Drawing the whole buffer would give 1800.
    EXPECT_EQ(render->getMeshCommand()->getIndexCount(), 72);
    EXPECT_EQ(render->getMeshCommand()->getVertexBuffer(), render->getVertexBuffer()->getVBO());
    // The index list is sent once: a later frame sends only the vertices.
    gl::resetCallCounts();
    Camera::setVisitingCamera(scene->getDefaultCamera());
    render->render(renderer_.get(), Mat4::IDENTITY, techOf(top));
    Camera::setVisitingCamera(nullptr);
    // One bufferSubData call is the vertex upload. No bufferData call means the existing storage
    // is reused rather than allocated again.
    EXPECT_EQ(gl::callCount(gl::Function::bufferSubData), 1u);
    EXPECT_EQ(gl::callCount(gl::Function::bufferData), 0u);

    // clone returns the base type, so the cast shows that the copy is still a box render.
    PURender* copy = PUParticle3DBoxRender::create("box.png")->clone();
    EXPECT_NE(dynamic_cast<PUParticle3DBoxRender*>(copy), nullptr);
    // The direct render calls queued commands that no frame in this test draws, so the renderer is
    // cleaned before the scene goes away.
    renderer_->clean();
}

// 289 is 17 x 17 vertices and 1632 is 6 x 16 x 17 indices. The first index being 17 means the
// first triangle starts one row of 17 vertices below the pole.
TEST_F(ShapeRenderTest, SphereVerticesRunFromTheNorthToTheSouthPole) {
    attachGLView();
    Scene* scene = runScene();
    PUSphereRender* render = PUSphereRender::create();
    EXPECT_EQ(render->verticesPerSphere(), 289u);
    EXPECT_EQ(render->indicesPerSphere(), 1632u);
    PUPointEmitter* emitter = nullptr;
    // 300 spheres would need 86700 vertices. 226 spheres need 65314, which sixteen-bit indices can
    // still number, while 227 would need 65603 and pass 65536.
    PUParticleSystem3D* top = technique(render, Vec3(2.0f, 2.0f, 2.0f), Vec4(1, 1, 1, 1), &emitter, 300);
    scene->addChild(top);
    techOf(top)->forceEmission(emitter, 1);
    // The pool lists particles by their base type, so the cast is needed to reach the position.
    // Moving the particle off the origin shows that its position is added to the sphere's
    // vertices.
    static_cast<PUParticle3D*>(techOf(top)->getParticlePool().getActiveParticleList().front())->position =
        Vec3(5.0f, 6.0f, 7.0f);
    Camera::setVisitingCamera(scene->getDefaultCamera());
    ::testing::internal::CaptureStdout();
    // Standard output is captured around this one call because the clamp is reported while
    // rendering.
    render->render(renderer_.get(), Mat4::IDENTITY, techOf(top));
    const std::string output = ::testing::internal::GetCapturedStdout();
    Camera::setVisitingCamera(nullptr);
    EXPECT_NE(output.find("300"), std::string::npos) << "a quota past 226 spheres is clamped with a line";
    EXPECT_EQ(render->getVertices().size(), 226u * 289);
    const Vec3 north = render->getVertices()[0].position;
    // Vertex 288 is the last of the first sphere's 289. A size of 2 gives a radius of 1, so around
    // the centre (5, 6, 7) the poles lie at y = 7 and y = 5 with x and z unchanged.
    const Vec3 south = render->getVertices()[288].position;
    EXPECT_NEAR(north.x, 5.0f, 1e-5f);
    EXPECT_NEAR(north.y, 7.0f, 1e-5f);
    EXPECT_NEAR(south.y, 5.0f, 1e-5f);
    EXPECT_NEAR(south.z, 7.0f, 1e-5f);
    EXPECT_EQ(render->getIndices()[0], 17);
    EXPECT_EQ(render->getIndices()[1632], 289 + 17);  // the second sphere's first triangle
    renderer_->clean();
}

TEST_F(ShapeRenderTest, ABoxIsDrawnWhereItsParticleIs) {
    attachGLView();
    Scene* scene = runScene();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top =
        technique(PUParticle3DBoxRender::create(), Vec3(20.0f, 20.0f, 20.0f), Vec4(1, 0, 0, 1), &emitter);
    // The emitter places its particle at the technique's origin, so the box reaches (64, 64)
    // through the parent's transform alone.
    top->setPosition(64.0f, 64.0f);
    scene->addChild(top);
    // Ignoring perspective, the 20 unit box covers 54 to 74 on both axes. The samples at (64, 64)
    // and (58, 70) fall inside it, and x = 40 and x = 90 fall at least 14 pixels outside.
    techOf(top)->forceEmission(emitter, 1);
    renderer_->clear();
    // Drawing the scene sets up the camera itself, so this test does not set a visiting camera.
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(58, 70), 0xFF0000FF, 2);
    // Seen in perspective the box spans a little more than its 20 units; well beyond is empty.
    EXPECT_PIXEL_NEAR(pixel(40, 64), 0x000000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(90, 64), 0x000000FF, 2);
}

TEST_F(ShapeRenderTest, ASphereIsDrawnWhereItsParticleIs) {
    attachGLView();
    Scene* scene = runScene();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top =
        technique(PUSphereRender::create(), Vec3(40.0f, 40.0f, 40.0f), Vec4(0, 0, 1, 1), &emitter);
    // A size of 40 is a radius of 20. The sample 15 pixels from the centre is therefore blue, and
    // those 30 and 35 pixels away show the background.
    top->setPosition(190.0f, 190.0f);
    scene->addChild(top);
    techOf(top)->forceEmission(emitter, 1);
    renderer_->clear();
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(190, 190), 0x0000FFFF, 2);
    EXPECT_PIXEL_NEAR(pixel(190, 205), 0x0000FFFF, 2);
    EXPECT_PIXEL_NEAR(pixel(160, 190), 0x000000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(190, 225), 0x000000FF, 2);
}

// --- Billboard chain ----------------------------------------------------------------------

PUBillboardChain::Element element(float x, float width = 2.0f, float texCoord = 0.0f) {
    // Elements are white, unrotated and on the x axis, so a test can tell them apart by x alone.
    return PUBillboardChain::Element(Vec3(x, 0.0f, 0.0f), width, texCoord, Vec4(1, 1, 1, 1), Quaternion());
}

// The constructor takes 3 elements per chain and 2 chains. The fourth add finds chain 0 full and
// overwrites x = 1. Index 0 is the newest element, so the chain reads 4, 3, 2.
TEST_F(ShapeRenderTest, ChainsAreRingBuffersThatDropTheirOldestElement) {
    PUBillboardChain chain("chain", "", 3, 2);
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
        chain.addChainElement(0, element(x));
    ASSERT_EQ(chain.getNumChainElements(0), 3u);
    EXPECT_EQ(chain.getChainElement(0, 0).position.x, 4.0f);
    EXPECT_EQ(chain.getChainElement(0, 1).position.x, 3.0f);
    EXPECT_EQ(chain.getChainElement(0, 2).position.x, 2.0f);
    // Removal works at the old end: x = 2 goes and the head at index 0 stays, leaving 4 and 3.
    chain.removeChainElement(0);
    EXPECT_EQ(chain.getNumChainElements(0), 2u);
    EXPECT_EQ(chain.getChainElement(0, 1).position.x, 3.0f);

    // Chain 0 has two elements, which is one segment of two triangles, or 6 indices. A single
    // element in chain 1 has nothing to be joined to.
    chain.addChainElement(1, element(9.0f));
    chain.updateIndexBuffer();
    EXPECT_EQ(chain.getIndexCount(), 6u);  // the one-element chain adds none
    chain.removeChainElement(1);
    chain.removeChainElement(1);  // empty: nothing
    EXPECT_EQ(chain.getNumChainElements(1), 0u);

    chain.clearChain(0);
    chain.updateIndexBuffer();
    EXPECT_EQ(chain.getIndexCount(), 0u);
}

TEST_F(ShapeRenderTest, ChainsBeyondSixteenBitVertexNumbersAreShortenedWithALogLine) {
    ::testing::internal::CaptureStdout();
    // 400 chains of 100 elements are 40000 slots with two vertices each, too many for sixteen-bit
    // indices. 32768 / 400 is 81.92, so a chain is cut to 81 elements and the number of chains is
    // kept.
    PUBillboardChain chain("chain", "", 100, 400);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("400"), std::string::npos) << output;
    EXPECT_EQ(chain.getNumberOfChains(), 400u);
    EXPECT_EQ(chain.getMaxChainElements(), 81u);  // 400 x 81 slots stay within 32768
    chain.addChainElement(399, element(1.0f));
    chain.addChainElement(399, element(2.0f));
    chain.updateIndexBuffer();
    // A chain fills its slots from the end downwards, so the two elements take slots 80 and 79 of
    // the last chain. The head is slot 399 x 81 + 79 = 32398, and its first vertex is 64796.
    EXPECT_EQ(chain.getIndices()[0], 2 * (399 * 81 + 79));
}

TEST_F(ShapeRenderTest, StripsFaceTheEyeAndTakeTheirTextureCoordinates) {
    PUBillboardChain chain("chain", "", 4, 1);
    chain.setTextureCoordDirection(PUBillboardChain::TCD_V);
    chain.addChainElement(0, element(0.0f, 2.0f, 0.0f));
    chain.addChainElement(0, element(10.0f, 4.0f, 0.5f));
    Mat4 camera;
    camera.m[14] = 100.0f;  // the eye at (0, 0, 100)
    // An element becomes two vertices, half its width to either side of its position. Width 4
    // gives y = -2 and 2, and width 2 starts at y = -1.
    chain.updateVertexBuffer(camera);
    chain.updateIndexBuffer();
    const std::vector<VertexInfo>& v = chain.getVertices();
    // Head (x = 10) in slot 2, the older element in slot 3; tangents run along x, so the strip
    // spreads along y.
    EXPECT_NEAR(v[4].position.y, -2.0f, 1e-4f);
    EXPECT_NEAR(v[5].position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(v[6].position.y, -1.0f, 1e-4f);
    // With TCD_V the element's own coordinate, 0.5 here, goes into v, and u runs from 0 to 1
    // across the strip.
    EXPECT_EQ(v[4].uv, Vec2(0.0f, 0.5f));
    EXPECT_EQ(v[5].uv, Vec2(1.0f, 0.5f));
    EXPECT_EQ(chain.getIndices()[0], 4);
    EXPECT_EQ(chain.getIndices()[2], 6);

    // The third element takes slot 1, which owns vertices 2 and 3.
    chain.addChainElement(0, element(20.0f));
    Mat4 edgeOn;
    edgeOn.m[12] = 1000.0f;  // looking along the strip: it collapses to a line
    chain.updateVertexBuffer(edgeOn);
    // The strip's direction and the direction to the eye are parallel here, so their cross product
    // is zero and both vertices stay on the element's position. The comparison would also fail if
    // normalising that zero produced NaN.
    EXPECT_EQ(chain.getVertices()[2].position, chain.getVertices()[3].position);
}

TEST_F(ShapeRenderTest, AChainWhoseTextureLeftTheCacheKeepsItsCommandAndBuffersAcrossDraws) {
    putPng("strip.png", 4, 4, [](int, int) { return 0x00FF00FFu; });
    attachGLView();
    Scene* scene = runScene();
    PUBillboardChain chain("chain", "strip.png", 4, 1);
    ASSERT_NE(chain.getDrawer()->getTexture(), nullptr);
    chain.addChainElement(
        0, PUBillboardChain::Element(Vec3(40.0f, 128.0f, 0.0f), 30.0f, 0.0f, Vec4(1, 1, 1, 1), Quaternion()));
    chain.addChainElement(0, PUBillboardChain::Element(Vec3(200.0f, 128.0f, 0.0f), 30.0f, 1.0f,
                                                       Vec4(1, 1, 1, 1), Quaternion()));
    // The cache is emptied after the chain has taken its texture and before the first draw, so a
    // lookup by name can no longer supply it.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    Camera::setVisitingCamera(scene->getDefaultCamera());
    chain.render(renderer_.get(), Mat4::IDENTITY, nullptr);
    // The command and buffer pointers are kept to compare identities after two more draws.
    const MeshCommand* first = chain.getDrawer()->getMeshCommand();
    const VertexBuffer* vertexBuffer = chain.getDrawer()->getVertexBuffer();
    ASSERT_NE(vertexBuffer, nullptr);
    EXPECT_EQ(vertexBuffer->getVertexNumber(), 8);  // two per element slot
    EXPECT_EQ(first->getIndexCount(), 6);
    EXPECT_EQ(first->getVertexBuffer(), vertexBuffer->getVBO());

    // Unchanged chains send nothing; a moved element sends the vertices alone.
    gl::resetCallCounts();
    chain.render(renderer_.get(), Mat4::IDENTITY, nullptr);
    EXPECT_EQ(gl::callCount(gl::Function::bufferSubData), 0u);
    // Element 0 is the head, the one added last at x = 200. It moves to 210 while the number of
    // elements stays the same, so the indices remain valid.
    chain.updateChainElement(
        0, 0,
        PUBillboardChain::Element(Vec3(210.0f, 128.0f, 0.0f), 30.0f, 1.0f, Vec4(1, 1, 1, 1), Quaternion()));
    chain.render(renderer_.get(), Mat4::IDENTITY, nullptr);
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(gl::callCount(gl::Function::bufferSubData), 1u);
    EXPECT_EQ(gl::callCount(gl::Function::bufferData), 0u);
    EXPECT_EQ(chain.getDrawer()->getMeshCommand(), first) << "not re-initialised per draw";
    EXPECT_EQ(chain.getDrawer()->getVertexBuffer(), vertexBuffer);
    // Each of the three render calls queued the same command object, so the queue has three
    // entries.
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 3u);
    renderer_->clean();
}

}  // namespace
}  // namespace engine::testing
