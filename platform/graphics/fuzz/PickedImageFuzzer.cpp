// The decode of a picture the user picks for the card back or the wallpaper, for what the picker
// asks (board/CustomImages: the card back's 200 x 290 pixels, or the wallpaper's 1024 x 768 points
// at a scale of 2 or 3, with at most four times as many pixels or a megapixel): arbitrary bytes
// must be decoded or refused, within the work bounds of the decoders (pixels, scans, memory, data
// cut short, chunks that are skipped).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const platform::DecodeTarget targets[] = {
        {200, 290, 1 << 20}, {2048, 1536, 4LL * 2048 * 1536}, {3072, 2304, 4LL * 3072 * 2304}};
    for (const auto& target : targets)
        (void)platform::Image::decodeFitting(bytes, target);
    return 0;
}
