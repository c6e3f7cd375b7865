/*
 * Runs one engine against a working OpenAL device and checks which source a play gets, when a play
 * is refused, and what loading, unloading, pausing and muting leave behind. The fixture loads the
 * same second of silence as sounds 0 and 1, so a test has just to lay out its groups and play.
 * Results are read from two sides: the engine's own answers, and the source state, attached buffer
 * and listener gain asked straight from OpenAL. Plays that must still hold their source at a later
 * check are looped, so elapsed time cannot end them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/audio/SoundEngine.h"

namespace engine::audio {
namespace {

// One second of 16-bit stereo silence at 44100 Hz.
const std::vector<uint8_t>& oneSecondStereo16() {
    // 44100 frames of 2 channels with 2 bytes each make 176400 bytes. The static block lives until
    // the program ends, so the pointer given to a load never dangles.
    static const std::vector<uint8_t> data(176400, 0);
    return data;
}

// GoogleTest builds a new fixture object for each test, so groups, mute state and a grown buffer
// table do not carry over.
class SoundEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine.functioning());
        // The group tests count on the full set of sources: a request for 40 is expected to be cut
        // to 32.
        ASSERT_EQ(engine.sourceTotal(), kCDMaxSources);
        ASSERT_TRUE(load(0));
        ASSERT_TRUE(load(1));
    }
    bool load(int id) {
        return engine.loadBufferFromData(id, oneSecondStereo16().data(), AL_FORMAT_STEREO16, 176400, 44100);
    }
    ALint sourceState(ALuint source) {
        // 0 is no OpenAL source state, so a query that fails cannot pass for AL_PLAYING or
        // AL_STOPPED.
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
    ALint attachedBuffer(ALuint source) {
        ALint buffer = 0;
        alGetSourcei(source, AL_BUFFER, &buffer);
        return buffer;
    }
    CDSoundEngine engine;
};

TEST_F(SoundEngineTest, GroupRotationReusesTheOldestSourceWhenFull) {
    // Group 0 gets sources 0 to 3 and group 1 gets sources 4 and 5.
    const int32_t sizes[] = {4, 2};
    engine.defineSourceGroups(sizes, 2);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handles[i], engine.sourceIdAt(i)) << "play " << i;
    // A handle is the source's own name, so after the wrap the first and the fifth play share one
    // handle, and stopping either stops the new sound.
    EXPECT_EQ(handles[4], handles[0]) << "the fifth play takes the first source again";
    // Group 1 starts after group 0's four sources.
    EXPECT_EQ(engine.playSound(1, 1, 1.0f, 0.0f, 1.0f, false), engine.sourceIdAt(4));
}

TEST_F(SoundEngineTest, NonInterruptibleFullGroupRefusesAndStopsNothing) {
    const int32_t sizes[] = {4};
    engine.defineSourceGroups(sizes, 1);
    engine.setSourceGroupNonInterruptible(0, true);
    // Source names and refusal codes share one return type; a handle below kCDPlayRefused means
    // the play started.
    for (int i = 0; i < 4; ++i)
        ASSERT_LT(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kCDPlayRefused);
    EXPECT_EQ(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, true), kCDNoFreeSource);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sourceState(engine.sourceIdAt(i)), AL_PLAYING) << "source " << i;
    // Stopping frees source 2 alone, so the next play must find it wherever the rotation stands.
    engine.stopSound(engine.sourceIdAt(2));
    EXPECT_EQ(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, true), engine.sourceIdAt(2));
}

TEST_F(SoundEngineTest, LockedSourcesAreSkippedUntilReleased) {
    const int32_t sizes[] = {2};
    engine.defineSourceGroups(sizes, 1);
    auto taken = engine.soundSourceForSound(0, 0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sourceId(), engine.sourceIdAt(0));
    // A status is the source's index shifted left by one, with the low bit set while it is locked:
    // source 0 locked gives 1, source 1 unlocked gives 2.
    EXPECT_EQ(engine.sourceGroupStatuses(0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, false), engine.sourceIdAt(1));
    EXPECT_EQ(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, false), engine.sourceIdAt(1))
        << "locked source skipped";
    // Source 1 is the one left unlocked, so it is taken although a sound was just started on it.
    // From here both statuses have their lock bit set.
    auto second = engine.soundSourceForSound(0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kCDNoFreeSource);
    EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
    // Destroying the source object gives the lock back, which clears the low bits: 1 becomes 0 and
    // 3 becomes 2.
    taken.reset();
    second.reset();
    EXPECT_EQ(engine.sourceGroupStatuses(0), (std::vector<int32_t>{0, 2}));
    EXPECT_NE(engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kCDNoFreeSource);
}

TEST_F(SoundEngineTest, GroupDefinitionsAreReadAndClipped) {
    struct Case {
        const char* name;
        std::vector<engine::Value> sizes;
        std::vector<int32_t> expected;
    };
    // Texts and negative numbers count as 0, and a group gets at most what the groups before it
    // left of the 32 sources: 20, then 32 - 20 = 12, then 0. A group that gets nothing still keeps
    // its number, so later group ids do not shift.
    const std::vector<Case> cases = {
        {"numbers and a text", {engine::Value(8), engine::Value("x"), engine::Value(4)}, {8, 0, 4}},
        {"more than the sources", {engine::Value(40)}, {32}},
        {"sum beyond the sources", {engine::Value(20), engine::Value(20), engine::Value(5)}, {20, 12, 0}},
        {"negative", {engine::Value(-3), engine::Value(4)}, {0, 4}},
    };
    for (const Case& c : cases) {
        // The same engine is redefined for each case, so a definition must replace the earlier
        // layout and not add to it.
        engine.defineSourceGroups(c.sizes);
        ASSERT_EQ(engine.sourceGroupTotal(), c.expected.size()) << c.name;
        int base = 0;
        for (size_t g = 0; g < c.expected.size(); ++g) {
            const auto statuses = engine.sourceGroupStatuses(static_cast<int>(g));
            ASSERT_EQ(statuses.size(), static_cast<size_t>(c.expected[g])) << c.name << " group " << g;
            if (!statuses.empty()) {
                // base is the index of the group's first source. With sizes 8, 0 and 4, group 2
                // starts at source 8, and its first status is 16 with the lock bit clear.
                EXPECT_EQ(statuses.front(), base << 1) << c.name << " group " << g;
            }
            base += c.expected[g];
        }
    }
    // An empty group answers no free source instead of reading a status list.
    engine.defineSourceGroups({engine::Value(8), engine::Value("x"), engine::Value(4)});
    EXPECT_EQ(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kCDNoFreeSource);
    EXPECT_EQ(engine.playSound(0, 2, 1.0f, 0.0f, 1.0f, false), engine.sourceIdAt(8));
}

TEST_F(SoundEngineTest, RefusalsAndGroupSwitches) {
    engine.defineSourceGroups({engine::Value(2), engine::Value(2)});
    EXPECT_EQ(engine.playSound(5, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused) << "empty buffer";
    EXPECT_EQ(engine.playSound(500, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused) << "id outside the table";
    // A group that was never defined is refused outright, unlike a defined but empty group, which
    // answers kCDNoFreeSource.
    EXPECT_EQ(engine.playSound(0, 7, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused) << "unknown group";
    const uint32_t playing = engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, true);
    // Passing true here silences the group: the flag reads back as true, its playing source stops
    // and new plays are refused until false is passed. The engine's own setEnabled works the other
    // way round, with false refusing plays.
    engine.setSourceGroupEnabled(1, true);
    EXPECT_TRUE(engine.sourceGroupEnabled(1));
    EXPECT_EQ(sourceState(playing), AL_STOPPED);
    EXPECT_EQ(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
    engine.setSourceGroupEnabled(1, false);
    EXPECT_NE(engine.playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
    engine.setEnabled(false);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
}

// Regression: a paused source got the new sound's buffer refused by OpenAL, so the old sound
// resumed later and its buffer could not be unloaded.
TEST_F(SoundEngineTest, PlayingOnAPausedSourceAttachesTheNewSound) {
    // With a single source in the group, the second play has to land on the paused one.
    const int32_t sizes[] = {1};
    engine.defineSourceGroups(sizes, 1);
    const uint32_t first = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine.pauseSound(first);
    ASSERT_EQ(sourceState(first), AL_PAUSED);
    const uint32_t second = engine.playSound(1, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(second, first);
    // OpenAL accepts a new buffer just on a source that is initial or stopped, so the paused
    // source must be stopped before sound 1 is attached.
    EXPECT_EQ(static_cast<ALuint>(attachedBuffer(second)), engine.bufferIdForSound(1));
    EXPECT_EQ(sourceState(second), AL_PLAYING);
    EXPECT_TRUE(engine.unloadBuffer(0));
}

TEST_F(SoundEngineTest, UnloadingAPlayingSoundStopsAndDetachesIt) {
    // No groups are defined in this test, so group 0 has to be there from the engine's
    // construction.
    const uint32_t handle = engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // OpenAL will not delete a buffer that a source still holds, so the source has to be stopped
    // and detached first.
    ASSERT_TRUE(engine.unloadBuffer(0));
    EXPECT_EQ(sourceState(handle), AL_STOPPED);
    EXPECT_EQ(attachedBuffer(handle), 0);
    EXPECT_FALSE(engine.validateBufferId(0));
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
    EXPECT_TRUE(load(0)) << "the id stays usable";
}

TEST_F(SoundEngineTest, BufferTableGrowsInBlocksOfSixteen) {
    EXPECT_EQ(engine.bufferTotal(), 64);
    // Id 64 needs 65 slots, one more than the table has, so one block is added: 64 + 16 = 80.
    ASSERT_TRUE(load(64));
    EXPECT_EQ(engine.bufferTotal(), 80);
    CDSoundEngine other;
    // Id 80 needs 81 slots, so a single load must add two blocks at once: 64 + 32 = 96.
    ASSERT_TRUE(other.loadBufferFromData(80, oneSecondStereo16().data(), AL_FORMAT_STEREO16, 176400, 44100));
    EXPECT_EQ(other.bufferTotal(), 96);
    EXPECT_FALSE(other.loadBufferFromData(-1, oneSecondStereo16().data(), AL_FORMAT_STEREO16, 4, 44100));
    EXPECT_FALSE(other.loadBufferFromData(3, nullptr, AL_FORMAT_STEREO16, 4, 44100));
    EXPECT_EQ(other.playSound(3, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused)
        << "a failed load leaves no sound";
}

TEST_F(SoundEngineTest, BufferQueries) {
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(0), 1.0f);
    EXPECT_EQ(engine.bufferSizeInBytes(0), 176400);
    EXPECT_EQ(engine.bufferFrequencyInHertz(0), 44100);
    // 8-bit samples are unsigned with 128 as silence. 22050 one-byte frames at 44100 Hz last half
    // a second.
    static const std::vector<uint8_t> mono8(22050, 128);
    ASSERT_TRUE(engine.loadBufferFromData(2, mono8.data(), AL_FORMAT_MONO8, 22050, 44100));
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(2), 0.5f);
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(3), -1.0f) << "not ready";
    EXPECT_EQ(engine.bufferSizeInBytes(-1), -1);
    EXPECT_EQ(engine.bufferFrequencyInHertz(999), -1);
}

TEST_F(SoundEngineTest, MuteKeepsTheMasterGain) {
    engine.setMasterGain(0.3f);
    engine.setMute(true);
    // Starting at -1 keeps a failed query from looking like a muted listener.
    float listener = -1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.3f);
    engine.setMute(false);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.3f);

    engine.setMute(true);
    engine.setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(engine.masterGain(), 0.5f) << "a gain set while muted is answered";
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f) << "and waits for unmute";
    engine.setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.5f);
}

TEST_F(SoundEngineTest, SoundIdsBeyondTheCapAreRefusedWithoutGrowingTheTable) {
    // The first id past the range, a far larger one, and the largest int, for which computing id +
    // 1 would overflow.
    for (int id : {kCDMaxBuffers, 2000000, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(engine.loadBufferFromData(id, oneSecondStereo16().data(), AL_FORMAT_STEREO16, 4, 44100))
            << id;
        EXPECT_EQ(engine.bufferTotal(), 64) << id;
    }
    // The top id takes the table exactly to the cap, so the limit is on the id range and growth up
    // to it still works.
    ASSERT_TRUE(load(kCDMaxBuffers - 1)) << "the last id of the range still loads";
    EXPECT_EQ(engine.bufferTotal(), kCDMaxBuffers);
}

}  // namespace
}  // namespace engine::audio
