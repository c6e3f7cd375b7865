#include "platform/layers/Compositor.h"

#include <cmath>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"

namespace platform {

void Compositor::render(Layer& root, GraphicsContext& context, double time) {
    LayerWalk::of(root, time)->draw(context);
}

namespace {

// The last picture renderImage made over a background, with what each layer showed in it: the
// next one of the same tree at the same size starts from it and draws only what changed since (a
// window that asks for the whole picture every frame then pays for what moved). Its pixels are
// drawn on in place when the caller has let the previous image go, and copied when not, so an
// image handed out never changes. The tree is not kept alive by it.
struct KeptPicture {
    std::weak_ptr<Layer> root;
    const Layer* rootAddress = nullptr;
    Color background;
    DamageTracker tracker;
    Image image;
};

KeptPicture& keptPicture() {
    static KeptPicture k;
    return k;
}

}  // namespace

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
    if (!background) {
        // Without a background the bitmap starts clear, as Cairo knows it: always drawn whole.
        auto context = GraphicsContext::createBitmap(w, h, scale);
        render(root, *context, time);
        return context->takeImage();
    }
    KeptPicture& k = keptPicture();
    const bool again = k.image && k.rootAddress == &root && !k.root.expired() &&
                       k.background == *background && k.image.pixelWidth() == w &&
                       k.image.pixelHeight() == h && k.image.scale() == scale;
    const auto walk = LayerWalk::of(root, time);
    std::unique_ptr<GraphicsContext> context;
    if (again) {
        std::vector<PixelRect> damage = k.tracker.collect(*walk, w, h, scale);
        if (damage.empty())
            return k.image;
        context = GraphicsContext::createBitmap(std::move(k.image));
        drawDamaged(*context, *walk, damage, *background);
    } else {
        k.image = {};
        k.tracker.reset();
        context = GraphicsContext::createBitmap(w, h, scale);
        context->setFillColor(*background);
        context->fillRect({0, 0, size.width, size.height});
        walk->draw(*context);
        k.tracker.collect(*walk, w, h, scale);  // what each layer showed, for the next picture
    }
    k.root = root.weak_from_this();
    k.rootAddress = &root;
    k.background = *background;
    k.image = context->takeImage();
    if (!k.image)
        forget();
    return k.image;
}

void Compositor::forget() {
    keptPicture() = {};
}

bool Compositor::writePNG(Layer& root, Size size, double scale, const std::string& path,
                          std::optional<Color> background) {
    Image image = renderImage(root, size, scale, RunLoop::main().now(), background);
    if (image.isNull()) {
        logLine("layers", "nothing to write to %s: empty snapshot size", path.c_str());
        return false;
    }
    return image.writePNG(path, Image::PngEncoding::Fast);
}

}  // namespace platform
