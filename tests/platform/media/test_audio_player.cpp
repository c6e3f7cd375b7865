#include "platform/media/AudioPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/media/OpenALContext.h"
#include "tests/platform/media/WavFixture.h"

using platform::AudioPlayer;
using testing_media::makeWav;

TEST(AudioPlayer, DecodesMonoAndStereoWav) {
    auto mono = AudioPlayer::fromData(makeWav(0.5, 1, 8000));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->channels(), 1);
    EXPECT_EQ(mono->sampleRate(), 8000);
    EXPECT_EQ(mono->frameCount(), 4000u);
    EXPECT_DOUBLE_EQ(mono->duration(), 0.5);

    auto stereo = AudioPlayer::fromData(makeWav(0.25, 2, 16000));
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->channels(), 2);
}

TEST(AudioPlayer, RefusesBadDataWithAnError) {
    std::vector<std::uint8_t> garbage(100, 0x5a);
    std::vector<std::uint8_t> truncated = makeWav(0.1);
    truncated.resize(20);
    for (const auto& bytes : {std::vector<std::uint8_t>{}, garbage, truncated, makeWav(0.1, 3)}) {
        std::string error;
        EXPECT_EQ(AudioPlayer::fromData(bytes, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(AudioPlayer::fromFile("/nonexistent/sound.wav", &error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(AudioPlayer, VolumeIsClamped) {
    auto player = AudioPlayer::fromData(makeWav(0.1));
    ASSERT_NE(player, nullptr);
    player->setVolume(0.3f);
    EXPECT_FLOAT_EQ(player->volume(), 0.3f);
    player->setVolume(4.0f);
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
    player->setVolume(-1.0f);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
}

// Runs on openal-soft's null output: playback advances in real time without hardware.
TEST(AudioPlayer, PlaysOnceAndReportsTheEndOnce) {
    if (!AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    auto player = AudioPlayer::fromData(makeWav(0.05));
    ASSERT_NE(player, nullptr);
    int finished = 0;
    player->setFinishedCallback([&](AudioPlayer&, bool ok) {
        EXPECT_TRUE(ok);
        ++finished;
    });
    ASSERT_TRUE(player->prepare());
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->play());
    // The 50 ms clip may be over before the next line on a loaded machine: waited for with a
    // generous bound, and the playing state is checked on a long clip below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player->isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(player->isPlaying());
    AudioPlayer::pollPlayers();
    AudioPlayer::pollPlayers();
    EXPECT_EQ(finished, 1);

    // A minute-long clip is surely still playing: a second play() neither restarts nor fails.
    auto longer = AudioPlayer::fromData(makeWav(60.0));
    ASSERT_NE(longer, nullptr);
    ASSERT_TRUE(longer->play());
    EXPECT_TRUE(longer->isPlaying());
    EXPECT_TRUE(longer->play());
    EXPECT_TRUE(longer->isPlaying());
    longer->stop();
    EXPECT_FALSE(longer->isPlaying());
}

// The finished callback lets go of its own player (its owner drops it): the callback finishes on
// its own captures.
TEST(AudioPlayer, FinishedCallbackMayDestroyItsPlayer) {
    if (!AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    std::unique_ptr<AudioPlayer> player = AudioPlayer::fromData(makeWav(0.02));
    ASSERT_NE(player, nullptr);
    int finished = 0;
    player->setFinishedCallback([&player, &finished, capture = std::string(32, 'p')](AudioPlayer&, bool) {
        player.reset();
        ++finished;
        EXPECT_EQ(capture.size(), 32u);
    });
    ASSERT_TRUE(player->play());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player && player->isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AudioPlayer::pollPlayers();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player, nullptr);
}

TEST(AudioPlayer, TwoPlayersPlayTogether) {
    if (!AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    // Minute-long clips: both are surely still playing when asked, however loaded the machine.
    auto a = AudioPlayer::fromData(makeWav(60.0));
    auto b = AudioPlayer::fromData(makeWav(60.0));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->play());
    ASSERT_TRUE(b->play());
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
}

// Another OpenAL user (the engine's sound engine) keeps its context current on the process and
// makes its calls on it: the players' device, opened before or after it, never takes its place.
TEST(AudioPlayer, AnotherUsersCurrentContextStaysCurrent) {
    if (!AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    AudioPlayer::shutdownAudio();
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* other = alcCreateContext(device, nullptr);
    ASSERT_NE(other, nullptr);
    auto earlier = AudioPlayer::fromData(makeWav(60.0));
    ASSERT_TRUE(earlier && earlier->prepare());  // the players' device opened first
    ASSERT_TRUE(alcMakeContextCurrent(other));
    ALuint source = 0;
    alGenSources(1, &source);
    ASSERT_EQ(alGetError(), AL_NO_ERROR);

    auto later = AudioPlayer::fromData(makeWav(60.0));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->play());
    EXPECT_TRUE(earlier->play());
    EXPECT_TRUE(later->isPlaying());
    later->setVolume(0.5f);
    later->stop();
    EXPECT_EQ(alcGetCurrentContext(), other);
    EXPECT_TRUE(alIsSource(source)) << "the other user's calls still reach its own context";
    earlier.reset();
    later.reset();  // the players' device closes with the last one
    EXPECT_FALSE(AudioPlayer::deviceOpen());
    EXPECT_EQ(alcGetCurrentContext(), other);
    EXPECT_TRUE(alIsSource(source));

    alDeleteSources(1, &source);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(other);
    alcCloseDevice(device);
}

// Players held by statics are destroyed at exit in whatever order the statics fall; the
// player list and the device must still be there for them. The child process runs only this
// test (threadsafe style), so the holder below is made before the media module's own state.
TEST(AudioPlayerTeardown, PlayerHeldByAStaticOutlivesTheModuleAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<AudioPlayer> held;
            held = AudioPlayer::fromData(makeWav(0.05));
            held->play();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Shutting the device down before or after destroying players is clean either way, and a
// later player opens the device again.
TEST(AudioPlayerTeardown, ShutdownAndPlayerDestructionInEitherOrder) {
    auto before = AudioPlayer::fromData(makeWav(0.05));
    auto after = AudioPlayer::fromData(makeWav(0.05));
    before->play();
    after->play();
    before.reset();
    AudioPlayer::shutdownAudio();
    EXPECT_FALSE(after->isPlaying());
    EXPECT_FALSE(after->play());  // its sound went with the device
    after.reset();
    AudioPlayer::shutdownAudio();  // twice is harmless

    auto fresh = AudioPlayer::fromData(makeWav(0.05));
    EXPECT_EQ(fresh->play(), AudioPlayer::deviceAvailable());
}

// The device stays open while any player holds a sound on it and closes with the last one;
// a player that was never prepared does not hold it.
TEST(AudioPlayerTeardown, DeviceClosesWithTheLastPreparedPlayer) {
    if (!AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    auto a = AudioPlayer::fromData(makeWav(0.05));
    auto b = AudioPlayer::fromData(makeWav(0.05));
    auto idle = AudioPlayer::fromData(makeWav(0.05));
    ASSERT_TRUE(a && b && idle);
    ASSERT_TRUE(a->prepare());
    ASSERT_TRUE(b->play());
    a.reset();
    EXPECT_TRUE(AudioPlayer::deviceOpen()) << "b still holds its sound";
    b.reset();
    EXPECT_FALSE(AudioPlayer::deviceOpen());

    // The next sound opens it again.
    EXPECT_TRUE(idle->play());
    EXPECT_TRUE(AudioPlayer::deviceOpen());
}

// Whatever is still open when the program ends is closed before OpenAL's own exit cleanup,
// which otherwise reports the device as never closed.
TEST(AudioPlayerTeardown, DeviceLeftOpenIsClosedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<AudioPlayer> held;
            held = AudioPlayer::fromData(makeWav(0.05));
            held->play();
            std::exit(AudioPlayer::deviceOpen() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
    EXPECT_EXIT(
        {
            (void)AudioPlayer::deviceAvailable();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
}

// Without a sound device the user sees the one line of the media module, not the drivers' own
// errors. The child process starts OpenAL afresh (threadsafe style) on the ALSA driver; a host
// with no sound card makes that driver fail, and one with a card prints nothing at all.
TEST(AudioPlayerTeardown, NoSoundDeviceIsOneLineWithoutTheDriversNoise) {
    if (!platform::openal::kQuietDrivers)
        GTEST_SKIP() << "ALSOFT_LOGLEVEL is above 0: the drivers' messages were asked for";
    EXPECT_STREQ(std::getenv("ALSOFT_LOGLEVEL"), "0") << "set as the library loaded";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "alsa", 1);
            const bool available = AudioPlayer::deviceAvailable();
            std::fprintf(stderr, "available: %d\n", available ? 1 : 0);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AnyOf(::testing::StrEq("available: 1\n"),
                         ::testing::StrEq("[media] no audio device; sounds stay silent\navailable: 0\n")));
}
