/*
 * Parses JSON text into a tree bounded by the document budget, then answers typed lookups on it.
 * Object lookups by key go through member, which folds a non-object, an absent key and a null
 * member into one null pointer, so each getter only has to test the kind it wants. Array lookups
 * chain getSubDictionary into getElementAt, with one shared null value standing for anything not
 * found. The returned references and strings point into the caller's document, so they are usable
 * only while that document lives unchanged.
 */
#include "engine/layouts/JsonDictionaryHelper.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/InputLimits.h"

namespace authoring {

namespace {

// One constant null value for the whole process, so a getter can return a reference even when
// nothing was found. Passing it back in is fine: member rejects it as a non-object and
// checkIndexExist as a non-array, so chained lookups simply end in null again.
const rapidjson::Value& sharedNull() {
    static const rapidjson::Value value;
    return value;
}

}  // namespace

bool JsonDictionaryHelper::parseBounded(rapidjson::Document& document, const char* text,
                                        const std::string& name) {
    // Cleared first, so each early return below leaves the caller with null and not with an
    // earlier tree.
    document.SetNull();
    if (text == nullptr)
        return false;
    engine::DocumentScope scope("Layout", name);
    engine::DocumentBudget& budget = scope.budget();
    // The length is charged before parsing, so a text over budget costs no parse. The text must
    // end in a zero byte, as strlen measures it.
    if (!budget.chargeSource(std::strlen(text)))
        return false;
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag>(text);
    if (parsed.HasParseError())
        return false;
    // The deepest container, found with an explicit stack: readers below walk the tree
    // recursively, so a tree deeper than the budget is refused here.
    std::size_t deepest = 0;
    // The root counts as depth 1. For {"a":[5]} the object is at 1 and the array at 2; the number
    // is pushed with 3 but skipped when popped, so the deepest container is 2.
    std::vector<std::pair<const rapidjson::Value*, std::size_t>> pending{{&parsed, 1}};
    while (!pending.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the element and the pushes
        // below may reallocate the vector.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->IsObject() && !value->IsArray())
            continue;
        // The budget is asked only when a new maximum is reached, so at most once for each level
        // however many containers share it.
        if (depth > deepest) {
            deepest = depth;
            if (!budget.fitsDepth(deepest))
                return false;
        }
        if (value->IsObject()) {
            for (auto it = value->MemberBegin(); it != value->MemberEnd(); ++it)
                pending.emplace_back(&it->value, depth + 1);
        } else {
            for (auto it = value->Begin(); it != value->End(); ++it)
                pending.emplace_back(&*it, depth + 1);
        }
    }
    // The tree is handed over with its allocator and without a copy, only after both the parse and
    // the depth check have passed.
    document.Swap(parsed);
    return true;
}

JsonDictionaryHelper* JsonDictionaryHelper::getInstance() {
    static JsonDictionaryHelper* instance = new JsonDictionaryHelper();
    return instance;
}

const rapidjson::Value* JsonDictionaryHelper::member(const rapidjson::Value& root, const char* key) {
    // rapidjson asserts on member lookups in non-objects, so the kind is checked first.
    if (key == nullptr || !root.IsObject()) {
        return nullptr;
    }
    auto found = root.FindMember(key);
    if (found == root.MemberEnd() || found->value.IsNull()) {
        // A null member counts as missing here, so callers need no separate null test.
        return nullptr;
    }
    return &found->value;
}

const rapidjson::Value& JsonDictionaryHelper::getSubDictionary(const rapidjson::Value& root,
                                                               const char* key) const {
    const rapidjson::Value* value = member(root, key);
    return value ? *value : sharedNull();
}

const rapidjson::Value& JsonDictionaryHelper::getElementAt(const rapidjson::Value& array, int index) const {
    if (!checkIndexExist(array, index)) {
        return sharedNull();
    }
    return array[static_cast<rapidjson::SizeType>(index)];
}

const rapidjson::Value& JsonDictionaryHelper::getSubDictionaryAt(const rapidjson::Value& root,
                                                                 const char* key, int index) const {
    return getElementAt(getSubDictionary(root, key), index);
}

const rapidjson::Value& JsonDictionaryHelper::getDictionaryFromArray(const rapidjson::Value& root,
                                                                     const char* key, int index) const {
    return getSubDictionaryAt(root, key, index);
}

int JsonDictionaryHelper::getIntValue(const rapidjson::Value& root, const char* key, int defaultValue) const {
    const rapidjson::Value* value = member(root, key);
    if (value == nullptr) {
        return defaultValue;
    }
    // IsInt64 covers negative numbers and those up to 2^63-1; IsUint64 below catches the larger
    // ones. Going through uint32_t keeps the low 32 bits: 4294967301 gives 5 and 4294967295 gives
    // -1. A value written as 5.0 is held as a double, passes neither test and gives the default.
    if (value->IsInt64()) {
        return static_cast<int>(static_cast<uint32_t>(value->GetInt64()));
    }
    if (value->IsUint64()) {
        return static_cast<int>(static_cast<uint32_t>(value->GetUint64()));
    }
    return defaultValue;
}

float JsonDictionaryHelper::getFloatValue(const rapidjson::Value& root, const char* key,
                                          float defaultValue) const {
    const rapidjson::Value* value = member(root, key);
    // A number beyond float's range (1e300) or not finite gives the default: narrowing it is undefined.
    return value && value->IsNumber() ? engine::finiteFloatOr(value->GetDouble(), defaultValue)
                                      : defaultValue;
}

bool JsonDictionaryHelper::getBooleanValue(const rapidjson::Value& root, const char* key,
                                           bool defaultValue) const {
    const rapidjson::Value* value = member(root, key);
    // The default serves only a missing member: with defaultValue true, a member holding 1 or
    // "true" still gives false.
    return value ? value->IsTrue() : defaultValue;
}

const char* JsonDictionaryHelper::getStringValue(const rapidjson::Value& root, const char* key,
                                                 const char* defaultValue) const {
    const rapidjson::Value* value = member(root, key);
    return value && value->IsString() ? value->GetString() : defaultValue;
}

int JsonDictionaryHelper::getArrayCount(const rapidjson::Value& root, const char* key,
                                        int defaultValue) const {
    const rapidjson::Value* value = member(root, key);
    // An empty array gives 0, not the default, so a default of -1 lets a caller tell an empty
    // array from a missing one.
    return value && value->IsArray() ? static_cast<int>(value->Size()) : defaultValue;
}

float JsonDictionaryHelper::getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                                   float defaultValue) const {
    const rapidjson::Value& element = getSubDictionaryAt(root, key, index);
    // A missing key, a non-array and an index out of range all arrive here as the shared null,
    // which is not a number, so one test covers them together with elements of another kind.
    return element.IsNumber() ? engine::finiteFloatOr(element.GetDouble(), defaultValue) : defaultValue;
}

const char* JsonDictionaryHelper::getStringValueFromArray(const rapidjson::Value& root, const char* key,
                                                          int index, const char* defaultValue) const {
    const rapidjson::Value& element = getSubDictionaryAt(root, key, index);
    return element.IsString() ? element.GetString() : defaultValue;
}

bool JsonDictionaryHelper::checkKeyExist(const rapidjson::Value& value, const char* key) const {
    return key != nullptr && value.IsObject() && value.HasMember(key);
}

bool JsonDictionaryHelper::checkIndexExist(const rapidjson::Value& value, int index) const {
    // getElementAt relies on this test, since rapidjson asserts on an index past the end. For
    // three elements, 0 to 2 pass while -1 and 3 fail.
    return value.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < value.Size();
}

}  // namespace authoring
