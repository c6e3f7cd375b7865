// ActionManager: runs the actions of every node. One entry per node with actions, visited in the
// order the nodes got their first action; within an entry, actions in the order added. An entry
// retains its node and its actions. Re-entrant by design: an action's step may add or remove
// actions of any node or release nodes; the entry and action being stepped stay alive through the
// step, and the pass never visits an entry that was freed meanwhile. Closed when its director ends,
// it takes no more actions: an entry would hold a node that holds the manager, a cycle nothing
// breaks any more. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace engine {

class Action;
class Node;
struct ObjectArray;

class ActionManager : public Ref {
  public:
    ActionManager();
    // Removes every action of every node.
    ~ActionManager() override;

    // Adds and starts the action for the node. paused applies only when the node has no entry yet.
    // Once closed, the action is dropped with a log line.
    void addAction(Action* action, Node* target, bool paused);
    // Removes the action from the entry of its start target (without stop).
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActions();
    // Removes every action and takes no more (the director ended).
    void close();
    bool isClosed() const { return closed_; }
    // The first action of the node, in the order added, with the tag.
    Action* getActionByTag(int tag, const Node* target) const;
    int64_t countRunningActions(const Node* target) const;
    // Whether any node that is not paused has an action (the next pass changes something).
    bool hasRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // One pass over all entries.
    void update(float dt);

  private:
    struct Entry {
        ObjectArray* actions = nullptr;
        Node* target = nullptr;  // retained
        int64_t actionIndex = 0;
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
    };
    using EntryList = std::list<Entry>;

    Entry* findEntry(const Node* target) const;
    void reserveActionSlot(Entry* entry);
    void removeActionAtIndex(int64_t index, Entry* entry);
    void deleteTargetEntry(Entry* entry);

    EntryList entries_;  // in insertion order
    std::unordered_map<const Node*, EntryList::iterator> index_;
    Entry* currentTarget_ = nullptr;
    bool currentTargetSalvaged_ = false;
    // The entry a walk over entries_ visits next. Deleting an entry moves this past it, so freeing
    // one node (and with it other nodes and their entries) never leaves the walk on a freed entry.
    EntryList::iterator nextEntry_;
    int walking_ = 0;
    bool closed_ = false;
};

}  // namespace engine
