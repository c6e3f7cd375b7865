// FileUtils: the engine's file layer. Turns names into full paths (search paths x resolution
// directories, a lookup dictionary, a cache of answers), reads whole files and zip entries, and
// writes files atomically (temporary file, every write and close checked, then rename).
// Abstract: the platform subclass (engine/platform) answers existence, the last lookup step,
// property lists and directories; the engine's start-up installs it once. Main thread, except
// that the instance may be first asked for from any thread and the full-path cache is locked,
// so the texture loader thread may look names up.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/Value.h"

namespace engine {

// Lets getContents fill different owners without a copy.
class ResizableBuffer {
  public:
    virtual ~ResizableBuffer() = default;
    virtual void resize(std::size_t size) = 0;
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
  public:
    explicit ResizableBufferAdapter(Data* buffer) : buffer_(buffer) {}
    // Exactly `size` bytes, keeping the existing ones; on allocation failure the buffer is unchanged.
    void resize(std::size_t size) override;
    void* buffer() const override { return buffer_->getBytes(); }

  private:
    Data* buffer_;
};

template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
  public:
    explicit ResizableBufferAdapter(std::string* buffer) : buffer_(buffer) {}
    // On allocation failure the text is emptied, so the reader sees no buffer and fails cleanly.
    void resize(std::size_t size) override;
    void* buffer() const override { return buffer_->empty() ? nullptr : &(*buffer_)[0]; }

  private:
    std::string* buffer_;
};

class FileUtils {
  public:
    enum class Status {
        OK = 0,
        NotExists = 1,  // also for an empty name
        OpenFailed = 2,
        ReadFailed = 3,  // size or read failed (or not a regular file)
    };

    using PlatformFactory = FileUtils* (*)();

    // The platform instance, made and initialised on first use; null when no platform factory
    // is installed or init fails (the next call tries again).
    static FileUtils* getInstance();
    static void destroyInstance();
    // Installed once at start-up by the platform layer (see engine/platform/FileUtilsApple.h).
    // setPlatformFactory replaces it (tests); installPlatformFactoryOnce keeps the first one and
    // answers whether this call installed it.
    static void setPlatformFactory(PlatformFactory factory);
    static bool installPlatformFactoryOnce(PlatformFactory factory);

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer);
    // A malloc'd block the caller frees, and its size; null and 0 for any status but OK.
    // The mode is ignored: files are always read as bytes.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry of a zip archive (case-sensitive name), malloc'd; null and 0 on any failure.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const;

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    // The platform writes property lists; the map is compacted (empty values dropped) on a copy.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // From the last "." of the whole path, lower-cased, dot included; empty without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool createDirectory(const std::string& dirPath);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Joins directory and names without adding a separator.
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // Absolute path: its size or -1. Other names: 0 when not found, else the size or -1.
    virtual long getFileSize(const std::string& filepath);

    virtual bool init();

    // Writes the bytes to a temporary file beside fullPath and renames it over fullPath; every
    // write, the flush and the close are checked. On failure the old file is left as it was.
    static bool writeFileAtomically(const std::string& fullPath, const void* bytes, std::size_t size);

  protected:
    FileUtils();

    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const = 0;
    virtual void compactValueMap(ValueMap& dict);
    virtual void compactValueVector(ValueVector& vec);

    ValueMap filenameLookupDict_;
    std::vector<std::string> searchResolutionsOrderArray_;
    std::vector<std::string> searchPathArray_;
    std::string defaultResRootPath_;
    // The full-path cache, reached only through these (they hold cacheMutex_).
    std::optional<std::string> cachedPath(const std::string& name) const;
    void rememberPath(const std::string& name, const std::string& fullPath) const;
    void forgetPaths() const;
    std::string writablePath_;

  private:
    mutable std::mutex cacheMutex_;
    mutable std::unordered_map<std::string, std::string> pathCache_;
};

// The process-wide Mersenne Twister used by the engine's random functions, seeded once from
// /dev/urandom; safe under concurrent first use.
std::mt19937& getRandomEngine();

}  // namespace engine
