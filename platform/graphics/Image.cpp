#include "platform/graphics/Image.h"

#include <cairo.h>
#include <fcntl.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsInternal.h"

namespace platform {

void adviseHugePages(void* start, size_t bytes) noexcept {
    // Only whole 2 MB pages inside the buffer, and only for buffers of several: a smaller one
    // gains little, and the advice never reaches memory outside the buffer.
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
}

namespace {

// The file a load is reading, named in every line logged meanwhile (a decoder's refusal too).
thread_local const std::string* tReadingFile = nullptr;

struct ReadingFile {
    explicit ReadingFile(const std::string& path) : previous(tReadingFile) { tReadingFile = &path; }
    ~ReadingFile() { tReadingFile = previous; }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
    const std::string* previous;
};

void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (tReadingFile && !std::strstr(text, tReadingFile->c_str()))
        graphics_detail::logError("%s (%s)", text, tReadingFile->c_str());
    else
        graphics_detail::logError("%s", text);
}

// Past this many pixels a decode is refused: a small hostile file may claim a huge size.
constexpr int64_t kMaxPixelCount = 64LL * 1024 * 1024;

bool acceptableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxPixelCount;
}

// A decode is refused past this many pixels out: a picture that large is never shown whole,
// and a few hundred bytes of hostile header may declare it (every missing row then decodes as
// grey, at full cost).
constexpr int64_t kMaxDecodedPixels = 4096LL * 4096;

bool acceptableDecodeSize(int64_t width, int64_t height) {
    return acceptableSize(width, height) && width * height <= kMaxDecodedPixels;
}

// The largest of libjpeg's reductions 1/1, 1/2, 1/4, 1/8 that keeps each side at least as large as
// wanted (or as the picture, when that is smaller). wanted 0: no reduction.
int reductionFor(int64_t width, int64_t height, const DecodeTarget& wanted) {
    if (wanted.width <= 0 || wanted.height <= 0)
        return 1;
    int denom = 1;
    const int64_t needW = std::min<int64_t>(width, wanted.width),
                  needH = std::min<int64_t>(height, wanted.height);
    while (denom < 8 && (width + 2 * denom - 1) / (2 * denom) >= needW &&
           (height + 2 * denom - 1) / (2 * denom) >= needH)
        denom *= 2;
    return denom;
}

double usableScale(double scale) {
    return (std::isfinite(scale) && scale > 0) ? scale : 1.0;
}

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return (static_cast<uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// An opaque pixel: premultiplying by full alpha changes no channel.
uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// Straight B, G, R, A bytes (the memory order of ARGB32 on a little-endian machine).
void unpremultiplyToBGRA(uint32_t v, uint8_t* out) {
    const uint32_t a = v >> 24;
    if (a == 255) {  // opaque: straight and premultiplied agree (most of a snapshot)
        std::memcpy(out, &v, 4);
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(out, out + 4);
        return;
    }
    auto un = [a](uint32_t c) {
        return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out[0] = un(v & 0xff);
    out[1] = un((v >> 8) & 0xff);
    out[2] = un((v >> 16) & 0xff);
    out[3] = static_cast<uint8_t>(a);
}

// Decodes a PNG into premultiplied ARGB32 pixels; false with one log line when refused. The
// decoder writes straight alpha in the words' memory order (B, G, R, A on a little-endian
// machine) into the pixel buffer itself, premultiplied in place after: no second buffer.
bool decodePNGPixels(std::span<const uint8_t> bytes, int& width, int& height, PixelBuffer& pixels) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        logError("PNG refused: %s", png.message);
        return false;
    }
    if (!acceptableDecodeSize(png.width, png.height)) {
        logError("PNG refused: %u x %u pixels is too large", png.width, png.height);
        png_image_free(&png);
        return false;
    }
    const bool little = std::endian::native == std::endian::little;
    png.format = little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    static_assert(sizeof(uint32_t) == 4);
    pixels.resize(static_cast<size_t>(png.width) * png.height);  // written whole by the decoder
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        logError("PNG refused: %s", png.message);
        png_image_free(&png);
        return false;
    }
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    for (uint32_t& word : pixels) {
        // The bytes as decoded are the word in memory order: straight A, R, G, B from the top.
        if ((word >> 24) == 0xff)
            continue;  // opaque: premultiplying changes nothing
        word = premultiply(static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                           static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 24));
    }
    png_image_free(&png);
    return true;
}

// The size a PNG's header declares (its first chunk, IHDR); false when the bytes do not start so.
bool pngHeaderSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height) {
    if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    auto word = [&](size_t at) {
        return (int64_t{bytes[at]} << 24) | (int64_t{bytes[at + 1]} << 16) | (int64_t{bytes[at + 2]} << 8) |
               int64_t{bytes[at + 3]};
    };
    width = word(16);
    height = word(20);
    return true;
}

// libpng reads from memory through this, and reports errors by a jump back to the decoder.
struct PngSource {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    std::jmp_buf jump;
    char message[200] = {};
};

void onPngRead(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->offset)
        png_error(png, "the data ends early");
    std::memcpy(out, source->bytes.data() + source->offset, count);
    source->offset += count;
}

void onPngError(png_structp png, png_const_charp text) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", text ? text : "error");
    std::longjmp(source->jump, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// A reduced PNG is refused past this many pixels read: every row is inflated and expanded to
// RGBA whatever the file's size, so a few kilobytes of 1-bit grey can ask for 64 megapixels of
// work. A photo of 48 megapixels still reads.
constexpr int64_t kMaxReducedReadPixels = 48LL * 1024 * 1024;

// Decodes a PNG `factor` times smaller (2, 4 or 8) as its rows are read, never holding the
// picture whole: each pixel out is the rounded mean of a factor x factor block of premultiplied
// pixels (blocks on the right and bottom edges average what they cover). For a photo far larger
// than it will be shown. Interlaced files (whose rows come in several passes) are not read so:
// the answer is then false with `interlaced` set and nothing logged.
bool decodePNGReduced(std::span<const uint8_t> bytes, int factor, int& width, int& height,
                      PixelBuffer& pixels, bool& interlaced) {
    interlaced = false;
    PngSource source{bytes, 0, {}, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        logError("PNG refused: out of memory");
        return false;
    }
    // Everything the jump may skip lives above it or in libpng's structures.
    std::vector<uint32_t> sums;
    std::vector<uint8_t> row;
    if (setjmp(source.jump) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        logError("PNG refused: %s", source.message);
        return false;
    }
    png_set_read_fn(png, &source, onPngRead);
    png_read_info(png, info);
    const uint32_t inWidth = png_get_image_width(png, info), inHeight = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        interlaced = true;
        return false;
    }
    const int64_t outWidth = (int64_t{inWidth} + factor - 1) / factor;
    const int64_t outHeight = (int64_t{inHeight} + factor - 1) / factor;
    if (!acceptableSize(inWidth, inHeight) || int64_t{inWidth} * inHeight > kMaxReducedReadPixels ||
        !acceptableDecodeSize(outWidth, outHeight)) {
        png_destroy_read_struct(&png, &info, nullptr);
        logError("PNG refused: %u x %u pixels is too large", inWidth, inHeight);
        return false;
    }
    // Eight-bit straight RGBA in sRGB, whatever the file holds, as the whole-picture decoder gives.
    // A file without gamma or sRGB chunks is taken as the whole decoder takes it: 16-bit data as
    // linear, 8-bit as sRGB (the first call only sets the file's default gamma; its chunks win).
    png_set_alpha_mode(png, PNG_ALPHA_PNG,
                       png_get_bit_depth(png, info) == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{inWidth} * 4)
        png_error(png, "unexpected row layout");
    row.resize(size_t{inWidth} * 4);
    sums.assign(static_cast<size_t>(outWidth) * 4, 0);
    pixels.resize(static_cast<size_t>(outWidth) * outHeight);  // every value written below
    for (uint32_t y = 0; y < inHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (uint32_t x = 0; x < inWidth; ++x) {
            const uint8_t* p = &row[size_t{x} * 4];
            const uint32_t v = premultiply(p[0], p[1], p[2], p[3]);
            uint32_t* sum = &sums[size_t{x / factor} * 4];
            sum[0] += v >> 24;
            sum[1] += (v >> 16) & 0xff;
            sum[2] += (v >> 8) & 0xff;
            sum[3] += v & 0xff;
        }
        if ((y + 1) % factor != 0 && y + 1 != inHeight)
            continue;
        const uint32_t blockHeight = y % factor + 1;
        uint32_t* out = &pixels[size_t{y / factor} * outWidth];
        for (int64_t x = 0; x < outWidth; ++x) {
            const uint32_t blockWidth =
                std::min<uint32_t>(factor, inWidth - static_cast<uint32_t>(x) * factor);
            const uint32_t count = blockWidth * blockHeight;
            uint32_t* sum = &sums[static_cast<size_t>(x) * 4];
            auto mean = [&](int c) { return (sum[c] + count / 2) / count; };
            out[x] = (mean(0) << 24) | (mean(1) << 16) | (mean(2) << 8) | mean(3);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
    }
    // Every row is in: what follows the pixels (text chunks, the end marker) is not read, so a file
    // missing its ending reads as the whole decoder reads it.
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(outWidth);
    height = static_cast<int>(outHeight);
    return true;
}

// Whole, or reduced as it is read when it is at least twice as large as wanted on both sides
// (the same reductions as a JPEG's, so a larger photo than the whole decoder takes still reads).
std::optional<Image> decodePNG(std::span<const uint8_t> bytes, double scale, const DecodeTarget& wanted) {
    auto impl = std::make_shared<Image::Impl>();
    int64_t width = 0, height = 0;
    const int factor = pngHeaderSize(bytes, width, height) ? reductionFor(width, height, wanted) : 1;
    bool interlaced = false;
    if (factor > 1 && decodePNGReduced(bytes, factor, impl->width, impl->height, impl->pixels, interlaced)) {
        impl->scale = scale;
        return Image(std::move(impl));
    }
    if (factor > 1 && !interlaced)
        return std::nullopt;
    if (!decodePNGPixels(bytes, impl->width, impl->height, impl->pixels))
        return std::nullopt;
    impl->scale = scale;
    return Image(std::move(impl));
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void onJpegMessage(j_common_ptr, int) {}

// A decode stops here: the message is the refusal's reason.
[[noreturn]] void refuseJpeg(j_common_ptr info, const char* reason) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(error->message, sizeof error->message, "%s", reason);
    std::longjmp(error->jump, 1);
}

// Warnings are ignored but one: data that ends before the picture does. libjpeg would decode every
// missing row as grey, at the full cost of the size the header declares; the picture is refused.
void onJpegDecodeMessage(j_common_ptr info, int level) {
    // JWRN_HIT_MARKER: a scan's data ends (at the next marker) before all its blocks came.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
        refuseJpeg(info, "the data ends early");
}

// A progressive JPEG is read scan by scan over its whole coefficient image, and nothing in the
// format limits the number of scans: a few kilobytes can ask for hundreds of passes over a large
// picture. Past this many pixels read (scans times pixels) the picture is refused. A photo of
// 48 megapixels with the usual ten scans stays under it.
constexpr int64_t kMaxScanPixels = 512LL * 1024 * 1024;

void onJpegProgress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (int64_t{info->input_scan_number} * info->image_width * info->image_height > kMaxScanPixels)
        refuseJpeg(common, "too many scans for its size");
}

// libjpeg reports errors by longjmp; only plain values live in this frame, and the
// outputs are written through references the caller owns.
// Decodes a JPEG into opaque ARGB32 pixels (premultiplied is the same as straight when opaque).
// Colour pictures come out of libjpeg straight in the pixels' memory order (B, G, R, A on a
// little-endian machine), so no row is copied or converted after it.
bool decodeJPEGPixels(const uint8_t* data, size_t size, const DecodeTarget& wanted, PixelBuffer& pixels,
                      int& width, int& height, char* message) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegDecodeMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onJpegProgress;
    if (setjmp(error.jump) != 0) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    constexpr bool kLittleEndian = std::endian::native == std::endian::little;
    const bool direct = !cmyk && kLittleEndian;
    // libjpeg fills the fourth byte with 255: opaque.
    info.out_color_space = cmyk ? JCS_CMYK : direct ? JCS_EXT_BGRA : JCS_RGB;
    // Decoded no larger than wanted: libjpeg reduces in its inverse DCT, which costs a fraction of
    // a full decode. The size limits apply to what comes out.
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(reductionFor(info.image_width, info.image_height, wanted));
    jpeg_calc_output_dimensions(&info);
    if (!acceptableSize(info.image_width, info.image_height) ||
        !acceptableDecodeSize(info.output_width, info.output_height)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%u x %u pixels is too large", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.resize(static_cast<size_t>(width) * height);  // every value written below
    if (direct) {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row =
                reinterpret_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.output_scanline) * width]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }
    // The row buffer comes from libjpeg's own pool, freed by jpeg_destroy even when an
    // error jumps past this frame (a std::vector here would leak).
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(width * info.output_components), 1);
    const uint8_t* row = rows[0];
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        uint32_t* out = &pixels[y * width];
        for (int x = 0; x < width; ++x) {
            if (cmyk) {
                // Adobe writes CMYK inverted: each byte is already 255 minus the ink.
                const uint8_t* p = &row[static_cast<size_t>(x) * 4];
                out[x] =
                    opaque(static_cast<uint8_t>(p[0] * p[3] / 255), static_cast<uint8_t>(p[1] * p[3] / 255),
                           static_cast<uint8_t>(p[2] * p[3] / 255));
            } else if (info.output_components == 3) {
                const uint8_t* p = &row[static_cast<size_t>(x) * 3];
                out[x] = opaque(p[0], p[1], p[2]);
            } else {
                out[x] = opaque(row[x], row[x], row[x]);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<Image> decodeJPEG(std::span<const uint8_t> bytes, double scale, const DecodeTarget& wanted) {
    auto impl = std::make_shared<Image::Impl>();
    char message[JMSG_LENGTH_MAX] = {};
    if (!decodeJPEGPixels(bytes.data(), bytes.size(), wanted, impl->pixels, impl->width, impl->height,
                          message)) {
        logError("JPEG refused: %s", message);
        return std::nullopt;
    }
    impl->scale = scale;
    return Image(std::move(impl));
}

// The size a JPEG's header declares; false (the reason in `message`) when it cannot be read.
bool jpegHeaderSize(std::span<const uint8_t> bytes, int64_t& width, int64_t& height, char* message) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    if (setjmp(error.jump) != 0) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

bool isJPEG(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool encodeJPEGRows(const Image::Impl& img, int quality, unsigned char*& out, unsigned long& outSize,
                    char* message) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegMessage;
    if (setjmp(error.jump) != 0) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(img.width);
    info.image_height = static_cast<JDIMENSION>(img.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // From libjpeg's pool, so an error jumping out of this frame frees it too.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(img.width * 3), 1);
    uint8_t* row = rows[0];
    while (info.next_scanline < info.image_height) {
        const uint32_t* src = &img.px()[static_cast<size_t>(info.next_scanline) * img.width];
        // Premultiplied colour is the colour over black, which is what a JPEG without
        // alpha shows.
        for (int x = 0; x < img.width; ++x) {
            row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        logError("nothing to write to %s", path.c_str());
        return false;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        logError("cannot create a file beside %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // mkstemp makes the file private; pictures are ordinary files.
    ok = ok && ::chmod(temp.c_str(), 0644) == 0;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        logError("cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Each output pixel the average of (up to) 2 x 2 source pixels; premultiplied values
// average correctly as they are.
std::shared_ptr<const Image::Impl> halve(const Image::Impl& src) {
    auto out = std::make_shared<Image::Impl>();
    out->width = std::max(1, (src.width + 1) / 2);
    out->height = std::max(1, (src.height + 1) / 2);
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
                v |= ((sum + 2) / 4) << shift;
            }
            out->pixels[static_cast<size_t>(y) * out->width + x] = v;
        }
    }
    return out;
}

Image::Impl::FileStamp stampOf(const struct stat& info) {
    return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The file's stamp now; one that does not exist (or cannot be looked at) is `exists` false.
Image::Impl::FileStamp stampOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? stampOf(info) : Image::Impl::FileStamp{};
}

// The whole file, read straight into the buffer (sized from the file's length, growing if the
// file turns out longer); nullopt with a log line when it cannot be opened or read. `stamp`, when
// given, receives the file's stamp as it was opened.
std::optional<ByteBuffer> readImageFile(const std::string& path, Image::Impl::FileStamp* stamp = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logError("cannot open image %s: %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    ByteBuffer bytes;  // every byte kept is read into it
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        if (stamp)
            *stamp = stampOf(info);
        // One byte more than the file: its end shows without growing the buffer.
        if (info.st_size > 0 && info.st_size <= (1 << 30))
            bytes.resize(static_cast<size_t>(info.st_size) + 1);
    }
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(std::max<size_t>(bytes.size() * 2, 65536));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            logError("cannot read image %s: %s", path.c_str(), std::strerror(error));
            return std::nullopt;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

// The file's first bytes.size() bytes and its stamp; false (nothing logged) when it cannot be
// opened or is shorter.
bool readFileStart(const std::string& path, ByteBuffer& bytes, Image::Impl::FileStamp* stamp) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok)
        *stamp = stampOf(info);
    size_t filled = 0;
    while (ok && filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        ok = got > 0;
        filled += ok ? static_cast<size_t>(got) : 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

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
    return reduced_[std::min<size_t>(static_cast<size_t>(level), reduced_.size()) - 1];
}

std::optional<Image> Image::decode(std::span<const uint8_t> bytes, double scale) {
    return decodeFitting(bytes, {}, scale);
}

std::optional<Image> Image::decodeFitting(std::span<const uint8_t> bytes, DecodeTarget wanted, double scale) {
    scale = usableScale(scale);
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        return decodePNG(bytes, scale, wanted);
    }
    if (isJPEG(bytes)) {
        return decodeJPEG(bytes, scale, wanted);
    }
    logError("image refused: neither PNG nor JPEG (%zu bytes)", bytes.size());
    return std::nullopt;
}

std::optional<Image> Image::load(const std::string& path, double scale) {
    return loadFitting(path, {}, scale);
}

std::optional<Image> Image::loadFitting(const std::string& path, DecodeTarget wanted, double scale) {
    ReadingFile reading(path);
    std::optional<ByteBuffer> bytes = readImageFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeFitting(*bytes, wanted, scale);
}

namespace {

// ---- Scaled copies kept on disk -----------------------------------------------------------------

struct ScaledCopyFolder {
    std::mutex mutex;
    std::filesystem::path path;
    bool failed = false;  // one line for a folder that cannot be written, not one per picture
};

ScaledCopyFolder& scaledCopyFolder() {
    static ScaledCopyFolder folder;
    return folder;
}

// A kept copy: this header, then the pixels as Impl holds them (premultiplied ARGB32 in the
// machine's order, rows packed). The copies belong to this machine's data folder.
struct ScaledCopyHeader {
    char magic[8];
    uint64_t device, inode, size;
    int64_t modifiedNs;
    int32_t sourceWidth, sourceHeight, width, height;
};
constexpr char kScaledCopyMagic[8] = {'V', 'L', 'S', 'C', 'A', 'L', 'E', '1'};

ScaledCopyHeader scaledCopyHeader(const Image::Impl& source, int width, int height) {
    ScaledCopyHeader header{};
    std::memcpy(header.magic, kScaledCopyMagic, sizeof header.magic);
    header.device = source.sourceStamp_.device;
    header.inode = source.sourceStamp_.inode;
    header.size = source.sourceStamp_.size;
    header.modifiedNs = source.sourceStamp_.modifiedNs;
    header.sourceWidth = source.width;
    header.sourceHeight = source.height;
    header.width = width;
    header.height = height;
    return header;
}

// Where a picture's copy is kept (one size per picture, the last kept); empty when none is kept
// (no folder, or a picture not loaded from a file). The name hashes the path: a file at another
// path is another picture.
std::filesystem::path scaledCopyPath(const Image::Impl& source) {
    if (source.sourcePath_.empty() || !source.sourceStamp_.exists)
        return {};
    auto& folder = scaledCopyFolder();
    std::lock_guard lock(folder.mutex);
    if (folder.path.empty())
        return {};
    char name[64];
    std::snprintf(
        name, sizeof name, "%016llx.px",
        static_cast<unsigned long long>(XXH3_64bits(source.sourcePath_.data(), source.sourcePath_.size())));
    return folder.path / name;
}

// The picture's copy at the size, when one is kept that matches it; null otherwise.
std::shared_ptr<const Image::Impl> readScaledCopy(const Image::Impl& source, int width, int height) {
    const auto path = scaledCopyPath(source);
    if (path.empty())
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
    struct stat info {};
    ScaledCopyHeader header{};
    const ScaledCopyHeader wanted = scaledCopyHeader(source, width, height);
    auto impl = std::make_shared<Image::Impl>();
    // Anything but a copy of this file as read, at this size, whole, is made again.
    bool whole = ::fstat(fd, &info) == 0 &&
                 static_cast<uint64_t>(info.st_size) == sizeof header + pixelBytes &&
                 ::read(fd, &header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
                 std::memcmp(&header, &wanted, sizeof header) == 0;
    if (whole) {
        impl->pixels.resize(static_cast<size_t>(width) * height);  // every value read below
        auto* out = reinterpret_cast<char*>(impl->pixels.data());
        size_t filled = 0;
        while (whole && filled < pixelBytes) {
            const ssize_t got = ::read(fd, out + filled, pixelBytes - filled);
            if (got < 0 && errno == EINTR)
                continue;
            whole = got > 0;
            filled += got > 0 ? static_cast<size_t>(got) : 0;
        }
    }
    ::close(fd);
    if (!whole)
        return nullptr;
    impl->width = width;
    impl->height = height;
    impl->scale = source.scale;
    return impl;
}

// Keeps a copy the launch's first frame needed for the next launch, written atomically (a copy
// cut short is never read as whole) on a later turn of the main run loop, so that frame does not
// wait for the disk. Copies made later (a window dragged through many sizes) are not written.
void writeScaledCopy(const Image::Impl& source, const std::shared_ptr<const Image::Impl>& copy) {
    if (Launch::firstFrameWasShown())
        return;
    auto path = scaledCopyPath(source);
    if (path.empty())
        return;
    const ScaledCopyHeader header = scaledCopyHeader(source, copy->width, copy->height);
    RunLoop::main().dispatchAsync([path = std::move(path), header, copy] {
        std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(reinterpret_cast<const char*>(copy->pixels.data()), copy->pixels.size() * 4);
        std::string error;
        if (platform::writeFileAtomically(path, std::string_view(bytes), &error))
            return;
        auto& folder = scaledCopyFolder();
        std::lock_guard lock(folder.mutex);
        if (!folder.failed)
            logError("scaled pictures are not kept: %s", error.c_str());
        folder.failed = true;
    });
}

}  // namespace

void Image::setScaledCopyFolder(const std::string& folder) {
    auto& kept = scaledCopyFolder();
    std::lock_guard lock(kept.mutex);
    kept.path = folder;
    kept.failed = false;
}

const PixelBuffer& Image::Impl::decodeDeferred() const {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (decoded_.load(std::memory_order_relaxed))
        return pixels;
    ReadingFile reading(deferredPath_);
    std::optional<ByteBuffer> bytes;
    if (!deferredBytes_.empty()) {
        // The bytes read at load: a file replaced since (an upgrade of the bundle) does not mix
        // into the pictures already looked up.
        bytes = std::move(deferredBytes_);
        deferredBytes_ = {};
    } else if (bytesPending_) {
        // Read at first use: the file as it is now.
        bytesPending_ = false;
        bytes = readImageFile(deferredPath_, &deferredStamp_);
        if (!bytes)
            deferredStamp_ = stampOf(deferredPath_);
    } else {
        // A failure before: tried again once the file has changed (put back, rewritten).
        const FileStamp now = stampOf(deferredPath_);
        if (now == deferredStamp_)
            return blank_;
        deferredStamp_ = now;
        if (now.exists)
            bytes = readImageFile(deferredPath_, &deferredStamp_);
    }
    int width = 0, height = 0;
    PixelBuffer decoded;
    char message[JMSG_LENGTH_MAX] = {};
    const bool jpeg = bytes && isJPEG(*bytes);
    const bool read =
        bytes && (jpeg ? decodeJPEGPixels(bytes->data(), bytes->size(), {}, decoded, width, height, message)
                       : decodePNGPixels(*bytes, width, height, decoded));
    if (jpeg && !read)
        logError("JPEG refused: %s", message);
    if (read) {
        if (width == this->width && height == this->height) {
            pixels = std::move(decoded);
            decoded_.store(true, std::memory_order_release);
            deferredPath_.clear();
            deferredPath_.shrink_to_fit();
            return pixels;
        }
        logError("picture is now %d x %d pixels, not the %d x %d it had when loaded", width, height,
                 this->width, this->height);
    } else if (!bytes && !deferredStamp_.exists) {
        logError("picture of %d x %d pixels is gone", this->width, this->height);
    }
    // Transparent meanwhile, rather than stop; the reason (the decoder's or the file's) is logged.
    if (blank_.empty())
        blank_.assign(static_cast<size_t>(this->width) * this->height, 0);
    return blank_;
}

std::optional<Image> Image::loadDeferred(const std::string& path, double scale, ReadBytes when) {
    ReadingFile reading(path);
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Impl::FileStamp stamp;
    int64_t width = 0, height = 0;
    if (when == ReadBytes::AtFirstUse) {
        // A PNG's size is in its first 33 bytes; anything else is read whole now.
        ByteBuffer head(33);
        if (readFileStart(path, head, &stamp) && std::memcmp(head.data(), kPngSignature, 8) == 0 &&
            pngHeaderSize(head, width, height)) {
            if (!acceptableDecodeSize(width, height)) {
                logError("PNG refused: %lld x %lld pixels is too large", static_cast<long long>(width),
                         static_cast<long long>(height));
                return std::nullopt;
            }
            auto impl = std::make_shared<Impl>();
            impl->sourcePath_ = path;
            impl->sourceStamp_ = stamp;
            impl->width = static_cast<int>(width);
            impl->height = static_cast<int>(height);
            impl->scale = usableScale(scale);
            impl->deferredPath_ = path;
            impl->deferredStamp_ = stamp;
            impl->bytesPending_ = true;
            impl->deferred_ = true;
            return Image(std::move(impl));
        }
    }
    std::optional<ByteBuffer> bytes = readImageFile(path, &stamp);
    if (!bytes)
        return std::nullopt;
    const bool png = bytes->size() >= 8 && std::memcmp(bytes->data(), kPngSignature, 8) == 0 &&
                     pngHeaderSize(*bytes, width, height);
    if (!png && isJPEG(*bytes)) {
        char message[JMSG_LENGTH_MAX] = {};
        if (!jpegHeaderSize(*bytes, width, height, message)) {
            logError("JPEG refused: %s", message);
            return std::nullopt;
        }
    } else if (!png) {
        return decodeFitting(*bytes, {}, scale);
    }
    if (!acceptableSize(width, height) || !acceptableDecodeSize(width, height)) {
        logError("%s refused: %lld x %lld pixels is too large", png ? "PNG" : "JPEG",
                 static_cast<long long>(width), static_cast<long long>(height));
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->sourcePath_ = path;
    impl->sourceStamp_ = stamp;
    impl->width = static_cast<int>(width);
    impl->height = static_cast<int>(height);
    impl->scale = usableScale(scale);
    impl->deferredPath_ = path;
    impl->deferredBytes_ = std::move(*bytes);
    impl->deferredStamp_ = stamp;
    impl->deferred_ = true;
    return Image(std::move(impl));
}

std::optional<Image> Image::fromARGB32(int width, int height, const uint32_t* pixels, int stride,
                                       double scale) {
    if (!acceptableSize(width, height) || pixels == nullptr) {
        return std::nullopt;
    }
    if (stride == 0) {
        stride = width * 4;
    }
    if (stride < width * 4) {
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = usableScale(scale);
    impl->pixels.resize(static_cast<size_t>(width) * height);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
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
    if (!impl_ || !acceptableSize(width, height)) {
        return {};
    }
    if (auto shared = impl_->scaledCopy(width, height))
        return Image(std::move(shared));
    // A copy kept on disk spares the decode as well as the scaling.
    if (auto kept = readScaledCopy(*impl_, width, height)) {
        impl_->keepScaledCopy(kept);
        return Image(std::move(kept));
    }
    if (impl_->undecodable()) {
        return {};
    }
    auto impl = std::make_shared<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = impl_->scale;
    impl->pixels.assign(static_cast<size_t>(width) * height, 0);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(impl->pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(impl_->px().data())), CAIRO_FORMAT_ARGB32,
        impl_->width, impl_->height, impl_->width * 4);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, static_cast<double>(width) / impl_->width, static_cast<double>(height) / impl_->height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    impl_->keepScaledCopy(impl);
    writeScaledCopy(*impl_, impl);
    return Image(std::move(impl));
}

Image Image::withScale(double scale) const {
    if (!impl_ || impl_->undecodable()) {
        return {};
    }
    auto impl = std::make_shared<Impl>();
    impl->width = impl_->width;
    impl->height = impl_->height;
    impl->scale = usableScale(scale);
    impl->pixels = impl_->px();
    return Image(std::move(impl));
}

uint64_t Image::contentHash() const {
    if (!impl_) {
        return 0;
    }
    const uint64_t seed = (static_cast<uint64_t>(impl_->width) << 32) | static_cast<uint32_t>(impl_->height);
    return XXH3_64bits_withSeed(impl_->px().data(), impl_->px().size() * sizeof(uint32_t), seed);
}

std::vector<uint8_t> Image::encodePNG() const {
    if (!impl_) {
        return {};
    }
    const PixelBuffer& pixels = impl_->px();
    ByteBuffer bgra(pixels.size() * 4);  // every byte written below
    for (size_t i = 0; i < pixels.size(); ++i) {
        unpremultiplyToBGRA(pixels[i], &bgra[i * 4]);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(impl_->width);
    png.height = static_cast<png_uint_32>(impl_->height);
    png.format = PNG_FORMAT_BGRA;
    // One pass into a buffer of the largest size the encoding can take (left uncleared: only
    // the bytes written are kept); asking for the size first would compress everything twice.
    ByteBuffer encoded(PNG_IMAGE_PNG_SIZE_MAX(png));
    png_alloc_size_t size = encoded.size();
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, bgra.data(), 0, nullptr)) {
        logError("PNG encoding failed: %s", png.message);
        return {};
    }
    return std::vector<uint8_t>(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<uint8_t> Image::encodeJPEG(double quality) const {
    if (!impl_) {
        return {};
    }
    const int q =
        std::isfinite(quality) ? static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)) : 90;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    std::vector<uint8_t> out;
    if (encodeJPEGRows(*impl_, std::max(1, q), buffer, size, message)) {
        out.assign(buffer, buffer + size);
    } else {
        logError("JPEG encoding failed: %s", message);
    }
    std::free(buffer);
    return out;
}

bool Image::writePNG(const std::string& path) const {
    return writeFileAtomically(path, encodePNG());
}

bool Image::writeJPEG(const std::string& path, double quality) const {
    return writeFileAtomically(path, encodeJPEG(quality));
}

}  // namespace platform
