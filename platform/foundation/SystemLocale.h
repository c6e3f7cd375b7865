// SystemLocale: the user's preferred languages as the desktop's locale settings give them, in
// the form the engine's application expects ("fr", "pt-BR", "zh-Hans"), first first. Read from
// LANGUAGE (a colon-separated list), then LC_ALL, LC_MESSAGES and LANG; "C" and "POSIX" mean
// no choice. Standard library only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Reads one environment variable (null when unset); std::getenv by default.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The languages in order, without repeats; {"en"} when the settings name none.
std::vector<std::string> preferredLanguagesFromEnvironment(const EnvironmentReader& read = {});

// One locale name ("pt_BR.UTF-8@euro") in the languages' form ("pt-BR"); empty for "C", "POSIX"
// and names that are not a language.
std::string languageTagFromLocale(const std::string& locale);

}  // namespace platform
