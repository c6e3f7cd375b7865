// The desktop's locale settings as preferred languages, and which addresses the desktop opener
// is given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/SystemLocale.h"
#include "platform/foundation/URLOpener.h"

namespace {

// The expected values fix the order of precedence: LC_ALL beats LC_MESSAGES, which beats LANG. The
// encoding and modifier are cut and the underscore becomes a hyphen, so pt_BR.UTF-8@latin gives
// pt-BR. A LANGUAGE list replaces the single answer, keeping its order, and unset, C or malformed
// values fall back to en.
TEST(SystemLocale, PreferredLanguagesFollowTheLocaleSettings) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    };
    const Case cases[] = {
        {{}, {"en"}},
        {{{"LANG", "C.UTF-8"}}, {"en"}},
        {{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "pt_BR.UTF-8@latin"}}, {"pt-BR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "it_IT"}, {"LC_MESSAGES", "pt_BR"}}, {"it-IT"}},
        {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "ja:zh_CN:es_ES"}}, {"ja", "zh-CN", "es-ES"}},
        {{{"LANG", "C"}, {"LANGUAGE", "fr:de"}}, {"en"}},  // LANGUAGE counts only with a locale
        {{{"LANG", "x"}}, {"en"}},
        {{{"LANG", "en_US;rm -rf"}}, {"en"}},
    };
    for (const Case& c : cases) {
        // Stands in for the process environment, so the cases don't depend on the machine. An
        // unset variable answers null, as getenv does, and the pointer stays valid because the
        // case outlives the call.
        auto read = [&c](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(platform::preferredLanguagesFromEnvironment(read), c.languages)
            << (c.environment.count("LANG") ? c.environment.at("LANG") : "(no LANG)");
    }
}

// The scheme matches in either case, but a scheme alone, a single slash after https:, a space or a
// line break is enough to refuse an address.
TEST(URLOpener, OnlyWebAndMailAddressesAreOpened) {
    for (const char* good : {"https://example.org/velmora", "http://example.org", "HTTPS://example.org/a?b=c",
                             "mailto:support@example.org"})
        EXPECT_TRUE(platform::isOpenableURL(good)) << good;
    for (const char* bad : {"", "example.org", "file:///etc/passwd", "javascript:alert(1)", "-e http://x",
                            "https://example.org/a b", "https://example.org/\n", "https:", "https:/x",
                            "mailto:", "ftp://example.org"})
        EXPECT_FALSE(platform::isOpenableURL(bad)) << bad;
    EXPECT_FALSE(platform::openURLWithDesktop("file:///etc/passwd")) << "refused before anything starts";
}

}  // namespace
