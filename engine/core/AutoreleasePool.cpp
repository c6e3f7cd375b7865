/*
 * Defers the release of reference-counted objects until their pool is cleared or destroyed. A
 * file-level pointer holds the single manager, whose stack a pool joins in its constructor and
 * leaves in its destructor. Leaving removes whatever entry is on top, so pools must be destroyed
 * in the reverse order of their creation. Nothing here takes a lock.
 */
#include "engine/core/AutoreleasePool.h"

#include <algorithm>
#include <utility>

#include "engine/core/Macros.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {
AutoreleasePoolManager* gPoolManager = nullptr;
constexpr size_t kPoolReserve = 150;
}  // namespace

AutoreleasePool::AutoreleasePool(std::string name) : name_(std::move(name)) {
    managedObjects_.reserve(kPoolReserve);
    AutoreleasePoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (gPoolManager)
        gPoolManager->pop();
}

void AutoreleasePool::addObject(Ref* object) {
    managedObjects_.push_back(object);
}

void AutoreleasePool::clear() {
    // Detach first: objects autoreleased by destructors during the releases land in the
    // fresh list and wait for the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(managedObjects_);
    managedObjects_.reserve(kPoolReserve);
    for (Ref* object : releasing)
        object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(managedObjects_.begin(), managedObjects_.end(), object) != managedObjects_.end();
}

AutoreleasePoolManager* AutoreleasePoolManager::getInstance() {
    if (!gPoolManager) {
        // Assigned before the first pool is built, because that pool's constructor calls
        // getInstance() again and would otherwise recurse without end.
        gPoolManager = new AutoreleasePoolManager();
        // The first pool pushes itself onto the stack; the manager owns it from then on.
        new AutoreleasePool("engine autorelease pool");
    }
    return gPoolManager;
}

void AutoreleasePoolManager::destroyInstance() {
    // The pointer must stay set during the delete: each pool's destructor pops the stack through
    // it, which is what ends the loop in the manager's destructor. Clearing it afterwards lets the
    // next getInstance() build a new manager.
    delete gPoolManager;
    gPoolManager = nullptr;
}

AutoreleasePoolManager::AutoreleasePoolManager() {
    releasePoolStack_.reserve(10);
}

AutoreleasePoolManager::~AutoreleasePoolManager() {
    while (!releasePoolStack_.empty())
        delete releasePoolStack_.back();
}

AutoreleasePool* AutoreleasePoolManager::getCurrentPool() const {
    ENGINE_ASSERT(!releasePoolStack_.empty(), "AutoreleasePoolManager: no pool on the stack");
    return releasePoolStack_.back();
}

bool AutoreleasePoolManager::isObjectInPools(const Ref* object) const {
    for (const AutoreleasePool* pool : releasePoolStack_)
        if (pool->contains(object))
            return true;
    return false;
}

void AutoreleasePoolManager::push(AutoreleasePool* pool) {
    releasePoolStack_.push_back(pool);
}

void AutoreleasePoolManager::pop() {
    ENGINE_ASSERT(!releasePoolStack_.empty(), "AutoreleasePoolManager: popping an empty stack");
    if (!releasePoolStack_.empty())
        releasePoolStack_.pop_back();
}

}  // namespace engine
