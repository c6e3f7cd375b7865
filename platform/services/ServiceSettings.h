// Settings of the hosted services: the backend's application identifier, client key and server
// address, the signing secret of signed preference values and the reachability status. They live
// in the standard preferences under "VLS..." keys with built-in defaults, so a deployment can change
// them without a rebuild. The client key is a secret: nothing here or in the clients logs it.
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
    static constexpr const char* kSigningSecretKey = "VLSSigningSecret";
    static constexpr const char* kReachabilityKey = "VLSReachabilityStatus";
};

}  // namespace platform
