// Script translators of the motion affectors, the followers and the appearance affectors:
// each reads the properties (and, for the geometry rotator, texture rotator, scale and
// scale-velocity affectors, the dynamic-attribute child objects) of its affector type into
// the affector its block built. On the affector translator, which offers them every property
// and child object it does not handle itself.
#pragma once

#include "engine/particles3d/script/PUAffectorTypeTranslator.h"

namespace engine {

class PURandomiserTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUGeometryRotatorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUVelocityMatchingAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// The flock-centering affector has no properties of its own: this translator takes nothing.
class PUFlockCenteringAffectorTranslator : public PUAffectorTypeTranslator {};

class PUCollisionAvoidanceAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUAlignAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUPathFollowerTranslator : public PUAffectorTypeTranslator {
  public:
    // Points beyond this are refused: every point recomputes the whole path's tangents.
    static constexpr unsigned int kMaxPathPoints = 1024;
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PULineAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUParticleFollowerTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUTextureAnimatorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUColorAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUTextureRotatorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUScaleVelocityAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUScaleAffectorTranslator : public PUAffectorTypeTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

// Registers these translators with the affector translator under their type names.
void registerPUMotionAffectorTranslators();

}  // namespace engine
