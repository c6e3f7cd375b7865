#pragma once
// Renders a layer tree as it shows at a given time (presentation values of running animations)
// through platform/graphics: the draw items of one LayerWalk (which decides what shows, where and
// in which order) with their background, corner radius, contents, masks, border, and opacity as a
// group.

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class GraphicsContext;
class Layer;

class Compositor {
  public:
    // Draws root (marked layers are displayed first) into the context's current user space,
    // which stands for root's superlayer space.
    static void render(Layer& root, GraphicsContext& context, double time);
    // A bitmap of size points at scale pixels per point, optionally filled first; the image is
    // null for an empty size. With a background (main thread only), the last such picture is
    // kept: the next one of the same tree at the same size is made from it, drawing only what
    // changed (the same pixels as drawn whole), in place when the caller no longer holds it.
    static Image renderImage(Layer& root, Size size, double scale, double time,
                             std::optional<Color> background = std::nullopt);
    // Lets the kept picture go (tests; its memory).
    static void forget();
    // renderImage at the run loop's current time, written as a snapshot PNG (fast encoding);
    // false with a log line on failure.
    static bool writePNG(Layer& root, Size size, double scale, const std::string& path,
                         std::optional<Color> background = std::nullopt);
};

}  // namespace platform
