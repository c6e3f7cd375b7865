#include "platform/graphics/JpegScans.h"

#include <algorithm>
#include <cstring>

namespace platform::graphics_detail {

namespace {

bool isRestartMarker(uint8_t code) {
    return code >= 0xd0 && code <= 0xd7;
}

// Markers without a length after them.
bool isStandaloneMarker(uint8_t code) {
    return code == 0xd8 || code == 0x01 || isRestartMarker(code);
}

// A frame header (SOFn): every 0xCn but the Huffman table (C4), the arithmetic one (CC) and the
// reserved C8.
bool isFrameMarker(uint8_t code) {
    return code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
}

// The progressive processes: C2 (Huffman), C6, CA (arithmetic), CE.
bool isProgressiveFrame(uint8_t code) {
    return code == 0xc2 || code == 0xc6 || code == 0xca || code == 0xce;
}

// Where the next marker from `at` on starts (its 0xFF, the code after it), skipping what libjpeg
// skips between segments with a warning ("extraneous bytes before marker") and on its way through
// a scan's data: bytes that are not 0xFF, fill bytes before a marker (FF FF), stuffed data bytes
// (FF 00). The end of the bytes when no marker follows.
size_t nextMarker(std::span<const uint8_t> bytes, size_t at) {
    const size_t n = bytes.size();
    while (at < n) {
        const void* found = std::memchr(bytes.data() + at, 0xff, n - at);
        if (!found)
            return n;
        size_t code = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data()) + 1;
        while (code < n && bytes[code] == 0xff)
            ++code;
        if (code >= n)
            return n;
        if (bytes[code] != 0)
            return code - 1;
        at = code + 1;
    }
    return n;
}

// Where the entropy-coded data starting at `at` ends: the first marker that is not a restart
// marker; the end of the bytes when there is none.
size_t scanDataEnd(std::span<const uint8_t> bytes, size_t at) {
    for (;;) {
        at = nextMarker(bytes, at);
        if (at >= bytes.size() || !isRestartMarker(bytes[at + 1]))
            return at;
        at += 2;
    }
}

}  // namespace

JpegLayout readJpegLayout(std::span<const uint8_t> bytes) {
    JpegLayout layout;
    const size_t n = bytes.size();
    for (size_t at = nextMarker(bytes, 2); at + 4 <= n; at = nextMarker(bytes, at)) {
        const uint8_t code = bytes[at + 1];
        if (isStandaloneMarker(code)) {
            at += 2;
            continue;
        }
        if (code == 0xd9)
            break;
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const size_t next = at + 2 + length;
        if (next > n)
            break;
        if (isFrameMarker(code) && !layout.frame) {
            if (length < 8)
                break;
            const size_t count = bytes[at + 9];
            if (length < 8 + 3 * count)
                break;
            layout.frame = true;
            layout.progressive = isProgressiveFrame(code);
            layout.height = (int64_t{bytes[at + 5]} << 8) | bytes[at + 6];
            layout.width = (int64_t{bytes[at + 7]} << 8) | bytes[at + 8];
            for (size_t c = 0; c < count; ++c)
                layout.componentIds.push_back(bytes[at + 10 + 3 * c]);
        } else if (code == 0xda) {
            if (!layout.frame || layout.scans.size() >= kMaxListedJpegScans || length < 6)
                break;
            JpegScan scan;
            scan.begin = at;
            scan.componentCount = bytes[at + 4];
            if (scan.componentCount < 1 || scan.componentCount > 4 ||
                length != 6 + 2 * static_cast<size_t>(scan.componentCount))
                break;  // libjpeg refuses such a scan header itself
            for (int c = 0; c < scan.componentCount; ++c) {
                const int id = bytes[at + 5 + 2 * c];
                const auto found = std::find(layout.componentIds.begin(), layout.componentIds.end(), id);
                scan.components[c] = found == layout.componentIds.end()
                                         ? -1
                                         : static_cast<int>(found - layout.componentIds.begin());
            }
            const size_t parameters = at + 5 + 2 * static_cast<size_t>(scan.componentCount);
            scan.spectralStart = bytes[parameters];
            scan.spectralEnd = bytes[parameters + 1];
            scan.bitHigh = bytes[parameters + 2] >> 4;
            scan.bitLow = bytes[parameters + 2] & 0x0f;
            scan.end = scanDataEnd(bytes, next);
            layout.scans.push_back(scan);
            at = scan.end;
            continue;
        }
        at = next;
    }
    return layout;
}

namespace {

// The bits each coefficient of each component has after the listed scans of a progressive
// picture: -1 none yet, else the Al of the last scan that gave some, as libjpeg keeps them.
using CoefficientBits = std::vector<std::array<int8_t, 64>>;

// Follows the listed scans into `known`: null while they keep the sequence, else the reason.
const char* followProgression(const JpegLayout& layout, CoefficientBits& known) {
    known.assign(layout.componentIds.size(), {});
    for (auto& coefficients : known)
        coefficients.fill(-1);
    for (const JpegScan& scan : layout.scans) {
        const bool dc = scan.spectralStart == 0;
        const bool sound = (dc ? scan.spectralEnd == 0
                               : scan.spectralStart <= scan.spectralEnd && scan.spectralEnd < 64 &&
                                     scan.componentCount == 1) &&
                           (scan.bitHigh == 0 || scan.bitLow == scan.bitHigh - 1) && scan.bitLow <= 13;
        if (!sound)
            return "a progressive scan's coefficients or bits are out of range";
        for (int c = 0; c < scan.componentCount; ++c) {
            if (scan.components[c] < 0)
                return "a scan names a component the picture does not have";
            auto& bits = known[static_cast<size_t>(scan.components[c])];
            if (!dc && bits[0] < 0)
                return "a progressive scan of detail comes before its component's first scan";
            for (int k = scan.spectralStart; k <= scan.spectralEnd; ++k) {
                const int expected = std::max<int>(bits[k], 0);
                if (scan.bitHigh > expected)
                    return "a progressive scan refines what no earlier scan gave";
                if (scan.bitHigh < expected)
                    return "a progressive scan gives again what an earlier scan gave";
                bits[k] = static_cast<int8_t>(scan.bitLow);
            }
        }
    }
    return nullptr;
}

}  // namespace

const char* jpegProgressionRefusal(const JpegLayout& layout) {
    if (!layout.progressive)
        return nullptr;
    CoefficientBits known;
    return followProgression(layout, known);
}

bool jpegEndsInItsLastScan(const JpegLayout& layout, size_t size) {
    if (!layout.frame || layout.scans.empty() || layout.scans.back().end != size)
        return false;
    if (layout.progressive) {
        CoefficientBits known;
        if (followProgression(layout, known))
            return false;
        return std::all_of(known.begin(), known.end(), [](const auto& bits) {
            return std::all_of(bits.begin(), bits.end(), [](int8_t b) { return b == 0; });
        });
    }
    std::vector<bool> scanned(layout.componentIds.size(), false);
    for (const JpegScan& scan : layout.scans)
        for (int c = 0; c < scan.componentCount; ++c)
            if (scan.components[c] >= 0)
                scanned[static_cast<size_t>(scan.components[c])] = true;
    return std::find(scanned.begin(), scanned.end(), false) == scanned.end();
}

size_t copyWithoutDetailScans(std::span<const uint8_t> bytes, const JpegLayout& layout,
                              std::span<const bool> dcOnly, uint8_t* out) {
    size_t from = 0, written = 0;
    auto copy = [&](size_t until) {
        std::memcpy(out + written, bytes.data() + from, until - from);
        written += until - from;
    };
    for (const JpegScan& scan : layout.scans) {
        const int component = scan.components[0];
        if (scan.spectralStart == 0 || scan.componentCount != 1 || component < 0 ||
            static_cast<size_t>(component) >= dcOnly.size() || !dcOnly[static_cast<size_t>(component)])
            continue;
        copy(scan.begin);
        from = scan.end;
    }
    copy(bytes.size());
    return written;
}

bool arithmeticScansHoldData(std::span<const uint8_t> bytes) {
    const size_t n = bytes.size();
    for (size_t at = nextMarker(bytes, 2); at + 4 <= n; at = nextMarker(bytes, at)) {
        const uint8_t code = bytes[at + 1];
        if (isStandaloneMarker(code)) {
            at += 2;
            continue;
        }
        if (code == 0xd9)
            return true;
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const size_t next = at + 2 + length;
        if (code != 0xda) {
            at = next;
            continue;
        }
        // A scan header that the bytes do not hold whole (they may end right after its length),
        // or too short for its component count, is the decoder's to refuse: nothing of it is read.
        if (next > n || length < 6)
            return true;
        const size_t successive = at + 5 + 2 * size_t{bytes[at + 4]} + 2;  // after Ns, its components, Ss, Se
        if (successive >= next)
            return true;
        const bool refinement = (bytes[successive] >> 4) != 0;
        size_t held = 0;  // data bytes but zeros since the scan's header or the last restart marker
        for (at = next;;) {
            if (at >= n)
                return true;
            if (held > 0 && bytes[at] != 0xff) {  // the interval holds data: on to its next 0xFF
                const void* found = std::memchr(bytes.data() + at, 0xff, n - at);
                at = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data()) : n;
                continue;
            }
            if (bytes[at] != 0xff) {
                held += bytes[at] != 0;  // zeros are what the decoder supplies anyway
                ++at;
                continue;
            }
            size_t marker = at + 1;
            while (marker < n && bytes[marker] == 0xff)
                ++marker;
            if (marker >= n)
                return true;
            if (bytes[marker] == 0) {  // a stuffed 0xff data byte
                ++held;
                at = marker + 1;
                continue;
            }
            if (held == 0 && !refinement)
                return false;
            held = 0;
            if (!isRestartMarker(bytes[marker])) {  // the scan ends
                at = marker - 1;
                break;
            }
            at = marker + 1;
        }
    }
    return true;
}

}  // namespace platform::graphics_detail
