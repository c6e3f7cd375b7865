// The small byte codes of the keyed archive and of the saved game's packed lists: LEB128 varints
// (signed ones zigzagged) and 8-byte little-endian words, written onto a byte string or vector, and
// read back by a cursor that answers false rather than read past its end or take a varint of more
// than 64 bits. Both formats are on disk: a change here changes saved files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// `Out` is a std::string or a std::vector<uint8_t> (anything with push_back of its byte type).
template <class Out>
void appendVarint(Out& out, uint64_t v) {
    using Byte = typename Out::value_type;
    while (v >= 0x80) {
        out.push_back(static_cast<Byte>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<Byte>(v));
}

template <class Out>
void appendZigzag(Out& out, int64_t v) {
    appendVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

template <class Out>
void appendFixed64(Out& out, uint64_t v) {
    using Byte = typename Out::value_type;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<Byte>((v >> (8 * i)) & 0xff));
}

// Reads forward over bytes the caller keeps. Each read answers whether it had the bytes; one that
// fails may have moved the cursor, so a reader stops at its first failure.
class ByteReader {
  public:
    ByteReader(const uint8_t* bytes, size_t size) : p_(bytes), end_(bytes + size) {}

    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    bool atEnd() const { return p_ == end_; }
    void skip(size_t n) { p_ += n < remaining() ? n : remaining(); }

    bool byte(uint8_t& out) {
        if (p_ == end_)
            return false;
        out = *p_++;
        return true;
    }

    bool varint(uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!byte(b) || (shift == 63 && (b & 0x7e)))  // more than 64 bits
                return false;
            out |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool zigzag(int64_t& out) {
        uint64_t z;
        if (!varint(z))
            return false;
        out = static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
        return true;
    }

    bool fixed64(uint64_t& out) {
        if (remaining() < 8)
            return false;
        out = 0;
        for (int i = 0; i < 8; ++i)
            out |= static_cast<uint64_t>(p_[i]) << (8 * i);
        p_ += 8;
        return true;
    }

    // The next `n` bytes, through `out`, when there are so many.
    bool take(size_t n, const uint8_t*& out) {
        if (n > remaining())
            return false;
        out = p_;
        p_ += n;
        return true;
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace platform
