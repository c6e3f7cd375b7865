/*
 * Checks the quad render at three depths: the vertices, indices and texture coordinates it
 * computes, the buffers and draw calls it makes, and the pixels that reach the window. The
 * fixture's helper builds a started system with one technique and one silent point emitter; a test
 * then forces out an exact number of particles and either calls render() directly or draws the
 * whole scene. Direct calls need the visiting camera set first and cleared afterwards, and leave
 * commands that clean() drops. The last two tests build their systems from script text instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ParticleTestSupport.h"
#include "engine/particles3d/PUChainRenders.h"
#include "engine/particles3d/PUShapeRenders.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

// Effects are made from script files through the script layer.
[[maybe_unused]] const bool kQuadRenderScripts = (registerPUScriptLayer(), true);

// The quad render on the shared GL context, with a 256 x 256 2D window: one unit is one pixel,
// the camera looks down -z, so billboards face the screen.
class QuadRenderTest : public SpriteFilesTest {
  protected:
    // Both random sources, the C library's and the particle engine's, get a fixed seed, so
    // whatever the emitters draw from them repeats from run to run.
    void SetUp() override {
        SpriteFilesTest::SetUp();
        std::srand(7);
        particleRandomEngine().seed(7);
    }

    // A technique under a new top-level system whose point emitter puts still particles of
    // size x size at the technique's origin, coloured colour.
    PUParticleSystem3D* technique(PUParticle3DQuadRender* render, float size, const Vec4& colour,
                                  PUPointEmitter** emitterOut, unsigned int quota = 500) {
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        PUParticleSystem3D* tech = PUParticleSystem3D::create();
        top->addChild(tech);
        PUPointEmitter* emitter = PUPointEmitter::create();
        emitter->setDynVelocity(fixed(0.0f));
        // With a rate of zero the emitter makes nothing by itself, so the particle count in a test
        // is exactly what it asks of forceEmission.
        emitter->setDynEmissionRate(fixed(0.0f));
        emitter->setDynParticleAllDimensions(fixed(size));
        emitter->setParticleColour(colour);
        tech->addEmitter(emitter);
        tech->setRender(render);
        tech->setParticleQuota(quota);
        top->startParticleSystem();
        // A zero-length update after the start takes the technique through its first step without
        // advancing time; no particle exists yet when the helper returns.
        tech->update(0.0f);
        *emitterOut = emitter;
        // The top-level system is returned because that is the node to place and add to a scene;
        // callers reach the technique as its child 0.
        return top;
    }
};

TEST_F(QuadRenderTest, TheParticleProgramsAreBuiltIn) {
    // Both programs must link and keep position, colour and the u_color uniform in use, as a
    // linker drops inputs that do not affect the output.
    for (const char* name : {"Shader3DParticleColor", "Shader3DParticleTexture"}) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(name);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_TRUE(program->isLinked()) << name;
        for (const char* attribute : {"a_position", "a_color"})
            EXPECT_NE(program->getVertexAttrib(attribute), nullptr) << name << " " << attribute;
        EXPECT_NE(program->getUniform("u_color"), nullptr) << name;
    }
    // Only the texture program samples, so only it keeps the texture coordinate.
    EXPECT_NE(
        GLProgramCache::getInstance()->getGLProgram("Shader3DParticleTexture")->getVertexAttrib("a_texCoord"),
        nullptr);
}

TEST_F(QuadRenderTest, AtlasCellsNumberFromTheTopLeftAndStayInsideTheAtlas) {
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    render->setTextureCoordsRows(2);
    render->setTextureCoordsColumns(2);
    render->setTextureCoordsRows(0);  // refused: it would make cells of infinite size
    struct Case {
        uint16_t index;
        Vec2 lower;
        Vec2 upper;
    };
    // Cells count along a row first, then downwards, while v grows upwards. With 2 x 2 cells,
    // index 2 is row 1, column 0: u runs from 0 to 0.5 and v from 1 - 2/2 = 0 to 0.5.
    const Case cases[] = {
        {0, Vec2(0.0f, 0.5f), Vec2(0.5f, 1.0f)},     {1, Vec2(0.5f, 0.5f), Vec2(1.0f, 1.0f)},
        {2, Vec2(0.0f, 0.0f), Vec2(0.5f, 0.5f)},     {3, Vec2(0.5f, 0.0f), Vec2(1.0f, 0.5f)},
        {4, Vec2(0.5f, 0.0f), Vec2(1.0f, 0.5f)},  // past the atlas: the last cell
        {65535, Vec2(0.5f, 0.0f), Vec2(1.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        // A new particle for each index keeps the coordinates of one case from passing for those
        // of the next.
        PUParticle3D particle;
        particle.textureCoordsCurrent = c.index;
        render->determineUVCoords(&particle);
        EXPECT_EQ(particle.lowerLeftUV, c.lower) << "index " << c.index;
        EXPECT_EQ(particle.upperRightUV, c.upper) << "index " << c.index;
    }
    // The refused zero left the earlier value of 2 in place rather than resetting it.
    EXPECT_EQ(render->getTextureCoordsRows(), 2);
}

TEST_F(QuadRenderTest, QuadsAreBuiltAroundTheirOriginWithTurnableTextureCoordinates) {
    attachGLView();
    Scene* scene = runScene();
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = technique(render, 20.0f, Vec4(1, 1, 1, 1), &emitter);
    scene->addChild(top);
    auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    // render() is called here without a scene visit, so the test itself supplies the camera whose
    // axes the billboard is laid along.
    Camera::setVisitingCamera(scene->getDefaultCamera());
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 0u);  // no particles, no command

    tech->forceEmission(emitter, 1);
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 1u);
    ASSERT_EQ(render->getVertices().size(), 4u);
    // Corners run lower left, lower right, upper left, upper right. The particle sits at the
    // origin and is 20 wide, so with the default centre origin corner 0 is at -10, -10 and corner
    // 3 at 10, 10.
    EXPECT_EQ(render->getVertices()[0].position, Vec3(-10.0f, -10.0f, 0.0f));
    EXPECT_EQ(render->getVertices()[3].position, Vec3(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(render->getVertices()[1].uv, Vec2(1.0f, 0.0f));
    // Both triangles run counter-clockwise as seen from the camera: lower left, lower right, upper
    // right, then lower left, upper right, upper left. Another order would turn a face away and
    // culling would remove it.
    EXPECT_EQ(render->getIndices(), (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));
    ASSERT_NE(render->getMeshCommand(), nullptr);
    EXPECT_TRUE(render->getMeshCommand()->is3D());
    EXPECT_TRUE(render->getMeshCommand()->isTransparent());

    render->setOrigin(PUParticle3DQuadRender::TOP_LEFT);
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    EXPECT_EQ(render->getVertices()[2].position, Vec3(0.0f, 0.0f, 0.0f));  // upper left at the particle

    render->setOrigin(PUParticle3DQuadRender::CENTER);
    // A zero angle makes the corner-turning path give the same corners as before, so this checks
    // that the path adds no shift of its own.
    static_cast<PUParticle3D*>(tech->getParticlePool().getActiveParticleList().front())->zRotation = 0.0f;
    render->setRotateType(PUParticle3DQuadRender::VERTEX);
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    EXPECT_EQ(render->getVertices()[0].position, Vec3(-10.0f, -10.0f, 0.0f));

    // Choosing a type also sets culling. A perpendicular quad can show its back to the camera, so
    // culling goes off; a point quad faces the camera, so it comes back on.
    render->setType(PUParticle3DQuadRender::PERPENDICULAR_SELF);
    EXPECT_FALSE(render->getStateBlock()->isCullFace());
    render->setType(PUParticle3DQuadRender::POINT);
    EXPECT_TRUE(render->getStateBlock()->isCullFace());
    // The visiting camera is global state; clearing it keeps later tests from seeing the camera of
    // this scene.
    Camera::setVisitingCamera(nullptr);
    renderer_->clean();
}

// Sixteen-bit indices reach 65536 vertices, which is 16384 quads of four. A quota of 16390 is
// therefore six too many, and those six particles are alive but not drawn.
TEST_F(QuadRenderTest, QuotasBeyondSixteenBitIndicesAreClampedWithALogLine) {
    attachGLView();
    Scene* scene = runScene();
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = technique(render, 1.0f, Vec4(1, 1, 1, 1), &emitter, 16390);
    auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    tech->forceEmission(emitter, 16390);
    ASSERT_EQ(tech->getAliveParticleCount(), 16390);
    Camera::setVisitingCamera(scene->getDefaultCamera());
    ::testing::internal::CaptureStdout();
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    // The second call goes over the limit again, to show that the message is not repeated each
    // frame.
    render->render(renderer_.get(), Mat4::IDENTITY, tech);
    const std::string output = ::testing::internal::GetCapturedStdout();
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(render->getVertices().size(), 65536u);
    EXPECT_EQ(render->getIndices().size(), 98304u);
    // The last quad starts at vertex 4 x 16383 = 65532 and its final index is its upper left
    // corner, 65532 + 2 = 65534, which still fits in sixteen bits.
    EXPECT_EQ(render->getIndices().back(), 65534);
    EXPECT_NE(output.find("16390"), std::string::npos) << output;
    // The first and the last match being at the same place means one occurrence. The check before
    // it is needed, since two failed searches would also compare equal.
    EXPECT_EQ(output.find("16390"), output.rfind("16390")) << "logged once";
    renderer_->clean();
}

// Frames draw from GPU buffers made once for the quota: later frames send the live vertices
// (and nothing else) into the same buffers and draw them with one call.
TEST_F(QuadRenderTest, BuffersAreMadeOnceAndEachFrameSendsTheLiveVertices) {
    // Turned on before the first draw, because that is when the render makes its buffers. It goes
    // off again straight after, yet these two buffers keep their copies for the comparisons at the
    // end.
    VertexBuffer::enableShadowCopy(true);  // the bytes each buffer received, to compare
    IndexBuffer::enableShadowCopy(true);
    attachGLView();
    Scene* scene = runScene();
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* top = technique(render, 10.0f, Vec4(1, 1, 1, 1), &emitter, 10);
    scene->addChild(top);
    auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
    tech->forceEmission(emitter, 3);
    renderer_->clear();
    renderScene(scene);
    VertexBuffer::enableShadowCopy(false);
    IndexBuffer::enableShadowCopy(false);
    const VertexBuffer* vertexBuffer = render->getVertexBuffer();
    const IndexBuffer* indexBuffer = render->getIndexBuffer();
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    EXPECT_EQ(vertexBuffer->getVertexNumber(), 40);  // 4 per particle of the quota
    EXPECT_EQ(indexBuffer->getIndexNumber(), 60);
    EXPECT_EQ(render->getMeshCommand()->getVertexBuffer(), vertexBuffer->getVBO());
    EXPECT_EQ(render->getMeshCommand()->getIndexBuffer(), indexBuffer->getVBO());

    // Now five particles live: 20 vertices and 30 indices, up from 12 and 18, still well inside
    // the buffers made for ten.
    tech->forceEmission(emitter, 2);
    for (int frame = 0; frame < 2; ++frame) {
        renderer_->clear();
        // Counts restart in each frame, so the upload of the indices in frame 0 is not charged to
        // frame 1, where the count stays at 30 and only vertices are sent.
        gl::resetCallCounts();
        const long batches = renderer_->getDrawnBatches();
        renderScene(scene);
        EXPECT_EQ(gl::callCount(gl::Function::bufferData), 0u) << "no buffer is made again";
        EXPECT_EQ(renderer_->getDrawnBatches() - batches, 1);
        // The vertices every frame; the indices only when more of them are drawn than before.
        EXPECT_EQ(gl::callCount(gl::Function::bufferSubData), frame == 0 ? 2u : 1u) << "frame " << frame;
    }
    EXPECT_EQ(render->getVertexBuffer(), vertexBuffer);
    EXPECT_EQ(render->getMeshCommand()->getIndexCount(), 30);
    ASSERT_EQ(render->getVertices().size(), 20u);
    // Only the first 20 of the 40 vertices are compared, as the rest of the buffer belongs to
    // particles that are not alive.
    EXPECT_EQ(std::memcmp(vertexBuffer->getShadowCopy().data(), render->getVertices().data(),
                          20 * sizeof(VertexInfo)),
              0);
    EXPECT_EQ(std::memcmp(indexBuffer->getShadowCopy().data(), render->getIndices().data(), 30 * 2), 0);
}

// The render's state block reaches the draw: two overlapping billboards of one render, a red
// one 50 units nearer the camera drawn first and a green one behind it drawn second.
TEST_F(QuadRenderTest, TheStateBlockDecidesDepthBlendAndCullingOfTheDraw) {
    struct Case {
        const char* what;
        std::function<void(PUParticle3DQuadRender*, PUParticleSystem3D*)> setUp;
        uint32_t centre;
    };
    // Colours are packed as red, green, blue, alpha. Without depth writing the later green quad
    // covers the nearer red one; with it green fails the depth test; added together they give
    // yellow.
    const Case cases[] = {
        {"no depth writing: drawn in pool order", [](auto*, auto*) {}, 0x00FF00FF},
        {"depth writing: the far one is hidden", [](auto* r, auto*) { r->setDepthWrite(true); }, 0xFF0000FF},
        {"additive blending", [](auto*, auto* t) { t->setBlendFunc(BlendFunc::ADDITIVE); }, 0xFFFF00FF},
        {"mirrored quads facing away, culling off",
         [](auto* r, auto*) {
             r->setType(PUParticle3DQuadRender::PERPENDICULAR_COMMON);
             // With the up vector along y, the quad's right axis is up x direction = (0, 1, 0) x
             // (0, 0, -1) = (-1, 0, 0), so from the camera the corners run clockwise and the quad
             // shows its back.
             r->setCommonDirection(Vec3(0.0f, 0.0f, -1.0f));
         },
         0x00FF00FF},
        {"mirrored quads facing away, culling on",
         [](auto* r, auto*) {
             r->setType(PUParticle3DQuadRender::PERPENDICULAR_COMMON);
             r->setCommonDirection(Vec3(0.0f, 0.0f, -1.0f));
             // Must follow setType, which switches culling off for this type and would undo it.
             // Both quads are then culled and the black background remains.
             r->getStateBlock()->setCullFace(true);
         },
         0x000000FF},
    };
    attachGLView();
    Scene* scene = runScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* top = technique(render, 40.0f, Vec4(1, 1, 1, 1), &emitter, 4);
        scene->addChild(top);
        auto* tech = static_cast<PUParticleSystem3D*>(top->getChildren().at(0));
        tech->forceEmission(emitter, 2);
        const float depths[2] = {50.0f, -50.0f};
        const Vec4 colours[2] = {Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1)};
        int i = 0;
        // The pool holds exactly the two particles just forced out, which keeps i inside the
        // two-entry arrays. The walk goes in drawing order, so the first one becomes the near red
        // quad.
        for (Particle3D* particle : tech->getParticlePool().getActiveParticleList()) {
            particle->position = Vec3(128.0f, 128.0f, depths[i]);
            particle->colour = colours[i++];
        }
        // Runs after the helper has set up the technique and before the first draw, so the case's
        // settings are the last ones applied.
        c.setUp(render, tech);
        renderer_->clear();
        renderScene(scene);
        EXPECT_PIXEL_NEAR(pixel(128, 128), c.centre, 2);
        // Each case leaves the scene before the next is added; otherwise its quads would be drawn
        // at the same spot and mix into the next pixel.
        top->removeFromParent();
    }
}

// A red untextured billboard and a textured one from the lower-right cell of a 2 x 2 atlas
// whose upper half is green and lower half blue (PNG rows run top down).
TEST_F(QuadRenderTest, BillboardsAreDrawnWhereTheirParticlesAre) {
    putPng("atlas.png", 8, 8, [](int x, int y) {
        if (x < 4)
            return 0xFFFFFFFFu;  // the left column of cells, never drawn
        // Rows 0 to 3 are the upper right cell, in magenta, so picking the wrong row of cells
        // shows up as a colour that no check expects. Rows 4 and 5 are the green half of the
        // wanted cell, 6 and 7 the blue.
        return y < 4 ? 0xFF00FFFFu : (y < 6 ? 0x00FF00FFu : 0x0000FFFFu);
    });
    attachGLView();
    Scene* scene = runScene();

    PUPointEmitter* redEmitter = nullptr;
    PUParticleSystem3D* red =
        technique(PUParticle3DQuadRender::create(), 20.0f, Vec4(1, 0, 0, 1), &redEmitter);
    red->setPosition(64.0f, 64.0f);
    scene->addChild(red);
    static_cast<PUParticleSystem3D*>(red->getChildren().at(0))->forceEmission(redEmitter, 1);

    PUParticle3DQuadRender* atlasRender = PUParticle3DQuadRender::create("atlas.png");
    ASSERT_NE(atlasRender->getTexture(), nullptr);
    atlasRender->setTextureCoordsRows(2);
    atlasRender->setTextureCoordsColumns(2);
    PUPointEmitter* atlasEmitter = nullptr;
    PUParticleSystem3D* atlas = technique(atlasRender, 40.0f, Vec4(1, 1, 1, 1), &atlasEmitter);
    // Cell 3 is the lower right one. It is set before the emission because the emitter hands the
    // index to each particle it makes.
    atlasEmitter->setParticleTextureCoords(3);
    atlas->setPosition(160.0f, 160.0f);
    scene->addChild(atlas);
    auto* atlasTech = static_cast<PUParticleSystem3D*>(atlas->getChildren().at(0));
    atlasTech->forceEmission(atlasEmitter, 1);

    // A purged cache must not take the texture from under the render.
    Director::getInstance()->getTextureCache()->removeAllTextures();
    renderer_->clear();
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(56, 72), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(50, 64), 0x000000FF, 2);    // outside the 20 x 20 quad
    // The quad covers 140 to 180. Height 172 lies 0.8 of the way up, which is 0.8 texels below the
    // top of the cell, in row 4; 148 falls in row 7. Both are far enough from the border between
    // green and blue that filtering cannot blend them.
    EXPECT_PIXEL_NEAR(pixel(160, 172), 0x00FF00FF, 2);  // upper half of the cell: green
    EXPECT_PIXEL_NEAR(pixel(160, 148), 0x0000FFFF, 2);  // lower half: blue
    EXPECT_PIXEL_NEAR(pixel(100, 100), 0x000000FF, 2);
}

// An effect loaded from its script: the material beside the script names the texture, the
// renderer block makes the billboards and the emitter fills them in.
TEST_F(QuadRenderTest, AScriptedEffectDrawsTexturedBillboards) {
    // The script, its material and the texture lie in sibling folders, and the script names only
    // the material, so the load has to find the other two by itself.
    putPng("fx/textures/glow.png", 4, 4, [](int, int) { return 0x00FF00FFu; });
    put("fx/materials/glow.material",
        "material Glow\n{\n technique\n {\n  pass\n  {\n   scene_blend alpha_blend\n"
        "   texture_unit\n   {\n    texture glow.png\n   }\n  }\n }\n}\n");
    const std::string script = put("fx/scripts/glow.pu",
                                   "system Glow\n{\n  technique\n  {\n    visual_particle_quota 8\n"
                                   "    material Glow\n    renderer Billboard\n    {\n"
                                   "      billboard_type point\n    }\n    emitter Point\n    {\n"
                                   "      emission_rate 50\n      velocity 0\n      time_to_live 10\n"
                                   "      all_particle_dimensions 30\n    }\n  }\n}\n");
    attachGLView();
    Scene* scene = runScene();
    PUParticleSystem3D* effect = PUParticleSystem3D::create(script);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->getChildrenCount(), 1);
    auto* tech = static_cast<PUParticleSystem3D*>(effect->getChildren().at(0));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(tech->getRender());
    ASSERT_NE(render, nullptr);
    // The material gives a bare file name; the render ends up with the full path in the textures
    // folder.
    EXPECT_EQ(render->getTextureFile(), root_ + "/fx/textures/glow.png");
    ASSERT_NE(render->getTexture(), nullptr);
    // The blend mode comes from the material's scene_blend line and ends up on the technique, not
    // only on the render.
    EXPECT_EQ(tech->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));

    effect->setPosition(128.0f, 96.0f);
    scene->addChild(effect);
    effect->startParticleSystem();
    // A tenth of a second at 50 particles per second gives a handful. With no velocity they stack
    // on one spot, so their exact number does not change the pixels.
    tech->update(0.1f);
    EXPECT_GT(tech->getAliveParticleCount(), 0);
    renderer_->clear();
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(128, 96), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(140, 106), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(128, 120), 0x000000FF, 2);  // outside the 30 x 30 quad
    // Loaded materials and the list of folders already read outlive the effect, so both are reset
    // to keep them from later tests.
    PUMaterialCache::Instance()->reset();
    PUParticleSystem3D::resetLoadedMaterialFolders();
}

TEST_F(QuadRenderTest, RendererBlocksPickTheirRenderByTypeWord) {
    const std::string path = put("fx/scripts/renders.pu", R"(system R
{
    technique
    {
        renderer Box
        {
        }
        renderer Sphere
        {
        }
    }
    technique
    {
        renderer RibbonTrail
        {
            ribbontrail_initial_colour 1 0 0
            ribbontrail_colour_change 1 0 0 1
        }
    }
    technique
    {
        renderer Light
        {
        }
    }
    technique
    {
        renderer Billboard
        {
            texture_coords_rows 0
            texture_coords_columns 3
        }
    }
}
)");
    attachGLView();
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    // Stops the test if a technique is lost, since the lookups below go by position.
    ASSERT_EQ(system->getChildrenCount(), 4);
    // This local lambda hides the fixture's helper of the same name for the rest of the test.
    auto technique = [&](int i) { return static_cast<PUParticleSystem3D*>(system->getChildren().at(i)); };
    EXPECT_NE(dynamic_cast<PUSphereRender*>(technique(0)->getRender()), nullptr);  // the last wins
    auto* ribbon = dynamic_cast<PURibbonTrailRender*>(technique(1)->getRender());
    ASSERT_NE(ribbon, nullptr);
    // A colour needs four numbers: three pass the check but leave the default white.
    EXPECT_EQ(ribbon->getInitialColour(), Vec4(1, 1, 1, 1));
    EXPECT_EQ(ribbon->getColourChange(), Vec4(1, 0, 0, 1));
    // A Light block yields no render, and the technique around it is still created.
    EXPECT_EQ(technique(2)->getRender(), nullptr);
    auto* quad = dynamic_cast<PUParticle3DQuadRender*>(technique(3)->getRender());
    ASSERT_NE(quad, nullptr);
    // A zero row count in a script is refused just as in a direct call, so the default of 1 stays,
    // while the column line after it still takes effect.
    EXPECT_EQ(quad->getTextureCoordsRows(), 1);
    EXPECT_EQ(quad->getTextureCoordsColumns(), 3);
}

}  // namespace
}  // namespace engine::testing
