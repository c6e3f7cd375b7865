// The older binary layout document: a tree of keyed values (null, booleans, objects, arrays,
// strings, numbers; every value kept as text) behind an 88-byte header, the body optionally
// zlib-compressed. Every record and string read is bounds-checked against the body, so a
// damaged file reads as missing values, never outside the buffer. Texts are views into the body
// (valid while the document lives): records may share one text, so a copy is the reader's to
// charge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

struct ArmatureBinaryNode {
    int16_t objectIndex = -1;
    int16_t attributeIndex = -1;
    uint8_t childCount = 0;
    uint32_t valueOffset = 0;
    uint32_t childOffset = 0;  // children's record offset, or the key text of a plain value
    size_t recordOffset = 0;   // where this record lies in the body (tells records apart)
};

class ArmatureBinaryDocument {
  public:
    enum Kind { kNull = 0, kFalse = 1, kTrue = 2, kObject = 3, kArray = 4, kString = 5, kNumber = 6 };
    static constexpr size_t kHeaderSize = 88;

    // Takes a copy of the body; false (with a log line) when the header or body is damaged.
    [[nodiscard]] bool load(const uint8_t* bytes, size_t size);
    bool isLoaded() const { return loaded_; }
    // The bytes of the loaded body (inflated).
    size_t bodySize() const { return body_.size(); }

    // The first record of the node table; false when there is none.
    bool getRoot(ArmatureBinaryNode& node) const;
    int getType(const ArmatureBinaryNode& node) const;
    std::string_view getValue(const ArmatureBinaryNode& node) const;
    std::string_view getName(const ArmatureBinaryNode& node) const;
    int getChildNum(const ArmatureBinaryNode& node) const { return node.childCount; }
    // The child record at the index; false when it lies outside the node table.
    bool getChild(const ArmatureBinaryNode& node, int index, ArmatureBinaryNode& child) const;

  private:
    bool readU32(size_t offset, uint32_t& value) const;
    bool readNode(size_t offset, ArmatureBinaryNode& node) const;
    std::string_view poolText(uint32_t offset) const;
    bool attributeRecord(const ArmatureBinaryNode& node, uint8_t& kindChar, uint32_t& nameOffset) const;

    bool loaded_ = false;
    std::vector<uint8_t> body_;
    uint32_t attributeArea_ = 0;
    uint32_t nodeTable_ = 0;
    uint32_t stringPool_ = 0;
};

}  // namespace authoring
