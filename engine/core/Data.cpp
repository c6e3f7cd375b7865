/*
 * Manages one malloc'ed byte buffer with a single owner. Copies go through copy, which duplicates
 * the bytes, while moves and takeBuffer pass the pointer on and leave the source empty. A failed
 * allocation leaves the object empty instead of throwing, so isNull is how a caller notices it.
 */
#include "engine/core/Data.h"

#include <cstdlib>
#include <cstring>

namespace engine {

const Data Data::Null;

Data::Data(const Data& other) {
    copy(other.bytes_, other.size_);
}

Data::Data(Data&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
    other.bytes_ = nullptr;
    other.size_ = 0;
}

Data& Data::operator=(const Data& other) {
    // copy frees the held bytes before it reads the source, so assigning an object to itself would
    // read freed memory without this test.
    if (this != &other)
        copy(other.bytes_, other.size_);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = other.bytes_;
        size_ = other.size_;
        other.bytes_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

Data::~Data() {
    clear();
}

void Data::copy(const unsigned char* bytes, int64_t size) {
    clear();
    if (size <= 0 || !bytes)
        return;
    bytes_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!bytes_)
        return;
    std::memcpy(bytes_, bytes, static_cast<size_t>(size));
    size_ = size;
}

void Data::fastSet(unsigned char* bytes, int64_t size) {
    // Adopting over held bytes would leak them; free them unless it is the same buffer.
    if (bytes_ && bytes_ != bytes)
        std::free(bytes_);
    bytes_ = bytes;
    size_ = size;
}

unsigned char* Data::takeBuffer(int64_t* size) {
    unsigned char* bytes = bytes_;
    if (size)
        *size = size_;
    bytes_ = nullptr;
    size_ = 0;
    return bytes;
}

void Data::clear() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
}

bool Data::isNull() const {
    return bytes_ == nullptr || size_ == 0;
}

}  // namespace engine
