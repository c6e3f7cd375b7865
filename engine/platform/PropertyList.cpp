/*
 * Converts between property-list bytes and a tree of engine Values: XML or binary in, XML out. The
 * first eight bytes choose the parser, and both parsers recurse from the top object under the same
 * depth and value limits, narrow integers through the same helpers and keep a short reason for the
 * log when they refuse. The writer recurses over a Value in the same manner and under the same
 * depth limit. Each direction builds its result in a local and moves it to the caller at the end,
 * so a failure leaves the caller's output as it was.
 */
#include "engine/platform/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "platform/foundation/Utf8.h"

namespace engine {

namespace {

// Bounds for untrusted lists: nesting deeper than this, or more values in total, is refused.
// Binary lists can share objects, so a small file could otherwise expand without limit.
constexpr int kMaxDepth = 256;
// 262144 visits, not distinct objects: each reader counts every entry to its recursive function,
// so a binary object referenced from ten arrays costs ten. Containers count as well as their
// contents, and so do the keys of binary dictionaries.
constexpr std::size_t kMaxValues = 1u << 18;
// Shared binary objects also let one long string be copied many times: bound the text made.
constexpr std::size_t kMaxTextBytes = 16u * 1024u * 1024u;

// Takes the first type that holds n: 2147483647 stays an int, 2147483648 becomes unsigned, and
// 4294967296 or -2147483649 becomes a double. Doubles are exact up to 2^53; beyond that the value
// may be rounded.
Value integerValue(std::int64_t n) {
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
        return Value(static_cast<int>(n));
    }
    // The n > 0 test matters: a value below the int range, such as -2147483649, also passes the
    // upper bound and would wrap to a large unsigned number.
    if (n > 0 && n <= std::numeric_limits<std::uint32_t>::max()) {
        return Value(static_cast<unsigned int>(n));
    }
    return Value(static_cast<double>(n));
}

// Values up to 2^63 - 1 share the signed path, so both readers narrow alike. Larger ones go
// straight to double, because a cast to int64 would make them negative.
Value unsignedValue(std::uint64_t n) {
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return integerValue(static_cast<std::int64_t>(n));
    }
    return Value(static_cast<double>(n));
}

// ---------------------------------------------------------------- XML reader

std::string_view trimmed(const char* text) {
    // tinyxml2 returns null as the text of an element without any, and a string_view must not be
    // built from null. The view points into the document's own memory, so it is valid only while
    // the document lives.
    std::string_view view = text == nullptr ? std::string_view() : std::string_view(text);
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!view.empty() && isSpace(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && isSpace(view.back())) {
        view.remove_suffix(1);
    }
    return view;
}

// One instance serves one document, since count_ runs over the whole tree and is not reset. The
// recursive read() picks the conversion by element name, and any failure unwinds through every
// level as false.
class XmlReader {
  public:
    bool read(const tinyxml2::XMLElement* element, Value* out, int depth) {
        // The root has depth 0, so 257 nested levels pass and the next is refused.
        if (depth > kMaxDepth || ++count_ > kMaxValues) {
            return fail("nested too deeply or too large");
        }
        const char* name = element->Name();
        if (std::strcmp(name, "dict") == 0) {
            return readDict(element, out, depth);
        }
        if (std::strcmp(name, "array") == 0) {
            ValueVector items;
            for (auto* child = element->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement()) {
                Value item;
                if (!read(child, &item, depth + 1)) {
                    return false;
                }
                items.push_back(std::move(item));
            }
            *out = Value(std::move(items));
            return true;
        }
        if (std::strcmp(name, "string") == 0) {
            // An element without text gives an empty string, not an empty Value. Unlike the number
            // elements, the text is not trimmed, because spaces belong to the string.
            const char* text = element->GetText();
            *out = Value(text == nullptr ? "" : text);
            return true;
        }
        if (std::strcmp(name, "integer") == 0) {
            return readInteger(trimmed(element->GetText()), out);
        }
        if (std::strcmp(name, "real") == 0) {
            return readReal(trimmed(element->GetText()), out);
        }
        // The first letter is enough to tell the two apart, as only these two names reach the
        // assignment.
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            *out = Value(name[0] == 't');
            return true;
        }
        // The content is not looked at, but the entry keeps its place: an array keeps its length
        // and a dictionary keeps the key, with an empty Value.
        if (std::strcmp(name, "data") == 0 || std::strcmp(name, "date") == 0) {
            *out = Value();
            return true;
        }
        return fail("unknown element");
    }

    const char* error() const { return error_; }

  private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    bool readDict(const tinyxml2::XMLElement* element, Value* out, int depth) {
        ValueMap map;
        // Each round consumes two siblings, a key and its value, so the step is made at the end of
        // the body from the value. A trailing key with no value after it refuses the whole list.
        for (auto* key = element->FirstChildElement(); key != nullptr;) {
            if (std::strcmp(key->Name(), "key") != 0) {
                return fail("dictionary entry without a key");
            }
            auto* value = key->NextSiblingElement();
            if (value == nullptr) {
                return fail("dictionary key without a value");
            }
            Value item;
            if (!read(value, &item, depth + 1)) {
                return false;
            }
            const char* keyText = key->GetText();
            // A repeated key overwrites the earlier entry, so the last one wins. A key element
            // without text is stored under the empty string.
            map[keyText == nullptr ? std::string() : std::string(keyText)] = std::move(item);
            key = value->NextSiblingElement();
        }
        *out = Value(std::move(map));
        return true;
    }

    // Splits on the sign to cover both 64-bit ranges: negatives parse as int64 down to -2^63, the
    // rest as uint64 up to 2^64 - 1. The plus sign is removed first because from_chars does not
    // accept one.
    bool readInteger(std::string_view text, Value* out) {
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        // Must come before the front() call below, which is undefined on an empty view.
        if (text.empty()) {
            return fail("empty integer");
        }
        if (text.front() == '-') {
            std::int64_t n = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            // from_chars stops at the first character it cannot use and still reports success, so
            // "12abc" is caught only by comparing end. A number outside int64 sets ec and is
            // refused, not saturated as reals are.
            if (ec != std::errc() || end != text.data() + text.size()) {
                return fail("malformed integer");
            }
            *out = integerValue(n);
            return true;
        }
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size()) {
            return fail("malformed integer");
        }
        *out = unsignedValue(n);
        return true;
    }

    bool readReal(std::string_view text, Value* out) {
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        double d = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        // An out-of-range number passes this test, since from_chars has still consumed all of it;
        // it is settled below.
        if (text.empty() || end != text.data() + text.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range)) {
            return fail("malformed real");
        }
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone here: saturate as strtod would, to infinity when
            // the exponent is too large and to zero when it is too small.
            const bool negative = text.front() == '-';
            // The sign of the exponent tells overflow from underflow: "-1e999" has none after the
            // e and becomes minus infinity, while "1e-999" becomes zero.
            const std::size_t e = text.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
            d = negative ? -d : d;
        }
        *out = Value(d);
        return true;
    }

    std::size_t count_ = 0;
    const char* error_ = "malformed";
};

bool readXml(const unsigned char* bytes, std::size_t size, Value* out) {
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(bytes), size) != tinyxml2::XML_SUCCESS) {
        engineLog("PropertyList: malformed XML: %s", document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // A root with another name is taken as the top object itself, so a bare dict element without
    // the plist wrapper is read too. An empty plist element leaves root null and is refused below.
    if (root != nullptr && std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
        if (root != nullptr && root->NextSiblingElement() != nullptr) {
            engineLog("PropertyList: more than one top-level object");
            return false;
        }
    }
    if (root == nullptr) {
        engineLog("PropertyList: no top-level object");
        return false;
    }
    XmlReader reader;
    if (!reader.read(root, out, 0)) {
        engineLog("PropertyList: %s", reader.error());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- binary reader

class BinaryReader {
  public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    BinaryReader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // The layout is an 8-byte signature, the objects, the offset table and a 32-byte trailer. The
    // trailer gives the width of a table entry, the width of a reference, the object count, the
    // top object's index and the table's position; everything else is found from these.
    bool read(Value* out) {
        constexpr std::size_t kTrailer = 32;
        if (size_ < 8 + kTrailer) {
            return fail("too short");
        }
        const unsigned char* trailer = bytes_ + size_ - kTrailer;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        objectCount_ = be(trailer + 8, 8);
        const std::uint64_t top = be(trailer + 16, 8);
        tableOffset_ = be(trailer + 24, 8);
        const std::size_t tableEnd = size_ - kTrailer;
        // Later reads rely on these checks and on their order. The widths are tested before the
        // division, and the table offset before the subtraction, which could otherwise wrap.
        // Dividing avoids an overflowing product: with the table at 90, its end at 100 and 2-byte
        // entries, at most 5 objects are accepted.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || objectCount_ == 0 ||
            top >= objectCount_ || tableOffset_ < 8 || tableOffset_ > tableEnd ||
            objectCount_ > (tableEnd - tableOffset_) / offsetSize_) {
            return fail("bad trailer");
        }
        return readObject(top, out, 0);
    }

    const char* error() const { return error_; }

  private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    // Reads n bytes, most significant first: 01 2C gives 300. It checks no bounds, so callers must
    // do that first, and n must not exceed 8 or the leading bytes are shifted out.
    static std::uint64_t be(const unsigned char* p, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v = (v << 8) | p[i];
        }
        return v;
    }

    // Bytes [offset, offset + n) lie inside the object area.
    bool inObjects(std::uint64_t offset, std::uint64_t n) const {
        // Compares n with the room left instead of adding, because offset + n could wrap. With the
        // table at 50, offset 48 allows n up to 2.
        return offset >= 8 && offset <= tableOffset_ && n <= tableOffset_ - offset;
    }

    // Maps an object index to its position. The table entry is inside the buffer because read()
    // checked the count against the table's size, and the last test makes sure that at least the
    // marker byte can be read.
    bool objectOffset(std::uint64_t index, std::uint64_t* offset) const {
        if (index >= objectCount_) {
            return false;
        }
        *offset = be(bytes_ + tableOffset_ + index * offsetSize_, offsetSize_);
        return inObjects(*offset, 1);
    }

    // The element count of a string, data, array or dictionary object; *pos moves past it.
    bool readCount(std::uint64_t* pos, unsigned info, std::uint64_t* count) {
        // Counts up to 14 sit in the marker itself; 15 says that an integer object with the real
        // count follows.
        if (info != 0xF) {
            *count = info;
            return true;
        }
        if (!inObjects(*pos, 1)) {
            return fail("truncated count");
        }
        const unsigned char marker = bytes_[*pos];
        // The low four bits are a power of two. After a string marker 5F, the bytes 11 01 2C mean
        // a 2-byte count of 300, and *pos moves on by 3. The count is not compared with the data
        // here; callers do that.
        const unsigned width = 1u << (marker & 0xF);
        if ((marker >> 4) != 0x1 || width > 8 || !inObjects(*pos + 1, width)) {
            return fail("bad count");
        }
        *count = be(bytes_ + *pos + 1, width);
        *pos += 1 + width;
        return true;
    }

    // The marker's high four bits select the kind, the low four bits a size or count. An array
    // that refers back to itself is not detected as such: the recursion ends when it meets the
    // depth limit.
    bool readObject(std::uint64_t index, Value* out, int depth) {
        if (depth > kMaxDepth || ++count_ > kMaxValues) {
            return fail("nested too deeply or too large");
        }
        std::uint64_t pos = 0;
        if (!objectOffset(index, &pos)) {
            return fail("bad object offset");
        }
        // From here on pos is the first byte after the marker, which is what readCount, readArray
        // and readDict expect.
        const unsigned char marker = bytes_[pos++];
        const unsigned info = marker & 0xF;
        switch (marker >> 4) {
            case 0x0:
                if (info == 0x8 || info == 0x9) {
                    *out = Value(info == 0x9);
                    return true;
                }
                if (info == 0x0 || info == 0xF) {
                    *out = Value();
                    return true;
                }
                return fail("bad simple object");
            case 0x1: {
                // The low bits are a power of two, so 0 to 4 mean 1 to 16 bytes. Signedness
                // depends on the width: a single FF is 255, while eight FF bytes are -1.
                if (info > 4 || !inObjects(pos, 1u << info)) {
                    return fail("bad integer");
                }
                if (info < 3) {  // 1, 2 and 4 bytes are unsigned
                    *out = unsignedValue(be(bytes_ + pos, 1u << info));
                } else if (info == 3) {
                    *out = integerValue(static_cast<std::int64_t>(be(bytes_ + pos, 8)));
                } else {
                    // 128 bits: only values that fit 64 bits (signed or unsigned) are written.
                    const std::uint64_t high = be(bytes_ + pos, 8);
                    const std::uint64_t low = be(bytes_ + pos + 8, 8);
                    // A high half of zero leaves an unsigned 64-bit number. A high half of all
                    // ones is the sign extension of a negative one, which requires the low half's
                    // top bit to be set: a low half ending in FE with all other bits set is -2.
                    if (high == 0) {
                        *out = unsignedValue(low);
                    } else if (high == ~std::uint64_t{0} && (low >> 63) != 0) {
                        *out = integerValue(static_cast<std::int64_t>(low));
                    } else {
                        return fail("integer beyond 64 bits");
                    }
                }
                return true;
            }
            case 0x2:
                if (info == 2 && inObjects(pos, 4)) {
                    const auto bits = static_cast<std::uint32_t>(be(bytes_ + pos, 4));
                    float f;
                    // Copies the bit pattern; a plain conversion would turn the bits into a number
                    // of that size instead of the stored real.
                    std::memcpy(&f, &bits, 4);
                    *out = Value(f);
                    return true;
                }
                if (info == 3 && inObjects(pos, 8)) {
                    const std::uint64_t bits = be(bytes_ + pos, 8);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    *out = Value(d);
                    return true;
                }
                return fail("bad real");
            case 0x3:
                if (info != 3 || !inObjects(pos, 8)) {
                    return fail("bad date");
                }
                *out = Value();
                return true;
            case 0x4: {
                std::uint64_t n = 0;
                // The bytes are dropped, but their extent is still checked, so a truncated list is
                // refused. The message set here replaces the one left by readCount.
                if (!readCount(&pos, info, &n) || !inObjects(pos, n)) {
                    return fail("bad data");
                }
                *out = Value();
                return true;
            }
            case 0x5: {
                std::uint64_t n = 0;
                if (!readCount(&pos, info, &n) || !inObjects(pos, n)) {
                    return fail("bad string");
                }
                // Charged before the copy is made, and again each time a shared string is reached.
                // It returns without a new message so that the reason from spendText stands.
                if (!spendText(n)) {
                    return false;
                }
                const auto* first = reinterpret_cast<const char*>(bytes_ + pos);
                std::string text(first, first + n);
                // Pure ASCII is kept as copied. Otherwise the text is rebuilt from the source
                // bytes, each taken as one code point, so that E9 becomes U+00E9 and the result is
                // valid UTF-8.
                if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
                    text.clear();
                    for (std::uint64_t i = 0; i < n; ++i) {
                        platform::appendUtf8(text, bytes_[pos + i]);  // bytes above 0x7F read as Latin-1
                    }
                }
                *out = Value(std::move(text));
                return true;
            }
            case 0x6: {
                std::uint64_t n = 0;
                // n counts 16-bit units, not bytes. Comparing it with tableOffset_ first keeps n *
                // 2 from wrapping around to a small number that would pass inObjects.
                if (!readCount(&pos, info, &n) || n > tableOffset_ || !inObjects(pos, n * 2)) {
                    return fail("bad string");
                }
                if (!spendText(n * 2)) {
                    return false;
                }
                *out = Value(utf16ToUtf8(bytes_ + pos, n));
                return true;
            }
            case 0x8:
                // The low bits hold the length minus one, so marker 80 is followed by one byte.
                if (!inObjects(pos, info + 1u)) {
                    return fail("bad identifier");
                }
                *out = Value();
                return true;
            case 0xA:
                // The depth is passed on unchanged; the container functions add one for their
                // children.
                return readArray(pos, info, out, depth);
            case 0xD:
                return readDict(pos, info, out, depth);
            default:
                return fail("unknown object");
        }
    }

    // textBytes_ never exceeds the limit, so the subtraction cannot wrap, whereas adding bytes to
    // the total could. The budget counts source bytes; the UTF-8 made from them can be longer.
    bool spendText(std::uint64_t bytes) {
        if (bytes > kMaxTextBytes - textBytes_) {
            return fail("too much text");
        }
        textBytes_ += bytes;
        return true;
    }

    // The bounds are checked before the resize, so the allocation is limited by the size of the
    // file and not by a claimed count. The indices themselves are checked later, by objectOffset.
    bool readRefs(std::uint64_t pos, std::uint64_t n, std::vector<std::uint64_t>* refs) {
        if (n > tableOffset_ || !inObjects(pos, n * refSize_)) {
            return fail("truncated references");
        }
        refs->resize(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            (*refs)[i] = be(bytes_ + pos + i * refSize_, refSize_);
        }
        return true;
    }

    bool readArray(std::uint64_t pos, unsigned info, Value* out, int depth) {
        std::uint64_t n = 0;
        std::vector<std::uint64_t> refs;
        if (!readCount(&pos, info, &n) || !readRefs(pos, n, &refs)) {
            return false;
        }
        ValueVector items;
        items.reserve(refs.size());
        for (std::uint64_t ref : refs) {
            Value item;
            if (!readObject(ref, &item, depth + 1)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        *out = Value(std::move(items));
        return true;
    }

    bool readDict(std::uint64_t pos, unsigned info, Value* out, int depth) {
        std::uint64_t n = 0;
        std::vector<std::uint64_t> refs;
        // All n keys come first, then all n values, hence twice n references. Limiting n to half
        // the object area keeps the doubling from wrapping.
        if (!readCount(&pos, info, &n) || n > tableOffset_ / 2 || !readRefs(pos, n * 2, &refs)) {
            return false;
        }
        ValueMap map;
        for (std::uint64_t i = 0; i < n; ++i) {
            Value key;
            if (!readObject(refs[i], &key, depth + 1)) {
                return false;
            }
            // Keys are ordinary objects reached by reference, so any kind could turn up here;
            // asString() is used only once the type is known to be a string.
            if (key.getType() != Value::Type::STRING) {
                return fail("dictionary key is not a string");
            }
            Value item;
            // With n = 2 and references 4, 5, 6, 7, key 4 goes with value 6 and key 5 with value
            // 7. A repeated key keeps the last value.
            if (!readObject(refs[n + i], &item, depth + 1)) {
                return false;
            }
            map[key.asString()] = std::move(item);
        }
        *out = Value(std::move(map));
        return true;
    }

    static std::string utf16ToUtf8(const unsigned char* p, std::uint64_t units) {
        std::string text;
        for (std::uint64_t i = 0; i < units; ++i) {
            std::uint32_t cp = (std::uint32_t{p[2 * i]} << 8) | p[2 * i + 1];
            // The i + 1 test keeps the read of the next unit inside the string when a high
            // surrogate comes last.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
                const std::uint32_t next = (std::uint32_t{p[2 * i + 2]} << 8) | p[2 * i + 3];
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = 1F600 in
                    // hexadecimal. The extra increment skips the low half just used.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
            // A joined pair is at least 0x10000, so only a lone half gets here. The unit after it
            // has not been consumed and is decoded on its own.
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;  // an unpaired surrogate
            }
            platform::appendUtf8(text, cp);
        }
        return text;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    // Also the end of the object area: inObjects measures every object read against it.
    std::uint64_t tableOffset_ = 0;
    std::size_t count_ = 0;
    std::uint64_t textBytes_ = 0;
    const char* error_ = "malformed";
};

// ---------------------------------------------------------------- XML writer

// False when the text holds a character XML 1.0 cannot carry (control characters).
bool appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";  // a raw CR would be read back as a line feed
                break;
            default:
                // Tests the unsigned copy, because where char is signed the bytes of multi-byte
                // UTF-8 are negative and would be taken for control characters.
                if (u < 0x20 && c != '\t' && c != '\n') {
                    return false;
                }
                out += c;
        }
    }
    return true;
}

// to_chars ignores the locale and writes the shortest text that reads back to the same value of
// type T, so the float 0.1f gives 0.1. On an error nothing is appended.
template <typename T>
void appendNumber(std::string& out, T number) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// Appends the value and its children as indented lines. One value that cannot be written fails the
// whole tree and leaves partial text in out, which the caller must discard. Lists read with data
// or dates hold empty Values, so they cannot be written back.
bool writeXmlValue(std::string& out, const Value& value, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
            out += "<integer>";
            appendNumber(out, value.asInt());
            out += "</integer>\n";
            return true;
        // The type is not recorded in the XML: 3000000000 reads back as unsigned, but an unsigned
        // 5 comes back as an int.
        case Value::Type::UNSIGNED:
            out += "<integer>";
            appendNumber(out, value.asUnsignedInt());
            out += "</integer>\n";
            return true;
        case Value::Type::FLOAT:
            out += "<real>";
            appendNumber(out, value.asFloat());
            out += "</real>\n";
            return true;
        // A whole number such as 3.0 is written as 3, and the real element is what makes it read
        // back as a double. Floats also come back as doubles.
        case Value::Type::DOUBLE:
            out += "<real>";
            appendNumber(out, value.asDouble());
            out += "</real>\n";
            return true;
        case Value::Type::BOOLEAN:
            out += value.asBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case Value::Type::STRING:
            out += "<string>";
            if (!appendEscaped(out, value.asString())) {
                return false;
            }
            out += "</string>\n";
            return true;
        case Value::Type::VECTOR:
            if (value.asValueVector().empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const Value& item : value.asValueVector()) {
                if (!writeXmlValue(out, item, depth + 1)) {
                    return false;
                }
            }
            out += indent + "</array>\n";
            return true;
        case Value::Type::MAP: {
            const ValueMap& map = value.asValueMap();
            if (map.empty()) {
                out += "<dict/>\n";
                return true;
            }
            // Pointers avoid copying the keys; they stay valid because the map is not changed
            // while they are in use.
            std::vector<const std::string*> keys;
            keys.reserve(map.size());
            for (const auto& entry : map) {
                keys.push_back(&entry.first);
            }
            // Compares the strings, not the pointers, whose order would vary between runs. The
            // order is by byte value, so "B" comes before "a".
            std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return *a < *b; });
            out += "<dict>\n";
            for (const std::string* key : keys) {
                out += indent + "\t<key>";
                if (!appendEscaped(out, *key)) {
                    return false;
                }
                out += "</key>\n";
                if (!writeXmlValue(out, map.at(*key), depth + 1)) {
                    return false;
                }
            }
            out += indent + "</dict>\n";
            return true;
        }
        case Value::Type::NONE:
        case Value::Type::INT_KEY_MAP:
        default:
            return false;  // no property-list form
    }
}

}  // namespace

bool readPropertyList(const unsigned char* bytes, std::size_t size, Value* out) {
    if (bytes == nullptr || size == 0 || out == nullptr) {
        return false;
    }
    Value result;
    // The size test comes first so that memcmp stays inside the buffer. Anything without this
    // exact signature is tried as XML and is refused there if it does not parse.
    if (size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0) {
        BinaryReader reader(bytes, size);
        if (!reader.read(&result)) {
            engineLog("PropertyList: malformed binary list: %s", reader.error());
            return false;
        }
    } else if (!readXml(bytes, size, &result)) {
        return false;
    }
    *out = std::move(result);
    return true;
}

bool writePropertyListXml(const Value& root, std::string* out) {
    if (out == nullptr) {
        return false;
    }
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!writeXmlValue(text, root, 0)) {
        return false;
    }
    text += "</plist>\n";
    *out = std::move(text);
    return true;
}

}  // namespace engine
