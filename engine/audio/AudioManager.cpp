/*
 * Implements the long-sound channels and the process-wide manager that owns them together with the
 * sound engine. The manager is built under one recursive lock, either on the first request or on a
 * worker thread, and end() takes it out again. A channel wraps a file player and remembers volume,
 * mute and loops, so they outlast a change of file. The manager's mode decides whether background
 * music may play, and app events pause and resume the channels. An audio interruption drops the
 * current OpenAL context; its end restores the engine's context and activates the session,
 * retrying on a timer if refused.
 */
#include "engine/audio/AudioManager.h"

#include <atomic>

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <thread>

#include "engine/audio/AudioNotifications.h"
#include "engine/audio/SoundEngine.h"
#include "engine/audio/SoundLoading.h"
#include "engine/core/Macros.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace engine::audio {

namespace {

constexpr double kActivationRetryDelay = 0.5;
// Ten timed tries, half a second apart, so the last comes about 5 seconds after the first refusal.
constexpr int kActivationRetries = 10;
constexpr const char* kRetrySelector = "retryActivation";

// Recursive: "kCDN_AudioManagerInitialised" is posted under it, and its observers may ask for
// the manager again.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Kept past the end of the program: a manager still alive at exit is not destroyed after the
// notification tables it would unregister from.
std::unique_ptr<CDAudioManager>& sharedInstance() {
    static auto* instance = new std::unique_ptr<CDAudioManager>();
    return *instance;
}

// It is also what existingManager() answers while the constructor runs, when sharedInstance() is
// still empty.
CDAudioManager* constructing = nullptr;  // guards against a second allocation
int32_t managerState = CDAudioManager::kUninitialised;
int32_t configuredMode = CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio;
bool modeConfigured = false;
std::thread asynchInitialiser;

}  // namespace

// ---- CDLongAudioSource ----

void CDLongAudioSource::load(const std::string& path) {
    if (state_ == 1 && path == filePath_) {
        // The same file again: back to its start, paused. Restarting play is left to the caller,
        // which knows whether the music may play now.
        pause();
        if (player_) {
            player_->setCurrentTime(0.0);
        }
    } else {
        filePath_ = path;
        // The new player opens before the old one goes, so the players' device stays open
        // across a change of file instead of closing and opening again.
        std::unique_ptr<AudioFilePlayer> next =
            AudioFilePlayer::open(CDUtilities::fullPathFromRelativePath(path));
        // When the open fails, the channel is left without a player and the old file is gone all
        // the same.
        player_ = std::move(next);
        if (player_) {
            player_->prepareToPlay();
            player_->setDelegate(this);
            if (delegate_ != nullptr) {
                delegate_->cdAudioSourceFileDidChange(*this);
            }
        }
    }
    // A fresh player starts at full volume with no loops, so the channel's settings are written to
    // it after a load. Mute is done as volume zero, because the player has no mute of its own.
    if (player_) {
        player_->setVolume(mute_ ? 0.0f : volume_);
        player_->setNumberOfLoops(numberOfLoops_);
    }
    // Set even when no player could be opened, which is why the other methods test player_ as
    // well.
    state_ = 1;
}

void CDLongAudioSource::play() {
    if (!enabled_) {
        return;
    }
    // Takes the channel out of those that applicationDidBecomeActive() would resume.
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (player_) {
        player_->play();
    }
}

void CDLongAudioSource::stop() {
    paused_ = false;
    // Blocks resume() until play() or rewind() clears it, which is what sets a stop apart from a
    // pause.
    stopped_ = true;
    if (player_) {
        player_->stop();
    }
}

void CDLongAudioSource::pause() {
    paused_ = true;
    if (player_) {
        player_->pause();
    }
}

// Goes back to the start and plays from there, even when the channel was paused or stopped before.
void CDLongAudioSource::rewind() {
    paused_ = false;
    if (player_) {
        player_->setCurrentTime(0.0);
        player_->play();
    }
    stopped_ = false;
}

void CDLongAudioSource::resume() {
    if (stopped_) {
        return;
    }
    paused_ = false;
    if (player_) {
        player_->play();
    }
}

bool CDLongAudioSource::isPlaying() const {
    return state_ != 0 && player_ && player_->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    volume_ = volume;
    // While muted, the new volume is only remembered; setMute(false) sends it to the player.
    if (state_ != 0 && !mute_ && player_) {
        player_->setVolume(volume);
    }
}

void CDLongAudioSource::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    if (player_) {
        player_->setVolume(mute ? 0.0f : volume_);
    }
    mute_ = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Disabling pauses and goes back to the start. Enabling again starts nothing: the caller has
    // to play.
    if (!enabled) {
        pause();
        if (player_) {
            player_->setCurrentTime(0.0);
        }
    }
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops) {
    if (player_) {
        player_->setNumberOfLoops(loops);
    }
    // Kept even without a player, so that load() can give it to the next one.
    numberOfLoops_ = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(AudioFilePlayer&, bool) {
    if (delegate_ != nullptr) {
        delegate_->cdAudioSourceDidFinishPlaying(*this);
    }
}

// The player has already paused itself when it calls this, so nothing is left to do.
void CDLongAudioSource::audioPlayerBeginInterruption(AudioFilePlayer&) {}

void CDLongAudioSource::audioPlayerEndInterruption(AudioFilePlayer& player) {
    // Asks for the existing manager, not the shared one, so the end of an interruption never
    // creates a manager. Background music restarts only if the manager's mode allows it; other
    // channels restart regardless.
    CDAudioManager* manager = CDAudioManager::existingManager();
    if (backgroundMusic_ && manager != nullptr && !manager->willPlayBackgroundMusic()) {
        return;
    }
    player.play();
}

// ---- CDAudioManager: the class side ----

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard lock(classLock());
    if (!sharedInstance()) {
        const int32_t mode =
            modeConfigured ? configuredMode : CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio;
        sharedInstance().reset(new CDAudioManager(mode));
        // The instance and the state are both in place before the notification goes out, so an
        // observer that asks for the manager gets this one and not a second construction.
        managerState = kInitialised;
        AudioNotifications::post(kCDN_AudioManagerInitialised);
    }
    return sharedInstance().get();
}

int32_t CDAudioManager::sharedManagerState() {
    std::lock_guard lock(classLock());
    return managerState;
}

// Takes effect when the next manager is made; one that already exists keeps its mode.
void CDAudioManager::configure(int32_t mode) {
    std::lock_guard lock(classLock());
    configuredMode = mode;
    modeConfigured = true;
}

void CDAudioManager::initAsynchronously(int32_t mode) {
    std::lock_guard lock(classLock());
    if (managerState != kUninitialised) {
        return;
    }
    // Changed under the lock before the thread starts, so a second call returns early.
    managerState = kInitialising;
    configure(mode);
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first.
    if (asynchInitialiser.joinable()) {
        asynchInitialiser.join();
    }
    // The worker waits in sharedManager() until this function returns and lets go of the lock.
    asynchInitialiser = std::thread([] { sharedManager(); });
}

void CDAudioManager::waitForAsynchronousInit() {
    std::thread thread;
    {
        // The thread is taken out under the lock but joined outside it: the worker needs the same
        // lock to build the manager, and joining while holding it would deadlock.
        std::lock_guard lock(classLock());
        thread.swap(asynchInitialiser);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

namespace {
// Goes up when end() takes a manager away, so code that remembers the number can tell that its
// manager has gone. Atomic because it is read without the class lock.
std::atomic<uint64_t> managerGeneration{0};
}  // namespace

void CDAudioManager::end() {
    waitForAsynchronousInit();
    // Declared outside the locked block, so the manager's destructor runs after the lock is
    // released and after the generation has changed.
    std::unique_ptr<CDAudioManager> ending;
    {
        std::lock_guard lock(classLock());
        ending = std::move(sharedInstance());
    }
    if (ending)
        ++managerGeneration;
}

uint64_t CDAudioManager::generation() {
    return managerGeneration.load();
}

CDAudioManager* CDAudioManager::existingManager() {
    std::lock_guard lock(classLock());
    return sharedInstance() ? sharedInstance().get() : constructing;
}

void CDAudioManager::resetForTesting() {
    end();
    std::lock_guard lock(classLock());
    managerState = kUninitialised;
    configuredMode = CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio;
    modeConfigured = false;
}

// ---- CDAudioManager: the instance ----

CDAudioManager::CDAudioManager(int32_t mode) : mode_(mode), retryToken_(std::make_shared<int>(0)) {
    ENGINE_ASSERT(!sharedInstance() && constructing == nullptr,
                  "Attempted to allocate a second instance of a singleton.");
    constructing = this;
    AudioSession::shared().setDelegate(this);
    // Settles the session category and willPlayBackgroundMusic_ before the engine and the channels
    // exist.
    setMode(mode);
    soundEngine_ = std::make_unique<CDSoundEngine>();
    // Channel 0 is the background music. It alone gets the manager as its delegate here, so the
    // end of a sound on channel 1 does not reach the completion listener.
    for (int i = 0; i < 2; ++i) {
        audioSourceChannels_.push_back(std::make_unique<CDLongAudioSource>());
        audioSourceChannels_.back()->setBackgroundMusic(i == 0);
    }
    backgroundMusic_ = audioSourceChannels_[0].get();
    backgroundMusic_->setDelegate(this);
    badContextObserver_ =
        AudioNotifications::addObserver(kCDN_BadAlContext, [this] { badAlContextHandler(); });
    constructing = nullptr;
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    // A waiting retry holds this pointer and would run on a destroyed manager.
    platform::RunLoop::main().cancelAllPerforms(retryToken_.get());
    AudioNotifications::removeObserver(badContextObserver_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Cleared only if it still points here, so a delegate set by someone else in the meantime is
    // kept.
    if (AudioSession::shared().delegate() == this) {
        AudioSession::shared().setDelegate(nullptr);
    }
    audioSessionSetActive(false);
    // The channels go before the engine, whose context they never use but whose end they must
    // not outlive in callbacks.
    backgroundMusic_ = nullptr;
    audioSourceChannels_.clear();
    soundEngine_.reset();
}

void CDAudioManager::setMode(int32_t mode) {
    mode_ = mode;
    switch (mode) {
        case CDAudioManagerMode::EffectsOnly:
            audioSessionCategory_ = kAudioSessionCategoryAmbient;
            willPlayBackgroundMusic_ = false;
            break;
        case CDAudioManagerMode::EffectsAndMusic:
            audioSessionCategory_ = kAudioSessionCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
            break;
        case CDAudioManagerMode::MediaPlayback:
            audioSessionCategory_ = kAudioSessionCategoryPlayback;
            willPlayBackgroundMusic_ = true;
            break;
        case CDAudioManagerMode::PlayAndRecord:
            audioSessionCategory_ = kAudioSessionCategoryPlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        // The answer depends on the moment: with other audio playing, the category is ambient and
        // music stays off; otherwise it is solo ambient with music on.
        // applicationDidBecomeActive() calls this method again, so the choice is made afresh on
        // return.
        default:  // EffectsAndMusicUnlessOtherAudio and unknown modes
            if (isOtherAudioPlaying()) {
                audioSessionCategory_ = kAudioSessionCategoryAmbient;
                willPlayBackgroundMusic_ = false;
            } else {
                audioSessionCategory_ = kAudioSessionCategorySoloAmbient;
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    audioSessionSetCategory(audioSessionCategory_);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    // The flag follows the session only when the change was accepted; a refusal leaves the old
    // value.
    if (AudioSession::shared().setActive(active)) {
        audioSessionActive_ = active;
        return true;
    }
    return false;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AudioSession::shared().setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return AudioSession::shared().otherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const {
    return AudioSession::shared().audioRoute().empty();
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int32_t channel) const {
    // With two channels, 0 and 1 are valid, while -1 and 2 give null.
    if (channel < 0 || channel >= static_cast<int32_t>(audioSourceChannels_.size())) {
        return nullptr;
    }
    return audioSourceChannels_[static_cast<size_t>(channel)].get();
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& path, int32_t channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) {
        source->load(path);
    }
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& path) {
    backgroundMusic_->load(path);
}

void CDAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    backgroundMusic_->load(path);
    // -1 repeats without end and 0 plays once. The file is loaded and set up even when the mode or
    // mute keeps it from starting.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    if (willPlayBackgroundMusic_ && !mute_) {
        backgroundMusic_->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    if (backgroundMusic_ != nullptr) {
        backgroundMusic_->stop();
    }
}

void CDAudioManager::pauseBackgroundMusic() {
    backgroundMusic_->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
    // Music stopped by stopBackgroundMusic() stays silent here as well, because the channel's
    // resume() refuses after a stop.
    if (willPlayBackgroundMusic_ && !mute_ && backgroundMusic_->paused()) {
        backgroundMusic_->resume();
    }
}

void CDAudioManager::rewindBackgroundMusic() {
    backgroundMusic_->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return backgroundMusic_->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector) {
    backgroundMusicCompletionListener_ = listener;
    backgroundMusicCompletionSelector_ = std::move(selector);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource&) {
    // The listener works only as a switch: it is tested for null and never called or passed to the
    // selector.
    if (backgroundMusicCompletionListener_ != nullptr && backgroundMusicCompletionSelector_) {
        // A copy runs: the callable may end this manager (and the member with it) or set
        // another listener from inside itself.
        const std::function<void()> selector = backgroundMusicCompletionSelector_;
        selector();
    }
}

void CDAudioManager::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    mute_ = mute;
    soundEngine_->setMute(mute);
    // Channels are muted through their volume, so music that is playing keeps running silently and
    // its position moves on.
    for (auto& channel : audioSourceChannels_) {
        channel->setMute(mute);
    }
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (auto& channel : audioSourceChannels_) {
        channel->setEnabled(enabled);
    }
}

void CDAudioManager::setResignBehavior(int32_t behavior, bool autoHandle) {
    // The observers are added once, however often this is called; later calls change only the
    // behaviour.
    if (autoHandle && !isObservingAppEvents_) {
        auto& centre = platform::NotificationCenter::defaultCenter();
        centre.addObserver(this, platform::kApplicationWillResignActiveNotification, nullptr,
                           [this](const platform::Notification&) { applicationWillResignActive(); });
        centre.addObserver(this, platform::kApplicationDidBecomeActiveNotification, nullptr,
                           [this](const platform::Notification&) { applicationDidBecomeActive(); });
        centre.addObserver(this, kApplicationWillTerminateNotification, nullptr,
                           [this](const platform::Notification&) { applicationWillTerminate(); });
        isObservingAppEvents_ = true;
    }
    resignBehavior_ = behavior;
}

void CDAudioManager::applicationWillResignActive() {
    resigned_ = true;
    audioSessionSetCategory(kAudioSessionCategoryAmbient);
    switch (resignBehavior_) {
        case CDResignBehavior::ResignPauseAndResume:
            for (auto& channel : audioSourceChannels_) {
                // A second resign without a return in between would find this channel not playing
                // and stop it, and it would then not resume.
                if (channel->systemPaused()) {
                    continue;
                }
                if (channel->isPlaying()) {
                    channel->setSystemPaused(true);
                    channel->pause();
                } else {
                    channel->setSystemPaused(false);
                    // A channel that was silent is marked as stopped, so coming back does not
                    // start it.
                    channel->stop();
                }
            }
            break;
        case CDResignBehavior::ResignStopAll:
            for (auto& channel : audioSourceChannels_) {
                channel->stop();
            }
            break;
        default:
            break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    // Becoming active without an earlier resign, as at launch, changes nothing.
    if (!resigned_) {
        return;
    }
    resigned_ = false;
    // Replaces the ambient category set on resigning, and must come before the test of
    // willPlayBackgroundMusic_, which it may change.
    setMode(mode_);
    if (resignBehavior_ == CDResignBehavior::ResignPauseAndResume && willPlayBackgroundMusic_) {
        for (auto& channel : audioSourceChannels_) {
            if (channel->systemPaused()) {
                channel->resume();
                channel->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void CDAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption() {
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted() {
    if (interrupted_) {
        return;
    }
    interrupted_ = true;
    // A retry left over from an earlier resume must not activate the session during the
    // interruption, nor run beside the chain that the next resume may start.
    platform::RunLoop::main().cancelAllPerforms(retryToken_.get());
    audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) {
        // Clears the pending error while there is still a context to read it from.
        alGetError();
        alcMakeContextCurrent(nullptr);
    }
}

void CDAudioManager::audioSessionResumed() {
    if (interrupted_) {
        interrupted_ = false;
        if (!audioSessionSetActive(true)) {
            retryActivation(1);
        }
    }
    // Apart from the interrupted flag, a missing context is restored here too. A context that is
    // already current is left alone, and without an engine context nothing is done.
    if (alcGetCurrentContext() == nullptr && soundEngine_->openALContext() != nullptr) {
        alcMakeContextCurrent(soundEngine_->openALContext());
        alGetError();
    }
}

void CDAudioManager::retryActivation(int attempt) {
    platform::RunLoop::main().perform(
        retryToken_, kRetrySelector, attempt, kActivationRetryDelay, [this, attempt] {
            // The order matters: during an interruption the first test ends the chain before the
            // session is touched. Otherwise it stops on success or after attempt 10; a failed
            // attempt 3 schedules attempt 4.
            if (interrupted_ || audioSessionSetActive(true) || attempt >= kActivationRetries) {
                return;
            }
            retryActivation(attempt + 1);
        });
}

int CDAudioManager::pendingActivationRetries() const {
    return platform::RunLoop::main().pendingPerforms(retryToken_.get(), kRetrySelector);
}

void CDAudioManager::badAlContextHandler() {
    // A bad context reported during an interruption is taken as the sign that it is over, in case
    // its end was not announced. Outside an interruption, or with a context current, the report is
    // ignored.
    if (interrupted_ && alcGetCurrentContext() == nullptr) {
        audioSessionResumed();
    }
}

}  // namespace engine::audio
