// Tiny image files built in memory for the decoder tests, benchmark and fuzz corpora: PNG, JPEG
// and TIFF through the libraries' own encoders, gzip through zlib, and little-endian writers for
// the headers of the block-compressed containers.
#pragma once

#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// The defaults describe 8-bit RGBA. The two vectors matter only when non-empty: encodePng writes a
// PLTE or tRNS chunk just for those that hold something, so an indexed image needs its palette
// filled in. Entry i of trns is the alpha of palette entry i, and a trns shorter than the palette
// leaves the remaining entries opaque.
struct PngOptions {
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<unsigned char> trns;  // palette alpha
};

// libpng hands over the file piece by piece, so each call appends. The io pointer is the vector
// that encodePng registered with png_set_write_fn.
inline void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered, so there is nothing to flush. It still has to be passed, because for a null
// flush function libpng falls back to one that treats the io pointer as a FILE.
inline void pngFlush(png_structp) {}

// `pixels` holds rows of packed samples as libpng expects for the colour type and depth.
inline Bytes encodePng(int width, int height, const Bytes& pixels, const PngOptions& options = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the calls
    // that can fail. The result is then an empty vector, not the partial file gathered so far.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, options.bitDepth, options.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!options.palette.empty()) {
        png_set_PLTE(png, info, options.palette.data(), static_cast<int>(options.palette.size()));
    }
    if (!options.trns.empty()) {
        png_set_tRNS(png, info, options.trns.data(), static_cast<int>(options.trns.size()), nullptr);
    }
    png_write_info(png, info);
    // Rows are padded to whole bytes, and `pixels` must be laid out the same way. Five pixels at 2
    // bits of one channel are 10 bits, hence 2 bytes a row; three RGBA pixels at 8 bits are 12
    // bytes.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels.data() + y * rowBytes));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Takes tightly packed rows of width * components bytes: 1 component is grey, and any other count
// is declared as RGB, so colour input must have 3. Quality 100 keeps the loss small but the result
// is still not exact, so decoded pixels need a tolerance.
inline Bytes encodeJpeg(int width, int height, const Bytes& pixels, int components) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null buffer and a zero size tell jpeg_mem_dest to allocate the output itself. The caller
    // then owns that memory, which is why it is freed by hand below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Picks its settings from in_color_space, so the colour space must be set before this call,
    // and the quality after it or it would be overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines, so it serves both as loop counter and
        // as row index.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only once jpeg_finish_compress has run, since the
    // buffer may be replaced as it grows.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// RGBA, 8 bits, one strip, through a temporary file.
inline Bytes encodeTiff(int width, int height, const Bytes& rgba) {
    char path[] = "/tmp/velmora-tiff-XXXXXX";
    // mkstemp fills in the X characters in place and creates the file, so tests running side by
    // side get different names.
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    // Only the name is needed from here on: TIFFOpen opens the path itself.
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    // RGB accounts for three of the four samples, so the fourth must be declared as an extra one.
    // It is marked as associated alpha, meaning that the colours passed in count as already
    // multiplied by it.
    uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A strip as tall as the image puts the rows in a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<unsigned char*>(rgba.data() + y * width * 4), y, 0);
    }
    // Closing writes out the pending strip and the directory, so the file can be read back only
    // after this.
    TIFFClose(tif);
    Bytes out;
    if (std::FILE* f = std::fopen(path, "rb")) {
        unsigned char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            out.insert(out.end(), chunk, chunk + n);
        }
        std::fclose(f);
    }
    std::remove(path);
    return out;
}

inline Bytes gzip(const Bytes& in) {
    z_stream zs{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer in place
    // of its own.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, which lets the single deflate call with Z_FINISH
    // below complete without a loop; the vector is cut to the bytes really written afterwards.
    Bytes out(deflateBound(&zs, in.size()) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Like the other writers here, it overwrites in place and grows the vector with zeros when it is
// too short, so fields can be written in any order. 0x1234 becomes the bytes 34 12.
inline void putLE16(Bytes& b, std::size_t at, uint16_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
inline void putLE32(Bytes& b, std::size_t at, uint32_t v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}
// The low half goes first, which keeps all eight bytes in little-endian order.
inline void putLE64(Bytes& b, std::size_t at, uint64_t v) {
    putLE32(b, at, uint32_t(v));
    putLE32(b, at + 4, uint32_t(v >> 32));
}
// High byte first, as the PKM header wants: 0x1234 becomes 12 34.
inline void putBE16(Bytes& b, std::size_t at, uint16_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = v >> 8;
    b[at + 1] = v & 0xFF;
}
// Copies the characters without the terminating zero, so the field after the tag is left alone.
inline void putTag(Bytes& b, std::size_t at, const char* tag) {
    const std::size_t n = std::strlen(tag);
    if (b.size() < at + n)
        b.resize(at + n);
    std::memcpy(b.data() + at, tag, n);
}
// `more` must be another vector than `b`, as a vector cannot insert a range of itself.
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// PVR v2 header (52 bytes) followed by `payload`.
inline Bytes pvrV2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& payload,
                   uint32_t declaredLength = UINT32_MAX) {
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    putLE32(b, 16, pixelType);
    // UINT32_MAX stands for the payload's real size. Any other value is written as given, so a
    // test can build a header that disagrees with its data.
    putLE32(b, 20, declaredLength == UINT32_MAX ? uint32_t(payload.size()) : declaredLength);
    putTag(b, 44, "PVR!");
    append(b, payload);
    return b;
}

// PVR v3 header (52 bytes), `metadata` bytes of zero, then `payload`.
inline Bytes pvrV3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmaps, uint32_t flags,
                   const Bytes& payload, uint32_t metadata = 0) {
    Bytes b(52, 0);
    putLE32(b, 0, 0x03525650);
    putLE32(b, 4, flags);
    putLE64(b, 8, pixelFormat);
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, mipmaps);
    putLE32(b, 48, metadata);
    // The payload starts at 52 + metadata, so 16 bytes of metadata move it to offset 68.
    b.resize(b.size() + metadata, 0);
    append(b, payload);
    return b;
}

inline Bytes pkm(uint16_t width, uint16_t height, uint16_t paddedWidth, uint16_t paddedHeight,
                 const Bytes& blocks) {
    // Starts empty and grows to the 16 header bytes as the fields are written. Both pairs of sizes
    // are stored unchecked; for 4 x 4 blocks a 5 x 3 image would be passed with a padded size of 8
    // x 4.
    Bytes b;
    putTag(b, 0, "PKM 10");
    putBE16(b, 6, 0);
    putBE16(b, 8, paddedWidth);
    putBE16(b, 10, paddedHeight);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    append(b, blocks);
    return b;
}

inline Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, const Bytes& blocks) {
    // 128 bytes are the 4 of the tag and the 124 that the size field declares. Fields not set
    // below stay zero, and the height comes before the width.
    Bytes b(128, 0);
    putTag(b, 0, "DDS ");
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmaps);
    putTag(b, 84, fourCC);
    append(b, blocks);
    return b;
}

// KTX header; `levels` are each written as a 4-byte size and their blocks.
inline Bytes ktx(uint32_t width, uint32_t height, uint32_t internalFormat, const std::vector<Bytes>& levels,
                 uint32_t mipmaps = 0) {
    static const unsigned char kId[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(kId, kId + 12);
    // The 12 identifier bytes and 13 fields of 4 bytes make 64.
    b.resize(64, 0);
    // The byte-order mark, stored as 01 02 03 04, tells a reader that the other fields are
    // little-endian.
    putLE32(b, 12, 0x04030201);
    putLE32(b, 28, internalFormat);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 52, 1);
    // Zero means the number of levels passed; another value lets the header declare more or fewer
    // levels than follow.
    putLE32(b, 56, mipmaps ? mipmaps : uint32_t(levels.size()));
    putLE32(b, 60, 0);
    for (const Bytes& level : levels) {
        Bytes size;
        putLE32(size, 0, uint32_t(level.size()));
        append(b, size);
        append(b, level);
    }
    return b;
}

// Uncompressed true-colour TGA (type 2) or grey (type 3), rows bottom first.
inline Bytes tga(int type, int width, int height, int depth, const Bytes& pixels) {
    // Bytes not set below stay zero: no id field, no colour map, and a descriptor that places the
    // first row at the bottom.
    Bytes b(18, 0);
    b[2] = static_cast<unsigned char>(type);
    putLE16(b, 12, static_cast<uint16_t>(width));
    putLE16(b, 14, static_cast<uint16_t>(height));
    b[16] = static_cast<unsigned char>(depth);
    append(b, pixels);
    return b;
}

}  // namespace fixtures
