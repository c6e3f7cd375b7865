/*
 * Turns the bytes of a picture file into pixels on the heap, with a size, a pixel format and, for
 * some containers, a table of mipmap levels. The file loaders read the bytes and pass them to
 * initWithImageData, which unwraps a CCZ or gzip layer; decode then picks a decoder by the leading
 * bytes. PNG, JPEG, TIFF and TGA give one picture, while the PVR path and the block-compressed
 * path can also fill the level table. Sizes from the file are checked before they are used to
 * allocate or index. The object owns its pixels through data_ or, when levels were decoded
 * separately, through unpackedLevels_, and resetData releases whichever applies.
 */
#include "engine/renderer/Image.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// jpeglib.h needs the stdio types declared before it.
#include <jpeglib.h>

#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/TgaImage.h"
#include "engine/core/ZipUtils.h"
#include "engine/renderer/TextureDecoders.h"
#include "platform/foundation/PngReading.h"

namespace engine {

// Turns a seek request into an absolute position, or -1 when it falls outside the buffer. The
// position just past the last byte is allowed: with size 100, SEEK_END and offset 0 give 100,
// while SEEK_CUR with offset -50 from position 40 gives -10 and so returns -1.
std::int64_t memorySeekPosition(std::uint64_t size, std::uint64_t current, std::int64_t offset, int whence) {
    std::int64_t position;
    switch (whence) {
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            position = static_cast<std::int64_t>(current) + offset;
            break;
        case SEEK_END:
            position = static_cast<std::int64_t>(size) + offset;
            break;
        default:
            return -1;
    }
    // The sign is tested first, because a negative position cast to unsigned would become a huge
    // number.
    if (position < 0 || static_cast<std::uint64_t>(position) > size) {
        return -1;
    }
    return position;
}

namespace {

// Guards gDeviceSupport, which is copied as a whole under the lock so a reader never sees a
// half-written set. The PVR flag is a single atomic and needs no lock.
std::mutex gSettingsMutex;
Image::DeviceSupport gDeviceSupport;
std::atomic<bool> gPvrv2Premultiplied{false};

// Builds the number byte by byte, so it works at unaligned addresses and on hosts of either byte
// order: 34 01 00 00 gives 0x134. The caller must have checked that four bytes are there.
std::uint32_t fileLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t fileLE64(const unsigned char* p) {
    return std::uint64_t(fileLE32(p)) | (std::uint64_t(fileLE32(p + 4)) << 32);
}

// Takes 64 bits so that an unsigned 32-bit side from a file arrives as the large positive number
// it is, and not as a negative one.
bool sideOk(std::int64_t side) {
    return side > 0 && side <= Image::kMaxSide;
}

// --- PNG ----------------------------------------------------------------------------------

struct PngSource {
    // A cursor over the caller's bytes, which it does not own. The offset never passes size, so
    // size - offset cannot wrap.
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding offset and length, a sum that could overflow.
    // png_error does not return, so the copy below runs only when all the bytes are present.
    if (source == nullptr || length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng requires that its error function never returns. The jump lands at the setjmp in
// decodePng, and the message is dropped.
[[noreturn]] void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Output of decodePng. After success the caller owns pixels and must free them; rows is only a
// working table and is null again by then.
struct PngResult {
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    int colorType = -1;
};

// Everything between setjmp and a long jump lives in `result` (reached through a pointer), so
// nothing here needs to be volatile.
bool decodePng(const unsigned char* data, std::size_t length, PngResult* result) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        // No jump target exists yet at this point, so this failure is cleaned up by hand.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, length, 0};
    // Every libpng error raised below comes back here, at whatever stage. Buffers not yet
    // allocated are still null, which free accepts, so one cleanup serves all stages.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(result->rows);
        std::free(result->pixels);
        result->rows = nullptr;
        result->pixels = nullptr;
        return false;
    }
    // The application's PNG rule: sides, chunks skipped, and the pixels and bytes of rows a file
    // may ask to be inflated and expanded, whatever its size.
    platform::limitPngReading(png);
    // The limits are set before png_read_info because that call already parses chunks from the
    // file.
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    // png_read_info stops before the pixel data, so a refused picture costs no inflating and no
    // pixel buffer.
    if (const char* refusal = platform::pngReadRefusal(platform::pngHeaderOf(png, info))) {
        engineLog("PNG of %u x %u pixels refused: it %s", png_get_image_width(png, info),
                  png_get_image_height(png, info), refusal);
        png_error(png, refusal);
    }
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    // The steps from here to the row update bring the file to 8 bits per channel in gray, gray
    // with alpha, RGB or RGBA. A 4-bit palette picture 10 pixels wide with a tRNS chunk, for
    // example, comes out as RGBA with 40 bytes per row.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    // bitDepth is still the depth stored in the file. For 16-bit channels the high byte is kept
    // and the low byte dropped.
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Applies the transformations to info. Colour type and row size are read only after this,
    // since before it they describe the file's own layout and the buffer would get the wrong size.
    png_read_update_info(png, info);
    result->width = png_get_image_width(png, info);
    result->height = png_get_image_height(png, info);
    result->colorType = png_get_color_type(png, info);
    result->rowBytes = png_get_rowbytes(png, info);
    // Widened to 64 bits before multiplying, so the limit is compared with the true size. A row
    // with fewer bytes than pixels is refused too, as each output pixel takes at least one byte.
    const std::uint64_t total = std::uint64_t(result->rowBytes) * result->height;
    if (!sideOk(result->width) || !sideOk(result->height) || total > std::uint64_t(Image::kMaxDecodedBytes) ||
        result->rowBytes < result->width) {
        png_error(png, "image too large");
    }
    result->pixels = static_cast<unsigned char*>(std::malloc(total));
    result->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * result->height));
    // If just one of the two allocations worked, the jump to the cleanup above frees it.
    if (result->pixels == nullptr || result->rows == nullptr) {
        png_error(png, "out of memory");
    }
    // libpng writes through a table of row pointers. Pointing them into one block, rowBytes apart,
    // leaves the picture contiguous with its top row first.
    for (std::uint32_t y = 0; y < result->height; ++y) {
        result->rows[y] = result->pixels + std::uint64_t(y) * result->rowBytes;
    }
    png_read_image(png, result->rows);
    // Reads the chunks after the pixels. An error here still jumps to the cleanup, so the picture
    // is refused although its rows were already read.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(result->rows);
    result->rows = nullptr;
    return true;
}

// --- JPEG ---------------------------------------------------------------------------------

struct JpegErrorManager {
    // Has to stay the first member: libjpeg only knows the address of pub, and jpegErrorExit casts
    // that address back to the whole structure to reach the jump buffer.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. Like it, this must not return, so it
// jumps to the setjmp in decodeJpeg.
void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void jpegSilent(j_common_ptr) {}

// Output of decodeJpeg. After success the caller owns pixels, which hold height rows of width *
// components bytes with no padding.
struct JpegResult {
    unsigned char* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
};

bool decodeJpeg(const unsigned char* data, std::size_t length, JpegResult* result) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    error.pub.output_message = jpegSilent;
    // Armed before the decompressor is created, since creation can already raise an error. The
    // pixel pointer lives in result, outside this frame, so its value survives the jump and can be
    // freed here.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(result->pixels);
        result->pixels = nullptr;
        return false;
    }
    // The macro passes the installed header's own version and structure size.
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    // Checked from the header alone, at the largest output of 3 bytes per pixel, before
    // jpeg_start_decompress allocates its working memory.
    if (!sideOk(cinfo.image_width) || !sideOk(cinfo.image_height) ||
        std::uint64_t(cinfo.image_width) * cinfo.image_height * 3 > std::uint64_t(Image::kMaxDecodedBytes)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Gray files stay at one component and everything else is asked for as RGB. libjpeg has no
    // conversion from CMYK to RGB, so such files end in the error jump.
    cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    result->width = cinfo.output_width;
    result->height = cinfo.output_height;
    result->components = cinfo.output_components;
    const std::uint64_t rowBytes = std::uint64_t(result->width) * result->components;
    const std::uint64_t total = rowBytes * result->height;
    // The same limits again, now with the output size and component count libjpeg settled on,
    // because these determine the allocation.
    if (!sideOk(result->width) || !sideOk(result->height) || total > std::uint64_t(Image::kMaxDecodedBytes)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    result->pixels = static_cast<unsigned char*>(std::malloc(total));
    if (result->pixels == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // libjpeg advances output_scanline itself, so the row address follows from it. For a
        // 5-pixel RGB picture, row 2 starts at byte 2 * 15 = 30.
        JSAMPROW row = result->pixels + cinfo.output_scanline * rowBytes;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            break;
        }
    }
    // The object is thrown away after the last row, so the separate finishing step, which would
    // read on to the end of the file, is not needed.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// --- TIFF ---------------------------------------------------------------------------------

struct TiffSource {
    // The same kind of cursor as PngSource, with 64-bit positions as libtiff uses them. It borrows
    // the bytes and has to outlive the TIFF handle.
    const unsigned char* data;
    std::uint64_t size;
    std::uint64_t offset;
};

// Gives a short count near the end and 0 at the end, leaving it to libtiff to notice that it got
// less than it asked for. With 10 bytes left, a request for 16 returns 10.
tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    if (size <= 0 || source->offset >= source->size) {
        return 0;
    }
    const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(size), source->size - source->offset);
    std::memcpy(buffer, source->data + source->offset, count);
    source->offset += count;
    return static_cast<tsize_t>(count);
}

// The handle is opened for reading only, but libtiff still takes a write callback.
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) {
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    // toff_t is unsigned, so a backward seek arrives as a wrapped large number; the cast to a
    // signed type restores it.
    const std::int64_t position =
        memorySeekPosition(source->size, source->offset, static_cast<std::int64_t>(offset), whence);
    // A refused seek leaves the offset where it was.
    if (position < 0) {
        return static_cast<toff_t>(-1);
    }
    source->offset = static_cast<std::uint64_t>(position);
    return source->offset;
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}

// Returning 0 tells libtiff that the data cannot be mapped, so it goes through tiffRead and
// tiffSeek.
int tiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffSilent(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: nothing reaches the process-wide handlers
}

}  // namespace

// The PVR decoders take one copy at their start, so a change made during such a decode affects
// only later ones.
void Image::setDeviceSupport(const DeviceSupport& support) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gDeviceSupport = support;
}

Image::DeviceSupport Image::deviceSupport() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return gDeviceSupport;
}

// Read only when a version 2 PVR is decoded; version 3 files carry the information in their own
// flags.
void Image::setPvrv2HasAlphaPremultiplied(bool flag) {
    gPvrv2Premultiplied = flag;
}

Image::Image() = default;

Image::~Image() {
    resetData();
}

// Frees the pixels and returns the object to holding none. The size, render format, file type and
// path keep their values, so a null data_ is what tells that there is no picture.
void Image::resetData() {
    // When unpacked_ is set, data_ is the same pointer as unpackedLevels_[0]. Freeing both would
    // release that block twice, hence the two separate branches.
    if (unpacked_) {
        for (unsigned char* level : unpackedLevels_) {
            std::free(level);
        }
        unpackedLevels_.clear();
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    dataLen_ = 0;
    unpacked_ = false;
    numberOfMipmaps_ = 0;
    // The entries point into the memory just freed, so none may remain.
    for (MipmapInfo& level : mipmaps_) {
        level = MipmapInfo{};
    }
}

// Gives the object a fresh buffer of exactly this many bytes. The old pixels go first, even when
// the request is then refused for being zero or over the limit, so after a failure data_ is null.
// With zero set the memory starts cleared.
bool Image::allocateData(std::uint64_t bytes, bool zero) {
    resetData();
    if (bytes == 0 || bytes > std::uint64_t(kMaxDecodedBytes)) {
        return false;
    }
    data_ = static_cast<unsigned char*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (data_ == nullptr) {
        return false;
    }
    dataLen_ = static_cast<std::int64_t>(bytes);
    return true;
}

namespace {
// One line naming the file, for every reason a picture file gives nothing to draw (a menu sheet
// that fails would otherwise leave its panels and buttons out without a word).
bool refuseFile(const std::string& path, const char* why) {
    engineLog("image %s: %s", printableName(path).c_str(), why);
    return false;
}
}  // namespace

// Loads through the engine's file layer, which resolves the name to a full path. Each failure is
// logged with its reason, and filePath_ stays changed even when loading fails.
bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return refuseFile(path, "no file layer to read it");
    }
    filePath_ = files->fullPathForFilename(path);
    if (filePath_.empty()) {
        return refuseFile(path, "not found");
    }
    Data data = files->getDataFromFile(filePath_);
    if (data.isNull()) {
        return refuseFile(filePath_, "cannot be read");
    }
    // The decoders copy or convert what they keep, so the file bytes may go away when this
    // returns.
    if (!initWithImageData(data.getBytes(), data.getSize())) {
        return refuseFile(filePath_, "cannot be decoded");
    }
    return true;
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath) {
    filePath_ = fullPath;
    // Read directly: no search-path lookup and no shared cache, so any thread may call this.
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (file == nullptr) {
        return refuseFile(fullPath, "cannot be opened");
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the chunk is added, so the vector never grows past the limit however long
        // the file turns out to be.
        if (bytes.size() + got > std::size_t(kMaxDecodedBytes)) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge || bytes.empty()) {
        // A read error takes precedence over size, and size over emptiness, so a read that failed
        // on its first chunk is not reported as an empty file.
        return refuseFile(fullPath, failed ? "cannot be read" : tooLarge ? "is too large" : "is empty");
    }
    if (!initWithImageData(bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
        return refuseFile(fullPath, "cannot be decoded");
    }
    return true;
}

// Removes at most one compression layer and decodes the result. Contents that are themselves
// compressed are not unwrapped again; they go on to format detection as they are.
bool Image::initWithImageData(const unsigned char* data, std::int64_t length) {
    if (data == nullptr || length <= 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(length);
    unsigned char* unpacked = nullptr;
    std::size_t unpackedLength = 0;
    if (ZipUtils::isCCZBuffer(data, size)) {
        // The container is deciphered in place, so work on a copy of the caller's bytes.
        std::vector<unsigned char> copy(data, data + size);
        const int n = ZipUtils::inflateCCZBuffer(copy.data(), copy.size(), &unpacked);
        // The output is freed on failure as well, since the call may have set it before giving up.
        if (n <= 0 || unpacked == nullptr) {
            std::free(unpacked);
            return false;
        }
        unpackedLength = static_cast<std::size_t>(n);
    } else if (ZipUtils::isGZipBuffer(data, size)) {
        unpackedLength = ZipUtils::inflateMemory(data, size, &unpacked);
        if (unpackedLength == 0 || unpacked == nullptr) {
            std::free(unpacked);
            return false;
        }
    }
    const bool ok = unpacked ? decode(unpacked, unpackedLength) : decode(data, size);
    // Released only after decode has finished reading it. When the input had no container this is
    // null and free does nothing.
    std::free(unpacked);
    return ok;
}

// Recognises a format by its signature alone. Each length test comes before the bytes it covers
// are read. Data matching nothing gives UNKNOWN, which decode then tries as TGA, a format without
// a leading signature.
Image::Format Image::detectFormat(const unsigned char* data, std::size_t length) {
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (length > 8 && std::memcmp(data, kPng, 8) == 0) {
        return Format::PNG;
    }
    if (length > 4 && data[0] == 0xFF && data[1] == 0xD8) {
        return Format::JPG;
    }
    // TIFF files come in two byte orders, so the number 42 after the order mark is either 2A 00 or
    // 00 2A.
    if (length > 4 && ((std::memcmp(data, "II", 2) == 0 && data[2] == 0x2A && data[3] == 0) ||
                       (std::memcmp(data, "MM", 2) == 0 && data[2] == 0 && data[3] == 0x2A))) {
        return Format::TIFF;
    }
    if (length > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return Format::WEBP;
    }
    // Version 2 has its tag at byte 44 and version 3 its number at byte 0. The 52-byte minimum
    // covers both, and initWithPVRData depends on it.
    if (length >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || fileLE32(data) == 0x03525650)) {
        return Format::PVR;
    }
    if (length >= kPkmHeaderSize && isValidPkmHeader(data)) {
        return Format::ETC;
    }
    if (length >= 3 && std::memcmp(data, "DDS", 3) == 0) {
        return Format::S3TC;
    }
    if (length >= 4 && std::memcmp(data + 1, "KTX", 3) == 0) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

// fileType_ is set before decoding, so it names the detected format even when the decoder then
// fails.
bool Image::decode(const unsigned char* data, std::size_t length) {
    fileType_ = detectFormat(data, length);
    switch (fileType_) {
        case Format::PNG:
            return initWithPngData(data, length);
        case Format::JPG:
            return initWithJpgData(data, length);
        case Format::TIFF:
            return initWithTiffData(data, length);
        case Format::WEBP:
            return false;  // no WebP decoder
        case Format::PVR:
            return initWithPVRData(data, length);
        case Format::ETC:
            return initWithETCData(data, length);
        case Format::S3TC:
            return initWithS3TCData(data, length);
        case Format::ATITC:
            return initWithATITCData(data, length);
        default:
            return initWithTGAData(data, length);
    }
}

bool Image::initWithPngData(const unsigned char* data, std::size_t length) {
    PngResult result;
    if (!decodePng(data, length, &result)) {
        return false;
    }
    // decodePng expands palettes, so a palette picture arrives here as RGB or RGBA and needs no
    // case of its own.
    switch (result.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            renderFormat_ = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_RGB:
            renderFormat_ = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            renderFormat_ = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            renderFormat_ = PixelFormat::RGBA8888;
            break;
        default:
            renderFormat_ = PixelFormat::NONE;
            break;
    }
    // The old pixels are dropped only now, so a PNG that fails to decode leaves them in place.
    // data_ then takes over the malloc'ed block, which resetData later frees.
    resetData();
    data_ = result.pixels;
    dataLen_ = static_cast<std::int64_t>(result.rowBytes * result.height);
    width_ = static_cast<int>(result.width);
    height_ = static_cast<int>(result.height);
    // Only RGBA is multiplied. Gray with alpha keeps its straight alpha, and the flag says so.
    if (renderFormat_ == PixelFormat::RGBA8888) {
        premultipliedAlpha();
    } else {
        hasPremultipliedAlpha_ = false;
    }
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, std::size_t length) {
    JpegResult result;
    if (!decodeJpeg(data, length, &result)) {
        return false;
    }
    // As with PNG, the previous picture is released only once the new one is complete, and the
    // block changes owner without a copy.
    resetData();
    data_ = result.pixels;
    width_ = static_cast<int>(result.width);
    height_ = static_cast<int>(result.height);
    dataLen_ = std::int64_t(result.width) * result.height * result.components;
    // decodeJpeg asks for gray or RGB only, so a component count other than 1 means 3.
    renderFormat_ = result.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
    hasPremultipliedAlpha_ = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, std::size_t length) {
    // Lives on this stack frame, which is enough because the handle is closed before the function
    // returns.
    TiffSource source{data, length, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return false;
    }
    // Handlers set through the options apply to this handle alone, so other users of libtiff in
    // the process keep theirs.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffSilent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffSilent, nullptr);
    // Counts and sizes in a TIFF come from the file; this caps what libtiff may allocate at once
    // because of them.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecodedBytes));
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    // libtiff copies the options when it opens, so they can go at once, whether the open worked or
    // not.
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) {
        return false;
    }
    // A file without one of these tags leaves the zero in place, which sideOk then refuses.
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    const std::uint64_t bytes = std::uint64_t(w) * h * 4;
    // The sides are tested first, so the byte count is used only when both are in range. The
    // buffer starts cleared because the final 0 passed to the read lets libtiff carry on after a
    // read error, and pixels it could not fill then stay zero.
    bool ok = sideOk(w) && sideOk(h) && allocateData(bytes, true);
    // A raster that cannot be read is a failed decode, not a success with undefined pixels.
    if (ok && !TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<std::uint32_t*>(data_),
                                         ORIENTATION_TOPLEFT, 0)) {
        resetData();
        ok = false;
    }
    TIFFClose(tif);
    if (!ok) {
        return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    renderFormat_ = PixelFormat::RGBA8888;
    // libtiff's RGBA raster comes with the colours already multiplied by alpha, so
    // premultipliedAlpha must not run on it.
    hasPremultipliedAlpha_ = true;
    return true;
}

namespace {

// A PVR format as the device takes it: PVRTC without support becomes RGBA8888, ETC RGB888.
PixelFormat adjustForDevice(PixelFormat format, const Image::DeviceSupport& device) {
    switch (format) {
        case PixelFormat::PVRTC2:
        case PixelFormat::PVRTC2A:
        case PixelFormat::PVRTC4:
        case PixelFormat::PVRTC4A:
            return device.pvrtc ? format : PixelFormat::RGBA8888;
        case PixelFormat::ETC:
            return device.etc ? format : PixelFormat::RGB888;
        default:
            return format;
    }
}

bool isPvrtc(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}

bool isPowerOfTwo(std::uint32_t v) {
    // v & (v - 1) clears the lowest set bit, so a power of two leaves nothing: 8 & 7 is 0, while
    // 12 & 11 is 8. Zero would pass that test and is excluded separately.
    return v != 0 && (v & (v - 1)) == 0;
}

}  // namespace

bool Image::initWithPVRData(const unsigned char* data, std::size_t length) {
    // Reads bytes 44 to 47 without a length test of its own, relying on detectFormat having
    // required 52 bytes.
    return std::memcmp(data + 44, "PVR!", 4) == 0 ? initWithPVRv2Data(data, length)
                                                  : initWithPVRv3Data(data, length);
}

bool Image::initWithPVRv2Data(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kHeader = 52;
    if (length < kHeader || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // One copy is used for the whole decode, so the format checks and the level layout agree on
    // what the device can do.
    const DeviceSupport device = deviceSupport();
    hasPremultipliedAlpha_ = gPvrv2Premultiplied.load();
    const std::uint32_t height = fileLE32(data + 4);
    const std::uint32_t width = fileLE32(data + 8);
    // Only the low byte selects the pixel format; the other bits of this field are ignored.
    const std::uint32_t pixelType = fileLE32(data + 16) & 0xFF;
    const std::uint32_t declaredLength = fileLE32(data + 20);
    if (!sideOk(width) || !sideOk(height)) {
        return false;
    }
    // Applies to the top level only. Halving a power of two gives a power of two again, down to 1.
    if (!device.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return false;
    }
    PixelFormat source;
    switch (pixelType) {
        case 0x10:
            source = PixelFormat::RGBA4444;
            break;
        case 0x11:
            source = PixelFormat::RGB5A1;
            break;
        case 0x12:
            source = PixelFormat::RGBA8888;
            break;
        case 0x13:
            source = PixelFormat::RGB565;
            break;
        case 0x15:
            source = PixelFormat::RGB888;
            break;
        case 0x16:
            source = PixelFormat::I8;
            break;
        case 0x17:
            source = PixelFormat::AI88;
            break;
        case 0x18:
            source = PixelFormat::PVRTC2A;
            break;
        case 0x19:
            source = PixelFormat::PVRTC4A;
            break;
        case 0x1A:
            source = PixelFormat::BGRA8888;
            break;
        case 0x1B:
            source = PixelFormat::A8;
            break;
        default:
            return false;
    }
    // BGRA data is not converted here, so without device support the file is refused.
    if (source == PixelFormat::BGRA8888 && !device.bgra8888) {
        return false;
    }
    // The header's data length never reaches past the real end of the file.
    const std::uint64_t payloadLength = std::min<std::uint64_t>(declaredLength, length - kHeader);
    // No level count is taken from this header. Levels are read until the payload runs out, so
    // kMaxLevels is passed only to fill the parameter.
    return layOutPvrLevels(data + kHeader, payloadLength, source, width, height, kMaxLevels, true, device);
}

bool Image::initWithPVRv3Data(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kHeader = 52;
    if (length < kHeader || fileLE32(data) != 0x03525650) {
        return false;
    }
    const DeviceSupport device = deviceSupport();
    const std::uint32_t flags = fileLE32(data + 4);
    const std::uint64_t pixelFormat = fileLE64(data + 8);
    // Height is stored before width here, as in version 2.
    const std::uint32_t height = fileLE32(data + 24);
    const std::uint32_t width = fileLE32(data + 28);
    const std::uint32_t mipmaps = fileLE32(data + 44);
    const std::uint32_t metadata = fileLE32(data + 48);
    PixelFormat source;
    switch (pixelFormat) {
        case 0:
            source = PixelFormat::PVRTC2;
            break;
        case 1:
            source = PixelFormat::PVRTC2A;
            break;
        case 2:
            source = PixelFormat::PVRTC4;
            break;
        case 3:
            source = PixelFormat::PVRTC4A;
            break;
        case 6:
            source = PixelFormat::ETC;
            break;
        case 0x0808080861726762ull:
            source = PixelFormat::BGRA8888;
            break;
        case 0x0808080861626772ull:
            source = PixelFormat::RGBA8888;
            break;
        case 0x0404040461626772ull:
            source = PixelFormat::RGBA4444;
            break;
        case 0x0105050561626772ull:
            source = PixelFormat::RGB5A1;
            break;
        case 0x0005060500626772ull:
            source = PixelFormat::RGB565;
            break;
        case 0x0008080800626772ull:
            source = PixelFormat::RGB888;
            break;
        case 0x0000000800000061ull:
            source = PixelFormat::A8;
            break;
        case 0x000000080000006Cull:
            source = PixelFormat::I8;
            break;
        case 0x000008080000616Cull:
            source = PixelFormat::AI88;
            break;
        default:
            return false;  // DXT needs S3TC support, which this platform never has
    }
    if (source == PixelFormat::BGRA8888 && !device.bgra8888) {
        return false;
    }
    // A level count of 0 is let through and raised to 1 in the call below.
    if (!sideOk(width) || !sideOk(height) || mipmaps > std::uint32_t(kMaxLevels)) {
        return false;
    }
    // Added in 64 bits, since metadata can be close to the 32-bit maximum. Passing this test also
    // keeps the subtraction for payloadLength from wrapping: with a length of 4196 and 48 bytes of
    // metadata, 4096 bytes are left.
    if (std::uint64_t(kHeader) + metadata > length) {
        return false;
    }
    hasPremultipliedAlpha_ = (flags & 2) != 0;
    const std::uint64_t payloadLength = length - kHeader - metadata;
    return layOutPvrLevels(data + kHeader + metadata, payloadLength, source, width, height,
                           std::max<std::uint32_t>(1, mipmaps), false, device);
}

// Copies the payload into data_ and walks it from the largest level down. When the device takes
// the source format, the level entries point into that copy. Otherwise each level is decoded into
// a buffer of its own and the copy is dropped at the end. With untilEnd the walk ends with the
// payload, otherwise after the given number of levels.
bool Image::layOutPvrLevels(const unsigned char* payload, std::uint64_t payloadLength, PixelFormat source,
                            std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool untilEnd,
                            const DeviceSupport& device) {
    // render is what the pixels will be after any decoding, while source still describes the
    // payload. Level sizes in the file therefore follow source, and info->bpp is used only where
    // the two are equal.
    const PixelFormat render = adjustForDevice(source, device);
    const PixelFormatInfo* info = pixelFormatInfo(render);
    if (info == nullptr || payloadLength == 0 || !allocateData(payloadLength, false)) {
        return false;
    }
    std::memcpy(data_, payload, payloadLength);
    renderFormat_ = render;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    const bool decodePvrtc = isPvrtc(source) && !device.pvrtc;
    const bool decodeEtc = source == PixelFormat::ETC && !device.etc;
    // Owns the decoded levels until they are moved to unpackedLevels_ at the end; fail has to free
    // them because resetData does not know them yet.
    std::vector<unsigned char*> decoded;
    std::uint64_t decodedTotal = 0;
    std::uint64_t offset = 0;
    int count = 0;
    std::uint32_t w = width, h = height;
    auto fail = [&]() {
        for (unsigned char* level : decoded) {
            std::free(level);
        }
        resetData();
        return false;
    };
    while (untilEnd ? offset < payloadLength : count < int(levels)) {
        if (count == kMaxLevels) {
            return fail();  // more levels than an image holds
        }
        std::uint64_t levelSize;
        if (isPvrtc(source)) {
            const bool twoBit = source == PixelFormat::PVRTC2 || source == PixelFormat::PVRTC2A;
            levelSize = pvrtcInputSize(w, h, twoBit);
        } else if (source == PixelFormat::ETC) {
            levelSize = etc1InputSize(w, h);
        } else {
            // Rounds bits up to whole bytes: 5 x 3 pixels of 16 bits give (240 + 7) / 8 = 30.
            levelSize = (std::uint64_t(w) * h * std::uint64_t(info->bpp) + 7) / 8;
        }
        // The offset never passes payloadLength, so the difference cannot wrap. With 300 bytes of
        // 32-bit pixels starting at 8 x 8, the first level takes 256, the next needs 64 of the
        // remaining 44, and the picture ends up with one level.
        if (levelSize > payloadLength - offset) {
            break;  // a truncated level is never handed on; the complete ones before it are kept
        }
        if (decodePvrtc || decodeEtc) {
            const std::uint64_t outBytes = std::uint64_t(w) * h * (decodeEtc ? 3 : 4);
            // The limit applies to the sum of all decoded levels, not to each one, and is tested
            // before the allocation.
            decodedTotal += outBytes;
            unsigned char* out = decodedTotal <= std::uint64_t(kMaxDecodedBytes)
                                     ? static_cast<unsigned char*>(std::malloc(outBytes))
                                     : nullptr;
            if (out == nullptr) {
                return fail();
            }
            // Recorded before decoding starts, so that fail also frees this buffer when the
            // decoder reports an error.
            decoded.push_back(out);
            if (decodeEtc) {
                if (decodeEtc1Image(data_ + offset, out, w, h, 3, w * 3) != 0) {
                    return fail();
                }
            } else {
                const bool twoBit = source == PixelFormat::PVRTC2 || source == PixelFormat::PVRTC2A;
                decompressPvrtc(data_ + offset, w, h, out, twoBit);
            }
            mipmaps_[count] = MipmapInfo{out, static_cast<int>(outBytes)};
        } else {
            // The entry stores its length as an int, so a larger level cannot be described.
            if (levelSize > std::uint64_t(INT32_MAX)) {
                return fail();
            }
            mipmaps_[count] = MipmapInfo{data_ + offset, static_cast<int>(levelSize)};
        }
        ++count;
        offset += levelSize;
        // Each side stops at 1 on its own: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    if (count == 0) {
        return fail();
    }
    numberOfMipmaps_ = count;
    // The level entries already point at the decoded buffers, so the compressed copy has no users
    // left. Setting unpacked_ switches resetData to freeing the list, and data_ becomes a second
    // pointer to level 0. dataLen_ then covers that level only, not the whole chain.
    if (!decoded.empty()) {
        std::free(data_);
        unpacked_ = true;
        unpackedLevels_ = std::move(decoded);
        data_ = unpackedLevels_[0];
        dataLen_ = mipmaps_[0].len;
    }
    return true;
}

bool Image::initWithETCData(const unsigned char* data, std::size_t length) {
    if (length < kPkmHeaderSize || !isValidPkmHeader(data)) {
        return false;
    }
    const std::uint32_t w = readPkmWidth(data), h = readPkmHeight(data);
    if (w == 0 || h == 0) {
        return false;
    }
    if (deviceSupport().etc) {
        return false;  // no compressed ETC upload exists
    }
    // The blocks cover the padded size; every one of them must be in the buffer.
    if (etc1InputSize(readPkmPaddedWidth(data), readPkmPaddedHeight(data)) > length - kPkmHeaderSize ||
        etc1InputSize(w, h) > length - kPkmHeaderSize) {
        return false;
    }
    // The output holds the visible size only, at 3 bytes per pixel, so the padding never reaches
    // the picture.
    if (!allocateData(std::uint64_t(w) * h * 3, false)) {
        return false;
    }
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    renderFormat_ = PixelFormat::RGB888;
    if (decodeEtc1Image(data + kPkmHeaderSize, data_, w, h, 3, w * 3) != 0) {
        resetData();
        return false;
    }
    return true;
}

// Shared by the S3TC and ATITC loaders, which differ in where the blocks start, in the size field
// before each level and in the decoder passed in. It plans all levels first, so that one
// allocation can hold them and the level pointers stay valid.
bool Image::decodeBlockLevels(const unsigned char* data, std::size_t length, std::uint64_t offset,
                              std::uint32_t sizeField, std::uint32_t width, std::uint32_t height, int levels,
                              BlockDecoder decodeBlocks, int mode) {
    // First pass: which levels are complete, and the decoded size.
    struct Level {
        std::uint64_t offset;
        std::uint32_t width, height;
    };
    Level plan[kMaxLevels];
    int count = 0;
    std::uint64_t decodedTotal = 0;
    // Runs until both sides have shifted down to 0, with a side that gets there first counted as
    // 1. A 4 x 1 picture gives 4 x 1, 2 x 1 and 1 x 1, then stops at 0 x 0, even when the header
    // announces more levels.
    for (std::uint32_t w = width, h = height; count < std::min(levels, kMaxLevels) && (w != 0 || h != 0);
         w >>= 1, h >>= 1) {
        // Skips the size field without reading it; the level's size is computed from its sides
        // instead. The position is tested before length - offset is formed, which would otherwise
        // wrap.
        offset += sizeField;
        if (offset > length) {
            break;
        }
        const std::uint32_t lw = std::max<std::uint32_t>(1, w), lh = std::max<std::uint32_t>(1, h);
        const std::uint64_t size = blockInputSize(lw, lh, mode);
        if (size > length - offset) {
            break;
        }
        plan[count++] = {offset, lw, lh};
        decodedTotal += std::uint64_t(lw) * lh * 4;
        offset += size;
    }
    // Incomplete levels at the end are left out, but without a complete first level there is no
    // picture.
    if (count == 0 || !allocateData(decodedTotal, true)) {
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    renderFormat_ = PixelFormat::RGBA8888;
    // Levels lie one after another in data_. An 8 x 8 picture with two levels takes 256 + 64 = 320
    // bytes, and level 1 starts at 256. dataLen_ covers the whole chain here.
    std::uint64_t out = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t bytes = std::uint64_t(plan[i].width) * plan[i].height * 4;
        decodeBlocks(data + plan[i].offset, data_ + out, plan[i].width, plan[i].height, mode);
        mipmaps_[i] = MipmapInfo{data_ + out, static_cast<int>(bytes)};
        out += bytes;
    }
    numberOfMipmaps_ = count;
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kHeader = 128;
    if (length < kHeader) {
        return false;
    }
    // Height comes before width in this header, the reverse of the ATITC one.
    const std::uint32_t height = fileLE32(data + 12);
    const std::uint32_t width = fileLE32(data + 16);
    const std::uint32_t mipmaps = fileLE32(data + 28);
    int mode;
    // The mode goes to both the block size calculation and the decoder, so the two have to agree
    // on its meaning.
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        mode = 1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        mode = 3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        mode = 5;
    } else {
        return false;  // an unknown FourCC is no picture at all
    }
    if (!sideOk(width) || !sideOk(height) || mipmaps > std::uint32_t(kMaxLevels)) {
        return false;
    }
    hasPremultipliedAlpha_ = false;
    // The size field is 0 because the levels follow each other directly, starting right after the
    // header.
    return decodeBlockLevels(data, length, kHeader, 0, width, height,
                             static_cast<int>(std::max<std::uint32_t>(1, mipmaps)), decodeS3tc, mode);
}

bool Image::initWithATITCData(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kHeader = 64;
    if (length < kHeader) {
        return false;
    }
    const std::uint32_t internalFormat = fileLE32(data + 28);
    const std::uint32_t width = fileLE32(data + 36);
    const std::uint32_t height = fileLE32(data + 40);
    const std::uint32_t mipmaps = fileLE32(data + 56);
    // Taken from the file unchecked at this point. It is added in 64 bits below, and
    // decodeBlockLevels stops before the first level when the sum lies past the end, which makes
    // the load fail.
    const std::uint32_t keyValueLength = fileLE32(data + 60);
    int mode;
    // Maps to the same mode numbers as the S3TC loader, since both go through blockInputSize.
    switch (internalFormat) {
        case 0x8C92:
            mode = 1;
            break;
        case 0x8C93:
            mode = 3;
            break;
        case 0x87EE:
            mode = 5;
            break;
        default:
            return false;  // not an ATC texture: nothing to decode
    }
    if (!sideOk(width) || !sideOk(height) || mipmaps > std::uint32_t(kMaxLevels)) {
        return false;
    }
    // Each level: a 4-byte size field, then its blocks.
    return decodeBlockLevels(data, length, std::uint64_t(kHeader) + keyValueLength, 4, width, height,
                             static_cast<int>(std::max<std::uint32_t>(1, mipmaps)), decodeAtitc, mode);
}

// The last resort for data without a known signature, so it has to turn down anything that does
// not load as a plausible picture.
bool Image::initWithTGAData(const unsigned char* data, std::size_t length) {
    TgaImage* tga = loadTgaFromBuffer(data, length);
    if (tga == nullptr) {
        return false;
    }
    PixelFormat format = PixelFormat::NONE;
    if (tga->status == TgaStatus::Ok && tga->width > 0 && tga->height > 0) {
        // Types 2 and 10 share the colour formats, and type 3 is taken at 8 bits only. Every other
        // combination leaves NONE and is refused below.
        if (tga->type == 2 || tga->type == 10) {
            format = tga->pixelDepth == 16   ? PixelFormat::RGB5A1
                     : tga->pixelDepth == 24 ? PixelFormat::RGB888
                     : tga->pixelDepth == 32 ? PixelFormat::RGBA8888
                                             : PixelFormat::NONE;
        } else if (tga->type == 3 && tga->pixelDepth == 8) {
            format = PixelFormat::I8;
        }
    }
    if (format == PixelFormat::NONE || tga->imageData == nullptr) {
        freeTga(tga);
        return false;
    }
    resetData();
    // The pixels change owner without a copy. Clearing the pointer in the TGA structure keeps
    // freeTga from releasing what data_ now refers to.
    data_ = tga->imageData;
    tga->imageData = nullptr;
    width_ = tga->width;
    height_ = tga->height;
    // Whole bytes per pixel, as only depths of 8, 16, 24 and 32 get here: 16 bits count as 2.
    dataLen_ = std::int64_t(width_) * height_ * (tga->pixelDepth / 8);
    renderFormat_ = format;
    // detectFormat had left UNKNOWN; the type becomes TGA only once the data has proved to be one.
    fileType_ = Format::TGA;
    hasPremultipliedAlpha_ = false;
    freeTga(tga);
    return true;
}

// Copies ready RGBA pixels, 4 bytes each and without row padding. Bytes beyond width * height * 4
// are ignored, and too few are refused: 2 x 2 needs 16. The source must not be this image's own
// buffer, because allocateData frees that before the copy.
bool Image::initWithRawData(const unsigned char* data, std::int64_t length, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti) {
    if (width <= 0 || height <= 0 || data == nullptr) {
        return false;
    }
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (length < 0 || std::uint64_t(length) < bytes || !allocateData(bytes, false)) {
        return false;
    }
    std::memcpy(data_, data, bytes);
    width_ = width;
    height_ = height;
    renderFormat_ = PixelFormat::RGBA8888;
    fileType_ = Format::RAW_DATA;
    hasPremultipliedAlpha_ = preMulti;
    return true;
}

int Image::getBitsPerPixel() const {
    return bitsPerPixel(renderFormat_);
}

bool Image::hasAlpha() const {
    // A render format without an entry, such as one not yet set, counts as having no alpha.
    const PixelFormatInfo* info = pixelFormatInfo(renderFormat_);
    return info != nullptr && info->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = pixelFormatInfo(renderFormat_);
    return info != nullptr && info->compressed;
}

// Multiplies the colours by alpha in place. It does not look at hasPremultipliedAlpha_, so it must
// run only once on the same pixels; a second run would darken them again.
void Image::premultipliedAlpha() {
    if (renderFormat_ != PixelFormat::RGBA8888 || data_ == nullptr) {
        return;
    }
    const std::int64_t pixels = dataLen_ / 4;
    for (std::int64_t i = 0; i < pixels; ++i) {
        unsigned char* p = data_ + i * 4;
        // Adding 1 lets a shift replace a division by 255 and keeps both ends exact. Alpha 255
        // gives 200 * 256 >> 8 = 200, alpha 128 gives 200 * 129 >> 8 = 100, and alpha 0 gives 200
        // >> 8 = 0.
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    hasPremultipliedAlpha_ = true;
}

}  // namespace engine
