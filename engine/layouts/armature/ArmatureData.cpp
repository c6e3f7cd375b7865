/*
 * Creates, fills, copies and looks up the reference-counted records that describe armatures and
 * their animations. Bones and keyframes both derive from BaseData, so the copying and subtraction
 * of poses are written once there, and FrameData adds its timing, blending and easing values to
 * the copy. The add methods store children in a list or under the child's own name, so a name has
 * to be set before the child is added.
 */
#include "engine/layouts/armature/ArmatureData.h"

#include <cmath>
#include <new>

namespace authoring {

namespace {

// The nothrow form of new yields null when the object's memory cannot be allocated, so create()
// can return null.
template <typename T>
T* createObject() {
    return new (std::nothrow) T();
}

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPi = 6.2831855f;

// One correction each way: above pi loses a turn, then below -pi gains one.
float limitSkew(float skew) {
    // Two skews within half a turn of zero differ by at most a full turn, so one correction is
    // enough. A skew of 4.0 becomes about -2.28.
    if (skew > kPi)
        skew -= kTwoPi;
    if (skew < -kPi)
        skew += kTwoPi;
    return skew;
}

}  // namespace

BaseData* BaseData::create() {
    return createObject<BaseData>();
}

void BaseData::copy(const BaseData* other) {
    if (!other)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    hasColorInfo = other->hasColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

// The result is a delta, not a pose: scales of 1 and 1.5 give 0.5, and colour channels can be
// negative. This object's zOrder and tweenRotate are left alone, and a null argument changes
// nothing.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    if (!from || !to)
        return;
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // The flag on this object counts too, so an object that once held a colour difference goes on
    // computing one when it is reused.
    if (hasColorInfo || from->hasColorInfo || to->hasColorInfo) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColorInfo = true;
    } else {
        a = r = g = b = 0;
        hasColorInfo = false;
    }

    if (limit) {
        skewX = limitSkew(skewX);
        skewY = limitSkew(skewY);
    }

    // The extra turns come after the limiting, which would otherwise take one off again. With a
    // tweenRotate of 1 and both skew differences at 0.5, skewX becomes about 6.78 and skewY about
    // -5.78.
    if (to->tweenRotate != 0.0f) {
        double turns = static_cast<double>(to->tweenRotate) * kPi * 2.0;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const engine::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// The mask keeps the low eight bits, so channels outside 0 to 255 wrap: 256 reads as 0 and -1 as
// 255.
engine::Color4B BaseData::getColor() {
    return engine::Color4B(static_cast<uint8_t>(r & 0xff), static_cast<uint8_t>(g & 0xff),
                           static_cast<uint8_t>(b & 0xff), static_cast<uint8_t>(a & 0xff));
}

DisplayData* DisplayData::create() {
    return createObject<DisplayData>();
}

void DisplayData::copy(DisplayData* other) {
    if (!other)
        return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() {
    return createObject<SpriteDisplayData>();
}

// Name and type come from whatever display is given, but the skin only from another sprite
// display. A null source fails the cast as well and changes nothing.
void SpriteDisplayData::copy(DisplayData* other) {
    DisplayData::copy(other);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other))
        skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() {
    return createObject<ArmatureDisplayData>();
}
ParticleDisplayData* ParticleDisplayData::create() {
    return createObject<ParticleDisplayData>();
}

BoneData* BoneData::create() {
    return createObject<BoneData>();
}

void BoneData::addDisplayData(DisplayData* display) {
    if (display)
        displayDataList.pushBack(display);
}

DisplayData* BoneData::getDisplayData(int index) const {
    if (index < 0 || index >= displayDataList.size())
        return nullptr;
    return displayDataList.at(index);
}

ArmatureData* ArmatureData::create() {
    return createObject<ArmatureData>();
}

void ArmatureData::addBoneData(BoneData* bone) {
    if (bone)
        boneDataMap.insert(bone->name, bone);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) const {
    return boneDataMap.at(boneName);
}

FrameData* FrameData::create() {
    return createObject<FrameData>();
}

// frameIndex and the event, movement and sound names keep this frame's values. A source that is no
// FrameData supplies only the pose.
void FrameData::copy(const BaseData* other) {
    if (other == this)
        return;  // freeing the parameters first would lose them
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame)
        return;
    displayIndex = frame->displayIndex;
    duration = frame->duration;
    tweenEasing = frame->tweenEasing;
    easingParamCount = frame->easingParamCount;
    blendFunc = frame->blendFunc;
    tweenFrame = frame->tweenFrame;

    // The values are duplicated, not shared, so either frame can be freed first. The count drops
    // to 0 when the source has no array, which keeps it equal to the array's length.
    easingParams.reset();
    if (easingParamCount > 0 && frame->easingParams) {
        easingParams.reset(new float[static_cast<size_t>(easingParamCount)]);
        for (int i = 0; i < easingParamCount; ++i)
            easingParams[static_cast<size_t>(i)] = frame->easingParams[static_cast<size_t>(i)];
    } else {
        easingParamCount = 0;
    }
}

MovementBoneData* MovementBoneData::create() {
    return createObject<MovementBoneData>();
}

void MovementBoneData::addFrameData(FrameData* frame) {
    if (frame)
        frameList.pushBack(frame);
}

FrameData* MovementBoneData::getFrameData(int index) const {
    if (index < 0 || index >= frameList.size())
        return nullptr;
    return frameList.at(index);
}

MovementData* MovementData::create() {
    return createObject<MovementData>();
}

void MovementData::addMovementBoneData(MovementBoneData* track) {
    if (track)
        movementBoneDataMap.insert(track->name, track);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) const {
    return movementBoneDataMap.at(boneName);
}

AnimationData* AnimationData::create() {
    return createObject<AnimationData>();
}

void AnimationData::addMovement(MovementData* movement) {
    if (!movement)
        return;
    movementDataMap.insert(movement->name, movement);
    movementNames.push_back(movement->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) const {
    return movementDataMap.at(movementName);
}

ContourData* ContourData::create() {
    return createObject<ContourData>();
}

void ContourData::addVertex(const engine::Vec2& vertex) {
    vertexList.push_back(vertex);
}

TextureData* TextureData::create() {
    return createObject<TextureData>();
}

void TextureData::addContourData(ContourData* contour) {
    if (contour)
        contourDataList.pushBack(contour);
}

ContourData* TextureData::getContourData(int index) const {
    if (index < 0 || index >= contourDataList.size())
        return nullptr;
    return contourDataList.at(index);
}

}  // namespace authoring
