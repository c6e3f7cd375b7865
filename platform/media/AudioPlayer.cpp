#include "platform/media/AudioPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/media/OpenALContext.h"

namespace platform {
namespace {

// One device and context for the whole program, opened on first use, and the list of live
// players. A failure is remembered so a machine without audio does not retry on every sound.
// The device is closed when the last player holding a sound on it goes, and at exit (a hook
// set on the first open) for whatever is still open then: players kept by statics or never
// destroyed, or a device opened only to ask deviceAvailable().
// The state is allocated once and never destroyed: players held by other statics are destroyed
// at exit in any order, and each must still find the list (and know whether the context lives).
// The context is never made the process's current one: the engine's sound engine relies on its
// own context staying current, however the two opened. Each call goes through a ContextScope.
struct AudioSystem {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool tried = false;
    bool exitHookSet = false;
    int holders = 0;  // players with a source and buffer on the device
    std::vector<AudioPlayer*> players;

    bool open() {
        if (tried)
            return context != nullptr;
        tried = true;
        device = platform::openal::openDefaultDevice();
        if (!device) {
            std::fprintf(stderr, "[media] no audio device; sounds stay silent\n");
            return false;
        }
        context = alcCreateContext(device, nullptr);
        if (!context) {
            std::fprintf(stderr, "[media] could not create an audio context; sounds stay silent\n");
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        // Registered after OpenAL's own start-up, so it runs before the library's exit cleanup.
        if (!exitHookSet) {
            exitHookSet = true;
            std::atexit([] { AudioPlayer::shutdownAudio(); });
        }
        return true;
    }

    // Closes the device and context; a later open() tries again.
    void close();
};

using platform::openal::ContextScope;

void AudioSystem::close() {
    if (context) {
        platform::openal::releaseContext(context);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    tried = false;
}

AudioSystem& audioSystem() {
    static auto* system = new AudioSystem();
    return *system;
}

std::vector<AudioPlayer*>& livePlayers() {
    return audioSystem().players;
}

// libsndfile reads from memory through these callbacks.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t offset = 0;
};

sf_count_t memLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->offset;
    if (whence == SEEK_END)
        base = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t target = base + offset;
    if (target < 0 || target > static_cast<sf_count_t>(file->bytes.size()))
        return -1;
    file->offset = target;
    return file->offset;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(file->bytes.size()) - file->offset;
    sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
    if (n > 0)
        std::memcpy(ptr, file->bytes.data() + file->offset, static_cast<std::size_t>(n));
    file->offset += n;
    return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t memTell(void* user) {
    return static_cast<MemoryFile*>(user)->offset;
}

}  // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::fromData(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<AudioPlayer> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (bytes.empty())
        return fail("empty sound data");
    MemoryFile file{bytes, 0};
    SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf)
        return fail(std::string("undecodable sound: ") + sf_strerror(nullptr));
    // OpenAL plays mono and stereo; refuse anything else rather than mix it down badly.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > 48000LL * 60 * 10) {
        sf_close(sf);
        return fail("unsupported sound layout");
    }
    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->samples_.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_short(sf, player->samples_.data(), info.frames);
    sf_close(sf);
    if (got <= 0)
        return fail("sound has no samples");
    player->frames_ = static_cast<std::size_t>(got);
    player->samples_.resize(player->frames_ * static_cast<std::size_t>(info.channels));
    player->sampleRate_ = info.samplerate;
    player->channels_ = info.channels;
    livePlayers().push_back(player.get());
    return player;
}

std::unique_ptr<AudioPlayer> AudioPlayer::fromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    char block[65536];  // in blocks, not a byte a call
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    return fromData(bytes, error);
}

AudioPlayer::~AudioPlayer() {
    auto& players = livePlayers();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
    releaseDeviceObjects();
}

// Device objects only exist while the context does: shutdownAudio() releases them all first,
// so a player destroyed after it makes no OpenAL call. The last holder closes the device.
void AudioPlayer::releaseDeviceObjects() {
    started_ = false;
    if (!source_ && !buffer_)
        return;
    auto& system = audioSystem();
    {
        ContextScope scope(system.context);
        if (source_) {
            alSourceStop(source_);
            alDeleteSources(1, &source_);
        }
        if (buffer_)
            alDeleteBuffers(1, &buffer_);
    }
    source_ = buffer_ = 0;
    if (--system.holders == 0)
        system.close();
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (source_) {
        ContextScope scope(audioSystem().context);
        alSourcef(source_, AL_GAIN, volume_);
    }
}

bool AudioPlayer::prepare() {
    if (source_)
        return true;
    // The samples went to the device and were released with it by shutdownAudio().
    if (samples_.empty())
        return false;
    if (!audioSystem().open())
        return false;
    ContextScope scope(audioSystem().context);
    alGetError();
    alGenBuffers(1, &buffer_);
    ALenum format = channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer_, format, samples_.data(),
                 static_cast<ALsizei>(samples_.size() * sizeof(std::int16_t)), sampleRate_);
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        std::fprintf(stderr, "[media] could not prepare a sound on the device\n");
        if (source_)
            alDeleteSources(1, &source_);
        if (buffer_)
            alDeleteBuffers(1, &buffer_);
        source_ = buffer_ = 0;
        return false;
    }
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    alSourcef(source_, AL_GAIN, volume_);
    samples_.clear();
    samples_.shrink_to_fit();
    ++audioSystem().holders;
    return true;
}

bool AudioPlayer::play() {
    if (!prepare())
        return false;
    if (isPlaying())
        return true;
    ContextScope scope(audioSystem().context);
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    alSourcePlay(source_);
    started_ = true;
    return true;
}

void AudioPlayer::stop() {
    if (source_) {
        ContextScope scope(audioSystem().context);
        alSourceStop(source_);
    }
}

bool AudioPlayer::isPlaying() const {
    if (!source_)
        return false;
    ContextScope scope(audioSystem().context);
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double AudioPlayer::duration() const {
    return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0.0;
}

bool AudioPlayer::checkFinished() {
    if (!started_ || isPlaying())
        return false;
    started_ = false;
    return true;
}

void AudioPlayer::pollPlayers() {
    // Copy first: a callback may destroy or create players.
    std::vector<AudioPlayer*> players = livePlayers();
    for (AudioPlayer* player : players) {
        auto& live = livePlayers();
        if (std::find(live.begin(), live.end(), player) == live.end())
            continue;
        // A copy runs: the callback may destroy the player, and the function stored in it.
        if (player->checkFinished() && player->finished_) {
            const FinishedCallback callback = player->finished_;
            callback(*player, true);
        }
    }
}

bool AudioPlayer::deviceAvailable() {
    return audioSystem().open();
}

bool AudioPlayer::deviceOpen() {
    return audioSystem().device != nullptr;
}

void AudioPlayer::shutdownAudio() {
    auto& system = audioSystem();
    for (AudioPlayer* player : system.players)
        player->releaseDeviceObjects();
    system.holders = 0;
    system.close();
}

}  // namespace platform
