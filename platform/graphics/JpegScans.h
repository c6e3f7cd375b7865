// Private to platform/graphics: a JPEG's scans read from its bytes, before libjpeg decodes any of
// them, for the checks and savings its decoder cannot make by itself: whether a progressive
// picture's scans come in a sequence that builds a picture, whether an arithmetic-coded scan holds
// data, whether a file without its end marker holds the whole picture, and a progressive
// picture's bytes without the scans of detail a decode at an eighth of its size never shows. Plain byte
// walks: no allocation past the list of scans, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::graphics_detail {

// One scan as its header declares it, and where its bytes lie.
struct JpegScan {
    size_t begin = 0;  // its start-of-scan marker
    size_t end = 0;    // the marker after its data (the end of the bytes when they stop first)
    int componentCount = 0;
    std::array<int, 4> components{};         // indexes into the frame's components; -1 for an unknown one
    int spectralStart = 0, spectralEnd = 0;  // Ss and Se: the coefficients it carries, 0 being DC
    int bitHigh = 0, bitLow = 0;             // Ah and Al: the bits it refines from, and down to
};

// What the walk found: the frame (its first one) and the scans in the order they come, up to
// kMaxListedJpegScans of them (a picture's scans past those are left to the decoder).
struct JpegLayout {
    bool frame = false;
    bool progressive = false;
    int64_t width = 0, height = 0;
    std::vector<int> componentIds;  // the frame's, in order
    std::vector<JpegScan> scans;
};

// libjpeg's own scripts write ten scans or fewer; a list of these many costs a few hundred
// kilobytes at most, whatever a file holds.
inline constexpr size_t kMaxListedJpegScans = 4096;

// Walks the markers of a JPEG (any bytes: a walk that cannot go on stops where it is). Bytes that
// are not a marker where one is due are skipped up to the next marker, as libjpeg skips them (it
// warns and reads on), so the walk sees every scan libjpeg decodes.
JpegLayout readJpegLayout(std::span<const uint8_t> bytes);

// A progressive picture builds each coefficient of each component in steps: a first scan gives its
// top bits (Ah 0), each later one the next bit (Ah the last scan's Al), and a component's detail
// (AC) comes after its first DC scan. libjpeg warns of a scan out of that sequence and decodes on,
// refining bits it never had (a picture of grey stripes, at the full cost of every scan). Null
// when the listed scans keep the sequence (or the picture is not progressive); otherwise the
// reason, for a refusal (a scan whose parameters libjpeg would refuse too, included: a scan left
// unread must be one it could read).
const char* jpegProgressionRefusal(const JpegLayout& layout);

// True when the bytes end inside the data of a scan that completes the picture (every component
// of a sequential picture has had its scan, every bit of every coefficient of a progressive one
// has come): a whole picture missing only its end marker (EOI), which libjpeg reads whole with a
// warning. Data missing inside that scan is still its decoder's to find.
bool jpegEndsInItsLastScan(const JpegLayout& layout, size_t size);

// The bytes of a progressive picture without its scans of detail (AC, Ss > 0) of the components
// for which `dcOnly` is true: those decoded at an eighth of their size show their blocks' DC
// alone, so those scans change no pixel there. Written to `out`, which holds at least
// bytes.size(); answers the length written.
size_t copyWithoutDetailScans(std::span<const uint8_t> bytes, const JpegLayout& layout,
                              std::span<const bool> dcOnly, uint8_t* out);

// An arithmetic-coded scan's data may end before its last blocks: the decoder supplies zeros by
// design, and an encoder leaves out the zeros that end its data, which is how a flat part of a
// picture (a black bottom third) costs nothing. So the end of the data says nothing; what does is
// whether the data is there at all. Each restart interval starts its statistics afresh and its
// first block's colour from nothing, so an encoder writes data for each; a scan with an interval
// of no data (a scan of nothing but restart markers, or none at all) holds no picture, only what
// zeros decode to at the declared size's full cost (an interval of zero bytes holds no more: the
// encoder writes zeros only before other data). A refinement scan may be empty. False when a
// scan of the file has such an interval; a file that cannot be walked is left to the decoder.
bool arithmeticScansHoldData(std::span<const uint8_t> bytes);

}  // namespace platform::graphics_detail
