// libFuzzer target: a binary language file (LanguageFile.fbs) as the binary localisation manager
// reads it (the verifier, then its table built under the document's budget), then lookups of a
// key it may hold and one it cannot. The table is emptied again after each input. No files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/layouts/LocalizationManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authoring::BinLocalizationManager* manager = authoring::BinLocalizationManager::getInstance();
    if (manager->initLanguageData(data, size)) {
        (void)manager->getLocalizationString("play");
        (void)manager->getLocalizationString(
            std::string(reinterpret_cast<const char*>(data), size < 16 ? size : 16));
    }
    (void)manager->initLanguageData(nullptr, 0);
    return 0;
}
