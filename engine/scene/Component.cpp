#include "engine/scene/Component.h"

#include <new>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

Component* Component::create() {
    Component* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

ComponentContainer::ComponentContainer(Node* owner) : owner_(owner) {
    components_.max_load_factor(1.0f);
}

Component* ComponentContainer::get(const std::string& name) const {
    auto found = components_.find(name);
    return found == components_.end() ? nullptr : found->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component)
        return false;
    std::string key = component->getName();
    if (components_.count(key))
        return false;
    components_.emplace(key, component);
    component->retain();
    component->setOwner(owner_);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    auto found = components_.find(name);
    if (found == components_.end())
        return false;
    Component* component = found->second;
    components_.erase(found);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    return component ? remove(component->getName()) : false;
}

void ComponentContainer::removeAll() {
    if (components_.empty())
        return;
    // Detach first, so callbacks that reach back into the container see it empty.
    std::unordered_map<std::string, Component*> components;
    components.swap(components_);
    for (auto& entry : components) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    owner_->unscheduleUpdate();
}

bool ComponentContainer::isUpdateBusy() const {
    for (const auto& entry : components_)
        if (entry.second->isUpdateBusy())
            return true;
    return false;
}

void ComponentContainer::visit(float delta) {
    if (components_.empty())
        return;
    // The snapshot's storage is kept between frames; a nested visit takes a fresh one.
    std::vector<Component*> snapshot;
    snapshot.swap(snapshot_);
    snapshot.clear();
    snapshot.reserve(components_.size());
    for (auto& entry : components_) {
        entry.second->retain();
        snapshot.push_back(entry.second);
    }
    // The owner may be removed from its scene by a component; keep it for the pass. The container
    // itself belongs to the owner, so nothing of it is touched after the loop.
    Node* owner = owner_;
    owner->retain();
    for (Component* component : snapshot) {
        // A component removed by an earlier one in this pass is skipped.
        if (component->getOwner() == owner)
            component->update(delta);
    }
    for (Component* component : snapshot)
        component->release();
    // Hand the storage back before the owner (and with it this container) may go.
    snapshot.clear();
    snapshot_.swap(snapshot);
    owner->release();
}

// Both walk a retained snapshot and skip a component that an earlier one removed (rule 3 of
// Ref.h); the owner is held for the pass, since a component may take it out of its scene.
void ComponentContainer::onEnter() {
    notifyAll(&Component::onEnter);
}

void ComponentContainer::onExit() {
    notifyAll(&Component::onExit);
}

void ComponentContainer::notifyAll(void (Component::*call)()) {
    if (components_.empty())
        return;
    std::vector<RefPtr<Component>> snapshot;
    snapshot.reserve(components_.size());
    for (auto& entry : components_)
        snapshot.emplace_back(entry.second);
    RefPtr<Node> owner(owner_);
    for (const RefPtr<Component>& component : snapshot) {
        if (component->getOwner() == owner.get())
            ((*component).*call)();
    }
}

}  // namespace engine
