#include "platform/layers/Transaction.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Layer.h"
#include "platform/layers/TransactionInternal.h"

namespace platform {

namespace {

// Entries of layers that went before their display keep their memory (a layer made with
// make_shared shares one block with its counts until the last weak entry goes): a long stretch of
// work with no end of a turn (a script's device turns one after another, each laying a scratch
// table out) would keep every such layer, and a layer asked for each time would be listed each
// time. The queue drops both whenever it has doubled since it last did.
constexpr size_t kFirstPrune = 256;

struct State {
    std::vector<std::shared_ptr<detail::TransactionGroup>> stack;
    // Alive while our end-of-turn hook is installed on the main run loop; a run loop reset drops
    // the hook (and this token with it), and everything open then belongs to a loop that is gone.
    std::weak_ptr<int> hookToken;
    std::vector<std::weak_ptr<Layer>> displayQueue;
    // The queue's length at which the entries of layers already gone are dropped.
    size_t pruneAt = kFirstPrune;
    // Outermost commits so far: a layer first put in a tree since the last one is new.
    uint64_t generation = 1;
};

State& state() {
    static State s;
    return s;
}

void endOfTurn();

void ensureHook() {
    State& s = state();
    if (!s.hookToken.expired()) {
        return;
    }
    s.stack.clear();
    s.displayQueue.clear();
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    RunLoop::main().addEndOfTurnHook([token] { endOfTurn(); });
}

void displayPending() {
    State& s = state();
    auto queue = std::move(s.displayQueue);
    s.displayQueue.clear();
    for (auto& weak : queue) {
        if (auto layer = weak.lock()) {
            layer->displayIfNeeded();
        }
    }
}

void finishCommit(const std::shared_ptr<detail::TransactionGroup>& group) {
    group->committed = true;
    if (group->completion && group->pending == 0) {
        // Nothing to wait for: run it on the next turn, never inside commit itself.
        auto completion = std::move(group->completion);
        group->completion = nullptr;
        RunLoop::main().nextTurn(std::move(completion));
    }
    if (state().stack.empty()) {
        ++state().generation;
        displayPending();
    }
}

void endOfTurn() {
    State& s = state();
    if (s.stack.size() == 1 && s.stack.back()->implicit) {
        auto group = s.stack.back();
        s.stack.pop_back();
        finishCommit(group);
    } else if (s.stack.empty() && !s.displayQueue.empty()) {
        displayPending();
    }
}

template <class T>
T inherited(std::optional<T> detail::TransactionGroup::*field, T fallback) {
    const auto& stack = state().stack;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (((**it).*field).has_value()) {
            return *((**it).*field);
        }
    }
    return fallback;
}

detail::TransactionGroup& top() {
    detail::noteChange();
    return *state().stack.back();
}

}  // namespace

void detail::TransactionGroup::animationEnded() {
    if (pending > 0) {
        --pending;
    }
    if (pending == 0 && committed && completion) {
        auto run = std::move(completion);
        completion = nullptr;
        run();
    }
}

std::vector<std::shared_ptr<detail::TransactionGroup>> detail::openGroups() {
    noteChange();
    return state().stack;
}

uint64_t detail::commitGeneration() {
    return state().generation;
}

void detail::noteChange() {
    ensureHook();
    State& s = state();
    if (s.stack.empty()) {
        auto group = std::make_shared<TransactionGroup>();
        group->implicit = true;
        s.stack.push_back(std::move(group));
    }
}

void detail::requestDisplay(const std::shared_ptr<Layer>& layer) {
    noteChange();
    State& s = state();
    if (s.displayQueue.size() >= s.pruneAt) {
        // Layers gone, and layers asked for again (one display serves them), leave the queue.
        std::unordered_set<const Layer*> queued;
        std::erase_if(s.displayQueue, [&queued](const std::weak_ptr<Layer>& weak) {
            const auto layer = weak.lock();
            return !layer || !queued.insert(layer.get()).second;
        });
        s.pruneAt = std::max(kFirstPrune, 2 * s.displayQueue.size());
    }
    s.displayQueue.push_back(layer);
}

size_t Transaction::pendingDisplayCount() {
    return state().displayQueue.size();
}

void Transaction::begin() {
    ensureHook();
    state().stack.push_back(std::make_shared<detail::TransactionGroup>());
}

void Transaction::commit() {
    ensureHook();
    State& s = state();
    if (s.stack.empty() || s.stack.back()->implicit) {
        logLine("layers", "commit without a matching begin ignored");
        return;
    }
    auto group = s.stack.back();
    s.stack.pop_back();
    finishCommit(group);
}

void Transaction::flush() {
    ensureHook();
    State& s = state();
    if (s.stack.size() == 1 && s.stack.back()->implicit) {
        auto group = s.stack.back();
        s.stack.pop_back();
        finishCommit(group);
    }
}

bool Transaction::disableActions() {
    return inherited<bool>(&detail::TransactionGroup::disableActions, false);
}

void Transaction::setDisableActions(bool disable) {
    top().disableActions = disable;
}

double Transaction::animationDuration() {
    return inherited<double>(&detail::TransactionGroup::duration, kDefaultAnimationDuration);
}

void Transaction::setAnimationDuration(double seconds) {
    top().duration = seconds;
}

TimingFunction Transaction::timingFunction() {
    return inherited<TimingFunction>(&detail::TransactionGroup::timing, TimingFunction::EaseInEaseOut);
}

void Transaction::setTimingFunction(TimingFunction timing) {
    top().timing = timing;
}

void Transaction::setCompletion(std::function<void()> completion) {
    top().completion = std::move(completion);
}

int Transaction::depth() {
    int n = 0;
    for (const auto& g : state().stack) {
        n += g->implicit ? 0 : 1;
    }
    return n;
}

void Transaction::reset() {
    State& s = state();
    s.stack.clear();
    s.displayQueue.clear();
}

}  // namespace platform
