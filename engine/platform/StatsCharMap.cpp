/*
 * Draws a row of white monospace characters into a bitmap and hands out its PNG encoding as a
 * pointer and a length. Both getters read the same cached vector, so whichever is called first
 * does the drawing.
 */
#include "engine/platform/StatsCharMap.h"

#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace engine {

namespace {

std::vector<uint8_t> drawCharMap() {
    auto context = platform::GraphicsContext::createBitmap(kStatsCharMapWidth, kStatsCharMapHeight, 1.0);
    if (!context)
        return {};
    auto font = platform::Font::withName("DejaVuSansMono", 18);
    platform::TextAttributes attributes(font ? *font : platform::Font::system(18));
    attributes.alignment = platform::TextAlignment::Center;
    attributes.color = platform::Color::rgba(1, 1, 1, 1);
    // 999 / 12 gives 83 cells, with 3 pixels left over.
    const int cells = kStatsCharMapWidth / kStatsItemWidth;
    for (int i = 0; i < cells; ++i) {
        const char c = static_cast<char>(kStatsFirstChar + i);
        // Stops after '~' (126), at cell 80. The cast matters because codes above 127 are negative
        // where char is signed.
        if (static_cast<unsigned char>(c) > 126)
            break;
        const std::string text(1, c);
        context->drawText(text, {static_cast<double>(i * kStatsItemWidth), 4.0, kStatsItemWidth, 28.0},
                          attributes);
    }
    return context->makeImage().encodePNG();
}

const std::vector<uint8_t>& charMap() {
    // A failed, empty result is cached too and not retried.
    static const std::vector<uint8_t> png = drawCharMap();
    return png;
}

}  // namespace

const uint8_t* getFPSImageData() {
    return charMap().empty() ? nullptr : charMap().data();
}

size_t getFPSImageDataLength() {
    return charMap().size();
}

}  // namespace engine
