// Image files: PNG and JPEG read into pixels and written from them (libpng, libjpeg). Every
// picture is outside input: its file is looked at before it is read, its declared size before
// anything is decoded, and the work a decoder may do for it is bounded, so a small hostile file
// is refused with one log line instead of costing seconds or gigabytes.
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <fcntl.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Files.h"
#include "platform/foundation/PngReading.h"
#include "platform/graphics/GraphicsInternal.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegScans.h"

namespace platform {

bool graphics_detail::readFileAt(int fd, int64_t offset, void* out, size_t count) {
    auto* to = static_cast<uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        count -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

namespace {

// The file a load is reading, named in every line logged meanwhile (a decoder's refusal too), and
// where the load's first refusal goes for its caller.
struct ReadingFile;
thread_local ReadingFile* tReading = nullptr;

struct ReadingFile {
    ReadingFile(const std::string& path, std::string* refusal)
        : path(path), refusal(refusal), previous(tReading) {
        tReading = this;
    }
    ~ReadingFile() { tReading = previous; }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
    const std::string& path;
    std::string* refusal;
    ReadingFile* previous;
};

void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (tReading && tReading->refusal && tReading->refusal->empty())
        *tReading->refusal = text;
    if (tReading && !std::strstr(text, tReading->path.c_str()))
        graphics_detail::logError("%s (%s)", text, tReading->path.c_str());
    else
        graphics_detail::logError("%s", text);
}

// ---- Sizes ---------------------------------------------------------------------------------------

// A decode is refused past this many pixels out (unless the caller asks for fewer): a picture that
// large is never shown whole, and a few hundred bytes of hostile header may declare it.
constexpr int64_t kMaxDecodedPixels = 4096LL * 4096;

int64_t decodeLimit(const DecodeTarget& wanted) {
    return wanted.maxPixels > 0 ? std::min(wanted.maxPixels, kMaxDecodedPixels) : kMaxDecodedPixels;
}

// The size wanted of each side: the picture's own where it is smaller; 0 when nothing is wanted.
int64_t neededSide(int64_t side, int wanted) {
    return wanted > 0 ? std::min<int64_t>(side, wanted) : 0;
}

// The largest block factor of 1, 2, 4, 8 that keeps each side at least as large as wanted (a PNG
// reduced as its rows are read averages factor x factor blocks). wanted 0: no reduction.
int blockFactorFor(int64_t width, int64_t height, const DecodeTarget& wanted) {
    if (wanted.width <= 0 || wanted.height <= 0)
        return 1;
    const int64_t needW = neededSide(width, wanted.width), needH = neededSide(height, wanted.height);
    int factor = 1;
    while (factor < 8 && (width + 2 * factor - 1) / (2 * factor) >= needW &&
           (height + 2 * factor - 1) / (2 * factor) >= needH)
        factor *= 2;
    return factor;
}

// The fewest eighths (1 to 8) of the picture a JPEG is decoded at that keep each side at least as
// large as wanted: libjpeg scales in its inverse DCT, at that fraction of a whole decode's cost.
int eighthsFor(int64_t width, int64_t height, const DecodeTarget& wanted) {
    if (wanted.width <= 0 || wanted.height <= 0)
        return 8;
    const int64_t needW = neededSide(width, wanted.width), needH = neededSide(height, wanted.height);
    int eighths = 1;
    while (eighths < 8 && ((width * eighths + 7) / 8 < needW || (height * eighths + 7) / 8 < needH))
        ++eighths;
    return eighths;
}

// True when a picture of `inW` x `inH` may be decoded to `outW` x `outH` for `wanted`. One rule
// for the decoders and for the look at a file's header before it is read.
bool sizeFits(int64_t inW, int64_t inH, int64_t outW, int64_t outH, const DecodeTarget& wanted) {
    return acceptableBitmapSize(inW, inH) && outW * outH <= decodeLimit(wanted);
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

// ---- PNG -----------------------------------------------------------------------------------------

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Why a PNG with this header is refused for `wanted` (the end of "PNG refused: W x H pixels ..."),
// or nullptr with the block factor it is read at: the size it decodes to bounds it, whether its
// rows come in order or in seven interlaced passes, and the PNG rule bounds the reading.
const char* pngRefusal(const PngHeader& header, const DecodeTarget& wanted, int& factor) {
    factor = blockFactorFor(header.width, header.height, wanted);
    if (!sizeFits(header.width, header.height, (header.width + factor - 1) / factor,
                  (header.height + factor - 1) / factor, wanted))
        return "is too large";
    return pngReadRefusal(header);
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

// The sums of one block of pixels read reduced: premultiplied A, R, G, B in 16 bits each (each at
// most 64 x 255, so no lane carries into the next), added in one step a pixel.
using BlockSums = uint64_t;
constexpr BlockSums blockSum(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (uint64_t{a} << 48) | (uint64_t{r} << 32) | (uint64_t{g} << 16) | b;
}

// Adds `count` pixels of a row as libpng gives them (`channels`: 1 grey, 2 grey and alpha, 3 RGB,
// 4 RGBA, 8 bits each) to the blocks they fall in: pixel i lies at column first + i * step, in
// block column >> shift. Grey is summed in R alone. Every pixel of a file at the PNG rule's bounds
// passes here, so the usual cases (opaque, or clear) are kept to a few operations.
void addToBlocks(const uint8_t* row, uint32_t count, int channels, uint32_t first, uint32_t step, int shift,
                 BlockSums* blocks) {
    auto times = [](uint32_t c, uint32_t a) { return (c * a + 127) / 255; };
    uint32_t x = first;
    switch (channels) {
        case 1:
            for (uint32_t i = 0; i < count; ++i, x += step)
                blocks[x >> shift] += blockSum(255, row[i], 0, 0);
            return;
        case 2:
            for (uint32_t i = 0; i < count; ++i, x += step, row += 2)
                blocks[x >> shift] += blockSum(row[1], times(row[0], row[1]), 0, 0);
            return;
        case 3:
            for (uint32_t i = 0; i < count; ++i, x += step, row += 3)
                blocks[x >> shift] += blockSum(255, row[0], row[1], row[2]);
            return;
        default:
            for (uint32_t i = 0; i < count; ++i, x += step, row += 4) {
                const uint32_t a = row[3];
                if (a == 255)
                    blocks[x >> shift] += blockSum(255, row[0], row[1], row[2]);
                else if (a != 0)
                    blocks[x >> shift] += blockSum(a, times(row[0], a), times(row[1], a), times(row[2], a));
            }
            return;
    }
}

// The rounded means of a row of blocks into pixels (grey: R alone was summed), each block
// `blockHeight` rows tall and `factor` columns wide but the last, which covers what is left.
void blockMeans(BlockSums* blocks, int64_t count, uint32_t factor, uint32_t blockHeight, uint32_t inWidth,
                bool grey, uint32_t* out) {
    for (int64_t x = 0; x < count; ++x) {
        const uint32_t blockWidth = std::min<uint32_t>(factor, inWidth - static_cast<uint32_t>(x) * factor);
        const uint32_t n = blockWidth * blockHeight;
        const BlockSums s = blocks[x];
        blocks[x] = 0;
        // Whole blocks hold a power of two pixels: their means need no division.
        const bool whole = (n & (n - 1)) == 0;
        const int shift = std::countr_zero(n);
        auto mean = [&](int lane) {
            const uint32_t sum = static_cast<uint32_t>(s >> lane) & 0xffff;
            return whole ? (sum + n / 2) >> shift : (sum + n / 2) / n;
        };
        const uint32_t r = mean(32);
        out[x] = (mean(48) << 24) | (r << 16) | ((grey ? r : mean(16)) << 8) | (grey ? r : mean(0));
    }
}

// Decodes a PNG into premultiplied ARGB32 pixels, whole or reduced for `wanted` (blockFactorFor)
// as its rows are read, never holding the picture whole: each pixel out is then the rounded mean of
// a factor x factor block of premultiplied pixels (blocks on the right and bottom edges average what
// they cover). An interlaced file read reduced keeps the sums of every block while its seven passes
// come. False with one log line when refused. What follows the pixels (text chunks, the end marker)
// is not read, so a file missing its ending still reads.
bool decodePNGPixels(std::span<const uint8_t> bytes, const DecodeTarget& wanted, int& width, int& height,
                     PixelBuffer& pixels, double* extent = nullptr) {
    PngSource source{bytes, 0, {}, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        logError("PNG refused: out of memory");
        return false;
    }
    // Everything the jump may skip lives above it or in libpng's structures.
    std::vector<BlockSums> sums;
    ByteBuffer row;
    if (setjmp(source.jump) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        logError("PNG refused: %s", source.message);
        return false;
    }
    png_set_read_fn(png, &source, onPngRead);
    limitPngReading(png);
    png_read_info(png, info);
    const PngHeader header = pngHeaderOf(png, info);
    int factor = 1;
    if (const char* refusal = pngRefusal(header, wanted, factor)) {
        png_destroy_read_struct(&png, &info, nullptr);
        logError("PNG refused: %lld x %lld pixels %s", static_cast<long long>(header.width),
                 static_cast<long long>(header.height), refusal);
        return false;
    }
    const uint32_t inWidth = static_cast<uint32_t>(header.width),
                   inHeight = static_cast<uint32_t>(header.height);
    const int64_t outWidth = (header.width + factor - 1) / factor;
    const int64_t outHeight = (header.height + factor - 1) / factor;
    // Eight-bit straight samples in sRGB, whatever the file holds. A file without a gamma or sRGB
    // chunk is taken as sRGB at any depth, as libpng's plain reading and other image programs take
    // it: a 16-bit picture reads as the same picture saved at 8 bits (taken as linear light, it came
    // out 50 to 60 levels lighter). A gAMA chunk wins, linear (1.0) included. Whole, each pixel is
    // R, G, B, A; reduced, grey stays grey and alpha is added only where the file has some, for
    // fewer bytes a pixel.
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_expand(png);
    png_set_scale_16(png);
    if (factor == 1) {
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    // Whole, libpng puts an interlaced file's passes together in the picture; reduced, each pass's
    // rows come packed and are added to the blocks their pixels fall in.
    const int passes = factor == 1 ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_rowbytes(png, info) != size_t{inWidth} * channels ||
        (factor == 1 && channels != 4))
        png_error(png, "unexpected row layout");
    pixels.resize(static_cast<size_t>(outWidth) * outHeight);  // every value written below
    if (factor == 1) {
        // Each pixel's straight R, G, B, A bytes land in its own word, which then takes the
        // premultiplied value (the passes of an interlaced file fill in the rows they share).
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < inHeight; ++y)
                png_read_row(png, reinterpret_cast<png_bytep>(&pixels[size_t{y} * inWidth]), nullptr);
        for (uint32_t& word : pixels) {
            const auto* p = reinterpret_cast<const uint8_t*>(&word);
            word = premultiply(p[0], p[1], p[2], p[3]);
        }
    } else {
        const int shift = std::countr_zero(static_cast<unsigned>(factor));
        const bool grey = channels <= 2;
        row.resize(size_t{inWidth} * channels);
        if (!header.interlaced) {
            sums.assign(static_cast<size_t>(outWidth), 0);
            for (uint32_t y = 0; y < inHeight; ++y) {
                png_read_row(png, row.data(), nullptr);
                addToBlocks(row.data(), inWidth, channels, 0, 1, shift, sums.data());
                if ((y + 1) % factor == 0 || y + 1 == inHeight)
                    blockMeans(sums.data(), outWidth, factor, y % factor + 1, inWidth, grey,
                               &pixels[size_t{y / factor} * outWidth]);
            }
        } else {
            sums.assign(static_cast<size_t>(outWidth) * outHeight, 0);
            for (int pass = 0; pass < 7; ++pass) {
                const uint32_t columns = PNG_PASS_COLS(inWidth, pass), rows = PNG_PASS_ROWS(inHeight, pass);
                if (columns == 0 || rows == 0)
                    continue;  // libpng skips an empty pass
                for (uint32_t passRow = 0; passRow < rows; ++passRow) {
                    png_read_row(png, row.data(), nullptr);
                    const uint32_t y = PNG_ROW_FROM_PASS_ROW(passRow, pass);
                    addToBlocks(row.data(), columns, channels, PNG_PASS_START_COL(pass),
                                1u << PNG_PASS_COL_SHIFT(pass), shift, &sums[size_t{y >> shift} * outWidth]);
                }
            }
            for (int64_t y = 0; y < outHeight; ++y)
                blockMeans(&sums[static_cast<size_t>(y) * outWidth], outWidth, factor,
                           std::min<uint32_t>(factor, inHeight - static_cast<uint32_t>(y) * factor), inWidth,
                           grey, &pixels[static_cast<size_t>(y) * outWidth]);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(outWidth);
    height = static_cast<int>(outHeight);
    if (extent) {  // a last block of part of a side is a pixel for that part
        extent[0] = static_cast<double>(inWidth) / factor;
        extent[1] = static_cast<double>(inHeight) / factor;
    }
    return true;
}

std::optional<Image> decodePNG(std::span<const uint8_t> bytes, double scale, const DecodeTarget& wanted) {
    auto impl = std::make_shared<Image::Impl>();
    double extent[2] = {};
    if (!decodePNGPixels(bytes, wanted, impl->width, impl->height, impl->pixels, extent))
        return std::nullopt;
    if (extent[0] != impl->width || extent[1] != impl->height) {
        impl->extentWidth = extent[0];
        impl->extentHeight = extent[1];
    }
    impl->scale = scale;
    return Image(std::move(impl));
}

// ---- JPEG ----------------------------------------------------------------------------------------

bool isJPEG(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The bytes end inside the scan that completes the picture (its end marker alone is missing):
    // the end of the data is no refusal, data missing inside that scan still is.
    bool wholeWithoutEnd = false;
};

// A progressive or multi-scan JPEG is held whole as coefficients (two bytes a sample, whatever
// the size it is decoded at) while its scans are read: past this much libjpeg's memory manager
// refuses it before allocating. That is what a photo of 52 megapixels needs in four full-size
// components (CMYK or YCCK), three times what a colour photo with halved colour needs.
constexpr long kMaxJpegWorkBytes = 400L << 20;

void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (info->err->msg_code == JERR_NO_BACKING_STORE || info->err->msg_code == JERR_OUT_OF_MEMORY)
        std::snprintf(error->message, sizeof error->message, "its scans need more than %ld MB to decode",
                      kMaxJpegWorkBytes >> 20);
    else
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

// Warnings are ignored but three: data that ends before the picture does, where libjpeg would decode
// every missing row as grey at the full cost of the size the header declares; a restart marker
// missing where one is due, after which it decodes what follows from nothing; and progressive scans
// out of sequence, whose refinements decode as grey stripes. The picture is refused. Bytes skipped
// between segments (JWRN_EXTRANEOUS_DATA) are ignored, as libjpeg ignores them.
void onJpegDecodeMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    // JWRN_JPEG_EOF: the bytes end (libjpeg goes on as if an end marker came), which in a whole
    // picture missing only that marker is harmless: a Huffman-coded scan whose data stops before
    // its last block still says so (JWRN_HIT_MARKER, at the end of the bytes or at the next marker).
    if ((info->err->msg_code == JWRN_JPEG_EOF && !reinterpret_cast<JpegError*>(info->err)->wholeWithoutEnd) ||
        info->err->msg_code == JWRN_HIT_MARKER)
        refuseJpeg(info, "the data ends early");
    if (info->err->msg_code == JWRN_MUST_RESYNC)
        refuseJpeg(info, "a restart marker is missing");
    // A progressive scan that refines bits no earlier scan gave, or detail before its component's
    // first scan (looked for in the scans' headers before decoding; this catches the rest).
    if (info->err->msg_code == JWRN_BOGUS_PROGRESSION)
        refuseJpeg(info, "its progressive scans are out of sequence");
}

// A progressive JPEG is read scan by scan over its whole coefficient image, and nothing in the
// format limits the number of scans: a few kilobytes can ask for hundreds of passes over a large
// picture. Past this many passes over every sample (libjpeg's own scripts make six over each
// component), once past the samples of a small picture's many scans, the picture is refused.
constexpr int64_t kMaxScanPasses = 10;
constexpr int64_t kFreeScanSamples = 64LL << 20;

struct ScanProgress {
    jpeg_progress_mgr manager{};  // first: libjpeg calls back with a pointer to it
    int lastScan = 0;
    int64_t samplesRead = 0, frameSamples = 0;
    // The components whose coefficients are held as DC alone (CoefficientStore::dcOnly): a scan of
    // their detail would write over other blocks' DC, and is refused before it is read.
    std::array<bool, MAX_COMPONENTS> dcOnly{};
};

void onJpegProgress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* progress = reinterpret_cast<ScanProgress*>(info->progress);
    if (info->input_scan_number == progress->lastScan || info->comps_in_scan <= 0)
        return;
    progress->lastScan = info->input_scan_number;
    for (int c = 0; c < info->comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c) {
        const int index = info->cur_comp_info[c]->component_index;
        if (info->Ss > 0 && index >= 0 && index < MAX_COMPONENTS &&
            progress->dcOnly[static_cast<size_t>(index)])
            refuseJpeg(common, "a scan of detail comes that its headers did not show");
    }
    for (int c = 0; c < info->comps_in_scan && c < MAX_COMPS_IN_SCAN; ++c)
        progress->samplesRead += int64_t{info->cur_comp_info[c]->width_in_blocks} *
                                 info->cur_comp_info[c]->height_in_blocks * DCTSIZE2;
    if (progress->samplesRead > std::max(kMaxScanPasses * progress->frameSamples, kFreeScanSamples))
        refuseJpeg(common, "too many scans for its size");
}

// A progressive or multi-scan JPEG is held whole as coefficients while its scans are read (144 MB
// for a colour photo of 48 megapixels with halved colour, 384 MB in CMYK), whatever size it is
// decoded at. libjpeg's memory manager takes that memory from malloc and clears it on first use,
// page by page: faulting in 4 KB pages was over half the cost of a card back from such a photo.
// The whole-picture arrays are taken here instead, from calloc (a large one is a fresh mapping,
// already zero), advised onto huge pages as pixel buffers are (adviseHugePages), and held until the decode
// ends (CoefficientStore:: release, after libjpeg is destroyed, on every path). libjpeg reaches them through
// its memory manager's methods, which it calls through pointers for this; arrays past the few a frame has are
// left to it. The bound on a decode's memory is kept: arrays that need more are refused.
//
// A component decoded at one pixel a block, whose scans of detail are not read (see readJPEGPixels),
// has only the DC of each block written and read: its blocks are then laid over each other, 64 block
// rows in the space of one, block row r starting r % 64 coefficients into the blocks of group r / 64,
// so each block's DC has a place of its own in a sixty-fourth of the memory (6 MB for a CMYK photo
// of 48 megapixels, not 384 MB: zeroing and faulting in those pages was most of a card back's cost).
// A block's other coefficients then lie on its neighbours' DC, so a scan of that component's
// detail is refused before it is read (onJpegProgress); one block more at the end keeps every
// coefficient of every block inside the allocation.
struct CoefficientArray {
    JBLOCKROW* rows = nullptr;  // each block row's start, then the blocks, in one allocation
    void* memory = nullptr;
    size_t bytes = 0;
    JDIMENSION rowCount = 0, blocksPerRow = 0;
    bool dcOnly = false;
};

struct CoefficientStore {
    jpeg_memory_mgr libjpeg{};  // its own methods
    std::array<CoefficientArray, MAX_COMPONENTS> arrays{};
    size_t count = 0;
    // By component: held as DC alone. libjpeg asks for one array a component, in their order.
    std::array<bool, MAX_COMPONENTS> dcOnly{};

    void install(j_decompress_ptr info) {
        libjpeg = *info->mem;
        info->client_data = this;
        info->mem->request_virt_barray = request;
        info->mem->realize_virt_arrays = realize;
        info->mem->access_virt_barray = access;
    }
    void release() {
        for (size_t i = 0; i < count; ++i)
            std::free(arrays[i].memory);
        count = 0;
    }

  private:
    static CoefficientStore& of(j_common_ptr info) {
        return *static_cast<CoefficientStore*>(info->client_data);
    }
    CoefficientArray* own(jvirt_barray_ptr array) {
        auto* item = reinterpret_cast<CoefficientArray*>(array);
        return item >= arrays.data() && item < arrays.data() + count ? item : nullptr;
    }
    static jvirt_barray_ptr request(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rowCount, JDIMENSION maxAccess) {
        CoefficientStore& store = of(info);
        if (pool != JPOOL_IMAGE || store.count == store.arrays.size())
            return store.libjpeg.request_virt_barray(info, pool, preZero, blocksPerRow, rowCount, maxAccess);
        CoefficientArray& array = store.arrays[store.count];
        array = {};
        array.rowCount = rowCount;
        array.blocksPerRow = blocksPerRow;
        array.dcOnly = store.dcOnly[store.count++];
        return reinterpret_cast<jvirt_barray_ptr>(&array);
    }
    static void realize(j_common_ptr info) {
        CoefficientStore& store = of(info);
        // The sizes first, against the bound, before any memory is taken.
        size_t total = 0;
        for (size_t i = 0; i < store.count; ++i) {
            CoefficientArray& array = store.arrays[i];
            if (array.memory)
                continue;
            const size_t table =
                (size_t{array.rowCount} * sizeof(JBLOCKROW) + sizeof(JBLOCK) - 1) / sizeof(JBLOCK);
            const size_t blockRows =
                array.dcOnly ? (size_t{array.rowCount} + DCTSIZE2 - 1) / DCTSIZE2 : array.rowCount;
            array.bytes = (table + blockRows * array.blocksPerRow + (array.dcOnly ? 1 : 0)) * sizeof(JBLOCK);
            total += array.bytes;
        }
        if (total > static_cast<size_t>(info->mem->max_memory_to_use)) {
            info->err->msg_code = JERR_OUT_OF_MEMORY;
            (*info->err->error_exit)(info);
        }
        for (size_t i = 0; i < store.count; ++i) {
            CoefficientArray& array = store.arrays[i];
            if (array.memory)
                continue;
            array.memory = std::calloc(1, array.bytes);
            if (!array.memory) {
                info->err->msg_code = JERR_OUT_OF_MEMORY;
                (*info->err->error_exit)(info);
            }
            adviseHugePages(array.memory, array.bytes);
            array.rows = static_cast<JBLOCKROW*>(array.memory);
            auto* blocks = reinterpret_cast<JBLOCKROW>(array.rows) +
                           (size_t{array.rowCount} * sizeof(JBLOCKROW) + sizeof(JBLOCK) - 1) / sizeof(JBLOCK);
            for (JDIMENSION row = 0; row < array.rowCount; ++row)
                array.rows[row] =
                    array.dcOnly
                        ? reinterpret_cast<JBLOCKROW>(
                              reinterpret_cast<JCOEF*>(blocks + size_t{row / DCTSIZE2} * array.blocksPerRow) +
                              row % DCTSIZE2)
                        : blocks + size_t{row} * array.blocksPerRow;
        }
        store.libjpeg.realize_virt_arrays(info);
    }
    static JBLOCKARRAY access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION startRow,
                              JDIMENSION rowCount, boolean writable) {
        CoefficientStore& store = of(info);
        CoefficientArray* own = store.own(array);
        if (!own)
            return store.libjpeg.access_virt_barray(info, array, startRow, rowCount, writable);
        if (!own->rows || startRow > own->rowCount || rowCount > own->rowCount - startRow) {
            info->err->msg_code = JERR_BAD_VIRTUAL_ACCESS;
            (*info->err->error_exit)(info);
        }
        return own->rows + startRow;
    }
};

// The size libjpeg decodes a component's blocks at, in pixels a side (8 for a whole decode).
int scaledBlockSide(const jpeg_component_info& component) {
#if JPEG_LIB_VERSION >= 70
    return std::max(component.DCT_h_scaled_size, component.DCT_v_scaled_size);
#else
    return component.DCT_scaled_size;
#endif
}

// libjpeg reports errors by longjmp; only plain values live in this frame, and the
// outputs are written through references the caller owns.
// Decodes a JPEG into opaque ARGB32 pixels (premultiplied is the same as straight when opaque),
// at the fewest eighths that keep each side as large as wanted. Colour pictures come out of
// libjpeg straight in the pixels' memory order (B, G, R, A on a little-endian machine), so no row
// is copied or converted after it. `reduced`, when given (at least `size` bytes), is where a
// progressive picture's bytes go without the scans its decode does not show (see below).
bool readJPEGPixels(const uint8_t* data, size_t size, const DecodeTarget& wanted,
                    const graphics_detail::JpegLayout& layout, uint8_t* reduced, PixelBuffer& pixels,
                    int& width, int& height, double* extent, char* message) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.emit_message = onJpegDecodeMessage;
    ScanProgress progress;
    progress.manager.progress_monitor = onJpegProgress;
    CoefficientStore coefficients;
    if (setjmp(error.jump) != 0) {
        std::memcpy(message, error.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        coefficients.release();
        return false;
    }
    jpeg_create_decompress(&info);
    coefficients.install(&info);
    info.progress = &progress.manager;
    info.mem->max_memory_to_use = kMaxJpegWorkBytes;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.arith_code && !graphics_detail::arithmeticScansHoldData({data, size}))
        refuseJpeg(reinterpret_cast<j_common_ptr>(&info), "part of its scan holds no data");
    // An arithmetic-coded scan says nothing when its data stops short (the decoder supplies zeros),
    // so there the end of the bytes stays a refusal: it cannot tell a whole file from a cut one.
    error.wholeWithoutEnd = !info.arith_code && graphics_detail::jpegEndsInItsLastScan(layout, size);
    for (int c = 0; c < info.num_components; ++c)
        progress.frameSamples +=
            int64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks * DCTSIZE2;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    constexpr bool kLittleEndian = std::endian::native == std::endian::little;
    const bool direct = !cmyk && kLittleEndian;
    const unsigned eighths = static_cast<unsigned>(eighthsFor(info.image_width, info.image_height, wanted));
    const auto chooseOutput = [&] {
        // libjpeg fills the fourth byte with 255: opaque.
        info.out_color_space = cmyk ? JCS_CMYK : direct ? JCS_EXT_BGRA : JCS_RGB;
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_calc_output_dimensions(&info);
    };
    chooseOutput();
    if (!sizeFits(info.image_width, info.image_height, info.output_width, info.output_height, wanted)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%u x %u pixels is too large", info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A component decoded at one pixel a block shows its blocks' DC alone: a progressive picture's
    // scans of its detail (most of the file, and of the decode's work: a photo of 48 megapixels
    // took seconds) change nothing there, and are not read. The rest is read as it stands, from a
    // copy of the bytes without those scans.
    if (reduced && info.progressive_mode) {
        bool dcOnly[MAX_COMPONENTS] = {};
        const int components = std::min(info.num_components, MAX_COMPONENTS);
        for (int c = 0; c < components; ++c)
            dcOnly[c] = scaledBlockSide(info.comp_info[c]) == 1;
        const size_t length = graphics_detail::copyWithoutDetailScans(
            {data, size}, layout, {dcOnly, static_cast<size_t>(components)}, reduced);
        if (length < size) {
            // Their blocks' DC alone is kept (CoefficientStore).
            std::copy(dcOnly, dcOnly + components, coefficients.dcOnly.begin());
            progress.dcOnly = coefficients.dcOnly;
            jpeg_abort_decompress(&info);
            progress.lastScan = 0;
            jpeg_mem_src(&info, reduced, static_cast<unsigned long>(length));
            jpeg_read_header(&info, TRUE);
            chooseOutput();
            // Smoothing makes up the detail a block lacks from its neighbours' DC; those blocks'
            // detail is not shown here, and the picture must be the one the whole file gives.
            info.do_block_smoothing = FALSE;
        }
    }
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    // Each block of 8 x 8 pixels decodes to eighths x eighths, so the picture covers this much of
    // the pixels rounded up around it.
    if (extent) {
        extent[0] = info.image_width * (eighths / 8.0);
        extent[1] = info.image_height * (eighths / 8.0);
    }
    pixels.resize(static_cast<size_t>(width) * height);  // every value written below
    if (direct) {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row =
                reinterpret_cast<JSAMPROW>(&pixels[static_cast<size_t>(info.output_scanline) * width]);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        coefficients.release();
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
    coefficients.release();
    return true;
}

// readJPEGPixels, after what the scans' headers say: a progressive picture whose scans are out of
// sequence is refused before any is decoded, and one decoded at an eighth of its size is read
// without its scans of detail.
bool decodeJPEGPixels(const uint8_t* data, size_t size, const DecodeTarget& wanted, PixelBuffer& pixels,
                      int& width, int& height, char* message, double* extent = nullptr) {
    const graphics_detail::JpegLayout layout = graphics_detail::readJpegLayout({data, size});
    if (const char* refusal = graphics_detail::jpegProgressionRefusal(layout)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", refusal);
        return false;
    }
    ByteBuffer reduced;
    if (layout.progressive && eighthsFor(layout.width, layout.height, wanted) == 1)
        reduced.resize(size);
    return readJPEGPixels(data, size, wanted, layout, reduced.empty() ? nullptr : reduced.data(), pixels,
                          width, height, extent, message);
}

std::optional<Image> decodeJPEG(std::span<const uint8_t> bytes, double scale, const DecodeTarget& wanted) {
    auto impl = std::make_shared<Image::Impl>();
    char message[JMSG_LENGTH_MAX] = {};
    double extent[2] = {};
    if (!decodeJPEGPixels(bytes.data(), bytes.size(), wanted, impl->pixels, impl->width, impl->height,
                          message, extent)) {
        logError("JPEG refused: %s", message);
        return std::nullopt;
    }
    if (extent[0] != impl->width || extent[1] != impl->height) {
        impl->extentWidth = extent[0];
        impl->extentHeight = extent[1];
    }
    impl->scale = scale;
    return Image(std::move(impl));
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

// ---- Files ---------------------------------------------------------------------------------------

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        logError("nothing to write to %s", path.c_str());
        return false;
    }
    // Named as every atomic write names its temporary file, so a launch finds what a save cut short
    // left (platform::removeLeftoverTemporaryFiles).
    std::string temp = path + ".tmp-XXXXXX";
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

// A picture file is refused past this size before any of it is read: a photo of 48 megapixels
// takes a fraction of it, and the whole file is held while it is decoded.
constexpr int64_t kMaxImageFileBytes = 64LL << 20;

// A JPEG's frame header (SOFn) comes after any number of segments (an EXIF block, colour profiles),
// each saying its length: they are stepped over, up to this many, to find it.
constexpr int kMaxJpegSegmentsBeforeFrame = 4096;

// What a picture file's header declares, read from its first bytes alone. Unknown when the file is
// neither PNG nor JPEG, or a JPEG's frame header cannot be found here: the decoder then has the
// last word.
struct DeclaredPicture {
    enum class Format { Unknown, Png, Jpeg } format = Format::Unknown;
    PngHeader png;  // a PNG's
    int64_t width = 0, height = 0;
};

DeclaredPicture declaredPicture(int fd) {
    DeclaredPicture declared;
    uint8_t start[33] = {};
    if (!graphics_detail::readFileAt(fd, 0, start, 3))
        return declared;
    if (graphics_detail::readFileAt(fd, 0, start, sizeof start) && readPngHeader(start, declared.png)) {
        declared.format = DeclaredPicture::Format::Png;
        declared.width = declared.png.width;
        declared.height = declared.png.height;
        return declared;
    }
    if (!isJPEG(start))
        return declared;
    int64_t at = 2;
    for (int segment = 0; segment < kMaxJpegSegmentsBeforeFrame; ++segment) {
        uint8_t marker[4];
        if (!graphics_detail::readFileAt(fd, at, marker, sizeof marker) || marker[0] != 0xff)
            return declared;
        const uint8_t code = marker[1];
        if (code == 0xff) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (code == 0xd8 || code == 0x01 || (code >= 0xd0 && code <= 0xd7)) {  // no length follows
            at += 2;
            continue;
        }
        if (code == 0xda || code == 0xd9)  // the scan or the end before any frame
            return declared;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (frame) {
            uint8_t sizes[5];
            if (!graphics_detail::readFileAt(fd, at + 4, sizes, sizeof sizes))
                return declared;
            declared.format = DeclaredPicture::Format::Jpeg;
            declared.height = (int64_t{sizes[1]} << 8) | sizes[2];
            declared.width = (int64_t{sizes[3]} << 8) | sizes[4];
            return declared;
        }
        at += 2 + ((int64_t{marker[2]} << 8) | marker[3]);
    }
    return declared;
}

// False when a picture so declared is certainly refused for `wanted` (logged), so its file need
// not be read; true otherwise (an unknown one too).
bool declaredSizeFits(const DeclaredPicture& declared, const DecodeTarget& wanted) {
    switch (declared.format) {
        case DeclaredPicture::Format::Png: {
            int factor = 1;
            const char* refusal = pngRefusal(declared.png, wanted, factor);
            if (refusal)
                logError("PNG refused: %lld x %lld pixels %s", static_cast<long long>(declared.width),
                         static_cast<long long>(declared.height), refusal);
            return !refusal;
        }
        case DeclaredPicture::Format::Jpeg: {
            const int64_t width = declared.width, height = declared.height;
            const int eighths = eighthsFor(width, height, wanted);
            if (sizeFits(width, height, (width * eighths + 7) / 8, (height * eighths + 7) / 8, wanted))
                return true;
            logError("JPEG refused: %lld x %lld pixels is too large", static_cast<long long>(width),
                     static_cast<long long>(height));
            return false;
        }
        case DeclaredPicture::Format::Unknown:
            break;
    }
    return true;
}

// The whole picture file, read straight into the buffer by the bounded reader of every file
// (platform::readRegularFileInto: a regular file only, never waited on, at most
// kMaxImageFileBytes); nullopt with a log line when it cannot be opened or read, is larger than
// that, or (with `wanted`) declares a picture certainly refused. `stamp`, when given, receives the
// file's stamp as it was opened, and `declared` what its header declares.
std::optional<ByteBuffer> readImageFile(const std::string& path, Image::Impl::FileStamp* stamp = nullptr,
                                        const DecodeTarget* wanted = nullptr,
                                        DeclaredPicture* declared = nullptr) {
    ByteBuffer bytes;
    const auto read = readRegularFileInto(
        path, static_cast<std::uintmax_t>(kMaxImageFileBytes),
        [&bytes](size_t size) {
            bytes.resize(size);
            return reinterpret_cast<char*>(bytes.data());
        },
        [&](int fd, const struct stat& info) -> std::optional<std::string> {
            if (stamp)
                *stamp = stampOf(info);
            if (!wanted && !declared)
                return std::nullopt;
            const DeclaredPicture seen = declaredPicture(fd);
            if (declared)
                *declared = seen;
            // Refused with its own log line.
            if (wanted && !declaredSizeFits(seen, *wanted))
                return std::string();
            return std::nullopt;
        });
    if (read)
        return bytes;
    switch (read.refusal) {
        case ReadRefusal::Refused:
            break;
        case ReadRefusal::TooLarge:
            logError("image file %s is larger than %lld MB", path.c_str(),
                     static_cast<long long>(kMaxImageFileBytes >> 20));
            break;
        case ReadRefusal::NotARegularFile:
            logError("image %s is not a regular file", path.c_str());
            break;
        case ReadRefusal::Missing:
        case ReadRefusal::Unreadable:
            logError("image %s: %s", path.c_str(), read.error.c_str());
            break;
    }
    return std::nullopt;
}

// What the file's header declares, and the file's stamp, without reading the rest; Unknown (and
// nothing logged) when it cannot be opened or is too large to read: the whole read that follows
// then refuses it and says why.
DeclaredPicture lookAtImageFile(const std::string& path, Image::Impl::FileStamp& stamp) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    DeclaredPicture declared;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxImageFileBytes) {
        stamp = stampOf(info);
        declared = declaredPicture(fd);
    }
    ::close(fd);
    return declared;
}

}  // namespace

std::optional<Image> Image::decode(std::span<const uint8_t> bytes, double scale) {
    return decodeFitting(bytes, {}, scale);
}

std::optional<Image> Image::decodeFitting(std::span<const uint8_t> bytes, DecodeTarget wanted, double scale) {
    scale = usableImageScale(scale);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return decodePNG(bytes, scale, wanted);
    if (isJPEG(bytes))
        return decodeJPEG(bytes, scale, wanted);
    logError("image refused: neither PNG nor JPEG (%zu bytes)", bytes.size());
    return std::nullopt;
}

std::optional<Image> Image::load(const std::string& path, double scale) {
    return loadFitting(path, {}, scale);
}

std::optional<Image> Image::loadFitting(const std::string& path, DecodeTarget wanted, double scale,
                                        std::string* refusal) {
    ReadingFile reading(path, refusal);
    std::optional<ByteBuffer> bytes = readImageFile(path, nullptr, &wanted);
    if (!bytes)
        return std::nullopt;
    return decodeFitting(*bytes, wanted, scale);
}

const PixelBuffer& Image::Impl::decodeDeferred() const {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (decoded_.load(std::memory_order_relaxed))
        return pixels;
    ReadingFile reading(deferredPath_, nullptr);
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
    bool read = false;
    if (bytes && isJPEG(*bytes)) {
        char message[JMSG_LENGTH_MAX] = {};
        read = decodeJPEGPixels(bytes->data(), bytes->size(), {}, decoded, width, height, message);
        if (!read)
            logError("JPEG refused: %s", message);
    } else if (bytes) {
        read = decodePNGPixels(*bytes, {}, width, height, decoded);
    }
    if (read) {
        if (width == this->width && height == this->height) {
            pixels = std::move(decoded);
            // The copies scaled from these pixels are kept under the stamp of the bytes decoded.
            sourceStamp_ = deferredStamp_;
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
    ReadingFile reading(path, nullptr);
    Impl::FileStamp stamp;
    DeclaredPicture declared;
    std::optional<ByteBuffer> bytes;
    const DecodeTarget whole{};
    // Read at first use, a picture whose header declares its size costs only that header now.
    if (when == ReadBytes::AtFirstUse)
        declared = lookAtImageFile(path, stamp);
    if (declared.format == DeclaredPicture::Format::Unknown) {
        // Refused from its header before it is read, as a picture declared too large.
        bytes = readImageFile(path, &stamp, &whole, &declared);
        if (!bytes)
            return std::nullopt;
        // A JPEG whose frame header is not found here is left to its decoder's word at once.
        if (declared.format == DeclaredPicture::Format::Unknown)
            return decodeFitting(*bytes, whole, scale);
    } else if (!declaredSizeFits(declared, whole)) {
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->sourcePath_ = path;
    impl->sourceStamp_ = stamp;
    impl->width = static_cast<int>(declared.width);
    impl->height = static_cast<int>(declared.height);
    impl->scale = usableImageScale(scale);
    impl->deferredPath_ = path;
    impl->deferredStamp_ = stamp;
    if (bytes)
        impl->deferredBytes_ = std::move(*bytes);
    else
        impl->bytesPending_ = true;
    impl->deferred_ = true;
    return Image(std::move(impl));
}

std::vector<uint8_t> Image::encodePNG(PngEncoding encoding) const {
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
    if (encoding == PngEncoding::Fast)
        png.flags = PNG_IMAGE_FLAG_FAST;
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

bool Image::writePNG(const std::string& path, PngEncoding encoding) const {
    return writeFileAtomically(path, encodePNG(encoding));
}

bool Image::writeJPEG(const std::string& path, double quality) const {
    return writeFileAtomically(path, encodeJPEG(quality));
}

}  // namespace platform
