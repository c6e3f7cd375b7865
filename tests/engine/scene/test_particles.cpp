// 2D particle systems: the 16-bit generator, particle plists (rates, modes, textures from files
// and embedded data), emission and life over a fixed time step, quads, resizing, auto removal,
// and particles drawn and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "SpriteSheetFixture.h"
#include "engine/core/Scheduler.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"

namespace engine::testing {
namespace {

class ParticleTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        std::srand(7);
    }
    // A particle plist whose root dictionary holds inner.
    std::string putParticles(const std::string& name, const std::string& inner) {
        return put(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + inner +
                             "</dict></plist>\n");
    }
    // Particles of one colour component that stay where they are born: no movement, no variance, emitting for
    // duration seconds (-1: forever).
    static std::string stillParticles(int total, double life, double size, const std::string& extra = "",
                                      double duration = -1, const std::string& colour = "Red",
                                      int emitter = 0) {
        return key("maxParticles", integer(total)) + key("particleLifespan", num(life)) +
               key("duration", num(duration)) + key("emitterType", integer(emitter)) +
               key("startParticleSize", num(size)) + key("finishParticleSize", num(-1)) +
               key("startColor" + colour, num(1)) + key("startColorAlpha", num(1)) +
               key("finishColor" + colour, num(1)) + key("finishColorAlpha", num(1)) +
               key("blendFuncSource", integer(1)) + key("blendFuncDestination", integer(771)) + extra;
    }
};

TEST_F(ParticleTest, GeneratorGivesTheSixteenBitSequence) {
    uint16_t state = 0;
    EXPECT_EQ(ParticleSystem::nextRandom(&state), -0.99993896484375f);
    EXPECT_EQ(ParticleSystem::nextRandom(&state), -0.9371337890625f);
    for (int i = 0; i < 1000; ++i) {
        const float r = ParticleSystem::nextRandom(&state);
        ASSERT_GE(r, -1.0f);
        ASSERT_LT(r, 1.0f);
    }
}

// Total and life from the file give the rate; a zero life or total gives rate 0 (never NaN or
// infinity) and totals beyond what 16-bit indices address are capped.
TEST_F(ParticleTest, RateComesFromTotalAndLife) {
    struct Case {
        int total;
        double life;
        int expectedTotal;
        float expectedRate;
    };
    const Case cases[] = {{10, 2, 10, 5.0f},
                          {10, 0, 10, 0.0f},
                          {0, 0, 0, 0.0f},
                          {0, 2, 0, 0.0f},
                          {100000, 1, ParticleSystem::kMaxParticles, float(ParticleSystem::kMaxParticles)},
                          {-5, 1, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "total " << c.total << " life " << c.life);
        putParticles("p.plist", stillParticles(c.total, c.life, 4));
        ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), c.expectedTotal);
        EXPECT_EQ(system->getEmissionRate(), c.expectedRate);
        for (int i = 0; i < 4; ++i)
            system->update(0.5f);
        EXPECT_LE(system->getParticleCount(), c.expectedTotal);
        const ParticleArrays& p = system->getParticles();
        for (int i = 0; i < system->getParticleCount(); ++i) {
            EXPECT_TRUE(std::isfinite(p.deltaColorR[i]) && std::isfinite(p.deltaSize[i]));
        }
    }
}

TEST_F(ParticleTest, PlistsSetModesAndRefuseUnknownEmitters) {
    putParticles("radius.plist", key("maxParticles", integer(5)) + key("configName", str("ring")) +
                                     key("emitterType", integer(1)) + key("maxRadius", num(12.7)) +
                                     key("minRadius", num(-1)) + key("rotatePerSecond", num(90.9)) +
                                     key("blendFuncSource", num(770.0)) +
                                     key("blendFuncDestination", integer(1)) +
                                     key("yCoordFlipped", integer(-1)));
    ParticleSystemQuad* ring = ParticleSystemQuad::create("radius.plist");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(ring->getStartRadius(), 12.0f);  // whole numbers when a config name is present
    EXPECT_EQ(ring->getEndRadius(), -1.0f);
    EXPECT_EQ(ring->getRotatePerSecond(), 90.0f);
    EXPECT_TRUE(ring->isBlendAdditive());
    EXPECT_EQ(ring->getYCoordFlipped(), -1);
    EXPECT_EQ(ring->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 5>");

    putParticles("gravity.plist", stillParticles(5, 1, 4));
    ParticleSystemQuad* plain = ParticleSystemQuad::create("gravity.plist");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getYCoordFlipped(), 1);
    EXPECT_EQ(plain->getTexture(), nullptr);  // no texture is valid

    putParticles("odd.plist", key("maxParticles", integer(5)) + key("emitterType", integer(2)));
    EXPECT_EQ(ParticleSystemQuad::create("odd.plist"), nullptr);
    EXPECT_NE(ParticleSystemQuad::create("missing.plist"), nullptr);  // an empty system
}

TEST_F(ParticleTest, DurationStopsEmissionAndResetKillsLiveParticles) {
    putParticles("p.plist", stillParticles(10, 2, 4, "", 2));
    ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
    ASSERT_NE(system, nullptr);
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 2);  // 5 per second
    for (int i = 0; i < 3; ++i)
        system->update(0.5f);
    EXPECT_TRUE(system->isActive());
    system->update(0.5f);  // elapsed 2.5 > 2
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 2.0f);
    const int live = system->getParticleCount();
    EXPECT_GT(live, 0);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), live);  // no new ones, the old ones live on

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleTest, QuadCornersFollowSizeAndRotationAndUvsTheTexture) {
    putPng("strip.png", 64, 32, [](int, int) { return 0xFFFFFFFFu; });
    putParticles("p.plist", stillParticles(2, 10, 10, key("textureFileName", str("strip.png"))));
    ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setEmissionRate(0);
    system->addParticles(1);
    system->setStartSpin(90);
    system->setEndSpin(90);
    system->addParticles(1);
    system->update(0.0f);
    const VertexQuad* q = system->getQuads();
    const float kTol = 1e-4f;
    EXPECT_NEAR(q[0].bl.vertices.x, -5, kTol);
    EXPECT_NEAR(q[0].bl.vertices.y, -5, kTol);
    EXPECT_NEAR(q[0].br.vertices.x, 5, kTol);
    EXPECT_NEAR(q[0].br.vertices.y, -5, kTol);
    EXPECT_NEAR(q[0].tr.vertices.x, 5, kTol);
    EXPECT_NEAR(q[0].tr.vertices.y, 5, kTol);
    EXPECT_NEAR(q[0].tl.vertices.x, -5, kTol);
    EXPECT_NEAR(q[0].tl.vertices.y, 5, kTol);
    EXPECT_NEAR(q[1].bl.vertices.x, -5, kTol);  // turned 90 degrees
    EXPECT_NEAR(q[1].bl.vertices.y, 5, kTol);
    EXPECT_EQ(q[0].bl.colors, Color4B(255, 0, 0, 255));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(q[i].bl.texCoords.u, 0.0f);
        EXPECT_EQ(q[i].bl.texCoords.v, 1.0f);
        EXPECT_EQ(q[i].br.texCoords.u, 1.0f);
        EXPECT_EQ(q[i].br.texCoords.v, 1.0f);
        EXPECT_EQ(q[i].tl.texCoords.u, 0.0f);
        EXPECT_EQ(q[i].tl.texCoords.v, 0.0f);
        EXPECT_EQ(q[i].tr.texCoords.u, 1.0f);
        EXPECT_EQ(q[i].tr.texCoords.v, 0.0f);
    }
}

// Where the quads of still particles land after the system and its parent moved: free particles
// stay where they were born in the world, relative ones stay with the parent, grouped ones go
// with the system.
TEST_F(ParticleTest, PositionTypesDecideWhatTheParticlesFollow) {
    putParticles("p.plist", stillParticles(1, 10, 10));
    struct Case {
        ParticleSystem::PositionType type;
        float centreX;  // in the system's space
    };
    const Case cases[] = {
        {ParticleSystem::PositionType::FREE, -120},     // born at world 110, the system is now at 230
        {ParticleSystem::PositionType::RELATIVE, -20},  // born at parent + 10, the system is at parent + 30
        {ParticleSystem::PositionType::GROUPED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        parent->setPosition(Vec2(100, 50));
        ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
        ASSERT_NE(system, nullptr);
        parent->addChild(system);
        system->setPosition(Vec2(10, 0));
        system->setPositionType(c.type);
        system->setEmissionRate(0);
        system->addParticles(1);
        system->setPosition(Vec2(30, 0));
        parent->setPosition(Vec2(200, 50));
        system->update(0.0f);
        const VertexQuad& q = system->getQuads()[0];
        EXPECT_NEAR(q.bl.vertices.x, c.centreX - 5, 1e-3f);
        EXPECT_NEAR(q.bl.vertices.y, -5, 1e-3f);
        EXPECT_NEAR(q.tr.vertices.x, c.centreX + 5, 1e-3f);
    }
}

// Half-transparent red: premultiplied colours when opacity modifies the colour, plain otherwise;
// blending off additive goes back to the blend the texture needs.
TEST_F(ParticleTest, PremultipliedColoursAndBlendingOffAdditive) {
    putPng("dot.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    putParticles("p.plist", stillParticles(1, 10, 10, key("textureFileName", str("dot.png"))));
    for (bool premultiply : {false, true}) {
        SCOPED_TRACE(premultiply);
        ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
        ASSERT_NE(system, nullptr);
        system->setOpacityModifyRGB(premultiply);
        system->setStartColor(Color4F(1, 0, 0, 0.5f));
        system->setEndColor(Color4F(1, 0, 0, 0.5f));
        system->setEmissionRate(0);
        system->addParticles(1);
        system->update(0.0f);
        EXPECT_EQ(system->getQuads()[0].tl.colors,
                  premultiply ? Color4B(127, 0, 0, 127) : Color4B(255, 0, 0, 127));
    }

    ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    system->setBlendAdditive(false);
    EXPECT_FALSE(system->isBlendAdditive());
    const GLenum expectedSource = system->getTexture()->hasPremultipliedAlpha() ? GL_ONE : GL_SRC_ALPHA;
    EXPECT_EQ(system->getBlendFunc().src, expectedSource);
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    system->setTexture(nullptr);
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc().src, static_cast<GLenum>(GL_ONE)) << "no texture: premultiplied blend";
}

// A system whose storage requests can be made to fail.
class StarvedParticles : public ParticleSystemQuad {
  public:
    bool starve = false;

  protected:
    void* allocateStorage(std::size_t bytes) override { return starve ? nullptr : mallocStorage(bytes); }
};

TEST_F(ParticleTest, ResizingGrowsOrKeepsStorageAndAFailedGrowthChangesNothing) {
    auto* system = new StarvedParticles();
    ASSERT_TRUE(system->initWithCapacity(4));
    system->setLife(2);
    system->addParticles(3);
    ASSERT_EQ(system->getParticleCount(), 3);

    system->starve = true;
    const VertexQuad* quads = system->getQuads();
    const float* ttl = system->getParticles().timeToLive;
    system->setTotalParticles(100);
    EXPECT_EQ(system->getAllocatedParticles(), 4);
    EXPECT_EQ(system->getTotalParticles(), 4);
    EXPECT_EQ(system->getParticleCount(), 3);
    EXPECT_EQ(system->getQuads(), quads);
    EXPECT_EQ(system->getParticles().timeToLive, ttl);
    EXPECT_FALSE(system->initWithCapacity(50));
    EXPECT_EQ(system->getAllocatedParticles(), 4);
    system->update(0.1f);  // still consistent: updates and writes its 3 quads
    EXPECT_EQ(system->getParticleCount(), 3);

    system->starve = false;
    system->setTotalParticles(2);  // shrinking keeps the storage, recomputes the rate, resets
    EXPECT_EQ(system->getAllocatedParticles(), 4);
    EXPECT_EQ(system->getEmissionRate(), 1.0f);
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    system->setTotalParticles(40000);  // growing reallocates, capped for 16-bit indices
    EXPECT_EQ(system->getAllocatedParticles(), ParticleSystem::kMaxParticles);
    EXPECT_EQ(system->getTotalParticles(), ParticleSystem::kMaxParticles);
    system->release();
}

TEST_F(ParticleTest, AutoRemovalKeepsTheSystemAliveUntilItsUpdateReturns) {
    Node* parent = Node::create();
    parent->retain();
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(2);
    parent->addChild(system);
    drainPool();  // the parent holds the only reference
    system->setAutoRemoveOnFinish(true);
    system->setLife(1);
    system->addParticles(1);
    system->update(2.0f);
    // Read after the update: freed memory here would be reported by the address sanitizer.
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    drainPool();
    parent->release();
}

// In a running scene the scheduler drives the system; the update that removes it comes from
// the scheduler's own loop.
TEST_F(ParticleTest, RunningSystemsAreUpdatedByTheSchedulerUntilTheyRemoveThemselves) {
    putParticles("p.plist", stillParticles(4, 1, 4, "", 0.5));
    Scene* scene = runScene();
    ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    scene->addChild(system);
    const auto children = scene->getChildrenCount();  // the system and the scene's camera
    drainPool();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 1);
    scheduler->update(0.5f);  // elapsed 0.75 > 0.5: emission stops
    EXPECT_FALSE(system->isActive());
    for (int i = 0; i < 8 && scene->getChildrenCount() == children; ++i)
        scheduler->update(0.25f);
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    drainPool();
}

// Gravity mode moves by speed and gravity, mirrored in x and y by a y flip of -1; radius mode
// turns particles around the emitter, keeping the radius when the end radius is -1.
TEST_F(ParticleTest, ParticlesMoveByTheirMode) {
    struct Case {
        const char* name;
        int emitter;
        std::string keys;
        Vec2 expected;
    };
    // Gravity: after 0.1 s the direction is (10, -2); one more second adds (0, -20) to it first.
    const Case cases[] = {
        {"gravity", 0, key("speed", num(10)) + key("gravityy", num(-20)), Vec2(10, -22)},
        {"flipped", 0, key("speed", num(10)) + key("gravityy", num(-20)) + key("yCoordFlipped", integer(-1)),
         Vec2(-10, 22)},
        {"radial at the origin", 0, key("radialAcceleration", num(8)), Vec2(0, 0)},
        {"radius", 1, key("maxRadius", num(10)) + key("minRadius", num(-1)) + key("rotatePerSecond", num(90)),
         Vec2(0, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 10 per second: one particle in the first 0.1 s, in slot 0 for the rest of the test.
        putParticles("p.plist", stillParticles(100, 10, 4, c.keys, -1, "Red", c.emitter));
        ParticleSystemQuad* system = ParticleSystemQuad::create("p.plist");
        ASSERT_NE(system, nullptr);
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        system->update(0.1f);  // born at (0, 0)
        ASSERT_EQ(system->getParticleCount(), 1);
        if (system->getEmitterMode() == ParticleSystem::Mode::GRAVITY) {
            // Measure one second of movement from where the first step left it.
            const Vec2 before(system->getParticles().posx[0], system->getParticles().posy[0]);
            system->update(1.0f);
            const Vec2 after(system->getParticles().posx[0], system->getParticles().posy[0]);
            EXPECT_NEAR(after.x - before.x, c.expected.x, 1e-3f);
            EXPECT_NEAR(after.y - before.y, c.expected.y, 1e-3f);
        } else {
            system->update(0.9f);  // one second in all: angle 90 degrees
            EXPECT_NEAR(system->getParticles().posx[0], c.expected.x, 1e-3f);
            EXPECT_NEAR(system->getParticles().posy[0], c.expected.y, 1e-3f);
            EXPECT_EQ(system->getParticles().radius[0], 10.0f);
        }
    }
}

TEST_F(ParticleTest, TexturesStayInsideTheResourceFolderOrComeFromEmbeddedData) {
    putSolidPng("spark.png", 8, 8);
    putSolidPng("fx/spark.png", 8, 8);
    putParticles("fx/near.plist",
                 stillParticles(1, 1, 4, key("textureFileName", str("/elsewhere/spark.png"))));
    ParticleSystemQuad* near = ParticleSystemQuad::create("fx/near.plist");
    ASSERT_NE(near, nullptr);
    EXPECT_NE(near->getTexture(), nullptr);  // the plist's folder, not /elsewhere

    // Each refusal is one line naming the file.
    for (const std::string& name :
         {root_ + "/spark.png", std::string("../spark.png"), std::string("fx/../spark.png")}) {
        SCOPED_TRACE(name);
        putParticles("escape.plist", stillParticles(1, 1, 4, key("textureFileName", str(name))));
        ::testing::internal::CaptureStdout();
        ParticleSystemQuad* escape = ParticleSystemQuad::create("escape.plist");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "ParticleSystem: texture path \"" + name + "\" in " + root_ +
                      "/escape.plist leaves its folder; not loaded\n");
        ASSERT_NE(escape, nullptr);
        EXPECT_EQ(escape->getTexture(), nullptr);
    }
    putParticles("missing.plist", stillParticles(1, 1, 4, key("textureFileName", str("gone.png"))));
    ::testing::internal::CaptureStdout();
    ParticleSystemQuad* missing = ParticleSystemQuad::create("missing.plist");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ParticleSystem: texture gone.png of " + root_ +
                  "/missing.plist not found; the system has no texture\n");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);

    const fixtures::Bytes png = fixtures::encodePng(2, 2, fixtures::Bytes(16, 255));
    putParticles("embedded.plist",
                 stillParticles(1, 1, 4,
                                key("textureFileName", str("gone.png")) +
                                    key("textureImageData", str(base64(deflate(png, true))))));
    ::testing::internal::CaptureStdout();
    ParticleSystemQuad* embedded = ParticleSystemQuad::create("embedded.plist");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "")
        << "a missing file with embedded data is no refusal";
    ASSERT_NE(embedded, nullptr);
    ASSERT_NE(embedded->getTexture(), nullptr);
    EXPECT_EQ(embedded->getTexture()->getPixelsWide(), 2);
    EXPECT_EQ(
        Director::getInstance()->getTextureCache()->getTextureForKey(root_ + "/embedded.plist" + "gone.png"),
        embedded->getTexture());

    putParticles("zlib.plist",
                 stillParticles(1, 1, 4, key("textureImageData", str(base64(deflate(png, false))))));
    EXPECT_NE(ParticleSystemQuad::create("zlib.plist"), nullptr);

    // Data that does not inflate, inflates beyond the cap, or is no image fails the load.
    const fixtures::Bytes bomb =
        deflate(fixtures::Bytes(ParticleSystem::kMaxEmbeddedImageBytes + 1024, 0), true);
    const std::pair<std::string, const char*> bad[] = {
        {"%%%%", "not base64"},
        {base64(png), "does not inflate, or inflates past the image limit"},
        {base64(bomb), "does not inflate, or inflates past the image limit"},
        {base64(deflate(fixtures::Bytes(100, 7), true)), "not an image"},
    };
    for (const auto& [data, why] : bad) {
        SCOPED_TRACE(why);
        putParticles("bad.plist", stillParticles(1, 1, 4, key("textureImageData", str(data))));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(ParticleSystemQuad::create("bad.plist"), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "ParticleSystem: embedded texture of " + root_ + "/bad.plist refused: " + why + "\n");
    }
}

TEST_F(ParticleTest, SystemWithoutLiveParticlesQueuesNothing) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(4);
    system->draw(renderer_.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 0u);
    system->setLife(1);
    system->addParticles(2);
    system->update(0.0f);
    system->draw(renderer_.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 1u);
    renderer_->clean();
}

// Two emitters stepped by a fixed 0.5 s: a still red one, and a blue one whose particles fly 40
// points per second to the right.
TEST_F(ParticleTest, EmittedParticlesAreDrawn) {
    putSolidPng("spark.png", 8, 8);
    putParticles("still.plist", stillParticles(4, 2, 16, key("textureFileName", str("spark.png"))));
    putParticles("moving.plist",
                 stillParticles(4, 2, 16, key("speed", num(40)) + key("textureFileName", str("spark.png")),
                                -1, "Blue"));
    attachGLView();
    Scene* scene = runScene();
    ParticleSystemQuad* still = ParticleSystemQuad::create("still.plist");
    ParticleSystemQuad* moving = ParticleSystemQuad::create("moving.plist");
    ASSERT_NE(still, nullptr);
    ASSERT_NE(moving, nullptr);
    still->setPosition(60, 60);
    moving->setPosition(60, 150);
    scene->addChild(still);
    scene->addChild(moving);
    still->update(0.5f);
    moving->update(0.5f);
    ASSERT_EQ(still->getParticleCount(), 1);
    ASSERT_EQ(moving->getParticleCount(), 1);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(60, 60), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(80, 150), 0x0000FFFF, 2);  // 40 x 0.5 to the right
    EXPECT_PIXEL_NEAR(pixel(60, 150), 0x00000000, 2);
    EXPECT_PIXEL_NEAR(pixel(60, 90), 0x00000000, 2);
}

}  // namespace
}  // namespace engine::testing
