#include "platform/graphics/Image.h"

namespace platform {

struct Image::Impl {
    int width = 0;
    int height = 0;
    int stride = 0;
    double scale = 1;
    std::vector<uint32_t> pixels;
};

std::optional<Image> Image::decode(std::span<const uint8_t>, double) {
    return std::nullopt;
}
std::optional<Image> Image::load(const std::string&, double) {
    return std::nullopt;
}
std::optional<Image> Image::fromARGB32(int, int, const uint32_t*, int, double) {
    return std::nullopt;
}
int Image::pixelWidth() const {
    return impl_ ? impl_->width : 0;
}
int Image::pixelHeight() const {
    return impl_ ? impl_->height : 0;
}
double Image::scale() const {
    return impl_ ? impl_->scale : 1;
}
Size Image::size() const {
    return {};
}
const uint32_t* Image::data() const {
    return nullptr;
}
int Image::stride() const {
    return 0;
}
Color Image::pixelAt(int, int) const {
    return Color::clear();
}
uint32_t Image::rawPixelAt(int, int) const {
    return 0;
}
Image Image::cropped(const PixelRect&) const {
    return {};
}
Image Image::scaledTo(int, int) const {
    return {};
}
Image Image::withScale(double) const {
    return *this;
}
uint64_t Image::contentHash() const {
    return 0;
}
std::vector<uint8_t> Image::encodePNG() const {
    return {};
}
std::vector<uint8_t> Image::encodeJPEG(double) const {
    return {};
}
bool Image::writePNG(const std::string&) const {
    return false;
}
bool Image::writeJPEG(const std::string&, double) const {
    return false;
}

}  // namespace platform
