// CDSoundEngine: short sounds in OpenAL buffers played through a fixed pool of at most 32
// sources, divided into numbered source groups with a rotating choice of source. Owns its
// OpenAL device, context, sources and buffer table. Buffer loads may run on loader threads
// (the table is guarded by one lock, also for readers); everything else runs on one thread.
// CDSoundSource: one source taken out of the rotation. It holds its engine weakly: a source kept
// after its engine went (the audio manager ended) does nothing and answers neutral values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/audio/AudioInterrupt.h"
#include "engine/core/Value.h"

namespace engine::audio {

inline constexpr uint32_t kCDPlayRefused = 0x0FEEDBAB;
inline constexpr uint32_t kCDNoFreeSource = 0x0FEEDFAC;
inline constexpr int kCDMaxSources = 32;
inline constexpr int kCDInitialBuffers = 64;
inline constexpr int kCDBufferGrowth = 16;
// Sound ids from 0 to one below this: a larger id is refused rather than growing the table (and
// the OpenAL buffers) to reach it. Far more sounds than a game loads.
inline constexpr int kCDMaxBuffers = 4096;

enum CDBufferState : int32_t { kCDBufferEmpty = 0, kCDBufferReady = 1, kCDBufferFailed = 2 };

class CDSoundEngine;

class CDSoundSource : public CDAudioTransportProtocol, public CDAudioInterruptProtocol {
  public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    // The engine while it lives, else null.
    CDSoundEngine* engine() const;
    ~CDSoundSource() override;  // returns the source to its group's rotation
    CDSoundSource(const CDSoundSource&) = delete;
    CDSoundSource& operator=(const CDSoundSource&) = delete;

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    // Attaches another sound of the engine (stopping the source first).
    bool setSoundId(int soundId);
    float durationInSeconds() const;
    float gain() const;
    void setGain(float gain);
    float pitch() const;
    void setPitch(float pitch);
    float pan() const;
    void setPan(float pan);
    bool looping() const;
    void setLooping(bool looping);
    bool isPlaying() const;
    ALuint sourceId() const { return sourceId_; }
    int sourceIndex() const { return sourceIndex_; }
    int soundId() const { return soundId_; }
    ALenum lastError() const { return lastError_; }

  private:
    friend class CDSoundEngine;
    ALuint sourceId_;
    int sourceIndex_;
    std::weak_ptr<CDSoundEngine*> engine_;  // cleared when the engine goes
    int soundId_ = -1;
    mutable ALenum lastError_ = AL_NO_ERROR;
    float preMuteGain_ = 1.0f;  // the gain to restore on unmute; gains set while muted go here
    bool enabled_ = true;
    bool mute_ = false;
};

struct CDBufferLoadRequest {
    CDBufferLoadRequest(int soundId, std::string filePath)
        : filePath(std::move(filePath)), soundId(soundId) {}
    std::string filePath;
    int soundId;
};

class CDSoundEngine : public CDAudioInterruptProtocol {
  public:
    // Used by engines created afterwards (the mixer-rate extension is absent here, so the rate
    // is only remembered).
    static void setMixerSampleRate(float rate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    // Group sizes: numbers give their integer value, anything else 0. Negative sizes become 0
    // and sizes are clipped so that the groups never claim more than the generated sources.
    void defineSourceGroups(const std::vector<engine::Value>& sizes);
    void defineSourceGroups(const int32_t* sizes, uint64_t total);

    // The source's OpenAL name on success, else kCDPlayRefused or kCDNoFreeSource.
    uint32_t playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(uint32_t handle);
    void pauseSound(uint32_t handle);
    void resumeSound(uint32_t handle);
    void stopSourceGroup(int sourceGroupId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    // A source taken out of its group's rotation with the sound attached, or null.
    std::unique_ptr<CDSoundSource> soundSourceForSound(int soundId, int sourceGroupId);

    void setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    // The engine copies nothing it is given: OpenAL copies the samples; the caller keeps data.
    // A sound id outside 0 to kCDMaxBuffers - 1 is refused with a log line.
    bool loadBufferFromData(int soundId, const void* data, ALenum format, int32_t size, int32_t freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int32_t bufferSizeInBytes(int soundId) const;
    int32_t bufferFrequencyInHertz(int soundId) const;
    int32_t bufferTotal() const;
    ALuint bufferIdForSound(int soundId) const;  // 0 outside the table

    // Loads a sound file into the sound id (path resolved by CDUtilities).
    bool loadBuffer(int soundId, const std::string& filePath);
    // Loads the requests on a loader thread of their own, then posts "kCDN_AsynchLoadComplete".
    void loadBuffersAsynchronously(std::vector<CDBufferLoadRequest> requests);
    // Called on the loader thread with the progress after each request (tests, progress bars).
    void setAsynchLoadStepObserver(std::function<void(float progress)> observer);
    // Waits for every loader thread started so far (tests and teardown).
    void waitForAsynchronousLoads();

    int sourceTotal() const { return sourceTotal_; }
    uint64_t sourceGroupTotal() const { return groups_.size(); }
    ALenum lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    bool getGainWorks() const { return getGainWorks_; }
    ALCcontext* openALContext() const { return context_; }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    // The group's current source statuses (index shifted left by one, bit 0 = locked).
    std::vector<int32_t> sourceGroupStatuses(int sourceGroupId) const;
    ALuint sourceIdAt(int sourceIndex) const;

  private:
    friend class CDSoundSource;
    struct BufferInfo {
        ALuint bufferId = 0;
        int32_t bufferState = kCDBufferEmpty;
        ALenum format = 0;
        int32_t sizeInBytes = 0;
        int32_t frequencyInHertz = 0;
    };
    struct SourceInfo {
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };
    struct SourceGroup {
        int32_t startIndex = 0;
        int32_t currentIndex = 0;
        int32_t totalSources = 0;
        bool enabled = false;
        bool nonInterruptible = false;
        std::vector<int32_t> sourceStatuses;
    };

    bool initOpenAL();
    void generateSources();
    void generateBuffers(int startIndex, int endIndex);  // both included; lock held
    bool resizeBuffers(int increment);                   // lock held
    void redefineSourceGroups(std::vector<int32_t> sizes);
    void setUpSourceGroups(const std::vector<int32_t>& sizes);
    void lockSource(int sourceIndex, bool lock);
    int getSourceIndexForSourceGroup(int sourceGroupId);
    bool unloadBufferLocked(int soundId);
    bool soundSourceAttachToBuffer(CDSoundSource& source, int soundId);
    void soundSourcePreRelease(CDSoundSource& source);
    void testGetGain();
    bool validGroup(int sourceGroupId) const;
    bool stopSourceBeforeAttach(ALuint sourceId);

    // Guards buffers_ and the sources' attached buffers, for readers as well as the loaders.
    mutable std::mutex bufferMutex_;
    std::vector<BufferInfo> buffers_;
    std::vector<SourceInfo> sources_;
    std::vector<SourceGroup> groups_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    float preMuteGain_ = 1.0f;
    bool mute_ = false;
    bool enabled_ = false;
    ALenum lastErrorCode_ = AL_NO_ERROR;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    std::mutex loadersMutex_;
    std::vector<std::thread> loaders_;
    std::function<void(float)> stepObserver_;  // guarded by loadersMutex_ when set
    // What sources hold of the engine: reset first thing in the destructor.
    std::shared_ptr<CDSoundEngine*> self_;
};

}  // namespace engine::audio
