// Language tables for localised layout texts: a text marked localised is a key into the table in
// force. BinLocalizationManager fills its table from a binary language file (LanguageFile.fbs),
// checked whole with the FlatBuffers verifier first. Until a table is loaded, lookups answer their
// keys. The button, text, bitmap-font text and text field readers look up texts their options
// mark localised. Main thread only.
#pragma once

#include <string>
#include <unordered_map>

namespace authoring {

class ILocalizationManager {
  public:
    virtual ~ILocalizationManager() = default;
    // True when the file held at least one entry; the table is replaced either way.
    virtual bool initLanguageData(const std::string& fileName) = 0;
    // The text under the key, or the key itself.
    virtual std::string getLocalizationString(const std::string& key) = 0;
};

class BinLocalizationManager : public ILocalizationManager {
  public:
    static BinLocalizationManager* getInstance();

    bool initLanguageData(const std::string& fileName) override;
    std::string getLocalizationString(const std::string& key) override;
    // The same from bytes in memory (initLanguageData reads the file and calls this).
    bool initLanguageData(const unsigned char* bytes, size_t size);

  private:
    BinLocalizationManager() = default;
    std::unordered_map<std::string, std::string> entries_;
};

class LocalizationHelper {
  public:
    // The manager in force; the binary manager until another is set.
    static ILocalizationManager* getCurrentManager();
    static void setCurrentManager(ILocalizationManager* manager);  // not owned; null: back to the default
};

// What a reader shows for a text its options may mark localised: the current manager's text for
// that key when marked, else the text as written.
std::string localizedText(const std::string& text, bool localized);

}  // namespace authoring
