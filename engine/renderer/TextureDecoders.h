// Software decoders of compressed GPU texture blocks (ETC1, S3TC/DXT, ATC, PVRTC 1) into plain
// pixels, and the PKM header helpers. Pure functions, no state, any thread. The caller sizes both
// buffers: each decoder reads exactly the blocks its dimensions call for (see the *InputSize
// helpers) and writes only inside width x height.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Bytes of compressed input each decoder reads for a width x height level (64-bit, no overflow
// for any 32-bit sides).
std::uint64_t etc1InputSize(std::uint32_t width, std::uint32_t height);
// S3TC and ATC: 8 bytes per 4 x 4 block for mode 1, 16 for modes 3 and 5; partial blocks count.
std::uint64_t blockInputSize(std::uint32_t width, std::uint32_t height, int mode);
// PVRTC: at least 2 x 2 blocks of 8 bytes.
std::uint64_t pvrtcInputSize(std::uint32_t width, std::uint32_t height, bool twoBit);

// 0, or -1 (writing nothing) when pixelSize is neither 2 (RGB565) nor 3 (RGB).
int decodeEtc1Image(const unsigned char* blocks, unsigned char* out, std::uint32_t width,
                    std::uint32_t height, int pixelSize, std::uint32_t stride);

// Mode 1 DXT1, 3 DXT3, 5 DXT5. Output RGBA8888 with a stride of width pixels; only whole 4 x 4
// blocks are written (pixels of a partial block keep the caller's fill).
void decodeS3tc(const unsigned char* blocks, unsigned char* out, std::uint32_t width, std::uint32_t height,
                int mode);
// Mode 1 ATC RGB, 3 explicit alpha, 5 interpolated alpha; same layout as decodeS3tc.
void decodeAtitc(const unsigned char* blocks, unsigned char* out, std::uint32_t width, std::uint32_t height,
                 int mode);

// PVRTC 1 at 4 or 2 bits per pixel to RGBA8888. Returns width x height / 2.
int decompressPvrtc(const unsigned char* blocks, std::uint32_t width, std::uint32_t height,
                    unsigned char* out, bool twoBit);

// PKM ("PKM 10", type 0) header of 16 bytes: valid when each padded side is at least the real
// side and less than 4 above it.
constexpr std::size_t kPkmHeaderSize = 16;
bool isValidPkmHeader(const unsigned char* header);
std::uint16_t readPkmWidth(const unsigned char* header);
std::uint16_t readPkmHeight(const unsigned char* header);
std::uint16_t readPkmPaddedWidth(const unsigned char* header);
std::uint16_t readPkmPaddedHeight(const unsigned char* header);

}  // namespace engine
