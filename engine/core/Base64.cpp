/*
 * Turns base64 text into bytes, in a caller's buffer or in a malloc'd block. Each input byte is
 * looked up in a table built at compile time; four digits of 6 bits gather in an accumulator and
 * leave it as three bytes. A shorter last group is written only if an "=" follows it. The
 * allocating function runs the same decoder, so both accept the same texts.
 */
#include "engine/core/Base64.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// Value of each byte as a base64 digit, -1 for every other byte.
struct DigitTable {
    signed char value[256];
    constexpr DigitTable() : value{} {
        constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 256; ++i) {
            value[i] = -1;
        }
        for (int i = 0; i < 64; ++i) {
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
        }
    }
};

constexpr DigitTable kDigits;

}  // namespace

int base64Decode(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t* outLength) {
    std::size_t written = 0;
    if (in == nullptr || inLength == 0 || out == nullptr) {
        if (outLength != nullptr) {
            *outLength = 0;
        }
        return 0;
    }
    unsigned long accumulator = 0;
    int pending = 0;
    bool sawPad = false;
    for (std::size_t i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            sawPad = true;
            break;
        }
        const int digit = kDigits.value[c];
        if (digit < 0) {
            continue;
        }
        // Earlier digits have already moved up 6 bits per step, so the sum cannot carry into them:
        // "TWFu" has the digits 19, 22, 5, 46 and gives the bytes 77, 97, 110.
        accumulator += static_cast<unsigned long>(digit);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(accumulator >> 16);
            out[written++] = static_cast<unsigned char>(accumulator >> 8);
            out[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        } else {
            accumulator <<= 6;
        }
    }
    int errors = 0;
    if (sawPad) {
        switch (pending) {
            case 1:
                std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
                errors = 1;
                break;
            case 2:
                // Two digits have been shifted twice and sit above 6 empty bits, 18 bits in all,
                // so the byte starts at bit 10: "TQ==" gives 78848 >> 10 = 77.
                out[written++] = static_cast<unsigned char>(accumulator >> 10);
                break;
            case 3:
                out[written++] = static_cast<unsigned char>(accumulator >> 16);
                out[written++] = static_cast<unsigned char>(accumulator >> 8);
                break;
            default:
                break;
        }
    }
    if (outLength != nullptr) {
        *outLength = written;
    }
    return errors;
}

// The block size covers the longest result: three bytes for each four characters, plus the one
// byte that a three-character tail such as "TQ=" can add.
std::size_t base64DecodeAlloc(const unsigned char* in, std::size_t inLength, unsigned char** out) {
    if (out == nullptr) {
        return 0;
    }
    *out = static_cast<unsigned char*>(std::malloc(inLength / 4 * 3 + 1));
    if (*out == nullptr) {
        return 0;
    }
    std::size_t length = 0;
    if (base64Decode(in, inLength, *out, &length) != 0) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    if (length == 0) {
        // Callers read 0 as failure; don't leave them a block to leak.
        std::free(*out);
        *out = nullptr;
    }
    return length;
}

}  // namespace engine
