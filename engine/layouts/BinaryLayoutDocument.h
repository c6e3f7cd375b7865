// The older binary layout document: a header, then a (maybe zlib-deflated) body holding an
// object-description table, attribute descriptions, a table of 16-byte value records and a string
// pool. Every offset comes from the file, so each is checked against the inflated body before it
// is followed: a bad offset reads as an empty text or no children, never outside the body.
// Names and values point into the body the document owns; the file buffer is only read by load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace authoring {

class BinaryLayoutDocument;

// One 16-byte record of the node table. Records can sit at any byte offset, so fields are read
// with memcpy, never through typed pointers.
class BinaryLayoutNode {
  public:
    static constexpr size_t kRecordSize = 16;

    // Kind numbers, the JSON kinds.
    enum Kind : int { kNull = 0, kFalse = 1, kTrue = 2, kObject = 3, kArray = 4, kString = 5, kNumber = 6 };

    int getType(const BinaryLayoutDocument* document) const;
    // The value text ("" when its offset is outside the string pool). A string node whose text is
    // "null" reads as empty text from then on.
    const char* getValue(BinaryLayoutDocument* document) const;
    const char* getName(BinaryLayoutDocument* document) const;
    // The child count; 0 for a key-value leaf (whose count byte holds its kind).
    int getChildNum() const;
    // The first child record, or null when the children do not lie inside the node table.
    const BinaryLayoutNode* getChildArray(const BinaryLayoutDocument* document) const;
    // Child `index` (< getChildNum) or null.
    const BinaryLayoutNode* child(const BinaryLayoutDocument* document, int index) const;

    int16_t objectIndex() const;
    int16_t attributeIndex() const;

  private:
    uint32_t word(size_t offset) const;
    unsigned char bytes_[kRecordSize];
};

class BinaryLayoutDocument {
  public:
    // Offsets in the file header.
    static constexpr size_t kHeaderSize = 88;
    // Bodies beyond this are refused rather than allocated.
    static constexpr uint32_t kMaxBodySize = 64u << 20;

    BinaryLayoutDocument() = default;
    ~BinaryLayoutDocument();
    BinaryLayoutDocument(const BinaryLayoutDocument&) = delete;
    BinaryLayoutDocument& operator=(const BinaryLayoutDocument&) = delete;

    // Reads the file once: true when the document has its body (also when it had one already).
    // False, leaving the document empty, when the header or body is truncated, the body does not
    // inflate to its stated size, or the node table holds no root record.
    [[nodiscard]] bool load(const uint8_t* fileBuffer, size_t size);
    bool isLoaded() const { return body_ != nullptr; }

    // The root value (first record of the node table), or null before a successful load.
    const BinaryLayoutNode* root() const;

    // Bounds-checked views of the body, for the records.
    const char* stringAt(uint32_t poolOffset) const;  // "" when outside the pool
    char* mutableStringAt(uint32_t poolOffset);       // null when outside the pool
    const BinaryLayoutNode* nodeAt(uint64_t tableOffset, size_t count) const;
    // The kind character of an object's attribute minus 'N', or -1 when out of range.
    int attributeKind(int objectIndex, int attributeIndex) const;
    const char* attributeName(int objectIndex, int attributeIndex) const;
    const char* objectName(int objectIndex) const;

  private:
    const unsigned char* objectRecord(int objectIndex) const;
    const unsigned char* attributeRecord(int objectIndex, int attributeIndex) const;

    std::unique_ptr<unsigned char[]> body_;  // inflated body plus one zero byte, so texts end
    uint32_t bodySize_ = 0;
    uint32_t attributeOffset_ = 0;
    uint32_t nodeTableOffset_ = 0;
    uint32_t stringPoolOffset_ = 0;
};

}  // namespace authoring
