// Settings of the hosted services: the backend's application identifier, client key and server
// address, the signing secret of signed preference values and the reachability status. They live
// in the standard preferences under "VLS..." keys with built-in defaults, so a deployment can change
// them without a rebuild; the signing secret does not, since the signed values it protects live
// in those very preferences: it comes from the environment (VELMORA_SIGNING_SECRET) or its default.
// The client key is a secret: nothing here or in the clients logs it.
#pragma once

#include <string>

namespace platform {

class Preferences;

struct ServiceSettings {
    std::string applicationId;
    std::string clientKey;
    std::string serverAddress;
    std::string signingSecret;
    // 0 not reachable, 1 reachable by Wi-Fi, 2 by a cellular network.
    int reachability = 1;

    // The built-in defaults.
    static ServiceSettings defaults();
    // The stored settings, each falling back to its default.
    static ServiceSettings fromPreferences(const Preferences& prefs);

    static constexpr const char* kApplicationIdKey = "VLSBackendApplicationID";
    static constexpr const char* kClientKeyKey = "VLSBackendClientKey";
    static constexpr const char* kServerAddressKey = "VLSBackendServerAddress";
    // The signing secret's environment variable: ten lower-case letters, else the default holds.
    static constexpr const char* kSigningSecretVariable = "VELMORA_SIGNING_SECRET";
    static constexpr const char* kReachabilityKey = "VLSReachabilityStatus";
};

}  // namespace platform
