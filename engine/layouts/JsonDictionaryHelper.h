// Typed getters over parsed JSON values (rapidjson) for the older layout forms. A "missing"
// member (the value is not an object, has no such key, or the member is null) gives the caller's
// default; so does a member of another kind than the getter's. Stateless singleton.
#pragma once

#include <rapidjson/document.h>

#include <string>

namespace authoring {

class JsonDictionaryHelper {
  public:
    static JsonDictionaryHelper* getInstance();

    // Parses JSON text from a file without recursion (a deeply nested text cannot exhaust the
    // stack) and charges the current document budget, or one of its own named `name`: the text's
    // bytes, and the nesting depth of the parsed tree. False (and `document` null) when the text
    // does not parse or is over budget; the budget logs the refusal.
    static bool parseBounded(rapidjson::Document& document, const char* text, const std::string& name);

    // The member under the key, or a shared null value.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key) const;
    // Element `index` of the array under the key, or the shared null value.
    const rapidjson::Value& getSubDictionaryAt(const rapidjson::Value& root, const char* key,
                                               int index) const;
    const rapidjson::Value& getElementAt(const rapidjson::Value& array, int index) const;
    const rapidjson::Value& getDictionaryFromArray(const rapidjson::Value& root, const char* key,
                                                   int index) const;

    // Integers of any width wrap to int; a number with a fraction gives the default.
    int getIntValue(const rapidjson::Value& root, const char* key, int defaultValue = 0) const;
    // A number that is not finite or beyond float's range gives the default.
    float getFloatValue(const rapidjson::Value& root, const char* key, float defaultValue = 0.0f) const;
    // True only for the literal true; any other present member is false.
    bool getBooleanValue(const rapidjson::Value& root, const char* key, bool defaultValue = false) const;
    const char* getStringValue(const rapidjson::Value& root, const char* key,
                               const char* defaultValue = nullptr) const;
    int getArrayCount(const rapidjson::Value& root, const char* key, int defaultValue = 0) const;
    float getFloatValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                 float defaultValue = 0.0f) const;
    const char* getStringValueFromArray(const rapidjson::Value& root, const char* key, int index,
                                        const char* defaultValue = nullptr) const;

    bool checkObjectExist(const rapidjson::Value& value) const { return !value.IsNull(); }
    // True when the value is an object with a member under the key (a null member counts).
    bool checkKeyExist(const rapidjson::Value& value, const char* key) const;
    bool checkIndexExist(const rapidjson::Value& value, int index) const;

  private:
    JsonDictionaryHelper() = default;
    // The member under the key, or null when missing (null members included).
    static const rapidjson::Value* member(const rapidjson::Value& root, const char* key);
};

}  // namespace authoring
