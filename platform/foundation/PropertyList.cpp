/*
 * Turns PlistValue trees into XML property-list text and back, and converts between kinds of value
 * on request. Writing descends through writeValue, which appends to one string that
 * writePropertyList hands out only when the whole tree succeeded. Reading goes the other way:
 * tinyxml2 parses the text, readPropertyList picks the value element, and readValue copies it into
 * a tree of its own. The two walks must agree on element names, number, date and base64 text and
 * the depth bound, so a change to one needs its match in the other. Failures travel up as false or
 * nullopt.
 */
#include "platform/foundation/PropertyList.h"

#include <tinyxml2.h>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/foundation/Assert.h"
#include "platform/foundation/ErrorOut.h"
#include "platform/foundation/Files.h"

namespace platform {

namespace {

// The result is a view into the caller's text, so it lives only as long as that text. For "  12 "
// b is 2 and e is 3, giving a length of 2.
std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) {
        return {};
    }
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Takes a whole decimal integer or nothing. from_chars accepts '-' but no leading '+', so a '+' is
// dropped first. It also stops without an error at the first character it cannot use, hence the
// test that ptr reached the end: "12abc" yields 12 and is refused. A number past the int64_t range
// sets ec and is refused too; toInt64 then falls back to its saturating path.
std::optional<int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// The names of NaN and the infinities match in either case, so formatReal's "+infinity" and a
// hand-written "INF" both read. Anything else must be a number from end to end. A value too large
// for a double, such as "1e400", gives nullopt, not infinity.
std::optional<double> parseReal(std::string_view text) {
    text = trim(text);
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (lower == "-inf" || lower == "-infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return v;
}

// Spells the non-finite values in a form parseReal recognises. to_chars and from_chars both ignore
// the locale, so the decimal point is '.' wherever the file is written or read.
std::string formatReal(double v) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "+infinity" : "-infinity";
    }
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

// Covers element text only: quotes pass unchanged because no value is written into an attribute.
// The bytes of multi-byte UTF-8 characters reach the default case and are copied as they are.
void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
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
                out += "&#13;";
                break;  // a raw CR would come back as LF
            default:
                out += c;
        }
    }
}

// Characters XML 1.0 cannot carry at all.
bool hasForbiddenControl(std::string_view s) {
    // The bytes are compared as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be
    // negative and count as below 0x20.
    for (unsigned char c : s) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return true;
        }
    }
    return false;
}

// Appends the element for v to out. `indent` counts from 0 where readValue's depth counts from 1,
// so refusing indent 64 here matches refusing depth 65 there. On failure out keeps the partial
// text, and the caller must drop it.
bool writeValue(std::string& out, const PlistValue& v, int indent, std::string* error) {
    // What the reader would refuse is not written: a file that cannot be read back loses the data.
    if (indent >= kMaxPropertyListDepth) {
        return failWith(error,
                        "values nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels");
    }
    std::string pad(static_cast<size_t>(indent), '\t');
    switch (v.type()) {
        case PlistValue::Type::Null:
            return failWith(error, "a null value has no property-list form");
        case PlistValue::Type::Bool:
            out += pad + (*v.asBool() ? "<true/>\n" : "<false/>\n");
            return true;
        case PlistValue::Type::Integer:
            out += pad + "<integer>" + std::to_string(*v.asInteger()) + "</integer>\n";
            return true;
        case PlistValue::Type::Real:
            out += pad + "<real>" + formatReal(*v.asReal()) + "</real>\n";
            return true;
        case PlistValue::Type::String:
            if (hasForbiddenControl(*v.asString())) {
                return failWith(error, "a string holds control characters that XML cannot carry");
            }
            out += pad + "<string>";
            appendEscaped(out, *v.asString());
            out += "</string>\n";
            return true;
        case PlistValue::Type::Data:
            out += pad + "<data>" + base64Encode(*v.asData()) + "</data>\n";
            return true;
        case PlistValue::Type::Date:
            out += pad + "<date>" + formatPlistDate(*v.asDate()) + "</date>\n";
            return true;
        case PlistValue::Type::Array: {
            if (v.asArray()->empty()) {
                out += pad + "<array/>\n";
                return true;
            }
            out += pad + "<array>\n";
            for (const auto& item : *v.asArray()) {
                if (!writeValue(out, item, indent + 1, error)) {
                    return false;
                }
            }
            out += pad + "</array>\n";
            return true;
        }
        case PlistValue::Type::Dictionary: {
            if (v.asDictionary()->empty()) {
                out += pad + "<dict/>\n";
                return true;
            }
            out += pad + "<dict>\n";
            // The map iterates in key order, so the same contents give the same text whatever
            // order they were inserted in.
            for (const auto& [key, item] : *v.asDictionary()) {
                if (hasForbiddenControl(key)) {
                    return failWith(error, "a key holds control characters that XML cannot carry");
                }
                out += pad + "\t<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                if (!writeValue(out, item, indent + 1, error)) {
                    // Each dictionary level puts its key in front while the failure returns, so
                    // the message reads as a path from the outside in: "under key 'a': under key
                    // 'b': ..." for a bad value at b inside a. Arrays add no index.
                    if (error) {
                        *error = "under key '" + printableName(key) + "': " + *error;
                    }
                    return false;
                }
            }
            out += pad + "</dict>\n";
            return true;
        }
    }
    return failWith(error, "unknown value type");
}

// GetText gives null for an element without text, which reads as empty text here. The view points
// into the parsed document, so it must be copied before that document is destroyed.
std::string_view textOf(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    return t ? std::string_view(t) : std::string_view();
}

// `depth` is the value's level: 1 for the document's value, one more inside each array or dict.
std::optional<PlistValue> readValue(const tinyxml2::XMLElement* e, int depth, std::string* error) {
    // Our own bound, well inside the parser's, so the recursion below stays shallow whatever the
    // file holds.
    if (depth > kMaxPropertyListDepth) {
        failWith(error, "values nested deeper than " + std::to_string(kMaxPropertyListDepth) +
                            " levels on line " + std::to_string(e->GetLineNum()));
        return std::nullopt;
    }
    std::string_view name = e->Name();
    // String text is taken untrimmed, while numbers and dates are trimmed and base64Decode skips
    // whitespace itself.
    if (name == "string") {
        return PlistValue(std::string(textOf(e)));
    }
    if (name == "integer") {
        if (auto v = parseInteger(textOf(e))) {
            return PlistValue(*v);
        }
        failWith(error,
                 "bad integer '" + printableName(textOf(e)) + "' on line " + std::to_string(e->GetLineNum()));
        return std::nullopt;
    }
    if (name == "real") {
        if (auto v = parseReal(textOf(e))) {
            return PlistValue(*v);
        }
        failWith(error,
                 "bad real '" + printableName(textOf(e)) + "' on line " + std::to_string(e->GetLineNum()));
        return std::nullopt;
    }
    if (name == "true" || name == "false") {
        return PlistValue(name == "true");
    }
    if (name == "data") {
        if (auto v = base64Decode(textOf(e))) {
            return PlistValue(std::move(*v));
        }
        failWith(error, "bad base64 data on line " + std::to_string(e->GetLineNum()));
        return std::nullopt;
    }
    if (name == "date") {
        if (auto v = parsePlistDate(trim(textOf(e)))) {
            return PlistValue(*v);
        }
        failWith(error,
                 "bad date '" + printableName(textOf(e)) + "' on line " + std::to_string(e->GetLineNum()));
        return std::nullopt;
    }
    if (name == "array") {
        PlistValue::Array items;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // One bad item refuses the whole array, and through the callers the whole document; no
            // partial tree comes back.
            auto item = readValue(c, depth + 1, error);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
    }
    if (name == "dict") {
        PlistValue::Dictionary dict;
        // Each pass consumes two elements: c starts at the key, moves to its value inside the
        // body, and the loop header then steps to the next key.
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (std::string_view(c->Name()) != "key") {
                failWith(error, "expected <key> in <dict> on line " + std::to_string(c->GetLineNum()));
                return std::nullopt;
            }
            std::string key(textOf(c));
            c = c->NextSiblingElement();
            if (!c) {
                failWith(error, "key '" + printableName(key) + "' has no value");
                return std::nullopt;
            }
            auto item = readValue(c, depth + 1, error);
            if (!item) {
                return std::nullopt;
            }
            dict.insert_or_assign(std::move(key), std::move(*item));  // a repeated key: the last one wins
        }
        return PlistValue(std::move(dict));
    }
    failWith(error,
             "unknown element <" + printableName(name) + "> on line " + std::to_string(e->GetLineNum()));
    return std::nullopt;
}

// A character's position is its 6-bit value: 'A' is 0, 'a' is 26, '/' is 63. base64Decode builds
// its reverse table from this string, so both directions share one alphabet.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// ---- PlistValue ------------------------------------------------------------------------------

std::optional<double> PlistValue::toDouble() const {
    if (auto b = asBool()) {
        return *b ? 1.0 : 0.0;
    }
    if (auto i = asInteger()) {
        return static_cast<double>(*i);
    }
    if (auto d = asReal()) {
        return *d;
    }
    // Text follows the same rules as a real element, so "nan" and "inf" count as numbers here too.
    if (auto s = asString()) {
        return parseReal(*s);
    }
    return std::nullopt;
}

std::optional<int64_t> PlistValue::toInt64() const {
    // Integers and integer text are answered before the detour through double, which holds every
    // whole number exactly only up to 2^53: 9007199254740993 would come back as 9007199254740992.
    if (auto i = asInteger()) {
        return *i;
    }
    if (auto s = asString()) {
        if (auto i = parseInteger(*s)) {
            return i;
        }
    }
    // Bools, reals and text that parseInteger refused come this way: "12.7" truncates to 12, and
    // "9223372036854775808", one past the range, becomes 2^63 and saturates below.
    auto d = toDouble();
    if (!d) {
        return std::nullopt;
    }
    // Casting NaN or an out-of-range double to int64_t is undefined, so those cases are settled
    // first. The literal 9223372036854775807.0 rounds to 2^63, which no longer fits, hence >= and
    // not >.
    if (std::isnan(*d)) {
        return 0;
    }
    if (*d >= 9223372036854775807.0) {
        return INT64_MAX;
    }
    if (*d <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(*d);
}

std::optional<bool> PlistValue::toBool() const {
    // For strings only the first letter after trimming counts, then the numeric value. Text that
    // is neither, such as "no" or an empty string, is false and not nullopt; nullopt is left for
    // types without a numeric view.
    if (auto s = asString()) {
        std::string_view t = trim(*s);
        if (!t.empty() && (t[0] == 'Y' || t[0] == 'y' || t[0] == 'T' || t[0] == 't')) {
            return true;
        }
        auto d = parseReal(t);
        return d && *d != 0;
    }
    auto d = toDouble();
    if (!d) {
        return std::nullopt;
    }
    return *d != 0;
}

// The pointer leads into this value's own dictionary and dangles once the entry is erased or the
// value destroyed. The map's transparent comparison finds the key without building a std::string.
const PlistValue* PlistValue::find(std::string_view key) const {
    auto d = asDictionary();
    if (!d) {
        return nullptr;
    }
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// Looks for nulls at any level and nothing else. Control characters and excessive depth are found
// by writeValue, so a true here does not promise that writing succeeds.
bool PlistValue::isPlistCompatible() const {
    switch (type()) {
        case Type::Null:
            return false;
        case Type::Array:
            for (const auto& v : *asArray()) {
                if (!v.isPlistCompatible()) {
                    return false;
                }
            }
            return true;
        case Type::Dictionary:
            for (const auto& [k, v] : *asDictionary()) {
                if (!v.isPlistCompatible()) {
                    return false;
                }
            }
            return true;
        default:
            return true;
    }
}

// Two integers compare exactly; other number pairs compare as doubles, so true equals 1 and 1.0,
// and NaN does not equal itself. Containers compare item by item through this same operator, so
// the rule holds inside them too. A string never equals a number.
bool PlistValue::operator==(const PlistValue& other) const {
    if (isNumber() && other.isNumber()) {
        if (type() == Type::Integer && other.type() == Type::Integer) {
            return *asInteger() == *other.asInteger();
        }
        return *toDouble() == *other.toDouble();
    }
    return value_ == other.value_;
}

// ---- XML -------------------------------------------------------------------------------------

std::optional<std::string> writePropertyList(const PlistValue& value, std::string* error) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The value starts at indent 0, level 1 of the depth bound; the plist wrapper is not counted.
    if (!writeValue(out, value, 0, error)) {
        return std::nullopt;
    }
    out += "</plist>\n";
    return out;
}

std::optional<PlistValue> readPropertyList(std::string_view xml, std::string* error) {
    // The first argument turns on entity processing, which changes the escapes made by
    // appendEscaped back into characters.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        failWith(error, std::string("malformed XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "unknown error"));
        return std::nullopt;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
        failWith(error, "no root element");
        return std::nullopt;
    }
    // The wrapper is optional: a document whose root is itself a value, such as a bare dict, is
    // read the same way.
    if (std::string_view(root->Name()) == "plist") {
        root = root->FirstChildElement();
        if (!root) {
            failWith(error, "empty <plist>");
            return std::nullopt;
        }
        if (root->NextSiblingElement()) {
            failWith(error, "<plist> holds more than one value");
            return std::nullopt;
        }
    }
    return readValue(root, 1, error);
}

std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path, std::string* error) {
    auto bytes = readFile(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    return readPropertyList(*bytes, error);
}

bool writePropertyListFile(const std::filesystem::path& path, const PlistValue& value, std::string* error) {
    // The text is complete before the file is touched, so a value that cannot be written leaves an
    // existing file as it was.
    auto text = writePropertyList(value, error);
    if (!text) {
        return false;
    }
    return writeFileAtomically(path, *text, error);
}

// ---- Base64 and dates ------------------------------------------------------------------------

std::string base64Encode(const PlistValue::Data& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for fewer than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    // One or two bytes remain, and the missing low bits are zero. The single byte 77 gives 77 <<
    // 16, whose top two 6-bit groups are 19 and 16: "TQ==". Two bytes give three characters and
    // one '='.
    if (i < data.size()) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < data.size()) {
            n |= uint32_t(data[i + 1]) << 8;
        }
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < data.size() ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<PlistValue::Data> base64Decode(std::string_view text) {
    // Each byte's 6-bit value, or -1 for a byte outside the alphabet.
    static const std::array<int8_t, 256> kValues = [] {
        std::array<int8_t, 256> values;
        values.fill(-1);
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(kBase64[i])] = static_cast<int8_t>(i);
        return values;
    }();
    PlistValue::Data out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) {
            return std::nullopt;  // data after padding
        }
        const int value = kValues[static_cast<unsigned char>(c)];
        if (value < 0) {
            return std::nullopt;
        }
        // acc may shift old bits out at the top, which is harmless: at most the low 12 bits are
        // still wanted. For "TQ==", 19 then 16 make 1232 with 12 bits held; 4 stay behind and 1232
        // >> 4 gives back 77.
        acc = (acc << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    // Six bits left over mean a lone final character, too little for a byte. Leftovers of 2 or 4
    // bits are normal, and missing padding is accepted: "TQ" decodes like "TQ==".
    if (padding > 2 || bits >= 6) {
        return std::nullopt;
    }
    return out;
}

std::string formatPlistDate(PlistDate date) {
    // Rounds toward the past, also before 1970: -0.5 becomes -1, written as 1969-12-31T23:59:59Z.
    // The range test has to precede the cast to time_t, which is undefined for NaN or values that
    // do not fit.
    double s = std::floor(date.secondsSince1970);
    if (!std::isfinite(s) || s < -62135596800.0 || s > 253402300799.0) {
        s = 0;  // outside years 1..9999 there is no ISO form; write the epoch rather than garbage
    }
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<PlistDate> parsePlistDate(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    std::string t(text);
    int consumed = 0;
    // %n stores the characters read but does not add to the count, so a full match returns 7.
    // Comparing consumed with the size refuses trailing text after the 'Z'.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &consumed) != 7 ||
        z != 'Z' || consumed != static_cast<int>(t.size())) {
        return std::nullopt;
    }
    // The negative tests are needed because %2d also accepts a sign, as in "-1". Second 60 admits
    // leap seconds; timegm carries it into the next minute.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 ||
        s < 0) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, matching gmtime_r in formatPlistDate; mktime would shift the
    // result by the local time zone.
    return PlistDate{static_cast<double>(timegm(&tm))};
}

}  // namespace platform
