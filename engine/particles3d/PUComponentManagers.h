// The type managers through which a copied particle-effect system makes new emitters,
// affectors and observers of a component's script type. Each is a process-wide registry from
// type name to a create function, filled by explicit registration (the emitter manager
// registers the emitters of this module when it is made, and likewise the others); unknown names
// give null. A manager also holds the translator of each type's own script properties, which
// the script layer registers; the runtime only keeps them (it knows no script).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class PUAffector;
class PUEventHandler;
class PUEmitter;
class PUObserver;
class PUScriptTranslator;

template <typename T>
class PUTypeRegistry {
  public:
    using Creator = std::function<T*()>;
    void registerType(const std::string& name, Creator creator) { creators_[name] = std::move(creator); }
    bool hasType(const std::string& name) const { return creators_.count(name) != 0; }
    // A new autoreleased object of the type, or null for an unknown type.
    T* create(const std::string& name) const {
        auto it = creators_.find(name);
        return it == creators_.end() ? nullptr : it->second();
    }

    // The type translator of a type name (registered by the script layer), or null.
    void registerTranslator(const std::string& name, std::shared_ptr<PUScriptTranslator> translator) {
        translators_[name] = std::move(translator);
    }
    PUScriptTranslator* getTranslator(const std::string& name) const {
        auto it = translators_.find(name);
        return it == translators_.end() ? nullptr : it->second.get();
    }

  private:
    std::map<std::string, Creator> creators_;
    std::map<std::string, std::shared_ptr<PUScriptTranslator>> translators_;
};

class PUEmitterManager : public PUTypeRegistry<PUEmitter> {
  public:
    static PUEmitterManager* Instance();
    PUEmitter* createEmitter(const std::string& type) const { return create(type); }

  private:
    PUEmitterManager();
};

class PUAffectorManager : public PUTypeRegistry<PUAffector> {
  public:
    static PUAffectorManager* Instance();
    PUAffector* createAffector(const std::string& type) const { return create(type); }

  private:
    PUAffectorManager();
};

class PUObserverManager : public PUTypeRegistry<PUObserver> {
  public:
    static PUObserverManager* Instance();
    PUObserver* createObserver(const std::string& type) const { return create(type); }

  private:
    PUObserverManager();
};

class PUEventHandlerManager : public PUTypeRegistry<PUEventHandler> {
  public:
    static PUEventHandlerManager* Instance();
    static PUEventHandlerManager* getInstance() { return Instance(); }
    PUEventHandler* createEventHandler(const std::string& type) const { return create(type); }

  private:
    PUEventHandlerManager();
};

}  // namespace engine
