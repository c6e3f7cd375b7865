/*
 * Ties the program's application object to the director and the display-link caller. Construction
 * makes the object the shared one and routes the director's frame intervals through
 * setAnimationInterval; destruction undoes this and ends the autorelease pools. The language list
 * and the URL handler are kept outside the object, so the host can set them before an application
 * exists.
 */
#include "engine/scene/Application.h"

#include <cctype>
#include <cstring>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "platform/foundation/DeviceProfile.h"

namespace engine {

namespace {
Application* sharedApplication = nullptr;
// A function-local static is built on first use, so the list is ready even for a caller that runs
// during static initialisation.
std::vector<std::string>& preferredLanguages() {
    static std::vector<std::string> languages{"en"};
    return languages;
}
Application::URLOpener& urlOpener() {
    static Application::URLOpener opener;
    return opener;
}
}  // namespace

Application::Application() {
    sharedApplication = this;
    Director::getInstance()->setAnimationIntervalHandler([this](double seconds) {
        // The captured pointer is compared before it is used, so an application that is no longer
        // the shared one is not touched.
        if (sharedApplication == this)
            setAnimationInterval(static_cast<float>(seconds));
    });
}

Application::~Application() {
    // An application replaced by a newer one skips the teardown, which would otherwise take the
    // handler and pools from its successor.
    if (sharedApplication == this) {
        sharedApplication = nullptr;
        // The director may already be gone; ending the application must not make a new one.
        if (Director* director = Director::getInstanceIfAny())
            director->setAnimationIntervalHandler(nullptr);
        // The application owns the autorelease pools for the process: they end with it
        // (objects still pending are released now).
        AutoreleasePoolManager::destroyInstance();
    }
}

Application* Application::getInstance() {
    return sharedApplication;
}

void Application::setAnimationInterval(float seconds) {
    GEDirectorCaller::sharedDirectorCaller()->setAnimationInterval(static_cast<double>(seconds));
}

int Application::run() {
    if (applicationDidFinishLaunching())
        GEDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setPreferredLanguages(std::vector<std::string> languages) {
    preferredLanguages() = std::move(languages);
}

void Application::setURLOpener(URLOpener opener) {
    urlOpener() = std::move(opener);
}

// Reads the first preferred language only: "pt-BR" gives "pt" and "EN_us" gives "en". An empty
// list, or an entry that does not begin with a letter, gives an empty code.
std::string Application::getCurrentLanguageCode() const {
    const std::vector<std::string>& languages = preferredLanguages();
    if (languages.empty())
        return {};
    // The language is the first component of the locale ("pt-BR", "zh_Hans"), two letters at most.
    std::string code;
    for (char c : languages.front()) {
        if (c == '-' || c == '_' || code.size() == 2)
            break;
        // The cast is needed because isalpha and tolower are undefined for negative char values
        // other than EOF.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

Application::LanguageType Application::getCurrentLanguage() const {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    // The call is virtual, so a subclass that overrides the code also changes the language found
    // here. The table is matched exactly, in lower case; a code without an entry, such as "sv" or
    // an empty one, ends as ENGLISH.
    std::string code = getCurrentLanguageCode();
    for (const auto& language : kLanguages) {
        if (code == language.code)
            return language.type;
    }
    return LanguageType::ENGLISH;
}

Application::Platform Application::getTargetPlatform() const {
    return platform::DeviceProfile::current().idiom == platform::Idiom::Tablet ? Platform::IPAD
                                                                               : Platform::IPHONE;
}

// The handler is tested first because calling an empty std::function throws.
bool Application::openURL(const std::string& url) {
    // Handed to the host as data; a URL never becomes part of a command line.
    if (url.empty() || !urlOpener())
        return false;
    return urlOpener()(url);
}

}  // namespace engine
