#include "platform/foundation/Archive.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/foundation/Assert.h"

// Layout (all integers are LEB128 varints unless noted; signed ones zigzag-encoded):
//   "VLMA" version:u8 objectCount { className keyCount { key node } } rootNode
// node: tag:u8 then  0 null | 1 false | 2 true | 3 int | 4 real (8 bytes LE) | 5 string (len bytes)
//       | 6 data (len bytes) | 7 date (8 bytes LE) | 8 array (count nodes) | 9 dict (count {key node},
//       keys strictly ascending) | 10 object reference (index)
// Objects are numbered in the order they are first written; the root of an object archive is object 0.

namespace platform {

namespace {

constexpr char kMagic[4] = {'V', 'L', 'M', 'A'};
constexpr int kMaxDepth = 64;
// Objects decode recursively; a crafted chain of references must not exhaust the stack.
constexpr int kMaxObjectDepth = 200;

enum Tag : uint8_t {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kInt = 3,
    kReal = 4,
    kString = 5,
    kData = 6,
    kDate = 7,
    kArray = 8,
    kDict = 9,
    kRef = 10,
};

void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

void putSigned(std::string& out, int64_t v) {
    putVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

void putString(std::string& out, std::string_view s) {
    putVarint(out, s.size());
    out.append(s);
}

void putDouble(std::string& out, double d) {
    if (std::isnan(d)) {
        d = std::numeric_limits<double>::quiet_NaN();  // one bit pattern for every NaN
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((bits >> (8 * i)) & 0xff);
    }
}

void putValue(std::string& out, const PlistValue& v) {
    switch (v.type()) {
        case PlistValue::Type::Null:
            out += static_cast<char>(kNull);
            break;
        case PlistValue::Type::Bool:
            out += static_cast<char>(*v.asBool() ? kTrue : kFalse);
            break;
        case PlistValue::Type::Integer:
            out += static_cast<char>(kInt);
            putSigned(out, *v.asInteger());
            break;
        case PlistValue::Type::Real:
            out += static_cast<char>(kReal);
            putDouble(out, *v.asReal());
            break;
        case PlistValue::Type::String:
            out += static_cast<char>(kString);
            putString(out, *v.asString());
            break;
        case PlistValue::Type::Data: {
            out += static_cast<char>(kData);
            const auto& d = *v.asData();
            putVarint(out, d.size());
            out.append(reinterpret_cast<const char*>(d.data()), d.size());
            break;
        }
        case PlistValue::Type::Date:
            out += static_cast<char>(kDate);
            putDouble(out, v.asDate()->secondsSince1970);
            break;
        case PlistValue::Type::Array:
            out += static_cast<char>(kArray);
            putVarint(out, v.asArray()->size());
            for (const auto& item : *v.asArray()) {
                putValue(out, item);
            }
            break;
        case PlistValue::Type::Dictionary:
            out += static_cast<char>(kDict);
            putVarint(out, v.asDictionary()->size());
            for (const auto& [key, item] : *v.asDictionary()) {  // std::map: ascending keys
                putString(out, key);
                putValue(out, item);
            }
            break;
    }
}

// A parsed node. Strings point into the input, which outlives the decoder.
struct Node {
    Tag tag = kNull;
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
    std::vector<Node> items;             // array elements, or dictionary values
    std::vector<std::string_view> keys;  // dictionary keys, parallel to items
    uint64_t ref = 0;
};

class Parser {
  public:
    Parser(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}

    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    bool atEnd() const { return p_ == end_; }

    bool byte(uint8_t& out) {
        if (p_ == end_) {
            return false;
        }
        out = *p_++;
        return true;
    }

    bool varint(uint64_t& out) {
        out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!byte(b)) {
                return false;
            }
            if (shift == 63 && (b & 0x7e)) {
                return false;  // more than 64 bits
            }
            out |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                return true;
            }
        }
        return false;
    }

    // A count of things that each take at least one byte: more than the bytes left is corrupt.
    bool count(uint64_t& out) { return varint(out) && out <= remaining(); }

    bool string(std::string_view& out) {
        uint64_t n;
        if (!count(n)) {
            return false;
        }
        out = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(n));
        p_ += n;
        return true;
    }

    bool real(double& out) {
        if (remaining() < 8) {
            return false;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits |= static_cast<uint64_t>(p_[i]) << (8 * i);
        }
        p_ += 8;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    bool node(Node& out, int depth, uint64_t objectCount) {
        if (depth > kMaxDepth) {
            return false;
        }
        uint8_t tag;
        if (!byte(tag)) {
            return false;
        }
        out.tag = static_cast<Tag>(tag);
        switch (tag) {
            case kNull:
            case kFalse:
            case kTrue:
                return true;
            case kInt: {
                uint64_t z;
                if (!varint(z)) {
                    return false;
                }
                out.integer = static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
                return true;
            }
            case kReal:
            case kDate:
                return real(out.real);
            case kString:
            case kData:
                return string(out.bytes);
            case kArray: {
                uint64_t n;
                if (!count(n)) {
                    return false;
                }
                out.items.resize(static_cast<size_t>(n));
                for (auto& item : out.items) {
                    if (!node(item, depth + 1, objectCount)) {
                        return false;
                    }
                }
                return true;
            }
            case kDict: {
                uint64_t n;
                if (!count(n)) {
                    return false;
                }
                out.keys.resize(static_cast<size_t>(n));
                out.items.resize(static_cast<size_t>(n));
                for (size_t i = 0; i < out.keys.size(); ++i) {
                    if (!string(out.keys[i]) || !node(out.items[i], depth + 1, objectCount)) {
                        return false;
                    }
                    if (i > 0 && !(out.keys[i - 1] < out.keys[i])) {
                        return false;  // keys must be unique and ascending
                    }
                }
                return true;
            }
            case kRef:
                return varint(out.ref) && out.ref < objectCount;
            default:
                return false;
        }
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

std::optional<PlistValue> toValue(const Node& n) {
    switch (n.tag) {
        case kNull:
            return PlistValue();
        case kFalse:
            return PlistValue(false);
        case kTrue:
            return PlistValue(true);
        case kInt:
            return PlistValue(n.integer);
        case kReal:
            return PlistValue(n.real);
        case kString:
            return PlistValue(std::string(n.bytes));
        case kData:
            return PlistValue(PlistValue::Data(n.bytes.begin(), n.bytes.end()));
        case kDate:
            return PlistValue(PlistDate{n.real});
        case kArray: {
            PlistValue::Array items;
            items.reserve(n.items.size());
            for (const auto& item : n.items) {
                auto v = toValue(item);
                if (!v) {
                    return std::nullopt;
                }
                items.push_back(std::move(*v));
            }
            return PlistValue(std::move(items));
        }
        case kDict: {
            PlistValue::Dictionary dict;
            for (size_t i = 0; i < n.keys.size(); ++i) {
                auto v = toValue(n.items[i]);
                if (!v) {
                    return std::nullopt;
                }
                dict.emplace(std::string(n.keys[i]), std::move(*v));
            }
            return PlistValue(std::move(dict));
        }
        default:
            return std::nullopt;  // object references are not plain values
    }
}

bool setError(std::string* error, std::string message) {
    if (error) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

// ---- Registry --------------------------------------------------------------------------------

ArchiveRegistry& ArchiveRegistry::shared() {
    static ArchiveRegistry* registry = new ArchiveRegistry;
    return *registry;
}

void ArchiveRegistry::registerClass(std::string name, Factory factory) {
    factories_.insert_or_assign(std::move(name), std::move(factory));
}

bool ArchiveRegistry::isRegistered(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::shared_ptr<Archivable> ArchiveRegistry::make(std::string_view name) const {
    auto it = factories_.find(name);
    return it == factories_.end() || !it->second ? nullptr : it->second();
}

void ArchiveRegistry::clear() {
    factories_.clear();
}

// ---- Encoding --------------------------------------------------------------------------------

class ArchiveEncoder {
  public:
    struct Record {
        std::string className;
        std::vector<std::pair<std::string, std::string>> entries;  // key, encoded node
    };

    uint64_t add(const std::shared_ptr<const Archivable>& object) {
        auto found = indices_.find(object.get());
        if (found != indices_.end()) {
            return found->second;
        }
        size_t index = records_.size();
        indices_.emplace(object.get(), index);
        keepAlive_.push_back(object);  // addresses must stay unique while encoding
        records_.push_back(Record{object->archiveClassName(), {}});
        ArchiveWriter writer(*this, index);
        object->encode(writer);
        return index;
    }

    void put(size_t record, std::string_view key, std::string node) {
        auto& entries = records_[record].entries;
        for (auto& [k, v] : entries) {
            if (k == key) {
                v = std::move(node);  // writing a key again replaces it
                return;
            }
        }
        entries.emplace_back(std::string(key), std::move(node));
    }

    std::vector<uint8_t> finish(const std::string& root) const {
        // Headers are small; build them first, then copy everything once into a buffer of the final size
        // (growing a large buffer step by step costs more in page faults than in copying).
        std::vector<std::string> headers;
        headers.reserve(records_.size() * 2 + 1);
        std::string head(kMagic, sizeof kMagic);
        head += static_cast<char>(kArchiveFormatVersion);
        putVarint(head, records_.size());
        size_t total = head.size() + root.size();
        for (const auto& r : records_) {
            std::string h;
            putString(h, r.className);
            putVarint(h, r.entries.size());
            total += h.size();
            headers.push_back(std::move(h));
            for (const auto& [k, v] : r.entries) {
                std::string kh;
                putString(kh, k);
                total += kh.size() + v.size();
                headers.push_back(std::move(kh));
            }
        }
        std::vector<uint8_t> out;
        out.reserve(total);
        auto append = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
        append(head);
        size_t next = 0;
        for (const auto& r : records_) {
            append(headers[next++]);
            for (const auto& [k, v] : r.entries) {
                append(headers[next++]);
                append(v);
            }
        }
        append(root);
        return out;
    }

  private:
    std::vector<Record> records_;
    std::unordered_map<const Archivable*, size_t> indices_;
    std::vector<std::shared_ptr<const Archivable>> keepAlive_;
};

void ArchiveWriter::encodeBool(std::string_view key, bool v) {
    encodeValue(key, PlistValue(v));
}
void ArchiveWriter::encodeInt32(std::string_view key, int32_t v) {
    encodeValue(key, PlistValue(static_cast<int64_t>(v)));
}
void ArchiveWriter::encodeInt64(std::string_view key, int64_t v) {
    encodeValue(key, PlistValue(v));
}
void ArchiveWriter::encodeDouble(std::string_view key, double v) {
    encodeValue(key, PlistValue(v));
}
void ArchiveWriter::encodeString(std::string_view key, const std::optional<std::string>& v) {
    if (v) {
        encodeValue(key, PlistValue(*v));
    }
}
void ArchiveWriter::encodeData(std::string_view key, const PlistValue::Data& v) {
    encodeValue(key, PlistValue(v));
}
void ArchiveWriter::encodeDate(std::string_view key, PlistDate v) {
    encodeValue(key, PlistValue(v));
}

void ArchiveWriter::encodeValue(std::string_view key, const PlistValue& v) {
    if (v.isNull()) {
        return;
    }
    std::string node;
    putValue(node, v);
    encoder_.put(record_, key, std::move(node));
}

void ArchiveWriter::encodeObject(std::string_view key, const std::shared_ptr<const Archivable>& object) {
    if (!object) {
        return;
    }
    uint64_t index = encoder_.add(object);
    std::string node(1, static_cast<char>(kRef));
    putVarint(node, index);
    encoder_.put(record_, key, std::move(node));
}

void ArchiveWriter::encodeObjects(std::string_view key,
                                  const std::vector<std::shared_ptr<const Archivable>>& objects) {
    std::string node(1, static_cast<char>(kArray));
    size_t n = 0;
    std::string items;
    for (const auto& o : objects) {
        if (!o) {
            continue;  // arrays hold no nulls
        }
        items += static_cast<char>(kRef);
        putVarint(items, encoder_.add(o));
        ++n;
    }
    putVarint(node, n);
    node += items;
    encoder_.put(record_, key, std::move(node));
}

std::vector<uint8_t> archiveObject(const std::shared_ptr<const Archivable>& root) {
    ArchiveEncoder encoder;
    std::string rootNode;
    if (root) {
        rootNode += static_cast<char>(kRef);
        putVarint(rootNode, encoder.add(root));
    } else {
        rootNode += static_cast<char>(kNull);
    }
    return encoder.finish(rootNode);
}

std::vector<uint8_t> archiveValue(const PlistValue& value) {
    ArchiveEncoder encoder;
    std::string rootNode;
    putValue(rootNode, value);
    return encoder.finish(rootNode);
}

// ---- Decoding --------------------------------------------------------------------------------

class ArchiveDecoder {
  public:
    struct Record {
        std::string_view className;
        std::vector<std::pair<std::string_view, Node>> entries;
        std::shared_ptr<Archivable> object;
    };

    bool parse(const uint8_t* bytes, size_t size) {
        if (size < sizeof kMagic + 1 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
            return failWith("not an archive");
        }
        uint8_t version = bytes[sizeof kMagic];
        if (version == 0 || version > kArchiveFormatVersion) {
            return failWith("archive format version " + std::to_string(version) + " is not supported");
        }
        Parser p(bytes + sizeof kMagic + 1, size - sizeof kMagic - 1);
        uint64_t count;
        if (!p.count(count)) {
            return failWith("corrupt archive (object count)");
        }
        records_.resize(static_cast<size_t>(count));
        for (auto& r : records_) {
            uint64_t keys;
            if (!p.string(r.className) || r.className.empty() || !p.count(keys)) {
                return failWith("corrupt archive (object header)");
            }
            r.entries.resize(static_cast<size_t>(keys));
            for (size_t i = 0; i < r.entries.size(); ++i) {
                if (!p.string(r.entries[i].first) || !p.node(r.entries[i].second, 1, count)) {
                    return failWith("corrupt or truncated archive");
                }
                for (size_t j = 0; j < i; ++j) {
                    if (r.entries[j].first == r.entries[i].first) {
                        return failWith("corrupt archive (repeated key)");
                    }
                }
            }
        }
        if (!p.node(root_, 0, count) || !p.atEnd()) {
            return failWith("corrupt or truncated archive (root)");
        }
        return true;
    }

    const Node& root() const { return root_; }
    bool hasObjects() const { return !records_.empty(); }

    const Node* find(size_t record, std::string_view key) const {
        for (const auto& [k, n] : records_[record].entries) {
            if (k == key) {
                return &n;
            }
        }
        return nullptr;
    }

    std::shared_ptr<Archivable> object(uint64_t index) {
        Record& r = records_[static_cast<size_t>(index)];
        if (r.object) {
            return r.object;  // already made (possibly still decoding: a cycle)
        }
        if (!error_.empty()) {
            return nullptr;
        }
        auto object = ArchiveRegistry::shared().make(r.className);
        if (!object) {
            std::string message("unknown class in archive: ");
            message.append(r.className);
            failWith(std::move(message));
            return nullptr;
        }
        if (depth_ >= kMaxObjectDepth) {
            failWith("objects nested too deeply in archive");
            return nullptr;
        }
        r.object = object;
        ArchiveReader reader(*this, static_cast<size_t>(index));
        ++depth_;
        bool ok = object->decode(reader);
        --depth_;
        if (!ok) {
            if (error_.empty()) {
                std::string message(r.className);
                message.append(" refused its archived state");
                failWith(std::move(message));
            }
            return nullptr;
        }
        return error_.empty() ? object : nullptr;
    }

    bool failWith(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }
    const std::string& error() const { return error_; }

  private:
    std::vector<Record> records_;
    Node root_;
    std::string error_;
    int depth_ = 0;
};

namespace {

std::optional<double> numberOf(const Node* n) {
    if (!n) {
        return std::nullopt;
    }
    switch (n->tag) {
        case kFalse:
            return 0.0;
        case kTrue:
            return 1.0;
        case kInt:
            return static_cast<double>(n->integer);
        case kReal:
            return n->real;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool ArchiveReader::contains(std::string_view key) const {
    return decoder_.find(record_, key) != nullptr;
}

bool ArchiveReader::decodeBool(std::string_view key) const {
    auto v = numberOf(decoder_.find(record_, key));
    return v && *v != 0;
}

int32_t ArchiveReader::decodeInt32(std::string_view key) const {
    int64_t v = decodeInt64(key);
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

int64_t ArchiveReader::decodeInt64(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (n && n->tag == kInt) {
        return n->integer;
    }
    auto v = numberOf(n);
    if (!v || std::isnan(*v) || *v >= 9223372036854775807.0 || *v < -9223372036854775808.0) {
        return 0;
    }
    return static_cast<int64_t>(*v);
}

double ArchiveReader::decodeDouble(std::string_view key) const {
    return numberOf(decoder_.find(record_, key)).value_or(0.0);
}

std::optional<std::string> ArchiveReader::decodeString(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kString) {
        return std::nullopt;
    }
    return std::string(n->bytes);
}

std::optional<PlistValue::Data> ArchiveReader::decodeData(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kData) {
        return std::nullopt;
    }
    return PlistValue::Data(n->bytes.begin(), n->bytes.end());
}

std::optional<PlistDate> ArchiveReader::decodeDate(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kDate) {
        return std::nullopt;
    }
    return PlistDate{n->real};
}

PlistValue ArchiveReader::decodeValue(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n) {
        return {};
    }
    return toValue(*n).value_or(PlistValue());
}

std::shared_ptr<Archivable> ArchiveReader::decodeObject(std::string_view key) {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kRef) {
        return nullptr;
    }
    return decoder_.object(n->ref);
}

std::vector<std::shared_ptr<Archivable>> ArchiveReader::decodeObjects(std::string_view key) {
    std::vector<std::shared_ptr<Archivable>> out;
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kArray) {
        return out;
    }
    for (const auto& item : n->items) {
        if (item.tag == kRef) {
            if (auto o = decoder_.object(item.ref)) {
                out.push_back(std::move(o));
            }
        }
    }
    return out;
}

void ArchiveReader::fail(std::string reason) {
    decoder_.failWith(std::move(reason));
}

std::shared_ptr<Archivable> unarchiveObject(const uint8_t* bytes, size_t size, std::string* error) {
    ArchiveDecoder decoder;
    if (!bytes || !decoder.parse(bytes, size)) {
        setError(error, bytes ? decoder.error() : "no data");
        return nullptr;
    }
    if (decoder.root().tag != kRef) {
        setError(error, "the archive holds no object");
        return nullptr;
    }
    auto root = decoder.object(decoder.root().ref);
    if (!root || !decoder.error().empty()) {
        setError(error, decoder.error().empty() ? "cannot decode the archive" : decoder.error());
        return nullptr;
    }
    return root;
}

std::optional<PlistValue> unarchiveValue(const uint8_t* bytes, size_t size, std::string* error) {
    ArchiveDecoder decoder;
    if (!bytes || !decoder.parse(bytes, size)) {
        setError(error, bytes ? decoder.error() : "no data");
        return std::nullopt;
    }
    if (decoder.hasObjects()) {
        setError(error, "the archive holds objects, not a plain value");
        return std::nullopt;
    }
    auto v = toValue(decoder.root());
    if (!v) {
        setError(error, "the archive holds no plain value");
    }
    return v;
}

}  // namespace platform
