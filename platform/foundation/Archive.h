// Archive: a keyed, versioned binary encoding of plain values and object graphs, in place of keyed
// archiving. Objects are recorded by registered class name and shared references are kept (an object
// written twice reads back as one, cycles included). Deterministic: equal input gives equal bytes.
// Decoding never trusts its input: corrupt or truncated bytes fail with an error, never a crash, and
// its cost is bounded by the input's size (see kMaxArchiveBytes).
// Depends on PropertyList (plain values). Classes are registered by an explicit call, not by static init.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace platform {

class ArchiveWriter;
class ArchiveReader;
class ArchiveEncoder;
class ArchiveDecoder;

// An object that can be archived. The reader creates it empty through the registry, records it (so
// references back to it resolve), then calls decode().
class Archivable {
  public:
    virtual ~Archivable() = default;
    virtual std::string archiveClassName() const = 0;
    virtual void encode(ArchiveWriter& writer) const = 0;
    // False refuses the object, which fails the whole decoding.
    virtual bool decode(ArchiveReader& reader) = 0;
};

class ArchiveRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Archivable>()>;

    static ArchiveRegistry& shared();

    void registerClass(std::string name, Factory factory);
    template <class T>
    void registerClass(std::string name) {
        registerClass(std::move(name), [] { return std::make_shared<T>(); });
    }
    bool isRegistered(std::string_view name) const;
    std::shared_ptr<Archivable> make(std::string_view name) const;
    void clear();  // tests

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// Collects the keys of one object. Keys keep the order in which they are written.
class ArchiveWriter {
  public:
    void encodeBool(std::string_view key, bool v);
    void encodeInt32(std::string_view key, int32_t v);
    void encodeInt64(std::string_view key, int64_t v);
    void encodeDouble(std::string_view key, double v);
    // Strings and data; nothing is written for a null (absent) one.
    void encodeString(std::string_view key, const std::optional<std::string>& v);
    void encodeData(std::string_view key, const PlistValue::Data& v);
    void encodeDate(std::string_view key, PlistDate v);
    // A plain value (numbers, strings, data, dates, arrays and dictionaries of them); null writes nothing.
    void encodeValue(std::string_view key, const PlistValue& v);
    // An object or a reference to one already written; null writes nothing.
    void encodeObject(std::string_view key, const std::shared_ptr<const Archivable>& object);
    void encodeObjects(std::string_view key, const std::vector<std::shared_ptr<const Archivable>>& objects);
    template <class T>
    void encodeObjectArray(std::string_view key, const std::vector<std::shared_ptr<T>>& objects) {
        encodeObjects(key, std::vector<std::shared_ptr<const Archivable>>(objects.begin(), objects.end()));
    }

  private:
    friend class ArchiveEncoder;
    ArchiveWriter(ArchiveEncoder& encoder, size_t record) : encoder_(encoder), record_(record) {}
    ArchiveEncoder& encoder_;
    size_t record_;
};

// Reads the keys of one object. Absent keys and keys of another type read as 0, false or null.
class ArchiveReader {
  public:
    bool contains(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    int32_t decodeInt32(std::string_view key) const;  // out of range reads as 0
    int64_t decodeInt64(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    std::optional<std::string> decodeString(std::string_view key) const;
    std::optional<PlistValue::Data> decodeData(std::string_view key) const;
    std::optional<PlistDate> decodeDate(std::string_view key) const;
    // A plain value; null when absent or when the key holds an object.
    PlistValue decodeValue(std::string_view key) const;
    // An object (decoded on first use); null when absent, not an object, or when decoding failed (which
    // also fails the whole archive).
    std::shared_ptr<Archivable> decodeObject(std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObjectOf(std::string_view key) {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }
    // The objects of an array; elements of another kind are skipped. Empty when absent.
    std::vector<std::shared_ptr<Archivable>> decodeObjects(std::string_view key);
    template <class T>
    std::vector<std::shared_ptr<T>> decodeObjectArray(std::string_view key) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& o : decodeObjects(key)) {
            if (auto t = std::dynamic_pointer_cast<T>(o)) {
                out.push_back(std::move(t));
            }
        }
        return out;
    }
    // Lets an object refuse itself with a reason (the decode() answer must still be false).
    void fail(std::string reason);

  private:
    friend class ArchiveDecoder;
    ArchiveReader(ArchiveDecoder& decoder, size_t record) : decoder_(decoder), record_(record) {}
    ArchiveDecoder& decoder_;
    size_t record_;
};

// The format version written into every archive; readers accept this version and older ones they know.
constexpr uint8_t kArchiveFormatVersion = 1;

// What the reader lets one archive ask of it. A saved game takes some tens of bytes a turn (its
// turns packed, table/Game.h), so 20,000 turns take about a fifth of it; an archive past these is
// refused, whatever it holds, at a cost of milliseconds (a value is 24 bytes once read, an object
// some 60). Writers check what they write with archiveWithinReaderBounds.
constexpr size_t kMaxArchiveBytes = size_t{4} << 20;
constexpr size_t kMaxArchiveNodes = size_t{1} << 18;  // values, dictionary keys and objects

// Encodes a graph from its root object.
std::vector<uint8_t> archiveObject(const std::shared_ptr<const Archivable>& root);
// Decodes a graph; null with the reason in error for corrupt or truncated bytes, an unknown class name,
// or an object that refused itself.
std::shared_ptr<Archivable> unarchiveObject(const uint8_t* bytes, size_t size, std::string* error = nullptr);
inline std::shared_ptr<Archivable> unarchiveObject(const std::vector<uint8_t>& bytes,
                                                   std::string* error = nullptr) {
    return unarchiveObject(bytes.data(), bytes.size(), error);
}

// Whether unarchiveObject would take these bytes as far as its bounds and layout go (size, values,
// depth, structure), without making any object: what a writer checks before it writes a file its
// reader must take. False with the reader's reason in error.
bool archiveWithinReaderBounds(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

// Encodes a plain value (dictionaries in key order), as signed preference values need it.
std::vector<uint8_t> archiveValue(const PlistValue& value);
std::optional<PlistValue> unarchiveValue(const uint8_t* bytes, size_t size, std::string* error = nullptr);
inline std::optional<PlistValue> unarchiveValue(const std::vector<uint8_t>& bytes,
                                                std::string* error = nullptr) {
    return unarchiveValue(bytes.data(), bytes.size(), error);
}

}  // namespace platform
