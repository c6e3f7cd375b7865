// A photo picked for the card back or the wallpaper, on the picker's whole path: the file read for
// what it becomes (ImagePicker::readPicture's Image::loadFitting with CustomImageTarget), fitted
// and stored (SaveCustomImage: the card back's PNG, the wallpaper's JPEG), against libjpeg's own
// plain decode loop reading every scan at the eighths the picker decodes at (the floor libjpeg
// sets; none for a PNG). Photos of a phone camera's size: 8000 x 6000 progressive JPEGs with
// halved colour (a phone's), at full colour (what image programs write at high quality) and
// arithmetic-coded CMYK, an 8000 x 6000 baseline JPEG, and a 4000 x 3000 PNG of 16 bits a sample.
// The wallpaper is the phone's 1024 x 768 points at 2 pixels a point. Read the CPU column.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/CustomImages.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

enum Form { kHalvedColour, kFullColour, kArithmeticCmyk, kBaseline, kPng16, kFormCount };
const char* const kFormNames[] = {"progressive halved colour", "progressive full colour",
                                  "progressive arithmetic CMYK", "baseline", "PNG 16-bit"};

// A sample of the photo: smooth shading with grain (seeded noise of up to 20 levels) over its top
// five sixths, black below. The grain makes the detail most of the bytes, as in a photo.
struct Grain {
    uint32_t seed = 12345;
    int operator()() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 24) % 41) - 20;
    }
};
int shade(int x, int y, int c, Grain& grain) {
    return std::clamp(
        128 + static_cast<int>(90 * std::sin(x / (300.0 + 80 * c)) * std::cos(y / 420.0)) + grain(), 0, 255);
}

std::vector<uint8_t> jpegPhoto(Form form) {
    constexpr int kWidth = 8000, kHeight = 6000;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const bool cmyk = form == kArithmeticCmyk;
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, cmyk ? JCS_CMYK : JCS_YCbCr);
    jpeg_set_quality(&info, 92, TRUE);
    if (form == kFullColour)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (form != kBaseline)
        jpeg_simple_progression(&info);
    info.arith_code = cmyk;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(kWidth) * info.input_components);
    Grain grain;
    const int channels = info.input_components;
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        const bool bottom = y >= kHeight * 5 / 6;
        for (size_t i = 0; i < row.size(); ++i) {
            const int c = static_cast<int>(i) % channels;
            row[i] = bottom ? (cmyk && c != 3 ? 255 : 0)
                            : static_cast<JSAMPLE>(shade(static_cast<int>(i) / channels, y, c, grain));
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A 4000 x 3000 RGB PNG of 16 bits a sample, without gamma chunks (sRGB), as cameras' raw
// converters write them.
std::vector<uint8_t> pngPhoto() {
    constexpr int kWidth = 4000, kHeight = 3000;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(kHeight) * (1 + kWidth * 6));
    std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 6);
    Grain grain;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = shade(x, y, c, grain) * 257 + (grain() & 0xff);
                row[static_cast<size_t>(x) * 6 + static_cast<size_t>(c) * 2] = static_cast<uint8_t>(v >> 8);
                row[static_cast<size_t>(x) * 6 + static_cast<size_t>(c) * 2 + 1] = static_cast<uint8_t>(v);
            }
        // The Sub filter, as most writers choose for a photo's rows: each byte less the one a pixel
        // (6 bytes) before it.
        raw.push_back(1);
        for (size_t i = 0; i < row.size(); ++i)
            raw.push_back(static_cast<uint8_t>(row[i] - (i >= 6 ? row[i - 6] : 0)));
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6);
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto word = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        word(static_cast<uint32_t>(data.size()));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        word(static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
    };
    std::vector<uint8_t> header;
    for (int side : {kWidth, kHeight})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(side >> shift));
    header.insert(header.end(), {16, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// The photo of each form, made once, and its file in a temporary folder (removed at exit), where
// the stored back and wallpaper go too.
struct PhotoFile {
    std::vector<uint8_t> bytes;
    std::string path;
};

const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-picked-XXXXXX").string();
        std::filesystem::path path = ::mkdtemp(pattern.data());
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return path;
    }();
    return made;
}

const PhotoFile& photoOf(int64_t form) {
    static PhotoFile files[kFormCount];
    PhotoFile& file = files[form];
    if (file.bytes.empty()) {
        file.bytes = form == kPng16 ? pngPhoto() : jpegPhoto(static_cast<Form>(form));
        file.path =
            (folder() / ("photo-" + std::to_string(form) + (form == kPng16 ? ".png" : ".jpg"))).string();
        std::ofstream(file.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()),
                   static_cast<std::streamsize>(file.bytes.size()));
    }
    return file;
}

// The picker's path: the file read for what it becomes, then fitted and stored.
void picked(benchmark::State& state, bool cardBack) {
    platform::DeviceProfile::reset();
    const PhotoFile& file = photoOf(state.range(0));
    for (auto _ : state) {
        auto image = platform::Image::loadFitting(file.path, CustomImageTarget(cardBack));
        std::string error;
        if (!image || !SaveCustomImage(*image, cardBack, folder(), &error))
            state.SkipWithError("the photo was refused");
    }
    state.SetLabel(kFormNames[state.range(0)]);
    state.counters["MB"] = static_cast<double>(file.bytes.size()) / (1 << 20);
}

// The floor: libjpeg reads every scan, then gives the rows at the eighths the picker asks for
// (the fewest that keep each side at least the target's).
void everyScanRead(benchmark::State& state, bool cardBack) {
    platform::DeviceProfile::reset();
    if (state.range(0) == kPng16) {
        state.SkipWithError("no libjpeg floor for a PNG");
        return;
    }
    const std::vector<uint8_t>& bytes = photoOf(state.range(0)).bytes;
    const platform::DecodeTarget target = CustomImageTarget(cardBack);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        unsigned eighths = 1;
        while (eighths < 8 && ((info.image_width * eighths + 7) / 8 < static_cast<unsigned>(target.width) ||
                               (info.image_height * eighths + 7) / 8 < static_cast<unsigned>(target.height)))
            ++eighths;
        info.scale_num = eighths;
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * info.output_components);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(kFormNames[state.range(0)]);
}

void BM_PickedPhotoAsTheCardBack(benchmark::State& state) {
    picked(state, true);
}
void BM_PickedPhotoAsTheCardBackLibjpegFloor(benchmark::State& state) {
    everyScanRead(state, true);
}
void BM_PickedPhotoAsTheWallpaper(benchmark::State& state) {
    picked(state, false);
}
void BM_PickedPhotoAsTheWallpaperLibjpegFloor(benchmark::State& state) {
    everyScanRead(state, false);
}
#define VELMORA_PICKED_FORMS(name) \
    BENCHMARK(name)->ArgName("form")->DenseRange(0, kFormCount - 1)->Unit(benchmark::kMillisecond)
VELMORA_PICKED_FORMS(BM_PickedPhotoAsTheCardBack);
VELMORA_PICKED_FORMS(BM_PickedPhotoAsTheCardBackLibjpegFloor);
VELMORA_PICKED_FORMS(BM_PickedPhotoAsTheWallpaper);
VELMORA_PICKED_FORMS(BM_PickedPhotoAsTheWallpaperLibjpegFloor);

}  // namespace
