// Particle effects placed by layouts (the particle node reader through the converter and the
// loader) and the authored effects of the bundle, drawn on the shared GL fixture and stepped by
// the director's frame loop on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../layouts/LayoutTestSupport.h"
#include "engine/3d/Node3DReaders.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PURender.h"
#include "engine/particles3d/Particle3DReader.h"
#include "engine/particles3d/ParticleRandom.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

// Effects are made from script files through the script layer.
[[maybe_unused]] const bool kLayoutScripts = (registerPUScriptLayer(), true);

// A green point-billboard effect, 30 units wide, whose still particles stay where they are
// emitted; its material and texture sit beside the script's folder.
constexpr const char* kGlowMaterial =
    "material LayoutGlow\n{\n technique\n {\n  pass\n  {\n   scene_blend alpha_blend\n"
    "   texture_unit\n   {\n    texture glow.png\n   }\n  }\n }\n}\n";
constexpr const char* kGlowScript =
    "system LayoutGlow\n{\n  technique\n  {\n    visual_particle_quota 8\n    material LayoutGlow\n"
    "    renderer Billboard\n    {\n      billboard_type point\n    }\n    emitter Point\n    {\n"
    "      emission_rate 50\n      velocity 0\n      time_to_live 10\n      all_particle_dimensions 30\n"
    "    }\n  }\n}\n";

class ParticleLayoutTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        std::srand(11);
        particleRandomEngine().seed(11);
        CSLoader::getInstance();
        authoring::register3DLayoutReaders();
        authoring::registerParticle3DLayoutReader();
        Director::getInstance()->setClock([this] { return now_; });
        Director::getInstance()->startAnimation();
        putPng("fx/textures/glow.png", 4, 4, [](int, int) { return 0x00FF00FFu; });
        put("fx/materials/glow.material", kGlowMaterial);
        put("fx/scripts/glow.pu", kGlowScript);
    }
    void TearDown() override {
        if (!root_.empty()) {
            drainPool();
            CSLoader::destroyInstance();
            PUMaterialCache::Instance()->reset();
            PUParticleSystem3D::resetLoadedMaterialFolders();
        }
        SpriteFilesTest::TearDown();
    }

    // A layout whose root node holds one particle node with the given attributes and children.
    static std::string particleLayout(const std::string& attributes, const std::string& children) {
        return layoutDocument(
            "<ObjectData ctype=\"NodeObjectData\" Name=\"root\"><Children>"
            "<AbstractNodeData ctype=\"Particle3DObjectData\" " +
            attributes + ">" + children + "</AbstractNodeData></Children></ObjectData>");
    }
    static std::string placedAt(const std::string& fileData) {
        return R"(<Position3D X="128" Y="96" Z="0"/><Scale3D X="1" Y="1" Z="1"/>)" + fileData;
    }
    // The loaded layout's particle node, or null.
    PUParticleSystem3D* loadEffect(const std::string& document, Node** rootOut = nullptr) {
        const std::vector<uint8_t> bytes = convertLayout(document);
        Node* root =
            CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), nullptr, "fx.csb");
        if (rootOut)
            *rootOut = root;
        if (!root || root->getChildrenCount() != 1)
            return nullptr;
        return dynamic_cast<PUParticleSystem3D*>(root->getChildren().at(0));
    }
    // One frame of the director's loop, `seconds` after the last one.
    void frame(double seconds) {
        now_ += seconds;
        Director::getInstance()->mainLoop();
    }
    // Every other pixel of the frame buffer within `radius` of (x, y) whose colour is not the
    // black background (the background's alpha does not matter).
    int litPixelsAround(int x, int y, int radius) const {
        int lit = 0;
        for (int py = y - radius; py <= y + radius; py += 2)
            for (int px = x - radius; px <= x + radius; px += 2)
                if (px >= 0 && py >= 0 && px < kWidth && py < kHeight &&
                    !test::colorsNear(pixel(px, py) | 0xFFu, 0x000000FF, 8))
                    ++lit;
        return lit;
    }

    double now_ = 50.0;
};

TEST_F(ParticleLayoutTest, ALayoutEffectStartsWithItsPlacementAndDrawsFromItsScript) {
    attachGLView();
    Scene* scene = runScene();
    Node* root = nullptr;
    PUParticleSystem3D* effect = loadEffect(
        particleLayout(R"(Name="glow")", placedAt(R"(<FileData Type="Normal" Path="fx/scripts/glow.pu"/>)")),
        &root);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getName(), "glow");
    EXPECT_EQ(effect->getPosition3D(), Vec3(128, 96, 0));
    EXPECT_EQ(effect->getState(), ParticleSystem3D::State::RUNNING)
        << "started before the loader hands it over";
    ASSERT_EQ(effect->getChildrenCount(), 1);
    auto* tech = static_cast<PUParticleSystem3D*>(effect->getChildren().at(0));
    auto* render = dynamic_cast<PUParticle3DQuadRender*>(tech->getRender());
    ASSERT_NE(render, nullptr);
    ASSERT_NE(render->getTexture(), nullptr);
    EXPECT_EQ(tech->getAliveParticleCount(), 0) << "updates begin only in a running scene";

    scene->addChild(root);
    frame(0.0);  // the first frame has no time: the techniques prepare
    frame(0.1);
    EXPECT_GT(tech->getAliveParticleCount(), 0);
    EXPECT_PIXEL_NEAR(pixel(128, 96), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(140, 106), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(128, 120), 0x00000000, 2);  // outside the 30 x 30 billboard: clear
}

// Script paths a layout may not use, missing or broken scripts and malformed options: each
// gives a clear log line (or none where nothing is wrong) and never a crash; the node still
// loads as an empty started effect with the layout's placement, so the rest of the layout stays.
TEST_F(ParticleLayoutTest, RefusedOrMissingScriptsLeaveAnEmptyStartedEffect) {
    put("fx/scripts/broken.pu", "system {{{ technique\n}} emitter \"\n");
    struct Case {
        std::string fileData;
        int techniques;
        const char* logged;  // a part of the log, or null when nothing is logged by the reader
    };
    const std::string outside = root_ + "/fx/scripts/glow.pu";  // exists, but absolute
    const Case cases[] = {
        {R"(<FileData Path="fx/scripts/glow.pu"/>)", 1, nullptr},
        {"", 0, nullptr},
        {R"(<FileData Path="fx/scripts/missing.pu"/>)", 0, "\"fx/scripts/missing.pu\" not found"},
        {"<FileData Path=\"" + outside + "\"/>", 0, "climbs out"},
        {R"(<FileData Path="../fx/scripts/glow.pu"/>)", 0, "climbs out"},
        {R"(<FileData Path="fx/../fx/scripts/glow.pu"/>)", 0, "climbs out"},
        {R"(<FileData Path="fx\..\..\etc\passwd"/>)", 0, "climbs out"},
        {R"(<FileData Path="fx/scripts/broken.pu"/>)", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileData);
        ::testing::internal::CaptureStdout();
        PUParticleSystem3D* effect = loadEffect(particleLayout("", placedAt(c.fileData)));
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->getState(), ParticleSystem3D::State::RUNNING);
        EXPECT_EQ(effect->getPosition3D(), Vec3(128, 96, 0));
        EXPECT_EQ(effect->getChildrenCount(), c.techniques);
        if (c.logged) {
            EXPECT_NE(output.find("Particle3DReader: "), std::string::npos) << output;
            EXPECT_NE(output.find(c.logged), std::string::npos) << output;
        } else {
            EXPECT_EQ(output.find("Particle3DReader"), std::string::npos) << output;
        }
        drainPool();
    }

    // An options table whose script reference points outside the buffer is refused whole by the
    // loader before any node is built.
    flatbuffers::FlatBufferBuilder builder;
    const auto start = builder.StartTable();
    builder.AddElement<uint32_t>(authoring::Particle3DOptionsTable::VT_FILEDATA, 0x7FFFFF00u, 0u);
    const flatbuffers::Offset<authoring::OptionsData> bad(builder.EndTable(start));
    auto holder = authoring::CreateOptionsTable(builder, bad);
    auto tree = authoring::CreateNodeTreeTableDirect(builder, "Particle3D", nullptr, holder);
    builder.Finish(authoring::CreateLayoutFileTable(builder, 0, 0, 0, tree));
    ::testing::internal::CaptureStdout();
    Node* node = CSLoader::getInstance()->createNodeFromBytes(builder.GetBufferPointer(), builder.GetSize(),
                                                              nullptr, "bad.csb");
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(node, nullptr);
    EXPECT_NE(output.find("\"Particle3D\" node are malformed"), std::string::npos) << output;

    // The reader called without any table still answers an empty started effect.
    auto* bare = dynamic_cast<PUParticleSystem3D*>(
        authoring::Particle3DReader::getInstance()->createNodeWithFlatBuffers(nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getState(), ParticleSystem3D::State::RUNNING);
}

TEST_F(ParticleLayoutTest, OptionsKeepTheLastScriptPathAndType) {
    struct Case {
        const char* children;
        const char* path;
        int type;
    };
    const Case cases[] = {
        {R"(<FileData Path="a.pu"/>)", "a.pu", 0},
        {R"(<FileData Type="Normal" Path="a.pu"/>)", "a.pu", 1},
        {R"(<FileData Type="Normal" Path="a.pu"/><FileData Type="Default"/>)", "a.pu", 0},
        {R"(<FileData Path="a.pu"/><FileData Path="b.pu" Type="Other"/><FileData/>)", "b.pu", 0},
        {R"(<FileData Type="Normal" Path="a.pu" Path2="c.pu"/><Other Path="d.pu"/>)", "a.pu", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        const auto bytes = convertLayout(layoutDocument(
            std::string("<ObjectData ctype=\"Particle3DObjectData\">") + c.children + "</ObjectData>"));
        const auto* options = rootOptions<authoring::Particle3DOptionsTable>(bytes);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->fileData(), nullptr);
        EXPECT_EQ(options->fileData()->path()->str(), c.path);
        EXPECT_EQ(options->fileData()->plistFile()->str(), "");
        EXPECT_EQ(options->fileData()->resourceType(), c.type);
        EXPECT_NE(options->node3DOption(), nullptr);
    }
}

// The bundle's own effects load through the script services with their generated textures,
// emit, and light pixels after a few frames.
TEST_F(ParticleLayoutTest, TheAuthoredFireAndSparkleEffectsDraw) {
#ifndef VELMORA_HAVE_EFFECTS
    GTEST_SKIP() << "the bundle's effects are not built in this configuration";
#else
    attachGLView();
    Scene* scene = runScene();
    const std::string effects = std::string(VELMORA_BUNDLE_DIR) + "/effects";
    for (const char* name : {"fire", "sparkle"}) {
        SCOPED_TRACE(name);
        PUParticleSystem3D* effect = PUParticleSystem3D::create(effects + "/scripts/" + name + ".pu");
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->getChildrenCount(), 1);
        auto* tech = static_cast<PUParticleSystem3D*>(effect->getChildren().at(0));
        auto* render = dynamic_cast<PUParticle3DQuadRender*>(tech->getRender());
        ASSERT_NE(render, nullptr);
        ASSERT_NE(render->getTexture(), nullptr) << render->getTextureFile();
        EXPECT_EQ(render->getTextureFile().rfind(effects + "/textures/", 0), 0u) << render->getTextureFile();
        EXPECT_EQ(tech->getBlendFunc().dst, static_cast<GLenum>(GL_ONE)) << "added onto the background";

        effect->setPosition(128.0f, 110.0f);
        scene->addChild(effect);
        effect->startParticleSystem();
        frame(0.0);
        for (int i = 0; i < 6; ++i)
            frame(1.0 / 30.0);
        EXPECT_GT(tech->getAliveParticleCount(), 3);
        EXPECT_GT(litPixelsAround(128, 120, 40), 20);
        EXPECT_EQ(litPixelsAround(20, 240, 12), 0) << "far from the effect the background stays";
        scene->removeChild(effect, true);
    }
#endif
}

}  // namespace
}  // namespace engine::testing
