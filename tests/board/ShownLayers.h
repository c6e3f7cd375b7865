// Small readers of what a launched table shows, shared by the device-turn tests.
#pragma once

#include <map>
#include <memory>

#include "platform/layers/Layer.h"
#include "table/Card.h"

// Whether the user sees the layer: on a tree, not hidden, not fully transparent.
inline bool shows(const std::shared_ptr<platform::Layer>& layer) {
    return layer && layer->superlayer() && !layer->isHidden() && layer->opacity() > 0;
}

// The layer and every layer under it.
inline int countLayers(const platform::Layer& layer) {
    int count = 1;
    for (const auto& sub : layer.sublayers())
        count += countLayers(*sub);
    return count;
}

// How many cards of each serial number lie in the layer's tree; with shownOnly, only those the
// user sees (none under a hidden or fully transparent layer).
inline void countCardSerials(const platform::Layer& layer, bool shownOnly, std::map<int, int>& counts) {
    for (const auto& sub : layer.sublayers()) {
        if (shownOnly && (sub->isHidden() || sub->opacity() <= 0))
            continue;
        if (auto* card = dynamic_cast<const Card*>(sub.get()))
            ++counts[card->serialNumber()];
        countCardSerials(*sub, shownOnly, counts);
    }
}
inline std::map<int, int> cardSerials(const platform::Layer& layer, bool shownOnly) {
    std::map<int, int> counts;
    countCardSerials(layer, shownOnly, counts);
    return counts;
}
