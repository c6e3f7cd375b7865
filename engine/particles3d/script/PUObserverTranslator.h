// Observer objects of particle scripts: the observer translator makes the observer of the
// object's type word, adds it to its technique, applies the settings every observer shares and
// offers the rest to the translator of the observer's type; "handler" objects in its block
// become the observer's event handlers (PUEventHandlerTranslator.h). An observer is made only
// under a technique that was built; under any other parent it is refused.
#pragma once

#include <string>

#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PUObserver;

class PUObserverTranslator : public PUScriptTranslator {
  public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The translator of an observer type's own properties; null for a word that is no observer
    // type. A type registered with the observer manager beyond the built-in eleven gets a
    // translator that takes nothing.
    static PUScriptTranslator* typeTranslator(const std::string& type);

  private:
    PUObserver* observer_ = nullptr;  // not retained: the technique holds it
};

// The observer types' translators. Child objects are never taken by a type translator.
class PUOnClearObserverTranslator : public PUScriptTranslator {};
class PUOnCollisionObserverTranslator : public PUScriptTranslator {};
class PUOnEmissionObserverTranslator : public PUScriptTranslator {};
class PUOnExpireObserverTranslator : public PUScriptTranslator {};
class PUOnQuotaObserverTranslator : public PUScriptTranslator {};

class PUOnCountObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUOnEventFlagObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUOnPositionObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUOnRandomObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUOnTimeObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUOnVelocityObserverTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace engine
