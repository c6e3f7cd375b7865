// Feeds arbitrary stretch marks and frames to the nine-patch reader: the first byte says whether
// the frame is rotated, the next eight give its rectangle (four signed 16-bit numbers, so frames
// reach outside the picture), the next two the picture's size (1 to 64 pixels each way), and the
// rest are its RGBA pixels (missing ones are clear). The reader must refuse or answer insets
// inside the frame, never read outside the picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/renderer/Image.h"
#include "engine/renderer/NinePatchImageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 11;
    if (size < kHeader)
        return 0;
    auto number = [&](size_t at) {
        return static_cast<float>(static_cast<int16_t>(data[at] | data[at + 1] << 8));
    };
    const bool rotated = data[0] & 1;
    const engine::Rect frame(number(1), number(3), number(5), number(7));
    const int width = 1 + data[9] % 64, height = 1 + data[10] % 64;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = kHeader; i < size && i - kHeader < pixels.size(); ++i)
        pixels[i - kHeader] = data[i];
    auto* image = new engine::Image();
    if (image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), width, height, 8)) {
        engine::NinePatchImageParser parser(image, frame, rotated);
        (void)parser.readCapInsets();
        (void)parser.scanHorizontalMarks();
        (void)parser.scanVerticalMarks();
    }
    image->release();
    return 0;
}
