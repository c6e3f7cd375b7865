/*
 * Files listeners under string ids and hands events to them in priority order. Fixed listeners
 * with a negative priority are asked first, then those tied to a node from the topmost drawn down,
 * then fixed ones with a positive priority. Changes only set dirty flags; dispatchEvent turns them
 * into a sort of the one or two groups the event needs. inDispatch_ counts nested deliveries:
 * while it is above 0 the lists keep their size, additions wait in toAddedListeners_, and removed
 * listeners stay in place but unregistered. updateListeners applies this waiting work when the
 * outermost delivery ends.
 */
#include "engine/core/EventDispatcher.h"

#include "engine/core/RefPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/core/Event.h"
#include "engine/core/EventNode.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {

// Listener ids that removeAllEventListeners leaves alone.
constexpr const char* kInternalIds[] = {"event_come_to_foreground", "event_come_to_background",
                                        "event_renderer_recreated"};

// Raises the delivery depth for one delivery and restores it on every way out.
class DispatchGuard {
  public:
    explicit DispatchGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DispatchGuard() { --depth_; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

  private:
    // Refers to the dispatcher's inDispatch_, so the dispatcher must outlive the guard;
    // dispatchEvent holds a reference to itself for that reason.
    int& depth_;
};

// Clears the visiting camera however the camera loop is left. Holds the scene: a listener may
// end the director, and the scene with it.
class VisitingCameraGuard {
  public:
    explicit VisitingCameraGuard(EventScene* scene) : scene_(scene), hold_(scene->getEventRef()) {}
    // The body of the destructor runs before hold_ is released, so the scene is still alive for
    // this call even if a listener dropped its last other reference.
    ~VisitingCameraGuard() { scene_->setVisitingCamera(nullptr); }
    VisitingCameraGuard(const VisitingCameraGuard&) = delete;
    VisitingCameraGuard& operator=(const VisitingCameraGuard&) = delete;

  private:
    EventScene* scene_;
    RefPtr<Ref> hold_;
};

// Decides whether a listener may be asked at all. The registration test matters during a delivery:
// a listener removed by a callback is still in the list then, and this is what keeps it from being
// called.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// A NaN global z-order would break the sort's ordering; it counts as the lowest.
float orderKey(float globalZOrder) {
    return std::isnan(globalZOrder) ? -std::numeric_limits<float>::infinity() : globalZOrder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EventListenerVector

bool EventDispatcher::EventListenerVector::empty() const {
    // A list that was not created yet and a list that has run empty count the same.
    return (!sceneGraphListeners_ || sceneGraphListeners_->empty()) &&
           (!fixedListeners_ || fixedListeners_->empty());
}

void EventDispatcher::EventListenerVector::pushBack(EventListener* listener) {
    // The priority picks the list, so the add methods set fixedPriority_ before the listener gets
    // here. A value of 0 means ordering by node.
    auto& slot = listener->getFixedPriority() == 0 ? sceneGraphListeners_ : fixedListeners_;
    if (!slot) {
        slot = std::make_unique<std::vector<EventListener*>>();
        slot->reserve(100);
    }
    slot->push_back(listener);
}

// ---------------------------------------------------------------------------------------------
// Construction

EventDispatcher::EventDispatcher() {
    toAddedListeners_.reserve(50);
    toRemovedListeners_.reserve(50);
    for (const char* id : kInternalIds) {
        // Groups under these ids survive removeAllEventListeners, so that a general clean-up does
        // not cut off the listeners filed under them.
        internalCustomListenerIDs_.insert(id);
    }
}

EventDispatcher::~EventDispatcher() {
    // removeAllEventListeners spares the ids in this set. Emptying it first makes the call below
    // take those groups too.
    internalCustomListenerIDs_.clear();
    removeAllEventListeners();
}

// Returns null when no source is set or the source has no scene. Callers must cope with that:
// sorting by node is put off, and the touch walk passes over the listeners tied to nodes.
EventScene* EventDispatcher::runningScene() const {
    return runningSceneSource_ ? runningSceneSource_() : nullptr;
}

// Maps an event to the id its listeners are filed under. A custom event uses its own name, so
// listeners for the same name share one group and are found with a single lookup.
EventListener::ListenerID EventDispatcher::listenerIdForEvent(const Event* event) {
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return kListenerIdKeyboard;
        case Event::Type::ACCELERATION:
            return kListenerIdAcceleration;
        case Event::Type::MOUSE:
            return kListenerIdMouse;
        case Event::Type::FOCUS:
            return kListenerIdFocus;
        case Event::Type::GAME_CONTROLLER:
            return kListenerIdController;
        case Event::Type::CUSTOM:
            return static_cast<const EventCustom*>(event)->getEventName();
        case Event::Type::TOUCH:
            break;  // touches go to both touch ids, see dispatchTouchEvent
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, EventNode* node) {
    if (!listener || !listener->checkAvailable()) {
        return;
    }
    if (!node) {
        engineLog("EventDispatcher: a scene-graph listener needs a node; refused");
        return;
    }
    // One registration stands for one list entry and one reference. A second entry for the same
    // listener would upset removal, which takes out a single entry and releases once.
    if (listener->isRegistered()) {
        engineLog("EventDispatcher: listener is registered already; refused");
        return;
    }
    // These fields must be set before addEventListener, because filing reads the priority to pick
    // the list and the node to link the two. The paused flag is left alone here: a running node
    // clears it during filing, and another node clears it when it resumes its listeners.
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->isRegistered_ = true;
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || !listener->checkAvailable()) {
        return;
    }
    // 0 marks the listeners ordered by their node.
    if (fixedPriority == 0) {
        engineLog("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; refused");
        return;
    }
    if (listener->isRegistered()) {
        engineLog("EventDispatcher: listener is registered already; refused");
        return;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = fixedPriority;
    listener->isRegistered_ = true;
    // There is no node whose resume could clear the flag later, so a listener that was paused in
    // an earlier registration would otherwise stay silent.
    listener->paused_ = false;
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    if (listener) {
        // Priority 1 is positive, so the listener is asked after the negative fixed priorities and
        // after the listeners tied to nodes.
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

// Files the listener at once when idle, or parks it while a delivery runs. A listener added from a
// callback therefore does not hear the event being delivered, and the list being walked does not
// grow under its loop.
void EventDispatcher::addEventListener(EventListener* listener) {
    if (inDispatch_ == 0) {
        forceAddEventListener(listener);
    } else {
        toAddedListeners_.push_back(listener);
    }
    // This one reference belongs to whichever list took the listener. When updateListeners files a
    // parked listener, the reference moves along with it and no further retain is made.
    listener->retain();
}

// Puts the listener into the group for its id, creating the group on first use, and marks the
// matching order as stale. It resizes a list, so it must not run while a delivery is walking one;
// addEventListener and updateListeners see to that.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    auto& group = listenerMap_[listenerID];
    if (!group) {
        group = std::make_unique<EventListenerVector>();
    }
    group->pushBack(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, kDirtySceneGraphPriority);
        EventNode* node = listener->node_;
        if (!node) {
            return;
        }
        associateNodeAndEventListener(node, listener);
        // A node that is not running resumes its listeners when it enters.
        if (node->isRunning()) {
            resumeEventListenersForTarget(node);
        }
    } else {
        setDirty(listenerID, kDirtyFixedPriority);
    }
}

void EventDispatcher::associateNodeAndEventListener(EventNode* node, EventListener* listener) {
    nodeListenersMap_[node].push_back(listener);
}

// Unlinks the pair and drops the node's entry along with its last listener. An entry in
// nodeListenersMap_ thus means that the node has listeners, which setDirtyForNode and visitTarget
// rely on when they merely test for the key.
void EventDispatcher::dissociateNodeAndEventListener(EventNode* node, EventListener* listener) {
    auto found = nodeListenersMap_.find(node);
    if (found == nodeListenersMap_.end()) {
        return;
    }
    auto& listeners = found->second;
    auto position = std::find(listeners.begin(), listeners.end(), listener);
    if (position != listeners.end()) {
        listeners.erase(position);
    }
    if (listeners.empty()) {
        nodeListenersMap_.erase(found);
    }
}

// ---------------------------------------------------------------------------------------------
// Removal

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) {
        return;
    }
    // A listener on this list has already been taken out by an earlier call in the same delivery.
    // Going on would find its entry again and list it twice, giving one release too many.
    if (std::find(toRemovedListeners_.begin(), toRemovedListeners_.end(), listener) !=
        toRemovedListeners_.end()) {
        return;
    }

    bool isFound = false;
    // Returns whether the given list held the listener. The node link is cut before the release,
    // since the release may destroy the listener and its node_ must be read first.
    auto removeFrom = [this, listener](std::vector<EventListener*>* listeners) {
        if (!listeners) {
            return false;
        }
        auto position = std::find(listeners->begin(), listeners->end(), listener);
        if (position == listeners->end()) {
            return false;
        }
        listener->isRegistered_ = false;
        if (listener->node_) {
            dissociateNodeAndEventListener(listener->node_, listener);
            listener->node_ = nullptr;
        }
        if (inDispatch_ == 0) {
            listeners->erase(position);
            listener->release();
        } else {
            // Left in place for the delivery under way; the list's reference moves to the to-remove list.
            toRemovedListeners_.push_back(listener);
        }
        return true;
    };

    // Held for the search: the release above may otherwise end the listener mid-way.
    listener->retain();
    for (auto iter = listenerMap_.begin(); iter != listenerMap_.end();) {
        EventListenerVector* group = iter->second.get();
        if (removeFrom(group->getSceneGraphPriorityListeners())) {
            isFound = true;
            setDirty(iter->first, kDirtySceneGraphPriority);
        } else if (removeFrom(group->getFixedPriorityListeners())) {
            isFound = true;
            // Removal keeps the order but can shift where the positive priorities begin. With
            // priorities -2, -1 and 3 the index is 2; once -2 is gone it must be 1, or 3 would be
            // asked ahead of the listeners tied to nodes. The flag makes the next sort count
            // again.
            setDirty(iter->first, kDirtyFixedPriority);
        }
        // An outer delivery may be walking a group, so groups are only dropped when idle.
        if (inDispatch_ == 0 && group->empty()) {
            priorityDirtyFlagMap_.erase(iter->first);
            iter = listenerMap_.erase(iter);
        } else {
            ++iter;
        }
        if (isFound) {
            break;
        }
    }

    if (!isFound) {
        // The listener was added during the current delivery and has not been filed yet. It has no
        // node link to undo, so erasing the entry and giving back the reference from
        // addEventListener is enough.
        auto pending = std::find(toAddedListeners_.begin(), toAddedListeners_.end(), listener);
        if (pending != toAddedListeners_.end()) {
            toAddedListeners_.erase(pending);
            listener->isRegistered_ = false;
            listener->node_ = nullptr;
            listener->release();
        }
    }
    listener->release();
}

// Removes the listeners tied to a node, filed or waiting, and forgets the node's order number and
// dirty mark. With recursive set, the same is done for the whole subtree below it.
void EventDispatcher::removeEventListenersForTarget(EventNode* target, bool recursive) {
    if (!target) {
        return;
    }
    nodePriorityMap_.erase(target);
    dirtyNodes_.erase(target);

    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        // Walks a copy, because removeEventListener unlinks each listener from this very entry and
        // erases the entry with the last one.
        const std::vector<EventListener*> listeners = found->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    for (auto iter = toAddedListeners_.begin(); iter != toAddedListeners_.end();) {
        EventListener* listener = *iter;
        if (listener->node_ == target) {
            listener->node_ = nullptr;
            listener->isRegistered_ = false;
            iter = toAddedListeners_.erase(iter);
            listener->release();
        } else {
            ++iter;
        }
    }

    if (recursive) {
        for (std::size_t i = 0; i < target->getEventChildCount(); ++i) {
            removeEventListenersForTarget(target->getEventChildAt(i), true);
        }
    }
}

// Removes a whole group and the waiting listeners with the same id. When idle, the entries, the
// group and its dirty flag go immediately. During a delivery the listeners are just marked
// unregistered and stay in the list, so that the loop walking it keeps valid indexes.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    auto found = listenerMap_.find(listenerID);
    if (found != listenerMap_.end()) {
        EventListenerVector* group = found->second.get();
        auto removeAll = [this](std::vector<EventListener*>* listeners) {
            if (!listeners) {
                return;
            }
            for (auto iter = listeners->begin(); iter != listeners->end();) {
                EventListener* listener = *iter;
                listener->isRegistered_ = false;
                if (listener->node_) {
                    dissociateNodeAndEventListener(listener->node_, listener);
                    listener->node_ = nullptr;
                }
                if (inDispatch_ == 0) {
                    // The entry is erased before the release, so the list does not hold a pointer
                    // to a listener that may have just been destroyed.
                    iter = listeners->erase(iter);
                    listener->release();
                } else {
                    ++iter;  // released by the deferred update
                }
            }
        };
        removeAll(group->getSceneGraphPriorityListeners());
        removeAll(group->getFixedPriorityListeners());
        priorityDirtyFlagMap_.erase(listenerID);
        if (inDispatch_ == 0) {
            listenerMap_.erase(found);
        }
    }

    // Listeners waiting to be added are not in listenerMap_, so they need their own search.
    // Without it they would be filed after the delivery although their id was cleared.
    for (auto iter = toAddedListeners_.begin(); iter != toAddedListeners_.end();) {
        EventListener* listener = *iter;
        if (listener->getListenerID() == listenerID) {
            listener->isRegistered_ = false;
            listener->node_ = nullptr;
            iter = toAddedListeners_.erase(iter);
            listener->release();
        } else {
            ++iter;
        }
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    // The ids are collected first because removing a group erases its map entry, which would
    // invalidate an iterator walking the same map.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(listenerMap_.size());
    for (const auto& entry : listenerMap_) {
        if (internalCustomListenerIDs_.count(entry.first)) {
            cleanMap = false;
        } else {
            ids.push_back(entry.first);
        }
    }
    for (const auto& id : ids) {
        removeEventListenersForListenerID(id);
    }
    if (inDispatch_ == 0 && cleanMap) {
        listenerMap_.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Pausing and ordering by node

void EventDispatcher::pauseEventListenersForTarget(EventNode* target, bool recursive) {
    if (!target) {
        return;
    }
    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        for (EventListener* listener : found->second) {
            listener->paused_ = true;
        }
    }
    // Listeners added during the current delivery are not linked to the node yet, so they are
    // matched through node_. Otherwise a pause right after an addition would miss them.
    for (EventListener* listener : toAddedListeners_) {
        if (listener->node_ == target) {
            listener->paused_ = true;
        }
    }
    if (recursive) {
        for (std::size_t i = 0; i < target->getEventChildCount(); ++i) {
            pauseEventListenersForTarget(target->getEventChildAt(i), true);
        }
    }
}

// Undoes a pause, for filed and waiting listeners alike, and marks the node for a new ordering,
// since its place among the drawn nodes may have changed meanwhile.
void EventDispatcher::resumeEventListenersForTarget(EventNode* target, bool recursive) {
    if (!target) {
        return;
    }
    auto found = nodeListenersMap_.find(target);
    if (found != nodeListenersMap_.end()) {
        for (EventListener* listener : found->second) {
            listener->paused_ = false;
        }
    }
    for (EventListener* listener : toAddedListeners_) {
        if (listener->node_ == target) {
            listener->paused_ = false;
        }
    }
    setDirtyForNode(target);
    if (recursive) {
        for (std::size_t i = 0; i < target->getEventChildCount(); ++i) {
            resumeEventListenersForTarget(target->getEventChildAt(i), true);
        }
    }
}

// Marks the node and everything below it, because a change to a node's place in the drawing order
// moves its descendants along with it. Nodes without listeners are not recorded, as they get no
// order number.
void EventDispatcher::setDirtyForNode(EventNode* node) {
    if (!node) {
        return;
    }
    if (nodeListenersMap_.count(node)) {
        dirtyNodes_.insert(node);
    }
    for (std::size_t i = 0; i < node->getEventChildCount(); ++i) {
        setDirtyForNode(node->getEventChildAt(i));
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, int flag) {
    // The flags are combined, so a group can be waiting for both sorts at once.
    priorityDirtyFlagMap_[listenerID] |= flag;
}

// Turns dirty nodes into dirty listener ids. It runs at the start of a delivery, so many node
// changes between two events cost one sort per group, and groups that no event asks for are not
// sorted at all.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    for (EventNode* node : dirtyNodes_) {
        auto found = nodeListenersMap_.find(node);
        // The node may have lost its last listener after it was marked.
        if (found == nodeListenersMap_.end()) {
            continue;
        }
        for (EventListener* listener : found->second) {
            setDirty(listener->getListenerID(), kDirtySceneGraphPriority);
        }
    }
    dirtyNodes_.clear();
}

// Brings one group into order if it is marked, and does nothing otherwise. Deliveries call this
// before they look up the group.
void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = priorityDirtyFlagMap_.find(listenerID);
    if (found == priorityDirtyFlagMap_.end() || found->second == kDirtyNone) {
        return;
    }
    const int flags = found->second;
    // Cleared before the sorts run; the branch without a scene below sets the node flag again,
    // which leaves a finished fixed-priority sort marked as done.
    found->second = kDirtyNone;

    if (flags & kDirtyFixedPriority) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (flags & kDirtySceneGraphPriority) {
        if (EventScene* scene = runningScene()) {
            sortEventListenersOfSceneGraphPriority(listenerID, scene->getEventRoot());
        } else {
            // Ordered at a later delivery, once a scene runs.
            priorityDirtyFlagMap_[listenerID] = kDirtySceneGraphPriority;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    auto found = listenerMap_.find(listenerID);
    if (found == listenerMap_.end()) {
        return;
    }
    std::vector<EventListener*>* listeners = found->second->getFixedPriorityListeners();
    if (!listeners) {
        return;
    }
    // Ascending, so lower values are asked first. The stable sort keeps listeners of equal
    // priority in the order they were filed.
    std::stable_sort(listeners->begin(), listeners->end(),
                     [](const EventListener* a, const EventListener* b) {
                         return a->getFixedPriority() < b->getFixedPriority();
                     });
    // Counts the leading negative priorities. For -5, -1, 1 and 4 the count is 2, so the delivery
    // asks entries 0 and 1 before the listeners tied to nodes and resumes at entry 2 afterwards.
    int negatives = 0;
    while (negatives < static_cast<int>(listeners->size()) &&
           (*listeners)[negatives]->getFixedPriority() < 0) {
        ++negatives;
    }
    found->second->setGt0Index(negatives);
}

// Numbers the nodes by walking the scene from its root, then sorts the group's listeners by the
// number of their node, highest first. The numbers are built anew for each sort, so they reflect
// the tree as it is now.
void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             EventNode* root) {
    auto found = listenerMap_.find(listenerID);
    if (found == listenerMap_.end() || !root) {
        return;
    }
    std::vector<EventListener*>* listeners = found->second->getSceneGraphPriorityListeners();
    if (!listeners) {
        return;
    }

    nodePriorityIndex_ = 0;
    // Numbers from an earlier walk must not remain, or a node that has left the scene would keep
    // its old rank instead of counting as 0.
    nodePriorityMap_.clear();
    visitTarget(root, true);

    // Higher numbers are drawn later and asked first; nodes outside the scene count as 0.
    auto priorityOf = [this](const EventListener* listener) {
        auto number = nodePriorityMap_.find(listener->getAssociatedNode());
        return number == nodePriorityMap_.end() ? 0 : number->second;
    };
    std::stable_sort(
        listeners->begin(), listeners->end(),
        [&](const EventListener* a, const EventListener* b) { return priorityOf(a) > priorityOf(b); });
}

// Walks the tree in drawing order and collects the nodes that have listeners; the call for the
// root then sorts them and hands out numbers. Take a root with listeners and two children that
// have them too, at z-orders -1 and 1, all with the same global z-order: the first child gets 1,
// the root 2 and the second child 3, so the second child is asked first.
void EventDispatcher::visitTarget(EventNode* node, bool isRootNode) {
    // The split below stops at the first child that is not negative, so the children must be in
    // z-order before the loop starts.
    node->sortAllChildren();

    std::size_t i = 0;
    const std::size_t count = node->getEventChildCount();
    if (count > 0) {
        // Children below z-order 0 are drawn before their parent.
        for (; i < node->getEventChildCount(); ++i) {
            EventNode* child = node->getEventChildAt(i);
            if (child && child->getLocalZOrder() < 0) {
                visitTarget(child, false);
            } else {
                break;
            }
        }
        if (nodeListenersMap_.count(node)) {
            globalZOrderNodes_.emplace_back(node->getGlobalZOrder(), node);
        }
        for (; i < node->getEventChildCount(); ++i) {
            if (EventNode* child = node->getEventChildAt(i)) {
                visitTarget(child, false);
            }
        }
    } else if (nodeListenersMap_.count(node)) {
        globalZOrderNodes_.emplace_back(node->getGlobalZOrder(), node);
    }

    if (isRootNode) {
        // By global z-order, and within one z-order in drawing order.
        std::stable_sort(globalZOrderNodes_.begin(), globalZOrderNodes_.end(),
                         [](const auto& a, const auto& b) { return orderKey(a.first) < orderKey(b.first); });
        for (const auto& entry : globalZOrderNodes_) {
            // Counting starts at 1, which keeps every numbered node above the 0 given to nodes
            // outside the scene.
            nodePriorityMap_[entry.second] = ++nodePriorityIndex_;
        }
        // The vector is a member shared by the recursive calls, so it has to be empty again before
        // the next walk from a root.
        globalZOrderNodes_.clear();
    }
}

// Tells whether a group exists for the id. Listeners still waiting in toAddedListeners_ do not
// count until they are filed.
bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const {
    return listenerMap_.count(listenerID) > 0;
}

// ---------------------------------------------------------------------------------------------
// Delivery

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, const ListenerStep& step) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    // The lists are never resized during a delivery (changes wait in the to-add and to-remove
    // lists), so indexes stay valid across callbacks.
    std::size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<int>(i) < listeners->getGt0Index(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && step(listener)) {
                return;
            }
        }
    }
    if (sceneGraph) {
        for (std::size_t k = 0; k < sceneGraph->size(); ++k) {
            EventListener* listener = (*sceneGraph)[k];
            if (isEligible(listener) && step(listener)) {
                return;
            }
        }
    }
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && step(listener)) {
                return;
            }
        }
    }
}

// Differs from dispatchEventToListeners in the middle stage, where the listeners tied to nodes are
// asked once for each visible camera that sees their node. Without a running scene that stage is
// left out, while the fixed listeners are still asked.
void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners,
                                                    const ListenerStep& step) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    std::size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<int>(i) < listeners->getGt0Index(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && step(listener)) {
                return;
            }
        }
    }

    EventScene* scene = runningScene();
    if (scene && sceneGraph) {
        // Eligible listeners are gathered once, and the same selection serves all the cameras.
        std::vector<EventListener*> collected;
        collected.reserve(sceneGraph->size());
        for (EventListener* listener : *sceneGraph) {
            if (isEligible(listener)) {
                collected.push_back(listener);
            }
        }
        // The last camera renders on top, so its listeners are asked first; a node seen by two
        // cameras is asked once per camera.
        VisitingCameraGuard visiting(scene);
        // A retained snapshot: a listener may remove any camera (one removed is no longer visible).
        const std::vector<EventCamera*> cameras = scene->getEventCameras();
        std::vector<RefPtr<Ref>> heldCameras;
        heldCameras.reserve(cameras.size());
        for (EventCamera* camera : cameras)
            heldCameras.emplace_back(camera ? camera->getEventRef() : nullptr);
        for (auto camera = cameras.rbegin(); camera != cameras.rend(); ++camera) {
            if (!*camera || !(*camera)->isEventCameraVisible()) {
                continue;
            }
            // Set before the listeners are called, so that a callback can ask the scene which
            // camera it is being called for. The guard resets it on return or exception.
            scene->setVisitingCamera(*camera);
            const uint16_t flag = (*camera)->getEventCameraFlag();
            for (EventListener* listener : collected) {
                // A listener removed meanwhile has lost its node.
                EventNode* node = listener->getAssociatedNode();
                // The mask and the camera's flag must share a bit. A node with mask 3 is asked for
                // cameras with flag 1 or 2, and one with mask 2 is passed over for flag 1.
                if (node && (node->getCameraMask() & flag) && step(listener)) {
                    return;
                }
            }
        }
    }

    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && step(listener)) {
                return;
            }
        }
    }
}

// Entry point for each kind of event. It refreshes the dirty flags, raises the depth, sorts the
// group concerned, walks it and finally applies the changes the callbacks asked for. A callback
// may dispatch further events; these run at once, inside the outer delivery.
void EventDispatcher::dispatchEvent(Event* event) {
    if (!isEnabled_ || !event) {
        return;
    }
    // A listener may let go of the dispatcher's owners or of the event: both live through the
    // whole delivery.
    RefPtr<EventDispatcher> holdDispatcher(this);
    RefPtr<Event> holdEvent(event);
    updateDirtyFlagForSceneGraph();
    // Declared after holdDispatcher, so it is destroyed first and lowers the counter while the
    // dispatcher is still held.
    DispatchGuard depth(inDispatch_);

    // Touch events involve two groups and call updateListeners themselves, so nothing further is
    // due here.
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID listenerID = listenerIdForEvent(event);
    sortEventListeners(listenerID);
    auto found = listenerMap_.find(listenerID);
    if (found != listenerMap_.end()) {
        EventListenerVector* listeners = found->second.get();
        const Event::Type type = event->getType();
        // Runs one listener and reports whether the event was stopped, which ends the walk. The
        // target is set anew for each listener, so a callback sees its own node, or null for a
        // fixed priority.
        auto step = [event, type](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            // Touch listeners have no general callback; a listener of another kind filed under a
            // custom name matching a built-in id only hears the events of its own kind.
            const bool matches = type == Event::Type::CUSTOM
                                     ? listener->getType() == EventListener::Type::CUSTOM
                                     : listener->getType() != EventListener::Type::CUSTOM;
            if (listener->onEvent_ && matches) {
                RefPtr<EventListener> hold(listener);
                // A copy runs: the listener may be made again (init) from inside its callback.
                const std::function<void(Event*)> onEvent = listener->onEvent_;
                onEvent(event);
            }
            return event->isStopped();
        };
        // Mouse events take the walk by camera as touches do, so listeners tied to nodes hear them
        // only while a scene runs and a visible camera sees their node.
        if (type == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(listeners, step);
        } else {
            dispatchEventToListeners(listeners, step);
        }
    }
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // On the heap: a listener may keep the event alive by retaining it.
    auto* event = new (std::nothrow) EventCustom(eventName);
    if (!event) {
        return;
    }
    event->setUserData(optionalUserData);
    // Gives up the creator's reference on every way out, including an exception from a listener.
    struct Releaser {
        EventCustom* event;
        ~Releaser() { event->release(); }
    } releaser{event};
    dispatchEvent(event);
}

// Delivers a touch event in two rounds. The first offers the touches singly to the one-by-one
// listeners, which may claim and swallow them. The second hands the touches that are left, as one
// list, to the all-at-once listeners. Stopping the event ends both rounds.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(kListenerIdTouchOneByOne);
    sortEventListeners(kListenerIdTouchAllAtOnce);

    auto oneByOneFound = listenerMap_.find(kListenerIdTouchOneByOne);
    auto allAtOnceFound = listenerMap_.find(kListenerIdTouchAllAtOnce);
    EventListenerVector* oneByOneListeners =
        oneByOneFound == listenerMap_.end() ? nullptr : oneByOneFound->second.get();
    EventListenerVector* allAtOnceListeners =
        allAtOnceFound == listenerMap_.end() ? nullptr : allAtOnceFound->second.get();
    if (!oneByOneListeners && !allAtOnceListeners) {
        return;
    }

    const bool isNeedsMutableSet = oneByOneListeners && allAtOnceListeners;
    // Walked from a copy, so a callback that edits the event's list cannot upset the cursor; the
    // touches are held, since a listener may end the view that keeps them.
    const std::vector<Touch*> originalTouches = event->getTouches();
    const std::vector<RefPtr<Touch>> heldTouches(originalTouches.begin(), originalTouches.end());
    // Holds the touches for the second round, with cursor at the entry for the touch being
    // offered. With A, B and C where A is swallowed, A is erased and cursor stays 0, which is now
    // B; if B is not swallowed, cursor moves to 1, which is C. The second round then gets B and C.
    std::vector<Touch*> mutableTouches = originalTouches;
    std::size_t cursor = 0;
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOneListeners) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            // Offers the current touch to one listener. Returning true ends the walk for this
            // touch, either because the event was stopped or because the listener swallowed the
            // touch.
            auto onTouchEvent = [&](EventListener* l) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                // The walk by camera uses a selection made before the callbacks ran, so a listener
                // removed by an earlier callback can still turn up here.
                if (!listener->isRegistered()) {
                    return false;
                }
                RefPtr<EventListener> hold(listener);
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                auto& claimed = listener->claimedTouches_;
                // Only the begin phase asks whether the listener wants the touch. The later phases
                // go just to listeners that have it in claimedTouches_, so returning false from
                // onTouchBegan means hearing nothing more about that touch.
                if (code == EventTouch::EventCode::BEGAN) {
                    // Callbacks run from copies: a callback may assign another in its place.
                    if (const auto began = listener->onTouchBegan) {
                        isClaimed = began(touch, event);
                        // The callback may have removed its own listener. Recording the claim then
                        // would leave a touch in the list of a listener that will not hear its
                        // end.
                        if (isClaimed && listener->isRegistered()) {
                            claimed.push_back(touch);
                        }
                    }
                } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    // Stays true through the end and cancel phases, even though the claim is
                    // erased there, so a swallowed touch is kept from the other listeners in its
                    // last phase as well.
                    isClaimed = true;
                    // The claim is looked up again after the callback, which may have changed the list.
                    auto releaseClaim = [&] {
                        if (!listener->isRegistered()) {
                            return;
                        }
                        auto position = std::find(claimed.begin(), claimed.end(), touch);
                        if (position != claimed.end()) {
                            claimed.erase(position);
                        }
                    };
                    switch (code) {
                        case EventTouch::EventCode::MOVED:
                            if (const auto moved = listener->onTouchMoved) {
                                moved(touch, event);
                            }
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (const auto ended = listener->onTouchEnded) {
                                ended(touch, event);
                            }
                            releaseClaim();
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (const auto cancelled = listener->onTouchCancelled) {
                                cancelled(touch, event);
                            }
                            releaseClaim();
                            break;
                        default:
                            break;
                    }
                }

                // The deferred update runs once the walk has ended (below).
                if (event->isStopped()) {
                    return true;
                }
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    // The list is trimmed just when both kinds of listener exist. With one-by-one
                    // listeners alone there is no second round to read it, and returning true
                    // already keeps the touch from the remaining listeners.
                    if (isNeedsMutableSet && cursor < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(cursor));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            // A stopped event also drops the touches not offered yet and the whole second round.
            // The waiting changes still have to be applied before returning.
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }
            if (!isSwallowed) {
                ++cursor;
            }
        }
    }

    // If the first round swallowed all the touches, the all-at-once listeners are not called with
    // an empty list.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        // Picks the callback for the phase and calls it once with all the remaining touches.
        // Nothing is claimed or swallowed here; stopping the event is the one way to keep it from
        // later listeners.
        auto onTouchesEvent = [&](EventListener* l) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered()) {
                return false;
            }
            RefPtr<EventListener> hold(listener);
            event->setCurrentTarget(listener->getAssociatedNode());
            const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    callback = &listener->onTouchesBegan;
                    break;
                case EventTouch::EventCode::MOVED:
                    callback = &listener->onTouchesMoved;
                    break;
                case EventTouch::EventCode::ENDED:
                    callback = &listener->onTouchesEnded;
                    break;
                case EventTouch::EventCode::CANCELLED:
                    callback = &listener->onTouchesCancelled;
                    break;
            }
            // A copy runs: the callback may assign another in its place.
            if (callback && *callback) {
                const auto call = *callback;
                call(mutableTouches, event);
            }
            return event->isStopped();
        };
        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            updateListeners(event);
            return;
        }
    }

    updateListeners(event);
}

// Applies the additions and removals that callbacks made during a delivery. It runs while the
// outermost guard is still up, so a depth of 1 means that no list is being walked any more, while
// 2 or more means an outer loop still relies on its indexes.
void EventDispatcher::updateListeners(Event* event) {
    // A delivery nested in a callback leaves the work to the outermost one.
    if (inDispatch_ > 1) {
        return;
    }

    // Clears the event's own groups of listeners that were unregistered during the delivery,
    // whether they were removed singly or by id.
    auto dropUnregistered = [this](const EventListener::ListenerID& listenerID) {
        auto found = listenerMap_.find(listenerID);
        if (found == listenerMap_.end()) {
            return;
        }
        auto prune = [this](std::unique_ptr<std::vector<EventListener*>>& slot) {
            if (!slot) {
                return;
            }
            for (auto iter = slot->begin(); iter != slot->end();) {
                EventListener* listener = *iter;
                if (listener->isRegistered()) {
                    ++iter;
                    continue;
                }
                iter = slot->erase(iter);
                // The entry in the to-remove list stands for the same reference as the list entry
                // just erased. Taking it out here leaves a single release, and the later pass does
                // not meet a listener that is gone.
                auto pending = std::find(toRemovedListeners_.begin(), toRemovedListeners_.end(), listener);
                if (pending != toRemovedListeners_.end()) {
                    toRemovedListeners_.erase(pending);
                }
                listener->release();
            }
            if (slot->empty()) {
                slot.reset();
            }
        };
        prune(found->second->sceneGraphSlot());
        prune(found->second->fixedSlot());
    };

    if (event->getType() == Event::Type::TOUCH) {
        dropUnregistered(kListenerIdTouchOneByOne);
        dropUnregistered(kListenerIdTouchAllAtOnce);
    } else {
        dropUnregistered(listenerIdForEvent(event));
    }

    if (!toAddedListeners_.empty()) {
        std::vector<EventListener*> pending;
        // Swapped out first, so that the loop walks a list of its own while forceAddEventListener,
        // which can look through toAddedListeners_ when it resumes a node, finds that one empty.
        pending.swap(toAddedListeners_);
        toAddedListeners_.reserve(50);
        for (EventListener* listener : pending) {
            forceAddEventListener(listener);
        }
    }

    // What is left here belongs to other ids than the event's, such as a keyboard listener removed
    // from inside a touch callback. Their groups were not pruned above, so each is looked up by
    // its own id.
    if (!toRemovedListeners_.empty()) {
        std::vector<EventListener*> pending;
        pending.swap(toRemovedListeners_);
        toRemovedListeners_.reserve(50);
        for (EventListener* listener : pending) {
            auto found = listenerMap_.find(listener->getListenerID());
            if (found != listenerMap_.end()) {
                for (auto* slot : {&found->second->sceneGraphSlot(), &found->second->fixedSlot()}) {
                    if (!*slot) {
                        continue;
                    }
                    auto position = std::find((*slot)->begin(), (*slot)->end(), listener);
                    if (position != (*slot)->end()) {
                        (*slot)->erase(position);
                        if ((*slot)->empty()) {
                            slot->reset();
                        }
                        break;
                    }
                }
            }
            // Gives back the list's reference, which removeEventListener passed to the to-remove
            // list instead of releasing it during the delivery.
            listener->release();
        }
    }

    // Groups emptied above go with their dirty flags (filing never leaves one empty).
    for (auto iter = listenerMap_.begin(); iter != listenerMap_.end();) {
        if (iter->second->empty()) {
            // The flag goes with its group, so the two maps stay in step and a group created later
            // under the same id starts with fresh flags.
            priorityDirtyFlagMap_.erase(iter->first);
            iter = listenerMap_.erase(iter);
        } else {
            ++iter;
        }
    }
}

}  // namespace engine
