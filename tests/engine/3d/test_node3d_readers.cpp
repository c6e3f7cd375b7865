// The layout readers of 3D nodes: authoring XML converted to tables and loaded into 3D nodes,
// models, cameras, scene nodes and lights.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../layouts/LayoutTestSupport.h"
#include "engine/3d/Light.h"
#include "engine/3d/Mesh.h"
#include "engine/3d/Node3DReaders.h"
#include "engine/3d/Sprite3D.h"
#include "engine/core/InputLimits.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/renderer/Material.h"
#include "engine/scene/Camera.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

// Fixture for the 3D reader tests. It builds small XML fragments, passes them through the layout
// loading inherited from LayoutTest, and clears the scene brush and the model cache after each
// test, because both live outside the fixture and would carry over into the next one.
class Node3DReadersTest : public LayoutTest {
  protected:
    // A skip raised inside the base SetUp ends only that function, so the flag has to be checked
    // here before the 3D readers are registered.
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped())
            return;
        CSLoader::getInstance();
        authoring::register3DLayoutReaders();
    }
    // The scene brush and the cached models are released first, while the base fixture is still
    // set up.
    void TearDown() override {
        authoring::GameNode3DReader::releaseSceneBrush();
        ModelDataCache::getInstance()->removeAllModelData();
        LayoutTest::TearDown();
    }
    // Wraps the fragment in one ObjectData element whose ctype is the type plus "ObjectData", so
    // "Light3D" becomes "Light3DObjectData". Attributes and children are pasted in verbatim, so
    // the caller supplies well-formed XML with its own quotes.
    Node* loadObject(const std::string& type, const std::string& attributes,
                     const std::string& children = "") {
        return load("<ObjectData ctype=\"" + type + "ObjectData\" " + attributes + ">" + children +
                    "</ObjectData>");
    }
    // A light layout loads as a node with the light as its single child. A null node, any other
    // number of children, or a child of another type gives nullptr, which callers can assert on.
    BaseLight* lightOf(Node* node) {
        return node && node->getChildrenCount() == 1 ? dynamic_cast<BaseLight*>(node->getChildren().at(0))
                                                     : nullptr;
    }
    // The first `count` of the six images in the folder.
    void writeSkyBox(const std::string& folder, int count) {
        // The order matters when count is below six: a count of 5 leaves out "b.png", the back
        // face. The names must match those in skyBoxChildren.
        const char* const names[] = {"l.png", "r.png", "u.png", "d.png", "f.png", "b.png"};
        for (int i = 0; i < count; ++i)
            writeFile(folder + "/" + names[i], solidPng());
    }
    // Names all six images whether or not the files exist, so a folder filled with fewer files
    // gives a sky box with a missing face. Only the left image carries a Type; the others show
    // that it may be left out.
    static std::string skyBoxChildren(const std::string& folder) {
        const std::string f = folder + "/";
        return "<LeftImage Path=\"" + f + "l.png\" Type=\"Normal\"/><RightImage Path=\"" + f +
               "r.png\"/><UpImage Path=\"" + f + "u.png\"/><DownImage Path=\"" + f +
               "d.png\"/><ForwardImage Path=\"" + f + "f.png\"/><BackImage Path=\"" + f + "b.png\"/>";
    }
    static std::vector<uint8_t> solidPng();
};

// A 1 x 1 opaque PNG.
std::vector<uint8_t> Node3DReadersTest::solidPng() {
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
            0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
            0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
            0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

TEST_F(Node3DReadersTest, NodesTakeTheirThreeDimensionalPlacementAndCameraMask) {
    Node* node = loadObject("Node3D", R"(Name="n" CameraFlagMode="4")",
                            R"(<Position3D X="1" Y="2" Z="3"/><Rotation3D Y="90"/><Scale3D X="2"/>)"
                            R"(<CColor R="10" G="20" B="30"/>)");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(node->getRotation3D().y, 90);
    // Only "X" of the scale is given: (2, 0, 0) in 3D, and (2, 1) in the 2D options.
    EXPECT_EQ(node->getScaleX(), 2);
    // The missing Z of the scale is read as 0, not as the neutral 1.
    EXPECT_EQ(node->getScaleZ(), 0);
    // The same scale is converted again to look at the table itself, which separates what the
    // conversion writes from what the reader makes of it.
    const auto bytes = convertLayout(
        layoutDocument(R"(<ObjectData ctype="Node3DObjectData"><Scale3D X="2"/></ObjectData>)"));
    // FlatBuffers tables are read in place, so bytes has to stay alive for as long as table is
    // used.
    const auto* table = rootOptions<authoring::Node3DOptionsTable>(bytes);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->scale3D()->y(), 0);
    EXPECT_EQ(table->nodeOptions()->scale()->x(), 2);
    EXPECT_EQ(table->nodeOptions()->scale()->y(), 1);
    EXPECT_EQ(node->getCameraMask(), 4);
    EXPECT_EQ(node->getColor().g, 20);
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 0));

    // With no attributes and no child elements the node still gets a camera mask of 0 and a Z
    // scale of 0, so the defaults match those of a partly given placement.
    Node* bare = loadObject("Node3D", "");
    EXPECT_EQ(bare->getCameraMask(), 0);
    EXPECT_EQ(bare->getScaleZ(), 0);
}

TEST_F(Node3DReadersTest, LightsAreMadeFromTheirTypeFlagAndAngles) {
    struct Case {
        const char* attributes;
        LightType type;
        int flag;
        float intensity;
        bool enabled;
    };
    // LIGHT12 gives 1 << 12 = 4096 and LIGHT3 gives 1 << 3 = 8, while "light1" in lower case and
    // the out-of-range LIGHT13 give 0. Enable has to be spelled "True": "true" turns the light
    // off, and leaving it out keeps it on. An unknown Type falls back to a directional light, and
    // an explicit Intensity of 0 is kept, not replaced by the default 1.
    const Case cases[] = {
        {"", LightType::DIRECTIONAL, 0, 1.0f, true},
        {R"(Type="POINT" Flag="LIGHT12" Intensity="0.5")", LightType::POINT, 4096, 0.5f, true},
        {R"(Type="AMBIENT" Flag="light1" Enable="true")", LightType::AMBIENT, 0, 1.0f, false},
        {R"(Type="SPOT" Flag="LIGHT3" Enable="True" Intensity="0")", LightType::SPOT, 8, 0.0f, true},
        {R"(Type="none" Flag="LIGHT13")", LightType::DIRECTIONAL, 0, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        BaseLight* light = lightOf(loadObject("Light3D", c.attributes));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->getLightType(), c.type);
        EXPECT_EQ(static_cast<int>(light->getLightFlag()), c.flag);
        EXPECT_FLOAT_EQ(light->getIntensity(), c.intensity);
        EXPECT_EQ(light->isEnabled(), c.enabled);
    }
    auto* spot =
        dynamic_cast<SpotLight*>(lightOf(loadObject("Light3D", R"(Type="SPOT" OuterAngle="60" Range="7")")));
    ASSERT_NE(spot, nullptr);
    // The layout gives the full cone in degrees and the light holds half of it in radians: 60 / 2
    // = 30 degrees, and 30 * pi / 180 = 0.5236.
    EXPECT_NEAR(spot->getOuterAngle(), 0.5236f, 1e-4f);
    EXPECT_FLOAT_EQ(spot->getRange(), 7.0f);
    EXPECT_EQ(lightOf(loadObject("Light3D", R"(Type="POINT")"))->getLightType(), LightType::POINT);
}

TEST_F(Node3DReadersTest, CamerasTakeFlagsClipsAndTheSceneSkyBox) {
    struct Case {
        const char* attributes;
        int flag;
    };
    // A non-zero CameraFlagData wins over the mode, whichever attribute comes first: 8 beats USER2
    // and 2 beats USER4. When it is 0 the mode decides, so USER2 gives 1 << 2 = 4. The number is
    // cut to 16 bits: 65537 is 0x10001, which leaves 1.
    const Case cases[] = {
        {"", 0},
        {R"(UserCameraFlagMode="USER2" CameraFlagData="8")", 8},
        {R"(UserCameraFlagMode="USER2" CameraFlagData="0")", 4},
        {R"(CameraFlagData="2" UserCameraFlagMode="USER4")", 2},
        {R"(CameraFlagData="65537")", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* camera = dynamic_cast<Camera*>(loadObject("UserCamera", c.attributes));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->getCameraFlag(), c.flag);
    }
    // The clip plane gives only X, which becomes the near plane; the far plane is then 0, with no
    // other default put in its place.
    auto* camera = dynamic_cast<Camera*>(loadObject("UserCamera", R"(Fov="45")", R"(<ClipPlane X="5"/>)"));
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 5.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 0.0f);
    EXPECT_FLOAT_EQ(camera->getFOV(), 45.0f);

    // A scene node with a full sky box holds its brush; a camera whose own sky box lacks a file
    // falls back to it. A second scene node without a sky box clears it.
    writeSkyBox("six", 6);
    // Five files leave the back image missing, for the incomplete sky box at the end of this test.
    writeSkyBox("five", 5);
    // This load does two jobs: it creates the shared scene brush from the six images, and it
    // stores UserData as the custom property of an extension component on the node.
    Node* scene = loadObject("GameNode3D", R"(Name="world" SkyBoxEnabled="True" UserData="abc")",
                             skyBoxChildren("six"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "world");
    auto* extension = dynamic_cast<authoring::ComExtensionData*>(
        scene->getComponent(authoring::ComExtensionData::kComponentName));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "abc");
    CameraBackgroundBrush* brush = authoring::GameNode3DReader::getSceneBrushInstance();
    ASSERT_NE(brush, nullptr);
    // The brush outlives the frame it was made in, though no camera took it yet.
    drainPool();
    // The pool has just dropped its own references, so a count of at least 1 means that something
    // lasting holds the brush. Without such a reference the pointer would dangle here and in the
    // fallback check below.
    EXPECT_GE(brush->getReferenceCount(), 1u);
    // This camera names a single image, and that file does not exist, so no brush of its own can
    // be made and the scene's brush is expected, compared by pointer.
    auto* fallback = dynamic_cast<Camera*>(
        loadObject("UserCamera", R"(SkyBoxEnabled="True")", R"(<LeftImage Path="missing.png"/>)"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getBackgroundBrush(), brush);

    // All six images exist here, so it is SkyBoxValid="False" that overrides SkyBoxEnabled and
    // empties the scene brush.
    ASSERT_NE(loadObject("GameNode3D", R"(SkyBoxEnabled="True" SkyBoxValid="False")", skyBoxChildren("six")),
              nullptr);
    EXPECT_EQ(authoring::GameNode3DReader::getSceneBrushInstance(), nullptr);
    // The brush is already null at this point, so this checks that an incomplete set of faces does
    // not create one.
    loadObject("GameNode3D", R"(SkyBoxEnabled="True")", skyBoxChildren("five"));
    EXPECT_EQ(authoring::GameNode3DReader::getSceneBrushInstance(), nullptr);
}

TEST_F(Node3DReadersTest, ModelsLoadTheirFileWithLightMaskAndColour) {
    // The smallest useful model: one triangle with positions only, one material and no animations
    // section.
    writeText("m.c3t", R"({"version":"0.7","meshes":[
        {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
         "vertices":[0,0,0, 1,0,0, 0,1,0], "parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[{"id":"m"}],
        "nodes":[{"id":"root","parts":[{"meshpartid":"p","materialid":"m"}]}]})");
    struct Case {
        const char* attributes;
        unsigned int mask;
    };
    // LIGHT3 gives 1 << 3 = 8. A missing, lower-case or out-of-range flag gives a mask of 1,
    // unlike the flag of a light, which becomes 0 in those cases.
    const Case cases[] = {
        {R"(LightFlag="LIGHT3")", 8}, {"", 1}, {R"(LightFlag="light3")", 1}, {R"(LightFlag="LIGHT13")", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* sprite = dynamic_cast<Sprite3D*>(
            loadObject("Sprite3D", c.attributes,
                       R"(<FileData Type="Normal" Path="m.c3t"/><CColor A="128" R="255" G="0" B="255"/>)"));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getLightMask(), c.mask);
        EXPECT_EQ(sprite->getMeshCount(), 1u);
        // The alpha of CColor becomes the opacity of the node, apart from its colour.
        EXPECT_EQ(sprite->getOpacity(), 128);
        EXPECT_EQ(sprite->getColor().g, 0);
        EXPECT_EQ(sprite->getContentSize().width, 0);
    }
    // "RunAction3D" runs the model's animation forever; a model without one runs nothing.
    auto* still = dynamic_cast<Sprite3D*>(
        loadObject("Sprite3D", R"(RunAction3D="True")", R"(<FileData Path="m.c3t"/>)"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->getNumberOfRunningActions(), 0);
    // The same triangle with a one-second animation that moves the root node, so that RunAction3D
    // has something to run.
    writeText("moving.c3t", R"({"version":"0.7","meshes":[
        {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
         "vertices":[0,0,0, 1,0,0, 0,1,0], "parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[{"id":"m"}],
        "nodes":[{"id":"root","parts":[{"meshpartid":"p","materialid":"m"}]}],
        "animations":[{"id":"a","length":1,"bones":[{"boneId":"root","keyframes":[
            {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[1,0,0]}]}]}]})");
    auto* moving = dynamic_cast<Sprite3D*>(
        loadObject("Sprite3D", R"(RunAction3D="True")", R"(<FileData Path="moving.c3t"/>)"));
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->getNumberOfRunningActions(), 1);
    // The action repeats forever and would not end by itself, so it is stopped once it has been
    // counted.
    moving->stopAllActions();

    // A missing model gives an empty model node.
    auto* empty = dynamic_cast<Sprite3D*>(
        loadObject("Sprite3D", R"(IsFlipped="True")", R"(<FileData Path="gone.c3t"/>)"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMeshCount(), 0u);

    // A flipped model culls its front faces (its winding is mirrored); an unflipped one keeps the
    // back-face side.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto* model = dynamic_cast<Sprite3D*>(
            loadObject("Sprite3D", flipped ? R"(IsFlipped="True")" : "", R"(<FileData Path="m.c3t"/>)"));
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->getMeshCount(), 1u);
        Material* material = model->getMeshByIndex(0)->getMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getStateBlock()->getCullFaceSide(),
                  static_cast<GLenum>(flipped ? GL_FRONT : GL_BACK));
        // Choosing the front side has an effect only while culling is switched on, so the flipped
        // model must have it enabled. For the unflipped model only the side is checked.
        if (flipped) {
            EXPECT_TRUE(material->getStateBlock()->isCullFace());
        }
    }
}

// A model or sky-box image a layout names outside the resource folders is refused with one log
// line, though the file is there: the model node stays empty and runs no animation, and a sky box
// with any one face outside gives no brush, to the scene node or to a camera.
TEST_F(Node3DReadersTest, ModelsAndSkyBoxImagesOutsideTheResourceFoldersAreRefused) {
    const TempDir outside;
    // The model carries an animation on purpose: if the file were read, RunAction3D would start an
    // action, so a count of 0 below shows the refusal and not a lack of animation.
    const std::string model = R"({"version":"0.7","meshes":[
        {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
         "vertices":[0,0,0, 1,0,0, 0,1,0], "parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[{"id":"m"}],
        "nodes":[{"id":"root","parts":[{"meshpartid":"p","materialid":"m"}]}],
        "animations":[{"id":"a","length":1,"bones":[{"boneId":"root","keyframes":[
            {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[1,0,0]}]}]}]})";
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // any layout names it.
    std::ofstream(outside / "m.c3t") << model;
    // Both solidPng() calls return temporaries that live until the end of the full statement, so
    // the data pointer stays valid during the write.
    std::ofstream(outside / "x.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(solidPng().data()),
               static_cast<std::streamsize>(solidPng().size()));
    writeSkyBox("six", 6);
    const std::string up = std::filesystem::relative(outside.path(), root_).string();  // "../velmora-..."
    // Three spellings of the same outside folder: climbing out directly, climbing out through the
    // existing "six" folder, and an absolute path. The second starts with a folder that is inside,
    // so a look at the beginning of the path is not enough.
    const std::string forms[] = {up, "six/../" + up, outside.path().string()};
    // Builds the exact log line, newline included. The path goes through printableName so that the
    // expected text matches the form in which it is logged.
    auto refusal = [](const char* module, const std::string& path) {
        return std::string(module) + ": file \"" + engine::printableName(path) +
               "\" refused: not a file inside the resource folders\n";
    };
    // Counts how often the line appears, since the tests below expect an exact number of refusals
    // and not just one somewhere. The search resumes one character after each match.
    auto occurrences = [](const std::string& log, const std::string& line) {
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    for (const std::string& folder : forms) {
        SCOPED_TRACE(folder);
        const std::string file = folder + "/m.c3t";
        ::testing::internal::CaptureStdout();
        auto* sprite = dynamic_cast<Sprite3D*>(
            loadObject("Sprite3D", R"(RunAction3D="True")", "<FileData Path=\"" + file + "\"/>"));
        // The capture is ended before the first assertion, so a failing ASSERT cannot leave stdout
        // redirected.
        std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getMeshCount(), 0u) << "the model was read";
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0) << "the animation was read";
        // The reader uses the path twice, for the model and for its animation, and each use logs
        // its own refusal.
        EXPECT_EQ(occurrences(log, refusal("Sprite3DReader", file)), 2u)
            << "the model's and the animation's: " << log;

        // faces and names run in parallel: the element at an index takes the file at the same
        // index.
        const char* const faces[] = {"LeftImage", "RightImage",   "UpImage",
                                     "DownImage", "ForwardImage", "BackImage"};
        const char* const names[] = {"l.png", "r.png", "u.png", "d.png", "f.png", "b.png"};
        // Each face in turn is the one outside. With face = 2, UpImage points to x.png in the
        // outside folder and the other five to good files in "six", so that one path alone must be
        // enough to prevent the brush.
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(faces[face]);
            std::string children;
            for (int i = 0; i < 6; ++i)
                children += std::string("<") + faces[i] + " Path=\"" +
                            (i == face ? folder + "/x.png" : std::string("six/") + names[i]) + "\"/>";
            ::testing::internal::CaptureStdout();
            // The scene node and the camera are loaded within one capture, so the same refusal
            // line is expected twice. As the scene node leaves no brush, the camera has none to
            // fall back to.
            Node* scene = loadObject("GameNode3D", R"(SkyBoxEnabled="True")", children);
            auto* camera =
                dynamic_cast<Camera*>(loadObject("UserCamera", R"(SkyBoxEnabled="True")", children));
            log = ::testing::internal::GetCapturedStdout();
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ(authoring::GameNode3DReader::getSceneBrushInstance(), nullptr);
            ASSERT_NE(camera, nullptr);
            // The cast lets the camera hold a background brush of another kind; only a sky-box
            // brush counts as a failure.
            EXPECT_EQ(dynamic_cast<CameraBackgroundSkyBoxBrush*>(camera->getBackgroundBrush()), nullptr);
            EXPECT_EQ(occurrences(log, refusal("SkyBox", folder + "/x.png")), 2u)
                << "the scene node's and the camera's: " << log;
        }
    }
    // The same six faces inside the folders make a sky box.
    ASSERT_NE(loadObject("GameNode3D", R"(SkyBoxEnabled="True")", skyBoxChildren("six")), nullptr);
    // This is the counter-check: it shows that the nulls above came from the outside path and not
    // from unusable images.
    EXPECT_NE(authoring::GameNode3DReader::getSceneBrushInstance(), nullptr);
}

// Where the entries of a 3D layout name one shared string.
enum class SharedField { SceneName, SceneProperty, ModelFile, SkyBox, LightName };

// A layout of `nodes` entries under one root, each naming one string of `length` bytes in one
// field: a scene node's name or custom property, a model's file, a camera's six sky-box images, or
// a light's node name.
std::vector<uint8_t> shared3DLayout(SharedField field, int nodes, size_t length) {
    // The text is written to the buffer once and the entries store offsets to it, so the file
    // stays small while the loader may have to copy the string for each entry. FlatBuffers does
    // not allow a string to be created while a table is open, so it is made up front.
    flatbuffers::FlatBufferBuilder b;
    const auto text = b.CreateString(std::string(length, 'n'));
    // The class name has to fit the options table built in the switch below, because the table's
    // type is erased when it is stored.
    const char* className = field == SharedField::ModelFile   ? "Sprite3D"
                            : field == SharedField::SkyBox    ? "UserCamera"
                            : field == SharedField::LightName ? "Light3D"
                                                              : "GameNode3D";
    const auto nodeClass = b.CreateString(className);
    std::vector<flatbuffers::Offset<authoring::NodeTreeTable>> children;
    for (int i = 0; i < nodes; ++i) {
        // Makes a new resource table on each call, but they all point to the one shared text.
        auto resource = [&] { return authoring::CreateResourceDataTable(b, text); };
        flatbuffers::Offset<void> options;
        switch (field) {
            case SharedField::SceneName:
                options = authoring::CreateGameNode3DOptionsTable(b, text).Union();
                break;
            case SharedField::SceneProperty:
                // The custom property is the last field, so the fields before it are passed as
                // zeros and false.
                options = authoring::CreateGameNode3DOptionsTable(b, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, text)
                              .Union();
                break;
            case SharedField::ModelFile:
                options = authoring::CreateSprite3DOptionsTable(b, 0, resource()).Union();
                break;
            // One camera entry names the string six times, through six separate resource tables,
            // where the other cases name it once per entry.
            case SharedField::SkyBox: {
                const auto l = resource(), r = resource(), u = resource(), d = resource(), f = resource(),
                           k = resource();
                options =
                    authoring::CreateUserCameraOptionsTable(b, 0, 60, 1, 1000, 0, true, l, r, u, d, f, k)
                        .Union();
                break;
            }
            // The name of a light sits three tables deep: light options, 3D node options, common
            // node options. They are built from the inside out, since a FlatBuffers table must be
            // finished before the next one is started.
            case SharedField::LightName: {
                authoring::NodeOptionsTableBuilder common(b);
                common.add_name(text);
                const auto node3D = authoring::CreateNode3DOptionsTable(b, common.Finish());
                options = authoring::CreateLight3DOptionsTable(b, node3D).Union();
                break;
            }
        }
        // Only the type of the offset changes here; the bytes it points to are still the options
        // table made in the switch.
        const auto holder =
            authoring::CreateOptionsTable(b, flatbuffers::Offset<authoring::OptionsData>(options.o));
        children.push_back(authoring::CreateNodeTreeTable(b, nodeClass, 0, holder));
    }
    // The root is a plain "Node" without options whose children are the entries, so the number of
    // its children equals nodes.
    b.Finish(authoring::CreateLayoutFileTable(b, 0, 0, 0,
                                              authoring::CreateNodeTreeTableDirect(b, "Node", &children)));
    // The bytes are copied out because the buffer belongs to the builder, which is destroyed on
    // return.
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// Entries of the 3D classes that share one string each copy it: every copy is charged to the
// file, which may copy 1 MB and eight times its size, so one long string named by every entry is
// refused after a few copies (scene nodes sharing a 100 KB name, a 166 KB file, once ran 300 s to
// 3.2 GB). Short shared strings still build.
TEST_F(Node3DReadersTest, SharedStringsAreChargedForEveryCopy) {
    const struct {
        const char* name;
        SharedField field;
    } cases[] = {{"scene node name", SharedField::SceneName},
                 {"scene node custom property", SharedField::SceneProperty},
                 {"model file", SharedField::ModelFile},
                 {"camera sky box", SharedField::SkyBox},
                 {"light name", SharedField::LightName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 entries with 16 KB each ask for 4,915,200 bytes of copies, or six times that for the
        // cameras. The string's share of the file allows 1,048,576 + 8 * 16,384 = 1,179,648 bytes,
        // about 72 copies. The tables add a little to the limit but do not come near the demand.
        const std::vector<uint8_t> shared = shared3DLayout(c.field, 300, 16 * 1024);
        ::testing::internal::CaptureStdout();
        Node* refused =
            CSLoader::getInstance()->createNodeFromBytes(shared.data(), shared.size(), nullptr, "shared.csb");
        const std::string log = ::testing::internal::GetCapturedStdout();
        drainPool();
        EXPECT_EQ(refused, nullptr);
        // The limit is worked out from the real size of the file, so the expected message stays
        // right if the layout of the tables changes its length.
        EXPECT_NE(log.find("CSLoader: shared.csb refused: byte count over " +
                           std::to_string((size_t{1} << 20) + 8 * shared.size()) + "\n"),
                  std::string::npos)
            << log;

        // The same 300 entries with 16 bytes each need 4,800 bytes of copies, or 28,800 for the
        // cameras, far below the 1 MB base. This shows that sharing itself is accepted and that
        // only the total is limited.
        const std::vector<uint8_t> small = shared3DLayout(c.field, 300, 16);
        ::testing::internal::CaptureStdout();
        Node* built =
            CSLoader::getInstance()->createNodeFromBytes(small.data(), small.size(), nullptr, "small.csb");
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(built, nullptr);
        // The files named by the short string do not exist, yet a missing model or image does not
        // drop its entry, so all 300 children are expected.
        EXPECT_EQ(built->getChildrenCount(), 300);
        // The pool is drained only after the checks, since built is not retained here and may be
        // freed by it.
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing
