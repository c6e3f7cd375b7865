// What one layout document (with the layouts and timelines it includes) may build. A menu layout
// has tens to a few hundred nodes; the node limit of 4,096 stops files whose child records loop or
// repeat from building an exponential tree, quickly.
#pragma once

#include "engine/core/InputLimits.h"

namespace authoring {

inline constexpr engine::DocumentLimits kLayoutDocumentLimits{
    .maxDepth = 256, .maxNodes = 4096, .maxBytes = 64u << 20, .maxParticles = 1u << 20};

// Charges one node to the current document budget; true when there is no budget.
inline bool chargeLayoutNode() {
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    return budget == nullptr || budget->chargeNodes(1);
}

}  // namespace authoring
