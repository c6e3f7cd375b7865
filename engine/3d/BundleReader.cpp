/*
 * Walks a cursor over a borrowed byte buffer, which init() must supply before anything can be
 * read. Strings, floats and matrices all go through the raw read(), which does the bounds check
 * and moves the position. A non-finite float sets a flag that stays up until the next init().
 */
#include "engine/3d/BundleReader.h"

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Mat4.h"

namespace engine {

BundleReader::~BundleReader() = default;

void BundleReader::init(const unsigned char* buffer, int64_t length) {
    buffer_ = buffer;
    length_ = length < 0 ? 0 : length;
    position_ = 0;
    nonFinite_ = false;
}

int64_t BundleReader::read(void* dst, int64_t size, int64_t count) {
    if (size <= 0 || count <= 0)
        return 0;
    // A size or count of zero or less has already returned, leaving dst untouched.
    const uint64_t wanted = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
    const uint64_t left = static_cast<uint64_t>(remaining());
    if (!buffer_ || left == 0) {
        std::memset(dst, 0, wanted);
        return 0;
    }
    if (left >= wanted) {
        std::memcpy(dst, buffer_ + position_, wanted);
        position_ += static_cast<int64_t>(wanted);
        return count;
    }
    // Short: copy what is there and zero the rest, so no caller sees bytes from an earlier read.
    std::memcpy(dst, buffer_ + position_, left);
    std::memset(static_cast<unsigned char*>(dst) + left, 0, wanted - left);
    position_ += static_cast<int64_t>(left);
    // With 10 bytes left and three 4-byte items wanted, all 10 are consumed but the result is 2,
    // as a partly filled item does not count.
    return static_cast<int64_t>(left / static_cast<uint64_t>(size));
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (!buffer_)
        return false;
    switch (origin) {
        case 0:
            position_ = offset;
            break;
        case 1:
            position_ += offset;
            break;
        case 2:
            position_ = length_ + offset;
            break;
        default:
            return false;
    }
    if (position_ < 0)
        position_ = length_;  // before the start reads nothing, like past the end
    return true;
}

bool BundleReader::hasRoomFor(uint64_t count, uint64_t itemSize) const {
    const uint64_t left = static_cast<uint64_t>(remaining());
    // Dividing avoids the overflow that count * itemSize could hit with a huge count from the
    // file.
    return itemSize == 0 || count <= left / itemSize;
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (!read(&length))
        return std::string();
    // Checked before the string is allocated, so a corrupt length cannot demand gigabytes.
    if (length == 0 || !hasRoomFor(length, 1))
        return std::string();
    std::string text(length, '\0');
    if (read(text.data(), 1, length) != length)
        return std::string();
    return text;
}

bool BundleReader::readFloats(float* dst, int64_t count) {
    // Taken before read() moves the position, for the log line.
    const int64_t start = position_;
    const bool whole = read(dst, 4, count) == count;
    bool finite = true;
    for (int64_t i = 0; i < count; ++i) {
        if (!std::isfinite(dst[i])) {
            dst[i] = 0.0f;
            finite = false;
        }
    }
    if (!finite && !nonFinite_) {
        nonFinite_ = true;
        engineLog("Bundle3D: a number near byte %lld of the model is not finite; model refused",
                  static_cast<long long>(start));
    }
    // A short read alone returns false without setting the flag, since its zero-filled tail is
    // finite.
    return whole && finite;
}

bool BundleReader::readMatrix(float* matrix) {
    return readFloats(matrix, 16);
}

bool BundleReader::readMatrix(Mat4* matrix) {
    return readMatrix(matrix->m);
}

}  // namespace engine
