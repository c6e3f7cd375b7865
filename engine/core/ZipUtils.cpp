/*
 * Recognizes compressed buffers by their leading bytes and unpacks them with zlib into malloc'd
 * blocks. Gzip and zlib data goes through one loop that enlarges its output until the stream ends.
 * CCZ containers announce their size, so they are unpacked in one call into a block of exactly
 * that size, after an XOR pass if they are enciphered. That pass shares one process-wide key
 * state: setting or clearing the key marks the derived keystream stale, and the next enciphered
 * container rebuilds it.
 */
#include "engine/core/ZipUtils.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

constexpr std::size_t kCCZHeaderSize = 16;
constexpr std::size_t kKeystreamWords = 1024;
// Only the first words of a "CCZp" payload are enciphered densely; after them every 64th word.
constexpr std::size_t kDenseWords = 512;
constexpr std::size_t kSparseStride = 64;

std::uint16_t readBE16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Each byte is widened before shifting, because a plain byte promotes to int and 0x80 << 24 would
// not fit. Bytes 00 00 02 10 give 528.
std::uint32_t readBE32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct CCZKeyState {
    std::mutex mutex;
    bool keySet = false;
    bool streamReady = false;
    std::array<std::uint32_t, 4> key{};
    std::array<std::uint32_t, kKeystreamWords> stream{};
};

CCZKeyState& keyState() {
    static CCZKeyState state;
    return state;
}

// XXTEA over the whole table; with 1024 words that is 6 + 52 / 1024 = 6 rounds.
void xxteaEncipher(std::uint32_t* v, std::size_t n, const std::array<std::uint32_t, 4>& key) {
    constexpr std::uint32_t kDelta = 0x9e3779b9u;
    std::uint32_t rounds = static_cast<std::uint32_t>(6 + 52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        for (std::size_t p = 0; p < n; ++p) {
            const std::uint32_t y = v[(p + 1) % n];
            const std::uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            z = v[p] += mx;
        }
    }
}

// Deciphers in place; false when no key was set.
bool decipherCCZ(unsigned char* words, std::size_t wordCount) {
    CCZKeyState& state = keyState();
    // Held for the whole pass, so a key change on another thread cannot swap the keystream halfway
    // through a payload.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.keySet) {
        return false;
    }
    if (!state.streamReady) {
        // The cipher's result depends on what the table held before, so after a key change the old
        // stream has to be zeroed first.
        state.stream.fill(0);
        xxteaEncipher(state.stream.data(), state.stream.size(), state.key);
        state.streamReady = true;
    }
    std::size_t k = 0;
    // memcpy is used because the words may start at an unaligned address. k counts words touched,
    // not positions, and wraps at the end of the table.
    auto apply = [&](std::size_t i) {
        std::uint32_t w;
        std::memcpy(&w, words + i * 4, 4);
        w ^= state.stream[k];
        std::memcpy(words + i * 4, &w, 4);
        k = (k + 1) % kKeystreamWords;
    };
    std::size_t i = 0;
    for (; i < wordCount && i < kDenseWords; ++i) {
        apply(i);
    }
    // With 1000 words, 0 to 511 use the same keystream indices, then words 512, 576 and so on to
    // 960 use indices 512 to 519.
    for (; i < wordCount; i += kSparseStride) {
        apply(i);
    }
    return true;
}

}  // namespace

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, std::size_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, std::size_t length) {
    return buffer != nullptr && length >= kCCZHeaderSize && buffer[0] == 'C' && buffer[1] == 'C' &&
           buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

std::size_t ZipUtils::inflateMemory(const unsigned char* in, std::size_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint, kDefaultInflateLimit);
}

std::size_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                            unsigned char** out, std::size_t outLengthHint) {
    return inflateMemoryWithHint(in, inLength, out, outLengthHint, kDefaultInflateLimit);
}

std::size_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                            unsigned char** out, std::size_t outLengthHint,
                                            std::size_t outLengthLimit) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if (in == nullptr || inLength == 0 || outLengthLimit == 0 || inLength > UINT32_MAX) {
        return 0;
    }
    // A zero hint becomes 1 because doubling zero would never grow the buffer.
    std::size_t capacity = outLengthHint == 0 ? 1 : outLengthHint;
    if (capacity > outLengthLimit) {
        capacity = outLengthLimit;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) {
        return 0;
    }

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(capacity);
    // 15 + 32: accept a zlib or a gzip header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        std::free(buffer);
        return 0;
    }

    bool ok = false;
    for (;;) {
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Input after the first complete stream is ignored, so of several joined gzip members only
        // the first is returned.
        if (status == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR only means no progress was possible; the space left in the output tells
        // whether room or input ran out.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            break;  // data, dictionary or memory error
        }
        if (stream.avail_out != 0) {
            // Output space is left, so inflate stopped for want of input: the stream is truncated.
            break;
        }
        // The buffer is full: double it, unless that passes the limit.
        if (capacity >= outLengthLimit) {
            break;
        }
        // Comparing with half the limit keeps the doubling from overflowing. With a hint of 100
        // and a limit of 350, capacity goes 100, 200, 350.
        std::size_t grown = capacity > outLengthLimit / 2 ? outLengthLimit : capacity * 2;
        if (grown > UINT32_MAX) {
            grown = UINT32_MAX;
        }
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
        // A failed realloc leaves the old block valid, and it is freed after the loop.
        if (bigger == nullptr) {
            break;
        }
        buffer = bigger;
        // realloc may have moved the block, so the write position is rebased just past the bytes
        // already produced.
        stream.next_out = buffer + capacity;
        stream.avail_out = static_cast<uInt>(grown - capacity);
        capacity = grown;
    }
    const std::size_t produced = capacity - stream.avail_out;
    inflateEnd(&stream);
    if (!ok) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    // A valid but empty stream also returns 0, yet with a non-null block that the caller must
    // free.
    return produced;
}

int ZipUtils::inflateCCZBuffer(unsigned char* buffer, std::size_t length, unsigned char** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (!isCCZBuffer(buffer, length)) {
        return -1;
    }
    const std::uint16_t compression = readBE16(buffer + 4);
    const std::uint16_t version = readBE16(buffer + 6);
    if (compression != 0) {
        return -1;
    }
    if (buffer[3] == '!') {
        if (version > 2) {
            return -1;
        }
    } else {
        if (version != 0) {
            return -1;
        }
        // The length field at offset 12 is enciphered too, so this must run before it is read. One
        // to three trailing bytes stay as they are. The marker remains 'p', so a second call on
        // the same buffer would XOR the words back.
        if (!decipherCCZ(buffer + 12, (length - 12) / 4)) {
            return -1;  // no key: an enciphered container cannot be read
        }
    }

    const std::uint32_t announced = readBE32(buffer + 12);
    // The header is outside input: never allocate more than the cap for it, and never hand out
    // bytes the stream did not write.
    if (announced == 0 || announced > kDefaultInflateLimit) {
        return -1;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(announced));
    if (block == nullptr) {
        return -1;
    }
    uLongf produced = announced;
    // A longer stream fails for lack of room and a shorter one fails the length comparison. Unlike
    // inflateMemory, uncompress does not accept a gzip header.
    const int status =
        uncompress(block, &produced, buffer + kCCZHeaderSize, static_cast<uLong>(length - kCCZHeaderSize));
    if (status != Z_OK || produced != announced) {
        std::free(block);
        return -1;
    }
    *out = block;
    // The cap of 128 MiB keeps the length within int.
    return static_cast<int>(announced);
}

void ZipUtils::setCCZKey(std::uint32_t k0, std::uint32_t k1, std::uint32_t k2, std::uint32_t k3) {
    CCZKeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.key = {k0, k1, k2, k3};
    state.keySet = true;
    // Without this, the next container would be deciphered with the previous key's stream.
    state.streamReady = false;
}

void ZipUtils::clearCCZKey() {
    CCZKeyState& state = keyState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.key.fill(0);
    state.keySet = false;
    state.streamReady = false;
}

}  // namespace engine
