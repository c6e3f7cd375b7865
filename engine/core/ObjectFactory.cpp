#include "engine/core/ObjectFactory.h"

#include <new>

namespace engine {

namespace {
ObjectFactory* gObjectFactory = nullptr;
}

ObjectFactory::ObjectFactory() {
    typeMap_.max_load_factor(1.0f);
}

ObjectFactory* ObjectFactory::getInstance() {
    if (!gObjectFactory)
        gObjectFactory = new (std::nothrow) ObjectFactory();
    return gObjectFactory;
}

void ObjectFactory::destroyInstance() {
    delete gObjectFactory;
    gObjectFactory = nullptr;
}

bool ObjectFactory::registerType(const TypeEntry& entry) {
    return typeMap_.emplace(entry.className, entry).second;
}

bool ObjectFactory::isRegistered(const std::string& className) const {
    return typeMap_.find(className) != typeMap_.end();
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    // A lookup never inserts: an unknown name asked for early must not block the module that
    // registers it later (first registration wins).
    auto it = typeMap_.find(className);
    if (it == typeMap_.end())
        return nullptr;
    if (it->second.function)
        return it->second.function();
    if (it->second.callback)
        return it->second.callback();
    return nullptr;
}

}  // namespace engine
