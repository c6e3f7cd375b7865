// Builds tiny PCM WAV files in memory so audio tests need no resource files.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_media {

// Assembles a 44-byte header followed by interleaved samples, appending strictly in order through
// two little-endian writers, whatever the host's byte order. Sizes go ahead of the data they
// describe, so makeWav computes them first.
inline void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}
inline void put32(std::vector<std::uint8_t>& out, unsigned v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A sine tone of the given length, 16-bit PCM.
inline std::vector<std::uint8_t> makeWav(double seconds, int channels = 1, int rate = 8000) {
    unsigned frames = static_cast<unsigned>(seconds * rate);
    unsigned dataBytes = frames * channels * 2;
    std::vector<std::uint8_t> out;
    for (char c : {'R', 'I', 'F', 'F'})
        out.push_back(c);
    // Counts the bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk's header, then the samples.
    put32(out, 36 + dataBytes);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        out.push_back(c);
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * 2);
    put16(out, channels * 2);
    put16(out, 16);
    for (char c : {'d', 'a', 't', 'a'})
        out.push_back(c);
    put32(out, dataBytes);
    for (unsigned i = 0; i < frames; ++i) {
        // The phase follows the frame index, so pitch rises with rate: about 127 Hz at 8000.
        auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 0.1));
        for (int c = 0; c < channels; ++c)
            put16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

}  // namespace testing_media
