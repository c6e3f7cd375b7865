#pragma once
// Transactions group layer changes: nested begin/commit, actions (implicit animations) switched
// off for a group, the duration of its implicit animations, and a completion that runs once
// every animation added inside has finished or been removed. Changes made outside any begin go
// into an implicit transaction committed at the end of the main run loop's turn. Main thread only.

#include <functional>

#include "platform/layers/Animation.h"

namespace platform {

class Transaction {
  public:
    static constexpr double kDefaultAnimationDuration = 0.25;

    static void begin();
    // A commit without a matching begin is refused with a log line.
    static void commit();
    // Commits the implicit transaction now, when no explicit one is open (inside an explicit
    // one the changes are committed with the outermost commit, so flush does nothing there).
    static void flush();

    // Settings of the innermost transaction; unset ones are inherited from the enclosing
    // transactions (actions enabled and 0.25 s at the bottom).
    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    static TimingFunction timingFunction();
    static void setTimingFunction(TimingFunction timing);
    // Runs on a run-loop turn after commit, once every animation added in this transaction (and
    // those nested in it) has stopped; at once (on the next turn) when none was added.
    static void setCompletion(std::function<void()> completion);

    // Explicit transactions open now.
    static int depth();
    // Drops every open transaction and pending completion (tests, after resetting the run loop).
    static void reset();
    // Entries waiting for the display at the end of the turn (layers that went since included,
    // until the queue prunes them): for tests of what a stretch of work keeps.
    static size_t pendingDisplayCount();
};

// begin() on construction, commit() on destruction.
class TransactionScope {
  public:
    explicit TransactionScope(bool disableActions = false) {
        Transaction::begin();
        if (disableActions) {
            Transaction::setDisableActions(true);
        }
    }
    ~TransactionScope() { Transaction::commit(); }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
};

}  // namespace platform
