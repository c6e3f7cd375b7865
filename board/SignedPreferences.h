// Signed preference values: a value stored under a key as a dictionary {"vkey23": value,
// "vxor23": signature}, where the signature is the MD5 (32 lower-case hex digits) of the value's
// archive bytes, then the secret's UTF-8 bytes, then the device identifier's when one was given.
// A value edited outside the application then reads as nothing with valid = NO. The secret is a
// setting (given once at start-up); signing before it is set is a programming error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace platform {
class Preferences;
}

class SignedPreferences {
  public:
    // Over the standard preferences when prefs is null.
    explicit SignedPreferences(platform::Preferences* prefs = nullptr) : prefs_(prefs) {}

    // The process-wide secret and device identifier, each settable once (tests reset them).
    static void setSecret(const std::string& secret);
    static bool hasSecret();
    static void setDeviceIdentifier(const std::string& identifier);
    static void resetForTests();

    // A null value removes the key. A value with no property-list form is logged and not stored.
    void setObject(const std::string& key, const platform::PlistValue& value);
    void setBool(const std::string& key, bool v) { setObject(key, platform::PlistValue(v)); }
    void setInteger(const std::string& key, int64_t v) { setObject(key, platform::PlistValue(v)); }
    void setDouble(const std::string& key, double v) { setObject(key, platform::PlistValue(v)); }

    // The value, or nothing; *valid (when given) is NO only for a signed entry that fails its check.
    std::optional<platform::PlistValue> object(const std::string& key, bool* valid = nullptr) const;
    std::optional<platform::PlistValue::Array> array(const std::string& key, bool* valid = nullptr) const;
    std::optional<platform::PlistValue::Data> data(const std::string& key, bool* valid = nullptr) const;
    std::optional<platform::PlistValue::Dictionary> dictionary(const std::string& key,
                                                               bool* valid = nullptr) const;
    std::optional<std::string> string(const std::string& key, bool* valid = nullptr) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key, bool* valid = nullptr) const;
    bool boolValue(const std::string& key, bool* valid = nullptr) const;
    int32_t integer(const std::string& key, bool* valid = nullptr) const;
    float floatValue(const std::string& key, bool* valid = nullptr) const;
    double doubleValue(const std::string& key, bool* valid = nullptr) const;

    // The signature of a value under the current secret.
    static std::string signature(const platform::PlistValue& value);

    static constexpr const char* kValueKey = "vkey23";
    static constexpr const char* kSignatureKey = "vxor23";

  private:
    platform::Preferences& prefs() const;
    platform::Preferences* prefs_;
};
