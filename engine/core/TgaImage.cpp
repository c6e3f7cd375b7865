#include "engine/core/TgaImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

namespace {

constexpr std::size_t kTgaHeaderSize = 18;
// The header's size is outside input: never allocate more than a 4096 x 4096 RGBA image for it
// (the largest texture the renderer makes on the devices we target).
constexpr std::size_t kMaxPixelBytes = 64u * 1024u * 1024u;

std::size_t bytesPerPixel(const TgaImage& info) {
    return info.pixelDepth / 8u;
}

// Bytes of the pixel array, or 0 when the header's size cannot be decoded.
std::size_t pixelBytes(const TgaImage& info) {
    if (info.width <= 0 || info.height <= 0 || bytesPerPixel(info) == 0) {
        return 0;
    }
    // Both factors are below 2^15 and the depth below 2^5, so the product fits comfortably.
    return static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * bytesPerPixel(info);
}

void swapRedBlue(unsigned char* pixel, std::size_t m) {
    if (m >= 3) {
        std::swap(pixel[0], pixel[2]);
    }
}

void decodeRunLength(const unsigned char* buffer, std::size_t length, TgaImage* info) {
    const std::size_t m = bytesPerPixel(*info);
    const std::size_t total = static_cast<std::size_t>(info->width) * static_cast<std::size_t>(info->height);
    std::size_t position = info->dataOffset;
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned pending = 0;
    bool runPacket = false;
    // Pixels the stream never reaches stay zero: the buffer was allocated cleared.
    for (std::size_t i = 0; i < total; ++i) {
        bool readPixel = true;
        if (pending > 0) {
            --pending;
            readPixel = !runPacket;
        } else {
            if (position >= length) {
                return;
            }
            const unsigned char header = buffer[position++];
            runPacket = (header & 0x80) != 0;
            pending = header & 0x7F;
        }
        if (readPixel) {
            if (length - position < m) {
                return;
            }
            std::memcpy(pixel, buffer + position, m);
            position += m;
            if (info->pixelDepth >= 24) {
                swapRedBlue(pixel, m);
            }
        }
        std::memcpy(info->imageData + i * m, pixel, m);
    }
}

}  // namespace

bool readTgaHeader(const unsigned char* buffer, std::size_t length, TgaImage* info) {
    if (buffer == nullptr || info == nullptr || length < kTgaHeaderSize) {
        return false;
    }
    info->type = buffer[2];
    info->width = static_cast<std::int16_t>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<std::int16_t>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & 0x20) != 0 ? 1 : 0;

    // The pixels follow the image-ID field (its length is byte 0) and, when present, the colour
    // map (its entry count at bytes 5-6 and its entry size in bits at byte 7).
    std::size_t offset = kTgaHeaderSize + buffer[0];
    if (buffer[1] == 1) {
        const std::size_t entries = static_cast<std::size_t>(buffer[5] | (buffer[6] << 8));
        const std::size_t entryBytes = (static_cast<std::size_t>(buffer[7]) + 7) / 8;
        offset += entries * entryBytes;
    }
    info->dataOffset = offset;
    return true;
}

bool readTgaPixels(const unsigned char* buffer, std::size_t length, TgaImage* info) {
    const std::size_t n = pixelBytes(*info);
    if (n == 0 || info->imageData == nullptr || info->dataOffset > length || length - info->dataOffset < n) {
        return false;
    }
    std::memcpy(info->imageData, buffer + info->dataOffset, n);
    if (info->pixelDepth >= 24) {
        const std::size_t m = bytesPerPixel(*info);
        for (std::size_t i = 0; i < n; i += m) {
            swapRedBlue(info->imageData + i, m);
        }
    }
    return true;
}

void reverseTgaRows(TgaImage* info) {
    if (info == nullptr || info->imageData == nullptr || pixelBytes(*info) == 0) {
        return;
    }
    const std::size_t rowSize = static_cast<std::size_t>(info->width) * bytesPerPixel(*info);
    auto* row = static_cast<unsigned char*>(std::malloc(rowSize));
    if (row == nullptr) {
        return;
    }
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + static_cast<std::size_t>(y) * rowSize;
        unsigned char* bottom = info->imageData + static_cast<std::size_t>(info->height - 1 - y) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    std::free(row);
    info->flipped = 0;
}

TgaImage* loadTgaFromBuffer(const unsigned char* buffer, std::size_t length) {
    if (buffer == nullptr) {
        return nullptr;
    }
    auto* info = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (info == nullptr) {
        return nullptr;
    }
    if (!readTgaHeader(buffer, length, info)) {
        info->status = TgaStatus::OutOfMemory;
        return info;
    }
    if (info->type == 1) {
        info->status = TgaStatus::IndexedColour;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TgaStatus::Unsupported;
        return info;
    }
    const std::size_t n = pixelBytes(*info);
    if (n == 0 || info->pixelDepth % 8 != 0 || info->pixelDepth > 32) {
        // Negative or zero sizes and depths that are not whole bytes cannot be decoded.
        info->status = TgaStatus::Unsupported;
        return info;
    }
    if (n > kMaxPixelBytes) {
        info->status = TgaStatus::OutOfMemory;
        return info;
    }
    if (info->type != 10 && (info->dataOffset > length || length - info->dataOffset < n)) {
        // Refuse short uncompressed data before allocating for it.
        info->status = TgaStatus::ReadError;
        return info;
    }
    info->imageData = static_cast<unsigned char*>(std::calloc(n, 1));
    if (info->imageData == nullptr) {
        info->status = TgaStatus::OutOfMemory;
        return info;
    }
    if (info->type == 10) {
        decodeRunLength(buffer, length, info);
    } else if (!readTgaPixels(buffer, length, info)) {
        info->status = TgaStatus::ReadError;
        return info;
    }
    info->status = TgaStatus::Ok;
    if (info->flipped != 0) {
        reverseTgaRows(info);
        if (info->flipped != 0) {
            info->status = TgaStatus::OutOfMemory;
        }
    }
    return info;
}

void freeTga(TgaImage* info) {
    if (info != nullptr) {
        std::free(info->imageData);
        std::free(info);
    }
}

}  // namespace engine
