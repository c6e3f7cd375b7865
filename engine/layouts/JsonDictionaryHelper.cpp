#include "engine/layouts/JsonDictionaryHelper.h"

#include <cstdint>

namespace authoring {

namespace {

const rapidjson::Value& sharedNull() {
    static const rapidjson::Value value;
    return value;
}

}  // namespace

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
    return value && value->IsNumber() ? static_cast<float>(value->GetDouble()) : defaultValue;
}

bool JsonDictionaryHelper::getBooleanValue(const rapidjson::Value& root, const char* key,
                                           bool defaultValue) const {
    const rapidjson::Value* value = member(root, key);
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
    return value && value->IsArray() ? static_cast<int>(value->Size()) : defaultValue;
}

float JsonDictionaryHelper::getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                                   float defaultValue) const {
    const rapidjson::Value& element = getSubDictionaryAt(root, key, index);
    return element.IsNumber() ? static_cast<float>(element.GetDouble()) : defaultValue;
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
    return value.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < value.Size();
}

}  // namespace authoring
