// Bundle3D: reads one 3D model file into the plain records of Bundle3DData.h. The binary form
// (.c3b) is a header, a table of references to sections, and the sections; the JSON form (.c3t)
// is one document with a member per section; in both the layouts depend on the file version.
// OBJ files (with their MTL materials) are read by the static loadObj. A loader is made for one
// file, read, and destroyed; it keeps no pointer into the caller's records. Every failure is a
// false result; nothing is thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/3d/Bundle3DData.h"
#include "engine/3d/BundleReader.h"
#include "engine/core/Data.h"

namespace engine {

class Bundle3D {
  public:
    struct Reference {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;
    };
    // Section types of the reference table.
    enum SectionType : uint32_t {
        kSectionNodes = 2,
        kSectionAnimations = 3,
        kSectionMaterials = 16,
        kSectionMeshes = 34,
        kSectionSkin = 36,
    };

    static Bundle3D* createBundle();
    static void destroyBundle(Bundle3D* bundle);

    Bundle3D();
    virtual ~Bundle3D();

    virtual void clear();
    // Reads the header of a model file; the same path again succeeds without reading.
    virtual bool load(const std::string& path);
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);
    // Loads a binary model already in memory as if it had been read from path (whose folder
    // prefixes texture names).
    bool loadBinaryData(const std::string& path, Data data);
    // The same for the JSON form: the text is parsed as if read from path.
    bool loadJsonData(const std::string& path, std::string text);

    // Reads a Wavefront OBJ file and its MTL materials through the file utilities: one mesh and
    // one node per shape, one material per MTL material. The lists are emptied first. A null
    // material base path means the folder of fullPath.
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtlBasePath = nullptr);
    // The same from texts in memory: the MTL text serves every material file the OBJ names, and
    // modelDir (with its trailing "/") prefixes texture names.
    static bool loadObjData(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                            const std::string& objText, const std::string& mtlText,
                            const std::string& modelDir);

    // The box of the points that the indices name; indices past the vertices are skipped.
    static AABB calculateAABB(const std::vector<float>& vertices, int stride,
                              const std::vector<uint16_t>& indices);
    static uint32_t parseGLType(const std::string& name);
    static int32_t parseVertexAttribute(const std::string& name);
    static TextureUsage parseTextureUsage(const std::string& name);
    // True when a texture name from a model file names a file inside the model's folder (the
    // engine's path-containment rule, and no ':' prefix); an empty name names no texture.
    static bool isTexturePathInsideModel(const std::string& name);
    // A name from a model file made fit for a log line (engine::printableName).
    static std::string printableName(const std::string& name);

    // The deepest node or bone tree a model may have: a model file's tree is built, walked and
    // freed by code whose cost grows with depth, and real skeletons are far shallower.
    static constexpr int kMaxTreeDepth = 256;
    // The most vertex attributes a mesh may list: more than GL has attribute locations for, and
    // far from the count at which the vertex stride would overflow.
    static constexpr uint32_t kMaxMeshAttributes = 32;

    const std::string& getVersion() const { return version_; }
    const std::string& getModelPath() const { return modelPath_; }
    const std::vector<Reference>& getReferences() const { return references_; }

  protected:
    bool loadBinary(const std::string& path);
    bool parseBinary(Data data);
    bool loadJson(const std::string& path);
    bool parseJson(std::string text);
    void computeModelPath(const std::string& path);
    const Reference* seekToReference(uint32_t type, const std::string& id);

    // Binary section readers.
    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialDataBinary_0_1(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    std::unique_ptr<NodeData> parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);
    // JSON section readers.
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDataJson_0_1(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_1(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);
    // The node tree of the oldest versions, built from their skin; false (with a log line) for a
    // bone tree deeper than kMaxTreeDepth.
    bool loadNodesFromSkin(NodeDatas& nodedatas);
    // A texture record for a name from the file, or false when the name leaves the model's folder.
    bool makeTexture(const std::string& name, MaterialTextureData* texture) const;
    // The same for the diffuse texture of the older forms, which name no wrap mode: it clamps to
    // its edges.
    bool makeOlderDiffuseTexture(const std::string& name, MaterialTextureData* texture) const;

    std::string modelPath_;  // folder of the loaded file, with its trailing "/"
    std::string path_;
    std::string version_;
    Data binaryBuffer_;
    BundleReader binaryReader_;
    std::vector<Reference> references_;
    // The JSON text and the document parsed in place in it (its strings point into the text).
    std::string jsonBuffer_;
    struct JsonDocument;
    std::unique_ptr<JsonDocument> json_;
    bool isBinary_ = false;
};

}  // namespace engine
