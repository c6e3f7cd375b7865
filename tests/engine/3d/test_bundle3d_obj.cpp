// OBJ models: shapes become meshes and nodes, triangles are grouped by material, materials get
// their diffuse textures from the model's folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/3d/Bundle3D.h"
#include "engine/platform/FileUtilsApple.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

class Bundle3DObjTest : public ::testing::Test {
  protected:
    void SetUp() override { FileUtilsApple::install(); }
    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
    }
    bool load(const std::string& name) {
        return Bundle3D::loadObj(meshes_, materials_, nodes_, (dir_ / name).string());
    }

    TempDir dir_;
    MeshDatas meshes_;
    MaterialDatas materials_;
    NodeDatas nodes_;
};

constexpr const char* kMaterials = R"(newmtl red
map_Kd wood.png
newmtl blue
newmtl green
map_Kd ../../outside.png
)";

// Two shapes: the first uses two materials (and a quad, split in two triangles), the second one.
constexpr const char* kTwoShapes = R"(mtllib m.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
o first
usemtl blue
f 1/1 2/2 3/3
usemtl red
f 1/1 2/2 3/3 4/4
o second
usemtl red
f 1/1 2/2 5/1
)";

TEST_F(Bundle3DObjTest, ShapesGroupTrianglesByMaterialWithOneSubMeshCount) {
    write("models/m.mtl", kMaterials);
    write("models/chair.obj", kTwoShapes);
    ASSERT_TRUE(load("models/chair.obj"));

    ASSERT_EQ(materials_.materials.size(), 3u);
    EXPECT_EQ(materials_.materials[0].id, "0");
    const auto& red = materials_.materials[0].textures;
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].filename, (dir_ / "models/wood.png").string());
    EXPECT_EQ(red[0].usage, TextureUsage::DIFFUSE);
    EXPECT_EQ(red[0].wrapS, 0x812Fu);
    EXPECT_EQ(red[0].wrapT, 0x812Fu);
    EXPECT_EQ(materials_.materials[1].textures[0].filename, "");  // no diffuse texture
    EXPECT_EQ(materials_.materials[2].textures[0].filename, "");  // leaves the folder: dropped

    ASSERT_EQ(meshes_.meshDatas.size(), 2u);
    ASSERT_EQ(nodes_.nodes.size(), 2u);
    const MeshData& first = *meshes_.meshDatas[0];
    // Positions and texture coordinates without normals: 20 bytes a vertex.
    ASSERT_EQ(first.attributes.size(), 2u);
    EXPECT_EQ(first.perVertexSizeInBytes(), 20);
    EXPECT_EQ(first.attributes[1].semantic, 2);
    EXPECT_EQ(first.vertexFloatCount, 0);
    EXPECT_EQ(first.attributeCount, 0);
    EXPECT_EQ(first.subMeshCount, 0);
    EXPECT_EQ(first.vertices.size(), 4u * 5u);
    // Material 0 ("red") sorts before material 1 ("blue").
    EXPECT_EQ(first.subMeshIds, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(first.subMeshIndices[0].size(), 6u);  // the quad
    EXPECT_EQ(first.subMeshIndices[1].size(), 3u);
    EXPECT_EQ(first.subMeshBoxes[0].getMax(), Vec3(1, 1, 0));
    EXPECT_EQ(meshes_.meshDatas[1]->subMeshIds, std::vector<std::string>{"2"});
    EXPECT_EQ(meshes_.meshDatas[1]->subMeshBoxes[0].getMax(), Vec3(1, 0, 5));

    EXPECT_EQ(nodes_.nodes[0]->id, "first");
    ASSERT_EQ(nodes_.nodes[0]->modelDatas.size(), 2u);
    EXPECT_EQ(nodes_.nodes[0]->modelDatas[0]->subMeshId, "0");
    EXPECT_EQ(nodes_.nodes[0]->modelDatas[0]->materialId, "0");
    EXPECT_EQ(nodes_.nodes[0]->modelDatas[1]->materialId, "1");
    EXPECT_EQ(nodes_.nodes[1]->id, "second");
}

TEST_F(Bundle3DObjTest, TrianglesWithoutMaterialComeFirstWithAnEmptyMaterialId) {
    write("plain.mtl", "newmtl a\nnewmtl b\n");
    write("plain.obj", R"(mtllib plain.mtl
v 0 0 0
v 1 0 0
v 0 1 0
vn 0 0 1
o s
usemtl b
f 1//1 2//1 3//1
usemtl nosuch
f 3//1 2//1 1//1
)");
    ASSERT_TRUE(load("plain.obj"));
    const MeshData& mesh = *meshes_.meshDatas[0];
    EXPECT_EQ(mesh.perVertexSizeInBytes(), 24);  // position and normal
    EXPECT_EQ(mesh.attributes[1].semantic, 6);
    EXPECT_EQ(mesh.vertices.size(), 18u);  // three shared vertices
    ASSERT_EQ(nodes_.nodes[0]->modelDatas.size(), 2u);
    EXPECT_EQ(nodes_.nodes[0]->modelDatas[0]->materialId, "");
    EXPECT_EQ(nodes_.nodes[0]->modelDatas[1]->materialId, "1");
}

TEST_F(Bundle3DObjTest, BrokenFilesFailAndLeaveTheListsEmpty) {
    write("ok.obj", kTwoShapes);  // its m.mtl is missing: no materials, the model still loads
    ASSERT_TRUE(load("ok.obj"));
    EXPECT_TRUE(materials_.materials.empty());
    EXPECT_EQ(meshes_.meshDatas.size(), 2u);

    // The material file may not come from outside the model's folder.
    write("outside.mtl", "newmtl a\n");
    write("sub/escape.obj", "mtllib ../outside.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(load("sub/escape.obj"));
    EXPECT_TRUE(materials_.materials.empty());

    // A face naming a vertex that is not there, in a polygon the library would not check.
    write("bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4 9\n");
    EXPECT_FALSE(load("bad.obj"));
    EXPECT_TRUE(meshes_.meshDatas.empty());
    EXPECT_TRUE(nodes_.nodes.empty());
    EXPECT_FALSE(load("missing.obj"));
}

// A material file or texture an OBJ model names outside its folder is not read and not kept, with
// one log line each, though the file is there (a "..", a ".." after a folder, an absolute path).
TEST_F(Bundle3DObjTest, MaterialFilesAndTexturesOutsideTheModelsFolderAreRefusedWithALogLine) {
    write("outside.mtl", "newmtl a\nmap_Kd a.png\n");
    write("outside.png", "");
    const std::string forms[] = {"../outside", "maps/../../outside", (dir_ / "outside").string()};
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        write("sub/library.obj", "mtllib " + form + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
        ::testing::internal::CaptureStdout();
        const bool loaded = load("sub/library.obj");
        std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(materials_.materials.empty()) << "the material file was read";
        EXPECT_NE(log.find("Bundle3D: material file \"" + form +
                           ".mtl\" lies outside the model's folder; left out\n"),
                  std::string::npos)
            << log;

        write("sub/textured.mtl", "newmtl a\nmap_Kd " + form + ".png\n");
        write("sub/textured.obj", "mtllib textured.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
        ::testing::internal::CaptureStdout();
        const bool textured = load("sub/textured.obj");
        log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(textured);
        ASSERT_EQ(materials_.materials.size(), 1u);
        EXPECT_EQ(materials_.materials[0].textures[0].filename, "") << "the texture was kept";
        EXPECT_NE(
            log.find("Bundle3D: texture \"" + form + ".png\" lies outside the model's folder; left out\n"),
            std::string::npos)
            << log;
    }
}

}  // namespace
}  // namespace engine::testing
