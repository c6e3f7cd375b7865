/*
 * Turns resource names into full paths, reads whole files and zip entries into memory, and writes
 * files through a temporary that is renamed into place. One shared instance is built on first
 * request by a factory that has to be installed beforehand. Relative names go through
 * fullPathForFilename, which consults the path cache, then the lookup dictionary, then the search
 * paths combined with the resolution directories. The string, Data and raw byte readers all rest
 * on getContents, which makes that lookup itself. Cached paths depend on the dictionary and both
 * search lists, so the setters that replace one of these empty the cache first.
 */
#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/ZipUtils.h"

namespace engine {

namespace {

// Both pointers are read and written under instanceMutex().
FileUtils* sharedFileUtils = nullptr;
FileUtils::PlatformFactory platformFactory = nullptr;
// Whether a failed lookup should be reported; consulted, but lookups stay silent.
bool popupNotify = true;

// A function-local static is built on first call, so the lock is usable even from another file's
// static initialisers.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// False for an empty string, so callers that append a missing slash test for empty first;
// otherwise "" would turn into "/", the file system root.
bool endsWithSlash(const std::string& s) {
    return !s.empty() && s.back() == '/';
}

}  // namespace

// Takes the block out of the Data, reallocates it and hands it back, so existing bytes survive up
// to the smaller of the two sizes.
void ResizableBufferAdapter<Data>::resize(std::size_t size) {
    if (size == 0) {
        buffer_->clear();
        return;
    }
    if (static_cast<std::size_t>(buffer_->getSize()) == size) {
        return;
    }
    int64_t oldSize = 0;
    unsigned char* old = buffer_->takeBuffer(&oldSize);
    auto* grown = static_cast<unsigned char*>(std::realloc(old, size));
    if (grown == nullptr) {
        // A failed realloc leaves the old block allocated, so it goes back with its old size
        // instead of leaking.
        buffer_->fastSet(old, oldSize);
        return;
    }
    buffer_->fastSet(grown, static_cast<int64_t>(size));
}

// A string that cannot grow ends up empty with its storage released; the exception does not reach
// the caller.
void ResizableBufferAdapter<std::string>::resize(std::size_t size) {
    try {
        buffer_->resize(size);
    } catch (const std::exception&) {
        buffer_->clear();
        buffer_->shrink_to_fit();
    }
}

FileUtils* FileUtils::getInstance() {
    // A first use may come from any thread (the texture loader's included): made under a lock.
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (sharedFileUtils == nullptr) {
        if (platformFactory == nullptr) {
            // Asked before the engine's start-up installed its platform: no instance yet, and
            // the caller checks for that (said once, not on every lookup).
            static bool told = false;
            if (!told)
                engineLog("FileUtils: no platform file utilities installed yet");
            told = true;
            return nullptr;
        }
        // The factory and init() run with the instance lock held. The mutex is not recursive, so
        // neither may call getInstance() or the factory setters, or the thread would deadlock.
        FileUtils* instance = platformFactory();
        if (instance != nullptr && !instance->init()) {
            delete instance;
            instance = nullptr;
        }
        // After a failed init() this stores null, so the next call runs the factory again.
        sharedFileUtils = instance;
    }
    return sharedFileUtils;
}

// Pointers handed out earlier dangle after this. The factory stays installed, so a later
// getInstance() builds a fresh instance with default search lists.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    delete sharedFileUtils;
    sharedFileUtils = nullptr;
}

// Affects only the next creation; an instance that already exists is kept.
void FileUtils::setPlatformFactory(PlatformFactory factory) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    platformFactory = factory;
}

// The first caller wins. Test and assignment share one lock, so two threads cannot both be told
// that they installed their factory.
bool FileUtils::installPlatformFactoryOnce(PlatformFactory factory) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (platformFactory != nullptr)
        return false;
    platformFactory = factory;
    return true;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Seeds both lists with one entry, since the lookup loops try nothing when either list is empty.
// The root is copied as it stands now; changing defaultResRootPath_ later does not alter this
// entry.
bool FileUtils::init() {
    searchPathArray_.push_back(defaultResRootPath_);
    searchResolutionsOrderArray_.emplace_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    forgetPaths();
}

// The cache is the one piece of state the texture loader thread may reach through a lookup, so
// every read and write of it holds the cache lock (never held while the file system is asked).
std::optional<std::string> FileUtils::cachedPath(const std::string& name) const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto found = pathCache_.find(name);
    if (found == pathCache_.end())
        return std::nullopt;
    // Returned as a copy, so the result stays usable after another thread clears the map.
    return found->second;
}

void FileUtils::rememberPath(const std::string& name, const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // emplace keeps an existing entry: if two threads resolve the same name at once, the first
    // stored path stays.
    pathCache_.emplace(name, fullPath);
}

void FileUtils::forgetPaths() const {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    pathCache_.clear();
}

// ---- Reading ----

FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) {
    if (filename.empty() || buffer == nullptr) {
        return Status::NotExists;
    }
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return Status::NotExists;
    }
    FILE* fp = std::fopen(getSuitableFOpen(fullPath).c_str(), "rb");
    if (fp == nullptr) {
        return Status::OpenFailed;
    }
    struct stat info {};
    // Asks the open handle rather than the path, so the size belongs to the file actually opened
    // even if the name is replaced meanwhile. Opening a directory for reading can succeed, hence
    // the regular-file test.
    if (fstat(fileno(fp), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(fp);
        return Status::ReadFailed;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    buffer->resize(size);
    // An empty file needs no block, so a null buffer counts as a failure only when there are bytes
    // to read.
    if (size > 0 && buffer->buffer() == nullptr) {
        std::fclose(fp);
        return Status::ReadFailed;
    }
    const std::size_t got = size == 0 ? 0 : std::fread(buffer->buffer(), 1, size, fp);
    std::fclose(fp);
    // The file gave fewer bytes than fstat announced, for example 60 of 100: the buffer is cut to
    // the 60 that arrived, and the status still tells the caller that the read failed.
    if (got < size) {
        buffer->resize(got);
        return Status::ReadFailed;
    }
    return Status::OK;
}

// Any failure gives an empty string, which looks the same as an empty file; call getContents
// directly when the difference matters.
std::string FileUtils::getStringFromFile(const std::string& filename) {
    std::string text;
    ResizableBufferAdapter<std::string> adapter(&text);
    if (getContents(filename, &adapter) != Status::OK) {
        return {};
    }
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    if (getContents(filename, &adapter) != Status::OK) {
        return Data::Null;
    }
    return data;
}

// The returned block was allocated with realloc and is taken out of the local Data, so the caller
// owns it and must release it with std::free. The size is zeroed first, so a failure reports 0
// along with null.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, ssize_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    if (getContents(filename, &adapter) != Status::OK) {
        return nullptr;
    }
    int64_t length = 0;
    unsigned char* bytes = data.takeBuffer(&length);
    if (size != nullptr) {
        *size = static_cast<ssize_t>(length);
    }
    return bytes;
}

// The archive path is opened as given, without the search-path lookup. On success the caller owns
// the block and frees it with std::free; on failure the result is null and the size 0.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    if (zipFilePath.empty()) {
        return nullptr;
    }
    unzFile archive = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (archive == nullptr) {
        return nullptr;
    }
    unsigned char* result = nullptr;
    // Runs once; the loop exists so that every failure can break out to the single unzClose below.
    do {
        // The 1 asks minizip for a case-sensitive name comparison.
        if (unzLocateFile(archive, filename.c_str(), 1) != UNZ_OK) {
            break;
        }
        char entryName[260];
        unz_file_info entryInfo{};
        if (unzGetCurrentFileInfo(archive, &entryInfo, entryName, sizeof(entryName), nullptr, 0, nullptr,
                                  0) != UNZ_OK) {
            break;
        }
        // The announced size is outside input: cap it like any inflation, and refuse empty entries
        // (the caller could not tell them from a failure).
        const uLong announced = entryInfo.uncompressed_size;
        if (announced == 0 || announced > ZipUtils::kDefaultInflateLimit) {
            break;
        }
        if (unzOpenCurrentFile(archive) != UNZ_OK) {
            break;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(announced));
        if (block == nullptr) {
            unzCloseCurrentFile(archive);
            break;
        }
        const int got = unzReadCurrentFile(archive, block, static_cast<unsigned>(announced));
        // Closing checks the CRC once the whole entry was read.
        const int closed = unzCloseCurrentFile(archive);
        // A negative count is an error code and has to be tested before the cast, which would turn
        // it into a huge unsigned value. A short read or a failed close also discards the block,
        // so partial contents are not returned.
        if (got < 0 || static_cast<uLong>(got) != announced || closed != UNZ_OK) {
            std::free(block);
            break;
        }
        result = block;
        if (size != nullptr) {
            *size = static_cast<ssize_t>(announced);
        }
    } while (false);
    unzClose(archive);
    return result;
}

// ---- Lookup ----

std::string FileUtils::getNewFilename(const std::string& filename) const {
    // One substitution only: the replacement name is not looked up again.
    auto it = filenameLookupDict_.find(filename);
    if (it == filenameLookupDict_.end()) {
        return filename;
    }
    return it->second.asString();
}

// The resolution directory goes between the file's own directory and its name: "ui/button.png"
// with "hd/" and "/res/" asks for "button.png" in "/res/ui/hd/". The parts are joined without
// separators, so search paths and resolution directories must already end in a slash.
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string filePath;
    const std::size_t slash = filename.rfind('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    const std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

// Absolute paths come back unchanged and without an existence check, so a non-empty result does
// not prove that such a file exists.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return {};
    }
    if (isAbsolutePath(filename)) {
        return filename;
    }
    // Keyed by the name as the caller gave it, before the dictionary replaces it. A hit is
    // returned without asking the disk again.
    if (auto cached = cachedPath(filename)) {
        return *cached;
    }
    const std::string newFilename = getNewFilename(filename);
    // Search paths form the outer loop, so an earlier path wins with any resolution. With paths
    // "/a/", "/b/" and resolutions "hd/", "" the order is /a/hd/, /a/, /b/hd/, /b/.
    for (const auto& searchPath : searchPathArray_) {
        for (const auto& resolution : searchResolutionsOrderArray_) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                rememberPath(filename, fullPath);
                return fullPath;
            }
        }
    }
    // Failures are not cached; the report flag asks for no output here.
    (void)isPopupNotify();
    return {};
}

// Puts the file beside relativeFile: "a.png" with "fonts/a.fnt" gives "fonts/a.png", and a
// relativeFile without a slash adds no directory. Nothing checks that the result exists.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    const std::size_t slash = relativeFile.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found through the old dictionary and could hide the new replacements.
    forgetPaths();
    if (&filenameLookupDict != &filenameLookupDict_) {
        filenameLookupDict_ = filenameLookupDict;
    }
}

// A missing file, missing metadata or an unknown version leaves the current dictionary in place.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) {
        return;  // only version 1 of the dictionary format is understood
    }
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        // Here the format was recognised but carries no name map, so the current dictionary is
        // emptied rather than kept.
        setFilenameLookupDictionary(ValueMap());
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// Adds missing slashes and makes sure an empty entry exists, so that files outside any resolution
// directory are still found: {"hd"} becomes {"hd/", ""}. An empty entry supplied by the caller
// keeps its position.
void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    forgetPaths();
    searchResolutionsOrderArray_.clear();
    bool sawEmpty = false;
    for (std::string directory : searchResolutionsOrder) {
        if (directory.empty()) {
            sawEmpty = true;
        } else if (!endsWithSlash(directory)) {
            directory += '/';
        }
        searchResolutionsOrderArray_.push_back(std::move(directory));
    }
    if (!sawEmpty) {
        searchResolutionsOrderArray_.emplace_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string directory = order;
    // An empty order stands for the plain directory and stays empty.
    if (!directory.empty() && !endsWithSlash(directory)) {
        directory += '/';
    }
    if (front) {
        searchResolutionsOrderArray_.insert(searchResolutionsOrderArray_.begin(), std::move(directory));
    } else {
        searchResolutionsOrderArray_.push_back(std::move(directory));
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return searchResolutionsOrderArray_;
}

// Relative paths are placed under the default root, and the root itself is appended unless already
// listed. With root "/app/res/", {"mods", "/data"} becomes "/app/res/mods/", "/data/",
// "/app/res/". An empty entry expands to the root, which is how a caller chooses the root's
// position.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    forgetPaths();
    searchPathArray_.clear();
    bool sawDefaultRoot = false;
    for (const auto& path : searchPaths) {
        std::string prefixed = isAbsolutePath(path) ? path : defaultResRootPath_ + path;
        if (!prefixed.empty() && !endsWithSlash(prefixed)) {
            prefixed += '/';
        }
        // Compared after the slash is added, so a non-empty root must itself end in a slash to be
        // recognised.
        if (prefixed == defaultResRootPath_) {
            sawDefaultRoot = true;
        }
        searchPathArray_.push_back(std::move(prefixed));
    }
    if (!sawDefaultRoot) {
        searchPathArray_.push_back(defaultResRootPath_);
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string prefixed = isAbsolutePath(path) ? path : defaultResRootPath_ + path;
    if (!prefixed.empty() && !endsWithSlash(prefixed)) {
        prefixed += '/';
    }
    if (front) {
        searchPathArray_.insert(searchPathArray_.begin(), std::move(prefixed));
    } else {
        searchPathArray_.push_back(std::move(prefixed));
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return searchPathArray_;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    writablePath_ = writablePath;
}

// The flag is global to the process, not part of the instance.
void FileUtils::setPopupNotify(bool notify) {
    popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return popupNotify;
}

// ---- Property lists: the platform reads and writes them ----

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) {
    // loadFilenameLookupDictionaryFromFile treats an empty map as nothing to load and keeps its
    // current dictionary.
    return {};
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) {
    return {};
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) {
    return {};
}

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) {
    // False tells the caller that nothing was written.
    return false;
}

bool FileUtils::writeValueMapToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) {
    return false;
}

bool FileUtils::writeValueVectorToFile(const ValueVector& /*vecData*/, const std::string& /*fullPath*/) {
    return false;
}

void FileUtils::compactValueMap(ValueMap& /*dict*/) {}

void FileUtils::compactValueVector(ValueVector& /*vec*/) {}

// ---- Writing ----

bool FileUtils::writeFileAtomically(const std::string& fullPath, const void* bytes, std::size_t size) {
    // Null bytes are accepted only with size 0, which writes an empty file.
    if (fullPath.empty() || (bytes == nullptr && size != 0)) {
        return false;
    }
    // Keep the permissions of a file we replace; new files get the usual rw-r--r--.
    mode_t mode = 0644;
    struct stat existing {};
    if (stat(fullPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            engineLog("FileUtils: not a regular file: %s", fullPath.c_str());
            return false;
        }
        // Drops the file-type bits and keeps the permissions together with the setuid, setgid and
        // sticky bits.
        mode = existing.st_mode & 07777;
    }
    // Placed in the target's own directory because rename cannot move a file across file systems.
    // mkstemp overwrites the XXXXXX in this string, so the same string later names the file for
    // rename and unlink.
    std::string temporary = fullPath + ".tmpXXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        engineLog("FileUtils: cannot create a temporary file for %s: %s", fullPath.c_str(),
                  std::strerror(errno));
        return false;
    }
    // The first failure's errno is kept for the log line; later steps only clean up.
    int failure = fchmod(fd, mode) == 0 ? 0 : errno;
    const auto* cursor = static_cast<const unsigned char*>(bytes);
    std::size_t left = size;
    // write may accept only part of the data: of 10000 bytes it might take 4096, and the next pass
    // continues at that offset with 5904 left. An EINTR error moves nothing, so the same range is
    // tried again; any other error sets failure, which ends the loop.
    while (failure == 0 && left > 0) {
        const ssize_t written = ::write(fd, cursor, left);
        if (written < 0) {
            if (errno != EINTR) {
                failure = errno;
            }
            continue;
        }
        if (written == 0) {
            failure = EIO;  // no progress: never spin
            break;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    // Flushed before the rename, so that the target name is not switched to contents still waiting
    // to reach the disk.
    if (failure == 0 && fsync(fd) != 0) {
        failure = errno;
    }
    // The descriptor is closed on every path, and close can itself report a delayed write error.
    // An earlier failure keeps its own code.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    // rename replaces the target in one step: another process opening the name gets either the old
    // file or the complete new one. A failure up to here leaves the old file as it was.
    if (failure == 0 && std::rename(temporary.c_str(), fullPath.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        engineLog("FileUtils: failed to write %s: %s", fullPath.c_str(), std::strerror(failure));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The path is used as given; search paths play no part in writing.
bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    return writeFileAtomically(getSuitableFOpen(fullPath), data.getBytes(),
                               static_cast<std::size_t>(data.getSize()));
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    return writeFileAtomically(getSuitableFOpen(fullPath), dataStr.data(), dataStr.size());
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const {
    return filenameUtf8;
}

// ---- Questions and file operations ----

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isFileExist(const std::string& filename) const {
    // Needs its own check on disk, since fullPathForFilename would return an absolute path whether
    // or not it exists.
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !fullPathForFilename(filename).empty();
}

// The dot is part of the result and letters are lowered: "Photo.PNG" gives ".png". A name without
// a dot gives an empty string.
std::string FileUtils::getFileExtension(const std::string& filePath) const {
    const std::size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = filePath.substr(dot);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// stat follows symbolic links, so a link to a directory counts as one.
bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info {};
    return !dirPath.empty() && stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    // Unlike a file lookup, a cached directory is checked on disk again before the answer is
    // given.
    if (auto cached = cachedPath(dirPath)) {
        return isDirectoryExistInternal(*cached);
    }
    for (const auto& searchPath : searchPathArray_) {
        for (const auto& resolution : searchResolutionsOrderArray_) {
            // An absolute candidate comes back unchanged, so the directory test on the next line
            // is what decides.
            const std::string candidate = fullPathForFilename(searchPath + dirPath + resolution);
            if (isDirectoryExistInternal(candidate)) {
                // Directories share the cache with files, so fullPathForFilename(dirPath) returns
                // this directory from now on.
                rememberPath(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    // Create every missing prefix; "already exists" is not a failure.
    std::size_t start = 0;
    // Each pass makes the path up to the next separator. "/data/save/" yields "" (skipped),
    // "/data", "/data/save" and finally the whole string, whose mkdir reports EEXIST. The <=
    // allows that last pass, where start equals the length.
    while (start <= dirPath.size()) {
        const std::size_t end = dirPath.find_first_of("/\\", start);
        const std::string prefix = dirPath.substr(0, end);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // EEXIST also arises when a regular file holds the name, so only this check shows that the
    // full path is a directory.
    return isDirectoryExistInternal(dirPath);
}

bool FileUtils::removeDirectory(const std::string& /*dirPath*/) {
    return false;
}

// The path is not looked up in the search paths; a relative one is taken from the working
// directory. On POSIX, std::remove deletes an empty directory too.
bool FileUtils::removeFile(const std::string& filepath) {
    return std::remove(filepath.c_str()) == 0;
}

// The parts are joined without a separator, so path must end in a slash.
bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

// A relative name that the lookup cannot find gives 0, the same as an empty file, while a path
// that stat cannot read gives -1.
long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty()) {
            return 0;
        }
    }
    struct stat info {};
    if (stat(fullPath.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

// Only the creation is synchronised. Drawing numbers changes the shared engine, so callers on
// several threads need a lock of their own.
std::mt19937& getRandomEngine() {
    // Function-local statics: created once, safely under concurrent first use.
    static std::mt19937 engine = [] {
        // The device is read once for a single seed value; later numbers come from the engine
        // alone.
        std::random_device device("/dev/urandom");
        return std::mt19937(device());
    }();
    return engine;
}

}  // namespace engine
