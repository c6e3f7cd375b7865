// The audio facades. engine::audio::SimpleAudioEngine plays background music through the audio
// manager's channel 0 and effects through the sound engine's source group 0, turning file paths
// into sound ids with a CDBufferManager. sound::SimpleAudioEngine is the engine-side face: it
// resolves file names through FileUtils and forwards every call to the first. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioInterrupt.h"

namespace engine::audio {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

class SimpleAudioEngine : public CDAudioInterruptProtocol {
  public:
    // Created on first use, with the audio manager when there is none yet.
    static SimpleAudioEngine* sharedEngine();
    // Ends the facade and the audio manager; the next sharedEngine starts afresh.
    static void end();

    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path);  // loops
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    uint32_t playEffect(const std::string& path, bool loop);
    // The sound's handle, or kCDPlayRefused when the file cannot be loaded (it is tried again
    // on the next call).
    uint32_t playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void stopEffect(uint32_t handle);
    void pauseEffect(uint32_t handle);
    void resumeEffect(uint32_t handle);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);

    // A source of group 0 holding the file's sound, or null when the file cannot be loaded.
    std::unique_ptr<CDSoundSource> soundSourceForFile(const std::string& path);

    // The audio manager and its sound engine. When the manager was ended behind the facade's
    // back (CDAudioManager::end), the facade binds to a new one first, with its mute and enable
    // switches, and forgets the sound ids of the old engine.
    CDAudioManager* audioManager() const;
    CDSoundEngine* soundEngine() const;

  private:
    SimpleAudioEngine();
    void bind() const;
    CDBufferManager* buffers() const;

    mutable CDAudioManager* manager_ = nullptr;     // the manager singleton's
    mutable CDSoundEngine* soundEngine_ = nullptr;  // the manager's
    mutable std::unique_ptr<CDBufferManager> bufferManager_;
    mutable uint64_t generation_ = 0;  // CDAudioManager::generation() when bound
    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace engine::audio

namespace sound {

class SimpleAudioEngine {
  public:
    // Made on first use and kept for the process.
    static SimpleAudioEngine* getInstance();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop);
    // releaseData changes nothing.
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    // Volumes are clamped to [0, 1]; NaN counts as 1.
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual uint32_t playEffect(const char* filePath, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(uint32_t soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(uint32_t soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(uint32_t soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);
    virtual ~SimpleAudioEngine() = default;

  protected:
    SimpleAudioEngine() = default;
};

}  // namespace sound
