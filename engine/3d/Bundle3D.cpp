/*
 * Opens a model file in its binary or JSON form and sends each request for skin, animation,
 * meshes, materials or nodes to the reader for that form and version. A load must succeed first:
 * it sets path_, and an empty path_ means that nothing is loaded. isBinary_ and version_ then
 * choose the reader, and binary readers find their section through the reference table that
 * parseBinary fills. For the oldest versions the node tree is built here from the skin's bone
 * links. The rest turns names into constants, keeps texture names inside the model's folder and
 * numbers a skin's bones.
 */
#include "engine/3d/Bundle3D.h"

#include <algorithm>
#include <new>

#include "engine/3d/Bundle3DJson.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

struct NamedValue {
    const char* name;
    uint32_t value;
};

constexpr NamedValue kGLTypes[] = {
    {"GL_BYTE", model_gl::kByte},      {"GL_UNSIGNED_BYTE", model_gl::kUnsignedByte},
    {"GL_SHORT", model_gl::kShort},    {"GL_UNSIGNED_SHORT", model_gl::kUnsignedShort},
    {"GL_INT", model_gl::kInt},        {"GL_UNSIGNED_INT", model_gl::kUnsignedInt},
    {"GL_FLOAT", model_gl::kFloat},    {"REPEAT", model_gl::kRepeat},
    {"CLAMP", model_gl::kClampToEdge},
};

// parseVertexAttribute returns the position in this table, so the order is part of the result:
// "VERTEX_ATTRIB_NORMAL" gives 6.
constexpr const char* kVertexAttributes[] = {
    "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",        "VERTEX_ATTRIB_TEX_COORD",
    "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2",   "VERTEX_ATTRIB_TEX_COORD3",
    "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
    "VERTEX_ATTRIB_TANGENT",    "VERTEX_ATTRIB_BINORMAL",
};

// The order must follow TextureUsage, because parseTextureUsage casts the position plus one to it.
constexpr const char* kTextureUsages[] = {
    "NONE",      "DIFFUSE", "EMISSIVE", "AMBIENT",      "SPECULAR",
    "SHININESS", "NORMAL",  "BUMP",     "TRANSPARENCY", "REFLECTION",
};

}  // namespace

// Gives null instead of throwing when there is no memory for the object.
Bundle3D* Bundle3D::createBundle() {
    return new (std::nothrow) Bundle3D();
}

void Bundle3D::destroyBundle(Bundle3D* bundle) {
    delete bundle;
}

// Constructor and destructor are defined here because the header only declares JsonDocument, and
// the unique_ptr that owns it needs the complete type.
Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() {
    // A virtual call inside a destructor runs this class's own clear, not an override in a derived
    // class.
    clear();
}

// Releases what the last load kept, of both forms: a JSON load after a binary one (or the other
// way round) does not keep the earlier file's bytes alive.
void Bundle3D::clear() {
    binaryBuffer_.clear();
    // The reader was set up on the buffer's bytes, so it is detached along with them.
    binaryReader_.init(nullptr, 0);
    references_.clear();
    json_.reset();  // its strings point into the text: dropped first
    jsonBuffer_.clear();
    jsonBuffer_.shrink_to_fit();
}

// "models/hero.c3b" gives "models/", and a bare "hero.c3b" gives an empty prefix. Only '/' counts
// as a separator.
void Bundle3D::computeModelPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    modelPath_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Bundle3D::load(const std::string& path) {
    if (path.empty())
        return false;
    if (path == path_)
        return true;
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    computeModelPath(path);
    const std::string ext = files->getFileExtension(path);
    bool ok = false;
    if (ext == ".c3t") {
        isBinary_ = false;
        ok = loadJson(path);
    } else if (ext == ".c3b") {
        isBinary_ = true;
        ok = loadBinary(path);
    } else {
        path_.clear();  // not a model bundle
        return false;
    }
    // The path is kept only on success. After a failure it is empty, so the section readers refuse
    // and loading the same path again really reads the file instead of taking the early return.
    path_ = ok ? path : std::string();
    return ok;
}

bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    Data data = FileUtils::getInstance()->getDataFromFile(path);  // load() checked the instance
    if (data.isNull())
        return false;
    return parseBinary(std::move(data));
}

// Unlike load, this parses again even for the path already loaded and does not look at the
// extension. path_ stays empty until the parse has succeeded.
bool Bundle3D::loadBinaryData(const std::string& path, Data data) {
    path_.clear();
    computeModelPath(path);
    isBinary_ = true;
    clear();
    const bool ok = !data.isNull() && parseBinary(std::move(data));
    path_ = ok ? path : std::string();
    return ok;
}

// Reads the signature, two version bytes, the entry count and the reference table, in that order.
// The data moves into the member first because the reader works on the member's bytes. Each
// failure clears everything, so no half-read table remains.
bool Bundle3D::parseBinary(Data data) {
    binaryBuffer_ = std::move(data);
    binaryReader_.init(binaryBuffer_.getBytes(), binaryBuffer_.getSize());

    char magic[4] = {};
    if (binaryReader_.read(magic, 1, 4) != 4 || magic[0] != 'C' || magic[1] != '3' || magic[2] != 'B' ||
        magic[3] != '\0') {
        clear();
        return false;
    }
    unsigned char ver[2] = {};
    if (binaryReader_.read(ver, 1, 2) != 2) {
        clear();
        return false;
    }
    // The version is kept as text and compared as text later: bytes 0 and 2 give "0.2".
    version_ = std::to_string(ver[0]) + "." + std::to_string(ver[1]);

    uint32_t count = 0;
    // Each entry holds at least a one-byte id with its length and two numbers.
    if (!binaryReader_.read(&count) || !binaryReader_.hasRoomFor(count, 13)) {
        clear();
        return false;
    }
    // The room check bounds this allocation by the size of the file: a count of 100 needs 1300
    // bytes still unread.
    references_.assign(count, Reference());
    for (auto& ref : references_) {
        ref.id = binaryReader_.readString();
        if (ref.id.empty() || !binaryReader_.read(&ref.type) || !binaryReader_.read(&ref.offset)) {
            clear();
            return false;
        }
    }
    return true;
}

// Takes the first entry of the type whose id matches, an empty id matching any. If that entry's
// offset cannot be reached the result is null, and later entries are not tried. The pointer leads
// into references_ and is valid only until the table is cleared or refilled.
const Bundle3D::Reference* Bundle3D::seekToReference(uint32_t type, const std::string& id) {
    for (const auto& ref : references_) {
        if (ref.type == type && (id.empty() || ref.id == id)) {
            return binaryReader_.seek(ref.offset, 0) ? &ref : nullptr;
        }
    }
    return nullptr;
}

bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skindata) {
    // Emptied before the check, so a refused call does not leave the caller with an earlier
    // model's bones.
    skindata->resetData();
    if (path_.empty())
        return false;  // nothing loaded
    return isBinary_ ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata) {
    animationdata->resetData();
    if (path_.empty())
        return false;
    return isBinary_ ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas) {
    meshdatas.resetData();
    if (path_.empty())
        return false;
    if (isBinary_) {
        // Both early binary versions share one mesh reader, while loadMaterials has a separate
        // reader for each.
        if (version_ == "0.1" || version_ == "0.2")
            return loadMeshDatasBinary_0_1(meshdatas);
        return loadMeshDatasBinary(meshdatas);
    }
    // The JSON readers skip what they cannot read; the mesh read itself always succeeds.
    if (version_ == "1.2" || version_ == "0.2")
        loadMeshDataJson_0_1(meshdatas);
    else
        loadMeshDatasJson(meshdatas);
    return true;
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas) {
    materialdatas.resetData();
    if (path_.empty())
        return false;
    if (isBinary_) {
        if (version_ == "0.1")
            return loadMaterialDataBinary_0_1(materialdatas);
        if (version_ == "0.2")
            return loadMaterialsBinary_0_2(materialdatas);
        return loadMaterialsBinary(materialdatas);
    }
    // In the JSON form "1.2" marks the oldest layout, despite the higher number, and goes to the
    // 0_1 reader.
    if (version_ == "1.2")
        return loadMaterialDataJson_0_1(materialdatas);
    if (version_ == "0.2")
        return loadMaterialDataJson_0_2(materialdatas);
    return loadMaterialsJson(materialdatas);
}

// Unlike the other section readers, this one reports success when nothing is loaded, and it does
// not empty the caller's lists here.
bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (path_.empty())
        return true;
    if (version_ == "0.1" || version_ == "1.2" || version_ == "0.2")
        return loadNodesFromSkin(nodedatas);
    if (isBinary_) {
        // A missing or unreadable section leaves the nodes empty, but a number that is not
        // finite refuses the model.
        if (!loadNodesBinary(nodedatas) && binaryReader_.sawNonFinite())
            return false;
    } else {
        loadNodesJson(nodedatas);
    }
    return true;
}

// Bones share one numbering, skin bones first and then node bones: with 3 skin bones and 2 node
// bones, index 4 is the second node bone. The links are first reduced to one parent per bone, then
// the tree is built downwards from the root.
bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinData skin;
    auto model = std::make_unique<ModelData>();
    if (loadSkinData("", &skin)) {
        const size_t skinCount = skin.skinBoneNames.size();
        const size_t boneCount = skinCount + skin.nodeBoneNames.size();
        auto valid = [&](int index) { return index >= 0 && static_cast<size_t>(index) < boneCount; };
        // Each bone takes the first link that names it as a child; the root and self links are
        // passed over. Every bone then has at most one parent, so what hangs from the root is a
        // tree, and a loop of links never reaches it.
        std::vector<int> parentOf(boneCount, -1);
        std::vector<std::vector<int>> childrenOf(boneCount);
        for (const auto& [parent, children] : skin.boneChildren) {
            if (!valid(parent))
                continue;
            for (int child : children) {
                if (!valid(child) || child == skin.rootBoneIndex || child == parent ||
                    parentOf[static_cast<size_t>(child)] >= 0)
                    continue;
                parentOf[static_cast<size_t>(child)] = parent;
                childrenOf[static_cast<size_t>(parent)].push_back(child);
            }
        }
        // Without a valid root index the skeleton stays empty, but the model below still gets its
        // bone names and bind poses.
        if (valid(skin.rootBoneIndex)) {
            auto makeBone = [&](int index) {
                auto bone = std::make_unique<NodeData>();
                const auto i = static_cast<size_t>(index);
                if (i < skinCount) {
                    bone->id = skin.skinBoneNames[i];
                    if (i < skin.skinBoneOriginMatrices.size())
                        bone->transform = skin.skinBoneOriginMatrices[i];
                } else {
                    bone->id = skin.nodeBoneNames[i - skinCount];
                    // A bone named only as a parent never got a matrix: it keeps the identity.
                    if (i - skinCount < skin.nodeBoneOriginMatrices.size())
                        bone->transform = skin.nodeBoneOriginMatrices[i - skinCount];
                }
                return bone;
            };
            // Built breadth first without recursion; a chain deeper than the limit refuses the
            // skeleton before it is built on.
            auto root = makeBone(skin.rootBoneIndex);
            // The raw pointers stay valid while the tree grows: each node is owned by a unique_ptr
            // in its parent's children, and a growing vector moves those owners, not the nodes.
            std::vector<std::pair<NodeData*, int>> level{{root.get(), skin.rootBoneIndex}};
            for (int depth = 0; !level.empty(); ++depth) {
                // The root is at depth 0, so 256 levels below it are accepted and a bone at depth
                // 257 refuses the model.
                if (depth > kMaxTreeDepth) {
                    engineLog("Bundle3D: the skin's bone tree is deeper than %d levels; model refused",
                              kMaxTreeDepth);
                    return false;
                }
                std::vector<std::pair<NodeData*, int>> next;
                for (const auto& [node, index] : level) {
                    for (int child : childrenOf[static_cast<size_t>(index)]) {
                        node->children.push_back(makeBone(child));
                        next.emplace_back(node->children.back().get(), child);
                    }
                }
                level = std::move(next);
            }
            // Handed over only once the whole tree is built, so a refused skeleton leaves the
            // caller's lists untouched.
            nodedatas.skeleton.push_back(std::move(root));
        }
        // Only skin bones are listed in the model; node bones appear in the skeleton alone.
        model->bones = skin.skinBoneNames;
        model->inverseBindPoses = skin.inverseBindPoses;
    } else if (isBinary_ && binaryReader_.sawNonFinite()) {
        return false;  // a skin with a number that is not finite refuses the model
    }
    // Made even when no skin could be read, so the model still has one node, whose model data then
    // names no bones.
    auto node = std::make_unique<NodeData>();
    node->modelDatas.push_back(std::move(model));
    nodedatas.nodes.push_back(std::move(node));
    return true;
}

// The stride is in bytes and the position must be the first three floats of a vertex. With stride
// 32 the step is 8 floats, so index 2 reads floats 16 to 18 and needs at least 19 in the array. No
// usable index leaves the box empty.
AABB Bundle3D::calculateAABB(const std::vector<float>& vertices, int stride,
                             const std::vector<uint16_t>& indices) {
    AABB box;
    const size_t step = stride > 0 ? static_cast<size_t>(stride / 4) : 0;
    for (uint16_t index : indices) {
        const size_t at = step * index;
        if (at + 3 > vertices.size())
            continue;  // an index past the vertices names no point
        const Vec3 point(vertices[at], vertices[at + 1], vertices[at + 2]);
        box.updateMinMax(&point, 1);
    }
    return box;
}

// The match is exact and case-sensitive; an unknown name gives 0.
uint32_t Bundle3D::parseGLType(const std::string& name) {
    for (const auto& entry : kGLTypes) {
        if (name == entry.name)
            return entry.value;
    }
    return 0;
}

int32_t Bundle3D::parseVertexAttribute(const std::string& name) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kVertexAttributes)); ++i) {
        if (name == kVertexAttributes[i])
            return i;
    }
    return -1;
}

TextureUsage Bundle3D::parseTextureUsage(const std::string& name) {
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTextureUsages)); ++i) {
        // The position is shifted by one: "NONE" gives value 1 and "DIFFUSE" value 2. Names not in
        // the table give UNKNOWN.
        if (name == kTextureUsages[i])
            return static_cast<TextureUsage>(i + 1);
    }
    return TextureUsage::UNKNOWN;
}

bool Bundle3D::isTexturePathInsideModel(const std::string& name) {
    // No name is no texture; a drive or scheme prefix (':') names no file of the model's folder.
    if (name.empty())
        return true;
    return name.find(':') == std::string::npos && isPathInsideFolder(name);
}

std::string Bundle3D::printableName(const std::string& name) {
    return engine::printableName(name);
}

bool Bundle3D::makeTexture(const std::string& name, MaterialTextureData* texture) const {
    if (!isTexturePathInsideModel(name)) {
        engineLog("Bundle3D: texture \"%s\" lies outside the model's folder; left out",
                  printableName(name).c_str());
        return false;
    }
    // An empty name stays empty, since prefixing it would name the folder itself. With model path
    // "models/", "skin.png" becomes "models/skin.png". A refused name leaves the record unchanged.
    texture->filename = name.empty() ? std::string() : modelPath_ + name;
    return true;
}

bool Bundle3D::makeOlderDiffuseTexture(const std::string& name, MaterialTextureData* texture) const {
    if (!makeTexture(name, texture))
        return false;
    texture->usage = TextureUsage::DIFFUSE;
    texture->wrapS = texture->wrapT = model_gl::kClampToEdge;
    return true;
}

}  // namespace engine

namespace engine {

int SkinData::getSkinBoneNameIndex(const std::string& name) const {
    const auto it = skinBoneIndex_.find(name);
    return it == skinBoneIndex_.end() ? -1 : it->second;
}

// A name in both lists gets its skin index. Node bone indices start after the skin bones, so they
// shift when a skin bone is added: the second node bone is 4 with 3 skin bones and 5 with 4. Take
// indices only once all skin bones are in.
int SkinData::getBoneNameIndex(const std::string& name) const {
    const int skin = getSkinBoneNameIndex(name);
    if (skin >= 0)
        return skin;
    const auto it = nodeBoneIndex_.find(name);
    if (it == nodeBoneIndex_.end())
        return -1;
    return static_cast<int>(skinBoneNames.size()) + it->second;
}

void SkinData::addSkinBoneName(const std::string& name) {
    if (getSkinBoneNameIndex(name) < 0)
        appendSkinBoneName(name);
}

// Adds the name even when it is a duplicate, which keeps later positions in the list unchanged.
// The map keeps the first index: after "a", "b", "a", looking up "a" gives 0. The index is the
// size before the push, so the map is filled first.
void SkinData::appendSkinBoneName(const std::string& name) {
    skinBoneIndex_.emplace(name, static_cast<int>(skinBoneNames.size()));
    skinBoneNames.push_back(name);
}

void SkinData::addNodeBoneName(const std::string& name) {
    // A repeated name is not inserted by emplace and so not pushed either, which keeps map and
    // list in step. Skin bones are not consulted.
    if (nodeBoneIndex_.emplace(name, static_cast<int>(nodeBoneNames.size())).second)
        nodeBoneNames.push_back(name);
}

// Takes an index in the shared numbering of getBoneNameIndex and ignores its -1 for an unknown
// name. The current number of skin bones decides which list is written, so the skin names must be
// complete by then.
void SkinData::setOriginMatrix(int boneIndex, const Mat4& origin) {
    if (boneIndex < 0)
        return;
    const auto skinCount = static_cast<int>(skinBoneNames.size());
    if (boneIndex < skinCount) {
        if (skinBoneOriginMatrices.size() < skinBoneNames.size())
            skinBoneOriginMatrices.resize(skinBoneNames.size(), Mat4::IDENTITY);
        skinBoneOriginMatrices[static_cast<size_t>(boneIndex)] = origin;
        return;
    }
    const auto at = static_cast<size_t>(boneIndex - skinCount);
    // The list grows only as far as needed, with identity for the bones skipped over: with 3 skin
    // bones, index 5 is node bone 2, and an empty list grows to 3 entries.
    if (nodeBoneOriginMatrices.size() <= at)
        nodeBoneOriginMatrices.resize(at + 1, Mat4::IDENTITY);
    nodeBoneOriginMatrices[at] = origin;
}

}  // namespace engine
