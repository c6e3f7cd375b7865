// Emitter objects of particle scripts: the emitter translator makes the emitter of the
// object's type name, adds it to its technique, applies the settings all emitters share and
// hands the rest to the translator of the emitter's type.
#pragma once

#include <string>

#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PUEmitter;

class PUEmitterTranslator : public PUScriptTranslator {
  public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The type translator of an emitter type name, held by the emitter manager; null for a name
    // that is no emitter type.
    static PUScriptTranslator* typeTranslator(const std::string& type);

  private:
    PUEmitter* emitter_ = nullptr;  // not owned: the technique holds it
};

// Registers the translator of each emitter type's own properties with the emitter manager (the
// translate manager does this when it is made).
void registerPUEmitterTypeTranslators();

}  // namespace engine
