#include "platform/layers/Compositor.h"

#include <cmath>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"

namespace platform {

void Compositor::render(Layer& root, GraphicsContext& context, double time) {
    LayerWalk::of(root, time)->draw(context);
}

Image Compositor::renderImage(Layer& root, Size size, double scale, double time,
                              std::optional<Color> background) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        scale = 1;
    }
    int w = static_cast<int>(std::ceil(size.width * scale));
    int h = static_cast<int>(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0) {
        return {};
    }
    auto context = GraphicsContext::createBitmap(w, h, scale);
    if (background) {
        context->setFillColor(*background);
        context->fillRect({0, 0, size.width, size.height});
    }
    render(root, *context, time);
    return context->takeImage();
}

bool Compositor::writePNG(Layer& root, Size size, double scale, const std::string& path,
                          std::optional<Color> background) {
    Image image = renderImage(root, size, scale, RunLoop::main().now(), background);
    if (image.isNull()) {
        logLine("layers", "nothing to write to %s: empty snapshot size", path.c_str());
        return false;
    }
    return image.writePNG(path);
}

}  // namespace platform
