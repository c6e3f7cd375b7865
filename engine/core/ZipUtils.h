// Compressed data: gzip/zlib inflation into a growing buffer and the engine's "CCZ" containers.
// Depends on zlib. Every out block is malloc'd and belongs to the caller (free it); on failure it
// is null. Inflation is capped (kDefaultInflateLimit) so a hostile stream cannot exhaust memory.
// The "CCZp" keystream is built lazily under a lock; no key is built in (setCCZKey first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

struct ZipUtils {
    // Largest output any inflation here produces: enough for a 4096 x 4096 RGBA image with headroom.
    static constexpr std::size_t kDefaultInflateLimit = 128u * 1024u * 1024u;
    static constexpr std::size_t kDefaultInflateHint = 256u * 1024u;

    static bool isGZipBuffer(const unsigned char* buffer, std::size_t length);
    static bool isCCZBuffer(const unsigned char* buffer, std::size_t length);

    // Inflates a zlib or gzip stream (header detected). Returns the output length, 0 on failure
    // (corrupt, truncated or larger than the limit).
    static std::size_t inflateMemory(const unsigned char* in, std::size_t inLength, unsigned char** out);
    static std::size_t inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                             unsigned char** out, std::size_t outLengthHint);
    static std::size_t inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                             unsigned char** out, std::size_t outLengthHint,
                                             std::size_t outLengthLimit);

    // Unpacks a "CCZ!" or "CCZp" container. "CCZp" words are deciphered in place in `buffer`.
    // Returns the uncompressed length, or -1.
    static int inflateCCZBuffer(unsigned char* buffer, std::size_t length, unsigned char** out);

    // The 128-bit key of "CCZp" containers, as four 32-bit parts; containers are refused until set.
    static void setCCZKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3);
    static void clearCCZKey();
};

}  // namespace engine
