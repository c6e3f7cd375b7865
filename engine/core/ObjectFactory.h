// ObjectFactory: the registry from class name to create function through which layouts make
// objects by name. Each module fills it with one explicit registration call (no static
// initialisers, which the linker may drop). The first registration of a name wins.
// Registration and creation happen on the main thread; there is no lock.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace engine {

class Ref;

class ObjectFactory {
  public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TypeEntry {
        std::string className;
        Instance function = nullptr;
        InstanceFunc callback;

        TypeEntry() = default;
        TypeEntry(std::string name, Instance create) : className(std::move(name)), function(create) {}
        TypeEntry(std::string name, InstanceFunc create)
            : className(std::move(name)), callback(std::move(create)) {}
    };

    static ObjectFactory* getInstance();
    // Forgets every registration (tests, engine shutdown).
    static void destroyInstance();

    virtual ~ObjectFactory() = default;

    // Keeps a copy of the entry; ignored (false) when the name is already registered.
    bool registerType(const TypeEntry& entry);
    bool isRegistered(const std::string& className) const;
    // A new object of the named class, or null for an unknown name.
    Ref* createObject(const std::string& className) const;

  private:
    ObjectFactory();
    std::unordered_map<std::string, TypeEntry> typeMap_;
};

}  // namespace engine
