/*
 * Writes preference values together with a signature and hands a value back only if a signature
 * computed afresh from it equals the stored one. Writing goes through setObject and the typed
 * readers go through object, so signing and checking each sit in one place and the readers just
 * sort out types. All instances share one secret and one device identifier, kept in a static
 * without a lock. Both have to be set before the first read or write, because a signature made
 * under other keys no longer matches.
 */
#include "board/SignedPreferences.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Preferences.h"

namespace {

struct Keys {
    std::optional<std::string> secret;
    std::optional<std::string> device;
};
Keys& keys() {
    static Keys k;
    return k;
}

}  // namespace

void SignedPreferences::setSecret(const std::string& secret) {
    VELMORA_ASSERT(!keys().secret, "The signing secret can only be set once");
    // Should the assertion let execution go on, the first secret still stands, so values signed so
    // far stay readable.
    if (!keys().secret)
        keys().secret = secret;
}
bool SignedPreferences::hasSecret() {
    return keys().secret.has_value();
}
void SignedPreferences::setDeviceIdentifier(const std::string& identifier) {
    VELMORA_ASSERT(!keys().device, "The device identifier can only be set once");
    if (!keys().device)
        keys().device = identifier;
}
void SignedPreferences::resetForTests() {
    keys() = Keys();
}

platform::Preferences& SignedPreferences::prefs() const {
    return prefs_ ? *prefs_ : platform::Preferences::standard();
}

std::string SignedPreferences::signature(const platform::PlistValue& value) {
    VELMORA_ASSERT(keys().secret, "Signed values need the secret first");
    auto bytes = platform::archiveValue(value);
    std::string signed_(bytes.begin(), bytes.end());
    signed_ += keys().secret.value_or("");
    // Setting the identifier changes the signatures from then on: an entry written before it was
    // set fails the check afterwards.
    if (keys().device)
        signed_ += *keys().device;
    return platform::md5Hex(signed_);
}

void SignedPreferences::setObject(const std::string& key, const platform::PlistValue& value) {
    if (key.empty())
        return;
    if (value.isNull()) {
        prefs().remove(key);
        return;
    }
    // Tested before signing, which needs the archived form. An entry already stored under the key
    // stays as it was.
    if (!value.isPlistCompatible()) {
        platform::logLine("signed", "value for %s has no property-list form; not stored", key.c_str());
        return;
    }
    platform::PlistValue::Dictionary entry{{kValueKey, value},
                                           {kSignatureKey, platform::PlistValue(signature(value))}};
    prefs().set(key, platform::PlistValue(std::move(entry)));
}

std::optional<platform::PlistValue> SignedPreferences::object(const std::string& key, bool* valid) const {
    if (valid)
        *valid = true;
    // With no dictionary under the key, valid stays YES: an absent value is not a failed one. A
    // dictionary lacking either part does count as failed.
    auto stored = prefs().dictionaryForKey(key);
    if (!stored)
        return std::nullopt;
    auto v = stored->find(kValueKey);
    auto sig = stored->find(kSignatureKey);
    if (v != stored->end() && sig != stored->end() && sig->second.asString() &&
        signature(v->second) == *sig->second.asString())
        return v->second;
    if (valid)
        *valid = false;
    return std::nullopt;
}

std::optional<platform::PlistValue::Array> SignedPreferences::array(const std::string& key,
                                                                    bool* valid) const {
    // valid speaks for the signature alone. A correctly signed value of another type gives nothing
    // here with valid still YES, and the other typed readers do the same.
    auto v = object(key, valid);
    if (v && v->asArray())
        return *v->asArray();
    return std::nullopt;
}
std::optional<platform::PlistValue::Data> SignedPreferences::data(const std::string& key, bool* valid) const {
    auto v = object(key, valid);
    if (v && v->asData())
        return *v->asData();
    return std::nullopt;
}
std::optional<platform::PlistValue::Dictionary> SignedPreferences::dictionary(const std::string& key,
                                                                              bool* valid) const {
    auto v = object(key, valid);
    if (v && v->asDictionary())
        return *v->asDictionary();
    return std::nullopt;
}
std::optional<std::string> SignedPreferences::string(const std::string& key, bool* valid) const {
    auto v = object(key, valid);
    if (!v)
        return std::nullopt;
    if (v->asString())
        return *v->asString();
    if (auto i = v->asInteger())
        return std::to_string(*i);
    if (auto b = v->asBool())
        return *b ? "1" : "0";
    // %g keeps six significant digits: 0.5 becomes "0.5", but 1234567.0 becomes "1.23457e+06".
    if (auto r = v->asReal()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *r);
        return buf;
    }
    return std::nullopt;
}
std::optional<std::vector<std::string>> SignedPreferences::stringArray(const std::string& key,
                                                                       bool* valid) const {
    auto a = array(key, valid);
    if (!a)
        return std::nullopt;
    std::vector<std::string> out;
    for (auto& e : *a) {
        // One element that is not a string turns the whole array into nothing, not into a shorter
        // list.
        if (!e.asString())
            return std::nullopt;
        out.push_back(*e.asString());
    }
    return out;
}
bool SignedPreferences::boolValue(const std::string& key, bool* valid) const {
    // A missing, rejected or non-numeric value also reads as false; valid tells a rejected entry
    // from the rest.
    auto v = object(key, valid);
    return v && v->isNumber() && v->toBool().value_or(false);
}
int32_t SignedPreferences::integer(const std::string& key, bool* valid) const {
    auto v = object(key, valid);
    if (!v || !v->isNumber())
        return 0;
    // setInteger takes 64 bits but this keeps the low 32: a stored 4294967297 comes back as 1.
    return static_cast<int32_t>(v->toInt64().value_or(0));
}
float SignedPreferences::floatValue(const std::string& key, bool* valid) const {
    return static_cast<float>(doubleValue(key, valid));
}
double SignedPreferences::doubleValue(const std::string& key, bool* valid) const {
    auto v = object(key, valid);
    if (!v || !v->isNumber())
        return 0;
    return v->toDouble().value_or(0);
}
