// A phone photo of 48 megapixels picked for the card back (200 x 290 pixels): the decode the
// picker makes (Image::decodeFitting at an eighth, a progressive photo's detail scans left
// unread), against the reference of libjpeg reading every scan at the same eighth, for a
// progressive YCbCr photo and a progressive arithmetic-coded CMYK one.
#include <benchmark/benchmark.h>

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {
namespace {

constexpr int kWidth = 8000, kHeight = 6000;
constexpr DecodeTarget kCardBack{200, 290, 1 << 20};

// A progressive 8000 x 6000 photo: a pattern with some grain over its top two thirds, black below.
std::vector<uint8_t> photo(bool cmyk) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, cmyk ? JCS_CMYK : JCS_YCbCr);
    jpeg_simple_progression(&info);
    info.arith_code = cmyk;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(kWidth) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const size_t y = info.next_scanline;
        const bool bottom = y >= kHeight * 2 / 3;
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = bottom ? (cmyk && x % 4 != 3 ? 255 : 0)
                            : static_cast<JSAMPLE>((x * 7 + (x / 13) * 5 + (x + y) % 17) & 0xff);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

const std::vector<uint8_t>& photoOf(int64_t form) {
    static const std::vector<uint8_t> ycbcr = photo(false), cmyk = photo(true);
    return form == 0 ? ycbcr : cmyk;
}

void BM_PickedPhotoForTheCardBack(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = photoOf(state.range(0));
    for (auto _ : state) {
        auto image = Image::decodeFitting(bytes, kCardBack);
        if (!image)
            state.SkipWithError("the photo was refused");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PickedPhotoForTheCardBack)->ArgName("cmyk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: libjpeg reads every scan, then gives the rows at an eighth.
void BM_PickedPhotoEveryScanRead(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = photoOf(state.range(0));
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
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
BENCHMARK(BM_PickedPhotoEveryScanRead)->ArgName("cmyk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
