// Image: decodes the bytes of an image file (PNG, JPEG, TIFF, PVR v2/v3, PKM/ETC1, DDS/S3TC,
// KTX/ATC, TGA; gzip or CCZ wrapped) into pixels a texture can upload. Uses libpng, libjpeg and
// libtiff, the software block decoders and engine/core's TGA reader. Every read is bounded by
// the real buffer length; sizes are 64-bit and capped. No GL calls: safe on the texture cache's
// loader thread. The device capabilities it consults are process-wide, set before decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/renderer/PixelFormat.h"

namespace engine {

// Where a seek inside a buffer of `size` bytes lands (SEEK_SET, SEEK_CUR or SEEK_END, the offset
// signed; libtiff passes a negative offset as its two's-complement value), or -1 when that is
// before the start or past the end. The end itself is a valid position.
std::int64_t memorySeekPosition(std::uint64_t size, std::uint64_t current, std::int64_t offset, int whence);

class Image : public Ref {
  public:
    enum class Format : std::int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    static constexpr int kMaxLevels = 16;
    // Largest side accepted from any file, and largest decoded size (all levels together).
    static constexpr std::int64_t kMaxSide = 16384;
    static constexpr std::int64_t kMaxDecodedBytes = std::int64_t(256) * 1024 * 1024;

    // What the GPU can sample directly; everything else is decoded in software. Defaults to what
    // Mesa's GLES2 offers here: none of the compressed formats, BGRA8888 off, NPOT on.
    struct DeviceSupport {
        bool pvrtc = false;
        bool etc = false;  // answered false by the configuration: ETC1 is always decoded here
        bool s3tc = false;
        bool atitc = false;
        bool bgra8888 = false;
        bool npot = true;
    };
    static void setDeviceSupport(const DeviceSupport& support);
    static DeviceSupport deviceSupport();
    static void setPvrv2HasAlphaPremultiplied(bool flag);

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Looks the path up through FileUtils (main thread) and decodes the file. A file that is
    // missing, unreadable or undecodable answers false with one log line naming it (both forms).
    bool initWithImageFile(const std::string& path);
    // The path is used as it stands (no lookup): the loader thread's form.
    bool initWithImageFileThreadSafe(const std::string& fullPath);
    bool initWithImageData(const unsigned char* data, std::int64_t length);
    bool initWithRawData(const unsigned char* data, std::int64_t length, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return data_; }
    std::int64_t getDataLen() const { return dataLen_; }
    Format getFileType() const { return fileType_; }
    PixelFormat getRenderFormat() const { return renderFormat_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getNumberOfMipmaps() const { return numberOfMipmaps_; }
    const MipmapInfo* getMipmaps() const { return mipmaps_; }
    bool hasPremultipliedAlpha() const { return hasPremultipliedAlpha_; }
    const std::string& getFilePath() const { return filePath_; }

    // From the pixel-format table; 0 / false for a format without a row.
    int getBitsPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // RGBA8888 only: colour = (c * (a + 1)) >> 8, and the flag is set.
    void premultipliedAlpha();

    static Format detectFormat(const unsigned char* data, std::size_t length);

  private:
    bool decode(const unsigned char* data, std::size_t length);
    bool initWithPngData(const unsigned char* data, std::size_t length);
    bool initWithJpgData(const unsigned char* data, std::size_t length);
    bool initWithTiffData(const unsigned char* data, std::size_t length);
    bool initWithPVRData(const unsigned char* data, std::size_t length);
    bool initWithPVRv2Data(const unsigned char* data, std::size_t length);
    bool initWithPVRv3Data(const unsigned char* data, std::size_t length);
    bool initWithETCData(const unsigned char* data, std::size_t length);
    bool initWithS3TCData(const unsigned char* data, std::size_t length);
    bool initWithATITCData(const unsigned char* data, std::size_t length);
    bool initWithTGAData(const unsigned char* data, std::size_t length);
    // Both PVR versions: copies the payload and lays out its levels, decoding PVRTC and ETC1 in
    // software when the device cannot sample them. v2 reads levels until the payload ends.
    bool layOutPvrLevels(const unsigned char* payload, std::uint64_t payloadLength, PixelFormat source,
                         std::uint32_t width, std::uint32_t height, std::uint32_t levels, bool untilEnd,
                         const DeviceSupport& device);
    // DDS and KTX: decodes a chain of S3TC or ATC blocks (`decodeBlocks` in `mode`) to RGBA8888
    // levels one after another in the image's data. Levels start at `offset`, each after a size
    // field of `sizeField` bytes, and halve down to 1 x 1: at most `levels`, ending before the
    // first whose blocks run past the file. False when no level is complete.
    using BlockDecoder = void (*)(const unsigned char*, unsigned char*, std::uint32_t, std::uint32_t, int);
    bool decodeBlockLevels(const unsigned char* data, std::size_t length, std::uint64_t offset,
                           std::uint32_t sizeField, std::uint32_t width, std::uint32_t height, int levels,
                           BlockDecoder decodeBlocks, int mode);

    // Frees what a previous (failed) decode left.
    void resetData();
    // Allocates `bytes` (checked against the cap) as the image's data; false on failure.
    bool allocateData(std::uint64_t bytes, bool zero);

    unsigned char* data_ = nullptr;  // malloc'd; level 0 of unpackedLevels_ when those exist
    std::int64_t dataLen_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool unpacked_ = false;
    std::vector<unsigned char*> unpackedLevels_;  // malloc'd, one per level (software-decoded PVR)
    Format fileType_ = Format::UNKNOWN;
    PixelFormat renderFormat_ = PixelFormat::NONE;
    MipmapInfo mipmaps_[kMaxLevels];
    int numberOfMipmaps_ = 0;
    bool hasPremultipliedAlpha_ = true;
    std::string filePath_;
};

}  // namespace engine
