// The JSON model reader (.c3t): forms by version, boxes, nodes, skin and animations, and the
// refusals of malformed documents.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/3d/Bundle3D.h"
#include "engine/platform/FileUtilsApple.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

// Small JSON models, mostly built as strings in the tests, are loaded into a Bundle3D, and its
// mesh, material, skin, node and animation readers are then asked for their results. A null result
// here means that the load itself refused the text, so a test can tell that apart from a reader
// that fails later on a loaded document. Callers therefore check the pointer before using it,
// unless the document is known to load. The path is only a label for text input, but its folder
// matters: texture names come back prefixed with "models/". The file test near the end reads real
// files instead.
std::unique_ptr<Bundle3D> parsed(const std::string& text, const std::string& path = "models/m.c3t") {
    auto bundle = std::make_unique<Bundle3D>();
    if (!bundle->loadJsonData(path, text))
        return nullptr;
    return bundle;
}

// A translation matrix as 16 JSON numbers.
std::string translation(float x, float y, float z) {
    // The three offsets land in elements 12, 13 and 14, which is why the tests below read m[12]
    // for x, m[13] for y and m[14] for z.
    return "[1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(z) + ",1]";
}

// Four vertices of position only; part "p" with the given indices and optional box.
std::string meshesDoc(const std::string& version, const std::string& aabb) {
    // The fourth vertex, (9,9,9), is named by no index. It shows whether a computed box covers the
    // part's own vertices or the whole vertex list. The version and the box are pasted in as raw
    // JSON, so a caller can pass a malformed box.
    return R"({"version":")" + version + R"(","meshes":[{
        "attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
        "vertices":[0,0,0, 1,2,3, -1,5,0, 9,9,9],
        "parts":[{"id":"p","indices":[0,1,2])" +
           (aabb.empty() ? "" : R"(,"aabb":)" + aabb) + "}]}]}";
}

TEST(Bundle3DJsonTest, PartBoxesAreStoredWithSixNumbersAndComputedOtherwise) {
    struct Case {
        const char* name;
        std::string aabb;
        Vec3 min;
        Vec3 max;
    };
    // Indices 0, 1, 2 pick (0,0,0), (1,2,3) and (-1,5,0), so the computed box runs from (-1,0,0)
    // to (1,5,3). The six-number box is deliberately larger than that, so a recomputed box could
    // not pass for the stored one. Five numbers count as no box, not as an error.
    const Case cases[] = {
        {"six numbers", "[-5,-5,-5,5,5,5]", Vec3(-5, -5, -5), Vec3(5, 5, 5)},
        {"five numbers", "[-5,-5,-5,5,5]", Vec3(-1, 0, 0), Vec3(1, 5, 3)},
        {"no box", "", Vec3(-1, 0, 0), Vec3(1, 5, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bundle = parsed(meshesDoc("0.6", c.aabb));
        ASSERT_TRUE(bundle);
        MeshDatas meshes;
        ASSERT_TRUE(bundle->loadMeshDatas(meshes));
        ASSERT_EQ(meshes.meshDatas.size(), 1u);
        const MeshData& mesh = *meshes.meshDatas[0];
        EXPECT_EQ(mesh.attributeCount, 1);
        // This counts floats, not vertices: four vertices of three floats give 12.
        EXPECT_EQ(mesh.vertexFloatCount, 12);
        EXPECT_EQ(mesh.subMeshCount, 1);
        EXPECT_EQ(mesh.subMeshIds, std::vector<std::string>{"p"});
        EXPECT_EQ(mesh.subMeshIndices[0], (std::vector<uint16_t>{0, 1, 2}));
        const AABB& box = mesh.subMeshBoxes[0];
        EXPECT_EQ(box.getMin(), c.min);
        EXPECT_EQ(box.getMax(), c.max);
    }
}

TEST(Bundle3DJsonTest, ArrayVersionReadsTheOlderFormsAndNodesFromTheSkin) {
    // The empty "meshes", "materials", "animations" and "nodes" lists at the end are decoys. A
    // reader that looked under the newer keys for this version would find nothing, and the size
    // checks below would fail.
    const std::string doc = R"({"version":[1,2],
        "mesh":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
                 "body":[{"vertexsize":9,"vertices":[0,0,0, 2,2,2],"indexnum":3,"indices":[0,1]}]}],
        "material":[{"base":[{"filename":"skin.png"}]}],
        "skin":[{"bones":[{"node":"hand","bindshape":)" +
                            translation(0, 0, 1) + R"(}]},
                {"id":"root","tansform":)" +
                            translation(7, 0, 0) + R"(,"children":[{"id":"hand","tansform":)" +
                            translation(0, 3, 0) + R"(}]}],
        "animation":[{"id":"a","length":2,"bones":[{"boneId":"hand","keyframes":[
            {"keytime":0.5,"translation":[1,2,3],"rotation":[0,0,0,1],"scale":[2,2,2]}]}]}],
        "meshes":[], "materials":[], "animations":[], "nodes":[]})";
    auto bundle = parsed(doc);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->getVersion(), "1.2");

    MeshDatas meshes;
    ASSERT_TRUE(bundle->loadMeshDatas(meshes));
    ASSERT_EQ(meshes.meshDatas.size(), 1u);
    const MeshData& mesh = *meshes.meshDatas[0];
    // The body declares nine floats but lists six. Fewer entries than declared are accepted and
    // filled up, whereas more than declared cost the mesh, as MalformedDocumentsAreRefused checks.
    EXPECT_EQ(mesh.vertexFloatCount, 9);
    EXPECT_EQ(mesh.vertices.size(), 9u);  // declared size; the missing floats are 0
    // Three indices are declared and two given, so the last one is filled with 0.
    EXPECT_EQ(mesh.subMeshIndices[0], (std::vector<uint16_t>{0, 1, 0}));
    // In this form the count stays 0 and there are no ids, yet the index list and the box at
    // position 0 are filled. Code that walks the parts of such a mesh can't rely on subMeshCount.
    EXPECT_EQ(mesh.subMeshCount, 0);
    EXPECT_TRUE(mesh.subMeshIds.empty());
    EXPECT_EQ(mesh.subMeshBoxes[0].getMax(), Vec3(2, 2, 2));

    MaterialDatas materials;
    ASSERT_TRUE(bundle->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);
    ASSERT_EQ(materials.materials[0].textures.size(), 1u);
    EXPECT_EQ(materials.materials[0].textures[0].filename, "models/skin.png");
    EXPECT_EQ(materials.materials[0].textures[0].usage, TextureUsage::DIFFUSE);
    // The old form names no wrap mode; the value is the one that "CLAMP" gives in
    // MaterialFormsByVersion.
    EXPECT_EQ(materials.materials[0].textures[0].wrapS, 0x812Fu);

    // The misspelt "tansform" carries each bone's origin matrix.
    SkinData skin;
    ASSERT_TRUE(bundle->loadSkinData("", &skin));
    // Bones named in the skin's "bones" list are kept apart from those that appear only in the
    // hierarchy. "hand" is in both places and counts as a skin bone; "root" is only in the
    // hierarchy and becomes a node bone.
    EXPECT_EQ(skin.skinBoneNames, std::vector<std::string>{"hand"});
    EXPECT_EQ(skin.nodeBoneNames, std::vector<std::string>{"root"});
    // Bone indices run through the skin bones first and the node bones after them: "hand" is 0 and
    // "root" is 1. The matrix lists are separate, so root's origin is at nodeBoneOriginMatrices[0]
    // although its bone index is 1.
    EXPECT_EQ(skin.rootBoneIndex, 1);
    EXPECT_FLOAT_EQ(skin.skinBoneOriginMatrices[0].m[13], 3.0f);
    EXPECT_FLOAT_EQ(skin.nodeBoneOriginMatrices[0].m[12], 7.0f);
    // The bindshape matrix is stored as given. Inverting it on load would turn this 1 into -1.
    EXPECT_FLOAT_EQ(skin.inverseBindPoses[0].m[14], 1.0f);
    // Keys and values are both combined bone indices: bone 1, "root", has bone 0, "hand", as its
    // child.
    EXPECT_EQ(skin.boneChildren.at(1), std::vector<int>{0});

    NodeDatas nodes;
    // The document's node list is empty, so these nodes are derived from the skin: the bone
    // hierarchy becomes the skeleton, and one further node carries a model that lists the skin
    // bones by name.
    ASSERT_TRUE(bundle->loadNodes(nodes));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "root");
    ASSERT_EQ(nodes.skeleton[0]->children.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->children[0]->id, "hand");
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->modelDatas[0]->bones, std::vector<std::string>{"hand"});

    Animation3DData anim;
    ASSERT_TRUE(bundle->loadAnimationData("", &anim));  // "animation", not "animations"
    EXPECT_FLOAT_EQ(anim.totalTime, 2.0f);
    EXPECT_EQ(anim.translationKeys.at("hand")[0].value, Vec3(1, 2, 3));
}

TEST(Bundle3DJsonTest, AnimationsTakeTheLaterDuplicateIdAndKeepEmptyKeyLists) {
    const std::string doc = R"({"version":"0.6","animations":[
        {"id":"walk","length":1,"bones":[]},
        {"id":"run","length":2,"bones":[]},
        {"id":"walk","length":3,"bones":[
            {"boneId":"arm","keyframes":[{"keytime":0.25,"rotation":[0,1,0,0]}]},
            {"boneId":"leg"}]}]})";
    auto bundle = parsed(doc);
    ASSERT_TRUE(bundle);
    Animation3DData anim;
    ASSERT_TRUE(bundle->loadAnimationData("walk", &anim));
    EXPECT_FLOAT_EQ(anim.totalTime, 3.0f);
    // Only a rotation: one rotation key; the other two lists exist but are empty.
    ASSERT_EQ(anim.rotationKeys.at("arm").size(), 1u);
    EXPECT_FLOAT_EQ(anim.rotationKeys.at("arm")[0].time, 0.25f);
    // The four numbers are read in the order x, y, z, w, so [0,1,0,0] sets y.
    EXPECT_FLOAT_EQ(anim.rotationKeys.at("arm")[0].value.y, 1.0f);
    EXPECT_TRUE(anim.translationKeys.at("arm").empty());
    EXPECT_TRUE(anim.scaleKeys.at("arm").empty());
    EXPECT_EQ(anim.rotationKeys.count("leg"), 0u);  // a track without keyframes adds nothing

    // An empty id asks for the first entry in the list, not for the winner among duplicates. Here
    // that is the first "walk" with length 1, while asking for "walk" by name gave the last one
    // with length 3.
    ASSERT_TRUE(bundle->loadAnimationData("", &anim));
    EXPECT_FLOAT_EQ(anim.totalTime, 1.0f);
    EXPECT_FALSE(bundle->loadAnimationData("jump", &anim));
    // With an empty list there is no first entry to fall back on, so even the empty id fails.
    EXPECT_FALSE(parsed(R"({"version":"0.6","animations":[]})")->loadAnimationData("", &anim));
}

TEST(Bundle3DJsonTest, NodeTransformsFollowTheVersionRules) {
    // Builds count equal nodes, each moved by 4 in x and holding one child moved by 6 in y. Using
    // different axes lets the checks tell a parent's matrix from a child's. The bones argument is
    // pasted in as a JSON list.
    auto nodesDoc = [](const std::string& version, int count, const std::string& bones) {
        std::string doc = R"({"version":")" + version + R"(","nodes":[)";
        for (int i = 0; i < count; ++i) {
            doc += std::string(i ? "," : "") + R"({"id":"n)" + std::to_string(i) + R"(","transform":)" +
                   translation(4, 0, 0) + R"(,"parts":[{"meshpartid":"p","materialid":"m","bones":)" + bones +
                   R"(}],"children":[{"id":"c","transform":)" + translation(0, 6, 0) + "}]}";
        }
        return doc + "]}";
    };
    struct Case {
        const char* name;
        std::string doc;
        bool identity;
    };
    const std::string oneBone = R"([{"node":"b","transform":)" + translation(0, 0, 1) + "}]";
    // Identity means that the transform in the text is ignored. The first two cases differ only in
    // version and the last two only in bones, so each pair isolates one reason for dropping the
    // transform.
    const Case cases[] = {
        {"single node in 0.6", nodesDoc("0.6", 1, "[]"), true},
        {"single node in 0.7", nodesDoc("0.7", 1, "[]"), false},
        {"two unskinned nodes in 0.5", nodesDoc("0.5", 2, "[]"), false},
        {"two skinned nodes in 0.5", nodesDoc("0.5", 2, oneBone), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bundle = parsed(c.doc);
        ASSERT_TRUE(bundle);
        NodeDatas nodes;
        ASSERT_TRUE(bundle->loadNodes(nodes));
        ASSERT_FALSE(nodes.nodes.empty());
        const NodeData& node = *nodes.nodes[0];
        EXPECT_FLOAT_EQ(node.transform.m[12], c.identity ? 0.0f : 4.0f);
        ASSERT_EQ(node.children.size(), 1u);
        // The single-node flag passes down to the children; skinning does not.
        const bool childIdentity = std::string(c.name).find("single node in 0.6") == 0;
        // The expected value depends on the case's name, so renaming the first case would break
        // this check. In the skinned 0.5 case the parent's x is 0 but the child keeps its 6.
        EXPECT_FLOAT_EQ(node.children[0]->transform.m[13], childIdentity ? 0.0f : 6.0f);
    }
}

TEST(Bundle3DJsonTest, NodesWithoutPartIdsOrBoneNamesAreLeftOut) {
    const std::string doc = R"({"version":"0.7","nodes":[
        {"id":"good","skeleton":true,"parts":[{"meshpartid":"p","materialid":"m"}]},
        {"id":"noMaterial","parts":[{"meshpartid":"p","materialid":""}]},
        {"id":"noBoneName","parts":[{"meshpartid":"p","materialid":"m","bones":[{"transform":[]}]}]},
        {"id":"plain","children":[{"id":"bad","parts":[{"meshpartid":"","materialid":"m"}]}]}]})";
    auto bundle = parsed(doc);
    ASSERT_TRUE(bundle);
    NodeDatas nodes;
    ASSERT_TRUE(bundle->loadNodes(nodes));
    // The "skeleton" flag sends "good" to the skeleton list instead of the node list. Its part has
    // no "bones" key at all, which is allowed, unlike a bone entry without a name.
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    EXPECT_EQ(nodes.skeleton[0]->id, "good");
    // "noMaterial" and "noBoneName" are dropped whole. "plain" stays although its only child is
    // dropped, so a bad node does not take its parent with it.
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_EQ(nodes.nodes[0]->id, "plain");
    EXPECT_TRUE(nodes.nodes[0]->children.empty());
}

TEST(Bundle3DJsonTest, MaterialFormsByVersion) {
    MaterialDatas materials;
    // 0.2: one material holding a diffuse texture per element.
    auto v02 = parsed(
        R"({"version":"0.2","material":[{"textures":"a.png"},{"textures":"b.png"},{"textures":"c.png"}]})");
    ASSERT_TRUE(v02 && v02->loadMaterials(materials));
    ASSERT_EQ(materials.materials.size(), 1u);
    ASSERT_EQ(materials.materials[0].textures.size(), 3u);
    EXPECT_EQ(materials.materials[0].textures[2].filename, "models/c.png");

    // The list form: usages, wraps, a material without textures, and texture names that would
    // leave the model's folder are left out.
    auto v06 = parsed(R"({"version":"0.6","materials":[
        {"id":"body","textures":[
            {"filename":"maps/n.png","type":"NORMAL","wrapModeU":"REPEAT","wrapModeV":"CLAMP"},
            {"filename":"../../etc/passwd","type":"DIFFUSE"},
            {"filename":"/abs.png","type":"DIFFUSE"}]},
        {"id":"bare"}]})");
    ASSERT_TRUE(v06 && v06->loadMaterials(materials));
    // The same MaterialDatas already held the 0.2 material. Two entries rather than three show
    // that a read replaces earlier results instead of adding to them.
    ASSERT_EQ(materials.materials.size(), 2u);
    ASSERT_EQ(materials.materials[0].textures.size(), 1u);
    const MaterialTextureData& normal = materials.materials[0].textures[0];
    EXPECT_EQ(normal.filename, "models/maps/n.png");
    EXPECT_EQ(normal.usage, TextureUsage::NORMAL);
    EXPECT_EQ(normal.wrapS, 0x2901u);
    EXPECT_EQ(normal.wrapT, 0x812Fu);
    EXPECT_TRUE(materials.materials[1].textures.empty());
    EXPECT_TRUE(materials.materials[0].textures[0].id.empty());

    // A missing material list is a failure, unlike a missing mesh list, which reads as empty and
    // succeeds.
    EXPECT_FALSE(parsed(R"({"version":"0.6"})")->loadMaterials(materials));
    // "base" form without "base": no material, but the read succeeds.
    ASSERT_TRUE(parsed(R"({"version":[1],"material":[{}]})")->loadMaterials(materials));
    EXPECT_TRUE(materials.materials.empty());
}

// Every version's material form refuses a texture outside the model's folder with one log line: no
// material keeps it.
TEST(Bundle3DJsonTest, EveryMaterialFormRefusesATextureOutsideTheModelFolderWithALogLine) {
    struct Form {
        const char* version;
        const char* materials;  // %s: the texture's name
    };
    const Form forms[] = {
        {"1.2", R"("material":[{"base":[{"filename":"%s"}]}])"},
        {"0.2", R"("material":[{"textures":"in.png"},{"textures":"%s"}])"},
        {"0.6", R"("materials":[{"id":"m","textures":[{"filename":"%s","type":"DIFFUSE"}]}])"},
    };
    for (const Form& form : forms) {
        // The second path enters a folder before climbing, so looking only for a leading ".."
        // would miss it: one step down and two up still end above the model's folder.
        for (const std::string path : {"../x.png", "maps/../../x.png", "/tmp/x.png"}) {
            SCOPED_TRACE(std::string(form.version) + " " + path);
            std::string materialsText = form.materials;
            materialsText.replace(materialsText.find("%s"), 2, path);
            auto bundle = parsed("{\"version\":\"" + std::string(form.version) + "\"," + materialsText + "}");
            ASSERT_TRUE(bundle);
            MaterialDatas materials;
            ::testing::internal::CaptureStdout();
            (void)bundle->loadMaterials(materials);
            const std::string log = ::testing::internal::GetCapturedStdout();
            // The 0.2 document also names "in.png", which is inside the folder, so the check looks
            // for the refused name rather than for an empty list.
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

TEST(Bundle3DJsonTest, MalformedDocumentsAreRefused) {
    // The load itself.
    EXPECT_FALSE(parsed(""));
    EXPECT_FALSE(parsed("{\"version\":\"0.6\""));
    EXPECT_FALSE(parsed("[1,2]"));
    EXPECT_FALSE(parsed(R"({"meshes":[]})"));  // no version
    EXPECT_FALSE(parsed(R"({"version":6})"));
    // Nesting far deeper than any model is parsed without recursion and refused or read safely.
    std::string deep = R"({"version":"0.7","nodes":[)";
    // Each level opens an object and an array, so the text nests about 10,000 deep.
    for (int i = 0; i < 5000; ++i)
        deep += R"({"id":"n","children":[)";
    for (int i = 0; i < 5000; ++i)
        deep += "]}";
    deep += "]}";
    auto deepBundle = parsed(deep);
    ASSERT_TRUE(deepBundle);
    NodeDatas nodes;
    EXPECT_TRUE(deepBundle->loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);  // kept, with the levels past the depth limit left out
    int depth = 0;
    for (const NodeData* at = nodes.nodes[0].get(); !at->children.empty(); at = at->children[0].get())
        ++depth;
    EXPECT_LT(depth, 300);
    nodes.resetData();

    // A skin with fewer than two elements has no bone hierarchy: refused.
    SkinData skin;
    auto shortSkin = parsed(R"({"version":"0.1","skin":[{"bones":[{"node":"b"}]}]})");
    ASSERT_TRUE(shortSkin);
    EXPECT_FALSE(shortSkin->loadSkinData("", &skin));
    // The refused read leaves no half-filled skin behind, although the text does name a bone.
    EXPECT_TRUE(skin.skinBoneNames.empty());
    ASSERT_TRUE(shortSkin->loadNodes(nodes));  // and the derived tree falls back to one plain node
    EXPECT_TRUE(nodes.skeleton.empty());
    ASSERT_EQ(nodes.nodes.size(), 1u);
    EXPECT_TRUE(nodes.nodes[0]->modelDatas[0]->bones.empty());
    EXPECT_FALSE(
        parsed(R"({"version":"0.6","skin":[{"bones":[{"bindshape":[]}]},{}]})")->loadSkinData("", &skin));

    // Older meshes: declared counts the text cannot hold, more entries than declared, and indices
    // out of range give no mesh; the mesh read still succeeds.
    MeshDatas meshes;
    // The 70000 case matters because indices are stored in 16 bits: narrowed unchecked, it would
    // become 70000 - 65536 = 4464 and look like an ordinary index.
    for (const char* body : {R"({"vertexsize":2000000000,"indexnum":0})",
                             R"({"vertexsize":3,"vertices":[1,2,3,4],"indexnum":0})",
                             R"({"vertexsize":3,"indexnum":1,"indices":[70000]})",
                             R"({"vertexsize":3,"indexnum":1,"indices":[0,0]})"}) {
        SCOPED_TRACE(body);
        auto bundle = parsed(std::string(R"({"version":"0.2","mesh":[{"attributes":[{"size":3}],"body":[)") +
                             body + "]}]}");
        ASSERT_TRUE(bundle);
        EXPECT_TRUE(bundle->loadMeshDatas(meshes));
        EXPECT_TRUE(meshes.meshDatas.empty());
    }
    // A missing or empty mesh list gives no mesh and succeeds.
    EXPECT_TRUE(parsed(R"({"version":"0.6"})")->loadMeshDatas(meshes));
    EXPECT_TRUE(meshes.meshDatas.empty());
    // An attribute of an absurd size leaves its mesh out.
    ASSERT_TRUE(parsed(R"({"version":"0.6","meshes":[{"attributes":[{"size":100000}],"vertices":[1]}]})")
                    ->loadMeshDatas(meshes));
    EXPECT_TRUE(meshes.meshDatas.empty());
}

TEST(Bundle3DJsonTest, NumbersBeyondTheRangeOfFloatRefuseTheDocument) {
    // Narrowed to float, 1e39 was undefined and then infinite in a position, a matrix or a key.
    const std::string docs[] = {
        R"({"version":"0.6","meshes":[{"attributes":[{"size":3}],"vertices":[0,X,0]}]})",
        R"({"version":"0.7","nodes":[{"id":"n","transform":[1,0,0,0,0,1,0,0,0,0,1,0,X,0,0,1]}]})",
        R"({"version":"0.6","animations":[{"id":"a","length":1,
            "bones":[{"boneId":"b","keyframes":[{"keytime":0,"translation":[0,-X,0]}]}]}]})",
    };
    // The loop takes a copy because the last replace changes the text. The placeholder is found as
    // the first capital X, so a new document must not contain one earlier.
    for (std::string doc : docs) {
        SCOPED_TRACE(doc);
        const size_t at = doc.find('X');
        // 3e38 lies just below the largest float, about 3.4e38, and 1e39 lies above it. The third
        // document puts a minus sign before the number, so the negative end is covered too. This
        // line edits a copy, which leaves the X in place for the refusal below.
        EXPECT_TRUE(parsed(std::string(doc).replace(at, 1, "3e38")));
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(parsed(doc.replace(at, 1, "1e39")));
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("beyond the range of float; model refused"), std::string::npos) << log;
    }
}

TEST(Bundle3DJsonTest, LoadsFromFilesAndSwitchesForms) {
    FileUtilsApple::install();
    TempDir dir;
    // The upper-case extension is deliberate: load has to accept it like ".c3t". The temporary
    // stream closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(dir / "m.C3T") << meshesDoc("0.6", "");
    Bundle3D bundle;
    ASSERT_TRUE(bundle.load((dir / "m.C3T").string()));
    MeshDatas meshes;
    ASSERT_TRUE(bundle.loadMeshDatas(meshes));
    EXPECT_EQ(meshes.meshDatas.size(), 1u);
    std::ofstream(dir / "bad.c3t") << "not json";
    EXPECT_FALSE(bundle.load((dir / "bad.c3t").string()));
    // A failed load also drops the model loaded before it, so the readers fail instead of
    // returning the old meshes.
    EXPECT_FALSE(bundle.loadMeshDatas(meshes));
    // After a failed load the same path is read again.
    ASSERT_TRUE(bundle.load((dir / "m.C3T").string()));
    EXPECT_FALSE(bundle.load((dir / "m.obj").string()));
    EXPECT_FALSE(bundle.loadMeshDatas(meshes));
}

TEST(Bundle3DJsonBoundsTest, SkinChainsThroughSiblingListsStayWithinTheDepthLimit) {
    // The root's children are siblings in the text, but each names the next as its child. The
    // chain's bones are skin bones, linked before the root (a node bone) claims them, so the bone
    // tree is a chain as long as the list while the text is only three levels deep.
    auto skinDoc = [](int links) {
        std::string doc = R"({"version":"1.2","skin":[{"bones":[)";
        for (int i = 1; i <= links + 1; ++i)
            doc += (i > 1 ? "," : "") + std::string(R"({"node":"a)") + std::to_string(i) + R"("})";
        doc += R"(]},{"id":"r","children":[)";
        for (int i = 1; i <= links; ++i) {
            doc += (i > 1 ? "," : "") + std::string(R"({"id":"a)") + std::to_string(i) +
                   R"(","children":[{"id":"a)" + std::to_string(i + 1) + R"("}]})";
        }
        return doc + "]}]}";
    };
    NodeDatas shallow;
    ASSERT_TRUE(parsed(skinDoc(200))->loadNodes(shallow));
    ASSERT_EQ(shallow.skeleton.size(), 1u);
    NodeDatas deep;
    // A bone chain that is too long fails the whole read and leaves no skeleton. Nodes nested too
    // deeply in the text are treated differently: they are cut off at the limit and the read
    // succeeds.
    EXPECT_FALSE(parsed(skinDoc(2000))->loadNodes(deep));
    EXPECT_TRUE(deep.skeleton.empty());

    // More vertex attributes than GL holds leave the mesh out.
    std::string attributes;
    // The loop includes its upper bound, so it writes exactly one attribute more than the limit
    // and follows the constant if that changes.
    for (uint32_t i = 0; i <= Bundle3D::kMaxMeshAttributes; ++i)
        attributes += std::string(i ? "," : "") +
                      R"({"size":1,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"})";
    MeshDatas meshes;
    ASSERT_TRUE(parsed(R"({"version":"0.6","meshes":[{"attributes":[)" + attributes +
                       R"(],"vertices":[1],"parts":[{"id":"p","type":"TRIANGLES","indices":[0]}]}]})")
                    ->loadMeshDatas(meshes));
    EXPECT_TRUE(meshes.meshDatas.empty());
}

}  // namespace
}  // namespace engine::testing
