// A phone photo of 48 megapixels picked for the card back (200 x 290 pixels), on the picker's path:
// Image::loadFitting reads the file and decodes it at an eighth (a progressive photo's scans of
// the detail that size never shows left unread; its coefficients held on huge pages), against the
// floor of libjpeg's own plain decode loop reading every scan at the same eighth. Three progressive
// forms: YCbCr with halved colour (a phone's), YCbCr at full colour (what image programs write at
// high quality), and arithmetic-coded CMYK. BM_PickedPhotoForTheWallpaper is the wallpaper's (2048
// x 1536 on a tablet, at three eighths), where every scan is read, against the same floor there.
// BM_CraftedPictureRefused: small crafted files refused as the card back.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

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

#include "platform/graphics/Image.h"

namespace platform {
namespace {

constexpr int kWidth = 8000, kHeight = 6000;
// What board/CustomImages asks for: the card back's pixels, and the wallpaper's 1024 x 768 points
// at a scale of 2, each with at least a megapixel or four times its pixels.
constexpr DecodeTarget kCardBack{200, 290, 1 << 20};
constexpr DecodeTarget kWallpaper{2048, 1536, 4LL * 2048 * 1536};

enum Form { kHalvedColour, kFullColour, kArithmeticCmyk };

// A progressive 8000 x 6000 photo at a phone camera's quality: smooth shading with grain (seeded
// noise of up to 20 levels) over its top five sixths, black below. The grain makes the detail
// scans most of the bytes, as in a photo: 17 MB with halved colour.
std::vector<uint8_t> photo(Form form) {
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
    jpeg_simple_progression(&info);
    info.arith_code = cmyk;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(kWidth) * info.input_components);
    uint32_t seed = 12345;
    const auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 24) % 41) - 20;
    };
    const int channels = info.input_components;
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        const bool bottom = y >= kHeight * 5 / 6;
        for (size_t i = 0; i < row.size(); ++i) {
            const int x = static_cast<int>(i) / channels, c = static_cast<int>(i) % channels;
            const int shade =
                128 + static_cast<int>(90 * std::sin(x / (300.0 + 80 * c)) * std::cos(y / 420.0));
            row[i] = bottom ? (cmyk && c != 3 ? 255 : 0)
                            : static_cast<JSAMPLE>(std::clamp(shade + grain(), 0, 255));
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

// The photo of each form, made once, and its file in a temporary folder (removed at exit).
struct PhotoFile {
    std::vector<uint8_t> bytes;
    std::string path;
};

const PhotoFile& photoOf(int64_t form) {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-photo-XXXXXX").string();
        std::filesystem::path made = ::mkdtemp(pattern.data());
        std::atexit([] { std::filesystem::remove_all(folder); });
        return made;
    }();
    static PhotoFile files[3];
    PhotoFile& file = files[form];
    if (file.bytes.empty()) {
        file.bytes = photo(static_cast<Form>(form));
        file.path = (folder / ("photo-" + std::to_string(form) + ".jpg")).string();
        std::ofstream(file.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()),
                   static_cast<std::streamsize>(file.bytes.size()));
    }
    return file;
}

void picked(benchmark::State& state, const DecodeTarget& wanted) {
    const PhotoFile& file = photoOf(state.range(0));
    for (auto _ : state) {
        auto image = Image::loadFitting(file.path, wanted);
        if (!image)
            state.SkipWithError("the photo was refused");
        benchmark::DoNotOptimize(image);
    }
    state.counters["MB"] = static_cast<double>(file.bytes.size()) / (1 << 20);
}

// The floor: libjpeg reads every scan, then gives the rows at `eighths`.
void everyScanRead(benchmark::State& state, unsigned eighths) {
    const std::vector<uint8_t>& bytes = photoOf(state.range(0)).bytes;
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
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
}

// Small crafted files picked for the card back, refused from their headers: the refinement-only
// file of 8192 x 8192 and the arithmetic one of restart markers alone, each with four bytes before
// its frame that libjpeg skips (hundreds of milliseconds and 135 MB, and a grey back, while the
// header checks stopped at those bytes; tests/platform/graphics bound their allocations).
void BM_CraftedPictureRefused(benchmark::State& state) {
    const char* names[] = {"progressive-arithmetic-8192x8192-refinements-only-bytes-before-frame.jpg",
                           "arithmetic-4096x4096-restarts-only-bytes-before-frame.jpg"};
    const std::string path = std::string(VELMORA_PICKED_CORPUS) + "/" + names[state.range(0)];
    for (auto _ : state) {
        std::string refusal;
        auto image = Image::loadFitting(path, kCardBack, 1, &refusal);
        if (image)
            state.SkipWithError("the crafted file was taken");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CraftedPictureRefused)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_PickedPhotoForTheCardBack(benchmark::State& state) {
    picked(state, kCardBack);
}
void BM_PickedPhotoEveryScanRead(benchmark::State& state) {
    everyScanRead(state, 1);
}
void BM_PickedPhotoForTheWallpaper(benchmark::State& state) {
    picked(state, kWallpaper);
}
void BM_PickedPhotoEveryScanReadAtThreeEighths(benchmark::State& state) {
    everyScanRead(state, 3);
}
#define VELMORA_PHOTO_FORMS(name) \
    BENCHMARK(name)->ArgName("form")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)
VELMORA_PHOTO_FORMS(BM_PickedPhotoForTheCardBack);
VELMORA_PHOTO_FORMS(BM_PickedPhotoEveryScanRead);
VELMORA_PHOTO_FORMS(BM_PickedPhotoForTheWallpaper);
VELMORA_PHOTO_FORMS(BM_PickedPhotoEveryScanReadAtThreeEighths);

}  // namespace
}  // namespace platform
