// Meshes built from model records with the built-in 3D materials, drawn through real GL: the
// record's vertex data and boxes, a sub-mesh without indices, and the built-in material set.
// Pixels are read back at fixed points.
#include <gtest/gtest.h>

#include <vector>

#include "RendererTestSupport.h"
#include "engine/3d/Light.h"
#include "engine/3d/Mesh.h"
#include "engine/3d/MeshVertexDataFactory.h"
#include "engine/3d/Sprite3DMaterial.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::test {
namespace {

constexpr uint32_t kRecordRed = 0xFF0000FF;
constexpr uint32_t kRecordClear = 0x00000000;

// A square from (x, y) to (x + size, y + size) in pixels: positions only, two counter-clockwise
// triangles; an optional second sub-mesh with no indices.
MeshData squareRecord(float x, float y, float size, bool emptySecondPart = false) {
    MeshData record;
    for (auto [px, py] : {std::pair{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}})
        record.vertices.insert(record.vertices.end(), {px, py, 0.0f});
    record.vertexFloatCount = static_cast<int32_t>(record.vertices.size());
    record.attributes = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12}};
    record.attributeCount = 1;
    record.subMeshIndices = {{0, 1, 2, 2, 1, 3}};
    record.subMeshIds = {"square"};
    if (emptySecondPart) {
        record.subMeshIndices.push_back({});
        record.subMeshIds.push_back("empty");
    }
    record.subMeshCount = static_cast<int32_t>(record.subMeshIndices.size());
    return record;
}

class ModelMeshTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped())
            return;
        // The director replaces the fixture's render host when it is made; put it back.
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

    // A mesh of the square's first sub-mesh with the unlit material without texture.
    Mesh* unlitSquare(float x, float y, float size) {
        MeshVertexData* data = meshVertexDataFromRecord(squareRecord(x, y, size));
        EXPECT_NE(data, nullptr);
        Mesh* mesh = Mesh::create("square", data->getIndexDatas()[0]);
        mesh->setMaterial(
            Sprite3DMaterial::createBuiltInMaterial(Sprite3DMaterial::MaterialType::UNLIT_NOTEX, false));
        return mesh;
    }
    void draw(Mesh* mesh, const Vec4& color, unsigned int lightMask = 0xFFFFFFFF) {
        mesh->draw(renderer_.get(), 0, Mat4::IDENTITY, 0, lightMask, color);
        renderer_->render();
    }
};

TEST_F(ModelMeshTest, RecordsBecomeVertexDataWithFileOrComputedBoxes) {
    MeshData record = squareRecord(10, 20, 5);
    record.subMeshIndices.push_back({0, 1, 2});
    record.subMeshCount = 2;
    // One box for two index lists: both boxes are computed from the positions.
    record.subMeshBoxes = {AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))};
    MeshVertexData* data = meshVertexDataFromRecord(record);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->getIndexDatas().size(), 2u);
    EXPECT_EQ(data->getIndexDatas()[0]->getId(), "square");
    EXPECT_EQ(data->getIndexDatas()[1]->getId(), "");
    EXPECT_EQ(data->getIndexDatas()[0]->getAABB().getMax(), Vec3(15, 25, 0));
    EXPECT_EQ(data->getIndexDatas()[1]->getAABB().getMin(), Vec3(10, 20, 0));
    EXPECT_EQ(data->getIndexDatas()[1]->getAABB().getMax(), Vec3(15, 25, 0));
    EXPECT_TRUE(data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_POSITION));
    EXPECT_FALSE(data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL));

    // One box per index list: the file's boxes stand.
    record.subMeshBoxes.push_back(AABB(Vec3(0, 0, 0), Vec3(2, 2, 2)));
    data = meshVertexDataFromRecord(record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getIndexDatas()[0]->getAABB().getMax(), Vec3(1, 1, 1));
    EXPECT_EQ(data->getIndexDatas()[1]->getAABB().getMax(), Vec3(2, 2, 2));
    EXPECT_EQ(data->getMeshIndexDataById("square"), data->getIndexDatas()[0]);
}

TEST_F(ModelMeshTest, DrawsInTheColourAndSkipsWhatCannotDraw) {
    Mesh* mesh = unlitSquare(100, 100, 40);
    EXPECT_EQ(mesh->getAABB().getMax(), Vec3(140, 140, 0));
    draw(mesh, Vec4(1, 0, 0, 1));
    EXPECT_PIXEL_NEAR(pixel(120, 120), kRecordRed, 2);
    EXPECT_PIXEL_NEAR(pixel(90, 90), kRecordClear, 2);

    // A sub-mesh without indices has no index data: the mesh is kept but draws nothing.
    MeshVertexData* data = meshVertexDataFromRecord(squareRecord(10, 10, 30, true));
    ASSERT_EQ(data->getIndexDatas().size(), 1u);
    Mesh* partless = Mesh::create("empty", data->getMeshIndexDataById("empty"));
    ASSERT_NE(partless, nullptr);
    partless->setMaterial(
        Sprite3DMaterial::createBuiltInMaterial(Sprite3DMaterial::MaterialType::UNLIT_NOTEX, false));
    partless->setTexture(nullptr);
    renderer_->clearDrawStats();
    draw(partless, Vec4(1, 0, 0, 1));
    EXPECT_EQ(renderer_->getDrawnBatches(), 0);

    // An invisible mesh draws nothing either, and tells its owner once per change.
    int changes = 0;
    mesh->setVisibleChangedCallback([&changes] { ++changes; });
    mesh->setVisible(false);
    mesh->setVisible(false);
    draw(mesh, Vec4(1, 0, 0, 1));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(renderer_->getDrawnBatches(), 0);
}

TEST_F(ModelMeshTest, BuiltInMaterialsAreClonesPerRequest) {
    using Type = Sprite3DMaterial::MaterialType;
    Sprite3DMaterial::releaseBuiltInMaterials();
    Sprite3DMaterial* a = Sprite3DMaterial::createBuiltInMaterial(Type::DIFFUSE, false);
    Sprite3DMaterial* b = Sprite3DMaterial::createBuiltInMaterial(Type::DIFFUSE, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getMaterialType(), Type::DIFFUSE);
    GLProgramState* stateA = a->getTechnique()->getPassByIndex(0)->getGLProgramState();
    GLProgramState* stateB = b->getTechnique()->getPassByIndex(0)->getGLProgramState();
    EXPECT_NE(stateA, stateB);
    EXPECT_EQ(stateA->getGLProgram(), stateB->getGLProgram());
    EXPECT_EQ(a->getTechnique()->getParent(), a);
    EXPECT_EQ(a->getTechnique()->getPassByIndex(0)->getParent(), a->getTechnique());

    struct Case {
        Type type;
        bool skinned;
        const char* program;  // null: no material
    };
    const Case cases[] = {
        {Type::UNLIT, false, GLProgramCache::SHADER_3D_POSITION_TEXTURE},
        {Type::UNLIT, true, GLProgramCache::SHADER_3D_SKINPOSITION_TEXTURE},
        {Type::UNLIT_NOTEX, true, GLProgramCache::SHADER_3D_POSITION},
        {Type::DIFFUSE, true, GLProgramCache::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE},
        {Type::DIFFUSE_NOTEX, true, GLProgramCache::SHADER_3D_POSITION_NORMAL},
        {Type::BUMPED_DIFFUSE, false, GLProgramCache::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE},
        {Type::BUMPED_DIFFUSE, true, GLProgramCache::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE},
        {Type::VERTEX_LIT, false, nullptr},
        {static_cast<Type>(9), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.skinned);
        Sprite3DMaterial* material = Sprite3DMaterial::createBuiltInMaterial(c.type, c.skinned);
        if (!c.program) {
            EXPECT_EQ(material, nullptr);
            continue;
        }
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getTechnique()->getPassByIndex(0)->getGLProgramState()->getGLProgram(),
                  GLProgramCache::getInstance()->getGLProgram(c.program));
    }
}

}  // namespace
}  // namespace engine::test
