// Sound pictures of every form the readers take, cut at every byte of each segment or chunk header
// (and just past it), and ended by a header cut short after their last data: each must decode or
// be refused, never read past its bytes (AddressSanitizer stops the program where one does). Each
// cut is a buffer of exactly its length, so a read one byte past it is caught.
#include <gtest/gtest.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Photo-like channel values: broad shading, finer waves and seeded grain.
uint8_t cutPhotoSample(int x, int y, int c) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    const double v = 128 + 70 * std::sin(x * 0.05 + c) * std::cos(y * 0.07) +
                     30 * std::sin((x + 2 * y) * 0.31 + 2 * c) + static_cast<int>(h >> 28) - 8;
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

struct CutJpegForm {
    J_COLOR_SPACE space;
    bool progressive, arithmetic;
    int restartRows;
};

Bytes cutTestJpeg(int width, int height, const CutJpegForm& form) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    const bool inks = form.space == JCS_CMYK || form.space == JCS_YCCK;
    info.input_components = inks ? 4 : form.space == JCS_GRAYSCALE ? 1 : 3;
    info.in_color_space = inks ? JCS_CMYK : form.space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, form.space);
    if (form.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = form.arithmetic;
    info.restart_in_rows = form.restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = cutPhotoSample(static_cast<int>(i) / info.input_components, y,
                                    static_cast<int>(i) % info.input_components);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    free(out);
    return bytes;
}

struct CutPngForm {
    int colorType, depth;
    bool interlaced;
    bool textChunk;  // a tEXt chunk before the pixels, which are split over two IDAT chunks
};

Bytes cutTestPng(int width, int height, const CutPngForm& form) {
    const int channels = form.colorType == 2 ? 3 : form.colorType == 4 ? 2 : form.colorType == 6 ? 4 : 1;
    auto sample = [&](int x, int y, int c) -> uint32_t {
        const uint32_t v = cutPhotoSample(x, y, c);
        if (form.colorType == 3)
            return v >> (8 - form.depth);  // a palette index
        if (form.depth == 16)
            return v * 257 + static_cast<uint32_t>((x * 31 + y) & 0xff);
        return v >> (8 - form.depth);
    };
    // Rows of packed samples, each after its filter byte (none), in the passes of an interlaced file.
    Bytes raw;
    auto addRow = [&](int y, int first, int step) {
        raw.push_back(0);
        uint32_t bits = 0;
        int held = 0;
        for (int x = first; x < width; x += step)
            for (int c = 0; c < channels; ++c) {
                const uint32_t v = sample(x, y, c);
                if (form.depth == 16) {
                    raw.push_back(static_cast<uint8_t>(v >> 8));
                    raw.push_back(static_cast<uint8_t>(v));
                    continue;
                }
                bits = (bits << form.depth) | v;
                held += form.depth;
                if (held == 8) {
                    raw.push_back(static_cast<uint8_t>(bits));
                    bits = 0;
                    held = 0;
                }
            }
        if (held > 0)
            raw.push_back(static_cast<uint8_t>(bits << (8 - held)));
    };
    if (form.interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
            if (p[0] < width && p[1] < height)
                for (int y = p[1]; y < height; y += p[3])
                    addRow(y, p[0], p[2]);
    } else {
        for (int y = 0; y < height; ++y)
            addRow(y, 0, 1);
    }
    uLongf packedSize = compressBound(raw.size());
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6), Z_OK);
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto word = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    };
    auto chunk = [&](const char* type, const Bytes& data) {
        word(static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        word(static_cast<uint32_t>(::crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
    };
    Bytes header;
    for (int side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(side >> shift));
    header.insert(header.end(), {static_cast<uint8_t>(form.depth), static_cast<uint8_t>(form.colorType), 0, 0,
                                 static_cast<uint8_t>(form.interlaced ? 1 : 0)});
    chunk("IHDR", header);
    if (form.colorType == 3) {
        Bytes palette, alpha;
        for (int i = 0; i < (1 << form.depth); ++i) {
            const int v = i * 255 / ((1 << form.depth) - 1);
            palette.insert(palette.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v),
                                           static_cast<uint8_t>(v / 2)});
            alpha.push_back(static_cast<uint8_t>(255 - i));
        }
        chunk("PLTE", palette);
        chunk("tRNS", alpha);
    }
    if (form.textChunk) {
        const char text[] = "Comment\0a photo";
        chunk("tEXt", Bytes(text, text + sizeof text - 1));
        const size_t half = packed.size() / 2;
        chunk("IDAT", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(half)));
        chunk("IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(half), packed.end()));
    } else {
        chunk("IDAT", packed);
    }
    chunk("IEND", {});
    return png;
}

// Where each segment's or chunk's header lies in a sound file: its first byte and its length (a
// JPEG's marker and length, and the whole of a frame or scan header; a PNG chunk's length and
// type, and the whole of its IHDR chunk).
struct HeaderSpan {
    size_t at, length;
};

std::vector<HeaderSpan> jpegHeaders(const Bytes& jpeg) {
    std::vector<HeaderSpan> headers = {{0, 2}};
    for (size_t at = 2; at + 1 < jpeg.size();) {
        const uint8_t code = jpeg[at + 1];
        if (code == 0xd9 || (code >= 0xd0 && code <= 0xd7)) {
            headers.push_back({at, 2});
            at += 2;
        } else {
            const size_t length = (size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
            const bool whole = code == 0xda || (code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xcc);
            headers.push_back({at, whole ? 2 + length : 4});
            at += 2 + length;
        }
        if (code == 0xda || (code >= 0xd0 && code <= 0xd7))  // through the entropy-coded data
            while (at + 1 < jpeg.size() && !(jpeg[at] == 0xff && jpeg[at + 1] != 0 && jpeg[at + 1] != 0xff))
                ++at;
    }
    return headers;
}

std::vector<HeaderSpan> pngHeaders(const Bytes& png) {
    std::vector<HeaderSpan> headers = {{0, 8}};
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length =
            (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
        const bool ihdr = std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                     png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IHDR");
        headers.push_back({at, ihdr ? 8 + length + 4 : 8});
        at += 12 + length;
    }
    return headers;
}

struct CutSample {
    std::string name;
    Bytes bytes;
    std::vector<HeaderSpan> headers;
    size_t endLength;  // the end marker's or end chunk's bytes
};

std::vector<CutSample> cutSamples() {
    std::vector<CutSample> samples;
    const struct {
        const char* name;
        int width, height;
        CutJpegForm form;
    } jpegs[] = {
        {"baseline", 48, 32, {JCS_YCbCr, false, false, 0}},
        {"baseline odd size, restarts", 35, 19, {JCS_YCbCr, false, false, 1}},
        {"progressive", 40, 24, {JCS_YCbCr, true, false, 0}},
        {"arithmetic", 48, 32, {JCS_YCbCr, false, true, 0}},
        {"arithmetic progressive", 128, 96, {JCS_YCbCr, true, true, 0}},
        {"arithmetic progressive CMYK, restarts", 37, 21, {JCS_CMYK, true, true, 1}},
        {"progressive YCCK", 32, 24, {JCS_YCCK, true, false, 0}},
        {"grey", 29, 17, {JCS_GRAYSCALE, false, false, 0}},
    };
    for (const auto& j : jpegs) {
        Bytes bytes = cutTestJpeg(j.width, j.height, j.form);
        samples.push_back({std::string("JPEG ") + j.name, bytes, jpegHeaders(bytes), 2});
    }
    const struct {
        const char* name;
        int width, height;
        CutPngForm form;
    } pngs[] = {
        {"RGB", 32, 24, {2, 8, false, false}},
        {"RGBA with text, two IDATs", 33, 21, {6, 8, false, true}},
        {"grey and alpha", 17, 13, {4, 8, false, false}},
        {"16-bit RGB", 32, 24, {2, 16, false, false}},
        {"palette with transparency", 23, 15, {3, 4, false, false}},
        {"1-bit grey", 35, 10, {0, 1, false, false}},
        {"interlaced RGB", 27, 19, {2, 8, true, false}},
        {"interlaced 16-bit RGBA", 19, 13, {6, 16, true, true}},
    };
    for (const auto& p : pngs) {
        Bytes bytes = cutTestPng(p.width, p.height, p.form);
        samples.push_back({std::string("PNG ") + p.name, bytes, pngHeaders(bytes), 12});
    }
    return samples;
}

// What every cut is read for: whole (as the card back takes these small pictures, read from a file
// below too), and reduced (a JPEG at an eighth, its detail scans skipped, and at a half; a PNG by 8
// and by 2).
const DecodeTarget kCutTargets[] = {{200, 290, 1 << 20}, {2, 2, 0}, {12, 8, 0}};

TEST(GraphicsImageCutTest, PicturesCutInAHeaderAreReadOrRefusedWithinTheirBytes) {
    const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cut-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    const std::string path = (folder / "picked").string();
    for (const CutSample& sample : cutSamples()) {
        SCOPED_TRACE(sample.name);
        std::vector<std::pair<int, int>> sizes;  // what each target makes of the sound file
        for (const DecodeTarget& target : kCutTargets) {
            auto sound = Image::decodeFitting(sample.bytes, target);
            ASSERT_TRUE(sound) << "the sound file decodes";
            sizes.push_back({sound->pixelWidth(), sound->pixelHeight()});
        }
        auto check = [&](const Bytes& cut, const std::string& what, bool fromFile) {
            // A buffer of exactly the cut's length (a vector grown by inserts holds more): a read one
            // byte past it is past the heap block.
            const Bytes exact(cut.begin(), cut.end());
            for (size_t t = 0; t < std::size(kCutTargets); ++t) {
                auto image = Image::decodeFitting(std::span<const uint8_t>(exact.data(), exact.size()),
                                                  kCutTargets[t]);
                if (image)
                    EXPECT_EQ(std::make_pair(image->pixelWidth(), image->pixelHeight()), sizes[t])
                        << what << ": a picture of the sound file's size or none";
            }
            // The picker's path, from a file: its header is looked at before it is read (up to its
            // frame or first chunk of pixels).
            if (!fromFile)
                return;
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
            auto picked = Image::loadFitting(path, kCutTargets[0]);
            if (picked)
                EXPECT_EQ(std::make_pair(picked->pixelWidth(), picked->pixelHeight()), sizes[0]) << what;
        };
        const size_t body = sample.bytes.size() - sample.endLength;  // the file but its end
        // Where the pixels' data starts: past the header a file's first look reads.
        size_t firstData = sample.bytes.size();
        for (const HeaderSpan& header : sample.headers) {
            const bool scan = sample.bytes[header.at] == 0xff && sample.bytes[header.at + 1] == 0xda;
            const bool pixels =
                header.at + 8 <= sample.bytes.size() &&
                std::equal(sample.bytes.begin() + static_cast<std::ptrdiff_t>(header.at + 4),
                           sample.bytes.begin() + static_cast<std::ptrdiff_t>(header.at + 8), "IDAT");
            if (scan || pixels) {
                firstData = header.at;
                break;
            }
        }
        for (const HeaderSpan& header : sample.headers) {
            const size_t last = std::min(header.at + header.length + 1, sample.bytes.size() - 1);
            for (size_t end = std::max<size_t>(header.at, 1); end <= last; ++end)
                check(Bytes(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(end)),
                      "cut at " + std::to_string(end), header.at <= firstData);
            // The whole picture, then this header cut short where its end would be (a scan marker
            // and its length at the end of an arithmetic-coded file read one byte past it).
            for (size_t k = 1; k <= header.length; ++k) {
                Bytes ended(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(body));
                ended.insert(ended.end(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(header.at),
                             sample.bytes.begin() + static_cast<std::ptrdiff_t>(header.at + k));
                check(
                    ended,
                    "ended by " + std::to_string(k) + " bytes of the header at " + std::to_string(header.at),
                    false);
            }
        }
        // The whole picture ended by a scan header whose length is under 6, too short for any scan,
        // with the bytes its length claims: refused by its length, none of it read past its bytes
        // (a length of 2 or less leaves not even the component count).
        if (sample.bytes[1] == 0xd8)
            for (uint8_t length = 0; length < 6; ++length) {
                Bytes ended(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(body));
                ended.insert(ended.end(), {0xff, 0xda, 0, length});
                for (int k = 2; k < length; ++k)
                    ended.push_back(1);
                check(ended, "ended by a scan header of length " + std::to_string(length), false);
            }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform
