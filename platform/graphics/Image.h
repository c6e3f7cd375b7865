// Immutable bitmap images: decode (PNG, JPEG), encode (PNG, JPEG), crop, scale, hash.
// Pixels are kept premultiplied ARGB32: one native-endian uint32 per pixel, 0xAARRGGBB,
// rows top to bottom, `stride()` bytes apart. Copies share the pixels (cheap to pass);
// drawing one far smaller with High quality keeps halved copies with it (a third more).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixel size a picture is wanted at (0 x 0: its own), and the most pixels it may be decoded to
// (0: 4096 x 4096, the bound of every decode; a caller that knows what the picture becomes sets
// a smaller one).
struct DecodeTarget {
    int width = 0;
    int height = 0;
    int64_t maxPixels = 0;
};

class Image {
  public:
    // A null image: draws nothing, size 0.
    Image() = default;

    // Bad or truncated data, an unknown format or a picture too large to hold (over 16384
    // pixels a side or 64 megapixels, or over 4096 x 4096 pixels decoded) give nullopt and one log
    // line, never a crash. So does one that asks for more work than its size can justify (a PNG
    // past the PNG rule's 48 megapixels or 192 MB of rows read, platform/foundation/PngRule.h; a
    // JPEG's scans past ten passes over its samples or 400 MB held, an arithmetic-coded scan with
    // a restart interval of no data, or progressive scans out of sequence, which refine bits no
    // scan gave). A file over 64 MB is refused before it is read. Read as libjpeg and libpng read
    // them: bytes between a JPEG's segments are skipped, a Huffman-coded JPEG missing only its end
    // marker is whole, and a PNG without a gAMA or sRGB chunk is sRGB at any depth.
    static std::optional<Image> decode(std::span<const uint8_t> bytes, double scale = 1);
    static std::optional<Image> load(const std::string& path, double scale = 1);
    // The same, decoded no larger than needed: a JPEG larger than `wanted` comes out reduced to the
    // fewest eighths that keep each side at least the wanted one, which costs about that fraction
    // of a full decode (a progressive one at an eighth skips the scans of detail it does not show);
    // a PNG at least twice as large is reduced by 2, 4 or 8 as its rows are read.
    // The size limits apply to the result. A file's header is looked at before the file is read:
    // a picture declared too large costs no more than that. `refusal`, when given, receives the
    // reason of a refusal (the text of its log line).
    static std::optional<Image> decodeFitting(std::span<const uint8_t> bytes, DecodeTarget wanted,
                                              double scale = 1);
    static std::optional<Image> loadFitting(const std::string& path, DecodeTarget wanted, double scale = 1,
                                            std::string* refusal = nullptr);
    // A PNG or JPEG whose file is read now and decoded the first time its pixels are drawn or
    // read: for the bundle's pictures, most of which a launch never shows. The header is checked
    // now; data that cannot be decoded then draws transparent, with a log line naming the file,
    // and a later draw reads the file again once it has changed (a picture of another size stays
    // refused). Every failure line names the file. A PNG may also be read at its first use: only
    // its header is read now, so a picture never drawn costs no read, and the file is read as it
    // is when first drawn (a picture of another size refused, as above).
    enum class ReadBytes { AtLoad, AtFirstUse };
    static std::optional<Image> loadDeferred(const std::string& path, double scale = 1,
                                             ReadBytes when = ReadBytes::AtLoad);
    // Where scaledTo() keeps the copies it makes, before the launch's first frame, of pictures
    // loaded with loadDeferred: one per picture, keyed by the file (its path, and its identity, size
    // and time when it was read) and the size. A later launch showing the picture at that size reads
    // the copy instead of decoding and scaling the file again. The copies are the scaled pixels as
    // they were made, so what is drawn is the same; a copy that does not match its file, its size or
    // its checksum is not used (the picture is decoded, and its copy made again). Empty (the
    // default): none kept.
    static void setScaledCopyFolder(const std::string& folder);
    // Premultiplied ARGB32 pixels as described above; `stride` 0 means width * 4.
    // Nullopt for a non-positive or too large size or too little data.
    static std::optional<Image> fromARGB32(int width, int height, const uint32_t* pixels, int stride = 0,
                                           double scale = 1);

    bool isNull() const { return impl_ == nullptr; }
    explicit operator bool() const { return !isNull(); }
    int pixelWidth() const;
    int pixelHeight() const;
    // Pixels per point (2 on a retina-style bitmap); size() is in points.
    double scale() const;
    Size size() const;

    const uint32_t* data() const;
    int stride() const;
    // Straight RGBA of one pixel; transparent black outside the image.
    Color pixelAt(int x, int y) const;
    // The raw premultiplied ARGB32 value of one pixel; 0 outside the image.
    uint32_t rawPixelAt(int x, int y) const;

    // The three below are null for a deferred picture that could not be decoded (yet), so what
    // is made of it is not kept transparent after the picture decodes.
    // The part of the image inside `r` (intersected with the image); null when empty.
    Image cropped(const PixelRect& r) const;
    // Redrawn at a new pixel size with high-quality filtering; null for a size of 0. The last copy
    // made is shared while anything holds it, and kept on disk (setScaledCopyFolder).
    Image scaledTo(int width, int height) const;
    // The pixels scaledTo(width, height) has inside `r` (which lies within that size), made alone
    // and kept nowhere: a part of a large enlarged picture drawn without the whole copy. Null
    // where scaledTo() is, and for a part outside the size.
    Image scaledPart(int width, int height, const PixelRect& r) const;
    // The picture redrawn to cover width x height pixels, centred and cut to them: scaled by the
    // larger of the two sides' factors, each pixel out the mean of the part of the picture it covers
    // (interpolated where enlarged), placed to a fraction of a pixel. A picture decoded reduced
    // covers its own size, not its pixels' (see decodeFitting), so it is not stretched by the
    // part of a pixel its last row or column stands for. Made alone and kept nowhere; null for a
    // size of 0.
    Image coverFitted(int width, int height) const;
    // The same pixels with another point scale.
    Image withScale(double scale) const;

    // Hash of size and pixels; equal pictures hash equal whatever their origin.
    uint64_t contentHash() const;

    // How a PNG is compressed: Compact (row filters, full deflate) for pictures that are kept or
    // shipped; Fast (no row filters, light deflate: a third of the time, files up to three
    // quarters larger) for snapshots that are read back once and thrown away.
    enum class PngEncoding { Compact, Fast };
    // Empty vector when the image is null or encoding fails.
    std::vector<uint8_t> encodePNG(PngEncoding encoding = PngEncoding::Compact) const;
    // quality 0..1, 0.9 by default; JPEG has no alpha, so pixels are put over black.
    std::vector<uint8_t> encodeJPEG(double quality = 0.9) const;
    // Written atomically (temporary file then rename); false with a log line on failure.
    bool writePNG(const std::string& path, PngEncoding encoding = PngEncoding::Compact) const;
    bool writeJPEG(const std::string& path, double quality = 0.9) const;

    struct Impl;
    // For the drawing code of this module.
    const Impl* impl() const { return impl_.get(); }
    explicit Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  private:
    friend class GraphicsContext;  // takes over the pixels of an image no one else holds
    std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
