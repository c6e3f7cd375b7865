// EventDispatcher: delivers events to listeners filed by id: fixed priorities below 0, then
// listeners of scene nodes (the node drawn last first), then fixed priorities above 0; touches one
// by one (claiming, swallowing), then all at once. Changes made during a delivery wait for its end.
// Holds one reference per listener, none to nodes. Main thread only. The running scene comes from
// a source the director installs (EventNode.h); with none, scene-graph ordering waits.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/Ref.h"

namespace engine {

class Event;
class EventCustom;
class EventNode;
class EventScene;
class EventTouch;

class EventDispatcher : public Ref {
  public:
    EventDispatcher();
    // Removes every listener, the internal ones too.
    ~EventDispatcher() override;

    // Where the dispatcher finds the running scene (null when none runs). The director installs
    // one that answers its current scene; scene and cameras outlive any dispatch they take part in.
    void setRunningSceneSource(std::function<EventScene*()> source) {
        runningSceneSource_ = std::move(source);
    }

    // Ordered by the node's place in the running scene; paused until the node runs. A listener that
    // is not available, is registered already, or comes without a node is refused.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, EventNode* node);
    // Below 0 before the scene's listeners, above 0 after them; 0 is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Registers a custom listener with fixed priority 1 and returns it (also when it was refused).
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(EventNode* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Spares the listeners filed under the internal ids ("event_come_to_foreground", ...).
    void removeAllEventListeners();

    void pauseEventListenersForTarget(EventNode* target, bool recursive = false);
    void resumeEventListenersForTarget(EventNode* target, bool recursive = false);
    // The node (or a descendant) changed its z-order: its listeners are ordered again before the
    // next delivery of their ids.
    void setDirtyForNode(EventNode* node);

    // Delivery is off from construction until the owner switches it on.
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    bool isEnabled() const { return isEnabled_; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

  private:
    // The listeners of one id: those with a fixed priority and those ordered by their node.
    class EventListenerVector {
      public:
        bool empty() const;
        void pushBack(EventListener* listener);
        std::vector<EventListener*>* getFixedPriorityListeners() const { return fixedListeners_.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const {
            return sceneGraphListeners_.get();
        }
        std::unique_ptr<std::vector<EventListener*>>& fixedSlot() { return fixedListeners_; }
        std::unique_ptr<std::vector<EventListener*>>& sceneGraphSlot() { return sceneGraphListeners_; }
        // How many listeners at the front of the fixed list have a negative priority.
        int getGt0Index() const { return gt0Index_; }
        void setGt0Index(int index) { gt0Index_ = index; }

      private:
        std::unique_ptr<std::vector<EventListener*>> fixedListeners_;
        std::unique_ptr<std::vector<EventListener*>> sceneGraphListeners_;
        int gt0Index_ = 0;
    };

    enum DirtyFlag : int {
        kDirtyNone = 0,
        kDirtyFixedPriority = 1,
        kDirtySceneGraphPriority = 2,
    };

    using ListenerStep = std::function<bool(EventListener*)>;

    EventScene* runningScene() const;
    static EventListener::ListenerID listenerIdForEvent(const Event* event);

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(EventNode* node, EventListener* listener);
    void dissociateNodeAndEventListener(EventNode* node, EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);

    void setDirty(const EventListener::ListenerID& listenerID, int flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, EventNode* root);
    void visitTarget(EventNode* node, bool isRootNode);

    void dispatchTouchEvent(EventTouch* event);
    void dispatchEventToListeners(EventListenerVector* listeners, const ListenerStep& step);
    void dispatchTouchEventToListeners(EventListenerVector* listeners, const ListenerStep& step);
    void updateListeners(Event* event);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> listenerMap_;
    std::unordered_map<EventListener::ListenerID, int> priorityDirtyFlagMap_;
    std::unordered_map<EventNode*, std::vector<EventListener*>> nodeListenersMap_;
    std::unordered_map<EventNode*, int> nodePriorityMap_;
    // Nodes with listeners met by one ordering walk, with their global z-order, in walk order.
    std::vector<std::pair<float, EventNode*>> globalZOrderNodes_;
    std::vector<EventListener*> toAddedListeners_;
    std::vector<EventListener*> toRemovedListeners_;
    std::set<EventNode*> dirtyNodes_;
    int inDispatch_ = 0;
    bool isEnabled_ = false;
    int nodePriorityIndex_ = 0;
    std::set<std::string> internalCustomListenerIDs_;
    std::function<EventScene*()> runningSceneSource_;
};

}  // namespace engine
