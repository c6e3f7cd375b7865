// The binary model reader: header and reference table, the section layouts by version, and the
// byte reader's bounds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/3d/Bundle3D.h"
#include "engine/platform/FileUtilsApple.h"
#include "tests/engine/3d/ModelBytes.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

Data toData(const Bytes& bytes) {
    Data data;
    data.copy(bytes.bytes().data(), static_cast<int64_t>(bytes.size()));
    return data;
}

// Null means that the header or the reference table was refused. The sections are read later by
// the load methods, so a file with a broken section still gives a bundle here. The default path
// matters: texture names come back with its folder, "models/", in front.
std::unique_ptr<Bundle3D> loaded(const Bytes& file, const std::string& path = "models/m.c3b") {
    auto bundle = std::make_unique<Bundle3D>();
    if (!bundle->loadBinaryData(path, toData(file)))
        return nullptr;
    return bundle;
}

void expectPoint(const Vec3& actual, const Vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(BundleReaderTest, ShortReadsZeroFillAndCountOnlyWholeItems) {
    const unsigned char bytes[10] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 3};
    BundleReader reader;
    // Ten bytes hold two whole 4-byte items and half of a third, so the read below returns 2
    // although it also touches the third slot.
    reader.init(bytes, sizeof bytes);
    // The filler makes any slot or byte that the reader fails to write show up in the checks.
    uint32_t values[3] = {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
    EXPECT_EQ(reader.read(values, 4, 3), 2);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[1], 2u);
    EXPECT_EQ(values[2], 0x0303u);  // the two bytes that were there, the rest zero: nothing stale
    EXPECT_EQ(reader.remaining(), 0);
    // With nothing left the read returns 0, yet it still clears the destination, so a caller that
    // ignores the count sees zero and not the earlier 1.
    EXPECT_EQ(reader.read(values, 4, 1), 0);
    EXPECT_EQ(values[0], 0u);

    // A string longer than what is left is empty and consumes only its length.
    const unsigned char text[] = {200, 0, 0, 0, 'a', 'b'};
    // init() starts the same reader over at position 0 on the new bytes. The length prefix says
    // 200, but only two characters follow it.
    reader.init(text, sizeof text);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), 4);
    // The position is 4 of 6, so two one-byte items fit and three do not.
    EXPECT_FALSE(reader.hasRoomFor(3, 1));
    EXPECT_TRUE(reader.hasRoomFor(2, 1));
}

TEST(Bundle3DTest, HeaderAndReferenceTable) {
    auto bundle = loaded(modelFile(0, 6, {{"mesh", 34, oneMeshSection(true, {0, 0, 0, 1, 1, 1})}}));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->getVersion(), "0.6");
    ASSERT_EQ(bundle->getReferences().size(), 1u);
    EXPECT_EQ(bundle->getReferences()[0].type, 34u);

    // An entry with an empty id, a wrong magic, a cut header or a lying count fail the load.
    EXPECT_FALSE(loaded(modelFile(0, 6, {{"", 34, oneMeshSection(true, {0, 0, 0, 1, 1, 1})}})));
    // The magic is four bytes long: the three letters and the literal's terminating zero, hence
    // the length 4. Only the third letter differs here.
    Bytes wrongMagic;
    wrongMagic.raw("C3T", 4).u8(0).u8(6).u32(0);
    EXPECT_FALSE(loaded(wrongMagic));
    // The bytes stop after the major version, before the minor version and the reference count.
    Bytes cut;
    cut.raw("C3B", 4).u8(0);
    EXPECT_FALSE(loaded(cut));
    // The table claims 0xFFFFFFFF entries but holds only the start of one, so the count cannot be
    // trusted for sizing or for looping.
    Bytes lying;
    lying.raw("C3B", 4).u8(0).u8(6).u32(0xFFFFFFFF).str("x");
    EXPECT_FALSE(loaded(lying));
}

TEST(Bundle3DTest, LoadsFilesByExtensionInAnyCase) {
    FileUtilsApple::install();
    TempDir dir;
    // All three files get the same valid bytes, so when other.bin is refused below, only its name
    // can be the cause.
    const Bytes file = modelFile(0, 6, {{"mesh", 34, oneMeshSection(true, {0, 0, 0, 1, 1, 1})}});
    for (const char* name : {"upper.C3B", "lower.c3b", "other.bin"}) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes().data()),
                   static_cast<std::streamsize>(file.size()));
    }
    Bundle3D bundle;
    EXPECT_TRUE(bundle.load((dir / "upper.C3B").string()));
    // The model path is the folder of the file with its trailing slash, not the file's own path.
    EXPECT_EQ(bundle.getModelPath(), dir.path().string() + "/");
    // The same bundle is loaded again, so a second load has to work on an object that already
    // holds a model.
    EXPECT_TRUE(bundle.load((dir / "lower.c3b").string()));
    EXPECT_FALSE(bundle.load((dir / "other.bin").string()));
    EXPECT_FALSE(bundle.load((dir / "missing.c3b").string()));
    EXPECT_FALSE(bundle.load(""));
}

TEST(Bundle3DTest, MeshListBoxesAreStoredFromVersion06AndComputedBefore) {
    MeshDatas meshes;
    // The stored box of ±5 differs on purpose from the box of the vertices, (-1, 0, 0) to (1, 5,
    // 3), so the result shows which of the two was used.
    auto v06 = loaded(modelFile(0, 6, {{"mesh", 34, oneMeshSection(true, {-5, -5, -5, 5, 5, 5})}}));
    ASSERT_TRUE(v06 && v06->loadMeshDatas(meshes));
    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    const MeshData& mesh = *meshes.meshDatas[0];
    EXPECT_EQ(mesh.attributeCount, 1);
    // The type name in the file is turned into OpenGL's own constant: GL_FLOAT is 0x1406.
    EXPECT_EQ(mesh.attributes[0].type, 0x1406u);
    EXPECT_EQ(mesh.attributes[0].semantic, 0);
    EXPECT_EQ(mesh.subMeshIds, std::vector<std::string>{"part"});
    EXPECT_EQ(mesh.subMeshCount, 1);
    expectPoint(mesh.subMeshBoxes[0].getMin(), Vec3(-5, -5, -5));

    // The same bytes in 0.5 hold no box: the part's box comes from its vertices, and the six
    // stored floats are left unread at the end of the section.
    auto v05 = loaded(modelFile(0, 5, {{"mesh", 34, oneMeshSection(true, {-5, -5, -5, 5, 5, 5})}}));
    // The container still holds the mesh from the 0.6 file. Index 0 shows the new box below only
    // because loading replaces the old content instead of adding to it.
    ASSERT_TRUE(v05 && v05->loadMeshDatas(meshes));
    expectPoint(meshes.meshDatas[0]->subMeshBoxes[0].getMin(), Vec3(-1, 0, 0));
    expectPoint(meshes.meshDatas[0]->subMeshBoxes[0].getMax(), Vec3(1, 5, 3));
}

TEST(Bundle3DTest, BrokenMeshListsFailAndLeaveNoMeshes) {
    struct Case {
        const char* name;
        Bytes body;
    };
    std::vector<Case> cases;
    {
        // The file ends after the vertices: the part count reads as 1 and the part then fails.
        Bytes b;
        b.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION").u32(3).floats({0, 0, 0});
        cases.push_back({"unreadable part count", b});
    }
    {
        Bytes b;
        // The number before the vertex data counts floats, not vertices: 3 floats make one
        // position. Here it claims 0xFFFFFFFF of them while three follow.
        b.u32(1)
            .u32(1)
            .u32(3)
            .str("GL_FLOAT")
            .str("VERTEX_ATTRIB_POSITION")
            .u32(0xFFFFFFFF)
            .floats({0, 0, 0});
        cases.push_back({"vertex count beyond the file", b});
    }
    {
        Bytes b;
        b.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION").u32(3).floats({0, 0, 0});
        // The claimed indices take 2 bytes each, so their size of 0xFFFFFFFE bytes no longer fits
        // a signed 32-bit int; a bounds check done in that type could be fooled.
        b.u32(1).str("p").u32(0x7FFFFFFF).u16(0);
        cases.push_back({"index count beyond the file", b});
    }
    {
        Bytes b;
        // A mesh with no attributes has a vertex size of zero, which leaves nothing to divide the
        // vertex data by.
        b.u32(1).u32(0);
        cases.push_back({"no attributes", b});
    }
    {
        Bytes b;
        // One attribute of 0x40000000 floats takes 2^32 bytes, which wraps to 0 in 32 bits and
        // would pass for a tiny size.
        b.u32(1)
            .u32(1)
            .u32(0x40000000)
            .str("GL_FLOAT")
            .str("VERTEX_ATTRIB_POSITION")
            .u32(3)
            .floats({0, 0, 0});
        cases.push_back({"absurd attribute size", b});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bundle = loaded(modelFile(0, 6, {{"mesh", 34, c.body}}));
        // The bundle itself has to load, since header and table are intact; this places the
        // failure in the mesh section.
        ASSERT_TRUE(bundle);
        MeshDatas meshes;
        EXPECT_FALSE(bundle->loadMeshDatas(meshes));
        // Whatever was read before the failure is dropped as well: in the index count case the
        // vertices had already been read correctly.
        EXPECT_TRUE(meshes.meshDatas.empty());
    }
}

Bytes materialSection(const std::string& path, const std::string& wrapS, const std::string& wrapT) {
    // Writes the 0.6 layout with one material: its id, 14 floats, the texture count, then the
    // texture's id, path, four floats, usage and the two wrap names. The reader goes by position,
    // so the order must stay.
    Bytes b;
    b.u32(1).str("mat");
    for (int i = 0; i < 14; ++i)
        b.f32(0.5f);
    b.u32(1).str("tex").str(path).floats({0, 0, 1, 1}).str("DIFFUSE").str(wrapS).str(wrapT);
    return b;
}

TEST(Bundle3DTest, MaterialTexturesGetWrapsAndStayInsideTheModelFolder) {
    struct Case {
        const char* path;
        const char* wrapS;
        const char* wrapT;
        bool kept;
        uint32_t expectS;
        uint32_t expectT;
    };
    // The wrap names become OpenGL constants: "CLAMP" gives GL_CLAMP_TO_EDGE (0x812F) and "REPEAT"
    // gives GL_REPEAT (0x2901). The second row shows that other names give 0 and that case counts,
    // since "repeat" is not recognised.
    const Case cases[] = {
        {"skin.png", "CLAMP", "REPEAT", true, 0x812F, 0x2901},
        {"maps/skin.png", "MIRROR", "repeat", true, 0, 0},
        {"../secret.png", "CLAMP", "CLAMP", false, 0, 0},
        {"maps/../../x.png", "CLAMP", "CLAMP", false, 0, 0},
        {"/etc/passwd", "CLAMP", "CLAMP", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto bundle = loaded(modelFile(0, 6, {{"mat", 16, materialSection(c.path, c.wrapS, c.wrapT)}}));
        ASSERT_TRUE(bundle);
        MaterialDatas materials;
        // A refused texture does not fail the load: the material stays, just without that texture.
        ASSERT_TRUE(bundle->loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        EXPECT_EQ(materials.materials[0].id, "mat");
        const auto& textures = materials.materials[0].textures;
        ASSERT_EQ(textures.size(), c.kept ? 1u : 0u);
        // A refused texture leaves the list empty, so there is no element 0 to inspect.
        if (!c.kept)
            continue;
        // The folder comes from the bundle's path, "models/m.c3b", so "maps/skin.png" becomes
        // "models/maps/skin.png".
        EXPECT_EQ(textures[0].filename, std::string("models/") + c.path);
        EXPECT_EQ(textures[0].usage, TextureUsage::DIFFUSE);
        EXPECT_EQ(textures[0].wrapS, c.expectS);
        EXPECT_EQ(textures[0].wrapT, c.expectT);
    }
}

// Every version's material section refuses a texture outside the model's folder with one log line:
// no material keeps it.
TEST(Bundle3DTest, EveryMaterialFormRefusesATextureOutsideTheModelFolderWithALogLine) {
    struct Form {
        const char* name;
        uint8_t minor;
        std::function<Bytes(const std::string&)> body;
    };
    // The section grows with the version: a single path in 0.1, a count and a list of paths in
    // 0.2, full material records in 0.6. The 0.2 form puts an acceptable "in.png" before the
    // refused path.
    const Form forms[] = {
        {"0.1", 1, [](const std::string& path) { return Bytes().str(path); }},
        {"0.2", 2, [](const std::string& path) { return Bytes().u32(2).str("in.png").str(path); }},
        {"0.6", 6, [](const std::string& path) { return materialSection(path, "CLAMP", "CLAMP"); }},
    };
    for (const Form& form : forms) {
        // All three paths end in "x.png", so one search for that text finds any that was kept;
        // "in.png" does not contain it.
        for (const std::string path : {"../x.png", "maps/../../x.png", "/tmp/x.png"}) {
            SCOPED_TRACE(std::string(form.name) + " " + path);
            auto bundle = loaded(modelFile(0, form.minor, {{"mat", 16, form.body(path)}}));
            ASSERT_TRUE(bundle);
            MaterialDatas materials;
            ::testing::internal::CaptureStdout();
            (void)bundle->loadMaterials(materials);
            // This also ends the capture. It has to happen on every pass, because googletest
            // allows only one capture of stdout at a time.
            const std::string log = ::testing::internal::GetCapturedStdout();
            for (const auto& material : materials.materials)
                for (const auto& texture : material.textures)
                    EXPECT_EQ(texture.filename.find("x.png"), std::string::npos) << texture.filename;
            EXPECT_NE(
                log.find("Bundle3D: texture \"" + path + "\" lies outside the model's folder; left out\n"),
                std::string::npos)
                << log;
        }
    }
}

// One key at time 0.5: rotation (0,0,0,1), scale (2,2,2), translation (1,2,3), as the flags ask.
Bytes animationBody(bool counted, const std::vector<std::string>& ids, int flags) {
    Bytes b;
    // The older layout holds all animations in one section behind a count. In 0.6 each animation
    // has a section of its own, so no count is written.
    if (counted)
        b.u32(static_cast<uint32_t>(ids.size()));
    for (const auto& id : ids) {
        // Per animation: its id, a length of 2 seconds, one bone with its name, one key and that
        // key's time.
        b.str(id).f32(2.0f).u32(1).str("bone").u32(1).f32(0.5f);
        // A negative value means that no flags byte is written at all, as in 0.3, which is
        // different from writing a byte of 0.
        if (flags >= 0)
            b.u8(static_cast<uint8_t>(flags));
        // The bits are 1 for rotation, 2 for scale and 4 for translation, and the values follow in
        // that order. Flags 5 thus write 4 + 3 floats, and a missing byte stands for 7, all three.
        const int present = flags >= 0 ? flags : 7;
        if (present & 1)
            b.floats({0, 0, 0, 1});
        if (present & 2)
            b.floats({2, 2, 2});
        if (present & 4)
            b.floats({1, 2, 3});
    }
    return b;
}

TEST(Bundle3DTest, AnimationKeysAndSectionsByVersion) {
    Animation3DData anim;
    // 0.4: flags 5 give a rotation then a translation, no scale.
    auto v04 = loaded(modelFile(0, 4, {{"a", 3, animationBody(true, {"walk"}, 5)}}));
    // An empty name asks for the first animation, whatever it is called.
    ASSERT_TRUE(v04 && v04->loadAnimationData("", &anim));
    EXPECT_FLOAT_EQ(anim.totalTime, 2.0f);
    ASSERT_EQ(anim.rotationKeys["bone"].size(), 1u);
    EXPECT_FLOAT_EQ(anim.rotationKeys["bone"][0].value.w, 1.0f);
    // The lookup gives an empty list for a bone without scale keys, so this holds whether or not
    // the loader made an entry for it.
    EXPECT_TRUE(anim.scaleKeys["bone"].empty());
    ASSERT_EQ(anim.translationKeys["bone"].size(), 1u);
    expectPoint(anim.translationKeys["bone"][0].value, Vec3(1, 2, 3));

    // 0.3: no flags byte, every key has all three values.
    auto v03 = loaded(modelFile(0, 3, {{"a", 3, animationBody(true, {"walk"}, -1)}}));
    ASSERT_TRUE(v03 && v03->loadAnimationData("walk", &anim));
    ASSERT_EQ(anim.scaleKeys["bone"].size(), 1u);
    expectPoint(anim.scaleKeys["bone"][0].value, Vec3(2, 2, 2));
    EXPECT_FLOAT_EQ(anim.translationKeys["bone"][0].time, 0.5f);

    // 0.4 with three animations: asking for the third reads through the first two.
    auto three = loaded(modelFile(0, 4, {{"a", 3, animationBody(true, {"one", "two", "three"}, 7)}}));
    ASSERT_TRUE(three && three->loadAnimationData("three", &anim));
    // The target still held a rotation key from the load before, and the two animations passed
    // over have one each. A count of 1 shows that none of them leaked into the result.
    EXPECT_EQ(anim.rotationKeys["bone"].size(), 1u);
    EXPECT_FALSE(three->loadAnimationData("four", &anim));
    // A failed search leaves the target cleared, not filled with the keys of "three" from the call
    // above.
    EXPECT_TRUE(anim.rotationKeys.empty());

    // 0.6: the section is found by "<name>animation"; an empty name takes the first section.
    auto v06 = loaded(modelFile(0, 6,
                                {{"idleanimation", 3, animationBody(false, {"idle"}, 2)},
                                 {"runanimation", 3, animationBody(false, {"run"}, 4)}}));
    ASSERT_TRUE(v06);
    // "idle" carries only scale keys and "run" only translation keys, so the kind of key that
    // arrives tells which section was read.
    ASSERT_TRUE(v06->loadAnimationData("run", &anim));
    EXPECT_EQ(anim.translationKeys["bone"].size(), 1u);
    EXPECT_TRUE(anim.scaleKeys["bone"].empty());
    ASSERT_TRUE(v06->loadAnimationData("", &anim));
    EXPECT_EQ(anim.scaleKeys["bone"].size(), 1u);
    EXPECT_FALSE(v06->loadAnimationData("jump", &anim));

    // A key count the file cannot hold fails before anything is sized by it.
    Bytes lying;
    // The bone claims 0x10000000 keys, but only one key's time and flags byte follow.
    lying.str("walk").f32(1).u32(1).str("bone").u32(0x10000000).f32(0.5f).u8(1);
    auto bad = loaded(modelFile(0, 6, {{"walkanimation", 3, lying}}));
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->loadAnimationData("walk", &anim));
}

// A node "root" at (5,0,0) with one part and a child "child" at (0,7,0) with no parts.
Bytes nodeRecord(const std::string& id, const std::string& materialId, float tx) {
    Bytes b;
    // The first of the two zeros after the material id is the part's bone count. The inverse bind
    // pose case further down writes a bone in that place.
    b.str(id).u8(0).matrix(tx).u32(1).str("part").str(materialId).u32(0).u32(0);
    // One child follows, with its own id, byte and matrix. Its two zeros are its part count and
    // its child count, which ends the record.
    b.u32(1).str("child").u8(0).matrix(0, 7).u32(0).u32(0);
    return b;
}

TEST(Bundle3DTest, NodeTransformsFollowTheVersionRules) {
    struct Case {
        uint8_t minor;
        uint32_t count;
        float expectRootX;
        float expectChildY;
    };
    // One top-level node gets the identity in 0.6 (all the way down), and keeps its transform in 0.7.
    const Case cases[] = {{6, 1, 0, 0}, {7, 1, 5, 7}, {6, 2, 5, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "0." << int(c.minor) << " with " << c.count << " nodes");
        Bytes body;
        // The number of top-level nodes is what decides between the two 0.6 cases, so the same
        // record is written once or twice.
        body.u32(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            body.append(nodeRecord("root", "mat", 5));
        auto bundle = loaded(modelFile(0, c.minor, {{"nodes", 2, body}}));
        ASSERT_TRUE(bundle);
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_EQ(nodes.nodes.size(), c.count);
        const NodeData& root = *nodes.nodes[0];
        EXPECT_EQ(root.id, "root");
        // Elements 12, 13 and 14 of the matrix hold the translation in x, y and z. The root's 5
        // shows up in m[12] and the child's 7 in m[13]; both become 0 where the identity replaces
        // them.
        EXPECT_FLOAT_EQ(root.transform.m[12], c.expectRootX);
        ASSERT_EQ(root.modelDatas.size(), 1u);
        EXPECT_EQ(root.modelDatas[0]->materialId, "mat");
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_FLOAT_EQ(root.children[0]->transform.m[13], c.expectChildY);
    }

    // An empty material id discards the node with its subtree; the next top-level node still reads.
    Bytes body;
    // The empty material id comes before the broken node's child in the bytes. The record must
    // still be read to its end, or "fine" would start at the wrong byte.
    body.u32(2).append(nodeRecord("broken", "", 5)).append(nodeRecord("fine", "mat", 5));
    auto bundle = loaded(modelFile(0, 7, {{"nodes", 2, body}}));
    ASSERT_TRUE(bundle);
    NodeDatas nodes;
    // Discarding a node is not a failure of the load.
    EXPECT_TRUE(bundle->loadNodes(nodes));
    EXPECT_TRUE(nodes.skeleton.empty());
    EXPECT_TRUE(nodes.nodes.empty() || nodes.nodes[0]->id != "broken");

    // No node section: still true, nothing added.
    auto none = loaded(modelFile(0, 7, {}));
    NodeDatas untouched;
    EXPECT_TRUE(none->loadNodes(untouched));
    EXPECT_TRUE(untouched.nodes.empty());
}

TEST(Bundle3DTest, OldVersionsDeriveTheirNodeTreeFromTheSkin) {
    // Skin bones "hip" and "leg"; root "hip"; links leg <- hip and knee <- leg; "foot" <- "ankle",
    // where "ankle" is named only as a parent and never gets a matrix; and a cycle x <- y <- x.
    Bytes skin;
    // A skin is its id, a matrix, the counted bones with a matrix each, the root with its matrix,
    // and the counted links. Each link names the child first, then its parent, then the child's
    // matrix.
    skin.str("skin").matrix().u32(2).str("hip").matrix().str("leg").matrix();
    skin.str("hip").matrix(1).u32(5);
    skin.str("leg").str("hip").matrix(0, 2);
    skin.str("knee").str("leg").matrix(0, 0, 4);
    skin.str("foot").str("ankle").matrix(0, 0, 3);
    skin.str("x").str("y").matrix();
    skin.str("y").str("x").matrix();
    auto bundle = loaded(modelFile(1, 2, {{"skin", 36, skin}}));
    ASSERT_TRUE(bundle);
    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    // The tree hangs from "hip". No link ties "foot", "ankle", "x" or "y" to it, so they do not
    // appear, and the cycle cannot trap the walk.
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    const NodeData& hip = *nodes.skeleton[0];
    EXPECT_EQ(hip.id, "hip");
    EXPECT_FLOAT_EQ(hip.transform.m[12], 1);
    ASSERT_EQ(hip.children.size(), 1u);
    EXPECT_EQ(hip.children[0]->id, "leg");
    EXPECT_FLOAT_EQ(hip.children[0]->transform.m[13], 2);
    ASSERT_EQ(hip.children[0]->children.size(), 1u);
    EXPECT_EQ(hip.children[0]->children[0]->id, "knee");
    EXPECT_FLOAT_EQ(hip.children[0]->children[0]->transform.m[14], 4);
    ASSERT_EQ(nodes.nodes.size(), 1u);
    ASSERT_EQ(nodes.nodes[0]->modelDatas.size(), 1u);
    // The part lists the skin's own bones in file order. "knee" is in the skeleton through its
    // link, but it is not a skin bone and so is missing here.
    EXPECT_EQ(nodes.nodes[0]->modelDatas[0]->bones, (std::vector<std::string>{"hip", "leg"}));

    // A skin whose link count the file cannot hold fails; the tree falls back to one plain node.
    Bytes lying;
    lying.str("skin").matrix().u32(1).str("hip").matrix().str("hip").matrix().u32(0x01000000);
    auto bad = loaded(modelFile(0, 1, {{"skin", 36, lying}}));
    ASSERT_TRUE(bad);
    SkinData data;
    // Asked for directly, the damaged skin is reported as a failure; loadNodes below turns the
    // same damage into a usable node without bones.
    EXPECT_FALSE(bad->loadSkinData("", &data));
    NodeDatas fallback;
    EXPECT_TRUE(bad->loadNodes(fallback));
    EXPECT_TRUE(fallback.skeleton.empty());
    ASSERT_EQ(fallback.nodes.size(), 1u);
    EXPECT_TRUE(fallback.nodes[0]->modelDatas[0]->bones.empty());
}

TEST(Bundle3DTest, BoxOfIndicesSkipsIndicesPastTheVertices) {
    const std::vector<float> vertices = {0, 0, 0, 1, 2, 3};
    // A stride of 12 bytes is three floats, so the data holds two vertices. With no indices the
    // box stays empty; it does not fall back to all vertices.
    expectPoint(Bundle3D::calculateAABB(vertices, 12, {}).getMin(), Vec3(99999, 99999, 99999));
    // Only index 1 names an existing vertex. Vertex 0 is not listed, which is why the minimum is
    // (1, 2, 3) and not the origin.
    const AABB box = Bundle3D::calculateAABB(vertices, 12, {1, 7, 65535});
    expectPoint(box.getMin(), Vec3(1, 2, 3));
    expectPoint(box.getMax(), Vec3(1, 2, 3));
}

// The node tree that the skin of an old file gives, and the bone named in its last level.
struct SkinTree {
    // Stays false both when the file is refused at loading and when loadNodes fails.
    bool loaded = false;
    NodeDatas nodes;
};

SkinTree skinTree(const Bytes& skin) {
    SkinTree tree;
    auto bundle = loaded(modelFile(0, 1, {{"skin", 36, skin}}));
    if (bundle)
        tree.loaded = bundle->loadNodes(tree.nodes);
    return tree;
}

// A skin of one skin bone "b0" (the root) with a chain of links b1 <- b0, b2 <- b1, ...
Bytes skinChain(int links) {
    Bytes skin;
    // "b0" is the only skin bone; the others exist only as links. A chain of n links therefore
    // gives n + 1 bones, each one level below the last.
    skin.str("skin").matrix().u32(1).str("b0").matrix();
    skin.str("b0").matrix().u32(static_cast<uint32_t>(links));
    for (int i = 1; i <= links; ++i)
        skin.str("b" + std::to_string(i)).str("b" + std::to_string(i - 1)).matrix(0, 1);
    return skin;
}

TEST(Bundle3DSkinBoundsTest, BoneNamedAsParentBeforeItsOwnLinkKeepsItsOwnMatrix) {
    // hip <- shin <- ankle <- toe, with the links written toe-side first: "shin" and "ankle" are
    // named as parents before their own links give them their matrices.
    Bytes skin;
    skin.str("skin").matrix().u32(1).str("hip").matrix();
    skin.str("hip").matrix().u32(3);
    // A bone gets its matrix from the link that names it as the child. Here "shin" appears first
    // as a parent, so it has to be noted without a matrix and completed by the third link.
    skin.str("ankle").str("shin").matrix(0, 0, 2);
    skin.str("toe").str("ankle").matrix(0, 0, 3);
    skin.str("shin").str("hip").matrix(0, 0, 1);
    SkinTree tree = skinTree(skin);
    ASSERT_TRUE(tree.loaded);
    ASSERT_EQ(tree.nodes.skeleton.size(), 1u);
    // Walks down the only child at each level. The z values 1, 2 and 3 differ, so a matrix given
    // to the wrong bone would be noticed. The pointer refers into the tree, which must outlive the
    // loop.
    const NodeData* at = tree.nodes.skeleton[0].get();
    for (const auto& [name, z] :
         std::vector<std::pair<std::string, float>>{{"shin", 1}, {"ankle", 2}, {"toe", 3}}) {
        ASSERT_EQ(at->children.size(), 1u) << name;
        at = at->children[0].get();
        EXPECT_EQ(at->id, name);
        EXPECT_FLOAT_EQ(at->transform.m[14], z) << name;
    }
}

TEST(Bundle3DSkinBoundsTest, SkinChainsDeeperThanTheLimitAreRefused) {
    // The limit counts links below the root: kMaxTreeDepth of them still load, although the tree
    // then has one bone more than that.
    SkinTree atLimit = skinTree(skinChain(Bundle3D::kMaxTreeDepth));
    ASSERT_TRUE(atLimit.loaded);
    ASSERT_EQ(atLimit.nodes.skeleton.size(), 1u);
    // 20,000 links: refused with a log line, not built into a tree that overflows the stack.
    ::testing::internal::CaptureStdout();
    SkinTree deep = skinTree(skinChain(20000));
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Here loadNodes itself fails, unlike for a skin that cannot be read, which falls back to one
    // plain node.
    EXPECT_FALSE(deep.loaded);
    EXPECT_TRUE(deep.nodes.skeleton.empty());
    EXPECT_NE(log.find("deeper than 256 levels"), std::string::npos) << log;
}

TEST(Bundle3DSkinBoundsTest, WideSkinsLoadInLinearTime) {
    // 100,000 bones under the root: the name lookups are indexed (this took minutes when each
    // lookup walked the name list).
    constexpr int kBones = 100000;
    Bytes skin;
    skin.str("skin").matrix().u32(1).str("root").matrix();
    skin.str("root").matrix().u32(kBones);
    for (int i = 0; i < kBones; ++i)
        skin.str("leaf" + std::to_string(i)).str("root").matrix(static_cast<float>(i));
    SkinTree tree = skinTree(skin);
    ASSERT_TRUE(tree.loaded);
    ASSERT_EQ(tree.nodes.skeleton.size(), 1u);
    ASSERT_EQ(tree.nodes.skeleton[0]->children.size(), static_cast<size_t>(kBones));
    // Children keep the order of their links, so the last one is "leaf99999" with x = 99999, a
    // value that a float holds exactly.
    EXPECT_FLOAT_EQ(tree.nodes.skeleton[0]->children[kBones - 1]->transform.m[12], kBones - 1.0f);
}

TEST(Bundle3DSkinBoundsTest, NumbersThatAreNotFiniteRefuseTheModel) {
    // Each case loads a small file with x in one field: 2 loads, NaN and the infinities are
    // refused with one log line (they reached positions, boxes, bone matrices and key frames).
    using Load = std::function<bool(float x)>;
    // Builds a triangle of nine floats with one part. The first argument is the y of the second
    // vertex, the second is the y of the stored box's maximum, so each can be spoiled alone.
    auto mesh = [](float vertex, float box) {
        Bytes b;
        b.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
        b.u32(9).floats({0, 0, 0, 1, vertex, 3, -1, 5, 0});
        b.u32(1).str("part").u32(3).u16(0).u16(1).u16(2).floats({-1, 0, 0, 1, box, 3});
        return loaded(modelFile(0, 6, {{"mesh", 34, b}}));
    };
    // A null bundle counts as a refusal too, so a case passes the same way whichever stage turns
    // the file down.
    auto loadMeshes = [](const std::unique_ptr<Bundle3D>& bundle) {
        MeshDatas meshes;
        return bundle && bundle->loadMeshDatas(meshes);
    };
    // Serves both sources of nodes: type 2 with 0.7 for a node section, type 36 with 0.1 for a
    // skin from which the tree is derived.
    auto loadNodes = [](const Bytes& body, uint8_t minor, uint32_t type) {
        auto bundle = loaded(modelFile(0, minor, {{"n", type, body}}));
        NodeDatas nodes;
        return bundle && bundle->loadNodes(nodes);
    };
    const std::pair<const char*, Load> cases[] = {
        {"vertex", [&](float x) { return loadMeshes(mesh(x, 5)); }},
        {"part box", [&](float x) { return loadMeshes(mesh(2, x)); }},
        {"material colour",
         [](float x) {
             Bytes b;
             // Only the first of the 14 floats is x; the loop starts at 1 to write the remaining
             // 13.
             b.u32(1).str("mat").f32(x);
             for (int i = 1; i < 14; ++i)
                 b.f32(0.5f);
             b.u32(1)
                 .str("tex")
                 .str("skin.png")
                 .floats({0, 0, 1, 1})
                 .str("DIFFUSE")
                 .str("CLAMP")
                 .str("CLAMP");
             auto bundle = loaded(modelFile(0, 6, {{"mat", 16, b}}));
             MaterialDatas materials;
             return bundle && bundle->loadMaterials(materials);
         }},
        {"node transform",
         [&](float x) {
             Bytes b;
             // The bad value sits in the second top-level node, so the whole model must be refused
             // even after a good node has been read.
             b.u32(2).append(nodeRecord("root", "mat", 5)).append(nodeRecord("other", "mat", x));
             return loadNodes(b, 7, 2);
         }},
        {"inverse bind pose",
         [&](float x) {
             Bytes b;
             b.u32(1).str("root").u8(0).matrix().u32(1).str("part").str("mat");
             // Puts x into the matrix of a bone inside a part, not into the node's own transform,
             // which stays finite.
             b.u32(1).str("bone").matrix(x).u32(0).u32(0);
             return loadNodes(b, 7, 2);
         }},
        {"skin root matrix",
         [&](float x) {
             Bytes skin;
             skin.str("skin").matrix().u32(1).str("hip").matrix().str("hip").matrix(x).u32(0);
             return loadNodes(skin, 1, 36);
         }},
        {"skin link origin",
         [&](float x) {
             Bytes skin;
             skin.str("skin").matrix().u32(1).str("hip").matrix().str("hip").matrix().u32(1);
             // x is the y translation of the link's matrix, while the root's matrix is fine; the
             // links are checked as well as the root.
             skin.str("leg").str("hip").matrix(0, x);
             return loadNodes(skin, 1, 36);
         }},
        {"animation length",
         [](float x) {
             Bytes b;
             // Flags 4 ask for a translation alone, so exactly three floats follow. The key is
             // finite and only the length varies.
             b.str("walk").f32(x).u32(1).str("bone").u32(1).f32(0.5f).u8(4).floats({1, 2, 3});
             auto bundle = loaded(modelFile(0, 6, {{"walkanimation", 3, b}}));
             Animation3DData anim;
             return bundle && bundle->loadAnimationData("walk", &anim);
         }},
        {"key time",
         [](float x) {
             Bytes b;
             b.str("walk").f32(2).u32(1).str("bone").u32(1).f32(x).u8(4).floats({1, 2, 3});
             auto bundle = loaded(modelFile(0, 6, {{"walkanimation", 3, b}}));
             Animation3DData anim;
             return bundle && bundle->loadAnimationData("walk", &anim);
         }},
        {"key rotation",
         [](float x) {
             Bytes b;
             // Flags 1 ask for a rotation alone. With x = 2 the quaternion (0, 2, 0, 1) is not of
             // unit length and still loads: only finiteness is demanded.
             b.str("walk").f32(2).u32(1).str("bone").u32(1).f32(0.5f).u8(1).floats({0, x, 0, 1});
             auto bundle = loaded(modelFile(0, 6, {{"walkanimation", 3, b}}));
             Animation3DData anim;
             return bundle && bundle->loadAnimationData("walk", &anim);
         }},
    };
    for (const auto& [field, load] : cases) {
        SCOPED_TRACE(field);
        // The control run: the same bytes with 2 must load, which proves that the refusals below
        // come from the value and not from a mistake in the layout.
        EXPECT_TRUE(load(2.0f));
        // NaN needs its own case because every ordered comparison with it is false, so a test such
        // as x > limit would let it through.
        for (float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
            SCOPED_TRACE(bad);
            ::testing::internal::CaptureStdout();
            EXPECT_FALSE(load(bad));
            const std::string log = ::testing::internal::GetCapturedStdout();
            EXPECT_NE(log.find("is not finite; model refused"), std::string::npos) << log;
        }
    }
}

TEST(Bundle3DSkinBoundsTest, MeshesWithMoreAttributesThanGLHoldsAreRefused) {
    Bytes mesh;
    mesh.u32(1).u32(Bundle3D::kMaxMeshAttributes + 1);
    // The loop includes the limit itself and so writes one entry more than allowed, matching the
    // count above.
    for (uint32_t i = 0; i <= Bundle3D::kMaxMeshAttributes; ++i)
        mesh.u32(1).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
    mesh.u32(33);
    for (int i = 0; i < 33; ++i)
        mesh.f32(0);
    // The part follows with its index and box, so the reader meets a section that goes on past the
    // attributes and not a file cut off there.
    mesh.u32(1).str("part").u32(1).u16(0).floats({0, 0, 0, 0, 0, 0});
    auto bundle = loaded(modelFile(0, 6, {{"mesh", 34, mesh}}));
    ASSERT_TRUE(bundle);
    MeshDatas meshes;
    EXPECT_FALSE(bundle->loadMeshDatas(meshes));
    EXPECT_TRUE(meshes.meshDatas.empty());

    // A record whose attribute sizes add up past INT_MAX gives the largest stride, not a wrapped one.
    MeshData record;
    record.attributes.resize(2);
    // Twice 0x40000000 is 0x80000000, one more than INT_MAX; a 32-bit signed sum would come out
    // negative.
    record.attributes[0].byteSize = record.attributes[1].byteSize = 0x40000000;
    EXPECT_EQ(record.perVertexSizeInBytes(), INT_MAX);
}

}  // namespace
}  // namespace engine::testing
