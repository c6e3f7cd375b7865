/*
 * Creates the component in two steps, the constructor giving it its fixed name and init zeroing
 * the action tag, then hands it to the autorelease pool.
 */
#include "engine/layouts/ComExtensionData.h"

#include <new>

namespace authoring {

ComExtensionData::ComExtensionData() {
    setName(kComponentName);
}

ComExtensionData* ComExtensionData::create() {
    auto* component = new (std::nothrow) ComExtensionData();
    if (component == nullptr) {
        return nullptr;
    }
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

bool ComExtensionData::init() {
    actionTag_ = 0;
    return true;
}

}  // namespace authoring
