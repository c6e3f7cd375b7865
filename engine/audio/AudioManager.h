// CDAudioManager: the one object that owns the sound engine and the two long-sound channels
// (channel 0 is the background music). It picks the session category from a mode, restores the
// OpenAL context after session interruptions, can pause or stop its channels while the
// application is inactive, and passes mute and enable switches on. CDLongAudioSource is one
// channel: a file player with volume, loops, mute and enable. Main thread, except that the
// manager may be created on a thread of its own (initAsynchronously).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioFilePlayer.h"
#include "engine/audio/AudioInterrupt.h"
#include "engine/audio/AudioSession.h"
#include "platform/foundation/ApplicationState.h"

namespace engine::audio {

class CDSoundEngine;

namespace CDAudioManagerMode {
inline constexpr int32_t EffectsOnly = 0;
inline constexpr int32_t EffectsAndMusic = 1;
inline constexpr int32_t EffectsAndMusicUnlessOtherAudio = 2;
inline constexpr int32_t MediaPlayback = 3;
inline constexpr int32_t PlayAndRecord = 4;
}  // namespace CDAudioManagerMode

namespace CDResignBehavior {
inline constexpr int32_t ResignDoNothing = 0;
inline constexpr int32_t ResignPauseAndResume = 1;
inline constexpr int32_t ResignStopAll = 2;
}  // namespace CDResignBehavior

// The application notification the manager stops the music on (the hosts post it at exit,
// through platform::ApplicationState::terminate).
inline constexpr const char* kApplicationWillTerminateNotification =
    platform::kApplicationWillTerminateNotification;

class CDLongAudioSource;

class CDLongAudioSourceDelegate {
  public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource&) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource&) {}
};

class CDLongAudioSource : public AudioFilePlayerDelegate, public CDAudioInterruptProtocol {
  public:
    CDLongAudioSource() = default;
    ~CDLongAudioSource() override = default;
    CDLongAudioSource(const CDLongAudioSource&) = delete;
    CDLongAudioSource& operator=(const CDLongAudioSource&) = delete;

    // Loading the file already loaded leaves it paused at its start; it never starts playing
    // here, so callers decide (mute, disabled, the mode) whether it plays.
    void load(const std::string& path);
    void play();
    void stop();
    void pause();
    // Restarts the file from its beginning, playing.
    void rewind();
    void resume();
    bool isPlaying() const;
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    int64_t numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int64_t loops);
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }  // not owned
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool systemPaused) { systemPaused_ = systemPaused; }
    int32_t state() const { return state_; }
    // Null when nothing is loaded or the file could not be opened.
    AudioFilePlayer* audioSourcePlayer() const { return player_.get(); }
    const std::string& audioSourceFilePath() const { return filePath_; }

    void audioPlayerDidFinishPlaying(AudioFilePlayer& player, bool successfully) override;
    void audioPlayerBeginInterruption(AudioFilePlayer& player) override;
    void audioPlayerEndInterruption(AudioFilePlayer& player) override;

  private:
    std::unique_ptr<AudioFilePlayer> player_;
    std::string filePath_;
    int64_t numberOfLoops_ = 0;
    float volume_ = 1.0f;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool systemPaused_ = false;
    int32_t state_ = 0;  // 0 nothing loaded, 1 loaded
};

class CDAudioManager : public CDLongAudioSourceDelegate,
                       public CDAudioInterruptProtocol,
                       public AudioSessionDelegate {
  public:
    enum State : int32_t { kUninitialised = 0, kInitialising = 1, kInitialised = 2 };

    // The manager, created on first use (under the class lock, which observers of
    // "kCDN_AudioManagerInitialised" may take again).
    static CDAudioManager* sharedManager();
    static int32_t sharedManagerState();
    // The mode a manager created later starts in; no effect once it exists.
    static void configure(int32_t mode);
    // Creates the manager on a thread of its own; only while nothing has started it.
    static void initAsynchronously(int32_t mode);
    // Waits for the thread started by initAsynchronously (tests and shutdown).
    static void waitForAsynchronousInit();
    // Destroys the manager; the next sharedManager makes a new one.
    static void end();
    // The manager when it exists, without creating one.
    static CDAudioManager* existingManager();
    // Raised each time a manager is ended: whoever keeps pointers into a manager (the facade)
    // compares it to know they went.
    static uint64_t generation();
    // end(), and the class state back to uninitialised without a configured mode (tests).
    static void resetForTesting();

    ~CDAudioManager() override;
    CDAudioManager(const CDAudioManager&) = delete;
    CDAudioManager& operator=(const CDAudioManager&) = delete;

    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }
    const std::string& audioSessionCategory() const { return audioSessionCategory_; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    CDSoundEngine* soundEngine() const { return soundEngine_.get(); }
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    // Null outside channels 0 and 1.
    CDLongAudioSource* audioSourceForChannel(int32_t channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& path, int32_t channel);
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // The listener is not owned; the callback runs when channel 0 finishes.
    void setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    void setResignBehavior(int32_t behavior, bool autoHandle);
    int32_t resignBehavior() const { return resignBehavior_; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Reactivates the session and restores the OpenAL context at once. A refused activation is
    // tried again on the run loop every half second, up to ten more times, so the main thread
    // never waits for the session.
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return interrupted_; }
    bool audioSessionActive() const { return audioSessionActive_; }
    // 1 while an activation retry waits on the run loop, else 0 (tests).
    int pendingActivationRetries() const;

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource& source) override;

  private:
    explicit CDAudioManager(int32_t mode);
    void retryActivation(int attempt);

    std::unique_ptr<CDSoundEngine> soundEngine_;
    std::vector<std::unique_ptr<CDLongAudioSource>> audioSourceChannels_;
    CDLongAudioSource* backgroundMusic_ = nullptr;
    std::string audioSessionCategory_;
    int32_t mode_ = CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio;
    std::function<void()> backgroundMusicCompletionSelector_;
    void* backgroundMusicCompletionListener_ = nullptr;
    bool willPlayBackgroundMusic_ = false;
    bool mute_ = false;
    bool resigned_ = false;
    bool interrupted_ = false;
    bool audioSessionActive_ = false;
    bool enabled_ = true;
    bool isObservingAppEvents_ = false;
    int32_t resignBehavior_ = CDResignBehavior::ResignDoNothing;
    int badContextObserver_ = 0;
    std::shared_ptr<int> retryToken_;  // the run-loop target of activation retries
};

}  // namespace engine::audio
