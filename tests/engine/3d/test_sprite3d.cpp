// The 3D model node: building from model files (one or several top-level nodes), the per-path
// model cache, boxes, blend and materials, and drawing through the meshes with pixels read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RendererTestSupport.h"
#include "engine/3d/Animate3D.h"
#include "engine/3d/Animation3D.h"
#include "engine/3d/Light.h"
#include "engine/3d/Sprite3D.h"
#include "engine/3d/Sprite3DMaterial.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSpriteRed = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kSpriteClear = 0x00000000;

std::string translationJson(float x, float y) {
    return "[1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) + ",0,1]";
}

// A 40 x 40 square of positions (part "sq") and, with normals, the same square lit (part "lit");
// nodes as given.
std::string modelDoc(const std::string& nodes) {
    return R"({"version":"0.7","meshes":[
        {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
         "vertices":[0,0,0, 40,0,0, 0,40,0, 40,40,0],
         "parts":[{"id":"sq","indices":[0,1,2,2,1,3]}]},
        {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
                       {"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_NORMAL"}],
         "vertices":[0,0,0,0,0,1, 40,0,0,0,0,1, 0,40,0,0,0,1, 40,40,0,0,0,1],
         "parts":[{"id":"lit","indices":[0,1,2,2,1,3]}]}],
        "materials":[{"id":"m"}],
        "nodes":[)" +
           nodes + "]}";
}

std::string node(const std::string& id, float x, float y, const std::string& part) {
    return R"({"id":")" + id + R"(","transform":)" + translationJson(x, y) + R"(,"parts":[{"meshpartid":")" +
           part + R"(","materialid":"m"}]})";
}

class Sprite3DTest : public RendererTest {
  protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped())
            return;
        dir_ = fs::temp_directory_path() / ("sprite3d_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ModelDataCache::getInstance()->removeAllModelData();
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
        if (renderer_) {
            ModelDataCache::getInstance()->removeAllModelData();
            Director::destroyInstance();
            fs::remove_all(dir_);
        }
        RendererTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << text;
        return path.string();
    }
    void render(Node* node) {
        node->visit(renderer_.get(), Mat4::IDENTITY, 0);
        renderer_->render();
    }

    fs::path dir_;
};

TEST_F(Sprite3DTest, OneTopLevelNodeIsTheModelNodeItself) {
    const std::string path = write("one.c3t", modelDoc(node("root", 100, 100, "sq")));
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getName(), "root");
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    ASSERT_EQ(sprite->getMeshCount(), 1u);
    EXPECT_EQ(sprite->getMeshByName("root"), sprite->getMeshByIndex(0));
    EXPECT_EQ(sprite->getPosition3D(), Vec3(100, 100, 0));
    // The box and the content size follow the world transform.
    EXPECT_EQ(sprite->getAABB().getMin(), Vec3(100, 100, 0));
    EXPECT_EQ(sprite->getAABB().getMax(), Vec3(140, 140, 0));
    EXPECT_EQ(sprite->getContentSize().width, 40);

    sprite->setColor(Color3B(255, 0, 0));
    render(sprite);
    EXPECT_PIXEL_NEAR(pixel(120, 120), kSpriteRed, 2);
    EXPECT_PIXEL_NEAR(pixel(90, 120), kSpriteClear, 2);
    EXPECT_PIXEL_NEAR(pixel(145, 120), kSpriteClear, 2);
}

TEST_F(Sprite3DTest, SeveralTopLevelNodesBecomeChildModelNodes) {
    const std::string path =
        write("two.c3t", modelDoc(node("left", 10, 10, "sq") + "," + node("right", 100, 10, "sq") + "," +
                                  node("lost", 0, 0, "missing") + R"(,{"id":"empty","transform":)" +
                                  translationJson(5, 5) + "}"));
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMeshCount(), 0u);
    // A model naming a sub-mesh that no mesh holds makes no node; a record without models makes a
    // plain node.
    ASSERT_EQ(sprite->getChildrenCount(), 3);
    auto* left = dynamic_cast<Sprite3D*>(sprite->getChildByName("left"));
    auto* right = dynamic_cast<Sprite3D*>(sprite->getChildByName("right"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->getMeshCount(), 1u);
    EXPECT_EQ(right->getPosition3D(), Vec3(100, 10, 0));
    ASSERT_NE(sprite->getChildByName("empty"), nullptr);
    EXPECT_EQ(dynamic_cast<Sprite3D*>(sprite->getChildByName("empty")), nullptr);
    // Two meshes of one vertex data have materials of their own.
    EXPECT_NE(left->getMeshByIndex(0)->getMaterial(), right->getMeshByIndex(0)->getMaterial());

    // The node without meshes has the empty box, every time.
    EXPECT_TRUE(sprite->getAABB().isEmpty());
    EXPECT_TRUE(sprite->getAABB().isEmpty());

    render(sprite);
    EXPECT_PIXEL_NEAR(pixel(30, 30), kWhite, 2);
    EXPECT_PIXEL_NEAR(pixel(120, 30), kWhite, 2);
    EXPECT_PIXEL_NEAR(pixel(75, 30), kSpriteClear, 2);
}

// Models of skeleton records hang on their bones: each becomes a child model node (with the
// record's own transform as well) of the attachment node of its bone, child bones included. Bone
// "hand" at (100, 100) with its model moved by the same again draws at (200, 200); bone "finger"
// at (0, 60) from the hand, its model at (0, 60) on it, draws at (100, 220).
TEST_F(Sprite3DTest, ModelsOfSkeletonRecordsHangOnTheirBones) {
    const std::string path = write(
        "hung.c3t", modelDoc(R"({"id":"hand","skeleton":true,"transform":)" + translationJson(100, 100) +
                             R"(,"parts":[{"meshpartid":"sq","materialid":"m"}],"children":[)" +
                             node("finger", 0, 60, "sq") + "]}"));
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    for (const char* bone : {"hand", "finger"}) {
        SCOPED_TRACE(bone);
        Node* attach = sprite->getAttachNode(bone);
        ASSERT_NE(attach, nullptr);
        ASSERT_EQ(attach->getChildrenCount(), 1);
        auto* model = dynamic_cast<Sprite3D*>(attach->getChildByName(bone));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->getMeshCount(), 1u);
        EXPECT_EQ(model->getSkeleton(), nullptr);
    }
    render(sprite);
    EXPECT_PIXEL_NEAR(pixel(220, 220), kWhite, 2);
    EXPECT_PIXEL_NEAR(pixel(120, 240), kWhite, 2);
    EXPECT_PIXEL_NEAR(pixel(120, 120), kSpriteClear, 2);
    EXPECT_PIXEL_NEAR(pixel(120, 180), kSpriteClear, 2);
}

TEST_F(Sprite3DTest, ASecondNodeOfAPathIsBuiltFromTheCache) {
    const std::string path = write("cached.c3t", modelDoc(node("root", 100, 100, "sq")));
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    fs::remove(path);  // the cache alone serves the path now
    Sprite3D* second = Sprite3D::create(path);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getMeshCount(), 1u);
    EXPECT_EQ(second->getMeshVertexDatas(), first->getMeshVertexDatas());
    GLProgramState* a = first->getMeshByIndex(0)->getGLProgramState();
    GLProgramState* b = second->getMeshByIndex(0)->getGLProgramState();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getGLProgram(), b->getGLProgram());
    render(second);
    EXPECT_PIXEL_NEAR(pixel(120, 120), kWhite, 2);

    // A path spelt another way is another entry: the file is gone, so it fails.
    EXPECT_EQ(Sprite3D::create((dir_ / "." / "cached.c3t").string()), nullptr);
}

TEST_F(Sprite3DTest, UnreadableFilesMakeNoNode) {
    const char* const cases[] = {"model.txt", "missing.c3t", "broken.c3t", "broken.c3b", "broken.obj"};
    write("model.txt", modelDoc(node("root", 0, 0, "sq")));
    write("broken.c3t", "{\"version\":\"0.7\",\"meshes\":[");
    write("broken.c3b", "C3B\0garbage");
    write("broken.obj", "f 1 2 3\n");
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sprite3D::create((dir_ / name).string()), nullptr);
    }
}

TEST_F(Sprite3DTest, LightsInTheMaskSwitchToLitMaterialsAndBlendIsKept) {
    const std::string path = write("lit.c3t", modelDoc(node("root", 100, 100, "lit")));
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    auto type = [sprite] {
        return static_cast<Sprite3DMaterial*>(sprite->getMeshByIndex(0)->getMaterial())->getMaterialType();
    };
    EXPECT_EQ(type(), Sprite3DMaterial::MaterialType::UNLIT_NOTEX);
    sprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    EXPECT_EQ(sprite->getMeshByIndex(0)->getBlendFunc().src, static_cast<GLenum>(GL_ONE));

    Scene* scene = Scene::create();
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    director->setNextScene();
    scene->addChild(AmbientLight::create(Color3B(255, 0, 0)));
    sprite->setLightMask(0);
    render(sprite);
    EXPECT_EQ(type(), Sprite3DMaterial::MaterialType::UNLIT_NOTEX);

    sprite->setLightMask(0xFFFFFFFF);
    sprite->setPosition3D(Vec3(10, 10, 0));  // clear of the first frame's depth
    render(sprite);
    EXPECT_EQ(type(), Sprite3DMaterial::MaterialType::DIFFUSE_NOTEX);
    // The new material keeps the blend function and lights the square with the red ambient light.
    EXPECT_EQ(sprite->getMeshByIndex(0)->getMaterial()->getStateBlock()->getBlendFunc().dst,
              static_cast<GLenum>(GL_ONE));
    EXPECT_PIXEL_NEAR(pixel(30, 30), kSpriteRed, 2);
}

// A 1 x 1 opaque PNG.
const unsigned char kPixelPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                   0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                   0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                                   0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
                                   0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00,
                                   0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST_F(Sprite3DTest, SkinnedModelDrawsWhereItsAnimatedBoneMovesIt) {
    std::ofstream(dir_ / "pixel.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPixelPng), sizeof(kPixelPng));
    // A 40 x 40 square at (10, 10), every vertex bound to "bone" with weight 1; the bone moves
    // 100 along x over the animation.
    std::string vertices;
    for (auto [x, y] : {std::pair{10, 10}, {50, 10}, {10, 50}, {50, 50}})
        vertices += (vertices.empty() ? "" : ",") + std::to_string(x) + "," + std::to_string(y) +
                    ",0, 0,0, 1,0,0,0, 0,0,0,0";
    auto key = [](float time, float x) {
        return R"({"keytime":)" + std::to_string(time) + R"(,"translation":[)" + std::to_string(x) +
               R"(,0,0],"rotation":[0,0,0,1],"scale":[1,1,1]})";
    };
    const std::string doc = R"({"version":"0.7","meshes":[{"attributes":[
        {"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
        {"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"},
        {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},
        {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"}],
        "vertices":[)" + vertices +
                            R"(],"parts":[{"id":"sq","indices":[0,1,2,2,1,3]}]}],
        "materials":[{"id":"m","textures":[{"filename":"pixel.png","type":"DIFFUSE"}]}],
        "nodes":[{"id":"bone","skeleton":true,"transform":)" +
                            translationJson(0, 0) + R"(},
                 {"id":"body","parts":[{"meshpartid":"sq","materialid":"m",
                   "bones":[{"node":"bone","transform":)" +
                            translationJson(0, 0) + R"(}]}]}],
        "animations":[{"id":"move","length":1,"bones":[{"boneId":"bone","keyframes":[)" +
                            key(0, 0) + "," + key(1, 100) + "]}]}]}";
    const std::string path = write("skinned.c3t", doc);
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    EXPECT_EQ(sprite->getSkeleton()->getBoneCount(), 1u);
    ASSERT_EQ(sprite->getMeshCount(), 1u);
    ASSERT_NE(sprite->getMeshByIndex(0)->getSkin(), nullptr);
    EXPECT_EQ(static_cast<Sprite3DMaterial*>(sprite->getMeshByIndex(0)->getMaterial())->getMaterialType(),
              Sprite3DMaterial::MaterialType::UNLIT);
    // An attachment node follows the bone; a bone name without a bone gives none.
    EXPECT_NE(sprite->getAttachNode("bone"), nullptr);
    EXPECT_EQ(sprite->getAttachNode("nobody"), nullptr);

    Animation3D* animation = Animation3D::create(path);
    ASSERT_NE(animation, nullptr);
    Animate3D* animate = Animate3D::create(animation);
    ASSERT_NE(animate, nullptr);
    animate->startWithTarget(sprite);
    animate->update(0.75f);
    render(sprite);
    // Three quarters through, the bone has moved the square 75 to the right (100 when keys are
    // taken nearest): x 118 is inside either way, and the square has left its place at rest.
    EXPECT_NE(pixel(118, 30), kSpriteClear);
    EXPECT_PIXEL_NEAR(pixel(30, 30), kSpriteClear, 2);
    EXPECT_PIXEL_NEAR(pixel(160, 30), kSpriteClear, 2);
    animate->stop();
}

}  // namespace
}  // namespace engine::test
