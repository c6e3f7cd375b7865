/*
 * Reads a binary document straight from its body bytes. load() copies or inflates the body once
 * and keeps three section offsets from the header; getRoot() and getChild() turn offsets into
 * nodes, and a node's type, value and name are looked up on demand. The signs of a node's two
 * indexes decide where its kind and name are found. Until load() succeeds, getRoot() returns
 * false.
 */
#include "engine/layouts/armature/ArmatureBinaryDocument.h"

#include <zlib.h>

#include <cstring>

#include "engine/core/Log.h"

namespace authoring {

namespace {

// A body larger than this is refused: no armature file comes near it, and a damaged header
// must not make us allocate gigabytes.
constexpr uint32_t kMaxBodySize = 64u * 1024u * 1024u;

// Reads four bytes, lowest first, whatever the machine's byte order: 10 02 00 00 (hex) gives
// 0x210, or 528. The caller has to make sure that offset + 4 lies within the buffer.
uint32_t headerU32(const uint8_t* bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    return value;
}

}  // namespace

bool ArmatureBinaryDocument::load(const uint8_t* bytes, size_t size) {
    // A second call keeps the first document and reports success without looking at its arguments.
    if (loaded_)
        return true;
    if (!bytes || size < kHeaderSize) {
        engine::engineLog("ArmatureBinaryDocument: %zu bytes are too few for a document", size);
        return false;
    }
    uint32_t bodySize = headerU32(bytes, 64);
    uint32_t compressedSize = headerU32(bytes, 68);
    // These offsets count from the start of the body, not of the file. They are stored unchecked;
    // the reads that use them test the final offset.
    attributeArea_ = headerU32(bytes, 76);
    nodeTable_ = headerU32(bytes, 80);
    stringPool_ = headerU32(bytes, 84);
    size_t stored = size - kHeaderSize;
    if (bodySize == 0 || bodySize > kMaxBodySize) {
        engine::engineLog("ArmatureBinaryDocument: body size %u refused", bodySize);
        return false;
    }
    body_.assign(bodySize, 0);
    if (compressedSize != 0) {
        if (compressedSize > stored) {
            engine::engineLog("ArmatureBinaryDocument: compressed body runs past the file");
            body_.clear();
            return false;
        }
        uLongf outLength = bodySize;
        int result = uncompress(body_.data(), &outLength, bytes + kHeaderSize, compressedSize);
        // outLength goes in as the room available and comes back as the bytes written, so a stream
        // that ends early is refused too.
        if (result != Z_OK || outLength != bodySize) {
            engine::engineLog("ArmatureBinaryDocument: body does not inflate (%d)", result);
            body_.clear();
            return false;
        }
    } else {
        if (bodySize > stored) {
            engine::engineLog("ArmatureBinaryDocument: body runs past the file");
            body_.clear();
            return false;
        }
        std::memcpy(body_.data(), bytes + kHeaderSize, bodySize);
    }
    loaded_ = true;
    return true;
}

bool ArmatureBinaryDocument::readU32(size_t offset, uint32_t& value) const {
    if (offset > body_.size() || body_.size() - offset < 4)
        return false;
    value = headerU32(body_.data(), offset);
    return true;
}

bool ArmatureBinaryDocument::readNode(size_t offset, ArmatureBinaryNode& node) const {
    if (offset > body_.size() || body_.size() - offset < 16)
        return false;
    const uint8_t* record = body_.data() + offset;
    // Going through int16_t makes the bytes FF FF read as -1; the type and name lookups depend on
    // that sign.
    node.objectIndex = static_cast<int16_t>(record[0] | (record[1] << 8));
    node.attributeIndex = static_cast<int16_t>(record[2] | (record[3] << 8));
    node.childCount = record[4];
    node.valueOffset = headerU32(record, 8);
    node.childOffset = headerU32(record, 12);
    node.recordOffset = offset;
    return true;
}

bool ArmatureBinaryDocument::getRoot(ArmatureBinaryNode& node) const {
    return loaded_ && readNode(nodeTable_, node);
}

bool ArmatureBinaryDocument::getChild(const ArmatureBinaryNode& node, int index,
                                      ArmatureBinaryNode& child) const {
    if (index < 0 || index >= node.childCount)
        return false;
    // Children lie side by side as 16-byte records: with the table at 1000 and a childOffset of
    // 48, child 2 is at 1000 + 48 + 32 = 1080.
    size_t offset = static_cast<size_t>(nodeTable_) + node.childOffset + static_cast<size_t>(index) * 16;
    return readNode(offset, child);
}

std::string_view ArmatureBinaryDocument::poolText(uint32_t offset) const {
    size_t start = static_cast<size_t>(stringPool_) + offset;
    if (start >= body_.size())
        return {};
    const auto* begin = reinterpret_cast<const char*>(body_.data() + start);
    size_t length = strnlen(begin, body_.size() - start);
    return std::string_view(begin, length);
}

// Finds a member's 8-byte attribute record in two steps: the 12-byte object record gives the list
// offset (object 2 keeps it at 2 * 12 + 8 = 32), then attributeIndex picks the entry. Both indexes
// must be non-negative, as getType() and getName() check first, because a negative one would wrap
// in the cast to size_t.
bool ArmatureBinaryDocument::attributeRecord(const ArmatureBinaryNode& node, uint8_t& kindChar,
                                             uint32_t& nameOffset) const {
    uint32_t listOffset = 0;
    if (!readU32(static_cast<size_t>(node.objectIndex) * 12 + 8, listOffset))
        return false;
    size_t record =
        static_cast<size_t>(attributeArea_) + listOffset + static_cast<size_t>(node.attributeIndex) * 8;
    if (record > body_.size() || body_.size() - record < 8)
        return false;
    kindChar = body_[record];
    nameOffset = headerU32(body_.data(), record + 4);
    return true;
}

int ArmatureBinaryDocument::getType(const ArmatureBinaryNode& node) const {
    int kind = kNull;
    if (node.objectIndex >= 0 && node.attributeIndex < 0) {
        kind = kObject;
    } else if (node.objectIndex < 0 && node.attributeIndex < 0) {
        kind = kArray;
    } else if (node.objectIndex < 0) {
        // For a plain value outside an object, the count byte carries the kind instead.
        kind = node.childCount;
    } else {
        // Kinds are letters counted from 'N': 'S' - 'N' is 5, kString. An unreadable record leaves
        // kNull, and a letter outside the enum's range is turned into kNull below.
        uint8_t kindChar = 'N';
        uint32_t nameOffset = 0;
        if (attributeRecord(node, kindChar, nameOffset))
            kind = kindChar - 'N';
    }
    if (kind == kFalse || kind == kTrue) {
        // The text settles either boolean kind: a leading '0' is false, anything else, even no
        // text, is true.
        const std::string_view text = poolText(node.valueOffset);
        kind = (!text.empty() && text[0] == '0') ? kFalse : kTrue;
    }
    if (kind < kNull || kind > kNumber)
        kind = kNull;
    return kind;
}

std::string_view ArmatureBinaryDocument::getValue(const ArmatureBinaryNode& node) const {
    const std::string_view text = poolText(node.valueOffset);
    // A string stored as the text "null" stands for an empty string.
    if (text == "null" && getType(node) == kString)
        return {};
    return text;
}

std::string_view ArmatureBinaryDocument::getName(const ArmatureBinaryNode& node) const {
    if (node.objectIndex >= 0 && node.attributeIndex >= 0) {
        uint8_t kindChar = 'N';
        uint32_t nameOffset = 0;
        return attributeRecord(node, kindChar, nameOffset) ? poolText(nameOffset) : std::string_view();
    }
    if (node.objectIndex >= 0) {
        // An object's own text wins as its name; the object record's name is used only when that
        // text is empty.
        const std::string_view text = poolText(node.valueOffset);
        if (!text.empty())
            return text;
        uint32_t nameOffset = 0;
        return readU32(static_cast<size_t>(node.objectIndex) * 12 + 4, nameOffset) ? poolText(nameOffset)
                                                                                   : std::string_view();
    }
    if (node.attributeIndex >= 0)
        return poolText(node.childOffset);
    return poolText(node.valueOffset);
}

}  // namespace authoring
