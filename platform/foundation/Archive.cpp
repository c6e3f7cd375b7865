/*
 * Turns object graphs and plain values into one compact run of bytes and back. Writing goes
 * through ArchiveWriter, which encodes each value and files it under its object's record in
 * ArchiveEncoder; objects become numbered references, so shared and cyclic graphs survive. Reading
 * takes two passes: Parser checks the whole input and lays it out as flat nodes, then
 * ArchiveDecoder makes objects on demand through the registry. Nodes and keys point into the
 * input, which must stay in place until decoding ends. Classes must be registered before their
 * objects are unarchived, and the first error recorded is the one reported.
 */
#include "platform/foundation/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/foundation/Assert.h"
#include "platform/foundation/ByteCoding.h"

// Layout (all integers are LEB128 varints unless noted; signed ones zigzag-encoded):
//   "VLMA" version:u8 objectCount { className keyCount { key node } } rootNode
// node: tag:u8 then  0 null | 1 false | 2 true | 3 int | 4 real (8 bytes LE) | 5 string (len bytes)
//       | 6 data (len bytes) | 7 date (8 bytes LE) | 8 array (count nodes) | 9 dict (count {key node},
//       keys strictly ascending) | 10 object reference (index)
// Objects are numbered in the order they are first written; the root of an object archive is object 0.

namespace platform {

namespace {

constexpr char kMagic[4] = {'V', 'L', 'M', 'A'};
// Limits nested arrays and dictionaries when reading. The root starts at depth 0 and an object's
// entries at 1; depth 64 is accepted and 65 refused. putValue applies no such limit, so a deeper
// value can be written but not read back.
constexpr int kMaxDepth = 64;
// Objects decode recursively; a crafted chain of references must not exhaust the stack.
constexpr int kMaxObjectDepth = 200;

// These numbers are the bytes in the archive: renumbering one would make existing archives fail or
// read as something else.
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

// The length counts bytes, not characters: "abc" is written as 3 followed by its three bytes.
void putString(std::string& out, std::string_view s) {
    appendVarint(out, s.size());
    out.append(s);
}

void putDouble(std::string& out, double d) {
    if (std::isnan(d)) {
        d = std::numeric_limits<double>::quiet_NaN();  // one bit pattern for every NaN
    }
    // The bits are copied unchanged, so negative zero and the infinities come back exactly as they
    // were.
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    appendFixed64(out, bits);
}

// Appends the tag and then the content, calling itself for elements. An array of true and 5
// becomes the bytes 8, 2, 2, 3, 10: array tag, count, true, integer tag, and 5 in zigzag form.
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
            appendZigzag(out, *v.asInteger());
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
            appendVarint(out, d.size());
            out.append(reinterpret_cast<const char*>(d.data()), d.size());
            break;
        }
        case PlistValue::Type::Date:
            out += static_cast<char>(kDate);
            putDouble(out, v.asDate()->secondsSince1970);
            break;
        case PlistValue::Type::Array:
            out += static_cast<char>(kArray);
            appendVarint(out, v.asArray()->size());
            for (const auto& item : *v.asArray()) {
                putValue(out, item);
            }
            break;
        case PlistValue::Type::Dictionary:
            out += static_cast<char>(kDict);
            appendVarint(out, v.asDictionary()->size());
            for (const auto& [key, item] : *v.asDictionary()) {  // std::map: ascending keys
                putString(out, key);
                putValue(out, item);
            }
            break;
    }
}

// A parsed node, one of a flat list in the order the input holds them: an array's or a
// dictionary's elements follow it, the first at the next index, each linked to the one after it
// (a dictionary's elements are its keys and values by turns). 24 bytes a node, whatever the input.
struct Node {
    Tag tag = kNull;
    uint32_t size = 0;  // string and data: bytes; array: elements; dictionary: entries
    uint32_t next = 0;  // the next element of the same container; 0 for the last (node 0 is no element)
    // The tag tells which member holds the value: integer for kInt, real for kReal and kDate, ref
    // for kRef, at for kString and kData. The remaining tags use none of them.
    union {
        int64_t integer = 0;
        double real;
        uint64_t ref;
        uint64_t at;  // string and data: offset in the input
    };
};

// Makes a single forward pass over the input, appending to a node list it borrows. A false return
// is final: the list is then left half built and must not be used.
class Parser : public ByteReader {
  public:
    Parser(const uint8_t* p, size_t n, std::vector<Node>& nodes, size_t maxNodes)
        : ByteReader(p, n), begin_(p), nodes_(nodes), maxNodes_(maxNodes) {}

    // Set when the archive asked for more nodes than an archive may have.
    bool overBudget() const { return overBudget_; }

    // A count of things that each take at least `each` bytes: more than the bytes left hold is
    // corrupt, so a count never stands for more than the input does.
    bool count(uint64_t& out, size_t each) { return varint(out) && out <= remaining() / each; }

    // Gives a view into the input without copying. The length is checked against the bytes left
    // before the cast, so a huge length is refused and not cut down to a smaller one.
    bool string(std::string_view& out) {
        uint64_t n;
        const uint8_t* at;
        if (!count(n, 1) || !take(static_cast<size_t>(n), at)) {
            return false;
        }
        out = std::string_view(reinterpret_cast<const char*>(at), static_cast<size_t>(n));
        return true;
    }

    // Every bit pattern is accepted, NaN and the infinities included, so a reader that converts
    // the number to an integer has to check its range first.
    bool real(double& out) {
        uint64_t bits;
        if (!fixed64(bits)) {
            return false;
        }
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    // One more node against the budget; false when the archive asks for more than it may have.
    bool charge(size_t n = 1) {
        // Object headers and dictionary keys are charged as well as values: a dictionary with one
        // entry whose value is an integer costs 3.
        used_ += n;
        if (used_ > maxNodes_) {
            overBudget_ = true;
            return false;
        }
        return true;
    }

    // Parses one node (and what it holds) onto the list; its index in `out`.
    bool node(uint32_t& out, int depth, uint64_t objectCount) {
        uint8_t tag;
        // Depth and budget are checked before the node is stored, which bounds both the recursion
        // and the list whatever the input asks for.
        if (depth > kMaxDepth || !charge() || !byte(tag)) {
            return false;
        }
        out = static_cast<uint32_t>(nodes_.size());
        nodes_.emplace_back();
        // nodes_ grows below: the node is reached by index, never kept by reference.
        nodes_[out].tag = static_cast<Tag>(tag);
        // Switches on the byte as read, so a number outside the known tags reaches the default
        // case and fails the parse.
        switch (tag) {
            case kNull:
            case kFalse:
            case kTrue:
                return true;
            case kInt: {
                int64_t v;
                if (!zigzag(v)) {
                    return false;
                }
                nodes_[out].integer = v;
                return true;
            }
            case kReal:
            case kDate: {
                double d;
                if (!real(d)) {
                    return false;
                }
                nodes_[out].real = d;
                return true;
            }
            case kString:
            case kData: {
                std::string_view bytes;
                if (!string(bytes)) {
                    return false;
                }
                // Kept as an offset from the start of the input; NodeList::bytes adds the input
                // pointer back.
                nodes_[out].at =
                    static_cast<uint64_t>(reinterpret_cast<const uint8_t*>(bytes.data()) - begin_);
                nodes_[out].size = static_cast<uint32_t>(bytes.size());
                return true;
            }
            case kArray: {
                uint64_t n;
                if (!count(n, 1)) {  // each element takes its tag at least
                    return false;
                }
                nodes_[out].size = static_cast<uint32_t>(n);
                // Elements are linked because nested content lies between them. With [7, [8, 9],
                // 6] at index 0, 7 is node 1, the inner array 2, 8 and 9 are 3 and 4, and 6 is 5:
                // node 1 links to 2, 2 to 5 and 3 to 4.
                uint32_t previous = 0;
                for (uint64_t i = 0; i < n; ++i) {
                    uint32_t item;
                    if (!node(item, depth + 1, objectCount)) {
                        return false;
                    }
                    if (previous != 0) {
                        nodes_[previous].next = item;
                    }
                    previous = item;
                }
                return true;
            }
            case kDict: {
                uint64_t n;
                if (!count(n, 2)) {  // each entry takes a key's length and a value's tag at least
                    return false;
                }
                nodes_[out].size = static_cast<uint32_t>(n);
                uint32_t previous = 0;
                std::string_view lastKey;
                for (uint64_t i = 0; i < n; ++i) {
                    std::string_view key;
                    if (!charge() || !string(key)) {
                        return false;
                    }
                    // This is the byte order the writer's std::map produces: after "a" may come
                    // "b", but not "B" or a second "a". The first key has nothing to be compared
                    // with, so an empty key is accepted there and nowhere else.
                    if (i > 0 && !(lastKey < key)) {
                        return false;  // keys must be unique and ascending
                    }
                    lastKey = key;
                    const auto keyNode = static_cast<uint32_t>(nodes_.size());
                    // This reference is good only until the list grows again, so it is filled in
                    // at once; the link to the value is set later by index.
                    Node& k = nodes_.emplace_back();
                    k.tag = kString;
                    k.at = static_cast<uint64_t>(reinterpret_cast<const uint8_t*>(key.data()) - begin_);
                    k.size = static_cast<uint32_t>(key.size());
                    if (previous != 0) {
                        nodes_[previous].next = keyNode;
                    }
                    uint32_t value;
                    if (!node(value, depth + 1, objectCount)) {
                        return false;
                    }
                    nodes_[keyNode].next = value;
                    // The next key is linked from this value, which makes the chain run key,
                    // value, key, value.
                    previous = value;
                }
                return true;
            }
            case kRef: {
                uint64_t ref;
                // Compared with the total number of objects, not those read so far, so a reference
                // may point forward. ArchiveDecoder::object relies on this check and does no range
                // test of its own.
                if (!varint(ref) || ref >= objectCount) {
                    return false;
                }
                nodes_[out].ref = ref;
                return true;
            }
            default:
                return false;
        }
    }

  private:
    // Start of the whole input, not the current position: the stored offsets count from here.
    const uint8_t* begin_;
    std::vector<Node>& nodes_;
    size_t maxNodes_;
    size_t used_ = 0;
    bool overBudget_ = false;
};

// The nodes of a parse and the input they point into (which outlives them).
struct NodeList {
    const uint8_t* input = nullptr;
    std::vector<Node> nodes;

    const Node& operator[](uint32_t i) const { return nodes[i]; }
    std::string_view bytes(const Node& n) const {
        return {reinterpret_cast<const char*>(input + n.at), static_cast<size_t>(n.size)};
    }
    // The first element of a container; 0 when it has none.
    uint32_t first(uint32_t container) const { return nodes[container].size == 0 ? 0 : container + 1; }
};

// Copies everything out of the input, so the result outlives the archive's bytes. One object
// reference anywhere inside makes the whole result empty; no partial container is returned. The
// recursion is as deep as the parser allowed the nodes to nest.
std::optional<PlistValue> toValue(const NodeList& list, uint32_t index) {
    const Node& n = list[index];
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
            return PlistValue(std::string(list.bytes(n)));
        case kData: {
            const std::string_view b = list.bytes(n);
            return PlistValue(PlistValue::Data(b.begin(), b.end()));
        }
        case kDate:
            return PlistValue(PlistDate{n.real});
        case kArray: {
            PlistValue::Array items;
            items.reserve(n.size);
            // An empty container starts at 0, so the loop does not run; otherwise it ends at the
            // element whose link is 0.
            for (uint32_t i = list.first(index); i != 0; i = list[i].next) {
                auto v = toValue(list, i);
                if (!v) {
                    return std::nullopt;
                }
                items.push_back(std::move(*v));
            }
            return PlistValue(std::move(items));
        }
        case kDict: {
            PlistValue::Dictionary dict;
            // k stands on a key: its link is the value, and the value's link is the next key,
            // hence the two steps at a time.
            for (uint32_t k = list.first(index); k != 0; k = list[list[k].next].next) {
                const uint32_t value = list[k].next;
                auto v = toValue(list, value);
                if (!v) {
                    return std::nullopt;
                }
                // Keys arrive in ascending order: each goes at the end.
                dict.emplace_hint(dict.end(), std::string(list.bytes(list[k])), std::move(*v));
            }
            return PlistValue(std::move(dict));
        }
        default:
            return std::nullopt;  // object references are not plain values
    }
}

// Returns false so that a caller can report and return in one statement. A null error pointer
// means the caller does not want the text.
bool setError(std::string* error, std::string message) {
    if (error) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

// ---- Registry --------------------------------------------------------------------------------

ArchiveRegistry& ArchiveRegistry::shared() {
    // Allocated once and not deleted, so the registry stays usable by code that runs during static
    // destruction at exit.
    static ArchiveRegistry* registry = new ArchiveRegistry;
    return *registry;
}

// Registering a name again replaces its factory.
void ArchiveRegistry::registerClass(std::string name, Factory factory) {
    factories_.insert_or_assign(std::move(name), std::move(factory));
}

bool ArchiveRegistry::isRegistered(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::shared_ptr<Archivable> ArchiveRegistry::make(std::string_view name) const {
    // An unknown name and an empty factory both give null, although isRegistered answers true for
    // the second.
    auto it = factories_.find(name);
    return it == factories_.end() || !it->second ? nullptr : it->second();
}

void ArchiveRegistry::clear() {
    factories_.clear();
}

// ---- Encoding --------------------------------------------------------------------------------

class ArchiveEncoder {
  public:
    // One object as it will be written. The entries hold bytes that are already encoded, in the
    // order the object wrote them; the decoder sorts them by key when it reads.
    struct Record {
        std::string className;
        std::vector<std::pair<std::string, std::string>> entries;  // key, encoded node
    };

    // Returns the object's number, encoding it on the first meeting. The number is recorded before
    // encode runs, so a cycle back to the object finds it and does not recurse for ever. Numbering
    // goes depth first: the root is 0, its first child 1, and that child's own children come
    // before the root's second child. The object must not be null.
    uint64_t add(const std::shared_ptr<const Archivable>& object) {
        // Objects are told apart by address, so two with equal content get separate records.
        auto found = indices_.find(object.get());
        if (found != indices_.end()) {
            return found->second;
        }
        size_t index = records_.size();
        indices_.emplace(object.get(), index);
        keepAlive_.push_back(object);  // addresses must stay unique while encoding
        records_.push_back(Record{object->archiveClassName(), {}});
        // The writer is given the index and not the record, because encoding child objects appends
        // to records_ and may move it.
        ArchiveWriter writer(*this, index);
        object->encode(writer);
        return index;
    }

    // A replaced entry keeps its place in the order. If the old bytes referred to an object, that
    // object's record stays in the archive all the same.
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
        // Built with an explicit length, since the magic has no terminating zero.
        std::string head(kMagic, sizeof kMagic);
        head += static_cast<char>(kArchiveFormatVersion);
        appendVarint(head, records_.size());
        // Adds up to the exact size of the result, so the buffer reserved below does not grow
        // while it is filled.
        size_t total = head.size() + root.size();
        for (const auto& r : records_) {
            std::string h;
            putString(h, r.className);
            appendVarint(h, r.entries.size());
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
        // Has to walk the records and entries in the same order as the loop above, because headers
        // are taken by position: one for each record, then one for each of its entries.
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
// Stored as the same integer node as a 64-bit value, so a field can be read back at either width.
void ArchiveWriter::encodeInt32(std::string_view key, int32_t v) {
    encodeValue(key, PlistValue(static_cast<int64_t>(v)));
}
void ArchiveWriter::encodeInt64(std::string_view key, int64_t v) {
    encodeValue(key, PlistValue(v));
}
void ArchiveWriter::encodeDouble(std::string_view key, double v) {
    encodeValue(key, PlistValue(v));
}
// No value writes no key, while an empty string is written: decodeString can tell the two apart.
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
    // A null at this level leaves the key out, so contains answers false for it, and an entry
    // already written under the key stays. Nulls inside arrays and dictionaries are kept.
    if (v.isNull()) {
        return;
    }
    std::string node;
    putValue(node, v);
    encoder_.put(record_, key, std::move(node));
}

// Null leaves the key out, which decodeObject reads back as null.
void ArchiveWriter::encodeObject(std::string_view key, const std::shared_ptr<const Archivable>& object) {
    if (!object) {
        return;
    }
    // Runs the child's whole encode, unless it was met before, ahead of writing the reference
    // here.
    uint64_t index = encoder_.add(object);
    std::string node(1, static_cast<char>(kRef));
    appendVarint(node, index);
    encoder_.put(record_, key, std::move(node));
}

void ArchiveWriter::encodeObjects(std::string_view key,
                                  const std::vector<std::shared_ptr<const Archivable>>& objects) {
    std::string node(1, static_cast<char>(kArray));
    size_t n = 0;
    // The items are gathered apart because their count, known only once nulls are skipped, has to
    // precede them. For objects 1 and 2 with a null between them the node is 8, 2, 10, 1, 10, 2,
    // so positions after a null shift. An empty list still writes its key.
    std::string items;
    for (const auto& o : objects) {
        if (!o) {
            continue;  // arrays hold no nulls
        }
        items += static_cast<char>(kRef);
        appendVarint(items, encoder_.add(o));
        ++n;
    }
    appendVarint(node, n);
    node += items;
    encoder_.put(record_, key, std::move(node));
}

// The root is added to an empty encoder, so its number is 0. A null root gives an archive without
// objects, which unarchiveObject refuses and unarchiveValue reads as a null value.
std::vector<uint8_t> archiveObject(const std::shared_ptr<const Archivable>& root) {
    ArchiveEncoder encoder;
    std::string rootNode;
    if (root) {
        rootNode += static_cast<char>(kRef);
        appendVarint(rootNode, encoder.add(root));
    } else {
        rootNode += static_cast<char>(kNull);
    }
    return encoder.finish(rootNode);
}

// A plain value has an object count of 0: true takes seven bytes, being the magic, the version,
// the count and one tag.
std::vector<uint8_t> archiveValue(const PlistValue& value) {
    ArchiveEncoder encoder;
    std::string rootNode;
    putValue(rootNode, value);
    return encoder.finish(rootNode);
}

// ---- Decoding --------------------------------------------------------------------------------

class ArchiveDecoder {
  public:
    // The key is a view into the input and the node an index into the list, so neither owns
    // anything.
    struct Entry {
        std::string_view key;
        uint32_t node;
    };
    // The object is empty until something asks for it; from then on each reference to this record
    // shares it.
    struct Record {
        std::string_view className;
        std::vector<Entry> entries;  // by key
        std::shared_ptr<Archivable> object;
    };

    // Checks the structure of the whole input before any object is made, and keeps a pointer to it
    // without copying. Call it once on a fresh decoder, as it appends to the records and nodes.
    bool parse(const uint8_t* bytes, size_t size) {
        // The size is tested first because it guards both the comparison and the version byte
        // after it: fewer than 5 bytes are refused unread.
        if (size < sizeof kMagic + 1 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
            return failWith("not an archive");
        }
        uint8_t version = bytes[sizeof kMagic];
        // Versions from 1 up to the current one are accepted, so a newer format is refused here
        // and not misread further on.
        if (version == 0 || version > kArchiveFormatVersion) {
            return failWith("archive format version " + std::to_string(version) + " is not supported");
        }
        // Judged before anything is built: the host's archives are far smaller.
        if (size > kMaxArchiveBytes) {
            return failWith("archive of " + std::to_string(size) + " bytes refused: more than the " +
                            std::to_string(kMaxArchiveBytes) + " an archive may have");
        }
        list_.input = bytes;
        // Room for the nodes a save of this size holds (one in four bytes or fewer), taken at once: a list
        // grown by doubling copies itself and touches fresh pages at every step.
        list_.nodes.reserve(std::min(size / 4 + 16, kMaxArchiveNodes));
        // Offsets of strings are kept from the start of the input.
        Parser p(bytes, size, list_.nodes, kMaxArchiveNodes);
        p.skip(sizeof kMagic + 1);
        uint64_t count;
        // Each object takes a class name's length and one character, and a key count, at least.
        if (!p.count(count, 3)) {
            return failWith("corrupt archive (object count)");
        }
        records_.reserve(static_cast<size_t>(count));
        for (uint64_t index = 0; index < count; ++index) {
            Record& r = records_.emplace_back();
            uint64_t keys;
            if (!p.charge() || !p.string(r.className) || r.className.empty() || !p.count(keys, 2)) {
                return failParse(p, "corrupt archive (object header)");
            }
            r.entries.reserve(static_cast<size_t>(keys));
            for (uint64_t i = 0; i < keys; ++i) {
                Entry& e = r.entries.emplace_back();
                // Passing the full object count lets an entry refer to an object that comes later,
                // as a parent's reference to its child does.
                if (!p.string(e.key) || !p.node(e.node, 1, count)) {
                    return failParse(p, "corrupt or truncated archive");
                }
            }
            // A key written twice is corrupt: sorted, repeats sit side by side (and lookups halve).
            std::sort(r.entries.begin(), r.entries.end(),
                      [](const Entry& a, const Entry& b) { return a.key < b.key; });
            for (size_t i = 1; i < r.entries.size(); ++i) {
                if (r.entries[i - 1].key == r.entries[i].key) {
                    return failWith("corrupt archive (repeated key)");
                }
            }
        }
        // The root node closes the archive, so bytes left after it mean the input is corrupt.
        if (!p.node(root_, 0, count) || !p.atEnd()) {
            return failParse(p, "corrupt or truncated archive (root)");
        }
        return true;
    }

    const NodeList& nodes() const { return list_; }
    const Node& root() const { return list_[root_]; }
    uint32_t rootIndex() const { return root_; }
    bool hasObjects() const { return !records_.empty(); }

    // The binary search relies on the sorting done in parse. The pointer stays valid because the
    // node list does not change once parsing is over.
    const Node* find(size_t record, std::string_view key) const {
        const auto& entries = records_[record].entries;
        auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.key < k; });
        // lower_bound stops at the first key not less than the one sought, which may be a
        // different key, hence the comparison.
        return at != entries.end() && at->key == key ? &list_[at->node] : nullptr;
    }

    // Makes an object on its first request and hands out the same one afterwards. In a cycle the
    // caller may receive an object whose own decode has not finished, so a decode should keep the
    // pointer without relying on what the object holds yet.
    std::shared_ptr<Archivable> object(uint64_t index) {
        Record& r = records_[static_cast<size_t>(index)];
        if (r.object) {
            return r.object;  // already made (possibly still decoding: a cycle)
        }
        // Once something has failed no further objects are made, since the whole result will be
        // refused.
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
        // Counts the decodes in progress, not the objects made: a chain in which each object
        // decodes the next works for 200 objects and fails at the 201st.
        if (depth_ >= kMaxObjectDepth) {
            failWith("objects nested too deeply in archive");
            return nullptr;
        }
        // Stored before decode runs, so that a reference back to this object ends at the check
        // above and does not start a second decode.
        r.object = object;
        ArchiveReader reader(*this, static_cast<size_t>(index));
        ++depth_;
        bool ok = object->decode(reader);
        --depth_;
        if (!ok) {
            // A reason given by the object or by a nested one is more exact, so the general
            // message is used only when there is none.
            if (error_.empty()) {
                std::string message(r.className);
                message.append(" refused its archived state");
                failWith(std::move(message));
            }
            return nullptr;
        }
        // An object may return true although something it referred to failed; the recorded error
        // still refuses it.
        return error_.empty() ? object : nullptr;
    }

    // Keeps the first message, because later ones are mostly consequences of it. Returns false so
    // that parse can return the call directly.
    bool failWith(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return false;
    }
    const std::string& error() const { return error_; }

  private:
    // A parse that stopped: past the node budget, or at what it could not read.
    bool failParse(const Parser& p, const char* what) {
        if (p.overBudget()) {
            return failWith("archive refused: more than " + std::to_string(kMaxArchiveNodes) +
                            " values and objects");
        }
        return failWith(what);
    }

    std::vector<Record> records_;
    NodeList list_;
    uint32_t root_ = 0;
    std::string error_;
    int depth_ = 0;
};

namespace {

// Lets a number be read whatever kind it was written as, with booleans counting as 0 and 1. Dates,
// strings and a missing key give no number.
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
    // A missing key or one that holds no number is false; 0.5 and NaN are true, since neither
    // equals zero.
    return v && *v != 0;
}

int32_t ArchiveReader::decodeInt32(std::string_view key) const {
    int64_t v = decodeInt64(key);
    // A number that does not fit becomes 0 and is not clamped: 3000000000 reads as 0.
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

int64_t ArchiveReader::decodeInt64(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    // Integers skip the conversion to double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (n && n->tag == kInt) {
        return n->integer;
    }
    auto v = numberOf(n);
    // Converting a double outside the range is undefined, so it gives 0. As a double the upper
    // constant rounds to 2^63, the first value too large, hence >=; the lower one, -2^63, still
    // fits, hence <.
    if (!v || std::isnan(*v) || *v >= 9223372036854775807.0 || *v < -9223372036854775808.0) {
        return 0;
    }
    // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(*v);
}

// A missing key and a stored 0 look the same here; contains tells them apart.
double ArchiveReader::decodeDouble(std::string_view key) const {
    return numberOf(decoder_.find(record_, key)).value_or(0.0);
}

std::optional<std::string> ArchiveReader::decodeString(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kString) {
        return std::nullopt;
    }
    return std::string(decoder_.nodes().bytes(*n));
}

// Data that was written empty comes back as an empty vector, a missing key or another type as no
// value.
std::optional<PlistValue::Data> ArchiveReader::decodeData(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kData) {
        return std::nullopt;
    }
    const std::string_view bytes = decoder_.nodes().bytes(*n);
    return PlistValue::Data(bytes.begin(), bytes.end());
}

std::optional<PlistDate> ArchiveReader::decodeDate(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n || n->tag != kDate) {
        return std::nullopt;
    }
    return PlistDate{n->real};
}

// Null stands for a missing key and also for a value with an object reference inside it, such as a
// list written by encodeObjects.
PlistValue ArchiveReader::decodeValue(std::string_view key) const {
    const Node* n = decoder_.find(record_, key);
    if (!n) {
        return {};
    }
    const NodeList& list = decoder_.nodes();
    // The node points into the list's own storage, so the subtraction gives back its index.
    return toValue(list, static_cast<uint32_t>(n - list.nodes.data())).value_or(PlistValue());
}

// Null can mean a missing key, another type or an object that failed. In the last case the decoder
// has recorded the error, so the archive is refused even if the caller ignores the null.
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
    const NodeList& list = decoder_.nodes();
    for (uint32_t i = list.first(static_cast<uint32_t>(n - list.nodes.data())); i != 0; i = list[i].next) {
        // Elements that are not references are passed over, so the result can be shorter than the
        // stored array.
        if (list[i].tag == kRef) {
            if (auto o = decoder_.object(list[i].ref)) {
                out.push_back(std::move(o));
            }
        }
    }
    return out;
}

// Records the reason without stopping the decode that is running. The archive is refused
// afterwards even if that decode returns true.
void ArchiveReader::fail(std::string reason) {
    decoder_.failWith(std::move(reason));
}

// Gives either the complete graph or null; the error text is written only on failure.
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
    // The decoder goes away on return, and with it the references its records held. From then on
    // the objects live only through the root and whatever they hold of each other.
    auto root = decoder.object(decoder.root().ref);
    if (!root || !decoder.error().empty()) {
        setError(error, decoder.error().empty() ? "cannot decode the archive" : decoder.error());
        return nullptr;
    }
    return root;
}

// Runs the parse alone, so no class has to be registered and no object is made. What it tests is
// size, node count, depth of nested values and structure, not how deeply objects nest.
bool archiveWithinReaderBounds(const std::vector<uint8_t>& bytes, std::string* error) {
    ArchiveDecoder decoder;
    if (!decoder.parse(bytes.data(), bytes.size())) {
        return setError(error, decoder.error());
    }
    return true;
}

std::optional<PlistValue> unarchiveValue(const uint8_t* bytes, size_t size, std::string* error) {
    ArchiveDecoder decoder;
    if (!bytes || !decoder.parse(bytes, size)) {
        setError(error, bytes ? decoder.error() : "no data");
        return std::nullopt;
    }
    // Refused even when the root itself is plain, because the records would otherwise be dropped
    // without a word.
    if (decoder.hasObjects()) {
        setError(error, "the archive holds objects, not a plain value");
        return std::nullopt;
    }
    auto v = toValue(decoder.nodes(), decoder.rootIndex());
    if (!v) {
        setError(error, "the archive holds no plain value");
    }
    return v;
}

}  // namespace platform
