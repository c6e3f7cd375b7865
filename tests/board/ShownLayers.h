// Small readers of what a launched table shows, shared by the device-turn tests.
#pragma once

#include <memory>

#include "platform/layers/Layer.h"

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
