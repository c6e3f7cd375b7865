// Image decoding: format detection, each decoder's main paths, and the refusals of truncated,
// oversized and unknown inputs (fixtures built in the test).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/renderer/Image.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace {

using engine::Image;
using engine::PixelFormat;
using fixtures::Bytes;

// Holds one reference to the image and drops it at the end of the scope. Pointers taken from
// getData() or getMipmaps() are good only as long as this object lives.
struct Decoded {
    bool ok = false;
    Image* image = nullptr;
    Decoded() : image(new Image) {}
    ~Decoded() { image->release(); }
    Image* operator->() const { return image; }
};

// A refusal only sets ok to false. The image is still there and can be asked, for example, which
// file type it recorded.
Decoded decode(const Bytes& bytes) {
    Decoded d;
    d.ok = d.image->initWithImageData(bytes.data(), static_cast<int64_t>(bytes.size()));
    return d;
}

// The bytes run 3, 10, 17, 24 and so on, modulo 256. As 7 is odd, a value comes back only after
// 256 bytes, so shifted or swapped pixels do not go unnoticed.
Bytes rgbaPixels(int w, int h) {
    Bytes p(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<unsigned char>(i * 7 + 3);
    return p;
}

TEST(ImageDetect, RecognisesEachFormatByItsFirstBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    };
    Bytes pvr3(52, 0);
    // Stored low byte first, this gives the bytes 'P', 'V', 'R', 3 at the very start. The older
    // version has its tag at offset 44 of its 52-byte header instead.
    fixtures::putLE32(pvr3, 0, 0x03525650);
    Bytes pvr2(52, 0);
    fixtures::putTag(pvr2, 44, "PVR!");
    // PNG and JPEG are accepted only when at least one byte follows the signature, while four
    // bytes are enough for DDS and KTX. Those two containers are reported under the name of a
    // compression family, S3TC and ATITC.
    const Case cases[] = {
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
        {"png signature only (needs more than 8 bytes)",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
         Image::Format::UNKNOWN},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {"4-byte jpeg start is too short", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {"tiff II", {'I', 'I', 0x2A, 0, 8}, Image::Format::TIFF},
        {"tiff MM", {'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
        {"webp", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, Image::Format::WEBP},
        {"pvr v2", pvr2, Image::Format::PVR},
        {"pvr v3", pvr3, Image::Format::PVR},
        {"pkm", fixtures::pkm(4, 4, 4, 4, {}), Image::Format::ETC},
        {"dds", {'D', 'D', 'S', ' '}, Image::Format::S3TC},
        {"ktx", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"other", {1, 2, 3, 4, 5}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
    }
}

TEST(ImageDetect, WebpAndShortJpegAreRefused) {
    Bytes webp = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' ', 0, 0, 0, 0};
    // The previous test shows that such a start is recognised as WebP, so the file is refused
    // after detection and not for being unknown.
    EXPECT_FALSE(decode(webp).ok);
    // Too short for JPEG, so it goes to the TGA reader, which refuses it.
    Decoded shortJpeg = decode({0xFF, 0xD8, 0xFF, 0xE0});
    EXPECT_FALSE(shortJpeg.ok);
    EXPECT_EQ(shortJpeg->getFileType(), Image::Format::UNKNOWN);
}

TEST(ImagePng, PaletteWithTransparencyBecomesPremultipliedRgba) {
    fixtures::PngOptions options;
    options.colorType = PNG_COLOR_TYPE_PALETTE;
    options.palette = {{200, 100, 50}, {10, 20, 30}};
    // One alpha value for each palette entry: the first colour is half transparent, the second
    // opaque.
    options.trns = {128, 255};
    const Bytes png = fixtures::encodePng(2, 1, {0, 1}, options);
    Decoded d = decode(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getFileType(), Image::Format::PNG);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(d->hasPremultipliedAlpha());
    ASSERT_EQ(d->getDataLen(), 8);
    const unsigned char* p = d->getData();
    // Each colour is multiplied by alpha / 255 and cut to a whole number: 200 * 128 / 255 is about
    // 100.4 and gives 100, 100 gives 50 and 50 gives 25. The second pixel has alpha 255 and stays
    // as it was.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{100, 50, 25, 128}));
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{10, 20, 30, 255}));
}

TEST(ImagePng, ColourTypesGiveTheirRenderFormats) {
    struct Case {
        int colorType;
        int bitDepth;
        int bytesPerPixelIn;
        PixelFormat expected;
        bool premultiplied;
    };
    // Every depth ends at 8 bits a channel: a 16-bit RGBA pixel takes 8 bytes in and 4 out, and
    // 1-bit grey grows to a whole byte. Of these, only the RGBA result is marked as premultiplied.
    // Grey with alpha is not.
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 8, 1, PixelFormat::I8, false},
        {PNG_COLOR_TYPE_RGB, 8, 3, PixelFormat::RGB888, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, PixelFormat::AI88, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 8, PixelFormat::RGBA8888, true},
        {PNG_COLOR_TYPE_GRAY, 1, 1, PixelFormat::I8, false},
    };
    for (const Case& c : cases) {
        fixtures::PngOptions options;
        options.colorType = c.colorType;
        options.bitDepth = c.bitDepth;
        const Bytes png = fixtures::encodePng(3, 2, Bytes(3 * 2 * c.bytesPerPixelIn, 0xFF), options);
        Decoded d = decode(png);
        ASSERT_TRUE(d.ok) << c.colorType;
        EXPECT_EQ(d->getRenderFormat(), c.expected) << c.colorType;
        EXPECT_EQ(d->hasPremultipliedAlpha(), c.premultiplied) << c.colorType;
        EXPECT_EQ(d->getWidth(), 3);
        // Rows are packed without padding. For RGB888 that is 2 * 3 * 24 / 8 = 18 bytes, where
        // rows rounded up to 4 bytes would take 24.
        EXPECT_EQ(d->getDataLen(), 2 * 3 * engine::bitsPerPixel(c.expected) / 8) << c.colorType;
    }
    // An opaque palette image is plain RGB.
    fixtures::PngOptions palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{1, 2, 3}};
    Decoded opaque = decode(fixtures::encodePng(1, 1, {0}, palette));
    ASSERT_TRUE(opaque.ok);
    EXPECT_EQ(opaque->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(opaque->hasPremultipliedAlpha());
}

TEST(ImagePng, GzippedPngDecodesLikeThePlainFile) {
    const Bytes png = fixtures::encodePng(4, 3, rgbaPixels(4, 3));
    Decoded plain = decode(png);
    Decoded zipped = decode(fixtures::gzip(png));
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(zipped.ok);
    // The type is that of the unpacked content, so the gzip layer is taken off before the format
    // is detected.
    EXPECT_EQ(zipped->getFileType(), Image::Format::PNG);
    // Asserted first, because the memcmp below reads this many bytes from both buffers.
    ASSERT_EQ(zipped->getDataLen(), plain->getDataLen());
    EXPECT_EQ(std::memcmp(zipped->getData(), plain->getData(), plain->getDataLen()), 0);
}

TEST(ImagePng, TruncatedOrCorruptPngIsRefused) {
    const Bytes png = fixtures::encodePng(8, 8, rgbaPixels(8, 8));
    // The signature is 8 bytes and the header chunk ends at byte 33. So 9 bytes are just enough to
    // be detected as PNG, 20 cut the header, 33 end right after it and 60 stop in what follows.
    for (std::size_t keep : {9u, 20u, 33u, 60u}) {
        EXPECT_FALSE(decode(Bytes(png.begin(), png.begin() + keep)).ok) << keep;
    }
    Bytes zippedGarbage = fixtures::gzip(png);
    zippedGarbage.resize(zippedGarbage.size() / 2);
    EXPECT_FALSE(decode(zippedGarbage).ok);
}

// The engine reads PNGs by the application's rule (platform/foundation/PngRule.h): a few kilobytes
// of 1-bit grey declaring more pixels than a photo of 48 megapixels are refused with the reason,
// before a row is inflated, where they once cost a second and 64 MB; one within the rule decodes.
TEST(ImagePng, TheApplicationsPngRuleBoundsWhatIsRead) {
    fixtures::PngOptions grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 1;
    // At one bit a pixel, a row of 8192 takes 1024 bytes. The picture has 8192 * 6400 = 52,428,800
    // pixels, which is more than 48 megapixels.
    const Bytes over = fixtures::encodePng(8192, 6400, Bytes(std::size_t{1024} * 6400, 0x55), grey);
    // Shows that the file itself is small, so the refusal must come from the size the header
    // declares.
    ASSERT_LT(over.size(), 20000u);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(decode(over).ok);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("8192 x 6400 pixels refused: it is too large"), std::string::npos) << log;
    Decoded within = decode(fixtures::encodePng(64, 32, Bytes(8 * 32, 0x55), grey));
    ASSERT_TRUE(within.ok);
    EXPECT_EQ(within->getWidth(), 64);
}

// A picture file that gives nothing to draw (a menu sheet cut short, garbled or gone) says so in
// one line naming the file.
TEST(ImageFile, AFileThatFailsIsNamedInOneLine) {
    // mkdtemp writes the unique name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/velmora-engine-image-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    const Bytes png = fixtures::encodePng(8, 8, rgbaPixels(8, 8));
    auto write = [&](const char* name, const Bytes& bytes) {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    // Three different ways to fail: a PNG that stops early, bytes of no known format, and a path
    // where there is no file.
    const std::string cases[] = {write("cut.png", Bytes(png.begin(), png.begin() + 60)),
                                 write("garbled.png", Bytes(64, 7)), (dir / "gone.png").string()};
    for (const std::string& path : cases) {
        Image* image = new Image;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(image->initWithImageFileThreadSafe(path)) << path;
        const std::string log = ::testing::internal::GetCapturedStdout();
        image->release();
        EXPECT_NE(log.find(path), std::string::npos) << log;
        // Exactly one line break in the output. A decoder that printed a message of its own beside
        // the one naming the file would fail here.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    Image* whole = new Image;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(whole->initWithImageFileThreadSafe(write("whole.png", png)));
    // A file that decodes must print nothing, or the line about a failure would be lost among
    // others.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    whole->release();
    std::filesystem::remove_all(dir);
}

TEST(ImageJpeg, ColourAndGreyJpegs) {
    Bytes rgb(5 * 4 * 3, 0);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 250;  // red
    Decoded colour = decode(fixtures::encodeJpeg(5, 4, rgb, 3));
    ASSERT_TRUE(colour.ok);
    EXPECT_EQ(colour->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(colour->getWidth(), 5);
    EXPECT_EQ(colour->getHeight(), 4);
    // A row of 5 pixels is 15 bytes, so rows padded to a multiple of 4 would give 64 bytes and not
    // 60.
    EXPECT_EQ(colour->getDataLen(), 5 * 4 * 3);
    EXPECT_FALSE(colour->hasPremultipliedAlpha());
    // JPEG is lossy, so even a flat colour comes back only roughly and needs a tolerance.
    EXPECT_NEAR(colour->getData()[0], 250, 6);
    EXPECT_NEAR(colour->getData()[1], 0, 6);

    Decoded grey = decode(fixtures::encodeJpeg(3, 3, Bytes(9, 77), 1));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey->getRenderFormat(), PixelFormat::I8);
    EXPECT_NEAR(grey->getData()[4], 77, 2);

    const Bytes jpeg = fixtures::encodeJpeg(5, 4, rgb, 3);
    // The first 30 bytes still carry the JPEG signature, so detection lets them through and it is
    // the decoder that refuses them.
    EXPECT_FALSE(decode(Bytes(jpeg.begin(), jpeg.begin() + 30)).ok);
}

TEST(ImageTiff, RgbaTiffDecodesTopRowFirst) {
    // Four different pixels, so that flipped rows would show. All alphas are 255, so
    // premultiplying changes nothing and the bytes can be compared exactly.
    Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    Decoded d = decode(fixtures::encodeTiff(2, 2, rgba));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(d->getDataLen(), 16);
    EXPECT_EQ(std::memcmp(d->getData(), rgba.data(), 16), 0);
    EXPECT_TRUE(d->hasPremultipliedAlpha());
}

// A hand-made TIFF whose one strip lies past the end of the file: it opens, but has no raster.
TEST(ImageTiff, TiffWithoutReadableRasterFails) {
    Bytes b = {'I', 'I', 0x2A, 0};
    // The header's second word is the offset of the directory, which starts right behind the
    // header at byte 8.
    fixtures::putLE32(b, 4, 8);
    // Mirrors a 12-byte directory entry. Type 3 is a 16-bit value and type 4 a 32-bit one. In a
    // little-endian file a small 16-bit value can be written as 32 bits, since its low bytes come
    // first.
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, 2},     // width
        {257, 4, 1, 2},     // length
        {258, 3, 1, 8},     // bits per sample
        {262, 3, 1, 1},     // photometric: black is zero
        {273, 4, 1, 5000},  // strip offset, far past the end
        {277, 3, 1, 1},     // samples per pixel
        {278, 4, 1, 2},     // rows per strip
        {279, 4, 1, 4},     // strip byte count
    };
    // The directory starts with its entry count in two bytes, so the entries themselves begin at
    // byte 10.
    fixtures::putLE16(b, 8, static_cast<uint16_t>(std::size(entries)));
    std::size_t at = 10;
    for (const Entry& e : entries) {
        fixtures::putLE16(b, at, e.tag);
        fixtures::putLE16(b, at + 2, e.type);
        fixtures::putLE32(b, at + 4, e.count);
        fixtures::putLE32(b, at + 8, e.value);
        at += 12;
    }
    // A next-directory offset of zero marks this directory as the last.
    fixtures::putLE32(b, at, 0);
    EXPECT_FALSE(decode(b).ok);
    // The same directory with the strip inside the file decodes.
    Bytes good = b;
    // Points the strip offset at the end of the file as it is now, where the next line adds the
    // pixels, so the order of the two matters. The value of entry 4 lies at 10 + 4 * 12 + 8 = 66,
    // and the file is 10 + 8 * 12 + 4 = 110 bytes long at this point.
    fixtures::putLE32(good, 10 + 4 * 12 + 8, static_cast<uint32_t>(good.size()));
    good.insert(good.end(), {0, 80, 160, 255});
    Decoded d = decode(good);
    ASSERT_TRUE(d.ok);
    // The grey samples come out as four bytes a pixel, so index 4 is the first byte of the second
    // pixel, whose sample is 80.
    EXPECT_EQ(d->getData()[4], 80);
}

// A position equal to the size is allowed, as at the end of a file, but nothing beyond it: from
// 40, an offset of 60 would give 100, while 61 gives 101 and so -1. Positions before the start and
// an unknown whence give -1 as well.
TEST(ImageTiff, SeeksInsideTheMemoryBuffer) {
    struct Case {
        std::int64_t offset;
        int whence;
        std::int64_t expected;
    };
    // A 100-byte buffer, current position 40.
    const Case cases[] = {
        {10, SEEK_SET, 10},   {100, SEEK_SET, 100}, {101, SEEK_SET, -1}, {-1, SEEK_SET, -1},
        {5, SEEK_CUR, 45},    {-40, SEEK_CUR, 0},   {-41, SEEK_CUR, -1}, {61, SEEK_CUR, -1},
        {-8, SEEK_END, 92},   {0, SEEK_END, 100},   {1, SEEK_END, -1},   {-100, SEEK_END, 0},
        {-101, SEEK_END, -1}, {0, 7, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::memorySeekPosition(100, 40, c.offset, c.whence), c.expected)
            << c.offset << " from " << c.whence;
    }
}

TEST(ImagePvr, V2PlainLevelsLaidOutUntilThePayloadEnds) {
    // 2 x 2 RGBA8888 (16 bytes) then 1 x 1 (4 bytes).
    Decoded d = decode(fixtures::pvrV2(2, 2, 0x12, Bytes(20, 9)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(d->getNumberOfMipmaps(), 2);
    EXPECT_EQ(d->getMipmaps()[0].len, 16);
    EXPECT_EQ(d->getMipmaps()[1].len, 4);
    // Levels lie one after another in a single buffer, so the second starts where the 16 bytes of
    // the first end.
    EXPECT_EQ(d->getMipmaps()[1].address, d->getMipmaps()[0].address + 16);
}

TEST(ImagePvr, V2HeaderLengthsAreBoundedByTheRealBuffer) {
    // The header promises 1000 bytes; only the first level is really there.
    Decoded longer = decode(fixtures::pvrV2(2, 2, 0x12, Bytes(18, 9), 1000));
    ASSERT_TRUE(longer.ok);
    // After the 16 bytes of level 0 only 2 are left, and the 1 x 1 level needs 4. The incomplete
    // level is dropped and the image is kept.
    EXPECT_EQ(longer->getNumberOfMipmaps(), 1);
    EXPECT_EQ(longer->getMipmaps()[0].len, 16);
    // Not even level 0 is complete.
    EXPECT_FALSE(decode(fixtures::pvrV2(4, 4, 0x12, Bytes(63, 9))).ok);
    // Absurd sides and unknown pixel types.
    EXPECT_FALSE(decode(fixtures::pvrV2(0x7FFFFFFF, 0x7FFFFFFF, 0x12, Bytes(64, 0))).ok);
    // The payload is far larger than a 2 x 2 image needs, so the pixel type alone causes the
    // refusal.
    EXPECT_FALSE(decode(fixtures::pvrV2(2, 2, 0x14, Bytes(64, 0))).ok);
    EXPECT_FALSE(decode(fixtures::pvrV2(2, 2, 0x1A, Bytes(16, 0))).ok) << "BGRA8888 needs device support";
    // More than 16 levels of data is refused: 1 x 1 A8 levels of one byte each.
    EXPECT_FALSE(decode(fixtures::pvrV2(1, 1, 0x1B, Bytes(17, 0))).ok);
    // Sixteen levels are still accepted. The sides stay at 1 once they get there, so each further
    // byte counts as another level.
    EXPECT_TRUE(decode(fixtures::pvrV2(1, 1, 0x1B, Bytes(16, 0))).ok);
}

TEST(ImagePvr, V2PvrtcWithoutDeviceSupportBecomesRgba) {
    // 8 x 8 PVRTC 4 bpp: 2 x 2 blocks of 8 bytes; white opaque colours A and B.
    Bytes blocks;
    for (int i = 0; i < 4; ++i) {
        Bytes block(8, 0);
        // The second word holds both colours. All its bits are set except the lowest, which
        // selects the modulation mode. With both colours white and opaque, any blend of them is
        // 255 in every channel.
        fixtures::putLE32(block, 4, 0xFFFFFFFE);
        fixtures::append(blocks, block);
    }
    Decoded d = decode(fixtures::pvrV2(8, 8, 0x19, blocks));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(d->getNumberOfMipmaps(), 1);
    // The lengths are those of the decoded pixels, 256 bytes, and not of the 32 compressed bytes
    // in the file.
    EXPECT_EQ(d->getMipmaps()[0].len, 8 * 8 * 4);
    EXPECT_EQ(d->getDataLen(), 8 * 8 * 4);
    for (int i = 0; i < 8 * 8 * 4; ++i) {
        ASSERT_EQ(d->getData()[i], 255) << i;
    }
}

TEST(ImagePvr, V3PremultipliedFlagMetadataAndLevelCount) {
    const uint64_t rgba = 0x0808080861626772ull;
    Decoded premultiplied = decode(fixtures::pvrV3(2, 2, rgba, 1, 2, Bytes(16, 1), 8));
    ASSERT_TRUE(premultiplied.ok);
    EXPECT_TRUE(premultiplied->hasPremultipliedAlpha());
    // The file carries metadata between header and pixels, and the pixel bytes are all 1. Reading
    // has to start after the metadata.
    EXPECT_EQ(premultiplied->getData()[0], 1);
    Decoded straight = decode(fixtures::pvrV3(2, 2, rgba, 1, 0, Bytes(16, 1)));
    ASSERT_TRUE(straight.ok);
    EXPECT_FALSE(straight->hasPremultipliedAlpha());

    Bytes metadataPastEnd = fixtures::pvrV3(2, 2, rgba, 1, 0, Bytes(16, 1));
    // Offset 48 holds the metadata length, the last word of the 52-byte header. Added up in 32
    // bits, 0xFFFFFFF0 + 52 would wrap round to 36 and look as if it fitted in the file.
    fixtures::putLE32(metadataPastEnd, 48, 0xFFFFFFF0u);
    EXPECT_FALSE(decode(metadataPastEnd).ok);
    // All 17 levels have their 4 bytes each, so it is the number of levels that is refused, not
    // missing data.
    EXPECT_FALSE(decode(fixtures::pvrV3(1, 1, rgba, 17, 0, Bytes(17 * 4, 1))).ok);
    EXPECT_FALSE(decode(fixtures::pvrV3(4, 4, 7 /* DXT1 */, 1, 0, Bytes(8, 1))).ok);
    Bytes shortHeader = fixtures::pvrV3(2, 2, rgba, 1, 0, {});
    // One byte less than the 52-byte header.
    shortHeader.resize(51);
    EXPECT_FALSE(decode(shortHeader).ok);
}

TEST(ImagePvr, V3Etc1IsDecodedToRgb) {
    // 4 x 4, one ETC1 block: individual mode, both bases 0x88, table 0, all selectors 0 (+2).
    const Bytes block = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    Decoded d = decode(fixtures::pvrV3(4, 4, 6, 1, 0, block));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGB888);
    ASSERT_EQ(d->getDataLen(), 4 * 4 * 3);
    // Base 0x88 plus the modifier 2 gives 0x8A. Index 47 below is the last byte of the 16 pixels,
    // so both ends of the block are checked.
    EXPECT_EQ(d->getData()[0], 0x8A);
    EXPECT_EQ(d->getData()[47], 0x8A);
}

TEST(ImagePkm, Etc1DecodesAndBadHeadersAreRefused) {
    const Bytes block = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    Bytes four;
    for (int i = 0; i < 4; ++i)
        fixtures::append(four, block);
    // A 6 x 6 picture is stored padded to 8 x 8, which makes 2 x 2 blocks. The padding is cut off
    // again, leaving 6 * 6 * 3 = 108 bytes.
    Decoded d = decode(fixtures::pkm(6, 6, 8, 8, four));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getFileType(), Image::Format::ETC);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(d->getDataLen(), 6 * 6 * 3);
    EXPECT_TRUE(d->hasPremultipliedAlpha()) << "ETC keeps the initial flag";

    // The padded width of 8 is a multiple of 4, but a width of 4 needs no padding. The padded side
    // must be the next multiple of 4 and not a later one.
    EXPECT_FALSE(decode(fixtures::pkm(4, 4, 8, 4, four)).ok) << "padded width 4 above the width";
    EXPECT_FALSE(decode(fixtures::pkm(6, 6, 8, 8, block)).ok) << "blocks missing";
    EXPECT_FALSE(decode(fixtures::pkm(0, 0, 0, 0, four)).ok) << "no pixels";
}

// Lays out one 16-byte block: two alpha end points, 48 bits of alpha indices (3 for each of the 16
// pixels), two 16-bit colours and 32 bits of colour indices (2 for each pixel). Only the low 48
// bits of alphaIndices are used, written low byte first.
Bytes dxt5Block(unsigned char a0, unsigned char a1, uint64_t alphaIndices, uint16_t c0, uint16_t c1,
                uint32_t colourIndices) {
    Bytes b(16, 0);
    b[0] = a0;
    b[1] = a1;
    for (int i = 0; i < 6; ++i)
        b[2 + i] = (alphaIndices >> (8 * i)) & 0xFF;
    fixtures::putLE16(b, 8, c0);
    fixtures::putLE16(b, 10, c1);
    fixtures::putLE32(b, 12, colourIndices);
    return b;
}

TEST(ImageDds, Dxt5LevelsAreDecodedOneAfterAnother) {
    Bytes blocks;
    // The 8 x 8 level takes four blocks and the 4 x 4 level one, five in all.
    for (int i = 0; i < 5; ++i)
        fixtures::append(blocks, dxt5Block(255, 255, 0, 0xF800, 0xF800, 0));
    Decoded d = decode(fixtures::dds(8, 8, 2, "DXT5", blocks));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(d->hasPremultipliedAlpha());
    ASSERT_EQ(d->getNumberOfMipmaps(), 2);
    EXPECT_EQ(d->getMipmaps()[0].len, 256);
    EXPECT_EQ(d->getMipmaps()[1].len, 64);
    EXPECT_EQ(d->getMipmaps()[1].address, d->getData() + 256);
    EXPECT_EQ(d->getDataLen(), 320);
    // 0xF800 has all five red bits set. They are shifted up without filling the low bits, so 31 *
    // 8 = 248 and not 255.
    EXPECT_EQ(d->getData()[0], 248);
    EXPECT_EQ(d->getData()[3], 255);
}

TEST(ImageDds, UnknownFourCcTruncationAndLevelLimits) {
    const Bytes blocks(16 * 5, 0);
    EXPECT_FALSE(decode(fixtures::dds(8, 8, 1, "ATI2", blocks)).ok);
    // Only the first level is in the file: it is kept alone.
    Decoded partial = decode(fixtures::dds(8, 8, 2, "DXT5", Bytes(16 * 4 + 8, 0)));
    ASSERT_TRUE(partial.ok);
    // Level 1 needs a block of 16 bytes, but only 8 follow the four blocks of level 0.
    EXPECT_EQ(partial->getNumberOfMipmaps(), 1);
    // Level 0 of an 8 x 8 image needs four blocks and only three are there, so no level is left to
    // keep.
    EXPECT_FALSE(decode(fixtures::dds(8, 8, 1, "DXT5", Bytes(16 * 3, 0))).ok);
    EXPECT_FALSE(decode(fixtures::dds(8, 8, 17, "DXT1", Bytes(8 * 64, 0))).ok);
    // This width means 0x10000000 blocks across and 2 down, at 8 bytes each. That is exactly 2 to
    // the power of 32, which would be 0 in 32-bit arithmetic and seem to fit in any file.
    EXPECT_FALSE(decode(fixtures::dds(0x40000000, 8, 1, "DXT1", blocks)).ok);
    Bytes shortHeader = fixtures::dds(8, 8, 1, "DXT1", {});
    // A DDS file has 128 bytes before its data, the 4-byte tag and a header of 124, so 100 bytes
    // cut the header.
    shortHeader.resize(100);
    EXPECT_FALSE(decode(shortHeader).ok);
}

TEST(ImageKtx, AtcLevelsDecodeAndUnknownFormatsFail) {
    Bytes block(8, 0);
    fixtures::putLE16(block, 0, 0x001F);  // ATC colour 0: blue bits low in this layout -> first byte
    Decoded d = decode(fixtures::ktx(4, 4, 0x8C92, {block}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(d->hasPremultipliedAlpha());
    ASSERT_EQ(d->getDataLen(), 64);
    // The five set bits of the colour give 31 * 8 = 248, as in the DXT5 test. This format carries
    // no alpha, so the fourth byte is 255.
    EXPECT_EQ(d->getData()[0], 248);
    EXPECT_EQ(d->getData()[3], 255);

    EXPECT_FALSE(decode(fixtures::ktx(4, 4, 0x1234, {block})).ok);
    EXPECT_FALSE(decode(fixtures::ktx(8, 8, 0x8C92, {block})).ok) << "level 0 needs 4 blocks";
    EXPECT_FALSE(decode(fixtures::ktx(4, 4, 0x8C92, {block}, 17)).ok);
    Bytes kvPastEnd = fixtures::ktx(4, 4, 0x8C92, {block});
    // Offset 60 holds the length of the key and value data, the last word of the 64-byte header.
    // In 32 bits, 0xFFFFFFF0 + 64 would wrap round to 48 and point back inside the header.
    fixtures::putLE32(kvPastEnd, 60, 0xFFFFFFF0u);
    EXPECT_FALSE(decode(kvPastEnd).ok);
}

// A mip chain ends at 1 x 1 in both block formats, whatever level count the header gives: GL
// refuses a level past it, and with it the whole texture.
TEST(ImageBlockLevels, AChainEndsAtOneByOne) {
    const Bytes block(8, 0);
    // Both files hold five levels with a full block for each, so the chain is not cut short by
    // missing data.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"dds", fixtures::dds(4, 4, 5, "DXT1", Bytes(8 * 5, 0))},
        {"ktx", fixtures::ktx(4, 4, 0x8C92, {block, block, block, block, block})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok);
        // From 4 x 4 the chain is 4, 2, 1, which makes three levels. The last two in the file are
        // left out.
        EXPECT_EQ(d->getNumberOfMipmaps(), 3);
        // A 1 x 1 level still takes a whole block in the file, but only its one pixel of 4 bytes
        // is kept.
        EXPECT_EQ(d->getMipmaps()[2].len, 4);
        EXPECT_EQ(d->getDataLen(), 64 + 16 + 4);
    }
}

// The first argument of the fixture is the TGA image type, 2 for colour and 3 for grey, followed
// by width, height and bits per pixel.
TEST(ImageTga, DepthsGiveTheirFormats) {
    Decoded rgb = decode(fixtures::tga(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb->getFileType(), Image::Format::TGA);
    EXPECT_EQ(rgb->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(rgb->getData()[0], 3) << "BGR stored, RGB out";
    EXPECT_FALSE(rgb->hasPremultipliedAlpha());
    Decoded grey = decode(fixtures::tga(3, 2, 1, 8, {1, 2}));
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey->getRenderFormat(), PixelFormat::I8);
    Decoded rgba = decode(fixtures::tga(2, 1, 1, 32, {1, 2, 3, 4}));
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(decode(fixtures::tga(3, 1, 1, 16, {1, 2})).ok) << "16-bit grey";
    // A 2 x 2 image at 24 bits needs 12 bytes and only 3 are given.
    EXPECT_FALSE(decode(fixtures::tga(2, 2, 2, 24, {1, 2, 3})).ok) << "truncated pixels";
}

TEST(ImageRaw, RawDataIsCopiedAsRgba) {
    const Bytes px = rgbaPixels(2, 2);
    Image* image = new Image;
    // A width of zero is refused even though the data is there. The same image object is used
    // again below, so a refused call must leave it fit for another try.
    EXPECT_FALSE(image->initWithRawData(px.data(), 16, 0, 2, 8));
    EXPECT_FALSE(image->initWithRawData(px.data(), 15, 2, 2, 8)) << "shorter than its size";
    // Two by two pixels of 4 bytes need exactly 16 bytes. The last argument sets the premultiplied
    // flag only, as the unchanged bytes below show.
    ASSERT_TRUE(image->initWithRawData(px.data(), 16, 2, 2, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(std::memcmp(image->getData(), px.data(), 16), 0);
    image->release();
}

}  // namespace
