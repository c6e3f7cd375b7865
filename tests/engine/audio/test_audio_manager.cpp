/*
 * Drives the shared audio manager, its channels 0 and 1, the audio session and the notification
 * centre together, and checks the state each one reports. Channel 0 carries the background music
 * and is governed by the manager's mode, mute and enabled switches; channel 1 is loaded and played
 * directly. All of these are process-wide objects, so the fixture resets them before and after
 * each test. Time comes from a virtual clock, so retries happen when a test advances it and not
 * while it waits.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <string>

#include "SoundFixtures.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioNotifications.h"
#include "engine/audio/AudioSession.h"
#include "engine/audio/SoundEngine.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace engine::audio {
namespace {

class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears whatever an earlier test in the same process left behind. When an assertion in
        // SetUp fails, gtest skips the test body, so no test runs without its music file.
        resetAll();
        // Ten seconds each, long enough that nothing ends by itself while a test runs.
        music = sounds.write("music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80000);
        other = sounds.write("other.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80000);
        ASSERT_FALSE(music.empty());
    }
    // Runs before the fixture's members are destroyed, so the manager and its players are gone
    // while the clock and the sound files still exist.
    void TearDown() override { resetAll(); }
    static void resetAll() {
        CDAudioManager::resetForTesting();
        AudioSession::resetShared();
        AudioNotifications::reset();
        platform::NotificationCenter::resetDefault();
    }
    // The first call makes the manager, so tests that must act before it exists do so before
    // calling this or channel().
    CDAudioManager& manager() { return *CDAudioManager::sharedManager(); }
    CDLongAudioSource& channel(int i) { return *manager().audioSourceForChannel(i); }

    platform::ScopedVirtualClock clock;
    test::TempSoundDir sounds;
    std::string music;
    std::string other;
};

TEST_F(AudioManagerTest, ModeChoosesTheCategoryAndWhetherMusicPlays) {
    struct Case {
        int32_t mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // Only EffectsAndMusicUnlessOtherAudio reads the other-audio flag among the named modes that
    // appear with both values. The value 7 matches none of the named rows and is expected to
    // behave just like that mode, with and without other audio.
    const Case cases[] = {
        {CDAudioManagerMode::EffectsOnly, false, kAudioSessionCategoryAmbient, false},
        {CDAudioManagerMode::EffectsAndMusic, true, kAudioSessionCategorySoloAmbient, true},
        {CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio, false, kAudioSessionCategorySoloAmbient, true},
        {CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio, true, kAudioSessionCategoryAmbient, false},
        {CDAudioManagerMode::MediaPlayback, false, kAudioSessionCategoryPlayback, true},
        {CDAudioManagerMode::PlayAndRecord, false, kAudioSessionCategoryPlayAndRecord, true},
        {7, true, kAudioSessionCategoryAmbient, false},
        {7, false, kAudioSessionCategorySoloAmbient, true},
    };
    for (const Case& c : cases) {
        // The flag is set first because setMode weighs the new mode against it to pick the
        // category and to allow or forbid music.
        AudioSession::shared().setOtherAudioPlaying(c.otherAudio);
        manager().setMode(c.mode);
        EXPECT_EQ(AudioSession::shared().category(), c.category)
            << "mode " << c.mode << " other " << c.otherAudio;
        EXPECT_EQ(manager().willPlayBackgroundMusic(), c.music)
            << "mode " << c.mode << " other " << c.otherAudio;
    }
    EXPECT_FALSE(AudioSession::shared().active()) << "the session is not activated at start";
}

TEST_F(AudioManagerTest, ConfiguredModeAppliesOnlyBeforeTheManagerExists) {
    CDAudioManager::configure(CDAudioManagerMode::EffectsOnly);
    EXPECT_EQ(manager().mode(), CDAudioManagerMode::EffectsOnly);
    // By now the manager exists, so this later configure must leave its mode at EffectsOnly.
    CDAudioManager::configure(CDAudioManagerMode::MediaPlayback);
    EXPECT_EQ(manager().mode(), CDAudioManagerMode::EffectsOnly);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kInitialised);
}

TEST_F(AudioManagerTest, MusicLoadsButStaysSilentWhileOtherAudioPlaysOrMuted) {
    AudioSession::shared().setOtherAudioPlaying(true);
    manager().playBackgroundMusic(music, true);
    // The file is loaded although nothing may sound; only the start of playback is withheld.
    EXPECT_EQ(channel(0).state(), 1);
    EXPECT_FALSE(manager().isBackgroundMusicPlaying());

    // EffectsAndMusic allows music even while other audio plays, so from here on mute is the only
    // thing that can keep the channel silent.
    manager().setMode(CDAudioManagerMode::EffectsAndMusic);
    manager().setMute(true);
    manager().playBackgroundMusic(other, true);
    EXPECT_EQ(channel(0).audioSourceFilePath(), other);
    EXPECT_FALSE(manager().isBackgroundMusicPlaying());
    manager().pauseBackgroundMusic();
    manager().resumeBackgroundMusic();
    EXPECT_FALSE(manager().isBackgroundMusicPlaying()) << "resume does nothing while muted";
}

TEST_F(AudioManagerTest, LoopFlagGivesThePlayerItsLoopCount) {
    manager().playBackgroundMusic(music, true);
    ASSERT_NE(channel(0).audioSourcePlayer(), nullptr);
    // A loop count of -1 repeats without end, and 0 plays the file once.
    EXPECT_EQ(channel(0).audioSourcePlayer()->numberOfLoops(), -1);
    // The same file is already loaded here, so this also checks that a reload updates the loop
    // count and does not keep the old -1.
    manager().playBackgroundMusic(music, false);
    EXPECT_EQ(channel(0).audioSourcePlayer()->numberOfLoops(), 0);
    EXPECT_TRUE(manager().isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, PlayingTheSameMusicAgainRestartsItFromTheBeginning) {
    manager().playBackgroundMusic(music, true);
    AudioFilePlayer* player = channel(0).audioSourcePlayer();
    // Pausing first holds the position still, so the seek to 6.0 can be confirmed before the
    // replay has to bring it back to the start.
    player->pause();
    player->setCurrentTime(6.0);
    ASSERT_GT(player->currentTime(), 5.0);
    manager().playBackgroundMusic(music, true);
    EXPECT_EQ(channel(0).audioSourcePlayer(), player) << "the same file is not opened again";
    EXPECT_TRUE(manager().isBackgroundMusicPlaying());
    EXPECT_LT(player->currentTime(), 1.0);
}

// Reloading the loaded file used to restart it through rewind, whatever the manager allowed.
TEST_F(AudioManagerTest, ReloadingTheLoadedMusicRespectsMuteDisabledAndMode) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*silence)(CDAudioManager&);
    };
    const Case cases[] = {
        {"muted", [](CDAudioManager& m) { m.setMute(true); }},
        {"disabled", [](CDAudioManager& m) { m.setEnabled(false); }},
        {"music not allowed", [](CDAudioManager& m) { m.setMode(CDAudioManagerMode::EffectsOnly); }},
    };
    for (const Case& c : cases) {
        manager().playBackgroundMusic(music, true);
        // Each round has to start with audible music, otherwise the silence checked below would
        // prove nothing about the switch under test.
        ASSERT_TRUE(manager().isBackgroundMusicPlaying()) << c.name;
        c.silence(manager());
        manager().playBackgroundMusic(music, true);
        EXPECT_FALSE(manager().isBackgroundMusicPlaying()) << c.name;
        manager().preloadBackgroundMusic(music);
        EXPECT_FALSE(manager().isBackgroundMusicPlaying()) << c.name << ", preloaded";
        // The next case needs a fresh manager: a mute left over from the first case would keep the
        // music silent and fail the assertion at the top of the next round.
        CDAudioManager::resetForTesting();
    }
}

TEST_F(AudioManagerTest, DisablingSilencesEverythingAndEnablingRestartsNothing) {
    CDSoundEngine& engine = *manager().soundEngine();
    ASSERT_TRUE(engine.loadBuffer(0, music));
    const uint32_t handle = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // A usable handle lies below kCDPlayRefused. It is an OpenAL source name, which is why it can
    // go straight to alGetSourcei.
    ASSERT_LT(handle, kCDPlayRefused);
    manager().playBackgroundMusic(music, true);
    manager().audioSourceLoad(other, 1)->play();

    manager().setEnabled(false);
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    // Disabling leaves both channels paused and also back at the start, so the position is checked
    // along with the flags.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(channel(i).isPlaying()) << "channel " << i;
        EXPECT_TRUE(channel(i).paused()) << "channel " << i;
        EXPECT_LT(channel(i).audioSourcePlayer()->currentTime(), 0.01) << "channel " << i;
    }
    channel(1).play();
    EXPECT_FALSE(channel(1).isPlaying()) << "a disabled channel refuses to play";

    // Enabling only lifts the refusal to play. Whoever wants sound has to start it again.
    manager().setEnabled(true);
    EXPECT_FALSE(channel(0).isPlaying());
    EXPECT_FALSE(channel(1).isPlaying());
}

TEST_F(AudioManagerTest, PauseAndResumeBehaviourFollowsTheApplication) {
    // The second argument makes the manager listen for the application notifications itself, so
    // the posts below reach it without a direct call.
    manager().setResignBehavior(CDResignBehavior::ResignPauseAndResume, true);
    manager().playBackgroundMusic(music, true);
    // Channel 1 is loaded but not started, which shows that resigning treats an idle channel
    // differently from a playing one.
    manager().audioSourceLoad(other, 1);
    auto& centre = platform::NotificationCenter::defaultCenter();

    centre.post(platform::kApplicationWillResignActiveNotification);
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryAmbient);
    // The system-paused flag is set on top of the ordinary paused flag while the application is
    // inactive, and it is cleared again once the music resumes.
    EXPECT_TRUE(channel(0).systemPaused());
    EXPECT_TRUE(channel(0).paused());
    EXPECT_FALSE(channel(0).isPlaying());
    EXPECT_TRUE(channel(1).stopped()) << "the idle channel is stopped";

    centre.post(platform::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(channel(0).isPlaying());
    EXPECT_FALSE(channel(0).systemPaused());
    // The idle channel was stopped and not paused by the system, so becoming active does not start
    // it.
    EXPECT_FALSE(channel(1).isPlaying());

    // Another application's audio started meanwhile: the mode forbids the music, nothing resumes.
    centre.post(platform::kApplicationWillResignActiveNotification);
    // The flag changes between resigning and becoming active, so the manager has to judge the mode
    // afresh on return and cannot rely on what was allowed when it paused the music.
    AudioSession::shared().setOtherAudioPlaying(true);
    centre.post(platform::kApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(channel(0).isPlaying());

    platform::ApplicationState::terminate();  // as the hosts do at exit
    // Termination turns a channel that was merely paused into a stopped one.
    EXPECT_TRUE(channel(0).stopped());
}

// No resign behaviour is set, so this pins the manager's default: the category goes to ambient and
// back while the music plays on untouched.
TEST_F(AudioManagerTest, DoNothingBehaviourOnlySwitchesTheCategory) {
    manager().playBackgroundMusic(music, true);
    manager().applicationWillResignActive();
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryAmbient);
    EXPECT_TRUE(channel(0).isPlaying());
    manager().applicationDidBecomeActive();
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(channel(0).isPlaying());
}

TEST_F(AudioManagerTest, StopAllBehaviourStopsBothChannels) {
    manager().setResignBehavior(CDResignBehavior::ResignStopAll, false);
    manager().playBackgroundMusic(music, true);
    manager().audioSourceLoad(other, 1)->play();
    // With false as the second argument above, the posted notification changes nothing; the direct
    // call below is what stops the channels.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillResignActiveNotification);
    EXPECT_TRUE(channel(0).isPlaying()) << "without auto-handling the manager hears nothing";
    manager().applicationWillResignActive();
    EXPECT_TRUE(channel(0).stopped());
    EXPECT_TRUE(channel(1).stopped());
    manager().applicationDidBecomeActive();
    // Channels stopped by resigning are not remembered for a restart.
    EXPECT_FALSE(channel(0).isPlaying());
}

// The retry used to sleep on the calling thread for up to five seconds.
TEST_F(AudioManagerTest, RefusedReactivationRetriesOnTheRunLoopAndRestoresTheContextAtOnce) {
    // Kept so that the context made current after the interruption can be compared with the one in
    // use before it.
    ALCcontext* context = manager().soundEngine()->openALContext();
    ASSERT_NE(context, nullptr);
    AudioSession& session = AudioSession::shared();
    session.fireBeginInterruption();
    EXPECT_TRUE(manager().interrupted());
    // Beginning an interruption leaves no OpenAL context current; ending it has to put the saved
    // one back.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // With -1 every activation is refused until another count is set, while a positive count
    // refuses only that many attempts.
    session.refuseActivations(-1);
    const double start = clock.now();
    session.fireEndInterruption();
    // Exact equality is right here because the virtual clock moves only when it is advanced; a
    // wait on the calling thread would show up as a difference.
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(alcGetCurrentContext(), context) << "the context comes back whatever the session says";
    EXPECT_EQ(session.activationAttempts(), 1);
    // One attempt was made when the interruption ended and one more follows every half second, so
    // the count is 2 after the first retry and 11 after the tenth.
    for (int retry = 1; retry <= 10; ++retry) {
        clock.advance(0.5);
        EXPECT_EQ(session.activationAttempts(), 1 + retry);
    }
    EXPECT_EQ(manager().pendingActivationRetries(), 0) << "ten retries, then it gives up";
    // Another five seconds would have room for ten more retries, yet the count must stay at 11.
    clock.advance(5.0);
    EXPECT_EQ(session.activationAttempts(), 11);
    EXPECT_FALSE(manager().audioSessionActive());

    // The attempt made as the interruption ends uses up the first refusal, the retries at 0.5 and
    // 1.0 seconds use up the other two, and the retry at 1.5 seconds gets through.
    session.refuseActivations(3);
    session.fireBeginInterruption();
    session.fireEndInterruption();
    clock.advance(1.5);
    EXPECT_TRUE(manager().audioSessionActive()) << "the third retry succeeds";
    EXPECT_EQ(manager().pendingActivationRetries(), 0);
}

TEST_F(AudioManagerTest, NewInterruptionCancelsThePendingRetry) {
    // The bare call makes the manager, which has to exist before the session fires or it would not
    // hear the interruption.
    manager();
    AudioSession& session = AudioSession::shared();
    session.refuseActivations(-1);
    session.fireBeginInterruption();
    session.fireEndInterruption();
    ASSERT_EQ(manager().pendingActivationRetries(), 1);
    // A retry left over from the earlier interruption would try to activate the session in the
    // middle of this one.
    session.fireBeginInterruption();
    EXPECT_EQ(manager().pendingActivationRetries(), 0);
    CDAudioManager::end();
    clock.advance(10.0);  // nothing left that points at the ended manager
}

TEST_F(AudioManagerTest, BadContextDuringAnInterruptionRestoresTheContext) {
    ALCcontext* context = manager().soundEngine()->openALContext();
    // Called on the manager directly, so the session takes no part and the notification below is
    // what ends the interruption.
    manager().beginInterruption();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    AudioNotifications::post(kCDN_BadAlContext);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(manager().interrupted());
}

// The class lock was not recursive, so an observer of the notification that asked for the
// manager deadlocked.
TEST_F(AudioManagerTest, InitialisedNotificationObserversMayAskForTheManager) {
    CDAudioManager* seen = nullptr;
    AudioNotifications::addObserver(kCDN_AudioManagerInitialised,
                                    [&seen] { seen = CDAudioManager::sharedManager(); });
    CDAudioManager* made = CDAudioManager::sharedManager();
    // The pointer must already be published when the notification goes out; otherwise the observer
    // would see null or a second manager.
    EXPECT_EQ(seen, made);
}

TEST_F(AudioManagerTest, AsynchronousStartMakesTheManagerOnItsOwnThread) {
    int posted = 0;
    AudioNotifications::addObserver(kCDN_AudioManagerInitialised, [&posted] { ++posted; });
    CDAudioManager::initAsynchronously(CDAudioManagerMode::MediaPlayback);
    // The first call decides the mode, as the MediaPlayback check below confirms.
    CDAudioManager::initAsynchronously(CDAudioManagerMode::EffectsOnly);  // ignored
    CDAudioManager::waitForAsynchronousInit();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kInitialised);
    // The counter is a plain int that another thread may raise, so it is read only after
    // waitForAsynchronousInit has returned.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(manager().mode(), CDAudioManagerMode::MediaPlayback);
    EXPECT_TRUE(manager().soundEngine()->functioning());
}

TEST_F(AudioManagerTest, FinishedMusicCallsTheCompletionListener) {
    int finished = 0;
    int listener = 0;
    // Only the address of the int is handed over, to identify the listener; its value is not used.
    manager().setBackgroundMusicCompletionListener(&listener, [&finished] { ++finished; });
    manager().playBackgroundMusic(music, false);
    // Ends the player at once, so the test need not run through ten seconds of music.
    channel(0).audioSourcePlayer()->finishPlaying();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(manager().isBackgroundMusicPlaying());
}

// The listener reads what it captured after its own work: ending the manager or setting another
// listener from inside the call must not free the running callable; changing the file from
// there drops the finishing player.
TEST_F(AudioManagerTest, CompletionListenerMayEndTheManagerReplaceItselfOrChangeTheFile) {
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    int listener = 0;
    const Case cases[] = {
        {"ends the manager", [] { CDAudioManager::end(); }},
        {"replaces itself", [&] { manager().setBackgroundMusicCompletionListener(&listener, [] {}); }},
        {"plays another file", [&] { manager().playBackgroundMusic(other, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        // The string is captured by value and so lives inside the callable, while c and ran are
        // references to objects outside it. Reading name after the action therefore shows whether
        // the callable survived.
        manager().setBackgroundMusicCompletionListener(&listener, [&c, &ran, name = std::string(c.name)] {
            c.action();
            ran = !name.empty();
        });
        manager().playBackgroundMusic(music, false);
        channel(0).audioSourcePlayer()->finishPlaying();
        EXPECT_TRUE(ran);
        // In the first case the manager has already been ended by the listener, so ending it twice
        // must be harmless. The next round then makes a new one.
        CDAudioManager::end();
    }
}

TEST_F(AudioManagerTest, MutedChannelKeepsItsVolumeAndUnreadableFileCountsAsLoaded) {
    manager().playBackgroundMusic(music, true);
    channel(0).setVolume(0.6f);
    manager().setMute(true);
    EXPECT_FLOAT_EQ(channel(0).audioSourcePlayer()->volume(), 0.0f);
    // A volume set while muted is remembered but does not reach the player. After unmuting the
    // player gets 0.3, the latest value, and not the 0.6 from before the mute.
    channel(0).setVolume(0.3f);
    EXPECT_FLOAT_EQ(channel(0).audioSourcePlayer()->volume(), 0.0f);
    manager().setMute(false);
    EXPECT_FLOAT_EQ(channel(0).audioSourcePlayer()->volume(), 0.3f);

    manager().playBackgroundMusic(sounds.path("missing.wav"), true);
    // The state alone does not tell whether a file can be played: an unreadable one also gives
    // state 1, but leaves the channel without a player.
    EXPECT_EQ(channel(0).state(), 1);
    EXPECT_EQ(channel(0).audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager().isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, PlayerInterruptionEndRestartsMusicOnlyWhenTheModeAllowsIt) {
    struct Case {
        bool otherAudio;
        int channel;
        bool playsAgain;
    };
    // Other audio keeps channel 0 from restarting because the mode governs the music channel. The
    // last row has the same other audio on channel 1, which starts again regardless.
    const Case cases[] = {{false, 0, true}, {true, 0, false}, {true, 1, true}};
    for (const Case& c : cases) {
        CDLongAudioSource* source = manager().audioSourceLoad(music, c.channel);
        source->play();
        AudioFilePlayer* player = source->audioSourcePlayer();
        player->fireBeginInterruption();
        EXPECT_FALSE(source->isPlaying());
        // Both the flag and the mode change while the player is interrupted, so the restart
        // depends on what is allowed when the interruption ends.
        AudioSession::shared().setOtherAudioPlaying(c.otherAudio);
        manager().setMode(CDAudioManagerMode::EffectsAndMusicUnlessOtherAudio);
        player->fireEndInterruption();
        EXPECT_EQ(source->isPlaying(), c.playsAgain) << "channel " << c.channel << " other " << c.otherAudio;
        // The manager goes before the session it works with, in the same order as resetAll, and
        // the next row starts without the flag set here.
        CDAudioManager::resetForTesting();
        AudioSession::resetShared();
    }
}

TEST_F(AudioManagerTest, DeviceCountsAsMutedWithoutAnAudioRoute) {
    EXPECT_FALSE(manager().isDeviceMuted());
    AudioSession::shared().setAudioRoute("");
    EXPECT_TRUE(manager().isDeviceMuted());
}

TEST_F(AudioManagerTest, PlayersDeviceClosesWithTheLastPlayer) {
    manager().playBackgroundMusic(music, true);
    // A second player is loaded so that the device has to stay open until both are gone.
    manager().audioSourceLoad(other, 1);
    EXPECT_TRUE(AudioFilePlayer::deviceOpen());
    CDAudioManager::end();
    EXPECT_FALSE(AudioFilePlayer::deviceOpen()) << "no device left open at exit";
    // The old manager has been ended, so this call makes a new one and with it a new player.
    manager().playBackgroundMusic(music, true);
    EXPECT_TRUE(manager().isBackgroundMusicPlaying()) << "opened again for the next player";
}

}  // namespace
}  // namespace engine::audio
