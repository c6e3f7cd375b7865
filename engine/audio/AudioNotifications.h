// AudioNotifications: the small notification centre of the audio stack. Names are the
// audio classes' own ("kCDN_AsynchLoadComplete", "kCDN_BadAlContext"). Observers run on the
// posting thread (a loader thread for load completion) and may add or remove observers.
#pragma once

#include <functional>
#include <string>

namespace engine::audio {

inline constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
inline constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
inline constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

class AudioNotifications {
  public:
    using Observer = std::function<void()>;
    // Returns a token for removeObserver.
    static int addObserver(const std::string& name, Observer observer);
    static void removeObserver(int token);
    static void post(const std::string& name);
    // Drops every observer (tests).
    static void reset();
};

}  // namespace engine::audio
