#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include "platform/foundation/Sanitizers.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "PixelProbe.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {
namespace {

using platform::testing::pixelNear;

// 4 x 2 picture: top row red, green, blue, half-clear white; bottom row black.
Image sampleImage() {
    auto ctx = GraphicsContext::createBitmap(4, 2);
    const Color top[4] = {Color::rgba(1, 0, 0), Color::rgba(0, 1, 0), Color::rgba(0, 0, 1),
                          Color::gray(1, 0.5)};
    for (int x = 0; x < 4; ++x) {
        ctx->setFillColor(top[x]);
        ctx->fillRect({static_cast<double>(x), 0, 1, 1});
    }
    ctx->setFillColor(Color::black());
    ctx->fillRect({0, 1, 4, 1});
    return ctx->makeImage();
}

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG file of the given chunks after the signature, each with its length and CRC.
std::vector<uint8_t> pngOfChunks(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto word = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    };
    for (const auto& [type, data] : chunks) {
        word(static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        word(crc32(&png[start], png.size() - start));
    }
    return png;
}

std::vector<uint8_t> ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                          bool interlaced = false) {
    std::vector<uint8_t> header;
    for (uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(side >> shift));
    header.insert(header.end(), {depth, colorType, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
    return header;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw, int level = 9) {
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), raw.size(), level), Z_OK);
    packed.resize(packedSize);
    return packed;
}

// A PNG file of one colour: `sample` is each channel's value at the file's bit depth (grey: 1
// channel; grey and alpha 2; RGB 3; RGBA 4); `gamma` > 0 adds a gAMA chunk, and `extra` (with a
// type) one more chunk before the pixels.
std::vector<uint8_t> plainPNG(uint32_t side, int depth, int colorType, std::vector<uint16_t> sample,
                              double gamma = 0, std::pair<const char*, std::vector<uint8_t>> extra = {}) {
    std::vector<uint8_t> pixel;
    for (uint16_t v : sample) {
        if (depth == 16)
            pixel.push_back(static_cast<uint8_t>(v >> 8));
        pixel.push_back(static_cast<uint8_t>(v));
    }
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < side; ++y) {
        raw.push_back(0);  // no filter
        for (uint32_t x = 0; x < side; ++x)
            raw.insert(raw.end(), pixel.begin(), pixel.end());
    }
    std::vector<std::pair<const char*, std::vector<uint8_t>>> chunks = {
        {"IHDR", ihdr(side, side, static_cast<uint8_t>(depth), static_cast<uint8_t>(colorType))}};
    if (gamma > 0) {
        const auto g = static_cast<uint32_t>(std::lround(gamma * 100000));
        chunks.push_back({"gAMA",
                          {static_cast<uint8_t>(g >> 24), static_cast<uint8_t>(g >> 16),
                           static_cast<uint8_t>(g >> 8), static_cast<uint8_t>(g)}});
    }
    if (extra.first)
        chunks.push_back(extra);
    chunks.push_back({"IDAT", deflated(raw, 1)});
    chunks.push_back({"IEND", {}});
    return pngOfChunks(chunks);
}

// An 8-bit grey PNG of width x height whose rows come in the seven interlaced passes, each pixel
// shade(x, y).
std::vector<uint8_t> interlacedGreyPNG(uint32_t width, uint32_t height,
                                       const std::function<uint8_t(uint32_t, uint32_t)>& shade) {
    // Each pass: first column, first row, column step, row step.
    const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<uint8_t> raw;
    for (const auto& p : passes) {
        if (p[0] >= width || p[1] >= height)
            continue;
        for (uint32_t y = p[1]; y < height; y += p[3]) {
            raw.push_back(0);  // no filter
            for (uint32_t x = p[0]; x < width; x += p[2])
                raw.push_back(shade(x, y));
        }
    }
    return pngOfChunks({{"IHDR", ihdr(width, height, 8, 0, true)}, {"IDAT", deflated(raw, 1)}, {"IEND", {}}});
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-graphics-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A JPEG of side x side pixels of a pattern from libjpeg with the given process and colour space;
// `scans`, when given, is its progressive scan script.
std::vector<uint8_t> encodedJPEG(int side, J_COLOR_SPACE space, bool progressive, bool arithmetic,
                                 std::vector<jpeg_scan_info> scans = {}) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = info.image_height = static_cast<JDIMENSION>(side);
    info.input_components = space == JCS_CMYK ? 4 : space == JCS_GRAYSCALE ? 1 : 3;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    } else if (progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = arithmetic;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(side) * info.input_components);
    for (int y = 0; y < side; ++y) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<JSAMPLE>((x * 7 + static_cast<size_t>(y) * 3) & 0xff);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// The JPEG with its frame header declaring width x height and, with `cut`, nothing of its first
// scan's data: the end marker follows the scan header.
std::vector<uint8_t> declaringJPEG(std::vector<uint8_t> jpeg, int width, int height, bool cut) {
    for (size_t i = 2; i + 9 < jpeg.size();) {
        const uint8_t marker = jpeg[i + 1];
        const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
        } else if (marker == 0xda && cut) {
            jpeg.resize(i + 2 + length);
            jpeg.insert(jpeg.end(), {0xff, 0xd9});
            break;
        }
        i += 2 + length;
    }
    return jpeg;
}

// The largest single allocation made while it lives (AddressSanitizer's allocation hooks; -1
// without them), so a test can show a refusal cost no more than its header.
#ifdef VELMORA_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
std::atomic<bool> gRecording{false};
std::atomic<size_t> gLargest{0};
class LargestAllocation {
  public:
    LargestAllocation() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                          [](const volatile void*, size_t size) {
                                              if (gRecording.load(std::memory_order_relaxed) &&
                                                  size > gLargest.load(std::memory_order_relaxed))
                                                  gLargest.store(size, std::memory_order_relaxed);
                                          },
                                          [](const volatile void*) {}) != 0;
        (void)installed;
        gLargest = 0;
        gRecording = true;
    }
    ~LargestAllocation() { gRecording = false; }
    long long bytes() const { return static_cast<long long>(gLargest.load()); }
};
#else
class LargestAllocation {
  public:
    long long bytes() const { return -1; }
};
#endif

TEST(GraphicsImageTest, PixelsArePremultipliedARGB32) {
    const Image image = sampleImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelWidth(), 4);
    EXPECT_EQ(image.pixelHeight(), 2);
    EXPECT_EQ(image.stride(), 16);
    EXPECT_EQ(image.rawPixelAt(0, 0), 0xffff0000u);
    EXPECT_EQ(image.rawPixelAt(3, 0), 0x80808080u);
    EXPECT_TRUE(pixelNear(image.pixelAt(3, 0), Color::gray(1, 0.5)));
    EXPECT_EQ(image.rawPixelAt(4, 0), 0u);
    EXPECT_EQ(image.pixelAt(-1, 0), Color::clear());
}

TEST(GraphicsImageTest, PNGRoundTripKeepsPixelsAndHash) {
    const Image image = sampleImage();
    for (const auto encoding : {Image::PngEncoding::Compact, Image::PngEncoding::Fast}) {
        const std::vector<uint8_t> png = image.encodePNG(encoding);
        ASSERT_FALSE(png.empty());
        const auto decoded = Image::decode(png, 2);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->contentHash(), image.contentHash());
        EXPECT_EQ(decoded->size(), (Size{2, 1}));  // 4 x 2 pixels at scale 2
    }
    EXPECT_NE(image.cropped({0, 0, 3, 2}).contentHash(), image.contentHash());

    // Translucent colours keep their three channels apart through the decoder's byte order.
    auto ctx = GraphicsContext::createBitmap(3, 1);
    ctx->setFillColor(Color::rgba(1, 0.5, 0.25, 0.6));
    ctx->fillRect({0, 0, 1, 1});
    ctx->setFillColor(Color::rgba(0.2, 0.4, 1, 0.3));
    ctx->fillRect({1, 0, 1, 1});
    const Image translucent = ctx->takeImage();
    const auto back = Image::decode(translucent.encodePNG(), 1);
    ASSERT_TRUE(back.has_value());
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(back->rawPixelAt(x, 0), translucent.rawPixelAt(x, 0)) << "pixel " << x;
    EXPECT_NE(translucent.rawPixelAt(0, 0), 0u);
}

TEST(GraphicsImageTest, JPEGRoundTripIsCloseAndDropsAlpha) {
    auto ctx = GraphicsContext::createBitmap(32, 32);
    ctx->setFillColor(Color::rgba(0.8, 0.2, 0.1));
    ctx->fillRect({0, 0, 32, 32});
    const std::vector<uint8_t> jpeg = ctx->makeImage().encodeJPEG();
    const auto decoded = Image::decode(jpeg);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixelWidth(), 32);
    EXPECT_TRUE(pixelNear(decoded->pixelAt(16, 16), Color::rgba(0.8, 0.2, 0.1), 0.03));
}

TEST(GraphicsImageTest, BadDataIsRefusedWithoutCrashing) {
    const std::vector<uint8_t> png = sampleImage().encodePNG();
    const std::vector<uint8_t> jpeg = sampleImage().encodeJPEG();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
    };
    // A well-formed PNG whose header claims 100000 x 100000 pixels.
    std::vector<uint8_t> huge = png;
    const uint8_t big[8] = {0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0};
    std::copy(std::begin(big), std::end(big), huge.begin() + 16);
    const uint32_t crc = crc32(&huge[12], 17);  // chunk type and data of IHDR
    for (int i = 0; i < 4; ++i) {
        huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    cases.push_back({"huge PNG header", huge});
    for (const Case& c : cases) {
        EXPECT_FALSE(Image::decode(c.bytes).has_value()) << c.name;
    }
    EXPECT_FALSE(Image::load("/nonexistent/picture.png").has_value());
    EXPECT_FALSE(Image::fromARGB32(0, 5, nullptr).has_value());
}

// A JPEG of `width` x `height` whose frame header is changed to declare `declaredWidth` x
// `declaredHeight` and which is then cut to `keep` bytes (0: whole).
std::vector<uint8_t> jpegDeclaring(int width, int height, int declaredWidth, int declaredHeight,
                                   size_t keep) {
    auto ctx = GraphicsContext::createBitmap(width, height);
    ctx->setFillColor(Color::rgba(0.2, 0.4, 0.8));
    ctx->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
    std::vector<uint8_t> jpeg = ctx->makeImage().encodeJPEG();
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // baseline frame: length, precision, height, width
            jpeg[i + 5] = static_cast<uint8_t>(declaredHeight >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(declaredHeight);
            jpeg[i + 7] = static_cast<uint8_t>(declaredWidth >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(declaredWidth);
            break;
        }
    }
    if (keep > 0 && keep < jpeg.size())
        jpeg.resize(keep);
    return jpeg;
}

// A few hundred bytes declaring 2054 x 12036 pixels once took seconds to decode as grey rows:
// past 4096 x 4096 pixels decoded, the header alone refuses it, whatever the size wanted.
TEST(GraphicsImageTest, HugeDeclaredJPEGIsRefusedFromItsHeader) {
    const std::vector<uint8_t> tall = jpegDeclaring(8, 8, 2054, 12036, 392);
    ASSERT_EQ(tall.size(), 392u);
    EXPECT_FALSE(Image::decode(tall).has_value());
    EXPECT_FALSE(Image::decodeFitting(tall, {1334, 1334}).has_value());
    // Under the cap, data that ends before the rows it declares is refused too: libjpeg would
    // decode every missing row as grey at the declared size's full cost. A whole picture decodes.
    EXPECT_FALSE(Image::decode(jpegDeclaring(8, 8, 64, 48, 0)).has_value());
    EXPECT_FALSE(Image::decode(jpegDeclaring(8, 8, 1536, 8964, 206)).has_value());
    const auto whole = Image::decode(jpegDeclaring(64, 48, 64, 48, 0));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->pixelWidth(), 64);
}

// A progressive JPEG may ask for any number of passes over its whole picture: past a bound on
// scans times pixels it is refused, whatever the size wanted; the usual scan scripts decode.
TEST(GraphicsImageTest, ProgressiveJPEGWithTooManyScansIsRefused) {
    // A grey picture written with one scan per AC coefficient (64 scans) or libjpeg's own script.
    auto encode = [](int side, bool scanPerCoefficient) {
        std::vector<jpeg_scan_info> scans;
        if (scanPerCoefficient) {
            scans.push_back({1, {0}, 0, 0, 0, 0});
            for (int k = 1; k < 64; ++k)
                scans.push_back({1, {0}, k, k, 0, 0});
        }
        return encodedJPEG(side, JCS_GRAYSCALE, true, false, scans);
    };
    const std::vector<uint8_t> many = encode(4096, true);
    EXPECT_FALSE(Image::decode(many).has_value()) << "64 scans of 16 megapixels";
    EXPECT_FALSE(Image::decodeFitting(many, {1334, 1334}).has_value());
    EXPECT_TRUE(Image::decode(encode(256, true)).has_value()) << "64 scans of a small picture";
    EXPECT_TRUE(Image::decodeFitting(encode(4096, false), {1334, 1334}).has_value()) << "the usual script";
}

// A JPEG larger than wanted comes out reduced by the most of 1/2, 1/4, 1/8 that keeps each side at
// least the wanted one (or the picture's own, when that is smaller).
TEST(GraphicsImageTest, JPEGDecodesNoLargerThanWanted) {
    auto ctx = GraphicsContext::createBitmap(64, 48);
    ctx->setFillColor(Color::rgba(0.8, 0.2, 0.1));
    ctx->fillRect({0, 0, 64, 48});
    const std::vector<uint8_t> jpeg = ctx->makeImage().encodeJPEG();
    struct Case {
        DecodeTarget wanted;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0}, 64, 48}, {{100, 100}, 64, 48}, {{64, 48}, 64, 48},  {{20, 20}, 32, 24}, {{16, 12}, 16, 12},
        {{8, 6}, 8, 6},   {{1, 1}, 8, 6},       {{20, 100}, 64, 48}, {{40, 30}, 40, 30},  // five eighths
    };
    for (const Case& c : cases) {
        const auto image = Image::decodeFitting(jpeg, c.wanted);
        ASSERT_TRUE(image.has_value()) << c.wanted.width << " x " << c.wanted.height;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.wanted.width << " x " << c.wanted.height;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.wanted.width << " x " << c.wanted.height;
        EXPECT_TRUE(pixelNear(image->pixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2),
                              Color::rgba(0.8, 0.2, 0.1), 0.03));
    }
    // A caller's bound on the pixels decoded refuses what would exceed it.
    EXPECT_TRUE(Image::decodeFitting(jpeg, {64, 48, 64 * 48}).has_value());
    EXPECT_FALSE(Image::decodeFitting(jpeg, {64, 48, 64 * 47}).has_value());
}

// Files of a few hundred bytes to a few kilobytes, decoded for a tablet's wallpaper (2048 x 1536,
// at most four times as many pixels): those that declare huge pictures or hide work beside their
// pixels are refused from their headers (allocating a few hundred kilobytes at most), or decoded
// without that work; data that ends at once is refused, having cost no more than the picture it
// would have become, or a progressive picture's scans within their bound. Ordinary pictures of
// every process and colour space still decode.
TEST(GraphicsImageTest, CraftedPicturesCostNoMoreThanTheyDecodeTo) {
    constexpr DecodeTarget wallpaper{2048, 1536, 4LL * 2048 * 1536};
    constexpr long long kHeaderOnly = 512 << 10;
    const std::vector<uint8_t> text = deflated(std::vector<uint8_t>(4 << 20, 'a'));  // 4 MB in 4 KB
    std::vector<uint8_t> zText = {'t', 0, 0};  // keyword, its end, deflate
    zText.insert(zText.end(), text.begin(), text.end());
    std::vector<uint8_t> iText = {'t', 0, 1, 0, 0, 0};  // keyword, compressed, deflate, no language
    iText.insert(iText.end(), text.begin(), text.end());
    std::vector<uint8_t> rows;
    for (int y = 0; y < 16; ++y) {
        rows.push_back(0);  // no filter
        rows.insert(rows.end(), 16 * 3, static_cast<uint8_t>(y * 16));
    }
    const std::vector<uint8_t> pixels = deflated(rows);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
        const char* logged;
        long long mostAllocated;
    };
    const Case cases[] = {
        {"progressive CMYK JPEG of 16384 x 4096, its scans cut",
         declaringJPEG(encodedJPEG(16, JCS_CMYK, true, false), 16384, 4096, true), false, "more than 400 MB",
         kHeaderOnly},
        {"arithmetic JPEG of 16384 x 4096 with no data",
         declaringJPEG(encodedJPEG(16, JCS_RGB, false, true), 16384, 4096, true), false, "holds no data",
         kHeaderOnly},
        {"progressive arithmetic JPEG of 4096 x 4096 with no data",
         declaringJPEG(encodedJPEG(16, JCS_GRAYSCALE, true, true), 4096, 4096, true), false, "holds no data",
         kHeaderOnly},
        {"16-bit RGBA PNG of 8192 x 6144, its data cut",
         pngOfChunks({{"IHDR", ihdr(8192, 6144, 16, 6)}, {"IDAT", deflated(std::vector<uint8_t>(1000, 0))}}),
         false, "too much data", kHeaderOnly},
        {"PNG with compressed text before its pixels",
         pngOfChunks({{"IHDR", ihdr(16, 16, 8, 2)},
                      {"zTXt", zText},
                      {"zTXt", zText},
                      {"IDAT", pixels},
                      {"IEND", {}}}),
         true, "", kHeaderOnly},
        {"PNG with compressed text after its pixels",
         pngOfChunks({{"IHDR", ihdr(16, 16, 8, 2)}, {"IDAT", pixels}, {"iTXt", iText}, {"IEND", {}}}), true,
         "", kHeaderOnly},
        {"progressive CMYK photo", encodedJPEG(64, JCS_CMYK, true, false), true, "", kHeaderOnly},
        {"arithmetic photo", encodedJPEG(64, JCS_RGB, false, true), true, "", kHeaderOnly},
        {"progressive arithmetic grey photo", encodedJPEG(64, JCS_GRAYSCALE, true, true), true, "",
         kHeaderOnly},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        LargestAllocation largest;
        const auto image = Image::decodeFitting(c.bytes, wallpaper);
        const long long allocated = largest.bytes();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.has_value(), c.decodes) << c.name << ": " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        EXPECT_LE(allocated, c.mostAllocated) << c.name;
    }
}

// A JPEG of width x height from libjpeg: a pattern over its top two thirds, black below (a photo
// with a dark bottom); progressive or not, arithmetic-coded or not, in the colour space given, with
// a restart interval of `restartRows` rows of blocks (0: none) and, with `scanPerComponent`, one
// scan per component. Rows repeat a pattern made once, so a picture of 48 megapixels costs little.
std::vector<uint8_t> photoJPEG(int width, int height, J_COLOR_SPACE space, bool progressive, bool arithmetic,
                               int restartRows = 0, bool scanPerComponent = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    const bool inks = space == JCS_CMYK || space == JCS_YCCK;
    info.input_components = inks ? 4 : 3;
    info.in_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, space);
    std::vector<jpeg_scan_info> scans;
    if (progressive) {
        jpeg_simple_progression(&info);
    } else if (scanPerComponent) {
        for (int c = 0; c < info.num_components; ++c)
            scans.push_back({1, {c}, 0, 63, 0, 0});
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    info.arith_code = arithmetic;
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> pattern(static_cast<size_t>(width) * info.input_components);
    for (size_t x = 0; x < pattern.size(); ++x)
        pattern[x] = static_cast<JSAMPLE>((x * 7 + (x / 13) * 5) & 0xff);
    std::vector<JSAMPLE> black(pattern.size(), 0);
    if (inks)  // inverted inks, as Adobe writes them: 255 is none, and black is full key
        for (size_t x = 0; x < black.size(); x += 4)
            black[x] = black[x + 1] = black[x + 2] = 255;
    while (info.next_scanline < info.image_height) {
        const bool bottom = static_cast<int>(info.next_scanline) >= height * 2 / 3;
        JSAMPROW rows[] = {bottom ? black.data() : pattern.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// The arithmetic-coded JPEG with its frame declaring width x height pixels, a restart interval of
// `rows` rows of blocks, and a scan of nothing but restart markers (the end marker in the last row),
// each interval holding the bytes `fill`.
std::vector<uint8_t> restartsOnlyJPEG(const std::vector<uint8_t>& jpeg, int width, int height, int rows,
                                      const std::vector<uint8_t>& fill = {}) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const int mcuSide = 16;  // 4:2:0 colour
    const int perRow = (width + mcuSide - 1) / mcuSide, mcuRows = (height + mcuSide - 1) / mcuSide;
    for (size_t i = 2; i + 4 <= jpeg.size();) {
        const uint8_t marker = jpeg[i + 1];
        const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        out.insert(out.end(), jpeg.begin() + static_cast<long>(i),
                   jpeg.begin() + static_cast<long>(i + 2 + length));
        if (marker == 0xc9) {  // the arithmetic frame: its sizes, then a restart interval
            const size_t at = out.size() - length - 2;
            out[at + 5] = static_cast<uint8_t>(height >> 8);
            out[at + 6] = static_cast<uint8_t>(height);
            out[at + 7] = static_cast<uint8_t>(width >> 8);
            out[at + 8] = static_cast<uint8_t>(width);
            const int interval = perRow * rows;
            out.insert(out.end(), {0xff, 0xdd, 0, 4, static_cast<uint8_t>(interval >> 8),
                                   static_cast<uint8_t>(interval)});
        } else if (marker == 0xda) {
            for (int k = 0; k + 1 < (mcuRows + rows - 1) / rows; ++k) {
                out.insert(out.end(), fill.begin(), fill.end());
                out.insert(out.end(), {0xff, static_cast<uint8_t>(0xd0 + k % 8)});
            }
            out.insert(out.end(), fill.begin(), fill.end());
            out.insert(out.end(), {0xff, 0xd9});
            break;
        }
        i += 2 + length;
    }
    return out;
}

// An arithmetic-coded JPEG is judged by whether its scan holds the picture's data: its encoder
// leaves out the zeros that end its data, so a sound photo whose bottom third is black ends its
// data early (baseline, progressive, with restart intervals), and decodes; a scan of nothing but
// restart markers, or one missing the restart markers it declares, holds no picture and is
// refused from its header, whatever size it declares.
TEST(GraphicsImageTest, ArithmeticJPEGsAreJudgedByTheirData) {
    const struct {
        const char* name;
        std::vector<uint8_t> jpeg;
    } sound[] = {
        {"baseline", photoJPEG(320, 240, JCS_YCbCr, false, true)},
        {"progressive", photoJPEG(320, 240, JCS_YCbCr, true, true)},
        {"a restart interval of each row", photoJPEG(320, 240, JCS_YCbCr, false, true, 1)},
        {"progressive, restarts every four rows", photoJPEG(320, 240, JCS_YCbCr, true, true, 4)},
    };
    for (const auto& c : sound) {
        ::testing::internal::CaptureStderr();
        const auto image = Image::decodeFitting(c.jpeg, {2048, 1536, 4LL * 2048 * 1536});
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(image.has_value()) << c.name << ": " << log;
        EXPECT_EQ(image->rawPixelAt(160, 230) & 0xffffff, 0u) << c.name << ": the black bottom";
        EXPECT_NE(image->rawPixelAt(160, 40) & 0xffffff, 0u) << c.name;
    }
    const std::vector<uint8_t> small = photoJPEG(16, 16, JCS_YCbCr, false, true);
    const uint8_t kScanMarker[] = {0xff, 0xda}, kFirstRestart[] = {0xff, 0xd0};
    std::vector<uint8_t> cut = photoJPEG(320, 240, JCS_YCbCr, false, true, 1);
    const auto scan = std::search(cut.begin(), cut.end(), std::begin(kScanMarker), std::end(kScanMarker));
    const auto restart = std::search(scan, cut.end(), std::begin(kFirstRestart), std::end(kFirstRestart));
    ASSERT_NE(restart, cut.end());
    cut.erase(restart, cut.end());  // the end follows the first interval
    cut.insert(cut.end(), {0xff, 0xd9});
    const struct {
        const char* name;
        std::vector<uint8_t> jpeg;
        const char* reason;
    } refused[] = {
        {"8192 x 8192, restart markers every 64 rows", restartsOnlyJPEG(small, 8192, 8192, 64),
         "holds no data"},
        {"4096 x 4096, restart markers every 8 rows", restartsOnlyJPEG(small, 4096, 4096, 8),
         "holds no data"},
        {"4096 x 4096, intervals of zero bytes", restartsOnlyJPEG(small, 4096, 4096, 8, {0, 0, 0}),
         "holds no data"},
        {"a restart interval of each row, the rest cut", cut, "restart marker is missing"},
    };
    for (const auto& c : refused) {
        std::string refusal;
        ::testing::internal::CaptureStderr();
        LargestAllocation largest;
        const auto image = Image::decodeFitting(c.jpeg, {200, 290, 1 << 20});
        const long long allocated = largest.bytes();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.has_value()) << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        EXPECT_LT(allocated, 1 << 20) << c.name;
    }
}

// Phone photos of 48 megapixels (8000 x 6000) read in every JPEG form: a progressive or
// multi-scan one is held whole as coefficients while its scans are read (144 MB for colour with
// halved colour, 366 MB for four full-size components), which the bound on a decode's memory
// allows. One form runs here; VELMORA_PICTURES_FULL=1 runs them all (each a few seconds and up to
// half a gigabyte).
TEST(GraphicsImageTest, PhotosOf48MegapixelsDecodeInEveryJPEGForm) {
    struct Form {
        const char* name;
        J_COLOR_SPACE space;
        bool progressive, scanPerComponent;
    };
    std::vector<Form> forms = {{"progressive YCbCr", JCS_YCbCr, true, false}};
    const char* full = std::getenv("VELMORA_PICTURES_FULL");
    if (full && std::string(full) == "1")
        forms.insert(forms.end(), {{"progressive RGB", JCS_RGB, true, false},
                                   {"progressive CMYK", JCS_CMYK, true, false},
                                   {"progressive YCCK", JCS_YCCK, true, false},
                                   {"a scan for each YCbCr component", JCS_YCbCr, false, true},
                                   {"a scan for each CMYK component", JCS_CMYK, false, true}});
    for (const Form& form : forms) {
        const std::vector<uint8_t> jpeg =
            photoJPEG(8000, 6000, form.space, form.progressive, false, 0, form.scanPerComponent);
        ::testing::internal::CaptureStderr();
        const auto image = Image::decodeFitting(jpeg, {200, 290, 1 << 20});  // the card back
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(image.has_value()) << form.name << ": " << log;
        EXPECT_EQ(image->pixelWidth(), 1000) << form.name;
        EXPECT_EQ(image->rawPixelAt(500, 740), 0xff000000u) << form.name << ": the black bottom";
    }
}

// The scans of a JPEG: where each starts (its marker), where its data starts and ends, and the
// first coefficient it carries (0: DC).
struct TestScan {
    size_t begin, data, end;
    int spectralStart;
};

std::vector<TestScan> scansOf(const std::vector<uint8_t>& jpeg) {
    std::vector<TestScan> scans;
    for (size_t i = 2; i + 4 <= jpeg.size();) {
        const uint8_t marker = jpeg[i + 1];
        if (marker == 0xd9)
            break;
        const size_t length = (size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
        if (marker != 0xda) {
            i += 2 + length;
            continue;
        }
        TestScan scan{i, i + 2 + length, i + 2 + length, jpeg[i + 5 + 2 * jpeg[i + 4]]};
        while (scan.end + 1 < jpeg.size() &&
               !(jpeg[scan.end] == 0xff && jpeg[scan.end + 1] != 0 && (jpeg[scan.end + 1] & 0xf8) != 0xd0))
            ++scan.end;
        scans.push_back(scan);
        i = scan.end;
    }
    return scans;
}

// The JPEG with its scans in the order `order` gives (by their index; one may be left out or come
// twice), the rest of its bytes as they were.
std::vector<uint8_t> withScans(const std::vector<uint8_t>& jpeg, const std::vector<int>& order) {
    const std::vector<TestScan> scans = scansOf(jpeg);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<long>(scans.front().begin));
    for (int index : order) {
        const TestScan& scan = scans.at(static_cast<size_t>(index));
        out.insert(out.end(), jpeg.begin() + static_cast<long>(scan.begin),
                   jpeg.begin() + static_cast<long>(scan.end));
    }
    out.insert(out.end(), jpeg.begin() + static_cast<long>(scans.back().end), jpeg.end());
    return out;
}

// A progressive picture whose scans come out of sequence refines bits it never had: libjpeg warns
// and decodes on, into grey stripes, at the full cost of every scan over the size declared (a
// picked 187-byte file of 8192 x 8192 took 1.7 s). It is refused from its scans' headers, before
// any is decoded, with the reason; the same scans in sequence decode.
TEST(GraphicsImageTest, ProgressiveScansOutOfSequenceAreRefused) {
    // Grey, arithmetic-coded: the DC scan, then the AC coefficients' top bits and their last bit.
    const std::vector<jpeg_scan_info> script = {
        {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
    const std::vector<uint8_t> small = encodedJPEG(16, JCS_GRAYSCALE, true, true, script);
    const struct {
        const char* name;
        std::vector<int> order;
        const char* reason;  // null: decodes
    } cases[] = {
        {"in sequence", {0, 1, 2}, nullptr},
        {"the last bits without the first scan", {0, 2}, "refines what no earlier scan gave"},
        {"detail before the DC scan", {1, 0, 2}, "detail comes before its component's first scan"},
        {"a first scan twice", {0, 1, 1, 2}, "gives again what an earlier scan gave"},
    };
    for (const auto& c : cases) {
        for (int side : {16, 8192}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << side << " x " << side);
            const std::vector<uint8_t> jpeg = declaringJPEG(withScans(small, c.order), side, side, false);
            ::testing::internal::CaptureStderr();
            LargestAllocation largest;
            const auto image = Image::decodeFitting(jpeg, {200, 290, 1 << 20});  // the card back
            const long long allocated = largest.bytes();
            const std::string log = ::testing::internal::GetCapturedStderr();
            if (!c.reason) {
                EXPECT_TRUE(image.has_value()) << log;
                continue;
            }
            EXPECT_FALSE(image.has_value());
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
            EXPECT_LT(allocated, 1 << 20) << "refused from the headers";
        }
    }
    const auto stripes = declaringJPEG(withScans(small, {0, 2}), 8192, 8192, false);
    EXPECT_LT(stripes.size(), 200u) << "the picked file's shape";
}

// Where the segment of marker `code` counted `nth` from 0 starts (its 0xFF), walking the segments
// and stepping over each scan's data; the end of the bytes when there is none.
size_t segmentAt(const std::vector<uint8_t>& jpeg, uint8_t code, int nth = 0) {
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i + 1] != 0xd9) {
        const uint8_t marker = jpeg[i + 1];
        if (marker == code && nth-- == 0)
            return i;
        i += 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
        if (marker == 0xda)  // past its data, to the next marker but a restart marker
            while (i + 1 < jpeg.size() &&
                   !(jpeg[i] == 0xff && jpeg[i + 1] != 0 && (jpeg[i + 1] & 0xf8) != 0xd0))
                ++i;
    }
    return jpeg.size();
}

// The JPEG with four bytes that are no marker (a stuffed FF 00 among them) before its segment of
// marker `code` counted `nth` from 0: bytes libjpeg skips with a warning.
std::vector<uint8_t> withBytesBefore(std::vector<uint8_t> jpeg, uint8_t code, int nth = 0) {
    const size_t at = segmentAt(jpeg, code, nth);
    EXPECT_LT(at, jpeg.size()) << "no segment " << int{code} << " #" << nth;
    jpeg.insert(jpeg.begin() + static_cast<long>(std::min(at, jpeg.size())), {0x5a, 0xff, 0x00, 0x5a});
    return jpeg;
}

// libjpeg skips bytes that are not a marker where one is due (it warns, "extraneous bytes before
// marker", and reads on), and so do the checks made on a JPEG's scans before it is decoded: a sound
// progressive photo with such bytes reads as the clean file does, whole and at an eighth (where
// its detail scans are left out), and a file refused for its scans is refused with them too, from
// its headers, whatever size it declares. (The walk stopped at those bytes: the photo was refused
// as out of sequence, a 191-byte refinement-only file of 8192 x 8192 cost a second and 135 MB
// before its refusal, a scan of restart markers alone became a grey card back.)
TEST(GraphicsImageTest, BytesBetweenSegmentsAreSkippedAsLibjpegSkipsThem) {
    const std::vector<uint8_t> clean = photoJPEG(320, 240, JCS_YCbCr, true, false);
    const int lastScan = static_cast<int>(scansOf(clean).size()) - 1;
    const struct {
        const char* name;
        uint8_t code;
        int nth;
    } places[] = {{"before the frame", 0xc2, 0},
                  {"before the first scan", 0xda, 0},
                  {"before the third scan", 0xda, 2},
                  {"before the last scan", 0xda, lastScan}};
    for (const auto& place : places) {
        const std::vector<uint8_t> jpeg = withBytesBefore(clean, place.code, place.nth);
        for (const DecodeTarget wanted : {DecodeTarget{}, DecodeTarget{40, 30}}) {
            SCOPED_TRACE(::testing::Message() << place.name << ", wanted " << wanted.width);
            ::testing::internal::CaptureStderr();
            const auto image = Image::decodeFitting(jpeg, wanted);
            const std::string log = ::testing::internal::GetCapturedStderr();
            const auto expected = Image::decodeFitting(clean, wanted);
            ASSERT_TRUE(expected.has_value());
            EXPECT_TRUE(image && image->contentHash() == expected->contentHash())
                << "the clean file's pixels: " << log;
        }
    }

    // Grey, arithmetic-coded: the DC scan, the AC coefficients' top bits, their last bit.
    const std::vector<uint8_t> grey = encodedJPEG(
        16, JCS_GRAYSCALE, true, true, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}});
    const std::vector<uint8_t> refinements = declaringJPEG(withScans(grey, {0, 2}), 8192, 8192, false);
    const std::vector<uint8_t> detailFirst = declaringJPEG(withScans(grey, {1, 0, 2}), 8192, 8192, false);
    const std::vector<uint8_t> restarts =
        restartsOnlyJPEG(photoJPEG(16, 16, JCS_YCbCr, false, true), 4096, 4096, 8);
    const struct {
        const char* name;
        std::vector<uint8_t> jpeg;
        const char* reason;
    } refused[] = {
        {"refinements only, bytes before the frame", withBytesBefore(refinements, 0xca), "refines what no"},
        {"refinements only, bytes before the first scan", withBytesBefore(refinements, 0xda),
         "refines what no"},
        {"detail first, bytes before the first scan", withBytesBefore(detailFirst, 0xda),
         "detail comes before its component's first scan"},
        {"restart markers only, bytes before the frame", withBytesBefore(restarts, 0xc9), "holds no data"},
        {"restart markers only, bytes before the scan", withBytesBefore(restarts, 0xda), "holds no data"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        LargestAllocation largest;
        const auto image = Image::decodeFitting(c.jpeg, {200, 290, 1 << 20});  // the card back
        const long long allocated = largest.bytes();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.has_value());
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_LT(allocated, 1 << 20) << "refused from the headers";
    }
    EXPECT_LT(refused[0].jpeg.size(), 200u) << "the picked file's shape";
}

// A JPEG whose bytes end where its last scan's data does, its end marker (2 bytes) alone missing,
// is whole: libjpeg reads every row and warns at the end; it is taken, the same picture as with
// the marker, whole and at an eighth. Bytes that end before that, inside a scan or before the
// scan that completes the picture, are still refused (libjpeg would make up what is missing). An
// arithmetic-coded scan cannot show whether its data is whole (its encoder leaves out the zeros
// that end it), so there a missing end is refused as before.
TEST(GraphicsImageTest, AJPEGMissingOnlyItsEndMarkerIsTaken) {
    auto unended = [](std::vector<uint8_t> jpeg) {
        EXPECT_TRUE(jpeg.size() > 2 && jpeg[jpeg.size() - 2] == 0xff && jpeg.back() == 0xd9);
        jpeg.resize(jpeg.size() - 2);
        return jpeg;
    };
    auto withoutLastScan = [](std::vector<uint8_t> jpeg) {
        jpeg.resize(scansOf(jpeg).back().begin);
        return jpeg;
    };
    const std::vector<uint8_t> baseline = photoJPEG(320, 240, JCS_YCbCr, false, false);
    const std::vector<uint8_t> progressive = photoJPEG(320, 240, JCS_YCbCr, true, false);
    const std::vector<uint8_t> perComponent = photoJPEG(320, 240, JCS_YCbCr, false, false, 0, true);
    const struct {
        const char* name;
        std::vector<uint8_t> whole;
    } taken[] = {
        {"baseline", baseline},
        {"progressive", progressive},
        {"a scan for each component", perComponent},
        {"a restart interval of each row", photoJPEG(320, 240, JCS_YCbCr, false, false, 1)},
        {"progressive CMYK", photoJPEG(320, 240, JCS_CMYK, true, false)},
    };
    const struct {
        const char* name;
        std::vector<uint8_t> jpeg;
    } refused[] = {
        {"baseline cut in half",
         std::vector<uint8_t>(baseline.begin(), baseline.begin() + baseline.size() / 2)},
        {"baseline without its last data bytes", std::vector<uint8_t>(baseline.begin(), baseline.end() - 10)},
        {"progressive without its last scan", withoutLastScan(progressive)},
        {"a scan for each component, the last left out", withoutLastScan(perComponent)},
        {"arithmetic", unended(photoJPEG(320, 240, JCS_YCbCr, false, true))},
    };
    for (const DecodeTarget wanted : {DecodeTarget{}, DecodeTarget{40, 30}}) {
        for (const auto& c : taken) {
            SCOPED_TRACE(::testing::Message() << c.name << ", wanted " << wanted.width);
            ::testing::internal::CaptureStderr();
            const auto image = Image::decodeFitting(unended(c.whole), wanted);
            const std::string log = ::testing::internal::GetCapturedStderr();
            const auto expected = Image::decodeFitting(c.whole, wanted);
            ASSERT_TRUE(expected.has_value());
            EXPECT_TRUE(image && image->contentHash() == expected->contentHash())
                << "the whole file's pixels: " << log;
        }
        for (const auto& c : refused) {
            SCOPED_TRACE(::testing::Message() << c.name << ", wanted " << wanted.width);
            ::testing::internal::CaptureStderr();
            const auto image = Image::decodeFitting(c.jpeg, wanted);
            const std::string log = ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(image.has_value());
            EXPECT_NE(log.find("the data ends early"), std::string::npos) << log;
        }
    }
}

// The picture with the restart markers of its first component's detail scans (AC) numbered out
// of turn: a decode that reads those scans refuses it ("a restart marker is missing").
std::vector<uint8_t> withDetailRestartsMisnumbered(std::vector<uint8_t> jpeg) {
    const std::vector<TestScan> scans = scansOf(jpeg);
    const uint8_t first = jpeg[scans.front().begin + 5];  // the DC scan's first component
    for (const TestScan& scan : scans) {
        if (scan.spectralStart == 0 || jpeg[scan.begin + 5] != first)
            continue;
        for (size_t i = scan.data; i + 1 < scan.end; ++i) {
            if (jpeg[i] == 0xff && (jpeg[i + 1] & 0xf8) == 0xd0)
                jpeg[i + 1] = static_cast<uint8_t>(0xd0 | ((jpeg[i + 1] + 1) & 7));
        }
    }
    return jpeg;
}

// A progressive photo decoded at an eighth of its size (a card back from a photo of 1600 x 2320
// pixels or more) is read without the scans of detail of the components decoded at one pixel a block
// (all of CMYK's; YCbCr's brightness, its halved colour being decoded at two), which show their
// blocks' DC alone: the pixels are those of the whole file (the same photo coded in one scan), and
// those scans are not read (damage in them refuses nothing). Those scans were most of the
// decode's work: 2.4 to 8 seconds for a picked photo of 48 megapixels. A decode at a larger size
// reads them.
TEST(GraphicsImageTest, ProgressivePhotosReadAtAnEighthSkipTheirDetail) {
    const struct {
        const char* name;
        J_COLOR_SPACE space;
        bool arithmetic;
    } forms[] = {{"YCbCr", JCS_YCbCr, false}, {"arithmetic CMYK", JCS_CMYK, true}};
    constexpr DecodeTarget kEighth{100, 100};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const std::vector<uint8_t> progressive = photoJPEG(800, 800, form.space, true, form.arithmetic, 1);
        const std::vector<uint8_t> sequential = photoJPEG(800, 800, form.space, false, form.arithmetic, 1);
        const std::vector<uint8_t> damaged = withDetailRestartsMisnumbered(progressive);
        const auto read = Image::decodeFitting(progressive, kEighth);
        const auto whole = Image::decodeFitting(sequential, kEighth);
        ::testing::internal::CaptureStderr();
        const auto readDamaged = Image::decodeFitting(damaged, kEighth);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read && whole);
        ASSERT_EQ(read->pixelWidth(), 100);
        EXPECT_EQ(read->contentHash(), whole->contentHash()) << "the pixels of the whole file";
        EXPECT_TRUE(readDamaged && readDamaged->contentHash() == read->contentHash())
            << "the detail is not read: " << log;

        constexpr DecodeTarget kQuarter{200, 200};
        const auto detailed = Image::decodeFitting(progressive, kQuarter);
        ASSERT_TRUE(detailed);
        EXPECT_EQ(detailed->pixelWidth(), 200);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Image::decodeFitting(damaged, kQuarter)) << "at a quarter the detail is read";
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("restart marker is missing"),
                  std::string::npos);
    }
}

// A picture file is looked at before it is read whole: one over 64 MB is refused unread, as is one
// whose header declares a picture too large (for a JPEG, after whatever segments come first). So is
// a bundle picture looked up for a later decode, whether its bytes are read now or at first use.
TEST(GraphicsImageTest, PictureFilesAreRefusedBeforeTheyAreRead) {
    TempDir dir;
    auto sparse = [&](const char* name, const std::vector<uint8_t>& start, off_t size) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
        EXPECT_EQ(::truncate(path.c_str(), size), 0);  // the rest reads as zeros and takes no disk
        return path;
    };
    std::vector<uint8_t> exif = {0xff, 0xe1, 0xea, 0x60, 'E',
                                 'x',  'i',  'f',  0,    0};  // 60000 bytes with its length
    exif.resize(2 + 60000, 0);
    std::vector<uint8_t> tall = declaringJPEG(encodedJPEG(16, JCS_RGB, false, false), 30000, 30000, false);
    tall.insert(tall.begin() + 2, exif.begin(), exif.end());
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a file of 65 MB", sparse("big.png", sampleImage().encodePNG(), 65 << 20), "larger than 64 MB"},
        {"a PNG declaring 20000 x 20000",
         sparse("wide.png", pngOfChunks({{"IHDR", ihdr(20000, 20000, 8, 2)}}), 48 << 20),
         "20000 x 20000 pixels is too large"},
        {"a JPEG declaring 30000 x 30000 after 60 KB", sparse("tall.jpg", tall, 48 << 20),
         "30000 x 30000 pixels is too large"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        std::string refusal;
        LargestAllocation largest;
        const auto image = Image::loadFitting(c.path, {2048, 1536}, 1, &refusal);
        const long long allocated = largest.bytes();
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(image.has_value()) << c.name;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
        EXPECT_LT(allocated, 1 << 20) << c.name;
        for (const auto when : {Image::ReadBytes::AtLoad, Image::ReadBytes::AtFirstUse}) {
            ::testing::internal::CaptureStderr();
            LargestAllocation deferred;
            EXPECT_FALSE(Image::loadDeferred(c.path, 1, when).has_value()) << c.name;
            EXPECT_LT(deferred.bytes(), 1 << 20) << c.name;
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
        }
    }
}

// A PNG far larger than wanted is reduced as its rows are read, by the same rule as a JPEG:
// each pixel the mean of its block of premultiplied pixels, edge blocks of what they cover.
TEST(GraphicsImageTest, PNGLargerThanWantedIsReducedByBlockMeans) {
    auto ctx = GraphicsContext::createBitmap(9, 6);
    ctx->setFillColor(Color::rgba(1, 0, 0));
    ctx->fillRect({0, 0, 4, 6});
    ctx->setFillColor(Color::white());
    ctx->fillRect({8, 0, 1, 1});
    ctx->fillRect({6, 2, 1, 1});
    const std::vector<uint8_t> png = ctx->takeImage().encodePNG();

    const auto reduced = Image::decodeFitting(png, {3, 3}, 2);
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->pixelWidth(), 5);
    EXPECT_EQ(reduced->pixelHeight(), 3);
    EXPECT_DOUBLE_EQ(reduced->scale(), 2);
    EXPECT_EQ(reduced->rawPixelAt(0, 0), 0xffff0000u);  // all red
    EXPECT_EQ(reduced->rawPixelAt(2, 0), 0u);           // all clear
    EXPECT_EQ(reduced->rawPixelAt(3, 1), 0x40404040u);  // one white pixel of four
    EXPECT_EQ(reduced->rawPixelAt(4, 0), 0x80808080u);  // the edge block: one white of two
    // Not twice as large as wanted: whole, as before.
    const auto whole = Image::decodeFitting(png, {5, 4});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->pixelWidth(), 9);
    // A file missing its end marker (12 bytes) reads reduced as it reads whole.
    const std::vector<uint8_t> unended(png.begin(), png.end() - 12);
    ASSERT_TRUE(Image::decodeFitting(unended, {5, 4}).has_value());
    const auto reducedUnended = Image::decodeFitting(unended, {3, 3}, 2);
    ASSERT_TRUE(reducedUnended.has_value());
    EXPECT_EQ(reducedUnended->rawPixelAt(3, 1), 0x40404040u);
    // A height that is no multiple of the block: the bottom row of blocks holds the one row left.
    auto odd = GraphicsContext::createBitmap(4, 5);
    odd->setFillColor(Color::white());
    odd->fillRect({0, 4, 4, 1});
    const auto oddReduced = Image::decodeFitting(odd->takeImage().encodePNG(), {2, 2});
    ASSERT_TRUE(oddReduced.has_value());
    EXPECT_EQ(oddReduced->pixelHeight(), 3);
    EXPECT_EQ(oddReduced->rawPixelAt(1, 1), 0u);
    EXPECT_EQ(oddReduced->rawPixelAt(1, 2), 0xffffffffu) << "the mean of one row, not of two";
}

// An interlaced PNG (its rows come in seven passes over the whole picture) is bounded by what it
// decodes to, as any other: read reduced, each pixel is the mean of the same block as in the same
// picture not interlaced, edge blocks included. A 1920 x 1080 photo saved interlaced was refused
// as the card back (two megapixels read whole, over the back's one).
TEST(GraphicsImageTest, InterlacedPNGReadsReducedLikeThePlainOne) {
    auto shade = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>((10 * x + 3 * y) & 0xff); };
    auto plain = [&](uint32_t width, uint32_t height) {
        std::vector<uint8_t> raw;
        for (uint32_t y = 0; y < height; ++y) {
            raw.push_back(0);  // no filter
            for (uint32_t x = 0; x < width; ++x)
                raw.push_back(shade(x, y));
        }
        return pngOfChunks({{"IHDR", ihdr(width, height, 8, 0)}, {"IDAT", deflated(raw, 1)}, {"IEND", {}}});
    };
    const struct {
        uint32_t width, height;
        DecodeTarget wanted;
        int outWidth, outHeight;
    } cases[] = {
        {9, 7, {3, 3}, 5, 4},                         // every pass partly past the edges
        {9, 7, {0, 0}, 9, 7},                         // whole
        {1920, 1080, {200, 290, 1 << 20}, 960, 540},  // the card back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        const auto interlaced = Image::decodeFitting(interlacedGreyPNG(c.width, c.height, shade), c.wanted);
        const auto reference = Image::decodeFitting(plain(c.width, c.height), c.wanted);
        ASSERT_TRUE(interlaced.has_value());
        ASSERT_TRUE(reference.has_value());
        ASSERT_EQ(interlaced->pixelWidth(), c.outWidth);
        ASSERT_EQ(interlaced->pixelHeight(), c.outHeight);
        EXPECT_EQ(interlaced->contentHash(), reference->contentHash());
        EXPECT_EQ(interlaced->rawPixelAt(c.outWidth - 1, c.outHeight - 1),
                  reference->rawPixelAt(c.outWidth - 1, c.outHeight - 1));
    }
    // Whole, each pixel is its own shade.
    const auto whole = Image::decode(interlacedGreyPNG(9, 7, shade));
    ASSERT_TRUE(whole.has_value());
    const int points[][2] = {{0, 0}, {8, 6}, {5, 2}, {3, 5}};
    for (const auto& [x, y] : points) {
        const uint32_t v = shade(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        EXPECT_EQ(whole->rawPixelAt(x, y), 0xff000000u | v << 16 | v << 8 | v) << x << ", " << y;
    }
}

// A grey PNG of 4100 x 4100, over what a whole decode takes: refused whole, read when it may be
// reduced (a photo picked for a card back), refused again when its data is cut short.
TEST(GraphicsImageTest, PNGOverTheWholeDecodeCapReadsReduced) {
    constexpr uint32_t kSide = 4100;
    std::vector<uint8_t> raw(size_t{kSide} * (kSide + 1), 0);
    for (uint32_t y = 0; y < kSide; ++y)
        std::fill_n(&raw[size_t{y} * (kSide + 1) + 1], kSide / 2, 200);  // left half light grey
    std::vector<uint8_t> png =
        pngOfChunks({{"IHDR", ihdr(kSide, kSide, 8, 0)}, {"IDAT", deflated(raw, 1)}, {"IEND", {}}});

    EXPECT_FALSE(Image::decode(png).has_value());
    const auto reduced = Image::decodeFitting(png, {1025, 1025});
    ASSERT_TRUE(reduced.has_value());
    EXPECT_EQ(reduced->pixelWidth(), 1025);  // a quarter, rounded up
    EXPECT_EQ(reduced->pixelHeight(), 1025);
    EXPECT_EQ(reduced->rawPixelAt(10, 500), 0xffc8c8c8u);
    EXPECT_EQ(reduced->rawPixelAt(1000, 500), 0xff000000u);

    png.resize(png.size() / 2);
    EXPECT_FALSE(Image::decodeFitting(png, {1025, 1025}).has_value());
}

// Decoded whole or reduced as it is read, a picture shows the same colours: a file with no gamma
// or colour chunk is sRGB at any depth (a 16-bit one reads as the same picture at 8 bits), one
// with a gAMA chunk is taken as it says, linear light (1.0) included, so mid grey comes out light.
TEST(GraphicsImageTest, PNGDecodersAgreeOnGamma) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        uint32_t whole;  // the grey or red channel the whole decoder gives, within 1
    };
    const uint8_t kPerceptual = 0;  // the sRGB chunk's rendering intent
    const Case cases[] = {
        {"16-bit grey, no gamma", plainPNG(8, 16, 0, {0x8080}), 128},
        {"16-bit RGBA, no gamma", plainPNG(8, 16, 6, {0x8080, 0, 0, 0xffff}), 128},
        {"16-bit grey, gamma 1/2.2", plainPNG(8, 16, 0, {0x8080}, 1 / 2.2), 128},
        {"16-bit grey, linear gamma", plainPNG(8, 16, 0, {0x8080}, 1), 186},
        {"16-bit RGB, linear gamma", plainPNG(8, 16, 2, {0x8080, 0, 0}, 1), 186},
        {"16-bit grey, sRGB chunk", plainPNG(8, 16, 0, {0x8080}, 0, {"sRGB", {kPerceptual}}), 128},
        {"8-bit grey, no gamma", plainPNG(8, 8, 0, {128}), 128},
        {"8-bit grey, linear gamma", plainPNG(8, 8, 0, {128}, 1), 186},
    };
    for (const Case& c : cases) {
        const auto whole = Image::decode(c.png);
        const auto reduced = Image::decodeFitting(c.png, {2, 2});
        ASSERT_TRUE(whole.has_value()) << c.name;
        ASSERT_TRUE(reduced.has_value()) << c.name;
        ASSERT_EQ(reduced->pixelWidth(), 2) << c.name << ": read reduced";
        const uint32_t w = (whole->rawPixelAt(3, 3) >> 16) & 0xff,
                       r = (reduced->rawPixelAt(1, 1) >> 16) & 0xff;
        EXPECT_NEAR(w, c.whole, 1) << c.name;
        EXPECT_NEAR(r, w, 1) << c.name << ": reduced against whole";
    }
    // Every level: a 16-bit grey ramp without chunks reads as the same ramp at 8 bits.
    std::vector<uint8_t> rows16, rows8;
    for (int y = 0; y < 16; ++y) {
        rows16.push_back(0);  // no filter
        rows8.push_back(0);
        for (int x = 0; x < 16; ++x) {
            const auto level = static_cast<uint8_t>(y * 16 + x);
            rows16.insert(rows16.end(), {level, static_cast<uint8_t>(level ^ 0x5a)});
            rows8.push_back(level);
        }
    }
    const auto ramp16 =
        Image::decode(pngOfChunks({{"IHDR", ihdr(16, 16, 16, 0)}, {"IDAT", deflated(rows16)}, {"IEND", {}}}));
    const auto ramp8 =
        Image::decode(pngOfChunks({{"IHDR", ihdr(16, 16, 8, 0)}, {"IDAT", deflated(rows8)}, {"IEND", {}}}));
    ASSERT_TRUE(ramp16 && ramp8);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            worst = std::max(worst, std::abs(static_cast<int>(ramp16->rawPixelAt(x, y) & 0xff) -
                                             static_cast<int>(ramp8->rawPixelAt(x, y) & 0xff)));
    EXPECT_LE(worst, 1) << "levels apart from the same picture at 8 bits";
}

// A 1-bit grey PNG packs 64 megapixels into a few kilobytes, and reading it reduced still expands
// every pixel: refused past 48 megapixels read, while half as many still read.
TEST(GraphicsImageTest, PNGReducedReadsAtMost48Megapixels) {
    auto oneBitGrey = [](uint32_t width, uint32_t height) {
        const size_t rowBytes = width / 8 + 1;
        std::vector<uint8_t> raw(rowBytes * height, 0x55);
        for (uint32_t y = 0; y < height; ++y)
            raw[y * rowBytes] = 0;  // no filter
        return pngOfChunks({{"IHDR", ihdr(width, height, 1, 0)}, {"IDAT", deflated(raw, 1)}, {"IEND", {}}});
    };
    const std::vector<uint8_t> huge = oneBitGrey(16384, 4096);
    EXPECT_LT(huge.size(), 100000u);
    EXPECT_FALSE(Image::decodeFitting(huge, {1334, 1334}).has_value());
    const auto half = Image::decodeFitting(oneBitGrey(8192, 4096), {1334, 1334});
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->pixelWidth(), 4096);  // halved: each side stays over 1334
}

TEST(GraphicsImageTest, CropAndScale) {
    const Image image = sampleImage();
    const Image blue = image.cropped({2, 0, 5, 1});  // cut to the image
    EXPECT_EQ(blue.pixelWidth(), 2);
    EXPECT_EQ(blue.pixelHeight(), 1);
    EXPECT_EQ(blue.rawPixelAt(0, 0), 0xff0000ffu);
    EXPECT_TRUE(image.cropped({10, 10, 2, 2}).isNull());
    EXPECT_TRUE(image.cropped({0, 0, -1, 2}).isNull());

    const Image big = image.scaledTo(40, 20);
    EXPECT_EQ(big.pixelWidth(), 40);
    EXPECT_TRUE(pixelNear(big.pixelAt(2, 2), Color::rgba(1, 0, 0)));
    EXPECT_TRUE(pixelNear(big.pixelAt(20, 18), Color::black()));
    EXPECT_TRUE(image.scaledTo(0, 5).isNull());
    EXPECT_TRUE(Image().scaledTo(5, 5).isNull());

    // Layers showing one picture at one size (a deck's backs) share one scaling while any holds
    // it; another size is scaled on its own.
    const Image again = image.scaledTo(40, 20);
    EXPECT_EQ(again.data(), big.data());
    const Image taller = image.scaledTo(40, 21);
    EXPECT_NE(taller.data(), big.data());
    EXPECT_EQ(taller.pixelHeight(), 21);
}

TEST(GraphicsImageTest, DrawImageUprightOrFlipped) {
    const Image image = sampleImage();
    auto ctx = GraphicsContext::createBitmap(8, 8);
    ctx->setInterpolationQuality(InterpolationQuality::None);
    ctx->drawImage(image, {0, 0, 8, 4});  // top row at the rect's top
    EXPECT_TRUE(pixelNear(ctx->pixelAt(0, 0), Color::rgba(1, 0, 0)));
    EXPECT_TRUE(pixelNear(ctx->pixelAt(0, 3), Color::black()));
    ctx->drawImageFlipped(image, {0, 4, 8, 4});  // top row at the rect's bottom
    EXPECT_TRUE(pixelNear(ctx->pixelAt(0, 4), Color::black()));
    EXPECT_TRUE(pixelNear(ctx->pixelAt(2, 7), Color::rgba(0, 1, 0)));

    // The artwork's way: flip the space, then draw flipped, and the picture is upright.
    auto artwork = GraphicsContext::createBitmap(4, 2);
    artwork->translate(0, 2);
    artwork->scale(1, -1);
    artwork->drawImageFlipped(image, {0, 0, 4, 2});
    EXPECT_EQ(artwork->makeImage().contentHash(), image.contentHash());
    artwork->drawImage(Image(), {0, 0, 4, 2});  // null image: nothing
}

TEST(GraphicsImageTest, SmoothDownscaleAveragesFineDetail) {
    // One-pixel black and white checks drawn at an eighth of their size come out grey.
    std::vector<uint32_t> checks(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            checks[static_cast<size_t>(y) * 64 + x] = ((x + y) % 2 == 0) ? 0xffffffffu : 0xff000000u;
        }
    }
    const auto image = Image::fromARGB32(64, 64, checks.data());
    ASSERT_TRUE(image.has_value());
    auto ctx = GraphicsContext::createBitmap(16, 16, 2);
    ctx->scale(0.5, 1);  // the reduction is chosen from the size in pixels, transform included
    ctx->drawImage(*image, {0, 0, 16, 4});
    for (int x : {1, 4, 7}) {
        EXPECT_TRUE(pixelNear(ctx->pixelAt(x, 4), Color::gray(0.5), 0.06)) << x;
    }
    // Drawn again (the halved copies are kept), the result is the same.
    const uint64_t first = ctx->makeImage().contentHash();
    ctx->clearRect({0, 0, 32, 8});
    ctx->drawImage(*image, {0, 0, 16, 4});
    EXPECT_EQ(ctx->makeImage().contentHash(), first);
}

TEST(GraphicsImageTest, WritesFilesAtomically) {
    TempDir dir;
    const Image image = sampleImage();
    const std::string path = dir.file("picture.png");
    ASSERT_TRUE(image.writePNG(path));
    const auto loaded = Image::load(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->contentHash(), image.contentHash());
    EXPECT_TRUE(image.writeJPEG(dir.file("picture.jpg")));
    EXPECT_FALSE(image.writePNG(dir.file("missing-folder/picture.png")));
    EXPECT_FALSE(Image().writePNG(dir.file("null.png")));
    // Nothing but the two pictures is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator{}),
              2);
}

// A deferred PNG knows its size from the header and decodes to the same pixels when first read,
// from the bytes read at load: a file replaced or gone since changes nothing. A huge header is
// refused at once.
TEST(GraphicsImageTest, DeferredPNGDecodesOnFirstUseFromTheBytesReadAtLoad) {
    TempDir dir;
    const Image image = sampleImage();
    const std::vector<uint8_t> png = image.encodePNG();
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    const auto whole = Image::loadDeferred(write("whole.png", png), 2);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->pixelWidth(), 4);
    EXPECT_EQ(whole->size().width, 2);
    EXPECT_EQ(whole->contentHash(), image.contentHash());

    // Looked up, then the bundle is upgraded (another picture of the same size) or the file goes:
    // the picture shows what was there when it was looked up.
    const auto upgraded = Image::loadDeferred(write("upgraded.png", png));
    const auto gone = Image::loadDeferred(write("gone.png", png));
    ASSERT_TRUE(upgraded && gone);
    write("upgraded.png", image.cropped({0, 0, 4, 1}).scaledTo(4, 2).encodePNG());
    std::filesystem::remove(dir.file("gone.png"));
    EXPECT_EQ(upgraded->contentHash(), image.contentHash());
    EXPECT_EQ(gone->contentHash(), image.contentHash());

    std::vector<uint8_t> huge = png;
    huge[16] = huge[20] = 0x01;  // 16 M pixels a side; the header's CRC is not looked at yet
    EXPECT_FALSE(Image::loadDeferred(write("huge.png", huge)).has_value());
    EXPECT_FALSE(Image::loadDeferred(dir.file("missing.png")).has_value());
}

// Read at first use, a PNG costs its header at load; the file is read as it is when first drawn,
// and one gone by then draws transparent. A JPEG is deferred as well, knowing its size from its
// header.
TEST(GraphicsImageTest, DeferredPicturesReadAtFirstUseAndJPEGs) {
    TempDir dir;
    const Image image = sampleImage();
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    const std::vector<uint8_t> png = image.encodePNG();
    const Image wider = image.scaledTo(8, 2);
    const auto later = Image::loadDeferred(write("later.png", png), 1, Image::ReadBytes::AtFirstUse);
    const auto gone = Image::loadDeferred(write("gone.png", png), 1, Image::ReadBytes::AtFirstUse);
    ASSERT_TRUE(later && gone);
    EXPECT_EQ(later->pixelWidth(), 4);
    write("later.png", image.cropped({0, 0, 4, 1}).scaledTo(4, 2).encodePNG());
    std::filesystem::remove(dir.file("gone.png"));
    EXPECT_EQ(later->contentHash(), image.cropped({0, 0, 4, 1}).scaledTo(4, 2).contentHash());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gone->rawPixelAt(0, 0), 0u);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("gone.png"), std::string::npos);
    EXPECT_FALSE(Image::loadDeferred(dir.file("missing.png"), 1, Image::ReadBytes::AtFirstUse));

    const std::vector<uint8_t> jpeg = wider.encodeJPEG(1.0);
    const auto photo = Image::loadDeferred(write("photo.jpg", jpeg));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelWidth(), 8);
    EXPECT_EQ(photo->contentHash(), Image::decode(jpeg)->contentHash());
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 4);
    EXPECT_FALSE(Image::loadDeferred(write("cut.jpg", cut)));
}

// A folder of picture files, and the folder of scaled copies kept of them (set for the test).
struct KeptCopies {
    TempDir dir;
    ScopedVirtualClock clock;
    KeptCopies() {
        Launch::reset();
        Image::setScaledCopyFolder(dir.file("kept"));
    }
    ~KeptCopies() {
        Image::setScaledCopyFolder("");
        Launch::reset();
    }
    // The launch's first frame shown and what it put off done (the copies handed to the save
    // thread and written); the pictures scaled next count as the next launch's.
    void showFirstFrame() const {
        Launch::firstFrameShown();
        clock.advance(0.01);
        SaveQueue::shared().waitUntilDone();
        Launch::reset();
    }
    std::string write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    }
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(dir.file("kept")))
            for (const auto& entry : std::filesystem::directory_iterator(dir.file("kept")))
                files.push_back(entry.path());
        return files;
    }
};

// The copies scaledTo() makes of a file's picture are kept in the folder given, and a later run
// (a picture looked up again) reads the same pixels back without decoding the file; a file changed
// since is decoded and its copy made again.
TEST(GraphicsImageTest, ScaledCopiesOfFilesAreKeptAndReadBack) {
    KeptCopies kept;
    const Image image = sampleImage();
    const std::string path = kept.write("picture.png", image.encodePNG());
    const uint64_t scaled = image.scaledTo(40, 20).contentHash();
    EXPECT_EQ(Image::loadDeferred(path)->scaledTo(40, 20).contentHash(), scaled);
    kept.clock.advance(0.01);
    EXPECT_TRUE(kept.files().empty()) << "written only after the launch's first frame";
    // After the first frame the copy is the save thread's to write: with that thread held, the
    // main thread has handed it over and waited for nothing.
    SaveQueue::shared().holdForTests(true);
    Launch::firstFrameShown();
    kept.clock.advance(0.01);
    EXPECT_TRUE(kept.files().empty()) << "a copy written on the main thread after the first frame";
    EXPECT_EQ(SaveQueue::shared().queuedForTests(), 1u);
    SaveQueue::shared().holdForTests(false);
    kept.showFirstFrame();
    ASSERT_EQ(kept.files().size(), 1u);

    // The file's data spoilt in place, its size and time kept: looked up again, the picture at that
    // size is the copy, and the file, which no longer decodes, is not read for it.
    const auto modified = std::filesystem::last_write_time(path);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.write(std::string(std::filesystem::file_size(path) - 40, '\0').data(),
                static_cast<std::streamsize>(std::filesystem::file_size(path) - 40));
    }
    std::filesystem::last_write_time(path, modified);
    const auto again = Image::loadDeferred(path, 1, Image::ReadBytes::AtFirstUse);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->scaledTo(40, 20).contentHash(), scaled);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(again->scaledTo(41, 20).isNull()) << "at another size the file is decoded";
    ::testing::internal::GetCapturedStderr();

    // A file changed since is decoded, and its copy kept anew.
    const Image other = image.cropped({0, 0, 4, 1}).scaledTo(4, 2);
    kept.write("picture.png", other.encodePNG());
    std::filesystem::last_write_time(path, modified + std::chrono::seconds(1));
    EXPECT_EQ(Image::loadDeferred(path)->scaledTo(40, 20).contentHash(),
              other.scaledTo(40, 20).contentHash());
    kept.showFirstFrame();
    EXPECT_EQ(Image::loadDeferred(path, 1, Image::ReadBytes::AtFirstUse)->scaledTo(40, 20).contentHash(),
              other.scaledTo(40, 20).contentHash());
}

// The kept copies are in the data folder, where a file may be damaged or put there on purpose:
// anything but a whole copy of the picture at the size asked for is refused at the cost of its
// length and header (nothing waits on a pipe, nothing is allocated for a size a header claims),
// the file is decoded instead, and a good copy replaces the damaged one.
TEST(GraphicsImageTest, DamagedScaledCopiesAreRefusedAndThePictureDecoded) {
    KeptCopies kept;
    const Image image = sampleImage();
    const std::string path = kept.write("picture.png", image.encodePNG());
    const uint64_t scaled = image.scaledTo(40, 20).contentHash();
    (void)Image::loadDeferred(path)->scaledTo(40, 20);
    kept.showFirstFrame();
    ASSERT_EQ(kept.files().size(), 1u);
    const std::filesystem::path copy = kept.files()[0];
    (void)Image::loadDeferred(kept.write("other.png", image.cropped({0, 0, 4, 1}).encodePNG()))
        ->scaledTo(40, 20);
    kept.showFirstFrame();
    ASSERT_EQ(kept.files().size(), 2u);
    const std::filesystem::path otherCopy = kept.files()[kept.files()[0] == copy ? 1 : 0];

    auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string good = bytesOf(copy);
    auto replace = [&](const std::string& bytes) {
        std::filesystem::remove_all(copy);
        std::ofstream(copy, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // The header ends with the copy's width and height, then the pixels' checksum.
    const size_t sizesAt = good.size() - 40 * 20 * 4 - 16;
    auto withSizes = [&](int32_t width, int32_t height) {
        std::string bytes = good;
        std::memcpy(&bytes[sizesAt], &width, 4);
        std::memcpy(&bytes[sizesAt + 4], &height, 4);
        return bytes;
    };
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"cut short", [&] { replace(good.substr(0, good.size() - 4)); }},
        {"empty", [&] { replace(""); }},
        {"garbage of a copy's length", [&] { replace(std::string(good.size(), '\xa5')); }},
        {"one pixel changed", [&] { replace(good.substr(0, good.size() - 1) + '\x01'); }},
        {"another size in its header", [&] { replace(withSizes(20, 40)); }},
        {"a header claiming 16384 x 16384, at that length",
         [&] {
             replace(withSizes(16384, 16384));
             std::filesystem::resize_file(copy, good.size() - 40 * 20 * 4 + (size_t{16384} * 16384 * 4));
         }},
        {"the other picture's copy", [&] { replace(bytesOf(otherCopy)); }},
        {"a pipe",
         [&] {
             std::filesystem::remove(copy);
             ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0);
         }},
        {"a link to a device",
         [&] {
             std::filesystem::remove(copy);
             std::filesystem::create_symlink("/dev/zero", copy);
         }},
        {"a folder",
         [&] {
             std::filesystem::remove(copy);
             std::filesystem::create_directory(copy);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Image::loadDeferred(path, 1, Image::ReadBytes::AtFirstUse)->scaledTo(40, 20).contentHash(),
                  scaled);
        kept.showFirstFrame();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (std::filesystem::is_directory(copy))
            EXPECT_NE(said.find("scaled pictures are not kept"), std::string::npos) << said;
        else
            EXPECT_EQ(bytesOf(copy), good) << "a good copy replaces the damaged one";
    }
}

// A deferred picture whose data does not decode draws transparent, says which file, and keeps
// nothing made of it; a later draw reads the file again once it has changed, and a picture of
// another size stays refused (what was laid out for the first size stays right).
TEST(GraphicsImageTest, DeferredPNGThatFailsTriesAgainWhenItsFileChanges) {
    TempDir dir;
    const Image image = sampleImage();
    const std::vector<uint8_t> png = image.encodePNG();
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    const std::string path = write("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 40));
    const auto cut = Image::loadDeferred(path);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->pixelHeight(), 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cut->rawPixelAt(0, 0), 0u);
    const std::string firstFailure = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(firstFailure.find(path), std::string::npos) << "the failure names the file: " << firstFailure;
    EXPECT_TRUE(cut->scaledTo(8, 4).isNull());
    EXPECT_TRUE(cut->cropped({0, 0, 2, 2}).isNull());
    // Unchanged, the file is not read again (nor logged again).
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cut->rawPixelAt(0, 0), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Rewritten with a picture of another size: still refused, and said so.
    const std::vector<uint8_t> wider = image.scaledTo(8, 2).encodePNG();
    write("cut.png", wider);
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(1));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cut->rawPixelAt(0, 0), 0u);
    const std::string resized = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(resized.find("8 x 2"), std::string::npos) << resized;
    EXPECT_NE(resized.find(path), std::string::npos) << resized;

    // Put back whole: the next draw shows it.
    write("cut.png", png);
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    EXPECT_EQ(cut->rawPixelAt(0, 0), 0xffff0000u);
    EXPECT_EQ(cut->contentHash(), image.contentHash());
    EXPECT_FALSE(cut->scaledTo(8, 4).isNull());
}

}  // namespace
}  // namespace platform
