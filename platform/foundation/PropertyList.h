// PropertyList: the value type of preferences, resource lists and archived plain values, and XML
// property-list reading and writing (on tinyxml2, kept out of this header).
// A PlistValue may be null; null has no plist form, so writing a value that holds one fails cleanly.
// Reading never trusts its input: malformed or over-deep documents give an error, not a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

struct PlistDate {
    double secondsSince1970 = 0;
    bool operator==(const PlistDate&) const = default;
};

class PlistValue {
  public:
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    using Data = std::vector<uint8_t>;
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

    PlistValue() = default;
    PlistValue(std::nullptr_t) {}
    PlistValue(bool v) : value_(v) {}
    PlistValue(int v) : value_(static_cast<int64_t>(v)) {}
    PlistValue(unsigned v) : value_(static_cast<int64_t>(v)) {}
    PlistValue(long v) : value_(static_cast<int64_t>(v)) {}
    PlistValue(long long v) : value_(static_cast<int64_t>(v)) {}
    PlistValue(unsigned long v) : value_(clampUnsigned(v)) {}
    PlistValue(unsigned long long v) : value_(clampUnsigned(v)) {}
    PlistValue(double v) : value_(v) {}
    PlistValue(float v) : value_(static_cast<double>(v)) {}
    PlistValue(std::string v) : value_(std::move(v)) {}
    PlistValue(std::string_view v) : value_(std::string(v)) {}
    PlistValue(const char* v) : value_(std::string(v ? v : "")) {}
    PlistValue(Data v) : value_(std::move(v)) {}
    PlistValue(PlistDate v) : value_(v) {}
    PlistValue(Array v) : value_(std::move(v)) {}
    PlistValue(Dictionary v) : value_(std::move(v)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Bool || type() == Type::Integer || type() == Type::Real; }

    // Exact-type access: null when the value has another type.
    const bool* asBool() const { return std::get_if<bool>(&value_); }
    const int64_t* asInteger() const { return std::get_if<int64_t>(&value_); }
    const double* asReal() const { return std::get_if<double>(&value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const Data* asData() const { return std::get_if<Data>(&value_); }
    const PlistDate* asDate() const { return std::get_if<PlistDate>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
    Array* asArray() { return std::get_if<Array>(&value_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&value_); }

    // Numeric views with the usual conversions (bool, integer, real, and strings that hold a number);
    // nullopt for other types.
    std::optional<double> toDouble() const;
    std::optional<int64_t> toInt64() const;  // reals truncate toward zero, saturating
    std::optional<bool> toBool()
        const;  // numbers: non-zero; strings: "YES"/"true"/"y"/"t" or a non-zero number

    // Dictionary member lookup; null when this is no dictionary or the key is absent.
    const PlistValue* find(std::string_view key) const;

    // True when the value (and everything inside it) has a property-list form: no nulls, finite or not.
    bool isPlistCompatible() const;

    // Numbers compare by value across bool, integer and real (as plist consumers see them).
    bool operator==(const PlistValue& other) const;

  private:
    static int64_t clampUnsigned(unsigned long long v) {
        return v > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
    }
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, PlistDate, Array, Dictionary>
        value_;
};

// Deepest nesting read or written: the document's value is level 1, each array or dictionary adds
// one. Deeper documents are refused with a reason (not left to the XML parser's own limit), and
// deeper values are not written, so whatever is written reads back.
constexpr int kMaxPropertyListDepth = 64;

// XML property-list text of a value. nullopt (with the reason in error) when the value holds a null.
std::optional<std::string> writePropertyList(const PlistValue& value, std::string* error = nullptr);
// Parses XML property-list text; nullopt with the reason in error for anything malformed.
std::optional<PlistValue> readPropertyList(std::string_view xml, std::string* error = nullptr);

std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path,
                                               std::string* error = nullptr);
// Atomic write (temporary file and rename).
[[nodiscard]] bool writePropertyListFile(const std::filesystem::path& path, const PlistValue& value,
                                         std::string* error = nullptr);

// Base64 as property lists use it (standard alphabet, '=' padding; whitespace ignored when decoding).
std::string base64Encode(const PlistValue::Data& data);
std::optional<PlistValue::Data> base64Decode(std::string_view text);

// ISO 8601 UTC dates ("2026-01-01T12:00:00Z"), whole seconds.
std::string formatPlistDate(PlistDate date);
std::optional<PlistDate> parsePlistDate(std::string_view text);

}  // namespace platform
