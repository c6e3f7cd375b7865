// The sound engine on a machine without an OpenAL device: it exists, does not function, and
// refuses every play, source and load. A program of its own, because OpenAL reads its driver list
// once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/SoundEngine.h"

namespace engine::audio {
namespace {

TEST(SoundEngineWithoutDevice, ExistsButRefusesPlaysSourcesAndLoads) {
    // No driver of that name: OpenAL opens no device.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    CDSoundEngine engine;
    EXPECT_FALSE(engine.functioning());
    EXPECT_EQ(engine.openALContext(), nullptr);
    const std::vector<uint8_t> silence(4410, 0);
    EXPECT_FALSE(engine.loadBufferFromData(0, silence.data(), AL_FORMAT_MONO16, 4410, 44100));
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
    EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
    // Stopping, pausing and muting what does not play changes nothing and does not fail.
    engine.stopAllSounds();
    engine.pauseAllSounds();
    engine.resumeAllSounds();
    engine.setMute(true);
    EXPECT_EQ(engine.playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
}

}  // namespace
}  // namespace engine::audio
