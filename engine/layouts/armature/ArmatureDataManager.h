// The process-wide registry of loaded armature data: armature, animation and sub-texture
// descriptions by name, and per configuration (armature data) file what it registered, so one
// file's data can be removed as a whole. SpriteFrameCacheHelper holds a reference to each frame of
// the sprite sheets armature files load. Main thread only; neither singleton locks.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/layouts/armature/ArmatureData.h"

namespace engine {
class SpriteFrame;
}

namespace authoring {

struct ArmatureFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

class ArmatureDataManager : public engine::Ref {
  public:
    static ArmatureDataManager* getInstance();
    // Tests only: drops the singleton and everything it registered.
    static void destroyInstance();

    ~ArmatureDataManager() override;
    virtual bool init();

    void addArmatureData(const std::string& name, ArmatureData* data, const std::string& configFilePath = "");
    void addAnimationData(const std::string& name, AnimationData* data,
                          const std::string& configFilePath = "");
    void addTextureData(const std::string& name, TextureData* data, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& name) const { return armatureDatas_.at(name); }
    AnimationData* getAnimationData(const std::string& name) const { return animationDatas_.at(name); }
    TextureData* getTextureData(const std::string& name) const { return textureDatas_.at(name); }

    // Loads one armature data file once; false (with a log line) when it could not be read.
    bool addArmatureFile(const std::string& configFilePath);
    void addFileRecord(const std::string& configFilePath);
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    bool isAutoLoadSpriteSheets() const { return autoLoadSpriteSheets_; }

    // Removes what the file registered. A name another file registered since stays, and so does
    // a sprite sheet another file still lists; live armatures keep their own references.
    virtual void removeArmatureFile(const std::string& configFilePath);

    const engine::Map<std::string, ArmatureData*>& getArmatureDatas() const { return armatureDatas_; }
    const engine::Map<std::string, AnimationData*>& getAnimationDatas() const { return animationDatas_; }
    const engine::Map<std::string, TextureData*>& getTextureDatas() const { return textureDatas_; }
    const ArmatureFileRecord* getFileRecord(const std::string& configFilePath) const;

  private:
    ArmatureDataManager() = default;

    engine::Map<std::string, ArmatureData*> armatureDatas_;
    engine::Map<std::string, AnimationData*> animationDatas_;
    engine::Map<std::string, TextureData*> textureDatas_;
    bool autoLoadSpriteSheets_ = false;
    std::unordered_map<std::string, ArmatureFileRecord> fileRecords_;
    // The file whose registration each stored name holds now, so that removing an older file
    // leaves a later file's description of the same name in place.
    std::unordered_map<std::string, std::string> armatureOwners_;
    std::unordered_map<std::string, std::string> animationOwners_;
    std::unordered_map<std::string, std::string> textureOwners_;
};

class SpriteFrameCacheHelper {
  public:
    static SpriteFrameCacheHelper* getInstance();
    static void purge();  // tests only

    ~SpriteFrameCacheHelper();
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteFrameFromFile(const std::string& plistPath);
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);
    bool holds(const std::string& plistPath) const { return usingSpriteFrames_.count(plistPath) != 0; }

  private:
    std::map<std::string, std::vector<engine::SpriteFrame*>> usingSpriteFrames_;
};

}  // namespace authoring
