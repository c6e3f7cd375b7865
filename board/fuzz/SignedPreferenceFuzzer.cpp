// Signed preference values as the board reads them: arbitrary property-list text is stored under a
// key of an in-memory preferences store and read back through every typed accessor, signed
// ({"vkey23": value, "vxor23": signature}) or plain. A damaged or forged entry reads as nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/SignedPreferences.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/ServiceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool secret = [] {
        // The default secret, so the seeds (values the application itself signed) check out.
        SignedPreferences::setSecret(platform::ServiceSettings::defaults().signingSecret);
        return true;
    }();
    (void)secret;
    auto value = platform::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value)
        return 0;
    platform::Preferences prefs("/nonexistent/velmora-fuzz/Preferences.plist");
    prefs.set("key", *value);
    SignedPreferences values(&prefs);
    bool valid = true;
    (void)values.object("key", &valid);
    (void)values.array("key", &valid);
    (void)values.data("key", &valid);
    (void)values.dictionary("key", &valid);
    (void)values.string("key", &valid);
    (void)values.stringArray("key", &valid);
    (void)values.boolValue("key", &valid);
    (void)values.integer("key", &valid);
    (void)values.floatValue("key", &valid);
    (void)values.doubleValue("key", &valid);
    return 0;
}
