// Sound-effect players: one decoded sound held in memory per player, played through
// OpenAL (openal-soft) after decoding with libsndfile. Main thread only: the finished
// callback fires from pollPlayers(), which the owner calls from its run loop.
// Without an audio device players still decode and answer, but play nothing. The players' own
// OpenAL context is current (for this thread) only during their calls: another OpenAL user's
// current context stays current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class AudioPlayer {
  public:
    using FinishedCallback = std::function<void(AudioPlayer&, bool successfully)>;

    // Decodes a whole sound file held in memory (any format libsndfile reads). Answers null
    // and fills *error when the bytes are not a sound it can decode.
    static std::unique_ptr<AudioPlayer> fromData(std::span<const std::uint8_t> bytes,
                                                 std::string* error = nullptr);
    static std::unique_ptr<AudioPlayer> fromFile(const std::string& path, std::string* error = nullptr);

    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Gain 0 (silent) to 1 (full); values outside are clamped.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Uploads the samples to the audio device so play() starts without delay. Answers false
    // when there is no device.
    bool prepare();
    // Plays the sound once from the start. A player that is still playing keeps playing
    // and answers true. Answers false without a device.
    bool play();
    void stop();
    bool isPlaying() const;

    void setFinishedCallback(FinishedCallback callback) { finished_ = std::move(callback); }

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    std::size_t frameCount() const { return frames_; }
    double duration() const;

    // Tells every player whose sound has ended since the last poll, once per play.
    static void pollPlayers();
    // True when an OpenAL device and context could be opened (the null driver counts).
    static bool deviceAvailable();
    // True while the device is open: from the first prepare() or deviceAvailable() until the
    // last player holding a sound on it is destroyed, shutdownAudio() or exit.
    static bool deviceOpen();
    // Releases every player's sounds on the device, then closes the device and context
    // (a later prepare() opens them again). Players outlive it safely; a player whose sound
    // was released stays silent. Runs by itself at exit; players may be destroyed after it.
    static void shutdownAudio();

  private:
    AudioPlayer() = default;
    bool checkFinished();
    void releaseDeviceObjects();

    std::vector<std::int16_t> samples_;  // interleaved; released once on the device
    std::size_t frames_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
    float volume_ = 1.0f;
    unsigned buffer_ = 0;
    unsigned source_ = 0;
    bool started_ = false;  // play() was called and the end has not been reported yet
    FinishedCallback finished_;
};

}  // namespace platform
