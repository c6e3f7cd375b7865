/*
 * Exercises a single source taken from the engine: its gain, mute, enable switch, pan and attached
 * sound, and how interrupt groups pass switches on to it. Gain and position are also read from
 * OpenAL, because a muted source answers its stored gain while OpenAL holds 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioInterrupt.h"
#include "engine/audio/SoundEngine.h"

namespace engine::audio {
namespace {

class SoundSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The same 44100 bytes are loaded twice: as 16-bit mono they are 22050 frames or 0.5
        // seconds, as 16-bit stereo 11025 frames or 0.25 seconds.
        ASSERT_TRUE(engine.loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 44100, 44100));
        ASSERT_TRUE(engine.loadBufferFromData(1, samples.data(), AL_FORMAT_STEREO16, 44100, 44100));
        source = engine.soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
        // Looping keeps the source playing until a test stops it, however slow the machine.
        source->setLooping(true);
    }
    float openALGain() {
        float g = -1.0f;
        alGetSourcef(source->sourceId(), AL_GAIN, &g);
        return g;
    }
    std::vector<uint8_t> samples = std::vector<uint8_t>(44100, 0);
    CDSoundEngine engine;
    // Declared after the engine, so it is destroyed first and gives its source back to an engine
    // that still exists.
    std::unique_ptr<CDSoundSource> source;
};

TEST_F(SoundSourceTest, MuteHoldsTheGainUntilUnmuted) {
    source->setGain(0.8f);
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    EXPECT_EQ(openALGain(), 0.0f);
    source->setGain(0.4f);
    EXPECT_EQ(openALGain(), 0.0f) << "nothing audible while muted";
    source->setMute(false);
    EXPECT_FLOAT_EQ(openALGain(), 0.4f);
}

TEST_F(SoundSourceTest, DisabledSourceStopsAndRefusesToPlay) {
    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->pause());
    EXPECT_TRUE(source->rewind());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SoundSourceTest, PanSoundAndDuration) {
    source->setPan(-1.0f);
    EXPECT_EQ(source->pan(), -1.0f);
    float x = 0, y = 1, z = 1;
    // Pan is carried by the x coordinate. y starts at 1 so that the 0 checked below must come from
    // OpenAL.
    alGetSource3f(source->sourceId(), AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.5f);
    ASSERT_TRUE(source->play());
    ASSERT_TRUE(source->setSoundId(1));
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FALSE(source->isPlaying()) << "attaching stops the source";
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.25f);
}

TEST_F(SoundSourceTest, InterruptGroupPassesSwitchesToItsTargets) {
    CDAudioInterruptTargetGroup group;
    CDAudioInterruptTargetGroup inner;
    group.addAudioInterruptTarget(&engine);
    group.setMute(true);
    EXPECT_TRUE(engine.mute());
    source->setGain(0.6f);
    group.addAudioInterruptTarget(&inner);
    // The inner group was muted when it joined the outer one, so it hands that mute on to the
    // source it now receives.
    inner.addAudioInterruptTarget(source.get());
    EXPECT_TRUE(source->mute()) << "a new target takes the group's mute at once";
    EXPECT_EQ(openALGain(), 0.0f);
    group.setMute(false);
    EXPECT_FALSE(group.mute());
    EXPECT_FALSE(engine.mute());
    EXPECT_FALSE(source->mute());
    EXPECT_FLOAT_EQ(openALGain(), 0.6f);
    group.setEnabled(false);
    EXPECT_FALSE(engine.enabled());
    EXPECT_FALSE(source->enabled());
    // Once removed, the inner group and the source below it no longer hear the outer group, so the
    // source stays disabled.
    group.removeAudioInterruptTarget(&inner);
    group.setEnabled(true);
    EXPECT_TRUE(engine.enabled());
    EXPECT_FALSE(source->enabled()) << "removed targets keep their state";
}

}  // namespace
}  // namespace engine::audio
