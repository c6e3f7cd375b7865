// Sprite3D: the scene node that shows a 3D model from a ".obj", ".c3b" or ".c3t" file. The file's
// records become mesh vertex data (kept in the process-wide ModelDataCache under the path as
// given, so later nodes of the path skip the file), meshes with built-in materials, and a tree of
// child nodes, with a skeleton whose bones skin the meshes and carry attachment nodes. The node draws its
// meshes with its colour, opacity and light mask. Main thread only. A node retains its meshes and mesh vertex
// data; a cache entry retains its vertex data and program states and lives until the process ends.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/3d/Bundle3DData.h"
#include "engine/3d/Mesh.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/renderer/MeshVertexData.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class GLProgramState;

class Sprite3D : public Node, public BlendProtocol, public SkeletonHolder {
  public:
    static Sprite3D* create();
    // Null when the file cannot be read as a model.
    static Sprite3D* create(const std::string& path);
    ~Sprite3D() override;

    // Drops what an earlier load built, then builds from the cache or the file.
    bool initWithFile(const std::string& path);

    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* state) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return blend_; }

    // The world-space box of the visible meshes; recomputed when the node moved or a mesh's
    // visibility changed. A node without meshes gives the empty box.
    const AABB& getAABB() const;
    void markAABBDirty() { aabbDirty_ = true; }

    // Sets the diffuse texture of every mesh.
    void setTexture(const std::string& path);
    void setTexture(Texture2D* texture);
    void setCullFaceEnabled(bool enabled);
    void setCullFace(GLenum face);
    void setLightMask(unsigned int mask) { lightMask_ = mask; }
    unsigned int getLightMask() const { return lightMask_; }

    // Picks each mesh's built-in material from its vertex attributes: lit variants with use light.
    void generateMaterials(bool useLight = false);

    const std::vector<Mesh*>& getMeshes() const { return meshes_; }
    size_t getMeshCount() const { return meshes_.size(); }
    Mesh* getMeshByIndex(size_t index) const { return index < meshes_.size() ? meshes_[index] : nullptr; }
    Mesh* getMeshByName(const std::string& name) const;
    const std::vector<MeshVertexData*>& getMeshVertexDatas() const { return meshVertexDatas_; }
    Skeleton3D* getSkeleton() const override { return skeleton_; }

    // The node following the named bone, made and added as a child on first request; null when
    // the skeleton has no such bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAllAttachNodes();

  protected:
    Sprite3D() = default;

    bool loadFromCache(const std::string& path);
    bool loadFromFile(const std::string& path, NodeDatas& nodeDatas, MeshDatas& meshDatas,
                      MaterialDatas& materialDatas);
    void initFrom(const NodeDatas& nodeDatas, const MeshDatas& meshDatas, const MaterialDatas& materialDatas);
    void createNode(const NodeData& record, Node* root, const MaterialDatas& materials, bool single);
    void createAttachedNodes(const NodeData& record, const MaterialDatas& materials);
    Sprite3D* createChildModelNode(const NodeData& record, const ModelData& model,
                                   const MaterialDatas& materials);
    // A mesh of the model's sub-mesh, or null when no vertex data has that sub-mesh.
    Mesh* makeMesh(const NodeData& record, const ModelData& model, const MaterialDatas& materials,
                   Skeleton3D* skeleton);
    void releaseModel();

    Skeleton3D* skeleton_ = nullptr;                            // retained
    std::vector<MeshVertexData*> meshVertexDatas_;              // retained
    std::unordered_map<std::string, AttachNode*> attachments_;  // children of this node
    BlendFunc blend_{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    std::vector<Mesh*> meshes_;  // retained
    mutable AABB aabb_;
    mutable Mat4 aabbMatrix_;
    mutable bool aabbDirty_ = true;
    unsigned int lightMask_ = 0xFFFFFFFF;
    bool litMaterials_ = false;
};

// What a model file gave, kept per path string so later nodes of the path skip the file.
struct CachedModelData {
    std::vector<MeshVertexData*> meshVertexDatas;  // retained
    std::vector<GLProgramState*> programStates;    // retained, one per mesh of the loading node
    std::unique_ptr<NodeDatas> nodeDatas;
    std::unique_ptr<MaterialDatas> materialDatas;

    CachedModelData() = default;
    CachedModelData(const CachedModelData&) = delete;
    CachedModelData& operator=(const CachedModelData&) = delete;
    ~CachedModelData();
};

class ModelDataCache {
  public:
    static ModelDataCache* getInstance();
    // False (the data dropped) when the path already has an entry.
    bool addModelData(const std::string& path, std::unique_ptr<CachedModelData> data);
    const CachedModelData* getModelData(const std::string& path) const;
    void removeAllModelData();

  private:
    std::unordered_map<std::string, std::unique_ptr<CachedModelData>> entries_;
};

}  // namespace engine
