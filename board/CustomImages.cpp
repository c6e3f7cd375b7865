#include "board/CustomImages.h"

#include <algorithm>

#include "platform/layers/Compositor.h"
#include "platform/layers/Layer.h"
#include "table/VUZLayer.h"

platform::Image RenderCustomCardBack(const platform::Image& picked) {
    if (!picked)
        return {};
    const platform::PixelRect size = CardFaceFitSize();
    platform::Image fitted = picked.coverFitted(size.width, size.height);
    if (!fitted)
        return {};
    int w = fitted.pixelWidth(), h = fitted.pixelHeight();
    double edge = (h / 150) * 8.0;
    auto layer = platform::Layer::make();
    layer->setFrame({0, 0, double(w), double(h)});
    layer->setContents(fitted.withScale(1));
    layer->setBorderWidth(edge);
    layer->setCornerRadius(edge);
    layer->setMasksToBounds(true);
    layer->setBorderColor(SharedWhiteColor());
    return platform::Compositor::renderImage(*layer, {double(w), double(h)}, 1, 0);
}

platform::DecodeTarget CustomImageTarget(bool cardBack) {
    const platform::PixelRect size = cardBack ? CardFaceFitSize() : ScreenFitSize();
    constexpr int64_t kLeastPixels = 1024 * 1024;
    return {size.width, size.height, std::max<int64_t>(4LL * size.width * size.height, kLeastPixels)};
}

bool SaveCustomImage(const platform::Image& picked, bool cardBack, const std::filesystem::path& dir,
                     std::string* error) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // Picking nothing keeps whatever back or wallpaper is stored.
    if (!picked)
        return fail("no image was picked");
    const platform::PixelRect screen = ScreenFitSize();
    platform::Image out =
        cardBack ? RenderCustomCardBack(picked) : picked.coverFitted(screen.width, screen.height);
    if (!out)
        return fail("the picture could not be fitted");
    auto path = dir / (cardBack ? kCustomCardBackFile : kCustomWallpaperFile);
    bool ok = cardBack ? out.writePNG(path.string()) : out.writeJPEG(path.string(), 0.9);
    if (!ok)
        return fail("could not write " + path.string());
    return true;
}
