/*
 * Resolves resource names against a bundle folder, picks a writable folder, creates and removes
 * directories, and reads and writes property lists as value maps and vectors. The bundle folder is
 * fixed when an object is constructed, so the process-wide path setting must be made before that;
 * the data folder setting is looked up again on calls that find no writable path stored. Relative
 * lookups end in one function that normalises the name and keeps it inside the bundle, while
 * absolute paths go straight to the file system. Loading parses bytes into one root value and
 * checks its type; saving serialises to XML text first, so a value that cannot be serialised never
 * reaches the file.
 */
#include "engine/platform/FileUtilsApple.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/platform/PropertyList.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Function-local statics are built on first use, so a setter may run during another file's static
// initialisation.
std::string& bundlePathSetting() {
    static std::string path;
    return path;
}

std::string& dataPathSetting() {
    static std::string path;
    return path;
}

// An unset variable and one set to nothing both give an empty string, so callers fall through to
// their next choice; the null check matters because a std::string must not be built from a null
// pointer.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Stops at one character so that the root survives: "/data//" becomes "/data", but "/" stays "/".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Folders count as well as files. stat follows links, so a link whose target is gone counts as
// missing, as does a path that cannot be examined.
bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

FileUtils* makeFileUtilsApple() {
    return new FileUtilsApple();
}

// Callback for the nftw walk in removeDirectory. std::remove deletes a folder only when it is
// empty, so the walk must deliver children before their parent.
int removeEntry(const char* path, const struct stat* /*info*/, int /*flag*/, struct FTW* /*ftw*/) {
    if (std::remove(path) != 0) {
        engineLog("Fail to remove: %s ", path);
        return 1;  // ends the walk
    }
    return 0;
}

bool readList(const unsigned char* bytes, std::size_t size, Value* out) {
    return readPropertyList(bytes, size, out);
}

}  // namespace

struct FileUtilsApple::Impl {
    std::string bundlePath;  // no trailing slash; empty when no bundle is known
};

// An explicitly set path wins over the environment variable. The result is copied into this
// object, so a later setBundlePath affects only objects constructed afterwards.
FileUtilsApple::FileUtilsApple() : impl_(std::make_unique<Impl>()) {
    std::string bundle =
        bundlePathSetting().empty() ? environment("VELMORA_BUNDLE_DIR") : bundlePathSetting();
    impl_->bundlePath = withoutTrailingSlashes(std::move(bundle));
}

// Defined here, where Impl is a complete type, because destroying impl_ needs its full definition.
FileUtilsApple::~FileUtilsApple() = default;

void FileUtilsApple::install() {
    // Once per process: a second start-up (or a second caller) keeps what is installed.
    FileUtils::installPlatformFactoryOnce(&makeFileUtilsApple);
}

void FileUtilsApple::setBundlePath(const std::string& path) {
    bundlePathSetting() = path;
}

void FileUtilsApple::setDataPath(const std::string& path) {
    dataPathSetting() = path;
}

const std::string& FileUtilsApple::getBundlePath() const {
    return impl_->bundlePath;
}

// The stored path wins; otherwise the order is the data path setting, VELMORA_DATA_DIR,
// XDG_DATA_HOME, HOME, then /tmp. With only HOME=/home/u set, the answer is
// "/home/u/.local/share/velmora/Documents/". The result of this fallback is not stored, so each
// such call works it out again.
std::string FileUtilsApple::getWritablePath() const {
    if (!writablePath_.empty()) {
        return writablePath_;
    }
    std::string data = dataPathSetting();
    if (data.empty()) {
        data = environment("VELMORA_DATA_DIR");
    }
    if (data.empty()) {
        const std::string xdg = environment("XDG_DATA_HOME");
        const std::string home = environment("HOME");
        if (!xdg.empty()) {
            data = xdg + "/velmora";
        } else if (!home.empty()) {
            data = home + "/.local/share/velmora";
        } else {
            data = "/tmp/velmora";
        }
    }
    const std::string documents = withoutTrailingSlashes(data) + "/Documents";
    // The phone's Documents folder always exists; make ours too so the first write succeeds.
    std::error_code ignored;
    // A failure here is not reported: the path is returned all the same, and the caller's first
    // write is what fails.
    fs::create_directories(documents, ignored);
    return documents + "/";
}

// ---- Lookup ----

std::string FileUtilsApple::bundleResourcePath(const std::string& directory,
                                               const std::string& filename) const {
    if (impl_->bundlePath.empty() || filename.empty()) {
        return {};
    }
    // Resolve "." and ".." lexically; whatever climbs above the bundle's top is refused.
    const fs::path relative = fs::path(directory + filename).lexically_normal();
    // "ui/" with "../a.png" normalises to "a.png" and passes; "ui/" with "../../a.png" becomes
    // "../a.png" and is refused. After normalising, any ".." that remains is at the front, so
    // testing the first component is enough.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || relative == ".") {
        return {};
    }
    std::string full = impl_->bundlePath + "/" + relative.string();
    if (!full.empty() && full.back() == '/') {
        full.pop_back();  // "dir/" normalises with a trailing slash; answer the entry itself
    }
    return exists(full) ? full : std::string();
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) {
        return false;
    }
    if (filePath[0] == '/') {
        return exists(filePath);
    }
    // The directory part keeps its slash because the two parts are simply concatenated later:
    // "ui/a.png" splits into "ui/" and "a.png". A relative name ending in a slash leaves an empty
    // file name and is reported as not existing.
    const std::size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) {
        return !bundleResourcePath("", filePath).empty();
    }
    return !bundleResourcePath(filePath.substr(0, slash + 1), filePath.substr(slash + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    // No separator is inserted, so directory must already end in a slash: "/a" with "b" would look
    // for "/ab".
    if (!directory.empty() && directory[0] == '/') {
        const std::string full = directory + filename;
        return exists(full) ? full : std::string();
    }
    return bundleResourcePath(directory, filename);
}

// ---- Directories ----

bool FileUtilsApple::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    std::error_code error;
    fs::create_directories(dirPath, error);
    // create_directories returns whether it made something new, not whether the folder is there,
    // so success is judged by the error code and a fresh check.
    return !error && isDirectoryExistInternal(dirPath);
}

// False also when the path does not exist. A failed removal stops the walk, and whatever was
// deleted before it stays deleted.
bool FileUtilsApple::removeDirectory(const std::string& dirPath) {
    if (dirPath.empty()) {
        return false;
    }
    // FTW_PHYS: report links as links and never descend through them; FTW_DEPTH: children first.
    return nftw(dirPath.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// ---- Property lists ----

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    const Data data = getDataFromFile(filename);
    if (data.isNull()) {
        return {};
    }
    // getValueMapFromData takes the size as an int, so a larger one must be turned away before the
    // cast below.
    if (data.getSize() > INT32_MAX) {
        engineLog("FileUtils: property list too large: %s", printableName(filename).c_str());
        return {};
    }
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    if (filedata == nullptr || filesize <= 0) {
        return {};
    }
    Value root;
    if (!readList(reinterpret_cast<const unsigned char*>(filedata), static_cast<std::size_t>(filesize),
                  &root)) {
        return {};
    }
    if (root.getType() != Value::Type::MAP) {
        engineLog("FileUtils: property list root is not a dictionary");
        return {};
    }
    // root is local, so its map can be moved out instead of copied.
    return std::move(root.asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return {};
    }
    const Data data = getDataFromFile(fullPath);
    if (data.isNull()) {
        return {};
    }
    Value root;
    if (!readList(data.getBytes(), static_cast<std::size_t>(data.getSize()), &root)) {
        return {};
    }
    if (root.getType() != Value::Type::VECTOR) {
        engineLog("FileUtils: property list root is not an array: %s", printableName(filename).c_str());
        return {};
    }
    return std::move(root.asValueVector());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

// Compaction edits in place and dict is the caller's, so it works on a copy.
bool FileUtilsApple::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    ValueMap compacted = dict;
    compactValueMap(compacted);
    std::string text;
    if (!writePropertyListXml(Value(std::move(compacted)), &text)) {
        engineLog("FileUtils: value has no property-list form: %s", fullPath.c_str());
        return false;
    }
    return writeStringToFile(text, fullPath);
}

bool FileUtilsApple::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    std::string text;
    if (!writePropertyListXml(Value(vecData), &text)) {
        engineLog("FileUtils: value has no property-list form: %s", fullPath.c_str());
        return false;
    }
    return writeStringToFile(text, fullPath);
}

// Removes null entries at every depth but keeps containers that end up empty: {a: null, b: {c:
// null}} becomes {b: {}}.
void FileUtilsApple::compactValueMap(ValueMap& dict) {
    for (auto it = dict.begin(); it != dict.end();) {
        Value& value = it->second;
        if (value.isNull()) {
            // erase already returns the following entry, so the increment at the bottom must be
            // skipped.
            it = dict.erase(it);
            continue;
        }
        if (value.getType() == Value::Type::MAP) {
            compactValueMap(value.asValueMap());
        } else if (value.getType() == Value::Type::VECTOR) {
            compactValueVector(value.asValueVector());
        }
        ++it;
    }
}

// Later elements move up when a null goes, so indexes can change: [1, null, {x: null}] becomes [1,
// {}].
void FileUtilsApple::compactValueVector(ValueVector& vec) {
    std::erase_if(vec, [](const Value& value) { return value.isNull(); });
    for (Value& value : vec) {
        if (value.getType() == Value::Type::MAP) {
            compactValueMap(value.asValueMap());
        } else if (value.getType() == Value::Type::VECTOR) {
            compactValueVector(value.asValueVector());
        }
    }
}

}  // namespace engine
