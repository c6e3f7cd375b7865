// Event-handler and behaviour objects of particle scripts. A "handler" object becomes an event
// handler of the observer built from its parent block, a "behaviour" object a behaviour
// template of its technique; each is made by its type word and its type's translator reads
// the block. A handler under anything but a built observer, or a behaviour under anything but
// a built technique, is refused rather than attached to whatever its parent holds.
#pragma once

#include <string>

#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PUBehaviour;
class PUEventHandler;

class PUEventHandlerTranslator : public PUScriptTranslator {
  public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

    // The translator of a handler type's own properties; null for a word that is no handler
    // type. A type registered with the handler manager beyond the built-in seven gets a
    // translator that takes nothing.
    static PUScriptTranslator* typeTranslator(const std::string& type);

  private:
    PUEventHandler* handler_ = nullptr;  // not retained: the observer holds it
};

// The handler types' translators. Child objects are never taken by a type translator.
class PUDoAffectorEventHandlerTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUDoEnableComponentEventHandlerTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUDoExpireEventHandlerTranslator : public PUScriptTranslator {};
class PUDoFreezeEventHandlerTranslator : public PUScriptTranslator {};
class PUDoStopSystemEventHandlerTranslator : public PUScriptTranslator {};

class PUDoPlacementParticleEventHandlerTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUDoScaleEventHandlerTranslator : public PUScriptTranslator {
  public:
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUBehaviourTranslator : public PUScriptTranslator {
  public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

  private:
    PUBehaviour* behaviour_ = nullptr;  // not retained: the technique holds it
};

// The slave behaviour has no script properties.
class PUSlaveBehaviourTranslator : public PUScriptTranslator {};

// The behaviour types a script can name: only "Slave".
class PUBehaviourManager {
  public:
    static PUBehaviourManager* getInstance();
    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased behaviour of the type, or null.
    PUBehaviour* createBehaviour(const std::string& type) const;

  private:
    PUBehaviourManager() = default;
    PUSlaveBehaviourTranslator slaveTranslator_;
};

}  // namespace engine
