#include "engine/layouts/LocalizationManager.h"

#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/layouts/LanguageFile_generated.h"
#include "engine/layouts/LayoutLimits.h"

namespace authoring {

namespace {
ILocalizationManager* gCurrentManager = nullptr;
}

BinLocalizationManager* BinLocalizationManager::getInstance() {
    static BinLocalizationManager* instance = new BinLocalizationManager();
    return instance;
}

bool BinLocalizationManager::initLanguageData(const std::string& fileName) {
    entries_.clear();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (files == nullptr) {
        return false;
    }
    const engine::Data data = files->getDataFromFile(fileName);
    if (data.isNull()) {
        return false;
    }
    return initLanguageData(data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool BinLocalizationManager::initLanguageData(const unsigned char* bytes, size_t size) {
    entries_.clear();
    if (bytes == nullptr) {
        return false;
    }
    flatbuffers::Verifier verifier(bytes, size);
    if (!VerifyLanguageFileBuffer(verifier)) {
        return false;  // a damaged file loads nothing
    }
    const auto* entries = GetLanguageFile(bytes)->entries();
    if (entries == nullptr || entries->size() == 0) {
        return false;
    }
    // Entries may share one long text: each copy is charged against what the file's size allows
    // (a layout document's budget: 1 MB and eight times its bytes), so a small file cannot fill
    // memory however often its entries name one text.
    engine::DocumentScope scope("BinLocalizationManager", "language file", kLayoutDocumentLimits);
    if (!scope.budget().chargeSource(size)) {
        return false;  // the budget logged the refusal
    }
    for (const LanguageEntry* entry : *entries) {
        // Entries without a key, or without a text, are skipped; a later key replaces an earlier.
        if (entry == nullptr || entry->key() == nullptr || entry->key()->size() == 0 ||
            entry->text() == nullptr) {
            continue;
        }
        if (!scope.budget().chargeBytes(size_t(entry->key()->size()) + entry->text()->size())) {
            entries_.clear();  // the budget logged the refusal
            return false;
        }
        entries_[entry->key()->str()] = entry->text()->str();
    }
    return true;
}

std::string BinLocalizationManager::getLocalizationString(const std::string& key) {
    auto found = entries_.find(key);
    return found != entries_.end() ? found->second : key;
}

ILocalizationManager* LocalizationHelper::getCurrentManager() {
    if (gCurrentManager == nullptr) {
        gCurrentManager = BinLocalizationManager::getInstance();
    }
    return gCurrentManager;
}

void LocalizationHelper::setCurrentManager(ILocalizationManager* manager) {
    gCurrentManager = manager;
}

std::string localizedText(const std::string& text, bool localized) {
    return localized ? LocalizationHelper::getCurrentManager()->getLocalizationString(text) : text;
}

}  // namespace authoring
