/*
 * Loads an armature file once per path and passes its content to the XML, JSON or binary parser
 * chosen by extension. The functions in the reading namespace complete the frames, tracks and
 * sprite sheets found in such a file. Their work depends on DataInfo: dataVersion has to be set
 * before the first frame is added, and the paths before a sheet is loaded.
 */
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/core/InputLimits.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Value.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/ReaderSupport.h"

namespace authoring {

namespace {

DataReaderHelper* sharedReader = nullptr;

constexpr double kSkewPi = 3.14159265358979323846;

}  // namespace

namespace reading {

// Makes each tween turn the short way. With 3.0 after -3.0 the difference is 6.0, so the earlier
// skew becomes about 3.283 and the turn shrinks to 0.283. At most one full turn is added or taken
// off per pair.
void fixRotation(MovementBoneData* track) {
    auto& frames = track->frameList;
    // Runs backwards so that a shifted frame is the reference for the one before it. The last
    // frame stays as it is, and a track of one frame or none is left alone.
    for (ptrdiff_t i = frames.size() - 1; i > 0; --i) {
        FrameData* later = frames.at(i);
        FrameData* earlier = frames.at(i - 1);
        double difference = static_cast<double>(later->skewX) - earlier->skewX;
        if (difference < -kSkewPi || difference > kSkewPi)
            earlier->skewX =
                static_cast<float>(earlier->skewX + (difference >= 0 ? 2 * kSkewPi : -2 * kSkewPi));
        difference = static_cast<double>(later->skewY) - earlier->skewY;
        if (difference < -kSkewPi || difference > kSkewPi)
            earlier->skewY =
                static_cast<float>(earlier->skewY + (difference >= 0 ? 2 * kSkewPi : -2 * kSkewPi));
    }
}

// Repeats the last pose at the track's end, so the final frame is held for its whole duration.
void appendClosingFrame(MovementBoneData* track) {
    if (track->frameList.empty())
        return;
    FrameData* closing = FrameData::create();
    closing->copy(track->frameList.back());
    closing->frameIndex = static_cast<int>(track->duration);
    track->addFrameData(closing);
    closing->release();
}

// Takes over the caller's reference to the frame. Before version 0.3 the position is the running
// total of durations: 5, 10 and 3 on an empty track give indexes 0, 5 and 15 and a track duration
// of 18.
void addFrameFromFile(MovementBoneData* track, FrameData* frame, const DataInfo& info) {
    if (info.dataVersion < 0.3f) {
        frame->frameIndex = static_cast<int>(track->duration);
        // Added up as long long so that a huge duration cannot overflow int before the clamp.
        track->duration = static_cast<float>(
            std::clamp(static_cast<long long>(track->duration) + frame->duration, -kMaxFrames, kMaxFrames));
    }
    track->addFrameData(frame);
    frame->release();
}

void finishTrackFromFile(MovementBoneData* track, const DataInfo& info) {
    if (info.dataVersion < 1.0f)
        fixRotation(track);
    if (info.dataVersion < 0.3f)
        appendClosingFrame(track);
}

bool isSafeSheetName(const std::string& name) {
    return engine::isPathInsideFolder(name);
}

bool pivotIsFinite(const TextureData* texture) {
    return std::isfinite(texture->pivotX) && std::isfinite(texture->pivotY);
}

void loadSpriteSheet(const std::string& entry, const DataInfo& info, bool checkFiles) {
    if (!isSafeSheetName(entry)) {
        engine::engineLog("Armature: sprite sheet \"%s\" of %s refused: not a file beside it",
                          engine::printableName(entry).c_str(), engine::printableName(info.filename).c_str());
        return;
    }
    // The entry's own extension doesn't matter: "hero.png" beside "anim/" gives "anim/hero.plist"
    // and "anim/hero.png".
    std::string stem = entry.substr(0, entry.rfind('.'));
    std::string plist = info.baseFilePath + stem + ".plist";
    std::string image = info.baseFilePath + stem + ".png";
    if (checkFiles) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        if (!files || !files->isFileExist(plist) || !files->isFileExist(image))
            return;
        engine::ValueMap sheet = files->getValueMapFromFile(plist);
        // This key marks a particle system's plist, which holds no sprite frames.
        if (sheet.count("particleLifespan"))
            return;
    }
    if (ArmatureDataManager* manager = ArmatureDataManager::getInstance())
        manager->addSpriteFrameFromFile(plist, image, info.filename);
}

}  // namespace reading

DataReaderHelper* DataReaderHelper::getInstance() {
    if (!sharedReader)
        sharedReader = new (std::nothrow) DataReaderHelper();
    return sharedReader;
}

void DataReaderHelper::purge() {
    if (sharedReader)
        sharedReader->release();
    sharedReader = nullptr;
}

// Compares the path text exactly, so two spellings of one file count as two files.
bool DataReaderHelper::isLoaded(const std::string& filePath) const {
    return std::find(loadedFiles_.begin(), loadedFiles_.end(), filePath) != loadedFiles_.end();
}

void DataReaderHelper::removeLoadedFile(const std::string& filePath) {
    auto it = std::find(loadedFiles_.rbegin(), loadedFiles_.rend(), filePath);
    // base() of a reverse iterator points one past its element, hence the std::next. One entry is
    // removed, the last match.
    if (it != loadedFiles_.rend())
        loadedFiles_.erase(std::next(it).base());
}

// An empty result means either a failed read or an empty file; addDataFromFile treats both as
// unreadable.
std::string DataReaderHelper::readFileContent(const std::string& fullPath, bool binary) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files)
        return {};
    if (binary) {
        std::string bytes;
        engine::ResizableBufferAdapter<std::string> buffer(&bytes);
        if (files->getContents(fullPath, &buffer) != engine::FileUtils::Status::OK)
            return {};
        return bytes;
    }
    return files->getStringFromFile(fullPath);
}

bool DataReaderHelper::addDataFromFile(const std::string& filePath) {
    if (isLoaded(filePath))
        return true;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files)
        return false;

    size_t slash = filePath.rfind('/');
    std::string basePath = slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
    std::string extension = files->getFileExtension(filePath);
    std::string fullPath = files->fullPathForFilename(filePath);
    bool binary = extension == ".csb";

    std::string content;
    {
        std::lock_guard<std::mutex> lock(fileMutex_);
        content = fullPath.empty() ? std::string() : readFileContent(fullPath, binary);
    }
    if (content.empty()) {
        // Not remembered, so a later call reads the file again once it is there.
        engine::engineLog("Armature: cannot read the armature file %s",
                          engine::printableName(filePath).c_str());
        return false;
    }
    // Recorded before parsing, so a file with faulty content or an unknown extension also counts
    // as loaded until removeLoadedFile is called.
    loadedFiles_.push_back(filePath);

    DataInfo info;
    info.filename = filePath;
    info.baseFilePath = basePath;
    if (extension == ".xml")
        addDataFromXml(content, info);
    else if (extension == ".json" || extension == ".exportjson")
        addDataFromJson(content, info);
    else if (binary)
        addDataFromBinary(reinterpret_cast<const uint8_t*>(content.data()), content.size(), info);
    return true;
}

}  // namespace authoring
