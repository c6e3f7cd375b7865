// Meshes drawn through real GL: the colour and transparency a mesh gives its command, textures
// kept by usage (and applied when the material arrives), and boxes that follow a skin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RendererTestSupport.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/3d/Light.h"
#include "engine/3d/Mesh.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshVertexData.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::test {
namespace {

// A square from (x, y) to (x + size, y + size) in pixels, positions only.
MeshVertexData* squareMesh(float x, float y, float size, AABB box = AABB()) {
    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}})
        vertices.insert(vertices.end(), {px, py, 0.0f});
    std::vector<MeshVertexAttrib> attribs = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}};
    MeshVertexData::SubMesh part{"part", {0, 1, 2, 2, 1, 3}, box};
    return MeshVertexData::create(vertices, attribs, {part});
}

class MeshTest : public RendererTest {
  protected:
    // The mesh reaches the director (texture cache, running scene); make it first, then give the
    // render host back to this renderer, one unit a pixel.
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped())
            return;
        Director::getInstance();
        RenderHost::setCurrent(nullptr);
        RenderHost* host = RenderHost::getCurrent();
        host->setRenderer(renderer_.get());
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        host->loadMatrix(MatrixStackType::PROJECTION, projection);
    }
    void TearDown() override {
        if (renderer_)
            Director::destroyInstance();
        RendererTest::TearDown();
    }
    static GLProgramState* uniformColorState() {
        return GLProgramState::create(
            GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_NAME_POSITION_U_COLOR));
    }
};

TEST_F(MeshTest, DrawsInItsColourAndTurnsTransparentBelowFullAlpha) {
    MeshVertexData* data = squareMesh(100, 100, 40);
    Mesh* mesh = Mesh::create("square", data->getIndexDatas()[0]);
    mesh->setGLProgramState(uniformColorState());
    ASSERT_NE(mesh->getMaterial(), nullptr);
    RenderState::StateBlock* block = mesh->getMaterial()->getStateBlock();
    ASSERT_NE(block, nullptr);

    mesh->draw(renderer_.get(), 5.0f, Mat4::IDENTITY, 0, 1, Vec4(0, 1, 0, 1));
    const MeshCommand& cmd = mesh->getMeshCommand();
    EXPECT_FLOAT_EQ(cmd.getGlobalOrder(), 5.0f);
    EXPECT_FALSE(cmd.isTransparent());
    EXPECT_FALSE(block->isBlend());
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(120, 120), 0x00FF00FFu, 2);

    // Half alpha on an opaque mesh: order 0, no batching, blending on, depth writing still on.
    mesh->draw(renderer_.get(), 5.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(cmd.getGlobalOrder(), 0.0f);
    EXPECT_TRUE(cmd.isTransparent());
    EXPECT_TRUE(cmd.isSkipBatching());
    EXPECT_TRUE(block->isBlend());
    EXPECT_TRUE(block->isDepthWrite());
    renderer_->render();

    // An invisible mesh adds no command; the visibility callback hears the change once.
    int changes = 0;
    mesh->setVisibleChangedCallback([&] { ++changes; });
    mesh->setVisible(false);
    mesh->setVisible(false);
    EXPECT_EQ(changes, 1);
    renderer_->clearDrawStats();
    mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    // Nor does a mesh without index data, or with an empty sub-mesh that has no index buffer.
    Mesh* empty = Mesh::create("empty", nullptr);
    empty->setGLProgramState(uniformColorState());
    empty->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    MeshVertexData* noIndices =
        MeshVertexData::create({0, 0, 0}, {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}},
                               {MeshVertexData::SubMesh{"none", {}, AABB()}});
    if (noIndices && !noIndices->getIndexDatas().empty()) {
        Mesh* hollow = Mesh::create("hollow", noIndices->getIndexDatas()[0]);
        hollow->setGLProgramState(uniformColorState());
        hollow->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    }
    renderer_->render();
    EXPECT_EQ(renderer_->getDrawnBatches(), 0);
}

TEST_F(MeshTest, WithoutNormalsOnlyAmbientLightTintsTheColour) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setNextScene();
    ASSERT_EQ(Director::getInstance()->getRunningScene(), scene);
    scene->addChild(AmbientLight::create(Color3B(128, 128, 128)));
    scene->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255)));
    ASSERT_EQ(scene->getLights().size(), 2u);

    MeshVertexData* data = squareMesh(100, 100, 40);
    Mesh* mesh = Mesh::create("square", data->getIndexDatas()[0]);
    mesh->setGLProgramState(uniformColorState());
    mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(120, 120), 0x808080FFu, 2);

    // A light outside the mesh's light mask does nothing.
    renderer_->clear();
    mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 2, Vec4(1, 1, 1, 1));
    renderer_->render();
    EXPECT_PIXEL_NEAR(pixel(120, 120), 0xFFFFFFFFu, 2);
    scene->onExit();
}

// A mesh with normals on the lit program: each used light fills the first free slot of its kind
// (one of each here), its colour the displayed channels / 255 times its intensity, directions
// normalised in world space, range inverses 1 / range; ambient lights add up. Lights beyond the
// slots, disabled ones and ones outside the mask change nothing. Read back from the program.
TEST_F(MeshTest, LitMeshesSendEachUsedLightToItsSlot) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setNextScene();
    ASSERT_EQ(Director::getInstance()->getRunningScene(), scene);
    DirectionLight* sun = DirectionLight::create(Vec3(0, 0, -2), Color3B(255, 0, 0));
    sun->setIntensity(0.5f);
    scene->addChild(sun);
    scene->addChild(DirectionLight::create(Vec3(1, 0, 0), Color3B(255, 255, 255)));  // no slot left
    scene->addChild(PointLight::create(Vec3(10, 20, 30), Color3B(0, 255, 0), 50));
    scene->addChild(SpotLight::create(Vec3(0, -3, 0), Vec3(1, 2, 3), Color3B(0, 0, 255), 0.5f, 1.0f, 4));
    scene->addChild(AmbientLight::create(Color3B(51, 51, 51)));
    scene->addChild(AmbientLight::create(Color3B(102, 0, 0)));
    AmbientLight* off = AmbientLight::create(Color3B(255, 255, 255));
    off->setEnabled(false);
    scene->addChild(off);
    AmbientLight* masked = AmbientLight::create(Color3B(255, 255, 255));
    masked->setLightFlag(static_cast<LightFlag>(2));
    scene->addChild(masked);

    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{100.0f, 100.0f}, {140.0f, 100.0f}, {100.0f, 140.0f}, {140.0f, 140.0f}})
        vertices.insert(vertices.end(), {px, py, 0.0f, 0.0f, 0.0f, 1.0f});
    MeshVertexData* data =
        MeshVertexData::create(vertices,
                               {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12}},
                               {MeshVertexData::SubMesh{"part", {0, 1, 2, 2, 1, 3}, AABB()}});
    ASSERT_NE(data, nullptr);
    Mesh* mesh = Mesh::create("lit", data->getIndexDatas()[0]);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(program, nullptr);
    mesh->setGLProgramState(GLProgramState::create(program));
    mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    renderer_->render();

    const auto read = [&](const char* name, int count) {
        const GLint location = glGetUniformLocation(program->getProgram(), name);
        EXPECT_GE(location, 0) << name;
        std::vector<float> values(count);
        glGetUniformfv(program->getProgram(), location, values.data());
        return values;
    };
    using V = std::vector<float>;
    const struct {
        const char* name;
        V expected;
    } cases[] = {
        {"u_DirLightSourceColor", {0.5f, 0, 0}},
        {"u_DirLightSourceDirection", {0, 0, -1}},
        {"u_PointLightSourceColor", {0, 1, 0}},
        {"u_PointLightSourcePosition", {10, 20, 30}},
        {"u_PointLightSourceRangeInverse", {0.02f}},
        {"u_SpotLightSourceColor", {0, 0, 1}},
        {"u_SpotLightSourcePosition", {1, 2, 3}},
        {"u_SpotLightSourceDirection", {0, -1, 0}},
        {"u_SpotLightSourceInnerAngleCos", {0.87758256f}},
        {"u_SpotLightSourceOuterAngleCos", {0.54030231f}},
        {"u_SpotLightSourceRangeInverse", {0.25f}},
        {"u_AmbientLightSourceColor", {0.6f, 0.2f, 0.2f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const V got = read(c.name, static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << i;
    }
    scene->onExit();
}

// Two lit meshes sharing one program state (a stock state, or one given to every mesh of a
// model): the light uniforms keep the values last sent, whichever mesh sent them, after that mesh
// is gone. Here the second mesh sends a directional, a point and a spot light (each an array per
// uniform) and goes; the first then draws in a scene with no light left, which sends no light
// uniforms, and the state sends the gone mesh's values again (never a read of its memory).
TEST_F(MeshTest, LightUniformsOutliveTheMeshThatSentThem) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->setNextScene();
    const std::vector<BaseLight*> lights = {
        DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 0, 0)),
        PointLight::create(Vec3(10, 20, 30), Color3B(0, 255, 0), 50),
        SpotLight::create(Vec3(0, -3, 0), Vec3(1, 2, 3), Color3B(0, 0, 255), 0.5f, 1.0f, 4)};
    for (BaseLight* light : lights)
        scene->addChild(light);
    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{100.0f, 100.0f}, {140.0f, 100.0f}, {100.0f, 140.0f}, {140.0f, 140.0f}})
        vertices.insert(vertices.end(), {px, py, 0.0f, 0.0f, 0.0f, 1.0f});
    const RefPtr<MeshVertexData> data =
        MeshVertexData::create(vertices,
                               {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12}},
                               {MeshVertexData::SubMesh{"part", {0, 1, 2, 2, 1, 3}, AABB()}});
    ASSERT_NE(data, nullptr);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(program, nullptr);
    const RefPtr<GLProgramState> shared = GLProgramState::create(program);
    const RefPtr<Mesh> first = Mesh::create("first", data->getIndexDatas()[0]);
    RefPtr<Mesh> second = Mesh::create("second", data->getIndexDatas()[0]);
    first->setGLProgramState(shared.get());
    second->setGLProgramState(shared.get());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    first->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    second->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    renderer_->render();

    second = nullptr;
    for (BaseLight* light : lights)
        scene->removeChild(light);
    ASSERT_TRUE(scene->getLights().empty());
    first->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    renderer_->render();
    const struct {
        const char* name;
        std::vector<float> expected;
    } cases[] = {
        {"u_DirLightSourceColor", {1, 0, 0}},
        {"u_DirLightSourceDirection", {0, 0, -1}},
        {"u_PointLightSourceColor", {0, 1, 0}},
        {"u_PointLightSourcePosition", {10, 20, 30}},
        {"u_PointLightSourceRangeInverse", {0.02f}},
        {"u_SpotLightSourceColor", {0, 0, 1}},
        {"u_SpotLightSourcePosition", {1, 2, 3}},
        {"u_SpotLightSourceDirection", {0, -1, 0}},
        {"u_SpotLightSourceInnerAngleCos", {0.87758256f}},
        {"u_SpotLightSourceOuterAngleCos", {0.54030231f}},
        {"u_SpotLightSourceRangeInverse", {0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GLint location = glGetUniformLocation(program->getProgram(), c.name);
        ASSERT_GE(location, 0);
        std::vector<float> got(c.expected.size());
        glGetUniformfv(program->getProgram(), location, got.data());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << i;
    }
    scene->onExit();
}

// A skinned mesh sends its skin's palette as three rows per bone, read back from the skinning
// program: bone A at x 50 with an inverse bind pose at x -10 gives the rows of a move by 40, bone
// B at rest the identity rows.
TEST_F(MeshTest, SkinnedMeshesSendThreePaletteRowsPerBone) {
    std::vector<std::unique_ptr<NodeData>> bones;
    for (const char* name : {"A", "B"}) {
        bones.push_back(std::make_unique<NodeData>());
        bones.back()->id = name;
    }
    Mat4::createTranslation(50, 0, 0, &bones[0]->transform);
    Skeleton3D* skeleton = Skeleton3D::create(bones);
    Mat4 inverseBind;
    Mat4::createTranslation(-10, 0, 0, &inverseBind);
    MeshSkin* skin = MeshSkin::create(skeleton, {"A", "B"}, {inverseBind, Mat4::IDENTITY});
    ASSERT_NE(skin, nullptr);
    skeleton->updateBoneMatrix();

    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{100.0f, 100.0f}, {140.0f, 100.0f}, {100.0f, 140.0f}, {140.0f, 140.0f}})
        vertices.insert(vertices.end(), {px, py, 0.0f, 1, 0, 0, 0, 0, 0, 0, 0});
    MeshVertexData* data =
        MeshVertexData::create(vertices,
                               {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT, 16},
                                {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_BLEND_INDEX, 16}},
                               {MeshVertexData::SubMesh{"part", {0, 1, 2, 2, 1, 3}, AABB()}});
    ASSERT_NE(data, nullptr);
    Mesh* mesh = Mesh::create("skinned", data->getIndexDatas()[0]);
    mesh->setSkin(skin);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(program, nullptr);
    mesh->setGLProgramState(GLProgramState::create(program));
    mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
    renderer_->render();

    const float expected[6][4] = {{1, 0, 0, 40}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                  {1, 0, 0, 0},  {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "u_matrixPalette[" + std::to_string(i) + "]";
        const GLint location = glGetUniformLocation(program->getProgram(), name.c_str());
        ASSERT_GE(location, 0);
        float row[4] = {};
        glGetUniformfv(program->getProgram(), location, row);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(row[k], expected[i][k], 1e-5f) << k;
    }
}

// The palette uniform points at the mesh's own copy of the palette: a skin removed or replaced,
// with the mesh's command queued or between two draws, is never read after it is freed. Between
// draws the rows are the new skin's (or, with none, the last drawn); queued, the drawn skin's.
TEST_F(MeshTest, PaletteUniformOutlivesItsSkin) {
    std::vector<std::unique_ptr<NodeData>> bones;
    for (const char* name : {"A", "B"}) {
        bones.push_back(std::make_unique<NodeData>());
        bones.back()->id = name;
    }
    Mat4::createTranslation(50, 0, 0, &bones[0]->transform);
    const RefPtr<Skeleton3D> skeleton = Skeleton3D::create(bones);
    skeleton->updateBoneMatrix();
    std::vector<float> vertices;
    for (auto [px, py] : {std::pair{100.0f, 100.0f}, {140.0f, 100.0f}, {100.0f, 140.0f}, {140.0f, 140.0f}})
        vertices.insert(vertices.end(), {px, py, 0.0f, 1, 0, 0, 0, 0, 0, 0, 0});
    const RefPtr<MeshVertexData> data =
        MeshVertexData::create(vertices,
                               {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT, 16},
                                {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_BLEND_INDEX, 16}},
                               {MeshVertexData::SubMesh{"part", {0, 1, 2, 2, 1, 3}, AABB()}});
    ASSERT_NE(data, nullptr);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(program, nullptr);
    const GLint firstRow = glGetUniformLocation(program->getProgram(), "u_matrixPalette[0]");
    ASSERT_GE(firstRow, 0);
    for (bool queued : {false, true}) {
        for (bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(queued ? "queued, " : "between draws, ") +
                         (replaced ? "replaced" : "removed"));
            const RefPtr<Mesh> mesh = Mesh::create("skinned", data->getIndexDatas()[0]);
            Mat4 inverseBind;
            Mat4::createTranslation(-10, 0, 0, &inverseBind);
            mesh->setSkin(MeshSkin::create(skeleton.get(), {"A"}, {inverseBind}));
            mesh->setGLProgramState(GLProgramState::create(program));
            MeshSkin* other = replaced ? MeshSkin::create(skeleton.get(), {"B"}, {Mat4::IDENTITY}) : nullptr;
            const RefPtr<MeshSkin> keptOther = other;
            // The mesh holds the first skin alone from here: setSkin frees it.
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
            if (!queued) {
                renderer_->render();
            }
            mesh->setSkin(other);
            if (!queued) {
                mesh->draw(renderer_.get(), 0.0f, Mat4::IDENTITY, 0, 1, Vec4(1, 1, 1, 1));
            }
            renderer_->render();
            float row[4] = {};
            glGetUniformfv(program->getProgram(), firstRow, row);
            EXPECT_NEAR(row[3], replaced && !queued ? 0.0f : 40.0f, 1e-5f);
        }
    }
}

TEST_F(MeshTest, TexturesAreKeptByUsageAndReachTheMaterialWhenItArrives) {
    MeshVertexData* data = squareMesh(0, 0, 10);
    Mesh* mesh = Mesh::create("m", data->getIndexDatas()[0]);
    EXPECT_EQ(mesh->getTexture(), nullptr);

    // A missing texture becomes the shared transparent pixel.
    mesh->setTexture(static_cast<Texture2D*>(nullptr));
    Texture2D* dummy = mesh->getTexture();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/dummyTexture"), dummy);
    mesh->setTexture("no/such/file.png");
    EXPECT_EQ(mesh->getTexture(), dummy);

    // Setting the same texture again keeps one reference to it.
    const uint32_t before = dummy->getReferenceCount();
    mesh->setTexture(dummy, TextureUsage::DIFFUSE);
    EXPECT_EQ(dummy->getReferenceCount(), before);

    mesh->setGLProgramState(uniformColorState());
    EXPECT_EQ(mesh->getMaterial()->getTechnique()->getPassByIndex(0)->getTexture(), dummy);
    EXPECT_NE(mesh->getMaterial()->getTechnique()->getPassByIndex(0)->getVertexAttribBinding(), nullptr);
    // The stored blend function reaches every new material.
    EXPECT_EQ(mesh->getMaterial()->getStateBlock()->getBlendFunc().src,
              BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    mesh->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(mesh->getMaterial()->getStateBlock()->getBlendFunc().src, BlendFunc::ALPHA_PREMULTIPLIED.src);
}

TEST_F(MeshTest, SkinnedBoxFollowsTheSkinRoot) {
    AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    MeshVertexData* data = squareMesh(0, 0, 1, box);
    std::vector<std::unique_ptr<NodeData>> records;
    records.push_back(std::make_unique<NodeData>());
    records[0]->id = "root";
    Mat4::createTranslation(10, 0, 0, &records[0]->transform);
    records[0]->children.push_back(std::make_unique<NodeData>());
    records[0]->children[0]->id = "arm";
    Skeleton3D* skeleton = Skeleton3D::create(records);
    Mat4 invBind;
    Mat4::createTranslation(-2, 0, 0, &invBind);
    MeshSkin* skin = MeshSkin::create(skeleton, {"arm", "root"}, {Mat4::IDENTITY, invBind});
    ASSERT_NE(skin, nullptr);

    Mesh* plain = Mesh::create("plain", data->getIndexDatas()[0]);
    EXPECT_FLOAT_EQ(plain->getAABB().getMin().x, 0);
    // The root is found by walking up from the first skin bone: root world (10) x its inverse bind (-2).
    Mesh* skinned = Mesh::create("skinned", data->getIndexDatas()[0], skin);
    EXPECT_FLOAT_EQ(skinned->getAABB().getMin().x, 8);
    EXPECT_FLOAT_EQ(skinned->getAABB().getMax().x, 9);
}

}  // namespace
}  // namespace engine::test
