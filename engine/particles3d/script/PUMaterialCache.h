// Materials of particle effects, read from ".material" scripts. The cache is process-wide and
// only grows; the first material of a name wins. Techniques take a material's blend function,
// renderers its texture, blending and depth flags.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class PUMaterial : public Ref {
  public:
    std::string fileName;
    std::string name;
    bool isEnabledLight = true;
    Vec4 ambientColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 diffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specularColor{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 emissiveColor{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    BlendFunc blendFunc{GL_ONE, GL_ZERO};
    bool depthTest = true;
    bool depthWrite = true;
    std::string textureFile;
    GLenum wrapMode = GL_CLAMP_TO_EDGE;
};

class PUMaterialCache {
  public:
    static PUMaterialCache* Instance();
    ~PUMaterialCache();

    // Loads every ".material" regular file below the folder (symbolic links are not
    // followed). Always returns false, as callers expect.
    bool loadMaterialsFromFolder(const std::string& folder);
    // True when the file compiles to at least one node; translated only on its first compile.
    bool loadMaterials(const std::string& file);
    void addMaterial(PUMaterial* material);
    PUMaterial* getMaterial(const std::string& name) const;
    size_t size() const { return materials_.size(); }
    // Releases every material (tests).
    void reset();

  private:
    std::vector<PUMaterial*> materials_;  // one reference each
};

class GEPUMaterialTranslator : public PUScriptTranslator {
  public:
    void setMaterialCache(PUMaterialCache* cache) { cache_ = cache; }
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

  private:
    PUMaterialCache* cache_ = nullptr;  // not owned
};

}  // namespace engine
