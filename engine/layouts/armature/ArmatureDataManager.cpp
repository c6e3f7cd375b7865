/*
 * Registers armature descriptions by name and keeps enough bookkeeping to take one file's share
 * out again. Each add call writes to three places: the file's record, the registry and the map of
 * current owners. removeArmatureFile walks the record and uses the owner map to decide which names
 * may go. Sprite sheets take a second path through SpriteFrameCacheHelper, which loads them into
 * the engine's cache and holds their frames until the sheet is removed or the helper is purged.
 */
#include "engine/layouts/armature/ArmatureDataManager.h"

#include <algorithm>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/scene/SpriteFrame.h"

namespace authoring {

namespace {

ArmatureDataManager* sharedManager = nullptr;
SpriteFrameCacheHelper* sharedFrameHelper = nullptr;

// If file A and then file B register "hero", the owner is B: removing A skips the name, removing B
// erases it. A name listed twice by one file is handled on its first pass, and the second finds no
// owner.
template <typename V>
void removeOwnedNames(const std::vector<std::string>& names, const std::string& file,
                      engine::Map<std::string, V>& registry,
                      std::unordered_map<std::string, std::string>& owners) {
    for (const std::string& name : names) {
        auto owner = owners.find(name);
        if (owner == owners.end() || owner->second != file)
            continue;  // a later file registered this name since; its description stays
        registry.erase(name);
        owners.erase(owner);
    }
}

}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!sharedManager) {
        auto* manager = new (std::nothrow) ArmatureDataManager();
        // The shared pointer is set only after init() succeeds, so a failed attempt leaves it null
        // and the next call tries again.
        if (manager && !manager->init()) {
            delete manager;
            manager = nullptr;
        }
        sharedManager = manager;
    }
    return sharedManager;
}

void ArmatureDataManager::destroyInstance() {
    if (sharedManager)
        sharedManager->release();
    sharedManager = nullptr;
    SpriteFrameCacheHelper::purge();
    DataReaderHelper::purge();
}

ArmatureDataManager::~ArmatureDataManager() {
    armatureDatas_.clear();
    animationDatas_.clear();
    textureDatas_.clear();
    fileRecords_.clear();
    // A manager that someone else retained can outlive destroyInstance(). The comparison keeps its
    // late destruction from clearing the pointer to a newer instance.
    if (sharedManager == this)
        sharedManager = nullptr;
}

bool ArmatureDataManager::init() {
    armatureDatas_.clear();
    animationDatas_.clear();
    textureDatas_.clear();
    armatureOwners_.clear();
    animationOwners_.clear();
    textureOwners_.clear();
    return true;
}

// The record is created on demand, so no earlier addFileRecord() is needed. When another file
// registers the same name, ownership moves to it while the older file's record still lists the
// name. Null data leaves no trace in any of the three places.
void ArmatureDataManager::addArmatureData(const std::string& name, ArmatureData* data,
                                          const std::string& configFilePath) {
    if (!data)
        return;
    fileRecords_[configFilePath].armatures.push_back(name);
    armatureDatas_.insert(name, data);
    armatureOwners_[name] = configFilePath;
}

void ArmatureDataManager::addAnimationData(const std::string& name, AnimationData* data,
                                           const std::string& configFilePath) {
    if (!data)
        return;
    fileRecords_[configFilePath].animations.push_back(name);
    animationDatas_.insert(name, data);
    animationOwners_[name] = configFilePath;
}

void ArmatureDataManager::addTextureData(const std::string& name, TextureData* data,
                                         const std::string& configFilePath) {
    if (!data)
        return;
    fileRecords_[configFilePath].textures.push_back(name);
    textureDatas_.insert(name, data);
    textureOwners_[name] = configFilePath;
}

bool ArmatureDataManager::addArmatureFile(const std::string& configFilePath) {
    // The record exists before reading starts, so getFileRecord() finds the file even if loading
    // fails. The flag must also be set first, because the JSON reader checks it before it loads
    // sheets.
    addFileRecord(configFilePath);
    autoLoadSpriteSheets_ = true;
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    return reader && reader->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addFileRecord(const std::string& configFilePath) {
    fileRecords_.try_emplace(configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    fileRecords_[configFilePath].plistFiles.push_back(plistPath);
    if (SpriteFrameCacheHelper* helper = SpriteFrameCacheHelper::getInstance())
        helper->addSpriteFrameFromFile(plistPath, imagePath);
}

const ArmatureFileRecord* ArmatureDataManager::getFileRecord(const std::string& configFilePath) const {
    auto it = fileRecords_.find(configFilePath);
    // The pointer stays valid while other files are added, since unordered_map does not move its
    // elements, but it dangles once this file is removed.
    return it == fileRecords_.end() ? nullptr : &it->second;
}

void ArmatureDataManager::removeArmatureFile(const std::string& configFilePath) {
    auto it = fileRecords_.find(configFilePath);
    if (it != fileRecords_.end()) {
        // The record leaves the map before the sheets are checked. Otherwise the search below
        // would find this file's own entry and count every sheet as still listed.
        ArmatureFileRecord record = std::move(it->second);
        fileRecords_.erase(it);
        removeOwnedNames(record.armatures, configFilePath, armatureDatas_, armatureOwners_);
        removeOwnedNames(record.animations, configFilePath, animationDatas_, animationOwners_);
        removeOwnedNames(record.textures, configFilePath, textureDatas_, textureOwners_);
        for (const std::string& plist : record.plistFiles) {
            bool stillListed = std::any_of(fileRecords_.begin(), fileRecords_.end(), [&](const auto& entry) {
                const auto& sheets = entry.second.plistFiles;
                return std::find(sheets.begin(), sheets.end(), plist) != sheets.end();
            });
            if (!stillListed)
                if (SpriteFrameCacheHelper* helper = SpriteFrameCacheHelper::getInstance())
                    helper->removeSpriteFrameFromFile(plist);
        }
    }
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
        reader->removeLoadedFile(configFilePath);
}

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance() {
    if (!sharedFrameHelper)
        sharedFrameHelper = new (std::nothrow) SpriteFrameCacheHelper();
    return sharedFrameHelper;
}

void SpriteFrameCacheHelper::purge() {
    delete sharedFrameHelper;
    sharedFrameHelper = nullptr;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper() {
    // Each call erases the entry it is given, which ends the loop. The argument refers to the key
    // inside that entry, so releaseSpriteFrames() must not use it after the erase.
    while (!usingSpriteFrames_.empty())
        releaseSpriteFrames(usingSpriteFrames_.begin()->first);
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath,
                                                    const std::string& imagePath) {
    // Loading comes first because the frames are then looked up by name in the cache.
    engine::SpriteFrameCache::getInstance()->loadSheet(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath) {
    engine::SpriteFrameCache::getInstance()->unloadSheet(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath) {
    // A sheet is held once however many files load it, so the single release on removal balances
    // the count.
    if (usingSpriteFrames_.count(plistPath))
        return;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<engine::SpriteFrame*> frames;
    if (files) {
        engine::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
        auto found = sheet.find("frames");
        if (found != sheet.end() && found->second.getType() == engine::Value::Type::MAP) {
            for (const auto& entry : found->second.asValueMap()) {
                engine::SpriteFrame* frame =
                    engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(entry.first);
                if (frame)
                    frame->retain();
                frames.push_back(frame);
            }
        }
    }
    // An entry is stored even when no frames were found, so the sheet counts as held and is not
    // read again. Names the cache does not know are kept as null, which the release skips.
    usingSpriteFrames_[plistPath] = std::move(frames);
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath) {
    auto it = usingSpriteFrames_.find(plistPath);
    if (it == usingSpriteFrames_.end())
        return;
    for (engine::SpriteFrame* frame : it->second)
        if (frame)
            frame->release();
    usingSpriteFrames_.erase(it);
}

}  // namespace authoring
