// The plain records a model file is read into: meshes, materials, node trees, the skin of the
// older file versions and animations. The caller owns them; the loader keeps no pointer into them.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/3d/BoundingVolumes.h"
#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vec3.h"

namespace engine {

// GL enums the model files name; kept here so the readers need no GL header.
namespace model_gl {
constexpr uint32_t kByte = 0x1400;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kShort = 0x1402;
constexpr uint32_t kUnsignedShort = 0x1403;
constexpr uint32_t kInt = 0x1404;
constexpr uint32_t kUnsignedInt = 0x1405;
constexpr uint32_t kFloat = 0x1406;
constexpr uint32_t kRepeat = 0x2901;
constexpr uint32_t kClampToEdge = 0x812F;
}  // namespace model_gl

struct MeshVertexAttribute {
    int32_t size = 0;       // float components
    uint32_t type = 0;      // GL component type
    int32_t semantic = -1;  // vertex attribute location; -1 when the name was not recognised
    int32_t byteSize = 0;   // always size * 4
};

struct MeshData {
    std::vector<float> vertices;  // interleaved, attributes in order; position first
    int32_t vertexFloatCount = 0;
    std::vector<std::vector<uint16_t>> subMeshIndices;
    std::vector<std::string> subMeshIds;
    std::vector<AABB> subMeshBoxes;
    int32_t subMeshCount = 0;
    std::vector<MeshVertexAttribute> attributes;
    int32_t attributeCount = 0;

    // The vertex stride. Summed wide: a record with millions of attributes must not wrap it
    // (the readers refuse such meshes; a sum past INT_MAX reads as INT_MAX).
    int perVertexSizeInBytes() const {
        int64_t bytes = 0;
        for (const auto& attribute : attributes) {
            bytes += attribute.byteSize > 0 ? attribute.byteSize : 0;
            if (bytes > INT_MAX)
                return INT_MAX;
        }
        return static_cast<int>(bytes);
    }
    void resetData() { *this = MeshData(); }
};

struct MeshDatas {
    std::vector<std::unique_ptr<MeshData>> meshDatas;
    void resetData() { meshDatas.clear(); }
};

enum class TextureUsage : int32_t {
    UNKNOWN = 0,
    NONE,
    DIFFUSE,
    EMISSIVE,
    AMBIENT,
    SPECULAR,
    SHININESS,
    NORMAL,
    BUMP,
    TRANSPARENCY,
    REFLECTION,
};

struct MaterialTextureData {
    std::string id;
    std::string filename;  // the model's folder followed by the name in the file
    TextureUsage usage = TextureUsage::UNKNOWN;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
};

struct MaterialData {
    std::vector<MaterialTextureData> textures;
    std::string id;
};

struct MaterialDatas {
    std::vector<MaterialData> materials;
    void resetData() { materials.clear(); }
};

// One mesh part drawn at a node.
struct ModelData {
    std::string subMeshId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> inverseBindPoses;  // one per bone
    void resetData() {
        bones.clear();
        inverseBindPoses.clear();
    }
};

struct NodeData {
    std::string id;
    Mat4 transform;
    std::vector<std::unique_ptr<ModelData>> modelDatas;
    std::vector<std::unique_ptr<NodeData>> children;

    NodeData() = default;
    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;
    // Frees the subtree without recursion, so no tree depth can exhaust the stack.
    ~NodeData() {
        std::vector<std::unique_ptr<NodeData>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<NodeData> node = std::move(pending.back());
            pending.pop_back();
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }

    void resetData() {
        id.clear();
        transform = Mat4::IDENTITY;
        modelDatas.clear();
        children.clear();
    }
};

struct NodeDatas {
    std::vector<std::unique_ptr<NodeData>> skeleton;  // roots of skeleton trees
    std::vector<std::unique_ptr<NodeData>> nodes;     // roots of model node trees
    void resetData() {
        skeleton.clear();
        nodes.clear();
    }
};

// The skin of the older file versions. Bone index i < skin bone count names a skin bone; the node
// bones follow.
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;
    std::vector<Mat4> skinBoneOriginMatrices;
    std::vector<Mat4> nodeBoneOriginMatrices;
    std::map<int, std::vector<int>> boneChildren;
    int rootBoneIndex = -1;

    void resetData() { *this = SkinData(); }
    // Lookups by name go through indexes of the first entry of each name, so a skin of many
    // bones reads in linear time.
    int getSkinBoneNameIndex(const std::string& name) const;
    int getBoneNameIndex(const std::string& name) const;
    // Adds a skin bone unless the name is one already.
    void addSkinBoneName(const std::string& name);
    // Appends a skin bone even when the name is taken (the binary form keeps one entry, and one
    // bind pose, per listed bone; lookups find the first).
    void appendSkinBoneName(const std::string& name);
    void addNodeBoneName(const std::string& name);
    // Gives a bone its origin matrix by bone index (skin bones first, then node bones); a node
    // bone's matrix list grows with identities up to the index.
    void setOriginMatrix(int boneIndex, const Mat4& origin);

  private:
    std::unordered_map<std::string, int> skinBoneIndex_;
    std::unordered_map<std::string, int> nodeBoneIndex_;
};

struct Animation3DData {
    struct Vec3Key {
        float time = 0.0f;
        Vec3 value;
    };
    struct QuatKey {
        float time = 0.0f;
        Quaternion value;
    };
    std::map<std::string, std::vector<Vec3Key>> translationKeys;
    std::map<std::string, std::vector<QuatKey>> rotationKeys;
    std::map<std::string, std::vector<Vec3Key>> scaleKeys;
    float totalTime = 0.0f;

    void resetData() { *this = Animation3DData(); }
};

}  // namespace engine
