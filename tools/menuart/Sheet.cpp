/*
 * Packs named pictures into one texture and describes where each one lies. add only collects; all
 * the work happens in write, which sorts, places, draws, then saves the PNG and after it the
 * property list. Positions are stored by insertion index, so the drawing loop does not depend on
 * the packing order. write leaves the collected pictures unchanged.
 */
#include "tools/menuart/Sheet.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"

namespace menuart {

namespace {
constexpr int kPadding = 2;  // transparent pixels between pictures, so filtering never bleeds
// "{w,h}", appended piece by piece: GCC 12 at -O2 warns (-Wrestrict, wrongly) about a literal
// joined to a temporary string with operator+.
std::string sizeText(int w, int h) {
    std::string text = "{";
    text += std::to_string(w);
    text += ',';
    text += std::to_string(h);
    text += '}';
    return text;
}
// Nests two pairs, position then size: (0, 98, 300, 96) gives "{{0,98},{300,96}}".
std::string rectText(int x, int y, int w, int h) {
    std::string text = "{";
    text += sizeText(x, y);
    text += ',';
    text += sizeText(w, h);
    text += '}';
    return text;
}
}  // namespace

void Sheet::add(std::string name, platform::Image picture) {
    pictures_.push_back({std::move(name), std::move(picture)});
}

bool Sheet::write(const std::filesystem::path& dir, const std::string& base) const {
    // Shelf packing, tallest first, into the narrowest power-of-two width that keeps the sheet
    // roughly square.
    std::vector<size_t> order(pictures_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only indices are sorted. Pictures of equal height keep the order in which they were added,
    // so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pictures_[a].picture.pixelHeight() > pictures_[b].picture.pixelHeight();
    });
    long long area = 0;
    int widest = 1;
    for (auto& e : pictures_) {
        area +=
            static_cast<long long>(e.picture.pixelWidth() + kPadding) * (e.picture.pixelHeight() + kPadding);
        widest = std::max(widest, e.picture.pixelWidth() + kPadding);
    }
    // The square of the width has to reach the padded area, and the widest picture has to fit. An
    // area of 500000 is too much for 512 (262144), so the width becomes 1024.
    int width = 256;
    while ((width < widest || static_cast<long long>(width) * width < area) && width < 8192)
        width *= 2;
    struct Place {
        int x, y;
    };
    std::vector<Place> places(pictures_.size());
    int x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        const auto& p = pictures_[i].picture;
        // The first picture on a shelf is its tallest because of the sort, so the next shelf can
        // start right below it.
        if (x + p.pixelWidth() + kPadding > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        places[i] = {x, y};
        x += p.pixelWidth() + kPadding;
        shelf = std::max(shelf, p.pixelHeight() + kPadding);
    }
    // The height is rounded up on its own, so the sheet need not be square: 600 used rows give
    // 1024. With no pictures it stays 1.
    int height = 1;
    while (height < y + shelf)
        height *= 2;
    if (height > 8192) {
        std::fprintf(stderr, "menuart: the sheet %s does not fit in 8192 pixels\n", base.c_str());
        return false;
    }

    // The canvas and the pictures both use scale 1, so a point is a pixel and nothing is
    // resampled.
    auto ctx = platform::GraphicsContext::createBitmap(width, height, 1);
    platform::PlistValue::Dictionary frames;
    for (size_t i = 0; i < pictures_.size(); ++i) {
        const auto& e = pictures_[i];
        const int w = e.picture.pixelWidth(), h = e.picture.pixelHeight();
        ctx->drawImage(e.picture.withScale(1),
                       platform::Rect{static_cast<double>(places[i].x), static_cast<double>(places[i].y),
                                      static_cast<double>(w), static_cast<double>(h)});
        platform::PlistValue::Dictionary f;
        f["frame"] = platform::PlistValue(rectText(places[i].x, places[i].y, w, h));
        // Pictures are stored whole and upright: no offset, no rotation, and a source rectangle
        // that covers the full size.
        f["offset"] = platform::PlistValue(std::string("{0,0}"));
        f["rotated"] = platform::PlistValue(false);
        f["sourceColorRect"] = platform::PlistValue(rectText(0, 0, w, h));
        f["sourceSize"] = platform::PlistValue(sizeText(w, h));
        // The name is the key, so names have to be unique in a sheet; a repeated one would keep
        // only the later frame.
        frames[e.name] = platform::PlistValue(std::move(f));
    }
    const std::string png = base + ".png";
    if (!ctx->writePNG((dir / png).string())) {
        std::fprintf(stderr, "menuart: cannot write %s\n", (dir / png).c_str());
        return false;
    }
    platform::PlistValue::Dictionary metadata;
    metadata["format"] = platform::PlistValue(2);
    metadata["textureFileName"] = platform::PlistValue(png);
    metadata["realTextureFileName"] = platform::PlistValue(png);
    metadata["size"] = platform::PlistValue(sizeText(width, height));
    platform::PlistValue::Dictionary root;
    root["frames"] = platform::PlistValue(std::move(frames));
    root["metadata"] = platform::PlistValue(std::move(metadata));
    std::string error;
    if (!platform::writePropertyListFile(dir / (base + ".plist"), platform::PlistValue(std::move(root)),
                                         &error)) {
        std::fprintf(stderr, "menuart: cannot write %s.plist: %s\n", base.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace menuart
