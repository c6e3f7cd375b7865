// Builds older binary layout documents byte by byte for tests and fuzz seeds: object
// descriptions with their attribute lists, the node table laid out so each node's children are
// consecutive records, and a string pool; optionally deflated. No writer of the format exists
// elsewhere, so this is the reference the tests read against.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace authoring::testing {

class BinaryDocumentBuilder {
  public:
    struct Node {
        int16_t object = -1;
        int16_t attribute = -1;
        int kind = 0;  // for key-value leaves (no object, with attribute): stored in byte 4
        std::string value;
        std::string key;  // for key-value leaves
        std::vector<Node> children;
        char kindChar = 'N';  // the attribute's kind when the node is an object member
    };

    // A scalar value; kinds as in the document (0 null .. 6 number).
    static Node scalar(int kind, std::string text) {
        Node node;
        node.kind = kind;
        node.kindChar = static_cast<char>('N' + kind);
        node.value = std::move(text);
        return node;
    }
    static Node text(std::string value) { return scalar(5, std::move(value)); }
    static Node number(std::string value) { return scalar(6, std::move(value)); }
    static Node boolean(std::string value) { return scalar(2, std::move(value)); }

    // An object: one object description named `name`, its members as attributes in order.
    Node object(const std::string& name, std::vector<std::pair<std::string, Node>> members,
                std::string value = "") {
        int index = static_cast<int>(objects_.size());
        objects_.push_back({name, {}});
        Node node;
        node.object = static_cast<int16_t>(index);
        node.value = std::move(value);
        node.kindChar = 'Q';
        for (size_t i = 0; i < members.size(); ++i) {
            Node member = std::move(members[i].second);
            objects_[index].attributes.push_back({member.kindChar, members[i].first});
            member.object = static_cast<int16_t>(index);
            member.attribute = static_cast<int16_t>(i);
            node.children.push_back(std::move(member));
        }
        return node;
    }

    static Node array(std::vector<Node> elements) {
        Node node;
        node.kindChar = 'R';
        node.children = std::move(elements);
        return node;
    }

    // A key-value leaf (no object index): its kind and key are in the record itself.
    static Node keyValue(std::string key, int kind, std::string text) {
        Node node = scalar(kind, std::move(text));
        node.attribute = 0;
        node.key = std::move(key);
        return node;
    }

    // The whole file with `root` as the first node record.
    std::vector<uint8_t> build(const Node& root, bool compress = false) {
        pool_.clear();
        records_.assign(1, Record{});
        place(root, 0);
        std::vector<uint8_t> body;
        for (const auto& object : objects_) {
            (void)object;
            put(body, 0);
            put(body, 0);  // name and attribute offsets are patched below
            put(body, 0);
        }
        size_t attributesAt = body.size();
        for (size_t i = 0; i < objects_.size(); ++i) {
            patch(body, i * 12 + 4, intern(objects_[i].name));
            patch(body, i * 12 + 8, static_cast<uint32_t>(body.size() - attributesAt));
            for (const auto& [kindChar, name] : objects_[i].attributes) {
                body.push_back(static_cast<uint8_t>(kindChar));
                body.insert(body.end(), 3, 0);
                put(body, intern(name));
            }
        }
        size_t nodesAt = body.size();
        for (const auto& record : records_) {
            body.insert(body.end(), record.begin(), record.end());
        }
        size_t poolAt = body.size();
        body.insert(body.end(), pool_.begin(), pool_.end());

        std::vector<uint8_t> stored = body;
        if (compress) {
            uLongf length = compressBound(static_cast<uLong>(body.size()));
            stored.resize(length);
            compress2(stored.data(), &length, body.data(), static_cast<uLong>(body.size()), 9);
            stored.resize(length);
        }
        std::vector<uint8_t> file(64, 0);
        put(file, static_cast<uint32_t>(body.size()));
        put(file, compress ? static_cast<uint32_t>(stored.size()) : 0u);
        put(file, 0);
        put(file, static_cast<uint32_t>(attributesAt));
        put(file, static_cast<uint32_t>(nodesAt));
        put(file, static_cast<uint32_t>(poolAt));
        file.insert(file.end(), stored.begin(), stored.end());
        return file;
    }

    static void put(std::vector<uint8_t>& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    static void patch(std::vector<uint8_t>& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

  private:
    using Record = std::vector<uint8_t>;
    struct Object {
        std::string name;
        std::vector<std::pair<char, std::string>> attributes;
    };

    uint32_t intern(const std::string& text) {
        auto at = static_cast<uint32_t>(pool_.size());
        pool_.insert(pool_.end(), text.begin(), text.end());
        pool_.push_back(0);
        return at;
    }

    void place(const Node& node, size_t index) {
        Record record;
        record.push_back(static_cast<uint8_t>(node.object));
        record.push_back(static_cast<uint8_t>(static_cast<uint16_t>(node.object) >> 8));
        record.push_back(static_cast<uint8_t>(node.attribute));
        record.push_back(static_cast<uint8_t>(static_cast<uint16_t>(node.attribute) >> 8));
        bool leaf = node.object < 0 && node.attribute >= 0;
        record.push_back(static_cast<uint8_t>(leaf ? node.kind : node.children.size()));
        record.insert(record.end(), 3, 0);
        put(record, intern(node.value));
        size_t first = records_.size();
        put(record, leaf ? intern(node.key) : static_cast<uint32_t>(first * 16));
        records_[index] = record;
        if (!leaf && !node.children.empty()) {
            records_.resize(first + node.children.size());
            for (size_t i = 0; i < node.children.size(); ++i) {
                place(node.children[i], first + i);
            }
        }
    }

    std::vector<Object> objects_;
    std::vector<uint8_t> pool_;
    std::vector<Record> records_;
};

}  // namespace authoring::testing
