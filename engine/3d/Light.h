// Lights: scene nodes that light 3D meshes. A light placed in a running scene lists itself in the
// scene's light list (not retained there) and leaves it on exit; position and direction come from
// the node's transform, the colour is the node's colour. Main thread only.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Node.h"

namespace engine {

enum class LightType { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };

// Single-bit flags; a model is lit by the lights whose flag shares a bit with its light mask.
enum class LightFlag {
    LIGHT0 = 1,
    LIGHT1 = 1 << 1,
    LIGHT2 = 1 << 2,
    LIGHT3 = 1 << 3,
    LIGHT4 = 1 << 4,
    LIGHT5 = 1 << 5,
    LIGHT6 = 1 << 6,
    LIGHT7 = 1 << 7,
    LIGHT8 = 1 << 8,
    LIGHT9 = 1 << 9,
    LIGHT10 = 1 << 10,
    LIGHT11 = 1 << 11,
    LIGHT12 = 1 << 12,
};

class BaseLight : public Node {
  public:
    virtual LightType getLightType() const = 0;

    float getIntensity() const { return intensity_; }
    void setIntensity(float intensity) { intensity_ = intensity; }
    LightFlag getLightFlag() const { return lightFlag_; }
    void setLightFlag(LightFlag flag) { lightFlag_ = flag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Turns the node so that its -z axis points along the direction.
    void setRotationFromDirection(const Vec3& direction);

    void onEnter() override;
    void onExit() override;

  protected:
    BaseLight() = default;
    ~BaseLight() override;
    // The node's -z axis in world space: the way a directional or spot light shines.
    Vec3 directionInWorld() const;

  private:
    float intensity_ = 1.0f;
    LightFlag lightFlag_ = LightFlag::LIGHT0;
    bool enabled_ = true;
};

class DirectionLight : public BaseLight {
  public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);
    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }
};

class PointLight : public BaseLight {
  public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);
    LightType getLightType() const override { return LightType::POINT; }
    float getRange() const { return range_; }
    void setRange(float range) { range_ = range; }

  private:
    float range_ = 0.0f;
};

class SpotLight : public BaseLight {
  public:
    // Angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);
    LightType getLightType() const override { return LightType::SPOT; }
    Vec3 getDirectionInWorld() const { return directionInWorld(); }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }

    float getRange() const { return range_; }
    void setRange(float range) { range_ = range; }
    // Each angle keeps its cosine, which is what the meshes' shaders compare against.
    void setInnerAngle(float angle);
    float getInnerAngle() const { return innerAngle_; }
    float getCosInnerAngle() const { return cosInnerAngle_; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return outerAngle_; }
    float getCosOuterAngle() const { return cosOuterAngle_; }

  private:
    float range_ = 0.0f;
    float innerAngle_ = 0.0f;
    float cosInnerAngle_ = 1.0f;
    float outerAngle_ = 0.0f;
    float cosOuterAngle_ = 1.0f;
};

class AmbientLight : public BaseLight {
  public:
    static AmbientLight* create(const Color3B& color);
    LightType getLightType() const override { return LightType::AMBIENT; }
};

}  // namespace engine
