// The model render on the shared GL context: one model node per particle, placed, scaled, turned
// and tinted by its particle and read back; node lists that follow the quota up to a cap; a model
// that does not load; and "Entity" renderer blocks of scripts with their mesh and texture paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParticleTestSupport.h"
#include "engine/3d/Sprite3D.h"
#include "engine/particles3d/PUModelRender.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PURendererTranslator.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

// Effects are made from script files through the script layer.
[[maybe_unused]] const bool kModelRenderScripts = (registerPUScriptLayer(), true);

// A flat 2 x 2 square about the model's origin in the z = 0 plane, with texture coordinates:
// its box has no depth, so a particle's depth cannot be matched by scaling.
const char* kSquareModel = R"({"version":"0.7","meshes":[
    {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
                   {"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"}],
     "vertices":[-1,-1,0,0,0, 1,-1,0,1,0, -1,1,0,0,1, 1,1,0,1,1],
     "parts":[{"id":"sq","indices":[0,1,2,2,1,3]}]}],
    "materials":[{"id":"m"}],
    "nodes":[{"id":"root","transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],
              "parts":[{"meshpartid":"sq","materialid":"m"}]}]})";

class ModelRenderTest : public SpriteFilesTest {
  protected:
    void SetUp() override {
        SpriteFilesTest::SetUp();
        if (IsSkipped())
            return;
        std::srand(11);
        particleRandomEngine().seed(11);
        ModelDataCache::getInstance()->removeAllModelData();
        put("models/square.c3t", kSquareModel);
    }
    void TearDown() override {
        if (!root_.empty()) {
            ModelDataCache::getInstance()->removeAllModelData();
            PUMaterialCache::Instance()->reset();
            PUParticleSystem3D::resetLoadedMaterialFolders();
        }
        SpriteFilesTest::TearDown();
    }

    // A started technique under a top-level system, drawn by render, whose point emitter makes
    // still particles of the given size on demand.
    PUParticleSystem3D* technique(PURender* render, unsigned int quota, float size) {
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        tech_ = PUParticleSystem3D::create();
        top->addChild(tech_);
        emitter_ = PUPointEmitter::create();
        emitter_->setDynVelocity(fixed(0.0f));
        emitter_->setDynEmissionRate(fixed(0.0f));
        emitter_->setDynParticleWidth(fixed(size));
        emitter_->setDynParticleHeight(fixed(size));
        emitter_->setDynParticleDepth(fixed(size));
        tech_->addEmitter(emitter_);
        tech_->setRender(render);
        tech_->setParticleQuota(quota);
        top->startParticleSystem();
        tech_->update(0.0f);
        return top;
    }
    // The active particles in pool order.
    std::vector<PUParticle3D*> particles() {
        std::vector<PUParticle3D*> out;
        for (Particle3D* p : tech_->getParticlePool().getActiveParticleList())
            out.push_back(static_cast<PUParticle3D*>(p));
        return out;
    }

    PUParticleSystem3D* tech_ = nullptr;
    PUPointEmitter* emitter_ = nullptr;
};

TEST_F(ModelRenderTest, ModelsAreDrawnAtTheirParticlesScaledTurnedAndTinted) {
    putSolidPng("models/yellow.png", 4, 4, 0xFFFF00FF);
    attachGLView();
    Scene* scene = runScene();
    // The camera looks far from the origin, where the model nodes' own boxes lie: nodes must be
    // judged visible where their particles are.
    Camera* camera = scene->getDefaultCamera();
    camera->setPosition3D(camera->getPosition3D() + Vec3(1000.0f, 0.0f, 0.0f));
    auto* render = PUParticle3DModelRender::create("models/square.c3t", "models/yellow.png");
    PUParticleSystem3D* top = technique(render, 4, 20.0f);
    scene->addChild(top);
    tech_->forceEmission(emitter_, 3);
    std::vector<PUParticle3D*> p = particles();
    ASSERT_EQ(p.size(), 3u);
    p[0]->position = Vec3(1064.0f, 64.0f, 0.0f);
    p[0]->colour = Vec4(1.0f, 0.0f, 0.0f, 1.0f);
    // Channels beyond 0 to 1 are held at the ends, not wrapped round.
    p[1]->position = Vec3(1180.0f, 150.0f, 0.0f);
    p[1]->colour = Vec4(-0.5f, 1.5f, 0.0f, 1.0f);
    p[1]->orientation = Quaternion(Vec3(0.0f, 0.0f, 1.0f), static_cast<float>(M_PI / 4));
    p[2]->position = Vec3(1064.0f, 190.0f, 0.0f);
    p[2]->colour = Vec4(1.0f, 1.0f, 1.0f, 1.0f);

    renderer_->clear();
    renderScene(scene);
    EXPECT_EQ(render->getSprites().size(), 4u);  // one node per particle of the quota
    EXPECT_EQ(render->getSpriteSize(), Vec3(2.0f, 2.0f, 0.0f));
    // Red square of 20 x 20 (the 2 x 2 model scaled by 10) about (64, 64).
    EXPECT_PIXEL_NEAR(pixel(64, 64), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(72, 56), 0xFF0000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(78, 64), 0x000000FF, 2);
    EXPECT_PIXEL_NEAR(pixel(64, 50), 0x000000FF, 2);
    // Green diamond about (180, 150): the square turned by 45 degrees reaches 14 along the axes
    // and no longer covers its old corners.
    EXPECT_PIXEL_NEAR(pixel(180, 150), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(192, 150), 0x00FF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(188, 158), 0x000000FF, 2);
    // The white particle shows the texture's yellow.
    EXPECT_PIXEL_NEAR(pixel(64, 190), 0xFFFF00FF, 2);
    EXPECT_PIXEL_NEAR(pixel(100, 120), 0x000000FF, 2);

    PURender* copy = render->clone();
    auto* model = dynamic_cast<PUParticle3DModelRender*>(copy);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getModelFile(), "models/square.c3t");
    EXPECT_EQ(model->getTextureFile(), "models/yellow.png");
    EXPECT_TRUE(model->isIgnoreParentRotation());
}

TEST_F(ModelRenderTest, NodesFollowTheQuotaUpToACapAndAMissingModelHidesTheRender) {
    attachGLView();
    Scene* scene = runScene();
    auto* render = PUParticle3DModelRender::create("models/square.c3t", "");
    PUParticleSystem3D* top = technique(render, 3, 10.0f);
    scene->addChild(top);
    tech_->forceEmission(emitter_, 3);
    ASSERT_EQ(particles().size(), 3u);
    // The quota lowered after the pool was filled: more live particles than nodes are drawn
    // with the nodes there are, never past the end of the list.
    tech_->setParticleQuota(1);
    Camera::setVisitingCamera(scene->getDefaultCamera());
    render->render(renderer_.get(), Mat4::IDENTITY, tech_);
    EXPECT_EQ(render->getSprites().size(), 1u);
    // Raised again: the list grows.
    tech_->setParticleQuota(3);
    render->render(renderer_.get(), Mat4::IDENTITY, tech_);
    EXPECT_EQ(render->getSprites().size(), 3u);

    tech_->setParticleQuota(PUParticle3DModelRender::kMaxModelNodes + 1000);
    ::testing::internal::CaptureStdout();
    render->render(renderer_.get(), Mat4::IDENTITY, tech_);
    render->render(renderer_.get(), Mat4::IDENTITY, tech_);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(render->getSprites().size(), PUParticle3DModelRender::kMaxModelNodes);
    EXPECT_NE(output.find("3048"), std::string::npos) << "the cap is logged: " << output;
    EXPECT_EQ(output.find('\n'), output.rfind('\n')) << "once: " << output;

    auto* missing = PUParticle3DModelRender::create("models/missing.c3t", "");
    technique(missing, 2, 10.0f);
    missing->render(renderer_.get(), Mat4::IDENTITY, tech_);
    EXPECT_TRUE(missing->getSprites().empty());
    EXPECT_FALSE(missing->isVisible());
    missing->notifyStart();
    put("models/missing.c3t", kSquareModel);  // the next start tries the model again
    missing->render(renderer_.get(), Mat4::IDENTITY, tech_);
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(missing->getSprites().size(), 2u);
    EXPECT_TRUE(missing->isVisible());
    renderer_->clean();
}

TEST_F(ModelRenderTest, EntityRenderersTakeTheirMeshAndTheMaterialsTexture) {
    put("fx/materials/rock.material",
        "material Rock\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n   depth_write on\n"
        "   texture_unit\n   {\n    texture rock.png\n   }\n  }\n }\n}\n");
    const std::string path = put("fx/scripts/rocks.pu", R"(system Rocks
{
    technique
    {
        material Rock
        renderer Entity
        {
            mesh_name pebble.mesh
            mesh_name models/rock.mesh
        }
    }
    technique
    {
        renderer Entity
        {
            mesh_name plain
        }
    }
    technique
    {
        renderer Entity
        {
            mesh_name ../../../etc/rock.mesh
        }
    }
    technique
    {
        renderer Entity
        {
            mesh_name /abs/rock.mesh
            mesh_name
        }
    }
}
)");
    ::testing::internal::CaptureStdout();
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getChildrenCount(), 4);
    auto technique = [&](int i) { return static_cast<PUParticleSystem3D*>(system->getChildren().at(i)); };

    auto* rock = dynamic_cast<PUParticle3DModelRender*>(technique(0)->getRender());
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->getModelFile(), "models/rock.c3b");  // the last mesh wins
    EXPECT_EQ(rock->getTextureFile(), root_ + "/fx/textures/rock.png");
    EXPECT_EQ(rock->getRenderType(), "Entity");
    EXPECT_TRUE(rock->isDepthWrite());
    ASSERT_NE(rock->getStateBlock(), nullptr);

    auto* plain = dynamic_cast<PUParticle3DModelRender*>(technique(1)->getRender());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getModelFile(), "c3b");  // a word without "." keeps only the extension
    EXPECT_TRUE(plain->getTextureFile().empty());
    EXPECT_TRUE(plain->getRenderType().empty());  // no material, no settings from one

    // Names that climb out of the effect's folder or start at the root make no render.
    EXPECT_EQ(technique(2)->getRender(), nullptr);
    EXPECT_EQ(technique(3)->getRender(), nullptr);
    EXPECT_NE(output.find("../../../etc/rock.mesh"), std::string::npos) << output;
    EXPECT_NE(output.find("/abs/rock.mesh"), std::string::npos) << output;

    struct Case {
        const char* mesh;
        const char* model;
    };
    const Case cases[] = {
        {"rock.mesh", "rock.c3b"},
        {"a.b.mesh", "a.b.c3b"},
        {"sub/rock.mesh", "sub/rock.c3b"},
        {"a..b.mesh", "a..b.c3b"},
        {"sub/../x.mesh", ""},
        {"..", ""},
        {"\\share\\x.mesh", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PURendererTranslator::modelFileFor(c.mesh), c.model) << c.mesh;
}

}  // namespace
}  // namespace engine::testing
