// AudioFilePlayer: plays one sound file from memory, the stand-in for the phone's file player
// behind long sounds. The file is decoded whole (SoundLoading) and played on an OpenAL device
// and context of the players' own (open while any player exists), so the sound engine's listener gain, mute
// and interruptions do not reach it; each call makes that context current on the calling thread for its
// duration and restores the previous one. The end of play is noticed by a run-loop timer while playing. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Timer;
}

namespace engine::audio {

class AudioFilePlayer;

class AudioFilePlayerDelegate {
  public:
    virtual ~AudioFilePlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioFilePlayer& player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AudioFilePlayer& player) = 0;
    virtual void audioPlayerEndInterruption(AudioFilePlayer& player) = 0;
};

class AudioFilePlayer {
  public:
    // Null when the file cannot be read or no audio device can be opened.
    static std::unique_ptr<AudioFilePlayer> open(const std::string& path);
    ~AudioFilePlayer();
    AudioFilePlayer(const AudioFilePlayer&) = delete;
    AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

    bool prepareToPlay();
    // Plays from the current time; the whole file plays 1 + numberOfLoops times (-1: for ever).
    bool play();
    void pause();
    // Stops playing and keeps the current time.
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds from the start of the file.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return duration_; }
    float volume() const { return volume_; }
    void setVolume(float volume);  // clamped to [0, 1]
    int64_t numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int64_t loops);
    void setDelegate(AudioFilePlayerDelegate* delegate) { delegate_ = delegate; }  // not owned

    // ---- Controls of the stand-in (hosts and tests) --------------------------------------
    // The last loop ends now: the player stops at the start and tells its delegate.
    void finishPlaying();
    void fireBeginInterruption();
    void fireEndInterruption();
    // Whether the players' device is open (it is while any player exists; tests).
    static bool deviceOpen();

  private:
    AudioFilePlayer() = default;
    void checkFinished();
    void stopPolling();

    unsigned buffer_ = 0;
    unsigned source_ = 0;
    double duration_ = 0.0;
    float volume_ = 1.0f;
    int64_t numberOfLoops_ = 0;
    int64_t loopsLeft_ = 0;
    bool playing_ = false;
    bool holdsDevice_ = false;  // counted among the device's players
    AudioFilePlayerDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::Timer> poll_;
};

}  // namespace engine::audio
