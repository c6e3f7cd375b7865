// Showing and hiding the menu bars' layers, any of which a game's bar may not have made (a button
// only another family's bar carries): a missing layer is left alone.
#pragma once

#include <memory>

#include "platform/layers/Layer.h"

inline void setHidden(const std::shared_ptr<platform::Layer>& layer, bool hidden) {
    if (layer)
        layer->setHidden(hidden);
}

// Shown fully or not at all, still taking its place in the bar's layout.
inline void setOpacity(const std::shared_ptr<platform::Layer>& layer, bool visible) {
    if (layer)
        layer->setOpacity(visible ? 1 : 0);
}
