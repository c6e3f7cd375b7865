// A small reader shared by rule classes whose piles hand only their top card to a foundation:
// the move search asks about cards inside a pile by their own, so a rule must tell a buried
// card from a top card (or from a card already lifted off the pile by a drag).
#pragma once

#include <memory>

#include "table/Stack.h"

// True when the bit lies in the stack with other bits on top of it.
inline bool isCoveredIn(const std::shared_ptr<BitHolder>& holder, const std::shared_ptr<Bit>& bit) {
    auto* stack = holder ? holder->asStack() : nullptr;
    if (!stack)
        return false;
    const auto& bits = stack->bits();
    for (size_t i = 0; i + 1 < bits.size(); ++i)
        if (bits[i] == bit)
            return true;
    return false;
}
