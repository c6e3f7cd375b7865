// Application: the engine's application object. The program's application class derives from it
// and supplies the launch, background and foreground hooks; the base starts the display-link main
// loop, passes the director's frame interval to the display-link caller and answers questions
// about the device (language, platform, version). Opening a URL goes to a handler the host
// installs; without one it is refused (never through a shell). One process-wide instance.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Application {
  public:
    enum class LanguageType : int {
        ENGLISH = 0,
        CHINESE,
        FRENCH,
        ITALIAN,
        GERMAN,
        SPANISH,
        DUTCH,
        RUSSIAN,
        KOREAN,
        JAPANESE,
        HUNGARIAN,
        PORTUGUESE,
        ARABIC,
        NORWEGIAN,
        POLISH,
        TURKISH,
        UKRAINIAN,
        ROMANIAN,
        BULGARIAN,
    };
    enum class Platform : int { IPHONE = 4, IPAD = 5 };
    // Opens a URL; answers whether it was accepted.
    using URLOpener = std::function<bool(const std::string& url)>;

    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Hands the seconds to the display-link caller (which restarts its loop at that interval).
    virtual void setAnimationInterval(float seconds);
    virtual void initGLContextAttrs() {}

    // Calls applicationDidFinishLaunching; when it succeeds, starts the display-link loop. Always 0.
    int run();

    // The first preferred language's code, at most two letters.
    virtual std::string getCurrentLanguageCode() const;
    virtual LanguageType getCurrentLanguage() const;
    virtual Platform getTargetPlatform() const;
    // The bundle's short version; empty when absent.
    virtual std::string getVersion() const { return version_; }
    virtual bool openURL(const std::string& url);

    // The user's preferred languages, first first ("pt-BR", "zh-Hans", "sv"); the host sets them.
    static void setPreferredLanguages(std::vector<std::string> languages);
    static void setURLOpener(URLOpener opener);
    void setVersion(std::string version) { version_ = std::move(version); }

  private:
    std::string version_;
};

}  // namespace engine
