/*
 * Turns sound files into PCM blocks and hands them to the engine under sound ids. A path is first
 * resolved against the resource directory, then its extension picks one of two libsndfile readers,
 * and the block goes to loadBufferFromData and is freed on return. Direct calls, loader threads
 * working through a list of requests, and the buffer manager, which gives out ids by path, share
 * this route. The resource directory is one string without a lock, so it must be set before loader
 * threads start.
 */
#include "engine/audio/SoundLoading.h"

#include <sndfile.h>

#include <AL/al.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include "engine/audio/AudioNotifications.h"
#include "engine/audio/SoundEngine.h"

namespace engine::audio {
namespace {

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
// "Hit.WAV" gives "wav"; a path without an extension gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string& resourceDirectory() {
    static std::string dir;
    return dir;
}

// Largest block we hand to OpenAL: its sizes are 32-bit signed.
constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

}  // namespace

PcmBlock loadOpenALAudioData(const std::string& path, int32_t& size, int32_t& format, int32_t& frequency) {
    const std::string ext = lowerExtension(path);
    // A path without an extension also takes the as-is reader. There is no second try: a .wav
    // refused there is not decoded by the other reader.
    if (!ext.empty() && ext != "wav")
        return loadPcmWithExtAudioFile(path, size, format, frequency);
    return loadPcmWithAudioFile(path, size, format, frequency);
}

PcmBlock loadPcmWithAudioFile(const std::string& path, int32_t& size, int32_t& format, int32_t& frequency) {
    // libsndfile wants the format field to be zero when it opens a file for reading, hence the
    // braces.
    SF_INFO info{};
    SndFilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        return nullptr;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    // Only little-endian RIFF-style PCM is taken as it stands.
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return nullptr;
    if (endian == SF_ENDIAN_BIG)
        return nullptr;
    if (info.channels < 1 || info.channels > 2)
        return nullptr;
    int bits = 0;
    if (subtype == SF_FORMAT_PCM_16)
        bits = 16;
    else if (subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8)
        bits = 8;
    else
        return nullptr;
    if (info.samplerate <= 0 || info.frames < 0)
        return nullptr;
    // The data size claimed by the header is bounded by the file itself before allocating.
    std::error_code ec;
    const auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path, ec));
    if (ec)
        return nullptr;
    const int64_t bytesPerFrame = info.channels * (bits / 8);
    // Dividing instead of multiplying keeps a huge claimed frame count from overflowing. A 16-bit
    // stereo frame has 4 bytes, so a 1000-byte file may claim at most 250 frames.
    if (info.frames > fileSize / bytesPerFrame)
        return nullptr;
    const int64_t dataBytes = info.frames * bytesPerFrame;
    if (dataBytes > kMaxBlockBytes)
        return nullptr;
    // The extra byte keeps the request above zero, so a sound without samples still gets a block
    // and null means failure only.
    PcmBlock block(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(dataBytes) + 1, 1)));
    if (!block)
        return nullptr;
    const sf_count_t read = sf_read_raw(file.get(), block.get(), dataBytes);
    if (read < 0)
        return nullptr;
    // After a short read only the bytes that arrived count. The outputs are written after the last
    // check, so a failed call leaves them untouched.
    size = static_cast<int32_t>(read);
    // 16-bit stereo gives 0x1100 + 2 + 1 = 0x1103, which is AL_FORMAT_STEREO16; 8-bit mono stays
    // at 0x1100, AL_FORMAT_MONO8.
    format = 0x1100 + (info.channels == 2 ? 2 : 0) + (bits == 16 ? 1 : 0);
    frequency = info.samplerate;
    return block;
}

PcmBlock loadPcmWithExtAudioFile(const std::string& path, int32_t& size, int32_t& format,
                                 int32_t& frequency) {
    SF_INFO info{};
    SndFilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        return nullptr;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0)
        return nullptr;
    // Frame counts of compressed files are estimates (or absent), so the block grows with the
    // samples actually decoded instead of trusting the header.
    const int64_t bytesPerFrame = 2 * info.channels;
    constexpr sf_count_t kChunkFrames = 16384;
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_short(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0)
            break;
        // Checked before the chunk is added, so the byte count fits the 32-bit size. A full stereo
        // chunk adds 16384 * 4 = 65536 bytes.
        if (static_cast<int64_t>(samples.size()) * 2 + got * bytesPerFrame > kMaxBlockBytes)
            return nullptr;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    // The loop ends alike at the end of the file and on a decoding error; after an error the
    // samples decoded so far are dropped.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return nullptr;
    const size_t bytes = samples.size() * sizeof(int16_t);
    PcmBlock block(static_cast<uint8_t*>(std::calloc(bytes + 1, 1)));
    if (!block)
        return nullptr;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (bytes)
        std::memcpy(block.get(), samples.data(), bytes);
    size = static_cast<int32_t>(bytes);
    format = info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    frequency = info.samplerate;
    return block;
}

void CDUtilities::setResourceDirectory(const std::string& directory) {
    resourceDirectory() = directory;
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    if (resourceDirectory().empty())
        return path;
    const std::filesystem::path candidate = std::filesystem::path(resourceDirectory()) / path;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec))
        return candidate.string();
    return path;
}

// ---- engine loading ----

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string full = CDUtilities::fullPathFromRelativePath(filePath);
    if (full.empty())
        return false;
    int32_t size = 0, format = 0, frequency = 0;
    // When reading fails, the block is null and size is still 0; the call below gets them as they
    // are, and its answer is the result.
    PcmBlock block = loadOpenALAudioData(full, size, format, frequency);
    return loadBufferFromData(soundId, block.get(), format, size, frequency);
}

void CDSoundEngine::loadBuffersAsynchronously(std::vector<CDBufferLoadRequest> requests) {
    std::lock_guard lock(loadersMutex_);
    setAsynchLoadProgress(0.0f);
    // The thread uses a plain pointer to the engine, which must outlive it. The observer is copied
    // under the lock, so replacing it later affects only loads started afterwards.
    loaders_.emplace_back([this, requests = std::move(requests), observer = stepObserver_] {
        setAsynchLoadProgress(0.0f);
        if (!requests.empty()) {
            const float step = 1.0f / static_cast<float>(requests.size());
            for (const CDBufferLoadRequest& r : requests) {
                loadBuffer(r.soundId, r.filePath);
                // A failed load counts as progress too, since loadBuffer's answer is not used.
                // With 4 requests each step adds 0.25.
                setAsynchLoadProgress(asynchLoadProgress() + step);
                if (observer)
                    observer(asynchLoadProgress());
            }
        }
        // Gives a full value for an empty list and removes the rounding error of the added steps
        // before the notification is posted.
        setAsynchLoadProgress(1.0f);
        AudioNotifications::post(kCDN_AsynchLoadComplete);
    });
}

void CDSoundEngine::setAsynchLoadStepObserver(std::function<void(float)> observer) {
    std::lock_guard lock(loadersMutex_);
    stepObserver_ = std::move(observer);
}

void CDSoundEngine::waitForAsynchronousLoads() {
    std::vector<std::thread> loaders;
    {
        // Only the swap happens under the lock. Joining while holding it would deadlock with an
        // observer that starts another load or sets a new observer, as both take this lock.
        std::lock_guard lock(loadersMutex_);
        loaders.swap(loaders_);
    }
    // A completion observer runs on its loader's thread; that thread cannot join itself, so it
    // is detached instead (it is about to end).
    for (std::thread& t : loaders) {
        if (!t.joinable())
            continue;
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

// ---- buffer manager ----

CDBufferManager::CDBufferManager(CDSoundEngine* engine) : soundEngine_(engine) {}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    if (auto it = loadedBuffers_.find(filePath); it != loadedBuffers_.end())
        return it->second;
    if (!create)
        return -1;
    int id = 0;
    // Released ids go first, which keeps the numbers low. With 0, 1 and 2 in use, releasing 1
    // makes the next new file take 1.
    if (!freedBuffers_.empty()) {
        id = freedBuffers_.back();
        freedBuffers_.pop_back();
    } else {
        id = nextBufferId_++;
    }
    if (soundEngine_ && soundEngine_->loadBuffer(id, filePath)) {
        loadedBuffers_[filePath] = id;
        return id;
    }
    // The id goes back whether it was new or reused. The path is not recorded, so the next request
    // for it tries the file again.
    freedBuffers_.push_back(id);
    return -1;
}

// No use count is kept: one release unloads the sound however often the file was asked for. An
// unknown path does nothing.
void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int id = bufferForFile(filePath, false);
    if (id == -1)
        return;
    if (soundEngine_)
        soundEngine_->unloadBuffer(id);
    loadedBuffers_.erase(filePath);
    freedBuffers_.push_back(id);
}

}  // namespace engine::audio
