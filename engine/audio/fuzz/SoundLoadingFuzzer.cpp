// The engine's sound loading: a file of any bytes is read both ways the engine reads sounds, as a
// ".wav" taken as it stands and as another extension decoded to 16-bit samples. Either answers a
// block within the file's means or nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/audio/SoundLoading.h"

namespace {

// A folder of its own, removed at exit (each input's files are removed as they are read).
std::string folder() {
    static const struct Folder {
        std::string path;
        Folder() {
            char tmpl[] = "/tmp/velmora-fuzz-sound-XXXXXX";
            if (const char* made = mkdtemp(tmpl))
                path = made;
        }
        ~Folder() {
            if (!path.empty())
                rmdir(path.c_str());
        }
    } dir;
    return dir.path.empty() ? "/tmp" : dir.path;
}

void load(const std::string& path, const uint8_t* data, size_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int32_t bytes = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    engine::audio::PcmBlock block = engine::audio::loadOpenALAudioData(path, bytes, format, frequency);
    if (block && bytes > 0)
        (void)block.get()[bytes - 1];
    unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load(folder() + "/sound.wav", data, size);
    load(folder() + "/sound.caf", data, size);
    return 0;
}
