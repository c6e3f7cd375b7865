/*
 * Turns POSIX locale settings into an ordered list of language tags. The first non-empty locale
 * variable decides whether LANGUAGE is read at all; its entries go in first, then that locale
 * itself. Both pass through the same name conversion, whose empty result drops the entry.
 */
#include "platform/foundation/SystemLocale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace platform {

std::string languageTagFromLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    std::replace(name.begin(), name.end(), '_', '-');
    // Without a dash, find gives npos and substr takes the whole name, so "fr" is its own language
    // part.
    const size_t dash = name.find('-');
    const std::string language = name.substr(0, dash);
    if (language.size() < 2 || language.size() > 3 ||
        !std::all_of(language.begin(), language.end(), [](unsigned char c) { return std::isalpha(c); }))
        return {};
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return {};
    return name;
}

std::vector<std::string> preferredLanguagesFromEnvironment(const EnvironmentReader& read) {
    auto get = [&read](const char* variable) -> std::string {
        const char* value = read ? read(variable) : std::getenv(variable);
        return value ? value : "";
    };
    std::vector<std::string> languages;
    auto add = [&languages](const std::string& locale) {
        std::string tag = languageTagFromLocale(locale);
        if (!tag.empty() && std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(tag);
    };
    // LANGUAGE lists languages in order, but counts only when the locale is not "C" (as gettext
    // does); the first of LC_ALL, LC_MESSAGES and LANG that is set is the locale.
    std::string locale;
    // An empty variable counts as unset, but "C" ends the search: LC_ALL=C with LANG=fr_FR gives
    // only "en".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = get(variable);
        if (!locale.empty())
            break;
    }
    if (!languageTagFromLocale(locale).empty()) {
        std::istringstream list(get("LANGUAGE"));
        for (std::string item; std::getline(list, item, ':');)
            add(item);
    }
    // Repeats are matched on the whole tag: LANGUAGE=de:fr with LANG=fr_FR.UTF-8 gives de, fr,
    // fr-FR.
    add(locale);
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

}  // namespace platform
