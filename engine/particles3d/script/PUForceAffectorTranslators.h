// Script translators of the force affectors, the force field and the colliders: each reads
// the properties of its affector type into the affector its block built. The linear and sine
// force translators hand the keywords they do not know to the base-force translator, and the
// plane, box and sphere collider translators to the base-collider translator. On the
// affector translator, which offers them every property it does not handle itself.
#pragma once

#include "engine/particles3d/script/PUAffectorTypeTranslator.h"

namespace engine {

class PUBaseForceAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PULinearForceAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUSineForceAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUGravityAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUJetAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUVortexAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUForceFieldAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    // Sizes above this are refused: a matrix calculation would hold size³ force vectors.
    static constexpr unsigned int kMaxForceFieldSize = 128;
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUBaseColliderTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUPlaneColliderTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUBoxColliderTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUSphereColliderTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// Takes only its own keywords: friction, bouncyness, intersection and collision type cannot
// be set for it from a script.
class PUInterParticleColliderTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// Registers these translators with the affector translator under their type names (with the
// placeholder types "Dummy01" and "Dummy02" for the two bases, which create no affector).
void registerPUForceAffectorTranslators();

}  // namespace engine
