// Affector objects of particle scripts: the affector translator makes the affector of the
// object's type name (through the affector manager), adds it to its technique, applies the
// settings all affectors share and offers the rest to the translator of the affector's type.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PUAffector;

class PUAffectorTranslator : public PUScriptTranslator {
  public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The translators of the affector types' own properties, held by the affector manager by
    // type name. A type without one gets a translator that takes nothing.
    static void registerTypeTranslator(const std::string& type,
                                       std::unique_ptr<PUScriptTranslator> translator);
    static PUScriptTranslator* typeTranslator(const std::string& type);

  private:
    PUAffector* affector_ = nullptr;  // not owned: the technique holds it
};

}  // namespace engine
