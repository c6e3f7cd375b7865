// BundleReader: a bounds-checked cursor over the bytes of a binary model file. It never owns the
// bytes. Every read either fills its destination completely or zero-fills what it could not
// fill, so a cut-off file never leaves stale values behind.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Mat4;

class BundleReader : public Ref {
  public:
    BundleReader() = default;
    ~BundleReader() override;

    // The caller keeps the buffer alive while the reader is used.
    void init(const unsigned char* buffer, int64_t length);

    // Copies up to count items of size bytes. Returns the number of whole items read; the part of
    // the destination past them is zeroed, and the position moves past whatever bytes were there.
    int64_t read(void* dst, int64_t size, int64_t count);
    // origin 0: from the start, 1: from the position, 2: from the end. The position may pass the
    // end; reads there return 0.
    bool seek(int64_t offset, int origin);
    int64_t tell() const { return position_; }
    int64_t remaining() const { return position_ < length_ ? length_ - position_ : 0; }
    // True when count items of itemSize bytes are still left: checked before allocating room for a
    // count read from the file.
    bool hasRoomFor(uint64_t count, uint64_t itemSize) const;

    // Reads one little-endian value; false (and value zero) when it is not all there.
    template <typename T>
    bool read(T* value) {
        return read(value, sizeof(T), 1) == 1;
    }

    // A u32 length then that many bytes; empty when the length is missing, zero or larger than
    // what is left (the length bytes stay consumed).
    std::string readString();
    // count floats; true when all were there and all are finite. A value that is not finite
    // (NaN or an infinity) is read as 0, marks the reader (sawNonFinite) and logs one line for
    // the file, so the caller refuses what it was reading.
    bool readFloats(float* dst, int64_t count);
    // 16 floats in storage order, as readFloats.
    bool readMatrix(float* matrix);
    bool readMatrix(Mat4* matrix);
    // True once a float read since init() was not finite.
    bool sawNonFinite() const { return nonFinite_; }

  private:
    int64_t position_ = 0;
    int64_t length_ = 0;
    const unsigned char* buffer_ = nullptr;  // not owned
    bool nonFinite_ = false;
};

}  // namespace engine
