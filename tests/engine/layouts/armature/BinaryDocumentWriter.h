// Builds older binary layout documents for tests: a tree of keyed values written as the format
// stores it (objects and arrays keep their key as value text, plain values carry their kind and
// a key text). The body is stored uncompressed, or zlib-compressed when asked; equal texts share
// one place in the pool when asked (the format allows it: records name texts by offset).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct BinaryValue {
    enum Kind { Null = 0, False = 1, True = 2, Object = 3, Array = 4, String = 5, Number = 6 };
    std::string key;
    Kind kind = Null;
    std::string text;
    std::vector<BinaryValue> children;

    static BinaryValue object(std::string key, std::vector<BinaryValue> members) {
        return {std::move(key), Object, "", std::move(members)};
    }
    static BinaryValue array(std::string key, std::vector<BinaryValue> elements) {
        return {std::move(key), Array, "", std::move(elements)};
    }
    static BinaryValue string(std::string key, std::string text) {
        return {std::move(key), String, std::move(text), {}};
    }
    static BinaryValue number(std::string key, std::string text) {
        return {std::move(key), Number, std::move(text), {}};
    }
};

inline std::vector<uint8_t> writeBinaryDocument(const BinaryValue& root, bool compress = false,
                                                bool shareTexts = false) {
    std::string pool(1, '\0');  // offset 0 is the empty text
    std::map<std::string, uint32_t> written;
    auto text = [&pool, &written, shareTexts](const std::string& value) {
        if (value.empty())
            return uint32_t{0};
        if (auto found = written.find(value); shareTexts && found != written.end())
            return found->second;
        auto offset = static_cast<uint32_t>(pool.size());
        written.emplace(value, offset);
        pool += value;
        pool += '\0';
        return offset;
    };
    auto put32 = [](std::vector<uint8_t>& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };

    // Node records breadth first, so each node's children are consecutive.
    std::vector<uint8_t> nodes;
    std::vector<std::pair<const BinaryValue*, size_t>> queue{{&root, 0}};
    nodes.resize(16);
    for (size_t i = 0; i < queue.size(); ++i) {
        const BinaryValue& value = *queue[i].first;
        size_t at = queue[i].second;
        int16_t objectIndex = value.kind == BinaryValue::Object ? 0 : -1;
        int16_t attributeIndex =
            (value.kind == BinaryValue::Object || value.kind == BinaryValue::Array) ? -1 : 0;
        nodes[at] = static_cast<uint8_t>(objectIndex & 0xff);
        nodes[at + 1] = static_cast<uint8_t>((objectIndex >> 8) & 0xff);
        nodes[at + 2] = static_cast<uint8_t>(attributeIndex & 0xff);
        nodes[at + 3] = static_cast<uint8_t>((attributeIndex >> 8) & 0xff);
        if (attributeIndex >= 0) {
            nodes[at + 4] = static_cast<uint8_t>(value.kind);
            put32(nodes, at + 8, text(value.text));
            put32(nodes, at + 12, text(value.key));
        } else {
            nodes[at + 4] = static_cast<uint8_t>(value.children.size());
            put32(nodes, at + 8, text(value.key));
            put32(nodes, at + 12, static_cast<uint32_t>(nodes.size()));
            for (const BinaryValue& child : value.children) {
                queue.emplace_back(&child, nodes.size());
                nodes.resize(nodes.size() + 16);
            }
        }
    }

    // Body: one object description (empty name, attribute list 0), one attribute record, nodes, pool.
    std::vector<uint8_t> body(12 + 8, 0);
    body[12] = 'N';
    const uint32_t attributeArea = 12;
    const auto nodeTable = static_cast<uint32_t>(body.size());
    body.insert(body.end(), nodes.begin(), nodes.end());
    const auto stringPool = static_cast<uint32_t>(body.size());
    body.insert(body.end(), pool.begin(), pool.end());

    std::vector<uint8_t> stored = body;
    uint32_t compressedSize = 0;
    if (compress) {
        uLongf length = compressBound(static_cast<uLong>(body.size()));
        stored.assign(length, 0);
        compress2(stored.data(), &length, body.data(), static_cast<uLong>(body.size()), 9);
        stored.resize(length);
        compressedSize = static_cast<uint32_t>(length);
    }
    std::vector<uint8_t> file(88, 0);
    put32(file, 64, static_cast<uint32_t>(body.size()));
    put32(file, 68, compressedSize);
    put32(file, 76, attributeArea);
    put32(file, 80, nodeTable);
    put32(file, 84, stringPool);
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

}  // namespace test
