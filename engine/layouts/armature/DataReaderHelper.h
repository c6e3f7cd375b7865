// Reads armature data files (XML, JSON, or binary ".csb") into the data model and registers what
// they hold with ArmatureDataManager under the file's path. Each path is read once until it is
// forgotten again. Synchronous, main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace authoring {

struct DataInfo {
    float contentScale = 1.0f;
    std::string filename;      // registrations use it as the configuration file path
    std::string baseFilePath;  // up to and including the last "/", or ""
    float toolVersion = 0.0f;  // XML only: the root's "version"
    float dataVersion = 0.1f;  // JSON and binary: the last armature's "version"
};

class DataReaderHelper : public engine::Ref {
  public:
    static DataReaderHelper* getInstance();
    static void purge();  // tests only: forgets every loaded path

    // Loads one file unless it was loaded before. False, with a log line, when it cannot be
    // read; such a path is not remembered, so a later call tries again.
    bool addDataFromFile(const std::string& filePath);
    void removeLoadedFile(const std::string& filePath);
    bool isLoaded(const std::string& filePath) const;
    std::string readFileContent(const std::string& fullPath, bool binary);

    static void addDataFromXml(const std::string& text, DataInfo& info);
    static void addDataFromJson(const std::string& text, DataInfo& info);
    static void addDataFromBinary(const uint8_t* bytes, size_t size, DataInfo& info);

  private:
    DataReaderHelper() = default;
    std::mutex fileMutex_;
    std::vector<std::string> loadedFiles_;
};

}  // namespace authoring
