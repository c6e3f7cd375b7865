/*
 * Decodes a sound file into one OpenAL buffer and plays it through one source, on a device and
 * context that all players share by a count. OpenAL calls are wrapped in a scope object that makes
 * the shared context current. Endless play uses the source's looping flag, while a finite number
 * of loops is counted down by a repeating timer that restarts the source when it finds it stopped.
 * Once no loops are left, the player rewinds, stops the timer and tells its delegate.
 */
#include "engine/audio/AudioFilePlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/SoundLoading.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/OpenALContext.h"

namespace engine::audio {

namespace {

// How often a playing player looks whether its source has reached the end.
constexpr double kPollInterval = 0.1;

// The players' own device and context: opened with the first player and closed when the last
// one goes, so nothing of the device outlives the players at exit.
struct PlayerDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int players = 0;
};

PlayerDevice& playerDevice() {
    static PlayerDevice shared;
    return shared;
}

ALCcontext* playerContext() {
    return playerDevice().context;
}

// One more player on the device (opened when it is the first); false when none can be opened.
bool acquirePlayerDevice() {
    PlayerDevice& d = playerDevice();
    if (d.players == 0) {
        d.device = platform::openal::openDefaultDevice();
        if (d.device == nullptr) {
            return false;
        }
        d.context = alcCreateContext(d.device, nullptr);
        if (d.context == nullptr) {
            // A failed context also closes the device and clears the pointer, so deviceOpen()
            // answers false and the next player tries again from the start.
            alcCloseDevice(d.device);
            d.device = nullptr;
            return false;
        }
    }
    ++d.players;
    return true;
}

void releasePlayerDevice();

// Makes the players' context current for one call and restores the caller's context.
class PlayerContextScope : public platform::openal::ContextScope {
  public:
    PlayerContextScope() : ContextScope(playerContext()) {}
};

void releasePlayerDevice() {
    PlayerDevice& d = playerDevice();
    // With two players the count goes from 2 to 1 and the device stays; from 1 to 0 it falls
    // through and closes.
    if (d.players <= 0 || --d.players > 0) {
        return;
    }
    platform::openal::releaseContext(d.context);
    // The context goes before its device, since OpenAL does not close a device that still has
    // contexts.
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d = PlayerDevice{};
}

}  // namespace

bool AudioFilePlayer::deviceOpen() {
    return playerDevice().device != nullptr;
}

std::unique_ptr<AudioFilePlayer> AudioFilePlayer::open(const std::string& path) {
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    PcmBlock pcm = loadOpenALAudioData(path, size, format, frequency);
    // The device is acquired last, so a file that fails to load never raises the player count.
    if (!pcm || size <= 0 || frequency <= 0 || !acquirePlayerDevice()) {
        return nullptr;
    }
    std::unique_ptr<AudioFilePlayer> player(new AudioFilePlayer());
    // Set at once, so the destructor gives the device back on the early return below too.
    player->holdsDevice_ = true;
    // Declared after player and so destroyed before it: on failure the caller's context is back
    // before the player's destructor opens its own scope.
    PlayerContextScope scope;
    // Clears an older error, so the check below speaks for these calls alone.
    alGetError();
    alGenBuffers(1, &player->buffer_);
    alBufferData(player->buffer_, format, pcm.get(), size, frequency);
    alGenSources(1, &player->source_);
    alSourcei(player->source_, AL_BUFFER, static_cast<ALint>(player->buffer_));
    if (alGetError() != AL_NO_ERROR) {
        return nullptr;  // the destructor deletes what was made
    }
    // A frame is one sample for every channel. For example, 176400 bytes of 16-bit stereo are
    // 44100 frames, which at 44100 Hz last 1.0 second.
    const int bytesPerFrame = (format == AL_FORMAT_MONO8) ? 1 : (format == AL_FORMAT_STEREO16) ? 4 : 2;
    player->duration_ = static_cast<double>(size / bytesPerFrame) / frequency;
    return player;
}

AudioFilePlayer::~AudioFilePlayer() {
    // The timer's callback holds this pointer, so it must be gone before the members are.
    stopPolling();
    {
        PlayerContextScope scope;
        if (source_ != 0) {
            alSourceStop(source_);
            alDeleteSources(1, &source_);
        }
        // The source goes first, because OpenAL refuses to delete a buffer that a source still
        // uses.
        if (buffer_ != 0) {
            alDeleteBuffers(1, &buffer_);
        }
    }
    if (holdsDevice_) {
        releasePlayerDevice();
    }
}

bool AudioFilePlayer::prepareToPlay() {
    return source_ != 0;
}

bool AudioFilePlayer::play() {
    {
        PlayerContextScope scope;
        alSourcei(source_, AL_LOOPING, numberOfLoops_ < 0 ? AL_TRUE : AL_FALSE);
        alSourcef(source_, AL_GAIN, volume_);
        alSourcePlay(source_);
    }
    // A call while already playing keeps the loops that are left.
    if (!playing_) {
        loopsLeft_ = std::max<int64_t>(numberOfLoops_, 0);
    }
    playing_ = true;
    if (!poll_) {
        poll_ = platform::RunLoop::main().scheduleTimer(kPollInterval, true,
                                                        [this](platform::Timer&) { checkFinished(); });
    }
    return true;
}

void AudioFilePlayer::pause() {
    PlayerContextScope scope;
    alSourcePause(source_);
    playing_ = false;
    stopPolling();
}

void AudioFilePlayer::stop() {
    pause();
}

double AudioFilePlayer::currentTime() const {
    PlayerContextScope scope;
    ALfloat seconds = 0.0f;
    alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioFilePlayer::setCurrentTime(double seconds) {
    PlayerContextScope scope;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        // A stopped source keeps no position: rewinding it to the start is the same.
        alSourceRewind(source_);
        alSourcePause(source_);
    }
    const double clamped = std::clamp(seconds, 0.0, duration_);
    alSourcef(source_, AL_SEC_OFFSET, static_cast<ALfloat>(clamped));
    if (clamped == 0.0 && !playing_) {
        alSourceRewind(source_);
    }
}

void AudioFilePlayer::setVolume(float volume) {
    // NaN would pass through std::clamp unchanged, so it is caught first and becomes full volume.
    volume_ = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
    PlayerContextScope scope;
    alSourcef(source_, AL_GAIN, volume_);
}

void AudioFilePlayer::setNumberOfLoops(int64_t loops) {
    numberOfLoops_ = loops;
    loopsLeft_ = std::max<int64_t>(loops, 0);
    PlayerContextScope scope;
    alSourcei(source_, AL_LOOPING, loops < 0 ? AL_TRUE : AL_FALSE);
}

void AudioFilePlayer::finishPlaying() {
    {
        PlayerContextScope scope;
        alSourceRewind(source_);
    }
    // The state is settled before the delegate is called, so a delegate that calls play() again
    // from inside the callback is not undone afterwards.
    const bool wasPlaying = playing_;
    playing_ = false;
    stopPolling();
    if (wasPlaying && delegate_ != nullptr) {
        delegate_->audioPlayerDidFinishPlaying(*this, true);
    }
}

void AudioFilePlayer::fireBeginInterruption() {
    if (playing_) {
        pause();
    }
    if (delegate_ != nullptr) {
        delegate_->audioPlayerBeginInterruption(*this);
    }
}

// Does not restart play by itself; that is left to the delegate.
void AudioFilePlayer::fireEndInterruption() {
    if (delegate_ != nullptr) {
        delegate_->audioPlayerEndInterruption(*this);
    }
}

void AudioFilePlayer::checkFinished() {
    ALint state = AL_PLAYING;
    {
        PlayerContextScope scope;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
    }
    if (!playing_ || state != AL_STOPPED) {
        return;
    }
    // With numberOfLoops_ at 2, the first two stops take the count to 1 and then 0 and restart the
    // source; the third stop finishes, after three plays.
    if (loopsLeft_ > 0) {
        --loopsLeft_;
        PlayerContextScope scope;
        alSourcePlay(source_);
        return;
    }
    finishPlaying();
}

void AudioFilePlayer::stopPolling() {
    if (poll_) {
        poll_->invalidate();
        poll_.reset();
    }
}

}  // namespace engine::audio
