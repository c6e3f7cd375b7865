// Renderer objects of particle scripts: the object's name picks the render type, its
// properties set the render, and the technique's material gives texture, depth and blending.
#pragma once

#include <string>

#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PURender;

class PURendererTranslator : public PUScriptTranslator {
  public:
    // Atlas rows and columns above this are refused.
    static constexpr unsigned int kMaxAtlasCells = 1024;

    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The texture path of a material's texture for a script: "textures/" in the folder above
    // the script's own folder. Empty when the name would leave that folder (an absolute name
    // or a ".." step).
    static std::string textureFileFor(const std::string& scriptFile, const std::string& texture);
    // The model file of an "Entity" renderer's "mesh_name": the name up to its last "." with
    // "c3b" after it (rock.mesh gives rock.c3b). Empty when the name would leave the effect's
    // folder (an absolute name or a ".." step).
    static std::string modelFileFor(const std::string& meshName);

  private:
    PURender* renderer_ = nullptr;  // not retained: the technique keeps it
};

}  // namespace engine
