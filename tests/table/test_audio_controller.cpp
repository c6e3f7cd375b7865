#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/media/AudioPlayer.h"
#include "tests/platform/media/WavFixture.h"
#include "tests/table/TableFixture.h"

namespace {

// Sound effects on openal-soft's null output, from tiny WAV files in a temporary bundle.
class AudioControllerTest : public TableTest {
  protected:
    void SetUp() override {
        TableTest::SetUp();
        char pattern[] = "/tmp/velmora-sounds-XXXXXX";
        bundle = mkdtemp(pattern);
        platform::Paths::shared().setBundleDir(bundle);
        write("click.wav", testing_media::makeWav(0.05));
        write("long.wav", testing_media::makeWav(2.0));
        write("broken.wav", std::vector<std::uint8_t>(64, 7));
        audio().setPlayRecorder([this](const std::string& title) { played.push_back(title); });
    }
    void TearDown() override {
        VUZAudioController::resetShared();
        std::filesystem::remove_all(bundle);
        platform::Paths::reset();
        TableTest::TearDown();
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(bundle + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    VUZAudioController& audio() { return VUZAudioController::sharedInstance(); }

    std::string bundle;
    std::vector<std::string> played;
};

}  // namespace

TEST_F(AudioControllerTest, RegistersPlayableFilesOnly) {
    EXPECT_TRUE(audio().addNewPlayerWithTitle("Click 1", "click.wav", 0.5f));
    EXPECT_FALSE(audio().addNewPlayerWithTitle("Broken", "broken.wav", 1));
    EXPECT_FALSE(audio().addNewPlayerWithTitle("Missing", "nothing.wav", 1));
    EXPECT_FALSE(audio().addNewPlayerWithTitle("Outside", "../etc/passwd", 1));
    EXPECT_TRUE(audio().hasPlayer("Click 1"));
    EXPECT_FALSE(audio().hasPlayer("Broken"));

    // A title registered twice keeps the later player and volume.
    EXPECT_TRUE(audio().addNewPlayerWithTitle("Click 1", "long.wav", 0.25f));
    EXPECT_FLOAT_EQ(audio().volumeOf("Click 1"), 0.25f);
}

TEST_F(AudioControllerTest, PlaysOnceUnlessMutedOrAlreadyPlaying) {
    if (!platform::AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    audio().playTitle("Win Sound");  // nothing registered yet: silent, no later effect
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Win Sound", "long.wav", 1));
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Ting", "long.wav", 1));
    EXPECT_TRUE(played.empty());

    audio().setMute(true);
    audio().playTitle("Win Sound");
    EXPECT_TRUE(played.empty());
    audio().setMute(false);

    audio().playTitle("Win Sound");
    audio().playTitle("Win Sound");
    audio().playTitle("Ting");
    audio().playTitle("Not A Title");
    EXPECT_EQ(played, (std::vector<std::string>{"Win Sound", "Ting"}));
    EXPECT_TRUE(audio().isPlaying("Win Sound"));
    EXPECT_TRUE(audio().isPlaying("Ting")) << "two titles play at the same time";
}

TEST_F(AudioControllerTest, TheTablePlaysItsMoveSounds) {
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(audio().addNewPlayerWithTitle("Deal Cards " + std::to_string(i), "click.wav", 1));
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Card Flip 2", "click.wav", 1));
    if (!platform::AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    auto game = makeGame();
    auto card = game->stock->removeTopCard();
    game->pile1->addBit(card);
    game->bitMovedFromTo(card, game->stock, game->pile1);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rfind("Deal Cards ", 0), 0u);
    game->deckDeal();
    EXPECT_EQ(played.back(), "Card Flip 2");
}

// Loading the sounds leaves the audio device closed until a frame after the host's first is
// shown, however long that takes; a sound played before then opens it.
TEST_F(AudioControllerTest, TheDeviceOpensAFrameAfterTheFirstOrAtAnEarlierSound) {
    if (!platform::AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    platform::AudioPlayer::shutdownAudio();
    platform::ScopedVirtualClock clock;
    platform::Launch::reset();
    // A controller gone before its prepare comes leaves nothing for it to do.
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Click 1", "click.wav", 1));
    VUZAudioController::resetShared();

    ASSERT_TRUE(audio().addNewPlayerWithTitle("Click 1", "click.wav", 1));
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Win Sound", "long.wav", 1));
    platform::RunLoop::main().advance(1);
    EXPECT_FALSE(platform::AudioPlayer::deviceOpen()) << "no frame shown yet";
    platform::Launch::firstFrameShown();
    EXPECT_FALSE(platform::AudioPlayer::deviceOpen()) << "not with the first frame itself";
    platform::RunLoop::main().advance(0.02);
    EXPECT_TRUE(platform::AudioPlayer::deviceOpen());
    VUZAudioController::resetShared();
    EXPECT_FALSE(platform::AudioPlayer::deviceOpen());

    ASSERT_TRUE(audio().addNewPlayerWithTitle("Win Sound", "long.wav", 1));
    audio().playTitle("Win Sound");
    EXPECT_TRUE(audio().isPlaying("Win Sound"));
    platform::Launch::reset();
}

// The controller is the table's only sound owner: when it goes, the audio device goes with it.
TEST_F(AudioControllerTest, ResettingTheControllerClosesTheDevice) {
    if (!platform::AudioPlayer::deviceAvailable())
        GTEST_SKIP() << "no OpenAL device";
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Click 1", "click.wav", 1));
    ASSERT_TRUE(audio().addNewPlayerWithTitle("Win Sound", "long.wav", 1));
    audio().playTitle("Win Sound");
    EXPECT_TRUE(platform::AudioPlayer::deviceOpen());
    VUZAudioController::resetShared();
    EXPECT_FALSE(platform::AudioPlayer::deviceOpen());
}

// A host that returns from main without resetting the shared controller: its players are
// destroyed among the exit-time statics and must not touch freed media state.
TEST_F(AudioControllerTest, SharedControllerLeftForExitTearsDownCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            audio().addNewPlayerWithTitle("Click 1", "click.wav", 1);
            audio().playTitle("Click 1");
            std::filesystem::remove_all(bundle);  // the child's own: its fixture is never torn down
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AudioControllerTest, SharedControllerDestroyedAfterAudioShutdown) {
    EXPECT_TRUE(audio().addNewPlayerWithTitle("Click 1", "click.wav", 1));
    audio().playTitle("Click 1");
    platform::AudioPlayer::shutdownAudio();
    VUZAudioController::resetShared();
}
