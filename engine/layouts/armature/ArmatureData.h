// The in-memory form of skeletal armature data: armatures of named bones with their displays,
// animations of named movements with one keyframe track per bone, and the sub-textures (pivot
// and collision contours) of armature sprite sheets. All reference-counted; containers retain.
// Units: angles in radians, positions in points, durations in frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"

namespace authoring {

// Each class's create() returns an object with a reference count of 1 that the caller owns.

class BaseData : public engine::Ref {
  public:
    static BaseData* create();

    virtual void copy(const BaseData* other);
    // Makes this pose the difference to - from; `limit` brings the skews into (-pi, pi].
    virtual void subtract(BaseData* from, BaseData* to, bool limit);
    virtual void setColor(const engine::Color4B& color);
    virtual engine::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool hasColorInfo = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType {
    CS_DISPLAY_SPRITE = 0,
    CS_DISPLAY_ARMATURE = 1,
    CS_DISPLAY_PARTICLE = 2,
    CS_DISPLAY_MAX = 3
};

class DisplayData : public engine::Ref {
  public:
    static DisplayData* create();
    virtual void copy(DisplayData* other);

    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
  public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }
    void copy(DisplayData* other) override;

    BaseData skinData;  // the skin's transform relative to its bone
};

class ArmatureDisplayData : public DisplayData {
  public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
  public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

class BoneData : public BaseData {
  public:
    static BoneData* create();
    virtual bool init() { return true; }
    void addDisplayData(DisplayData* display);
    // The display at the index, or null when the index is outside the list.
    DisplayData* getDisplayData(int index) const;

    std::string name;
    std::string parentName;
    engine::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public engine::Ref {
  public:
    static ArmatureData* create();
    bool init() { return true; }
    void addBoneData(BoneData* bone);
    BoneData* getBoneData(const std::string& boneName) const;

    std::string name;
    engine::Map<std::string, BoneData*> boneDataMap;
    float dataVersion = 0.1f;
};

struct BlendFunc {
    unsigned int src = 1;
    unsigned int dst = 771;
};

class FrameData : public BaseData {
  public:
    static FrameData* create();
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamCount = 0;
    std::unique_ptr<float[]> easingParams;  // easingParamCount values, owned
    bool tweenFrame = true;
    int displayIndex = 0;
    BlendFunc blendFunc;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

class MovementBoneData : public engine::Ref {
  public:
    static MovementBoneData* create();
    virtual bool init() { return true; }
    void addFrameData(FrameData* frame);
    // The keyframe at the index, or null when the index is outside the list.
    FrameData* getFrameData(int index) const;

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    engine::Vector<FrameData*> frameList;
};

class MovementData : public engine::Ref {
  public:
    static MovementData* create();
    void addMovementBoneData(MovementBoneData* track);
    MovementBoneData* getMovementBoneData(const std::string& boneName) const;

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    engine::Map<std::string, MovementBoneData*> movementBoneDataMap;
};

class AnimationData : public engine::Ref {
  public:
    static AnimationData* create();
    void addMovement(MovementData* movement);
    MovementData* getMovement(const std::string& movementName) const;
    ptrdiff_t getMovementCount() const { return static_cast<ptrdiff_t>(movementDataMap.size()); }

    std::string name;
    engine::Map<std::string, MovementData*> movementDataMap;
    std::vector<std::string> movementNames;
};

class ContourData : public engine::Ref {
  public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const engine::Vec2& vertex);

    std::vector<engine::Vec2> vertexList;
};

class TextureData : public engine::Ref {
  public:
    static TextureData* create();
    virtual bool init() { return true; }
    void addContourData(ContourData* contour);
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    engine::Vector<ContourData*> contourDataList;
};

}  // namespace authoring
