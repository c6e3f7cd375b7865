// Sound files written with libsndfile into a temporary folder for the audio tests.
#pragma once

#include <filesystem>
#include <string>

namespace engine::audio::test {

class TempSoundDir {
  public:
    TempSoundDir();
    ~TempSoundDir();
    TempSoundDir(const TempSoundDir&) = delete;
    TempSoundDir& operator=(const TempSoundDir&) = delete;
    // Writes `frames` frames of a quiet ramp; answers the path, or "" when libsndfile cannot
    // write that format.
    std::string write(const std::string& name, int format, int channels, int rate, int frames) const;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
};

}  // namespace engine::audio::test
