/*
 * Gives each test object its own temporary folder, fills it with generated 16-bit sample files
 * through libsndfile, and deletes the folder with everything in it when the object goes.
 */
#include "SoundFixtures.h"

#include <sndfile.h>

#include <unistd.h>
#include <atomic>
#include <vector>

namespace engine::audio::test {

TempSoundDir::TempSoundDir() {
    // The process id keeps test processes running side by side apart, and the counter keeps
    // objects within one process apart.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
}

TempSoundDir::~TempSoundDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string TempSoundDir::write(const std::string& name, int format, int channels, int rate,
                                int frames) const {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    const std::string p = path(name);
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    if (!f)
        return "";
    std::vector<short> samples(static_cast<size_t>(frames) * channels);
    // Values climb from 0 to 63 * 64 = 4032, then start over.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i % 64) * 64);
    sf_writef_short(f, samples.data(), frames);
    sf_close(f);
    return p;
}

}  // namespace engine::audio::test
