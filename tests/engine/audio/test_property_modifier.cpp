/*
 * Checks the interpolator's curves against fixed numbers, then the modifiers built on it against a
 * sound source, the sound engine and a long audio channel. A modifier takes a curve type with a
 * start and an end value, and modify(t) writes the interpolated value straight to its target.
 * Reaching t = 1 leaves the target playing unless the modifier was told to stop it.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/PropertyModifier.h"
#include "engine/audio/SoundEngine.h"
#include "platform/foundation/RunLoop.h"

namespace engine::audio {
namespace {

TEST(FloatInterpolator, TableOfTypesAndProgress) {
    struct Case {
        int32_t type;
        float start, end, t, expected;
    };
    // The S-curve fits t * t * (3 - 2t), so 0.25 gives 0.0625 * 2.5 = 0.15625. The falling
    // exponential fits 2^(-10t), and the rising one 2^(10(t - 1)) - 0.001, which at 0.5 is 0.03125
    // - 0.001 = 0.03025. Type 7 holds the start value until t reaches 1. NaN fails every ordered
    // comparison and must land on the end value.
    const Case cases[] = {
        {kIT_Linear, 0, 1, 0.25f, 0.25f},
        {kIT_Linear, 0, 1, 1.0f, 1.0f},
        {kIT_Linear, 0, 1, 1.5f, 1.0f},
        {kIT_Linear, 0, 1, -0.5f, -0.5f},  // not clamped
        {kIT_SCurve, 0, 1, 0.5f, 0.5f},
        {kIT_SCurve, 0, 1, 0.25f, 0.15625f},
        {kIT_Exponential, 0, 1, 0.0f, 0.0f},
        {kIT_Exponential, 0, 1, 0.5f, 0.030250f},
        {kIT_Exponential, 1, 0, 0.0f, 1.0f},
        {kIT_Exponential, 1, 0, 0.5f, 0.03125f},
        {7, 0, 1, 0.5f, 0.0f},
        {7, 0, 1, 1.0f, 1.0f},
        {kIT_Linear, 0, 2, std::numeric_limits<float>::quiet_NaN(), 2.0f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator in(c.type, c.start, c.end);
        EXPECT_NEAR(in.interpolate(c.t), c.expected, 1e-6f) << "type " << c.type << " t " << c.t;
    }
    CDFloatInterpolator rising(kIT_Exponential, 0, 1);
    // Just below 1 the curve is still 2^(-0.001) - 0.001, about 0.9983, so the last step to the
    // end value is a small jump.
    EXPECT_NEAR(rising.interpolate(0.9999f), 0.9983f, 1e-4f);
}

class SourceModifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 4410 bytes are 2205 mono 16-bit samples, or 0.05 seconds at 44100 Hz. The source has
        // to loop or it could end during a test.
        ASSERT_TRUE(engine.loadBufferFromData(0, silence.data(), AL_FORMAT_MONO16, 4410, 44100));
        source = engine.soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
        source->setLooping(true);
        ASSERT_TRUE(source->play());
    }
    std::vector<uint8_t> silence = std::vector<uint8_t>(4410, 0);
    CDSoundEngine engine;
    // Declared after the engine, so it is destroyed first, while its engine still exists.
    std::unique_ptr<CDSoundSource> source;
};

TEST_F(SourceModifierTest, FaderStopsTheSourceOnlyWhenAsked) {
    CDSoundSourceFader fader(source.get(), kIT_Linear, 1.0f, 0.0f);
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    fader.modify(1.0f);
    EXPECT_EQ(source->gain(), 0.0f);
    EXPECT_TRUE(source->isPlaying()) << "keeps playing silently";
    fader.setStopTargetWhenComplete(true);
    // Setting the flag stops nothing by itself; it takes effect at the next modify that reaches 1.
    fader.modify(1.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceModifierTest, EndValueChangesReachTheInterpolator) {
    // Start and end are equal at first, so the pitch can only move if the new end value reaches
    // the interpolator. Halfway from 1.0 to 0.2 is 0.6.
    CDSoundSourcePitchBender bender(source.get(), kIT_Linear, 1.0f, 1.0f);
    bender.setEndValue(0.2f);
    EXPECT_EQ(bender.endValue(), 0.2f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 0.6f);
    bender.modify(1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 0.2f);

    CDSoundSourcePanner panner(source.get(), kIT_Linear, -1.0f, 1.0f);
    // Three quarters of the way from -1 to 1 is -1 + 2 * 0.75 = 0.5.
    panner.modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);

    CDSoundEngineFader master(&engine, kIT_SCurve, 1.0f, 0.0f);
    master.setStopTargetWhenComplete(true);
    master.modify(1.0f);
    EXPECT_EQ(engine.masterGain(), 0.0f);
    EXPECT_FALSE(source->isPlaying()) << "the engine fader stops all sounds";
}

TEST(LongAudioSourceFader, FadesTheVolumeAndPausesOnCompletion) {
    test::TempSoundDir sounds;
    const std::string music = sounds.write("music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 80000);
    ASSERT_FALSE(music.empty());
    platform::ScopedVirtualClock clock;
    // The channel is used on its own, without a manager, so no mode or mute can interfere with the
    // fade.
    CDLongAudioSource channel;
    channel.load(music);
    ASSERT_NE(channel.audioSourcePlayer(), nullptr);
    channel.play();
    CDLongAudioSourceFader fader(&channel, kIT_Linear, 1.0f, 0.0f);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(channel.volume(), 0.5f);
    fader.modify(1.0f);
    EXPECT_EQ(channel.volume(), 0.0f);
    EXPECT_TRUE(channel.isPlaying()) << "keeps playing silently unless asked";
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_TRUE(channel.paused());
    EXPECT_FALSE(channel.isPlaying());
    channel.resume();
    EXPECT_TRUE(channel.isPlaying()) << "paused, not stopped: it resumes";
}

}  // namespace
}  // namespace engine::audio
