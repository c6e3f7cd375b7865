// Sound-file loading: WAV files are taken as they are (8 or 16 bits, at most 2 channels,
// little-endian); every other file is decoded to 16-bit interleaved PCM by libsndfile.
// CDBufferManager maps file paths to sound ids (main thread only); CDUtilities resolves
// relative paths against the application's resource directory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class CDSoundEngine;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PcmBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// The PCM block of a sound file with its OpenAL format and frequency, or null.
PcmBlock loadOpenALAudioData(const std::string& path, int32_t& size, int32_t& format, int32_t& frequency);
PcmBlock loadPcmWithAudioFile(const std::string& path, int32_t& size, int32_t& format, int32_t& frequency);
PcmBlock loadPcmWithExtAudioFile(const std::string& path, int32_t& size, int32_t& format, int32_t& frequency);

class CDUtilities {
  public:
    // Absolute paths unchanged; otherwise the file in the resource directory when it exists,
    // else the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
    static void setResourceDirectory(const std::string& directory);
};

class CDBufferManager {
  public:
    explicit CDBufferManager(CDSoundEngine* engine);  // the engine is not owned
    // The file's sound id (loaded once per path text), or -1.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

  private:
    std::map<std::string, int> loadedBuffers_;
    std::vector<int> freedBuffers_;  // reused last-freed first
    CDSoundEngine* soundEngine_;
    int nextBufferId_ = 0;
};

}  // namespace engine::audio
