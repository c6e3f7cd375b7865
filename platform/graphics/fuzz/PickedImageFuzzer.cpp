// The decode of a picture the user picks for the card back or the wallpaper, at the sizes the
// picker asks for (the phone's and the tablet's longer side in pixels): arbitrary bytes must be
// decoded or refused, within the work bounds of the decoders (pixels, scans, data cut short).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const int side : {1334, 2732})
        (void)platform::Image::decodeFitting(bytes, {side, side});
    return 0;
}
