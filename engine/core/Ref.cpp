/*
 * Counts the owners of a heap object and deletes it when the last reference is released, so each
 * retain() needs a matching release().
 */
#include "engine/core/Ref.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Macros.h"

namespace engine {

Ref::Ref() : referenceCount_(1) {}

Ref::Ref(const Ref&) : referenceCount_(1) {}

Ref& Ref::operator=(const Ref&) {
    return *this;
}

Ref::~Ref() = default;

void Ref::retain() {
    ENGINE_ASSERT(referenceCount_ > 0, "Ref::retain: the object was already released");
    ++referenceCount_;
}

void Ref::release() {
    ENGINE_ASSERT(referenceCount_ > 0, "Ref::release: the reference count is already 0");
    --referenceCount_;
    // The object is gone after this, so nothing here may touch a member afterwards.
    if (referenceCount_ == 0)
        delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace engine
