// Shared by the affectors' create functions: names a freshly allocated affector with its
// script type and hands it back autoreleased (null stays null).
#pragma once

#include <new>

namespace engine {

template <typename T>
T* finishCreatedAffector(T* affector, const char* type) {
    if (!affector)
        return nullptr;
    affector->setAffectorType(type);
    affector->autorelease();
    return affector;
}

}  // namespace engine
