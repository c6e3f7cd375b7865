// AudioSession: the process's audio session, a stand-in for the phone's session services. It
// keeps the category and the active flag, answers whether other audio plays and what the audio
// route is, and hands interruptions to one delegate. Hosts and tests drive it through the
// controls at the bottom (other audio, route, refused activations, interruptions). Main thread.
#pragma once

#include <string>

namespace engine::audio {

inline constexpr const char* kAudioSessionCategoryAmbient = "Ambient";
inline constexpr const char* kAudioSessionCategorySoloAmbient = "SoloAmbient";
inline constexpr const char* kAudioSessionCategoryPlayback = "Playback";
inline constexpr const char* kAudioSessionCategoryPlayAndRecord = "PlayAndRecord";

class AudioSessionDelegate {
  public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class AudioSession {
  public:
    static AudioSession& shared();
    // Back to the initial state: no delegate, no other audio, route "Speaker", inactive (tests).
    static void resetShared();

    bool setCategory(const std::string& category);
    const std::string& category() const { return category_; }
    // False while refused activations remain (only activation can be refused).
    bool setActive(bool active);
    bool active() const { return active_; }
    bool otherAudioPlaying() const { return otherAudioPlaying_; }
    const std::string& audioRoute() const { return route_; }
    // Not owned; the delegate clears itself when it goes away.
    void setDelegate(AudioSessionDelegate* delegate) { delegate_ = delegate; }
    AudioSessionDelegate* delegate() const { return delegate_; }

    // ---- Controls of the stand-in --------------------------------------------------------
    void setOtherAudioPlaying(bool playing) { otherAudioPlaying_ = playing; }
    void setAudioRoute(std::string route) { route_ = std::move(route); }
    // The next `count` activations fail (-1: every activation fails).
    void refuseActivations(int count) { refusedActivations_ = count; }
    int activationAttempts() const { return activationAttempts_; }
    void fireBeginInterruption();
    void fireEndInterruption();

  private:
    std::string category_ = kAudioSessionCategorySoloAmbient;
    std::string route_ = "Speaker";
    AudioSessionDelegate* delegate_ = nullptr;
    int refusedActivations_ = 0;
    int activationAttempts_ = 0;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
};

}  // namespace engine::audio
