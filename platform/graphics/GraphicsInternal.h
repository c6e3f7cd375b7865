// Private to platform/graphics: the insides of Image and Font shared by the drawing
// code, and the Pango text layout helpers. Not for use outside this folder.
#pragma once

#include <pango/pango.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

namespace platform {

// Largest bitmap side we make or decode; keeps a hostile header from asking for gigabytes.
inline constexpr int kMaxBitmapSide = 16384;
// Past this many pixels a bitmap is refused: a small hostile file may claim a huge size.
inline constexpr int64_t kMaxBitmapPixels = 64LL * 1024 * 1024;

inline bool acceptableBitmapSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxBitmapPixels;
}

// Pixels per point as given, or 1 for a value that is not a positive number.
inline double usableImageScale(double scale) {
    return (scale > 0 && scale < std::numeric_limits<double>::infinity()) ? scale : 1.0;
}

// An allocator whose resize() leaves new elements uninitialised: pixel buffers are written whole
// by their maker (a decoder, a copy, a bitmap), so clearing them first is wasted time and page
// faults.
// Large buffers (a frame, a wallpaper) are also marked for the kernel's huge pages, so that
// writing them first faults in a few 2 MB pages rather than hundreds of small ones.
void adviseHugePages(void* start, size_t bytes) noexcept;

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        T* p = std::allocator<T>::allocate(n);
        adviseHugePages(p, n * sizeof(T));
        return p;
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelBuffer = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;
using ByteBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct Image::Impl {
    int width = 0;
    int height = 0;
    double scale = 1;
    // The picture's own size in these pixels, when a reduced decode's last column or row stands
    // for part of a pixel (477 rows at five eighths are 298.125 rows in 299 pixels); 0 for
    // width or height. Only the decoders set it; copies made from the pixels have none.
    double extentWidth = 0, extentHeight = 0;
    // Premultiplied ARGB32, width * height values, rows packed (stride = width * 4). resize()
    // leaves the values unset: the maker writes every one. Readers of an image go through px(),
    // which decodes a picture loaded with Image::loadDeferred the first time; while that fails it
    // answers a transparent buffer of the same size, and a later read tries again once the file
    // has changed. The buffer px() answers is never changed or freed while the image lives.
    mutable PixelBuffer pixels;
    const PixelBuffer& px() const {
        if (deferred_ && !decoded_.load(std::memory_order_acquire))
            return decodeDeferred();
        return pixels;
    }
    // A deferred picture that could not be decoded (yet): it draws transparent.
    bool undecodable() const { return deferred_ && &px() != &pixels; }

    // The picture halved `level` times (level 1 or more; each side at least 1 pixel),
    // made on first use and kept: drawing far smaller than the pixels with a smoothing
    // filter is then one cheap bilinear pass instead of a wide convolution per draw.
    std::shared_ptr<const Impl> reduced(int level) const;
    // The last copy scaledTo() made while something still holds it: many layers showing one
    // picture at one size (a deck's backs) share one scaling.
    std::shared_ptr<const Impl> scaledCopy(int width, int height) const;
    void keepScaledCopy(const std::shared_ptr<const Impl>& copy) const;

    // The file's identity and state when it was read: a changed file is worth another try.
    struct FileStamp {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // Set by Image::loadDeferred and kept after the picture decodes: the file and its stamp (when
    // looked up, then of the bytes decoded; read through sourceStamp(), as the decode may change
    // it), the key of the picture's scaled copies kept on disk.
    std::string sourcePath_;
    mutable FileStamp sourceStamp_;
    FileStamp sourceStamp() const {
        std::lock_guard<std::mutex> lock(decodeMutex_);
        return sourceStamp_;
    }
    // Set by Image::loadDeferred: the file, and its bytes as read then, decoded on first use.
    bool deferred_ = false;
    mutable std::string deferredPath_;
    mutable ByteBuffer deferredBytes_;
    mutable FileStamp deferredStamp_;    // of the bytes last tried
    mutable bool bytesPending_ = false;  // Image::ReadBytes::AtFirstUse: not read yet

  private:
    const PixelBuffer& decodeDeferred() const;
    mutable std::atomic<bool> decoded_{false};
    mutable std::mutex decodeMutex_;
    mutable PixelBuffer blank_;  // shown while the decode fails
    mutable std::mutex reducedMutex_;
    mutable std::vector<std::shared_ptr<const Impl>> reduced_;
    mutable std::mutex scaledMutex_;
    mutable std::weak_ptr<const Impl> scaled_;
};

struct Font::Impl {
    std::string name;
    std::string family;
    double size = 12;
    bool bold = false;
    double ascender = 0;
    double descender = 0;
    // Owned; holds family, weight, style, stretch and the absolute size in points.
    PangoFontDescription* description = nullptr;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();
};

namespace graphics_detail {

// Into 0..1, NaN to 0.
inline double clampUnit(double v) {
    return v > 0 ? (v < 1 ? v : 1.0) : 0.0;
}

void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `count` bytes of the open file at `offset` (retried when interrupted); false when it has fewer
// there or cannot be read.
bool readFileAt(int fd, int64_t offset, void* out, size_t count);

// A layout of the text for the attributes, in points, with a unit matrix and unhinted
// metrics. `boxWidth` <= 0 or infinite lays out without wrapping. `xOffset` receives the
// shift that aligns an unwrapped layout inside the box. The caller unrefs the layout.
PangoLayout* createTextLayout(std::string_view utf8, const TextAttributes& attributes, double boxWidth,
                              double* xOffset);

// Drops this thread's fonts, so the next text makes them afresh (a text call that failed inside
// Cairo can leave a font's face in an error state that every later use of it repeats).
void forgetFonts();

// Straight RGBA from one premultiplied ARGB32 value.
Color colorFromARGB32(uint32_t argb);

}  // namespace graphics_detail
}  // namespace platform
