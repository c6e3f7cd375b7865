// The sound engine's buffer table and the sources' attached buffers under ThreadSanitizer: the
// main thread plays the sound a loader thread keeps reloading (each reload detaches the sources
// that hold the old buffer). Built with -fsanitize=thread alone, so this program compiles the
// engine code it tests itself (see CMakeLists.txt); a race ends the run with a report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/SoundEngine.h"

namespace engine::audio {
namespace {

// A 16-bit mono wave file of the given length at 8 kHz.
void writeWave(const std::string& path, uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(i % 64));
}

TEST(SoundEngineRaceTest, PlayingASoundWhileALoaderThreadReloadsIt) {
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-races-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/click.wav";
    writeWave(path, 80);
    {
        CDSoundEngine engine;
        if (!engine.functioning())
            GTEST_SKIP() << "no OpenAL device";
        const int32_t sizes[] = {8};
        engine.defineSourceGroups(sizes, 1);
        ASSERT_TRUE(engine.loadBuffer(0, path));
        engine.loadBuffersAsynchronously(std::vector<CDBufferLoadRequest>(200, CDBufferLoadRequest(0, path)));
        int played = 0;
        for (int i = 0; i < 20000 && engine.asynchLoadProgress() < 1.0f; ++i)
            played += engine.playSound(0, 0, 1.0f, 0.0f, 0.1f, false) < kCDPlayRefused;
        engine.waitForAsynchronousLoads();
        EXPECT_GT(played, 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine::audio
