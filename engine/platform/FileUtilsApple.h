// FileUtilsApple: the platform half of the engine's file utilities, on Linux. The "bundle" is
// the resources folder (setBundlePath at start-up, else $VELMORA_BUNDLE_DIR); relative lookups
// never leave it. The writable path is <data folder>/Documents/ ($VELMORA_DATA_DIR, else the XDG
// data home). Property lists are read (XML or binary) and written (XML, atomically) here.
// Call install() once at start-up so FileUtils::getInstance makes this class.
#pragma once

#include <memory>
#include <string>

#include "engine/core/FileUtils.h"

namespace engine {

class FileUtilsApple : public FileUtils {
  public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    // Makes FileUtils::getInstance create this class. Called once by the engine's start-up;
    // safe to call again from any thread (the first installation holds).
    static void install();
    // The resources folder used by instances made afterwards; empty means $VELMORA_BUNDLE_DIR.
    static void setBundlePath(const std::string& path);
    // The data folder that holds Documents/; empty means $VELMORA_DATA_DIR or the XDG data home.
    static void setDataPath(const std::string& path);

    const std::string& getBundlePath() const;

    std::string getWritablePath() const override;
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) override;
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    bool createDirectory(const std::string& dirPath) override;
    // Depth-first, never following symbolic links (a link is removed, not its target).
    bool removeDirectory(const std::string& dirPath) override;

  protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
    void compactValueMap(ValueMap& dict) override;
    void compactValueVector(ValueVector& vec) override;

  private:
    // The bundle path of `directory + filename`, or empty when it is missing or would lie
    // outside the bundle.
    std::string bundleResourcePath(const std::string& directory, const std::string& filename) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
