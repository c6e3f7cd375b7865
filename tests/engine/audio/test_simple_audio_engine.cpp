/*
 * Tests the audio facade and the engine-side interface that forwards to it, checking that calls
 * arrive in the audio manager and sound engine below. The facade keeps its own mute flag, which
 * can drift from the manager's when the manager is changed directly. It also has to cope with a
 * manager that was ended without its knowledge, and sources handed out by it must survive its end.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "SoundFixtures.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioNotifications.h"
#include "engine/audio/AudioSession.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/SoundEngine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace engine::audio {
namespace {

class SimpleAudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetAll();
        // 4000 frames at 8000 Hz make half a second, the duration checked in the preload test.
        effect = sounds.write("click.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 4000);
        music = sounds.write("music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80000);
        ASSERT_FALSE(effect.empty());
    }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        // The facade goes first because it works through the manager that the next line discards.
        SimpleAudioEngine::end();
        CDAudioManager::resetForTesting();
        AudioSession::resetShared();
        AudioNotifications::reset();
    }
    SimpleAudioEngine& facade() { return *SimpleAudioEngine::sharedEngine(); }

    platform::ScopedVirtualClock clock;
    test::TempSoundDir sounds;
    std::string effect;
    std::string music;
};

TEST_F(SimpleAudioEngineTest, MissingEffectIsRefusedAndTriedAgainNextTime) {
    const std::string later = sounds.path("later.wav");
    // A failed load must not be remembered for the path, because the same path holds a readable
    // file a few lines below.
    EXPECT_EQ(facade().playEffect(later, false), kCDPlayRefused);
    EXPECT_EQ(facade().soundSourceForFile(later), nullptr);
    std::filesystem::copy_file(effect, later);
    const uint32_t handle = facade().playEffect(later, false);
    EXPECT_LT(handle, kCDPlayRefused);
    // Running out of sources has its own return value, so it is ruled out separately from a
    // refusal.
    EXPECT_NE(handle, kCDNoFreeSource);
}

TEST_F(SimpleAudioEngineTest, PreloadedEffectIsNotReadAgain) {
    facade().preloadEffect(effect);
    // With the file gone, a second read would fail, so a successful play must come from the
    // buffer.
    std::filesystem::remove(effect);
    EXPECT_LT(facade().playEffect(effect, false), kCDPlayRefused) << "played from the loaded buffer";
    auto source = facade().soundSourceForFile(effect);
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->durationInSeconds(), 0.5f, 1e-4f);
    // OpenAL does not delete a buffer that is still attached to a source, so the source is let go
    // before the effect is unloaded.
    source.reset();

    facade().unloadEffect(sounds.path("never-loaded.wav"));  // nothing to do
    facade().unloadEffect(effect);
    EXPECT_EQ(facade().playEffect(effect, false), kCDPlayRefused) << "unloaded, and the file is gone";
}

TEST_F(SimpleAudioEngineTest, OneArgumentMusicLoops) {
    facade().playBackgroundMusic(music);
    CDLongAudioSource* channel = facade().audioManager()->backgroundMusic();
    ASSERT_NE(channel->audioSourcePlayer(), nullptr);
    EXPECT_EQ(channel->audioSourcePlayer()->numberOfLoops(), -1);
    EXPECT_TRUE(facade().isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableReachTheManagerOnlyWhenTheyChange) {
    facade().setMute(true);
    EXPECT_TRUE(facade().audioManager()->mute());
    // Changes the manager behind the facade, whose own flag stays true. The next setMute(true)
    // then looks like no change and is not passed on.
    facade().audioManager()->setMute(false);
    facade().setMute(true);
    EXPECT_FALSE(facade().audioManager()->mute()) << "the facade's own flag did not change";

    facade().setEnabled(false);
    // Disabling has to reach both the manager and the sound engine, so each is checked.
    EXPECT_FALSE(facade().audioManager()->enabled());
    EXPECT_FALSE(facade().soundEngine()->enabled());
}

TEST_F(SimpleAudioEngineTest, EngineSideClampsVolumes) {
    sound::SimpleAudioEngine* side = sound::SimpleAudioEngine::getInstance();
    ASSERT_NE(side, nullptr);
    // Values outside 0 to 1 go to the nearer limit, so 1.7 becomes 1 and -0.2 becomes 0. NaN has
    // no nearer limit and is expected to give full volume.
    const struct {
        float given;
        float expected;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& c : cases) {
        side->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(facade().soundEngine()->masterGain(), c.expected) << c.given;
        EXPECT_FLOAT_EQ(side->getEffectsVolume(), c.expected) << c.given;
        side->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(side->getBackgroundMusicVolume(), c.expected) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, EngineSideForwardsMusicAndEffects) {
    sound::SimpleAudioEngine* side = sound::SimpleAudioEngine::getInstance();
    side->playBackgroundMusic(music.c_str(), false);
    EXPECT_TRUE(side->isBackgroundMusicPlaying());
    EXPECT_TRUE(side->willPlayBackgroundMusic());
    side->stopBackgroundMusic(false);
    EXPECT_FALSE(side->isBackgroundMusicPlaying());
    // Starts the music again so that the second stop, with the other argument, has something to
    // stop.
    side->playBackgroundMusic(music.c_str(), false);
    side->stopBackgroundMusic(true);
    EXPECT_FALSE(side->isBackgroundMusicPlaying()) << "release data changes nothing";

    const uint32_t handle = side->playEffect(effect.c_str(), true, 1.0f, 0.0f, 1.0f);
    ASSERT_LT(handle, kCDPlayRefused);
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    side->pauseEffect(handle);
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    side->stopAllEffects();
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    // A null path is answered with the ordinary refusal value, so callers need no separate check.
    EXPECT_EQ(side->playEffect(nullptr, false, 1.0f, 0.0f, 1.0f), kCDPlayRefused);
}

TEST_F(SimpleAudioEngineTest, SourceKeptPastTheEndDoesNothing) {
    auto source = facade().soundSourceForFile(effect);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->engine(), nullptr);
    SimpleAudioEngine::end();
    // The source learns that its engine is gone and reports null. The calls below then fall back
    // to false, or to -1 for the duration.
    EXPECT_EQ(source->engine(), nullptr);
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->setSoundId(0));
    EXPECT_EQ(source->durationInSeconds(), -1.0f);
    // There is no result to check here; the call only has to be harmless without an engine.
    source->setGain(0.5f);
    source.reset();  // returns nothing to an engine that is gone
}

TEST_F(SimpleAudioEngineTest, ManagerEndedBehindTheFacadeIsReplacedWithTheFacadesSwitches) {
    facade().preloadEffect(effect);
    facade().setMute(true);
    // The facade is not told about this. It has to notice when next asked for the manager, and
    // then take up the new one together with its sound engine.
    CDAudioManager::end();
    CDAudioManager* fresh = facade().audioManager();
    ASSERT_NE(fresh, nullptr);
    // The replacement must be the shared manager itself, not a second one private to the facade.
    EXPECT_EQ(fresh, CDAudioManager::existingManager());
    EXPECT_TRUE(fresh->mute()) << "the facade's mute carries over";
    EXPECT_EQ(facade().soundEngine(), fresh->soundEngine());
    // The buffers went with the old engine, so the facade must not count the effect as still
    // loaded. It is muted at this point, which does not make playEffect refuse.
    EXPECT_LT(facade().playEffect(effect, false), kCDPlayRefused) << "loaded again into the new engine";
    facade().setMute(false);
    EXPECT_FALSE(fresh->mute());
}

}  // namespace
}  // namespace engine::audio
