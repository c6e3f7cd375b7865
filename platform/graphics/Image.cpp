// The image and its pixels: copies, crops, scaling, halved copies for smooth drawing and the hash.
// Reading and writing files is in ImageCodecs.cpp, the scaled copies kept on disk in
// ScaledCopyFile.cpp.
#include "platform/graphics/Image.h"

#include <sys/mman.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/GraphicsInternal.h"
#include "platform/graphics/Resample.h"
#include "platform/graphics/ScaledCopyFile.h"

namespace platform {

// The advice covers whole aligned 2 MB pages only. A buffer of 4 MB or more contains at least one
// wherever it starts; anything smaller returns early. The result of the call is ignored, so a
// kernel that refuses leaves the buffer on ordinary pages with the same contents.
void adviseHugePages(void* start, size_t bytes) noexcept {
    // Only whole 2 MB pages inside the buffer, and only for buffers of several: a smaller one
    // gains little, and the advice never reaches memory outside the buffer.
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage)
        return;
    // The start rounds up and the end rounds down. A 5 MB buffer starting 1 MB past a boundary
    // spans 1 to 6 MB, so 2 to 6 MB is advised and its first 1 MB is left alone.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
}

namespace {

// Each output pixel the average of (up to) 2 x 2 source pixels; premultiplied values
// average correctly as they are.
std::shared_ptr<const Image::Impl> halve(const Image::Impl& src) {
    auto out = std::make_shared<Image::Impl>();
    // Odd sides round up so that the last column or row is kept: 5 pixels become 3, and output 2
    // reads source column 4 twice, because both its indexes are clamped to 4.
    out->width = std::max(1, (src.width + 1) / 2);
    out->height = std::max(1, (src.height + 1) / 2);
    // Half the pixels at half the scale keeps the size in points, except that an odd side grows a
    // little: 5 pixels at scale 2 are 2.5 points, 3 at scale 1 are 3.
    out->scale = src.scale / 2;
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y) {
        const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (int x = 0; x < out->width; ++x) {
            const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            const uint32_t p[4] = {src.px()[static_cast<size_t>(y0) * src.width + x0],
                                   src.px()[static_cast<size_t>(y0) * src.width + x1],
                                   src.px()[static_cast<size_t>(y1) * src.width + x0],
                                   src.px()[static_cast<size_t>(y1) * src.width + x1]};
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = ((p[0] >> shift) & 0xff) + ((p[1] >> shift) & 0xff) +
                                     ((p[2] >> shift) & 0xff) + ((p[3] >> shift) & 0xff);
                // Adding 2 rounds to nearest, as plain division would darken the picture a little
                // more at each level. The largest sum, 4 * 255 + 2 = 1022, still gives 255, so no
                // channel spills into the next.
                v |= ((sum + 2) / 4) << shift;
            }
            out->pixels[static_cast<size_t>(y) * out->width + x] = v;
        }
    }
    return out;
}

}  // namespace

// Copies are made in order, each from the one before: 100 x 40 gives 50 x 20, 25 x 10, then 13 x 5
// for level 3. The lock is held while halving, so threads drawing the same picture wait for one
// set of copies instead of each making their own. A 1 x 1 picture has nothing to halve and gives
// null.
std::shared_ptr<const Image::Impl> Image::Impl::reduced(int level) const {
    if (undecodable())
        return nullptr;  // nothing kept of a picture that may decode on a later draw
    std::lock_guard<std::mutex> lock(reducedMutex_);
    while (static_cast<int>(reduced_.size()) < level) {
        const Impl& from = reduced_.empty() ? *this : *reduced_.back();
        if (from.width == 1 && from.height == 1) {
            break;
        }
        reduced_.push_back(halve(from));
    }
    if (reduced_.empty()) {
        return nullptr;
    }
    // A level past the end gets the smallest copy: 4 x 1 stops at 2 x 1 and 1 x 1, so level 5
    // answers the 1 x 1. Level must be at least 1, since 0 would wrap round in the subtraction.
    return reduced_[std::min<size_t>(static_cast<size_t>(level), reduced_.size()) - 1];
}

std::optional<Image> Image::fromARGB32(int width, int height, const uint32_t* pixels, int stride,
                                       double scale) {
    if (!acceptableBitmapSize(width, height) || pixels == nullptr) {
        return std::nullopt;
    }
    if (stride == 0) {
        stride = width * 4;
    }
    // This refuses negative strides too. No buffer length is passed in, so the caller must supply
    // (height - 1) * stride + width * 4 readable bytes.
    if (stride < width * 4) {
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = usableImageScale(scale);
    impl->pixels.resize(static_cast<size_t>(width) * height);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        // The source advances by stride in bytes while the copy is packed, so padding between rows
        // is dropped.
        std::memcpy(&impl->pixels[static_cast<size_t>(y) * width], bytes + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    }
    return Image(std::move(impl));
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
    return impl_ ? Size{impl_->width / impl_->scale, impl_->height / impl_->scale} : Size{};
}
const uint32_t* Image::data() const {
    return impl_ ? impl_->px().data() : nullptr;
}
int Image::stride() const {
    return impl_ ? impl_->width * 4 : 0;
}

uint32_t Image::rawPixelAt(int x, int y) const {
    if (!impl_ || x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) {
        return 0;
    }
    return impl_->px()[static_cast<size_t>(y) * impl_->width + x];
}

Color Image::pixelAt(int x, int y) const {
    return graphics_detail::colorFromARGB32(rawPixelAt(x, y));
}

Image Image::cropped(const PixelRect& r) const {
    if (!impl_ || impl_->undecodable()) {
        return {};
    }
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    // The sum is taken in 64 bits, so a huge x plus width cannot wrap. With a picture 100 wide, x
    // -10 and width 30 keep columns 0 to 19; a negative width counts as 0 and gives a null image.
    const int x1 = static_cast<int>(std::min<int64_t>(impl_->width, int64_t{r.x} + std::max(0, r.width)));
    const int y1 = static_cast<int>(std::min<int64_t>(impl_->height, int64_t{r.y} + std::max(0, r.height)));
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    auto impl = std::make_shared<Impl>();
    impl->width = x1 - x0;
    impl->height = y1 - y0;
    impl->scale = impl_->scale;
    impl->pixels.resize(static_cast<size_t>(impl->width) * impl->height);
    for (int y = y0; y < y1; ++y) {
        std::memcpy(&impl->pixels[static_cast<size_t>(y - y0) * impl->width],
                    &impl_->px()[static_cast<size_t>(y) * impl_->width + x0],
                    static_cast<size_t>(impl->width) * 4);
    }
    return Image(std::move(impl));
}

// Only a weak reference is held, so the copy is freed with its last user. One size is remembered
// at a time: keeping another replaces it.
std::shared_ptr<const Image::Impl> Image::Impl::scaledCopy(int width, int height) const {
    std::lock_guard lock(scaledMutex_);
    auto copy = scaled_.lock();
    return copy && copy->width == width && copy->height == height ? copy : nullptr;
}

void Image::Impl::keepScaledCopy(const std::shared_ptr<const Impl>& copy) const {
    std::lock_guard lock(scaledMutex_);
    scaled_ = copy;
}

Image Image::scaledTo(int width, int height) const {
    if (!impl_ || !acceptableBitmapSize(width, height)) {
        return {};
    }
    if (auto shared = impl_->scaledCopy(width, height))
        return Image(std::move(shared));
    // A copy kept on disk spares the decode as well as the scaling.
    if (auto kept = readScaledCopy(*impl_, width, height)) {
        impl_->keepScaledCopy(kept);
        return Image(std::move(kept));
    }
    // Asking this is what triggers the decode, so it comes after both lookups; placed earlier, it
    // would decode even when a ready copy exists.
    if (impl_->undecodable()) {
        return {};
    }
    auto impl = std::make_shared<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = impl_->scale;
    impl->pixels.resize(static_cast<size_t>(width) * height);  // every pixel written below
    graphics_detail::resampleARGB32(impl_->px().data(), impl_->width, impl_->height, impl->pixels.data(),
                                    width, height);
    // No lock is held while resampling, so two threads may both scale the picture; the copy kept
    // last is the one shared afterwards.
    impl_->keepScaledCopy(impl);
    writeScaledCopy(*impl_, impl);
    return Image(std::move(impl));
}

Image Image::scaledPart(int width, int height, const PixelRect& r) const {
    // Subtracting from the already checked size avoids overflow in x + width: for width 100 and x
    // 90, a part 11 wide exceeds the 10 left. The decode test comes last, so bad arguments cost no
    // decode.
    if (!impl_ || !acceptableBitmapSize(width, height) || r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 ||
        r.width > width - r.x || r.height > height - r.y || impl_->undecodable())
        return {};
    auto impl = std::make_shared<Impl>();
    impl->width = r.width;
    impl->height = r.height;
    impl->scale = impl_->scale;
    impl->pixels.resize(static_cast<size_t>(r.width) * r.height);  // every pixel written below
    graphics_detail::resampleARGB32Part(impl_->px().data(), impl_->width, impl_->height, width, height, r.x,
                                        r.y, r.width, r.height, impl->pixels.data());
    return Image(std::move(impl));
}

Image Image::coverFitted(int width, int height) const {
    if (!impl_ || !acceptableBitmapSize(width, height) || impl_->undecodable())
        return {};
    const double extentW = impl_->extentWidth > 0 ? impl_->extentWidth : impl_->width;
    const double extentH = impl_->extentHeight > 0 ? impl_->extentHeight : impl_->height;
    // Source pixels per pixel out, and where the kept part starts: centred on the picture.
    const double step = std::min(extentW / width, extentH / height);
    const graphics_detail::ResampleAxis across{(extentW - width * step) / 2, step},
        down{(extentH - height * step) / 2, step};
    auto impl = std::make_shared<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = impl_->scale;
    impl->pixels.resize(static_cast<size_t>(width) * height);  // every pixel written below
    graphics_detail::resampleARGB32Region(impl_->px().data(), impl_->width, impl_->height, across, down, 0, 0,
                                          width, height, impl->pixels.data());
    return Image(std::move(impl));
}

Image Image::withScale(double scale) const {
    if (!impl_ || impl_->undecodable()) {
        return {};
    }
    auto impl = std::make_shared<Impl>();
    impl->width = impl_->width;
    impl->height = impl_->height;
    impl->scale = usableImageScale(scale);
    // The pixels are unchanged, so the extents stay true and coverFitted() places the result as it
    // would the original.
    impl->extentWidth = impl_->extentWidth;
    impl->extentHeight = impl_->extentHeight;
    impl->pixels = impl_->px();
    return Image(std::move(impl));
}

// The size goes into the seed, so 2 x 8 and 4 x 4 pictures holding the same 16 values are hashed
// with different seeds. The scale is left out. A deferred picture that fails to decode hashes as
// its transparent buffer.
uint64_t Image::contentHash() const {
    if (!impl_) {
        return 0;
    }
    const uint64_t seed = (static_cast<uint64_t>(impl_->width) << 32) | static_cast<uint32_t>(impl_->height);
    return XXH3_64bits_withSeed(impl_->px().data(), impl_->px().size() * sizeof(uint32_t), seed);
}

}  // namespace platform
