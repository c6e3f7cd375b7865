// Data: an owned byte buffer passed by value (file contents, decoded images). Bytes come
// from and go back to malloc/free, so decoders can hand buffers over without a copy
// (fastSet/adoptBytes in, takeBuffer out). Not reference counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class Data {
  public:
    // The shared empty buffer; functions returning a Data by value return a copy of it on failure.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;
    ~Data();

    unsigned char* getBytes() const { return bytes_; }
    int64_t getSize() const { return size_; }

    // Replaces the contents with an own copy of size bytes; size <= 0 (or no bytes) leaves it empty.
    void copy(const unsigned char* bytes, int64_t size);
    // Adopts a malloc'ed buffer without copying. Bytes already held are freed first (unless
    // they are the very buffer being adopted).
    void fastSet(unsigned char* bytes, int64_t size);
    void adoptBytes(unsigned char* bytes, int64_t size) { fastSet(bytes, size); }
    // Hands the bytes to the caller (who frees them with free) and leaves the buffer empty.
    unsigned char* takeBuffer(int64_t* size = nullptr);
    void clear();
    // True when there are no bytes or the size is 0.
    bool isNull() const;

  private:
    unsigned char* bytes_ = nullptr;
    int64_t size_ = 0;
};

}  // namespace engine
