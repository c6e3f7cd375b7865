// The section readers of the JSON model form (.c3t). The document is parsed in place in the text
// the loader keeps. Values of the wrong JSON type read as missing (empty, 0 or false); a declared
// count is checked against the size of the text before anything is sized by it, node and bone
// trees are walked to a fixed depth, and a number beyond the range of float refuses the document,
// so a hostile file fails a read instead of exhausting memory or the stack or reaching a node as
// an infinity.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/Bundle3DJson.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using JsonValue = rapidjson::Value;

constexpr int64_t kMaxJsonAttributeSize = 64;  // float components of one vertex attribute

bool jsonUsesTransformRule(const std::string& version) {
    return version.size() == 3 && version[0] == '0' && version[1] == '.' && version[2] >= '1' &&
           version[2] <= '6';
}

const JsonValue* member(const JsonValue& object, const char* name) {
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// The member when it is an array, else null.
const JsonValue* arrayMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value && value->IsArray() ? value : nullptr;
}

// A string member; a missing member or another type reads as the empty string.
std::string stringMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength())
                                      : std::string();
}

bool hasStringMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value && value->IsString();
}

float numberValue(const JsonValue& value) {
    return value.IsNumber() ? static_cast<float>(value.GetDouble()) : 0.0f;
}

float numberMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value ? numberValue(*value) : 0.0f;
}

// An integer member as a signed 64-bit number; 0 when it is missing or not an integer.
int64_t integerMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    if (!value)
        return 0;
    if (value->IsInt64())
        return value->GetInt64();
    if (value->IsUint64())
        return INT64_MAX;
    return 0;
}

// Up to 16 numbers over the identity matrix; entries past 16 are ignored.
Mat4 matrixMember(const JsonValue& object, const char* name) {
    Mat4 matrix = Mat4::IDENTITY;
    if (const JsonValue* list = arrayMember(object, name)) {
        const rapidjson::SizeType count = std::min<rapidjson::SizeType>(list->Size(), 16);
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            if ((*list)[i].IsNumber())
                matrix.m[i] = numberValue((*list)[i]);
        }
    }
    return matrix;
}

// The first n numbers of an array member; missing entries read as 0.
void numbersMember(const JsonValue& object, const char* name, float* out, int n) {
    std::fill(out, out + n, 0.0f);
    if (const JsonValue* list = arrayMember(object, name)) {
        const int count = std::min(static_cast<int>(list->Size()), n);
        for (int i = 0; i < count; ++i)
            out[i] = numberValue((*list)[static_cast<rapidjson::SizeType>(i)]);
    }
}

// Reads the vertex attributes of a mesh object; false for a component count out of range.
bool readAttributes(const JsonValue& mesh, MeshData* data) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes)
        return true;
    if (attributes->Size() > Bundle3D::kMaxMeshAttributes) {
        engineLog("Bundle3D: a mesh lists %u vertex attributes (at most %u); mesh left out",
                  attributes->Size(), Bundle3D::kMaxMeshAttributes);
        return false;
    }
    for (const JsonValue& entry : attributes->GetArray()) {
        const int64_t size = integerMember(entry, "size");
        if (size < 0 || size > kMaxJsonAttributeSize)
            return false;
        MeshVertexAttribute attribute;
        attribute.size = static_cast<int32_t>(size);
        attribute.byteSize = attribute.size * 4;
        attribute.type = Bundle3D::parseGLType(stringMember(entry, "type"));
        attribute.semantic = Bundle3D::parseVertexAttribute(stringMember(entry, "attribute"));
        data->attributes.push_back(attribute);
    }
    data->attributeCount = static_cast<int32_t>(data->attributes.size());
    return true;
}

// Writes the entries of an index array over indices from the start; false for an entry that is
// not an index from 0 to 65535, or for more entries than there is room for.
bool readIndices(const JsonValue* list, std::vector<uint16_t>* indices, bool grow) {
    if (!list)
        return true;
    if (!grow && list->Size() > indices->size())
        return false;
    if (grow)
        indices->resize(list->Size());
    size_t at = 0;
    for (const JsonValue& entry : list->GetArray()) {
        if (!entry.IsUint() || entry.GetUint() > 0xFFFF)
            return false;
        (*indices)[at++] = static_cast<uint16_t>(entry.GetUint());
    }
    return true;
}

// True when every number of the document fits a float. The readers narrow numbers to float, and
// one past its range would be undefined there and infinite after; the parser itself refuses
// only numbers past double's range. Walked with a list of its own: the document may be deep.
bool numbersFitFloat(const JsonValue& root) {
    std::vector<const JsonValue*> pending{&root};
    while (!pending.empty()) {
        const JsonValue* value = pending.back();
        pending.pop_back();
        if (value->IsDouble()) {
            if (!finiteFloat(value->GetDouble()))
                return false;
        } else if (value->IsArray()) {
            for (const JsonValue& entry : value->GetArray())
                pending.push_back(&entry);
        } else if (value->IsObject()) {
            for (const auto& entry : value->GetObject())
                pending.push_back(&entry.value);
        }
    }
    return true;
}

}  // namespace

bool Bundle3D::loadJson(const std::string& path) {
    clear();
    std::string text = FileUtils::getInstance()->getStringFromFile(path);  // load() checked it
    return parseJson(std::move(text));
}

bool Bundle3D::loadJsonData(const std::string& path, std::string text) {
    path_.clear();
    computeModelPath(path);
    isBinary_ = false;
    clear();
    const bool ok = parseJson(std::move(text));
    path_ = ok ? path : std::string();
    return ok;
}

bool Bundle3D::parseJson(std::string text) {
    jsonBuffer_ = std::move(text);
    json_ = std::make_unique<JsonDocument>();
    // Parsed in place: the document's strings point into the kept text. The iterative parser
    // keeps deeply nested input off the call stack.
    json_->document.ParseInsitu<rapidjson::kParseIterativeFlag>(jsonBuffer_.data());
    const rapidjson::Document& doc = json_->document;
    if (doc.HasParseError() || !doc.IsObject()) {
        clear();
        return false;
    }
    if (!numbersFitFloat(doc)) {
        engineLog("Bundle3D: a number of the model lies beyond the range of float; model refused");
        clear();
        return false;
    }
    const JsonValue* version = member(doc, "version");
    if (version && version->IsArray()) {
        version_ = "1.2";
    } else if (version && version->IsString()) {
        version_ = version->GetString();
    } else {
        clear();  // the version decides how everything else is read
        return false;
    }
    return true;
}

bool Bundle3D::loadMeshDataJson_0_1(MeshDatas& meshdatas) {
    if (!json_)
        return false;
    const JsonValue* meshes = arrayMember(json_->document, "mesh");
    if (!meshes || meshes->Empty())
        return false;
    const JsonValue& meshValue = (*meshes)[0];
    auto mesh = std::make_unique<MeshData>();
    if (!readAttributes(meshValue, mesh.get()))
        return false;

    const JsonValue* bodies = arrayMember(meshValue, "body");
    if (!bodies || bodies->Empty())
        return false;
    const JsonValue& body = (*bodies)[0];
    // The declared counts size the lists before the entries are written over them. A count larger
    // than the text could hold (every entry takes at least one character) is refused.
    const int64_t vertexSize = integerMember(body, "vertexsize");
    const int64_t indexNum = integerMember(body, "indexnum");
    const auto textSize = static_cast<int64_t>(jsonBuffer_.size());
    if (vertexSize < 0 || vertexSize > textSize || indexNum < 0 || indexNum > textSize)
        return false;
    mesh->vertexFloatCount = static_cast<int32_t>(vertexSize);
    mesh->vertices.assign(static_cast<size_t>(vertexSize), 0.0f);
    if (const JsonValue* vertices = arrayMember(body, "vertices")) {
        // Entries past the declared count would overrun the list: refused.
        if (vertices->Size() > mesh->vertices.size())
            return false;
        size_t at = 0;
        for (const JsonValue& v : vertices->GetArray())
            mesh->vertices[at++] = numberValue(v);
    }
    std::vector<uint16_t> indices(static_cast<size_t>(indexNum), 0);
    if (!readIndices(arrayMember(body, "indices"), &indices, false))
        return false;
    mesh->subMeshBoxes.push_back(calculateAABB(mesh->vertices, mesh->perVertexSizeInBytes(), indices));
    mesh->subMeshIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(std::move(mesh));
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas) {
    if (!json_)
        return false;
    const JsonValue* meshes = arrayMember(json_->document, "meshes");
    if (!meshes)
        return true;
    for (const JsonValue& meshValue : meshes->GetArray()) {
        auto mesh = std::make_unique<MeshData>();
        if (!readAttributes(meshValue, mesh.get()))
            continue;  // a mesh that cannot be read is left out
        if (const JsonValue* vertices = arrayMember(meshValue, "vertices")) {
            mesh->vertices.reserve(vertices->Size());
            for (const JsonValue& v : vertices->GetArray())
                mesh->vertices.push_back(numberValue(v));
        }
        mesh->vertexFloatCount = static_cast<int32_t>(mesh->vertices.size());
        const int stride = mesh->perVertexSizeInBytes();
        bool ok = true;
        if (const JsonValue* parts = arrayMember(meshValue, "parts")) {
            for (const JsonValue& part : parts->GetArray()) {
                mesh->subMeshIds.push_back(stringMember(part, "id"));
                std::vector<uint16_t> indices;
                if (!readIndices(arrayMember(part, "indices"), &indices, true)) {
                    ok = false;
                    break;
                }
                const JsonValue* box = arrayMember(part, "aabb");
                if (box && box->Size() == 6) {
                    float v[6];
                    numbersMember(part, "aabb", v, 6);
                    mesh->subMeshBoxes.emplace_back(Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5]));
                } else {
                    mesh->subMeshBoxes.push_back(calculateAABB(mesh->vertices, stride, indices));
                }
                mesh->subMeshIndices.push_back(std::move(indices));
                mesh->subMeshCount = static_cast<int32_t>(mesh->subMeshIndices.size());
            }
        }
        if (ok)
            meshdatas.meshDatas.push_back(std::move(mesh));
    }
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_1(MaterialDatas& materialdatas) {
    if (!json_)
        return false;
    const JsonValue* materials = member(json_->document, "material");
    if (!materials)
        return false;
    if (!materials->IsArray() || materials->Empty())
        return true;
    const JsonValue* base = arrayMember((*materials)[0], "base");
    if (!base)
        return true;
    if (base->Empty())
        return true;
    MaterialTextureData texture;
    if (!makeOlderDiffuseTexture(stringMember((*base)[0], "filename"), &texture))
        return false;
    MaterialData material;
    material.textures.push_back(texture);
    materialdatas.materials.push_back(std::move(material));
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_2(MaterialDatas& materialdatas) {
    if (!json_)
        return false;
    const JsonValue* materials = member(json_->document, "material");
    if (!materials)
        return false;
    MaterialData material;
    if (materials->IsArray()) {
        for (const JsonValue& entry : materials->GetArray()) {
            MaterialTextureData texture;
            if (!makeOlderDiffuseTexture(stringMember(entry, "textures"), &texture))
                continue;
            material.textures.push_back(texture);
        }
    }
    materialdatas.materials.push_back(std::move(material));
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas) {
    if (!json_)
        return false;
    const JsonValue* materials = arrayMember(json_->document, "materials");
    if (!materials)
        return false;
    for (const JsonValue& entry : materials->GetArray()) {
        MaterialData material;
        material.id = stringMember(entry, "id");
        if (const JsonValue* textures = arrayMember(entry, "textures")) {
            for (const JsonValue& t : textures->GetArray()) {
                MaterialTextureData texture;
                if (!makeTexture(stringMember(t, "filename"), &texture))
                    continue;  // a texture outside the model's folder is left out
                texture.usage = parseTextureUsage(stringMember(t, "type"));
                texture.wrapS = parseGLType(stringMember(t, "wrapModeU"));
                texture.wrapT = parseGLType(stringMember(t, "wrapModeV"));
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

namespace {

// One node of the "nodes" form and its subtree; null when a part lacks its mesh part or material
// id, or one of its bones lacks its node name, or the tree is too deep.
std::unique_ptr<NodeData> readNodeJson(const JsonValue& value, bool singleSprite, bool transformRule,
                                       int depth) {
    if (depth > Bundle3D::kMaxTreeDepth || !value.IsObject())
        return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = stringMember(value, "id");
    bool skinned = false;
    if (const JsonValue* parts = arrayMember(value, "parts")) {
        for (const JsonValue& part : parts->GetArray()) {
            auto model = std::make_unique<ModelData>();
            model->subMeshId = stringMember(part, "meshpartid");
            model->materialId = stringMember(part, "materialid");
            if (model->subMeshId.empty() || model->materialId.empty())
                return nullptr;
            if (const JsonValue* bones = arrayMember(part, "bones")) {
                for (const JsonValue& bone : bones->GetArray()) {
                    if (!hasStringMember(bone, "node"))
                        return nullptr;
                    model->bones.push_back(stringMember(bone, "node"));
                    model->inverseBindPoses.push_back(matrixMember(bone, "transform"));
                }
                if (!bones->Empty())
                    skinned = true;
            }
            node->modelDatas.push_back(std::move(model));
        }
    }
    node->transform =
        transformRule && (skinned || singleSprite) ? Mat4::IDENTITY : matrixMember(value, "transform");
    if (const JsonValue* children = arrayMember(value, "children")) {
        for (const JsonValue& childValue : children->GetArray()) {
            auto child = readNodeJson(childValue, singleSprite, transformRule, depth + 1);
            if (child)
                node->children.push_back(std::move(child));  // a failed child is left out
        }
    }
    return node;
}

}  // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    if (!json_)
        return false;
    const JsonValue* nodes = arrayMember(json_->document, "nodes");
    if (!nodes)
        return false;
    const bool singleSprite = nodes->Size() == 1;
    const bool transformRule = jsonUsesTransformRule(version_);
    for (const JsonValue& value : nodes->GetArray()) {
        auto node = readNodeJson(value, singleSprite, transformRule, 0);
        if (!node)
            continue;  // a node that failed to read is left out
        const JsonValue* skeleton = member(value, "skeleton");
        const bool isSkeleton = skeleton && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    return true;
}

bool Bundle3D::loadSkinDataJson(SkinData* skindata) {
    if (!json_)
        return false;
    const JsonValue* skin = arrayMember(json_->document, "skin");
    // The bones are in the first element and the bone hierarchy in the second: a skin without both
    // is refused rather than read past its end.
    if (!skin || skin->Size() < 2)
        return false;
    const JsonValue* bones = arrayMember((*skin)[0], "bones");
    if (!bones)
        return false;
    for (const JsonValue& bone : bones->GetArray()) {
        if (!hasStringMember(bone, "node")) {
            skindata->resetData();
            return false;
        }
        skindata->addSkinBoneName(stringMember(bone, "node"));
        skindata->inverseBindPoses.push_back(matrixMember(bone, "bindshape"));
    }
    skindata->skinBoneOriginMatrices.assign(skindata->skinBoneNames.size(), Mat4::IDENTITY);

    // The bone index of a name, adding it as a node bone when it is not a skin bone.
    auto boneIndex = [skindata](const std::string& name) {
        if (skindata->getSkinBoneNameIndex(name) < 0)
            skindata->addNodeBoneName(name);
        return skindata->getBoneNameIndex(name);
    };
    // Depth first from the root. Each bone's origin matrix goes to the entry of its own name, so a
    // name met twice cannot shift the matrices of the bones after it.
    auto walk = [&](auto& self, const JsonValue& object, int index, int depth) -> void {
        if (depth > kMaxTreeDepth)
            return;
        skindata->setOriginMatrix(index, matrixMember(object, "tansform"));  // the files' own spelling
        if (skindata->rootBoneIndex == -1)
            skindata->rootBoneIndex = index;
        const JsonValue* children = arrayMember(object, "children");
        if (!children)
            return;
        for (const JsonValue& child : children->GetArray()) {
            const int childIndex = boneIndex(stringMember(child, "id"));
            skindata->boneChildren[index].push_back(childIndex);
            self(self, child, childIndex, depth + 1);
        }
    };
    const JsonValue& root = (*skin)[1];
    walk(walk, root, boneIndex(stringMember(root, "id")), 0);
    return true;
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* animationdata) {
    if (!json_)
        return false;
    const bool older = version_ == "1.2" || version_ == "0.2";
    const JsonValue* animations = arrayMember(json_->document, older ? "animation" : "animations");
    if (!animations || animations->Empty())
        return false;
    const JsonValue* chosen = nullptr;
    if (id.empty()) {
        chosen = &(*animations)[0];
    } else {
        // The last animation with the id wins.
        for (const JsonValue& animation : animations->GetArray()) {
            if (stringMember(animation, "id") == id)
                chosen = &animation;
        }
    }
    if (!chosen)
        return false;
    animationdata->totalTime = numberMember(*chosen, "length");
    const JsonValue* bones = arrayMember(*chosen, "bones");
    if (!bones)
        return true;
    for (const JsonValue& track : bones->GetArray()) {
        const JsonValue* keyframes = arrayMember(track, "keyframes");
        if (!keyframes)
            continue;
        const std::string bone = stringMember(track, "boneId");
        auto& translations = animationdata->translationKeys[bone];
        auto& rotations = animationdata->rotationKeys[bone];
        auto& scales = animationdata->scaleKeys[bone];
        translations.reserve(keyframes->Size());
        rotations.reserve(keyframes->Size());
        scales.reserve(keyframes->Size());
        for (const JsonValue& key : keyframes->GetArray()) {
            const float time = numberMember(key, "keytime");
            float v[4];
            if (member(key, "translation")) {
                numbersMember(key, "translation", v, 3);
                translations.push_back({time, Vec3(v[0], v[1], v[2])});
            }
            if (member(key, "rotation")) {
                numbersMember(key, "rotation", v, 4);
                rotations.push_back({time, Quaternion(v[0], v[1], v[2], v[3])});
            }
            if (member(key, "scale")) {
                numbersMember(key, "scale", v, 3);
                scales.push_back({time, Vec3(v[0], v[1], v[2])});
            }
        }
    }
    return true;
}

}  // namespace engine
