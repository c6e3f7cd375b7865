/*
 * Reads a packed tree of named values in place: nothing is copied out of the body, so the nodes
 * and texts handed out last as long as the document. load has to succeed first; it checks the
 * header, inflates or copies the body and keeps the table offsets. From root, callers step down
 * with child, while each node passes its stored indices and offsets back to the document, which
 * turns them into pointers or a harmless fallback. The nodes are the raw records themselves, so
 * they hold no link to their document and need the same one passed to each call.
 */
#include "engine/layouts/BinaryLayoutDocument.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace authoring {

namespace {

// Builds the value from the last byte down, so the file's little-endian order holds on any host
// and at any alignment: 10 01 00 00 (hex) gives 0x110, 272.
uint32_t readWord(const unsigned char* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The sign matters: FF FF reads as -1, and a negative index is how a record says it has no object
// or no attribute.
int16_t readHalf(const unsigned char* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

// Kinds outside the JSON kinds read as null, so callers only ever see 0..6.
int knownKind(int kind) {
    return kind >= BinaryLayoutNode::kNull && kind <= BinaryLayoutNode::kNumber ? kind
                                                                                : BinaryLayoutNode::kNull;
}

// In an object record the word at 4 is the name's pool offset and the word at 8 the start of its
// attributes; in an attribute record byte 0 is the kind character and the word at 4 the name's
// pool offset.
constexpr size_t kObjectRecordSize = 12;
constexpr size_t kAttributeRecordSize = 8;

}  // namespace

// --- BinaryLayoutNode -------------------------------------------------------------------------

int16_t BinaryLayoutNode::objectIndex() const {
    return readHalf(bytes_);
}
int16_t BinaryLayoutNode::attributeIndex() const {
    return readHalf(bytes_ + 2);
}
uint32_t BinaryLayoutNode::word(size_t offset) const {
    return readWord(bytes_ + offset);
}

// The signs of the two indices pick the source of the kind: only an object index means an object,
// neither an array, only an attribute index a leaf with its kind in byte 4, and both a kind looked
// up in the attribute record.
int BinaryLayoutNode::getType(const BinaryLayoutDocument* document) const {
    int object = objectIndex();
    int attribute = attributeIndex();
    int kind;
    if (object >= 0 && attribute < 0) {
        kind = kObject;
    } else if (object < 0 && attribute < 0) {
        kind = kArray;
    } else if (object < 0) {
        kind = knownKind(bytes_[4]);
    } else {
        kind = knownKind(document->attributeKind(object, attribute));
    }
    if (kind == kFalse || kind == kTrue) {
        // Booleans are decided by their text: a leading '0' is false, anything else true.
        const char* text = document->stringAt(word(8));
        kind = text[0] == '0' ? kFalse : kTrue;
    }
    return kind;
}

const char* BinaryLayoutNode::getValue(BinaryLayoutDocument* document) const {
    char* text = document->mutableStringAt(word(8));
    if (text == nullptr) {
        return "";
    }
    // The text is compared first, so the kind is looked up only for a text that reads "null"; a
    // number or null node keeps its text. The write goes into the body, so any record with the
    // same text offset sees it too.
    if (std::strcmp(text, "null") == 0 && getType(document) == kString) {
        text[0] = '\0';  // a string "null" is the empty text, now and on later reads
    }
    return text;
}

const char* BinaryLayoutNode::getName(BinaryLayoutDocument* document) const {
    int object = objectIndex();
    int attribute = attributeIndex();
    if (object >= 0 && attribute >= 0) {
        return document->attributeName(object, attribute);
    }
    // An object's own value text takes precedence over the name in its description record.
    if (object >= 0) {
        const char* value = getValue(document);
        return value[0] != '\0' ? value : document->objectName(object);
    }
    if (attribute >= 0) {
        return document->stringAt(word(12));
    }
    return getValue(document);
}

int BinaryLayoutNode::getChildNum() const {
    if (objectIndex() < 0 && attributeIndex() >= 0) {
        return 0;  // a key-value leaf: byte 4 is its kind, bytes 12-15 its key
    }
    return bytes_[4];
}

const BinaryLayoutNode* BinaryLayoutNode::getChildArray(const BinaryLayoutDocument* document) const {
    int count = getChildNum();
    if (count == 0) {
        return nullptr;
    }
    // The offset counts from the start of the node table. The whole run of children is checked
    // here at once, which is what lets child step to any index below the count without another
    // check.
    return document->nodeAt(word(12), static_cast<size_t>(count));
}

const BinaryLayoutNode* BinaryLayoutNode::child(const BinaryLayoutDocument* document, int index) const {
    if (index < 0 || index >= getChildNum()) {
        return nullptr;
    }
    const BinaryLayoutNode* first = getChildArray(document);
    return first ? first + index : nullptr;
}

// --- BinaryLayoutDocument ---------------------------------------------------------------------

BinaryLayoutDocument::~BinaryLayoutDocument() = default;

bool BinaryLayoutDocument::load(const uint8_t* fileBuffer, size_t size) {
    if (body_) {
        return true;
    }
    if (fileBuffer == nullptr || size < kHeaderSize) {
        return false;
    }
    uint32_t bodySize = readWord(fileBuffer + 64);
    uint32_t compressedSize = readWord(fileBuffer + 68);
    uint32_t attributeOffset = readWord(fileBuffer + 76);
    uint32_t nodeTableOffset = readWord(fileBuffer + 80);
    uint32_t stringPoolOffset = readWord(fileBuffer + 84);
    size_t stored = size - kHeaderSize;
    // The sum is taken in 64 bits: in 32, an offset of 0xFFFFFFF8 plus 16 would wrap to 8 and
    // pass. The attribute and string offsets are not checked here but at each use.
    if (bodySize > kMaxBodySize ||
        static_cast<uint64_t>(nodeTableOffset) + BinaryLayoutNode::kRecordSize > bodySize) {
        return false;
    }
    std::unique_ptr<unsigned char[]> body(
        new (std::nothrow) unsigned char[static_cast<size_t>(bodySize) + 1]);
    if (!body) {
        return false;
    }
    // A compressed size of zero marks a body stored as it is.
    if (compressedSize != 0) {
        if (compressedSize > stored) {
            return false;
        }
        // Goes in as the room available and comes back as the bytes written. A stream that ends
        // early still returns Z_OK, so the count is compared as well.
        uLongf produced = bodySize;
        if (uncompress(body.get(), &produced, fileBuffer + kHeaderSize, compressedSize) != Z_OK ||
            produced != bodySize) {
            return false;
        }
    } else {
        if (bodySize > stored) {
            return false;
        }
        std::memcpy(body.get(), fileBuffer + kHeaderSize, bodySize);
    }
    body[bodySize] = 0;
    // The members are set only after every check has passed, so a failed load leaves the document
    // empty and it can be tried again.
    body_ = std::move(body);
    bodySize_ = bodySize;
    attributeOffset_ = attributeOffset;
    nodeTableOffset_ = nodeTableOffset;
    stringPoolOffset_ = stringPoolOffset;
    return true;
}

const BinaryLayoutNode* BinaryLayoutDocument::root() const {
    return body_ ? nodeAt(0, 1) : nullptr;
}

const char* BinaryLayoutDocument::stringAt(uint32_t poolOffset) const {
    uint64_t at = static_cast<uint64_t>(stringPoolOffset_) + poolOffset;
    if (!body_ || at >= bodySize_) {
        return "";
    }
    return reinterpret_cast<const char*>(body_.get() + at);  // ends by the zero byte after the body
}

// Gives null where stringAt gives "", because the caller may write through the result and a
// literal must not be written to.
char* BinaryLayoutDocument::mutableStringAt(uint32_t poolOffset) {
    uint64_t at = static_cast<uint64_t>(stringPoolOffset_) + poolOffset;
    if (!body_ || at >= bodySize_) {
        return nullptr;
    }
    return reinterpret_cast<char*>(body_.get() + at);
}

const BinaryLayoutNode* BinaryLayoutDocument::nodeAt(uint64_t tableOffset, size_t count) const {
    uint64_t start = static_cast<uint64_t>(nodeTableOffset_) + tableOffset;
    // Dividing the room left avoids multiplying the count: with a body of 100 bytes and a start of
    // 40, 60 / 16 leaves room for 3 records, so 4 are refused. The start is tested first, or the
    // subtraction would wrap.
    if (!body_ || start > bodySize_ || count > (bodySize_ - start) / BinaryLayoutNode::kRecordSize) {
        return nullptr;
    }
    static_assert(sizeof(BinaryLayoutNode) == BinaryLayoutNode::kRecordSize &&
                  alignof(BinaryLayoutNode) == 1);
    return reinterpret_cast<const BinaryLayoutNode*>(body_.get() + start);
}

// The object table begins at the body's first byte: object 2 starts at 24 and needs a body of at
// least 36 bytes.
const unsigned char* BinaryLayoutDocument::objectRecord(int objectIndex) const {
    uint64_t at = static_cast<uint64_t>(objectIndex) * kObjectRecordSize;
    if (!body_ || objectIndex < 0 || at + kObjectRecordSize > bodySize_) {
        return nullptr;
    }
    return body_.get() + at;
}

const unsigned char* BinaryLayoutDocument::attributeRecord(int objectIndex, int attributeIndex) const {
    const unsigned char* object = objectRecord(objectIndex);
    if (object == nullptr || attributeIndex < 0) {
        return nullptr;
    }
    // Three parts add up: the attribute table's start, the object's own offset into it and the
    // index times 8. With 240, 16 and index 3 the record starts at 280.
    uint64_t at = static_cast<uint64_t>(attributeOffset_) + readWord(object + 8) +
                  static_cast<uint64_t>(attributeIndex) * kAttributeRecordSize;
    if (at + kAttributeRecordSize > bodySize_) {
        return nullptr;
    }
    return body_.get() + at;
}

int BinaryLayoutDocument::attributeKind(int objectIndex, int attributeIndex) const {
    const unsigned char* record = attributeRecord(objectIndex, attributeIndex);
    // 'N' gives 0 (null) and 'S' gives 5 (string). Other characters can fall outside 0 to 6, and
    // getType turns those, like the -1, into null.
    return record ? static_cast<int>(record[0]) - 'N' : -1;
}

const char* BinaryLayoutDocument::attributeName(int objectIndex, int attributeIndex) const {
    const unsigned char* record = attributeRecord(objectIndex, attributeIndex);
    return record ? stringAt(readWord(record + 4)) : "";
}

const char* BinaryLayoutDocument::objectName(int objectIndex) const {
    const unsigned char* record = objectRecord(objectIndex);
    return record ? stringAt(readWord(record + 4)) : "";
}

}  // namespace authoring
