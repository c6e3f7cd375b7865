// Decoding a 1024 x 1024 RGBA PNG from memory: engine::Image (detection, libpng with the
// expansions, premultiplication) against libpng's own read loop over the same bytes. The goal is
// that Image stays within the cost of the raw loop plus the premultiplication pass.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "engine/renderer/Image.h"

namespace {

using Bytes = std::vector<unsigned char>;

// libpng hands over the encoded stream in pieces. Each is appended to the vector registered with
// png_set_write_fn, so the pieces end up in file order.
void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed explicitly because a null flush function makes libpng fall back to its own, which would
// treat the vector pointer as a FILE.
void noFlush(png_structp) {}

// A picture with gradients and noise, so compression is realistic (not a flat colour).
const Bytes& samplePng() {
    // Encoded once, on the first call, and then shared. Both benchmarks call this before their
    // loops, so the encoding is not timed and both decode identical bytes.
    static const Bytes png = [] {
        constexpr int kSide = 1024;
        Bytes pixels(std::size_t(kSide) * kSide * 4);
        unsigned seed = 12345;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // The fixed seed and the defined wrap-around of unsigned arithmetic give the same
                // noise on every run.
                seed = seed * 1103515245u + 12345u;
                unsigned char* p = &pixels[(std::size_t(y) * kSide + x) * 4];
                p[0] = static_cast<unsigned char>(x / 4);
                p[1] = static_cast<unsigned char>(y / 4);
                // The sum can reach 255 + 15 = 270, which the cast wraps to 14.
                p[2] = static_cast<unsigned char>((x + y) / 8 + ((seed >> 16) & 15));
                // Alpha runs from 128 to 255, so most pixels are translucent and premultiplication
                // changes their colours.
                p[3] = static_cast<unsigned char>(128 + ((x ^ y) & 127));
            }
        }
        Bytes out;
        png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(write);
        png_set_write_fn(write, &out, writeToVector, noFlush);
        png_set_IHDR(write, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(write, info);
        for (int y = 0; y < kSide; ++y) {
            png_write_row(write, &pixels[std::size_t(y) * kSide * 4]);
        }
        png_write_end(write, nullptr);
        png_destroy_write_struct(&write, &info);
        return out;
    }();
    return png;
}

// A read position in bytes owned elsewhere; the vector must outlive the decode.
struct Reader {
    const Bytes* bytes;
    std::size_t offset;
};

void readFromVector(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // Successive calls continue where the last one stopped, which is how libpng walks through the
    // stream.
    std::memcpy(out, reader->bytes->data() + reader->offset, length);
    reader->offset += length;
}

// The reference: libpng's plain read of the same memory into one buffer.
void BM_LibpngReadLoop(benchmark::State& state) {
    const Bytes& png = samplePng();
    Bytes pixels(std::size_t(1024) * 1024 * 4);
    std::vector<png_bytep> rows(1024);
    for (int y = 0; y < 1024; ++y) {
        // The row pointers lead into pixels, so that buffer must not be resized while they are in
        // use.
        rows[y] = &pixels[std::size_t(y) * 1024 * 4];
    }
    for (auto _ : state) {
        png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(read);
        // A new Reader for each pass starts again at offset 0, as the read struct serves for one
        // image only.
        Reader reader{&png, 0};
        png_set_read_fn(read, &reader, readFromVector);
        png_read_info(read, info);
        // No transformations are requested, so each row is written as stored: 1024 * 4 = 4096
        // bytes, the spacing of the row pointers.
        png_read_image(read, rows.data());
        png_read_end(read, nullptr);
        png_destroy_read_struct(&read, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts decoded bytes, not compressed ones: 4,194,304 per pass, the same figure as in
    // BM_ImageDecodePng, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * std::int64_t(pixels.size()));
}
BENCHMARK(BM_LibpngReadLoop)->Unit(benchmark::kMillisecond);

void BM_ImageDecodePng(benchmark::State& state) {
    const Bytes& png = samplePng();
    for (auto _ : state) {
        // Creating and releasing the image is part of the timed work, whereas the reference loop
        // reuses one pixel buffer.
        auto* image = new engine::Image;
        const bool ok = image->initWithImageData(png.data(), static_cast<std::int64_t>(png.size()));
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(1024) * 1024 * 4);
}
BENCHMARK(BM_ImageDecodePng)->Unit(benchmark::kMillisecond);

}  // namespace
