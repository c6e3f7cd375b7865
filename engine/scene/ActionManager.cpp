/*
 * Steps the actions of unpaused entries and keeps entries_ and index_ matched while callbacks
 * change them. Additions and removals find their entry through index_. Removals that empty the
 * entry being stepped only set a flag, which update acts on after the steps, while other emptied
 * entries are deleted at once. walking_ and nextEntry_ let a deletion move a running walk past the
 * freed entry.
 */
#include "engine/scene/ActionManager.h"

#include "engine/core/Log.h"
#include "engine/core/ObjectArray.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() : nextEntry_(entries_.end()) {}

ActionManager::~ActionManager() {
    removeAllActions();
}

void ActionManager::removeAllActions() {
    // A counter rather than a flag, since walks can nest: an action stepped by update may call
    // this.
    ++walking_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        nextEntry_ = std::next(it);
        removeAllActionsFromTarget(it->target);
        it = nextEntry_;
    }
    --walking_;
    nextEntry_ = entries_.end();
}

// The pointer stays valid while other entries come and go, because list elements do not move.
ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto found = index_.find(target);
    return found == index_.end() ? nullptr : &*found->second;
}

void ActionManager::reserveActionSlot(Entry* entry) {
    if (entry->actions == nullptr)
        entry->actions = objectArrayNew(4);
    else if (entry->actions->count == entry->actions->capacity)
        objectArrayDoubleCapacity(entry->actions);
}

void ActionManager::deleteTargetEntry(Entry* entry) {
    auto found = index_.find(entry->target);
    if (found == index_.end())
        return;
    EntryList::iterator position = found->second;
    if (walking_ > 0 && position == nextEntry_)
        ++nextEntry_;
    // Unlink first: releasing the actions and the node may run destructors that reach back into
    // the manager (a node's destruction removes its own actions), and they must find no entry.
    ObjectArray* actions = entry->actions;
    Node* target = entry->target;
    index_.erase(found);
    if (currentTarget_ == entry)
        currentTarget_ = nullptr;
    // The entry is gone after this, so only the local copies of its array and node are used below.
    entries_.erase(position);
    objectArrayFree(actions);
    target->release();
}

void ActionManager::close() {
    // Set first, so that destructors run by the removal cannot add new entries.
    closed_ = true;
    removeAllActions();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target)
        return;
    if (closed_) {
        engineLog("ActionManager: an action for a node of an ended engine is dropped");
        return;
    }
    Entry* entry = findEntry(target);
    if (!entry) {
        entries_.emplace_back();
        auto position = std::prev(entries_.end());
        entry = &*position;
        entry->paused = paused;
        target->retain();
        entry->target = target;
        index_.emplace(target, position);
        // A walk that had reached the end continues with this new entry.
        if (walking_ > 0 && nextEntry_ == entries_.end())
            nextEntry_ = position;
    }
    reserveActionSlot(entry);
    objectArrayAppend(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeActionAtIndex(int64_t index, Entry* entry) {
    Action* action = static_cast<Action*>(entry->actions->items[index]);
    // The array may hold the last reference to the action whose step is still on the call stack.
    // The extra one is released by update, and the flag keeps it to a single retain.
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    objectArrayRemoveAt(entry->actions, index, true);
    // Later items slide down one place and the index follows: removing item 0 while item 2 steps
    // gives 1, and the loop's increment lands on 2, the former item 3.
    if (entry->actionIndex >= index)
        entry->actionIndex--;
    if (entry->actions->count == 0) {
        // update still reads this entry after the step, so its deletion waits until its actions
        // have been stepped.
        if (currentTarget_ == entry)
            currentTargetSalvaged_ = true;
        else
            deleteTargetEntry(entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action)
        return;
    // The original target is the key because the base stop clears target_ before update removes a
    // finished action.
    Entry* entry = findEntry(action->getOriginalTarget());
    if (!entry)
        return;
    int64_t index = objectArrayIndexOf(entry->actions, action);
    if (index != -1)
        removeActionAtIndex(index, entry);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target)
        return;
    Entry* entry = findEntry(target);
    if (!entry)
        return;
    if (entry->currentAction && objectArrayContains(entry->actions, entry->currentAction) &&
        !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    objectArrayRemoveAll(entry->actions);
    if (currentTarget_ == entry)
        currentTargetSalvaged_ = true;
    else
        deleteTargetEntry(entry);
}

// Removes one action per call: of two with the same tag, the earlier goes and the other keeps
// running.
void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* action = getActionByTag(tag, target))
        removeAction(action);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = findEntry(target);
    if (!entry || !entry->actions)
        return nullptr;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        Action* action = static_cast<Action*>(entry->actions->items[i]);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

// Counts a paused node's actions too, unlike hasRunningActions.
int64_t ActionManager::countRunningActions(const Node* target) const {
    Entry* entry = findEntry(target);
    return entry && entry->actions ? entry->actions->count : 0;
}

bool ActionManager::hasRunningActions() const {
    for (const Entry& entry : entries_)
        if (!entry.paused && entry.actions && entry.actions->count > 0)
            return true;
    return false;
}

// Without an entry nothing is remembered. A pause made during the node's own step takes effect at
// the next pass, as update reads the flag once before its inner loop.
void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = findEntry(target))
        entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = findEntry(target))
        entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::update(float dt) {
    // An action's callback may let go of the manager's last owner.
    RefPtr<ActionManager> hold(this);
    ++walking_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry* entry = &*it;
        currentTarget_ = entry;
        currentTargetSalvaged_ = false;

        if (!entry->paused) {
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                entry->currentAction = static_cast<Action*>(entry->actions->items[entry->actionIndex]);
                if (entry->currentAction == nullptr)
                    continue;
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed while it stepped: drop the reference that kept it alive.
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* action = entry->currentAction;
                    // Cleared before the removal so that removeActionAtIndex does not retain the
                    // finished action, a reference nothing here would release.
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }

        // Taken after the steps, so that entries they added or deleted are accounted for, and
        // before the deletions below, which may free further nodes and move it on.
        nextEntry_ = std::next(it);
        currentTarget_ = nullptr;
        // The count is checked again because a step can remove the last action and then add
        // another, and the entry must then stay.
        if (currentTargetSalvaged_ && entry->actions->count == 0) {
            deleteTargetEntry(entry);
        } else if (entry->target->getReferenceCount() == 1) {
            // Only the entry holds the node: drop both (the remaining actions without stop).
            deleteTargetEntry(entry);
        }
        it = nextEntry_;
    }
    --walking_;
    currentTarget_ = nullptr;
    nextEntry_ = entries_.end();
}

}  // namespace engine
