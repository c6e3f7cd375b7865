#pragma once
// Between Transaction.cpp and Layer.cpp: the open transaction groups that animations count
// towards, and the layers waiting for display. Not for use outside platform/layers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/layers/Animation.h"

namespace platform {

class Layer;

namespace detail {

struct TransactionGroup {
    bool implicit = false;
    std::optional<bool> disableActions;
    std::optional<double> duration;
    std::optional<TimingFunction> timing;
    std::function<void()> completion;
    int pending = 0;  // animations added inside that have not stopped
    bool committed = false;

    // One of its animations stopped; runs the completion when it was the last one and the group
    // is committed. Called inside a run-loop turn.
    void animationEnded();
};

// Every open group, outermost first; an animation added now counts towards each of them.
std::vector<std::shared_ptr<TransactionGroup>> openGroups();
// Called on every model change: opens the implicit transaction when none is open.
void noteChange();
void requestDisplay(const std::shared_ptr<Layer>& layer);
// Counts outermost commits; grows by one each time the last open transaction commits.
uint64_t commitGeneration();

}  // namespace detail
}  // namespace platform
