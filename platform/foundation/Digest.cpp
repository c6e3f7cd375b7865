/*
 * Computes MD5 over a buffer held in memory. md5 runs the input's full 64-byte blocks through
 * block, which folds them into a four-word state, then does the same for a padded tail of one or
 * two blocks that carries the length. The state is written out low byte first, and md5Hex spells
 * those bytes as hexadecimal digits.
 */
#include "platform/foundation/Digest.h"

#include <cstring>

namespace platform {

namespace {

// Left-rotation counts, one row per round of 16 steps. They stay between 4 and 23, which rotl
// depends on: a count of 0 would make it shift by 32, which is undefined.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), per RFC 1321.
constexpr uint32_t kTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t rotl(uint32_t x, uint32_t c) {
    return (x << c) | (x >> (32 - c));
}

void block(uint32_t h[4], const uint8_t* p) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        // Words are put together byte by byte, low byte first, so neither the host's byte order
        // nor the alignment of p matters.
        m[i] = uint32_t(p[i * 4]) | (uint32_t(p[i * 4 + 1]) << 8) | (uint32_t(p[i * 4 + 2]) << 16) |
               (uint32_t(p[i * 4 + 3]) << 24);
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f, g;
        // Each round mixes with its own function and visits the 16 message words in its own order.
        // The second starts with words 1, 6, 11 (i = 16 gives 81 % 16 = 1); the factors 5, 3 and 7
        // are odd, so no word repeats within a round.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The roles of the four words shift by one per step. The order matters: b is recomputed
        // while a still holds its old value, and after c has taken the old b.
        uint32_t next = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kTable[i] + m[g], kShift[i]);
        a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}

}  // namespace

std::array<uint8_t, 16> md5(const void* data, size_t size) {
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* p = static_cast<const uint8_t*>(data);
    size_t whole = size / 64 * 64;
    for (size_t i = 0; i < whole; i += 64) {
        block(h, p + i);
    }
    uint8_t tail[128] = {};
    size_t rest = size - whole;
    if (rest) {
        std::memcpy(tail, p + whole, rest);
    }
    tail[rest] = 0x80;
    // The 0x80 mark and the 8-byte length need 9 bytes after the rest. With 55 bytes left they
    // fill exactly 64; with 56 a second block is needed.
    size_t tailSize = rest < 56 ? 64 : 128;
    // The length is counted in bits and stored low byte first: 3 bytes of input give 24, so the
    // length field starts with 0x18.
    uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) {
        tail[tailSize - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    for (size_t i = 0; i < tailSize; i += 64) {
        block(h, tail + i);
    }
    std::array<uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[static_cast<size_t>(i * 4 + j)] = static_cast<uint8_t>(h[i] >> (8 * j));
        }
    }
    return out;
}

std::string md5Hex(const void* data, size_t size) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : md5(data, size)) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace platform
