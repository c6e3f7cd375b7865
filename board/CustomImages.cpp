/*
 * Turns a picture the user picked into the stored card back or wallpaper file. SaveCustomImage
 * drives the work: EncodeCustomImage fits the picture and encodes it, sending card backs through
 * RenderCustomCardBack first, and the bytes are then written to the given folder. Failures come
 * back as a sentence in the optional error string. No state is kept between calls.
 */
#include "board/CustomImages.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/Files.h"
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
    // The division is between integers, so the border grows in steps: a height of 450 gives 3 * 8
    // = 24, 449 gives 16, and below 150 there is no border.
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
    // Allows four times the target's pixels, but at least 1048576: 200 by 300 would give 240000
    // and is raised, 1000 by 2000 gives 8000000. The 4LL keeps the product in 64 bits.
    return {size.width, size.height, std::max<int64_t>(4LL * size.width * size.height, kLeastPixels)};
}

std::optional<std::string> EncodeCustomImage(const platform::Image& picked, bool cardBack,
                                             std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    // Picking nothing keeps whatever back or wallpaper is stored.
    if (!picked)
        return fail("no image was picked");
    const platform::PixelRect screen = ScreenFitSize();
    platform::Image out =
        cardBack ? RenderCustomCardBack(picked) : picked.coverFitted(screen.width, screen.height);
    if (!out)
        return fail("the picture could not be fitted");
    // The back has rounded corners cut out of it, which need PNG's transparency; JPEG has none.
    const auto bytes = cardBack ? out.encodePNG() : out.encodeJPEG(0.9);
    if (bytes.empty())
        return fail("the picture could not be encoded");
    return std::string(bytes.begin(), bytes.end());
}

std::string CustomImageWriteFault(int errorNumber) {
    std::string why = platform::writeFaultText(platform::writeFaultOf(errorNumber));
    // The system's own error text is added only when the fault has no specific kind and an error
    // number is known.
    if (platform::writeFaultOf(errorNumber) == platform::WriteFault::Other && errorNumber != 0)
        why += std::string(" (") + std::strerror(errorNumber) + ")";
    return why;
}

bool SaveCustomImage(const platform::Image& picked, bool cardBack, const std::filesystem::path& dir,
                     std::string* error) {
    // Encoding comes before any file access, so a picture that cannot be used leaves the stored
    // one untouched.
    auto bytes = EncodeCustomImage(picked, cardBack, error);
    if (!bytes)
        return false;
    const auto path = dir / (cardBack ? kCustomCardBackFile : kCustomWallpaperFile);
    std::string detail;
    int number = 0;
    if (!platform::writeFileAtomically(path, *bytes, &detail, &number)) {
        if (error)
            *error = "the picture could not be stored: " + CustomImageWriteFault(number) + ".";
        return false;
    }
    return true;
}
