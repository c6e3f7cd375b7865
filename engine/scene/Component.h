// Components: behaviour objects attached to a node under a name. A component hears when it is
// added or removed, when its node enters or leaves the running scene, and gets the node's
// per-frame update. ComponentContainer keeps one node's components (retained) by name; the node
// creates it on its first addComponent and owns it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Node;

class Component : public Ref {
  public:
    static Component* create();

    virtual bool init() { return true; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual void setName(const std::string& name) { name_ = name; }
    virtual void setOwner(Node* owner) { owner_ = owner; }
    // Time step in seconds.
    virtual void update(float) {}
    // Whether the next update may change what shows (the base update does nothing); a component
    // that overrides update() answers true while it does.
    virtual bool isUpdateBusy() const { return false; }
    // Reads the component's settings from a layout description; true in the base.
    virtual bool serialize(void*) { return true; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void onAdd() {}
    virtual void onRemove() {}

    bool isEnabled() const { return enabled_; }
    const std::string& getName() const { return name_; }
    Node* getOwner() const { return owner_; }

  public:
    Component() = default;

  protected:
    Node* owner_ = nullptr;  // not retained
    std::string name_;
    bool enabled_ = true;  // stored only: the container does not consult it
};

class ComponentContainer {
  public:
    explicit ComponentContainer(Node* owner);
    // Releases nothing: the node removes all components first.
    ~ComponentContainer() = default;

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    Component* get(const std::string& name) const;
    // False (nothing retained) when the name is taken.
    bool add(Component* component);
    bool remove(const std::string& name);
    // Removes by the component's current name (a renamed component is not found).
    bool remove(Component* component);
    // Also unschedules the owner's update (when there was anything to remove).
    void removeAll();
    // Updates every component over a snapshot taken first, so a component may add or remove
    // components, itself included, while it updates. The owner is held for the pass.
    void visit(float delta);
    bool isUpdateBusy() const;
    void onEnter();
    void onExit();

    bool isEmpty() const { return components_.empty(); }
    std::size_t size() const { return components_.size(); }

  private:
    void notifyAll(void (Component::*call)());

    std::unordered_map<std::string, Component*> components_;  // retained
    Node* owner_ = nullptr;                                   // not retained
    std::vector<Component*> snapshot_;                        // storage reused by visit
};

}  // namespace engine
