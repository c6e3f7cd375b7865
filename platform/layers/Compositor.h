#pragma once
// Renders a layer tree as it shows at a given time (presentation values of running animations)
// through platform/graphics: siblings by zPosition then order, transforms projected onto the
// screen plane (perspective terms are ignored), back-facing single-sided layers hidden,
// background, corner radius, contents, masks, border, and opacity as a group.

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class GraphicsContext;
class Layer;
struct LayerState;

// How the compositor places a layer: its bounds space to its superlayer's bounds space (the
// screen-plane part of the 3D transform). The damage tracker places layers the same way.
AffineTransform compositorLocalTransform(const LayerState& state, const LayerState* parent);

class Compositor {
  public:
    // Draws root (marked layers are displayed first) into the context's current user space,
    // which stands for root's superlayer space.
    static void render(Layer& root, GraphicsContext& context, double time);
    // A fresh bitmap of size points at scale pixels per point, optionally filled first; the
    // image is null for an empty size.
    static Image renderImage(Layer& root, Size size, double scale, double time,
                             std::optional<Color> background = std::nullopt);
    // renderImage at the run loop's current time, written as PNG; false with a log line on
    // failure.
    static bool writePNG(Layer& root, Size size, double scale, const std::string& path,
                         std::optional<Color> background = std::nullopt);
};

}  // namespace platform
