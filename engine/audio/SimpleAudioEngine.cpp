/*
 * Turns calls that name audio files into calls on an audio manager, for music, and on its sound
 * engine, for effects. The inner facade reaches both through accessors that first run bind(),
 * which renews its pointers and sound ids when the manager has been replaced. Effects go from path
 * to sound id to OpenAL source, and the handle returned is what the later stop, pause and resume
 * calls take. The outer facade keeps no state: it resolves names, clamps volumes and looks up the
 * inner one on every call, so it stays usable after the inner one has been ended.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include <cmath>
#include <mutex>
#include <new>

#include "engine/audio/AudioManager.h"
#include "engine/audio/SoundEngine.h"
#include "engine/audio/SoundLoading.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Macros.h"

namespace engine::audio {

namespace {

// A function-local static, so the mutex exists at its first use whatever the order of static
// initialisation. It is recursive, so a thread that already holds it can enter sharedEngine() or
// end() again.
std::recursive_mutex& facadeLock() {
    static std::recursive_mutex lock;
    return lock;
}

SimpleAudioEngine* sharedFacade = nullptr;

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard lock(facadeLock());
    if (sharedFacade == nullptr) {
        sharedFacade = new SimpleAudioEngine();
    }
    return sharedFacade;
}

// Pointers from an earlier sharedEngine() dangle after this, so callers should fetch the facade
// again and not keep it.
void SimpleAudioEngine::end() {
    std::lock_guard lock(facadeLock());
    if (sharedFacade != nullptr) {
        sharedFacade->manager_ = nullptr;
    }
    // The buffer manager only holds ids; the engine it names goes with the audio manager.
    CDAudioManager::end();
    delete sharedFacade;
    sharedFacade = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine() {
    // The constructor runs before sharedFacade is assigned, so the pointer is still null for the
    // one permitted instance.
    ENGINE_ASSERT(sharedFacade == nullptr, "Attempted to allocate a second instance of a singleton.");
    generation_ = CDAudioManager::generation();
    manager_ = CDAudioManager::sharedManager();
    soundEngine_ = manager_->soundEngine();
    bufferManager_ = std::make_unique<CDBufferManager>(soundEngine_);
}

// Const because the getters need it too, which is why the members it renews are mutable. An ended
// manager leaves manager_ dangling but not null, so the pointer alone can't show the change; the
// generation number does.
void SimpleAudioEngine::bind() const {
    const uint64_t current = CDAudioManager::generation();
    if (current == generation_ && manager_ != nullptr)
        return;
    generation_ = current;
    manager_ = CDAudioManager::sharedManager();
    soundEngine_ = manager_->soundEngine();
    // Sound ids index the buffer table of one engine. A new buffer manager drops the old
    // path-to-id entries, and files are loaded again when next used.
    bufferManager_ = std::make_unique<CDBufferManager>(soundEngine_);
    // Only settings that differ from the facade's initial ones, unmuted and enabled, are carried
    // over to the new manager. Volumes are not kept here and so are not restored.
    if (mute_)
        manager_->setMute(true);
    if (!enabled_)
        manager_->setEnabled(false);
}

CDAudioManager* SimpleAudioEngine::audioManager() const {
    bind();
    return manager_;
}

CDSoundEngine* SimpleAudioEngine::soundEngine() const {
    bind();
    return soundEngine_;
}

CDBufferManager* SimpleAudioEngine::buffers() const {
    bind();
    return bufferManager_.get();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path) {
    audioManager()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path) {
    audioManager()->playBackgroundMusic(path, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    audioManager()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    audioManager()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    audioManager()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    audioManager()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    audioManager()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return audioManager()->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return audioManager()->willPlayBackgroundMusic();
}

uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop) {
    // Pitch 1 plays at the recorded speed, pan 0 is the centre and gain 1 leaves the level as it
    // is.
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                       float gain) {
    // buffers() comes before soundEngine(), and either may rebind. Without a rebind between them,
    // the id and the engine that plays it belong together.
    const int soundId = buffers()->bufferForFile(path, true);
    if (soundId == -1) {
        return kCDPlayRefused;
    }
    return soundEngine()->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t handle) {
    soundEngine()->stopSound(handle);
}

void SimpleAudioEngine::pauseEffect(uint32_t handle) {
    soundEngine()->pauseSound(handle);
}

void SimpleAudioEngine::resumeEffect(uint32_t handle) {
    soundEngine()->resumeSound(handle);
}

// Reaches the engine's whole source table, so sources handed out by soundSourceForFile stop as
// well.
void SimpleAudioEngine::stopAllEffects() {
    soundEngine()->stopAllSounds();
}

void SimpleAudioEngine::pauseAllEffects() {
    soundEngine()->pauseAllSounds();
}

// Restarts whatever is paused, including effects that were paused one by one through pauseEffect
// before pauseAllEffects was called.
void SimpleAudioEngine::resumeAllEffects() {
    soundEngine()->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& path) {
    (void)buffers()->bufferForFile(path, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& path) {
    buffers()->releaseBufferForFile(path);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    // Stored before audioManager() runs, since that may rebind and bind() reads this field. The
    // new manager then gets the new setting, and the call below merely repeats it.
    mute_ = mute;
    audioManager()->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    // Same order as in setMute: a rebind inside audioManager() has to see the new value.
    enabled_ = enabled;
    audioManager()->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return audioManager()->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    audioManager()->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const {
    return soundEngine()->masterGain();
}

// This is the listener gain, which scales the sources together and leaves their own gains alone.
// While the sound engine is muted the value is stored and takes effect at unmuting.
void SimpleAudioEngine::setEffectsVolume(float volume) {
    soundEngine()->setMasterGain(volume);
}

// The returned source reserves its OpenAL source until it is destroyed, which leaves one fewer for
// playEffect. The result is also null when group 0 has no source to give.
std::unique_ptr<CDSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& path) {
    const int soundId = buffers()->bufferForFile(path, true);
    if (soundId == -1) {
        return nullptr;
    }
    return soundEngine()->soundSourceForSound(soundId, 0);
}

}  // namespace engine::audio

namespace sound {

namespace {

// Asked for on every call and not cached, because end() deletes the facade and a later call must
// get the new one.
engine::audio::SimpleAudioEngine* facade() {
    return engine::audio::SimpleAudioEngine::sharedEngine();
}

std::string fullPath(const char* fileName) {
    // Building a std::string from a null pointer is undefined, so null is replaced first. If there
    // is no FileUtils, the name is passed on unresolved.
    const std::string name = fileName != nullptr ? fileName : "";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files != nullptr ? files->fullPathForFilename(name) : name;
}

// At most 1, then at least 0; NaN becomes 1.
float clampVolume(float volume) {
    // NaN needs its own test because comparisons with it are false: it would pass both range
    // checks and be returned. So 1.7 gives 1, -0.2 gives 0 and 0.4 stays 0.4.
    if (std::isnan(volume) || volume > 1.0f) {
        return 1.0f;
    }
    return volume < 0.0f ? 0.0f : volume;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // The static is initialised once, even with several threads calling. With nothrow a failed
    // allocation gives null instead of an exception, and that null is then kept for later calls.
    static SimpleAudioEngine* instance = new (std::nothrow) SimpleAudioEngine();
    return instance;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    facade()->preloadBackgroundMusic(fullPath(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    facade()->playBackgroundMusic(fullPath(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    facade()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    facade()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    facade()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    facade()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return facade()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return facade()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    return facade()->backgroundMusicVolume();
}

// The clamping happens here and not in the inner facade, so code that calls the inner one directly
// has to keep to the range itself.
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    facade()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    return facade()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    facade()->setEffectsVolume(clampVolume(volume));
}

// Pitch, pan and gain go through as given, unlike the two volumes, which are clamped.
uint32_t SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return facade()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(uint32_t soundId) {
    facade()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    facade()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(uint32_t soundId) {
    facade()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    facade()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(uint32_t soundId) {
    facade()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    facade()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    facade()->preloadEffect(fullPath(filePath));
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    facade()->unloadEffect(fullPath(filePath));
}

}  // namespace sound
