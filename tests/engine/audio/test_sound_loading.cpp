/*
 * Puts small sound files into a temporary folder and follows them along the loading path: from
 * file to PCM block, from there into an engine buffer, and on to the buffer manager's file ids and
 * the loader thread. Broken, oversized and missing files take the same path and must end in a
 * refusal or a bounded block. The asynchronous tests share a fixture that counts completion
 * notices under a mutex. They join the loader before they read what it wrote without a lock.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "SoundFixtures.h"
#include "engine/audio/AudioNotifications.h"
#include "engine/audio/SoundEngine.h"
#include "engine/audio/SoundLoading.h"

namespace engine::audio {
namespace {

using test::TempSoundDir;

TEST(SoundLoading, FormatsByFileKind) {
    TempSoundDir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
        int frames;
        int32_t expectedFormat;  // 0: refused
        int32_t expectedSize;
    };
    // A size is frames times channels times bytes per sample: 1000 stereo frames of 16 bits give
    // 4000 bytes. Wave files keep their 8 or 16 bits and are refused when deeper, in floating
    // point or with five channels. The extension is matched without regard to case, a name without
    // one is read as a wave file, and AIFF data under a .wav name is refused.
    const Case cases[] = {
        {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 1000, 0x1102, 2000},
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, 0x1101, 2000},
        {"STEREO16.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1000, 0x1103, 4000},
        {"noext", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1000, 0x1100, 1000},
        {"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 1000, 0, 0},
        {"five.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 5, 1000, 0, 0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1000, 0, 0},
        {"aiff-as.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 1000, 0, 0},
        // Every other kind is decoded to 16-bit samples.
        {"music.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1000, 0x1103, 4000},
        {"deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 1000, 0x1101, 2000},
        {"hit.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 1000, 0x1101, 2000},
        {"six.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 6, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.format, c.channels, 22050, c.frames);
        ASSERT_FALSE(path.empty()) << c.name;
        // The outputs start at -1, a value no case expects, so one that the loader leaves unset is
        // noticed.
        int32_t size = -1, format = -1, frequency = -1;
        PcmBlock block = loadOpenALAudioData(path, size, format, frequency);
        if (c.expectedFormat == 0) {
            EXPECT_EQ(block, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(format, c.expectedFormat) << c.name;
        EXPECT_EQ(size, c.expectedSize) << c.name;
        EXPECT_EQ(frequency, 22050) << c.name;
    }
}

TEST(SoundLoading, Mp3IsDecodedWhenLibsndfileCanWriteIt) {
    TempSoundDir dir;
    const std::string path =
        dir.write("music.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 4410);
    // An empty path means the file could not be written. MP3 encoding is an optional part of
    // libsndfile, so the test is skipped and does not fail.
    if (path.empty())
        GTEST_SKIP() << "this libsndfile cannot write MP3";
    int32_t size = 0, format = 0, frequency = 0;
    PcmBlock block = loadOpenALAudioData(path, size, format, frequency);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(format, 0x1103);
    EXPECT_EQ(frequency, 44100);
    // MP3 stores whole blocks of samples and encoders add padding, so the decoded length need not
    // be exactly 4410 frames.
    EXPECT_GT(size, 0);
}

// A header that claims far more data than the file holds must not size the allocation.
TEST(SoundLoading, HeaderSizesAreBoundedByTheFile) {
    TempSoundDir dir;
    const std::string path = dir.path("liar.wav");
    {
        // The stream closes at the end of this block, which flushes the bytes before the file's
        // size is taken.
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(0x7FFFFFF0);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 4);
        u16(4);
        u16(16);
        out.write("data", 4);
        // The header claims about 2 GB of samples, but 64 words of 4 bytes follow, so the whole
        // file is 300 bytes long.
        u32(0x7FFFFF00);
        for (int i = 0; i < 64; ++i)
            u32(0);
    }
    const auto fileSize = static_cast<int32_t>(std::filesystem::file_size(path));
    int32_t size = 0, format = 0, frequency = 0;
    PcmBlock block = loadOpenALAudioData(path, size, format, frequency);
    // Both outcomes are accepted: refusing the file, or returning a block no larger than the file.
    if (block) {
        EXPECT_LE(size, fileSize);
    }

    // Garbage and missing files are refused.
    std::ofstream(dir.path("junk.wav"), std::ios::binary) << "not a sound";
    EXPECT_EQ(loadOpenALAudioData(dir.path("junk.wav"), size, format, frequency), nullptr);
    EXPECT_EQ(loadOpenALAudioData(dir.path("junk.ogg"), size, format, frequency), nullptr);
    EXPECT_EQ(loadOpenALAudioData(dir.path("missing.wav"), size, format, frequency), nullptr);
}

TEST(SoundLoading, EngineLoadsFilesAndFailedLoadsMarkTheBuffer) {
    TempSoundDir dir;
    CDSoundEngine engine;
    const std::string ok = dir.write("one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100);
    EXPECT_TRUE(engine.loadBuffer(3, ok));
    EXPECT_FLOAT_EQ(engine.bufferDurationInSeconds(3), 1.0f);
    // A failed load leaves id 4 without a valid buffer, so a later play is refused and does not
    // start an empty source.
    EXPECT_FALSE(engine.loadBuffer(4, dir.path("missing.wav")));
    EXPECT_FALSE(engine.validateBufferId(4));
    EXPECT_EQ(engine.playSound(4, 0, 1.0f, 0.0f, 1.0f, false), kCDPlayRefused);
}

TEST(SoundLoading, RelativePathsResolveInTheResourceDirectory) {
    TempSoundDir dir;
    std::filesystem::create_directories(dir.path("sounds"));
    dir.write("sounds/click.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 10);
    CDUtilities::setResourceDirectory(dir.path(""));
    // An absolute path comes back unchanged, without having to lie in the resource directory.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/var/tmp/x.wav"), "/var/tmp/x.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/click.wav"), dir.path("sounds/click.wav"));
    // A relative path with no file behind it comes back as it was given, so the failure shows up
    // later, when the file is loaded.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/none.wav"), "sounds/none.wav");
    // The resource directory is static state shared by the whole process, so it is reset for the
    // tests that follow.
    CDUtilities::setResourceDirectory("");
}

TEST(BufferManager, IdsAreReusedLastFreedFirst) {
    TempSoundDir dir;
    CDSoundEngine engine;
    // The manager is given the engine's address, so the engine is declared first and destroyed
    // last.
    CDBufferManager manager(&engine);
    // e.wav is left out on purpose, to serve as the missing file below.
    for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav", "f.wav"})
        dir.write(n, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 100);
    EXPECT_EQ(manager.bufferForFile(dir.path("a.wav"), true), 0);
    EXPECT_EQ(manager.bufferForFile(dir.path("b.wav"), true), 1);
    EXPECT_EQ(manager.bufferForFile(dir.path("c.wav"), true), 2);
    EXPECT_EQ(manager.bufferForFile(dir.path("a.wav"), true), 0) << "loaded once";
    // With false the manager just looks the file up: d.wav is not loaded and takes no id, as its
    // later load into id 1 shows.
    EXPECT_EQ(manager.bufferForFile(dir.path("d.wav"), false), -1);
    // Releasing b.wav unloads its buffer and frees id 1, which the next new file gets in place of
    // the unused id 3.
    manager.releaseBufferForFile(dir.path("b.wav"));
    EXPECT_FALSE(engine.validateBufferId(1));
    EXPECT_EQ(manager.bufferForFile(dir.path("d.wav"), true), 1);
    EXPECT_EQ(manager.bufferForFile(dir.path("e.wav"), true), -1) << "missing file";
    EXPECT_EQ(manager.bufferForFile(dir.path("f.wav"), true), 3) << "the failed load's id is reused";
}

// Counts completion notices and records the progress seen at that moment. The observer captures
// this fixture, so it must be gone before the fixture is destroyed.
class AsyncLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        token_ = AudioNotifications::addObserver(kCDN_AsynchLoadComplete, [this] {
            std::lock_guard lock(mutex_);
            ++completions_;
            // Progress is read inside the observer to show that it has already reached 1 when the
            // notice goes out, not some time after.
            progressAtCompletion_ = engine_.asynchLoadProgress();
            cv_.notify_all();
        });
    }
    void TearDown() override {
        // The join comes first, so no notice can still be on its way when the observer is removed
        // and the mutex and counters are destroyed.
        engine_.waitForAsynchronousLoads();
        AudioNotifications::removeObserver(token_);
    }
    // Joins the loader thread (no waiting on playback or wall-clock time).
    int finish() {
        // The wait must happen without mutex_ held: the observer locks it during the load, and
        // joining with the lock taken would deadlock.
        engine_.waitForAsynchronousLoads();
        std::lock_guard lock(mutex_);
        return completions_;
    }
    TempSoundDir dir_;
    CDSoundEngine engine_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int completions_ = 0;
    float progressAtCompletion_ = -1.0f;
    int token_ = 0;
};

TEST_F(AsyncLoadTest, LoadsEveryRequestThenNotifiesAtExactlyOne) {
    std::vector<float> steps;  // written on the loader thread, read after the join
    engine_.setAsynchLoadStepObserver([&steps](float p) { steps.push_back(p); });
    std::vector<CDBufferLoadRequest> requests;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        requests.emplace_back(i, dir_.write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 100));
    }
    // A request that fails still counts as a step, so four requests move progress by 0.25 each.
    // These fractions are exact in binary, which allows plain comparison.
    requests.emplace_back(3, dir_.path("missing.wav"));
    engine_.loadBuffersAsynchronously(requests);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(progressAtCompletion_, 1.0f);
    EXPECT_EQ(engine_.asynchLoadProgress(), 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(engine_.validateBufferId(i)) << i;
    EXPECT_FALSE(engine_.validateBufferId(3));

    // With no requests there is no step to divide by, yet progress must end at 1 and observers
    // must hear of it.
    engine_.loadBuffersAsynchronously({});
    EXPECT_EQ(finish(), 2) << "an empty list notifies too";
    EXPECT_EQ(engine_.asynchLoadProgress(), 1.0f);
}

TEST_F(AsyncLoadTest, CompletionObserverMayWaitForLoadsWithoutDeadlock) {
    // This observer runs while the load is still finishing, so a real wait here would be a wait
    // for itself. The engine has to let the call return.
    const int token = AudioNotifications::addObserver(kCDN_AsynchLoadComplete,
                                                      [this] { engine_.waitForAsynchronousLoads(); });
    engine_.loadBuffersAsynchronously({});
    EXPECT_EQ(finish(), 1);
    AudioNotifications::removeObserver(token);
}

// The loader grows the buffer table while the main thread plays and queries; under the
// sanitizer an unlocked read of the table during a reallocation shows as a fault.
TEST_F(AsyncLoadTest, TableGrowthDuringPlaysIsSafe) {
    const std::string path = dir_.write("tick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 10);
    ASSERT_TRUE(engine_.loadBuffer(0, path));
    std::vector<CDBufferLoadRequest> requests;
    // The ids run 64, 69 and so on up to 399, which makes 68 requests and forces the table to grow
    // again and again while the loop below uses it.
    for (int id = 64; id < 400; id += 5)
        requests.emplace_back(id, path);
    engine_.loadBuffersAsynchronously(requests);
    for (;;) {
        engine_.playSound(0, 0, 1.0f, 0.0f, 0.0f, false);
        (void)engine_.bufferDurationInSeconds(0);
        (void)engine_.validateBufferId(300);
        // The lock lasts to the end of one pass, so the observer can get in between passes and
        // raise the count.
        std::lock_guard lock(mutex_);
        if (completions_ > 0)
            break;
    }
    EXPECT_EQ(finish(), 1);
    // Id 399 needs 400 slots, and 64 plus 21 blocks of 16 is exactly 400.
    EXPECT_EQ(engine_.bufferTotal(), 400);
    EXPECT_TRUE(engine_.validateBufferId(399));
}

}  // namespace
}  // namespace engine::audio
