#include "engine/core/Value.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Utils.h"

namespace engine {

// The read-only container accessors return references to these empties when the kind does not
// match, so they must outlive every such reference.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// Truncation toward zero that saturates at the ends of the target range; NaN gives 0.
template <class Int>
Int saturatingTruncate(double value) {
    // NaN fails both range comparisons below and would reach the cast, where converting it to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // For an unsigned target the minimum is 0, so -3.5 gives 0; for int, -3.5 passes through and
    // truncates to -3.
    if (value <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // The limits of 32-bit targets are exact as doubles, so 3e9 gives 2147483647 for int but stays
    // 3000000000 for unsigned int.
    if (value >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    // Only values strictly between the limits get here, which keeps the cast defined.
    return static_cast<Int>(value);
}

// Narrows to float with finite values clamped to the float range: 1e39 becomes FLT_MAX rather than
// an out-of-range cast. Infinities and NaN skip both clamps and keep their meaning as floats.
float doubleToFloat(double value) {
    if (value > static_cast<double>(FLT_MAX) && !std::isinf(value))
        return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX) && !std::isinf(value))
        return -FLT_MAX;
    return static_cast<float>(value);
}

template <class Number>
std::string fixedString(Number value, int precision) {
    // The longest finite double has 309 digits before the point; with a sign, the point and 16
    // decimals that makes 327 characters, so the buffer suffices for the precisions used here.
    char buffer[512];
    // to_chars ignores the locale, so the point is '.' everywhere, and it writes no terminating
    // zero; the string is therefore built from the end pointer it returns.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

void appendIndent(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
}

// Declared ahead because the container helpers call it for their elements and it calls them back
// for nested containers.
void describe(const Value& value, int depth, std::string& out);

// Writes one "index: element" line per entry between brackets, one tab deeper than the brackets.
// At depth 0 a vector of 1 and "a" gives "[\n\t0: 1\n\t1: a\n]\n".
void describeVector(const ValueVector& vector, int depth, std::string& out) {
    // A nested container follows its "key: " label on the same line, so it first moves to a new
    // line; the outermost one gets its leading newline from getDescription().
    if (depth > 0)
        out += "\n";
    appendIndent(out, depth);
    out += "[\n";
    int index = 0;
    for (const Value& element : vector) {
        appendIndent(out, depth + 1);
        out += std::to_string(index++);
        out += ": ";
        describe(element, depth + 1, out);
    }
    appendIndent(out, depth);
    out += "]\n";
}

template <class MapType>
void describeMap(const MapType& map, int depth, std::string& out) {
    // Same layout rule as for vectors: only a nested map has a label in front of it to break away
    // from.
    if (depth > 0)
        out += "\n";
    appendIndent(out, depth);
    out += "{\n";
    // The maps are unordered, so the order of entries is unspecified and can differ between maps
    // with equal contents.
    for (const auto& [key, element] : map) {
        appendIndent(out, depth + 1);
        // The branch is chosen at compile time because std::to_string does not accept a string
        // key, and appending an int key directly would add a single character instead of its
        // digits.
        if constexpr (std::is_same_v<typename MapType::key_type, int>) {
            out += std::to_string(key);
        } else {
            out += key;
        }
        out += ": ";
        describe(element, depth + 1, out);
    }
    appendIndent(out, depth);
    out += "}\n";
}

// Passes containers to their helper at the same depth, and the helper adds one level for its
// elements. The value is const here, so the read-only accessors are used and nothing is converted
// by describing it.
void describe(const Value& value, int depth, std::string& out) {
    switch (value.getType()) {
        case Value::Type::VECTOR:
            describeVector(value.asValueVector(), depth, out);
            break;
        case Value::Type::MAP:
            describeMap(value.asValueMap(), depth, out);
            break;
        case Value::Type::INT_KEY_MAP:
            describeMap(value.asIntKeyMap(), depth, out);
            break;
        default:
            // Kind none has an empty string form, so it shows as a label followed by nothing.
            out += value.asString();
            out += "\n";
            break;
    }
}

}  // namespace

Value::Value() : type_(Type::NONE) {
    // Clears the widest scalar member, so the other constructors, which delegate here, start from
    // a zeroed union.
    field_.doubleVal = 0.0;
}

Value::Value(unsigned char v) : Value() {
    type_ = Type::BYTE;
    field_.byteVal = v;
}

Value::Value(int v) : Value() {
    type_ = Type::INTEGER;
    field_.intVal = v;
}

Value::Value(unsigned int v) : Value() {
    type_ = Type::UNSIGNED;
    field_.unsignedVal = v;
}

Value::Value(float v) : Value() {
    type_ = Type::FLOAT;
    field_.floatVal = v;
}

Value::Value(double v) : Value() {
    type_ = Type::DOUBLE;
    field_.doubleVal = v;
}

// Pointers other than character pointers convert implicitly to bool, so passing one stores true or
// false rather than failing to compile.
Value::Value(bool v) : Value() {
    type_ = Type::BOOLEAN;
    field_.boolVal = v;
}

// Without this overload a string literal would select the bool constructor, since a pointer
// converts to bool more readily than to std::string.
Value::Value(const char* v) : Value() {
    type_ = Type::STRING;
    field_.strVal = new std::string(v ? v : "");
}

Value::Value(const std::string& v) : Value() {
    type_ = Type::STRING;
    field_.strVal = new std::string(v);
}

Value::Value(std::string&& v) : Value() {
    type_ = Type::STRING;
    field_.strVal = new std::string(std::move(v));
}

Value::Value(const ValueVector& v) : Value() {
    type_ = Type::VECTOR;
    field_.vectorVal = new ValueVector(v);
}

// Only the new vector object is allocated; the elements move across with the buffer and are not
// copied one by one.
Value::Value(ValueVector&& v) : Value() {
    type_ = Type::VECTOR;
    field_.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v) : Value() {
    type_ = Type::MAP;
    field_.mapVal = new ValueMap(v);
}

Value::Value(ValueMap&& v) : Value() {
    type_ = Type::MAP;
    field_.mapVal = new ValueMap(std::move(v));
}

Value::Value(const ValueMapIntKey& v) : Value() {
    type_ = Type::INT_KEY_MAP;
    field_.intKeyMapVal = new ValueMapIntKey(v);
}

Value::Value(ValueMapIntKey&& v) : Value() {
    type_ = Type::INT_KEY_MAP;
    field_.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// Each container copy runs this constructor again for its elements, so a nested tree is duplicated
// in full and shares nothing with the source.
Value::Value(const Value& other) : Value() {
    switch (other.type_) {
        case Type::STRING:
            field_.strVal = new std::string(*other.field_.strVal);
            break;
        case Type::VECTOR:
            field_.vectorVal = new ValueVector(*other.field_.vectorVal);
            break;
        case Type::MAP:
            field_.mapVal = new ValueMap(*other.field_.mapVal);
            break;
        case Type::INT_KEY_MAP:
            field_.intKeyMapVal = new ValueMapIntKey(*other.field_.intKeyMapVal);
            break;
        default:
            field_ = other.field_;  // scalars are held by value
            break;
    }
    // The kind is set last: if an allocation above throws, the destructor runs because the
    // delegated constructor has already finished, and it must then see kind none and free nothing.
    type_ = other.type_;
}

// The payload pointer changes owner without allocation. The source must become kind none, or both
// destructors would delete the same object.
Value::Value(Value&& other) noexcept : field_(other.field_), type_(other.type_) {
    other.field_.doubleVal = 0.0;
    other.type_ = Type::NONE;
}

Value::~Value() {
    clear();
}

Value& Value::operator=(const Value& other) {
    if (this == &other)
        return *this;
    // The source may live inside this value (v = v.asValueMap()["frames"], as the readers walk
    // nested values): copy it before anything of this value is freed, then take the copy.
    Value copy(other);
    // Move assignment then frees the old payload and takes the copy's. If copying throws, this
    // value has not been touched yet.
    return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other)
        return *this;
    // Take the source's payload first: the source may be an element of the container this
    // value is about to free, and is then freed with it (harmlessly, holding nothing).
    auto field = other.field_;
    Type type = other.type_;
    other.field_.doubleVal = 0.0;
    other.type_ = Type::NONE;
    // From here the source may no longer exist, so only the locals field and type are used below.
    clear();
    field_ = field;
    type_ = type;
    return *this;
}

// Kinds must match before contents are compared, so integer 1 and float 1.0 are unequal.
// Containers compare element by element through this same operator.
bool Value::operator==(const Value& other) const {
    // The identity test also makes a value holding NaN equal to itself, although it is unequal to
    // a copy of itself.
    if (this == &other)
        return true;
    if (type_ != other.type_)
        return false;
    switch (type_) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return field_.byteVal == other.field_.byteVal;
        case Type::INTEGER:
            return field_.intVal == other.field_.intVal;
        case Type::UNSIGNED:
            return field_.unsignedVal == other.field_.unsignedVal;
        case Type::FLOAT:
            return field_.floatVal == other.field_.floatVal;
        case Type::DOUBLE:
            return field_.doubleVal == other.field_.doubleVal;
        case Type::BOOLEAN:
            return field_.boolVal == other.field_.boolVal;
        case Type::STRING:
            return *field_.strVal == *other.field_.strVal;
        case Type::VECTOR:
            return *field_.vectorVal == *other.field_.vectorVal;
        case Type::MAP:
            return *field_.mapVal == *other.field_.mapVal;
        case Type::INT_KEY_MAP:
            return *field_.intKeyMapVal == *other.field_.intKeyMapVal;
    }
    return false;
}

// Deleting a container runs the destructor of each element, so nested values are freed
// recursively.
void Value::clear() {
    switch (type_) {
        case Type::STRING:
            delete field_.strVal;
            break;
        case Type::VECTOR:
            delete field_.vectorVal;
            break;
        case Type::MAP:
            delete field_.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete field_.intKeyMapVal;
            break;
        default:
            break;
    }
    // Setting kind none after the delete makes a second clear(), or the destructor after it, do
    // nothing.
    field_.doubleVal = 0.0;
    type_ = Type::NONE;
}

// Changes the kind and starts it empty; asking for the kind already held keeps the contents.
// Scalar kinds start from the zeroed union that clear() leaves.
void Value::reset(Type type) {
    if (type_ == type)
        return;
    clear();
    switch (type) {
        case Type::STRING:
            field_.strVal = new std::string();
            break;
        case Type::VECTOR:
            field_.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            field_.mapVal = new ValueMap();
            break;
        case Type::INT_KEY_MAP:
            field_.intKeyMapVal = new ValueMapIntKey();
            break;
        default:
            break;
    }
    // Set after the allocation, so a throwing new leaves a consistent value of kind none.
    type_ = type;
}

// Keeps the low eight bits instead of saturating: integer 300 gives 44 and -1 gives 255.
// Floating-point numbers and text go through asInt() first, so they saturate to the int range
// before the low bits are taken.
unsigned char Value::asByte() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal;
        case Type::INTEGER:
        case Type::STRING:
        case Type::FLOAT:
        case Type::DOUBLE:
            return static_cast<unsigned char>(static_cast<unsigned int>(asInt()) & 0xFFu);
        case Type::UNSIGNED:
            return static_cast<unsigned char>(field_.unsignedVal & 0xFFu);
        case Type::BOOLEAN:
            return field_.boolVal ? 1 : 0;
        default:
            return 0;
    }
}

// Floating-point kinds truncate toward zero and saturate, so 2.9 gives 2 and 1e10 gives INT_MAX.
// Kind none and containers give 0.
int Value::asInt() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal;
        case Type::INTEGER:
            return field_.intVal;
        case Type::UNSIGNED:
            // The same 32 bits read as signed.
            return static_cast<int>(field_.unsignedVal);
        case Type::FLOAT:
            return saturatingTruncate<int>(field_.floatVal);
        case Type::DOUBLE:
            return saturatingTruncate<int>(field_.doubleVal);
        case Type::BOOLEAN:
            return field_.boolVal ? 1 : 0;
        case Type::STRING: {
            long parsed = parseLongPrefix(field_.strVal->c_str());
            // long is wider than int on some platforms, so the parsed number is clamped before it
            // is narrowed.
            if (parsed > INT_MAX)
                return INT_MAX;
            if (parsed < INT_MIN)
                return INT_MIN;
            return static_cast<int>(parsed);
        }
        default:
            return 0;
    }
}

// A negative integer wraps while a negative floating-point number saturates: integer -1 gives
// 4294967295, but float -1.0 gives 0.
unsigned int Value::asUnsignedInt() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal;
        case Type::INTEGER:
            return static_cast<unsigned int>(field_.intVal);
        case Type::UNSIGNED:
            return field_.unsignedVal;
        case Type::FLOAT:
            return saturatingTruncate<unsigned int>(field_.floatVal);
        case Type::DOUBLE:
            return saturatingTruncate<unsigned int>(field_.doubleVal);
        case Type::BOOLEAN:
            return field_.boolVal ? 1u : 0u;
        case Type::STRING:
            return parseUnsigned32Prefix(field_.strVal->c_str());
        default:
            return 0;
    }
}

// Integers beyond 2^24 may round, as a float has 24 significant bits: 16777217 gives 16777216.
// Doubles and text are clamped to the finite float range by doubleToFloat().
float Value::asFloat() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal;
        case Type::INTEGER:
            return static_cast<float>(field_.intVal);
        case Type::UNSIGNED:
            return static_cast<float>(field_.unsignedVal);
        case Type::FLOAT:
            return field_.floatVal;
        case Type::DOUBLE:
            return doubleToFloat(field_.doubleVal);
        case Type::BOOLEAN:
            return field_.boolVal ? 1.0f : 0.0f;
        case Type::STRING:
            return doubleToFloat(textToDouble(field_.strVal->c_str()));
        default:
            return 0.0f;
    }
}

// Each 32-bit integer and float fits a double exactly, so those kinds lose nothing here. Text goes
// through textToDouble() and keeps at most seven digits after the point.
double Value::asDouble() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal;
        case Type::INTEGER:
            return field_.intVal;
        case Type::UNSIGNED:
            return field_.unsignedVal;
        case Type::FLOAT:
            return field_.floatVal;
        case Type::DOUBLE:
            return field_.doubleVal;
        case Type::BOOLEAN:
            return field_.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return textToDouble(field_.strVal->c_str());
        default:
            return 0.0;
    }
}

// Numbers are true when not equal to zero, which includes NaN. Kind none and containers are false,
// even a container with entries.
bool Value::asBool() const {
    switch (type_) {
        case Type::BYTE:
            return field_.byteVal != 0;
        case Type::INTEGER:
            return field_.intVal != 0;
        case Type::UNSIGNED:
            return field_.unsignedVal != 0;
        case Type::FLOAT:
            return field_.floatVal != 0.0f;
        case Type::DOUBLE:
            return field_.doubleVal != 0.0;
        case Type::BOOLEAN:
            return field_.boolVal;
        case Type::STRING:
            // Only these two exact spellings are false; the empty string, "False" and "0.0" are
            // all true.
            return !(*field_.strVal == "0" || *field_.strVal == "false");
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case Type::BYTE:
            // A byte becomes the character with that code, not its digits: 65 gives "A", and 0
            // gives a one-character string holding a zero byte.
            return std::string(1, static_cast<char>(field_.byteVal));
        case Type::INTEGER:
            return std::to_string(field_.intVal);
        case Type::UNSIGNED:
            return std::to_string(field_.unsignedVal);
        case Type::FLOAT:
            // The number of decimals is fixed and trailing zeros stay, so float 0.5 gives
            // "0.5000000"; a double gets 16 decimals.
            return fixedString(field_.floatVal, 7);
        case Type::DOUBLE:
            return fixedString(field_.doubleVal, 16);
        case Type::BOOLEAN:
            return field_.boolVal ? "true" : "false";
        case Type::STRING:
            return *field_.strVal;
        default:
            // Kind none and the containers have no scalar text; getDescription() is the way to
            // print a container.
            return {};
    }
}

// The modifiable container accessors never destroy data: a value of kind none becomes an empty
// container of the asked kind (how values are built), while a value of another kind is left as
// it is and the caller gets an empty stand-in container (emptied on each such call) whose
// changes go nowhere.
template <class Container>
static Container& strayContainer(const char* kind, Value::Type held) {
    thread_local Container stray;
    stray.clear();
    engineLog("Value: %s asked of a value of kind %d; the value is left as it is", kind,
              static_cast<int>(held));
    return stray;
}

// The reference points into this value and is valid until the value is cleared, assigned, moved
// from or destroyed.
ValueVector& Value::asValueVector() {
    // After this reset the kind matches, so a value of kind none passes the next test and returns
    // its new container.
    if (type_ == Type::NONE)
        reset(Type::VECTOR);
    if (type_ != Type::VECTOR)
        return strayContainer<ValueVector>("a vector", type_);
    return *field_.vectorVal;
}

// Leaves a value of kind none as it is, unlike the modifiable overload, so a const reference is
// the way to look without creating a container.
const ValueVector& Value::asValueVector() const {
    return type_ == Type::VECTOR ? *field_.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    if (type_ == Type::NONE)
        reset(Type::MAP);
    if (type_ != Type::MAP)
        return strayContainer<ValueMap>("a map", type_);
    return *field_.mapVal;
}

const ValueMap& Value::asValueMap() const {
    return type_ == Type::MAP ? *field_.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (type_ == Type::NONE)
        reset(Type::INT_KEY_MAP);
    if (type_ != Type::INT_KEY_MAP)
        return strayContainer<ValueMapIntKey>("an int-key map", type_);
    return *field_.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return type_ == Type::INT_KEY_MAP ? *field_.intKeyMapVal : ValueMapIntKeyNull;
}

// Starts at depth 0, so integer 5 gives "\n5\n" and an empty map gives "\n{\n}\n".
std::string Value::getDescription() const {
    std::string out = "\n";
    describe(*this, 0, out);
    return out;
}

}  // namespace engine
