/*
 * Checks the gzip, zlib and CCZ unpacking of ZipUtils and the Base64 decoders, mostly against data
 * made on the spot. Repeatable sample bytes are compressed with zlib, wrapped in a CCZ header
 * where needed, sometimes damaged or given a false header, then unpacked and compared with the
 * original. The unpackers hand back heap blocks that the caller frees, and a refusal must leave
 * that pointer null. ZipUtils keeps the CCZ key between calls, so the test that sets it clears it
 * before and after.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Base64.h"
#include "engine/core/ZipUtils.h"

namespace engine {
namespace {

using Bytes = std::vector<unsigned char>;

// Deterministic, moderately compressible content.
Bytes sampleBytes(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes on
        // each run. Three bits pick one of eight letters, so a byte carries about 3 bits of
        // information.
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>("ABCDEFGH"[(state >> 16) & 7]);
    }
    return bytes;
}

// windowBits 15 makes a zlib stream, 31 a gzip stream.
Bytes deflateBytes(const Bytes& input, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 8, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound must be asked for after deflateInit2, because it depends on the stream's settings.
    // With that much room a single Z_FINISH call can end the stream, which Z_STREAM_END confirms.
    Bytes out(deflateBound(&stream, input.size()) + 32);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Owns a block handed out by the unpackers. The destructor also runs when an ASSERT leaves the
// test early, and freeing null does nothing after a refusal.
struct Inflated {
    unsigned char* bytes = nullptr;
    std::size_t length = 0;
    ~Inflated() { std::free(bytes); }
};

TEST(ZipUtilsTest, RecognisesGzipAndCCZHeaders) {
    const unsigned char gzip[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    const unsigned char ccz[16] = {'C', 'C', 'Z', '!'};
    const unsigned char cczp[16] = {'C', 'C', 'Z', 'p'};
    const unsigned char other[16] = {'C', 'C', 'Z', '?'};
    EXPECT_TRUE(ZipUtils::isCCZBuffer(ccz, 16));
    EXPECT_TRUE(ZipUtils::isCCZBuffer(cczp, 16));
    EXPECT_FALSE(ZipUtils::isCCZBuffer(ccz, 15));
    EXPECT_FALSE(ZipUtils::isCCZBuffer(other, 16));
}

TEST(ZipUtilsTest, InflatesGzipAndZlibGrowingTheBufferByDoubling) {
    const Bytes original = sampleBytes(600 * 1024);
    for (int windowBits : {31, 15}) {
        SCOPED_TRACE(windowBits);
        const Bytes packed = deflateBytes(original, windowBits);
        Inflated result;
        result.length = ZipUtils::inflateMemory(packed.data(), packed.size(), &result.bytes);
        ASSERT_EQ(result.length, original.size());
        ASSERT_NE(result.bytes, nullptr);
        EXPECT_EQ(0, std::memcmp(result.bytes, original.data(), original.size()));
        // 256 KB -> 512 KB -> 1 MB: the block handed out is the doubled buffer, not 768 KB.
        EXPECT_GE(malloc_usable_size(result.bytes), 1024u * 1024u);
        // malloc may hand out somewhat more than was asked for, so the size is held to a range; 2
        // MB or more would mean one doubling too many.
        EXPECT_LT(malloc_usable_size(result.bytes), 2u * 1024u * 1024u);
    }
}

TEST(ZipUtilsTest, RefusesTruncatedCorruptAndOversizedStreams) {
    const Bytes original = sampleBytes(300 * 1024);
    const Bytes packed = deflateBytes(original, 31);

    Inflated truncated;
    truncated.length =
        ZipUtils::inflateMemoryWithHint(packed.data(), packed.size() / 2, &truncated.bytes, 1024);
    EXPECT_EQ(truncated.length, 0u);
    EXPECT_EQ(truncated.bytes, nullptr);

    Bytes corrupt = packed;
    // Flipping two bytes in the middle either breaks the deflate data or changes the output so
    // that the gzip checksum no longer matches; both must be refused.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0xFF;
    Inflated bad;
    bad.length = ZipUtils::inflateMemory(corrupt.data(), corrupt.size(), &bad.bytes);
    EXPECT_EQ(bad.length, 0u);
    EXPECT_EQ(bad.bytes, nullptr);

    Inflated capped;
    // The last argument caps the unpacked size, inclusively: 307199 refuses these 307200 bytes,
    // while the exact size below is accepted.
    capped.length = ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &capped.bytes, 4096,
                                                    original.size() - 1);
    EXPECT_EQ(capped.length, 0u);
    EXPECT_EQ(capped.bytes, nullptr);

    Inflated exact;
    exact.length =
        ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &exact.bytes, 4096, original.size());
    EXPECT_EQ(exact.length, original.size());

    Inflated empty;
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 0, &empty.bytes), 0u);
}

// Builds a 16-byte header followed by a zlib stream. After the signature come the compression
// type, the version, four zero bytes and the announced length, all big-endian, so 5000 is stored
// as 00 00 13 88. Header values are written as given, which lets a test announce a wrong length,
// and the payload is not enciphered even for kind 'p'.
Bytes makeCCZ(char kind, std::uint16_t compression, std::uint16_t version, std::uint32_t announced,
              const Bytes& payload) {
    Bytes packed = deflateBytes(payload, 15);
    Bytes container = {'C', 'C', 'Z', static_cast<unsigned char>(kind)};
    container.push_back(static_cast<unsigned char>(compression >> 8));
    container.push_back(static_cast<unsigned char>(compression));
    container.push_back(static_cast<unsigned char>(version >> 8));
    container.push_back(static_cast<unsigned char>(version));
    container.insert(container.end(), 4, 0);
    for (int shift = 24; shift >= 0; shift -= 8) {
        container.push_back(static_cast<unsigned char>(announced >> shift));
    }
    container.insert(container.end(), packed.begin(), packed.end());
    return container;
}

TEST(ZipUtilsTest, CCZHeaderChecks) {
    const Bytes payload = sampleBytes(5000);
    const auto size = static_cast<std::uint32_t>(payload.size());
    // The announced length must match the unpacked one exactly, so 10 bytes either way is refused.
    // Failure is -1 here, not 0 as in inflateMemory.
    struct Case {
        const char* name;
        std::uint16_t compression;
        std::uint16_t version;
        std::uint32_t announced;
        int expected;
    } cases[] = {
        {"version 0", 0, 0, size, static_cast<int>(size)},
        {"version 2", 0, 2, size, static_cast<int>(size)},
        {"version 3", 0, 3, size, -1},
        {"compression type 1", 1, 0, size, -1},
        {"header longer than the stream", 0, 0, size + 10, -1},
        {"header shorter than the stream", 0, 0, size - 10, -1},
        {"4 GiB announced", 0, 0, 0xFFFFFFFFu, -1},
        {"zero announced", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes container = makeCCZ('!', c.compression, c.version, c.announced, payload);
        Inflated result;
        const int length = ZipUtils::inflateCCZBuffer(container.data(), container.size(), &result.bytes);
        EXPECT_EQ(length, c.expected);
        if (c.expected > 0) {
            ASSERT_NE(result.bytes, nullptr);
            EXPECT_EQ(0, std::memcmp(result.bytes, payload.data(), payload.size()));
        } else {
            EXPECT_EQ(result.bytes, nullptr);
        }
    }

    Bytes shortInput = makeCCZ('!', 0, 0, size, payload);
    Inflated none;
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(shortInput.data(), 15, &none.bytes), -1);
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(shortInput.data(), 20, &none.bytes), -1);
    EXPECT_EQ(none.bytes, nullptr);
}

TEST(ZipUtilsTest, EncipheredCCZNeedsAKey) {
    const Bytes payload = sampleBytes(9000);
    const Bytes plain = makeCCZ('p', 0, 0, static_cast<std::uint32_t>(payload.size()), payload);

    ZipUtils::clearCCZKey();
    Bytes container = plain;
    Inflated refused;
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(container.data(), container.size(), &refused.bytes), -1);
    EXPECT_EQ(container, plain) << "without a key the caller's buffer is left alone";

    // Deciphering is an XOR with the keystream: running it over the plain container enciphers
    // it (and that fails to inflate); running it again restores and unpacks it.
    ZipUtils::setCCZKey(0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u);
    Inflated first;
    // The call changes the caller's bytes in place even though it fails, and the next call depends
    // on that: XOR with the same keystream twice gives back the plain stream.
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(container.data(), container.size(), &first.bytes), -1);
    EXPECT_NE(container, plain);
    Inflated second;
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(container.data(), container.size(), &second.bytes),
              static_cast<int>(payload.size()));
    ASSERT_NE(second.bytes, nullptr);
    EXPECT_EQ(0, std::memcmp(second.bytes, payload.data(), payload.size()));

    Bytes wrongVersion = makeCCZ('p', 0, 1, static_cast<std::uint32_t>(payload.size()), payload);
    Inflated none;
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(wrongVersion.data(), wrongVersion.size(), &none.bytes), -1);
    ZipUtils::clearCCZKey();
}

TEST(Base64Test, DecodesTable) {
    struct Case {
        const char* text;
        int errors;
        std::string bytes;
    } cases[] = {
        {"QUJD", 0, "ABC"},
        {"QUI=", 0, "AB"},
        {"QQ==", 0, "A"},
        {"QUJDRA==", 0, "ABCD"},
        {"QU\nJD\r\n", 0, "ABC"},  // line breaks are skipped
        {"Q U J D", 0, "ABC"},     // and so are spaces
        {"QUJ", 0, ""},            // pending digits without "=" are dropped
        {"Q=", 1, ""},             // one digit cannot make a byte
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t length = std::strlen(c.text);
        // Four digits make three bytes: 8 characters give 7 bytes of space, enough for the 4 of
        // "ABCD". The extra byte keeps the buffer non-empty when the text has under four
        // characters.
        std::vector<unsigned char> out(length / 4 * 3 + 1);
        // No row expects 99, so the decoder has to store the count itself, also when it writes
        // nothing or reports an error.
        std::size_t written = 99;
        EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(c.text), length, out.data(), &written),
                  c.errors);
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)), c.bytes);
    }
}

TEST(Base64Test, AllocatingDecoderFreesOnError) {
    unsigned char* out = nullptr;
    const std::string good = "QUJDRA==";
    EXPECT_EQ(base64DecodeAlloc(reinterpret_cast<const unsigned char*>(good.data()), good.size(), &out), 4u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(0, std::memcmp(out, "ABCD", 4));
    std::free(out);

    // The first group decodes to "ABC" before the lone digit fails, so there is already output to
    // discard.
    const std::string bad = "QUJDR=";
    // A bogus non-null start shows that the decoder itself resets the pointer; it must not read or
    // free the old value.
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(base64DecodeAlloc(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), &out), 0u);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace engine
