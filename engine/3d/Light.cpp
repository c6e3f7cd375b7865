/*
 * Builds the four kinds of light and keeps the scene's light list in step with the node tree. The
 * create functions return autoreleased lights set up through the node's own setters, so aim and
 * place live in the transform. Entering a scene adds the light to the list that Mesh reads when it
 * gathers uniforms, and leaving takes it out again.
 */
#include "engine/3d/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/scene/Scene.h"

namespace engine {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;

template <typename T>
T* finishCreate(T* light) {
    if (light)
        light->autorelease();
    return light;
}
}  // namespace

BaseLight::~BaseLight() = default;

void BaseLight::setRotationFromDirection(const Vec3& direction) {
    // Only ratios matter, so the direction need not be unit length. (-1, 0, 0) gives p = 1, 90
    // degrees about y and 0 about x; (0, -1, 0) gives p = 0 and -90 about x.
    const float p = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float aboutY = std::atan2(-direction.x, -direction.z) * kDegreesPerRadian;
    const float aboutX = -(std::atan2(-direction.y, p) * kDegreesPerRadian);
    setRotation3D(Vec3(aboutX, aboutY, 0.0f));
}

Vec3 BaseLight::directionInWorld() const {
    // The third matrix column is the z axis. Node scale stays in its length, which is why Mesh
    // normalises the result.
    const Mat4 world = getNodeToWorldTransform();
    return Vec3(-world.m[8], -world.m[9], -world.m[10]);
}

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        // The search keeps a light from being listed, and so counted, twice.
        if (std::find(lights.begin(), lights.end(), this) == lights.end())
            lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->getLights();
        // The list holds bare pointers, so a light left in it would dangle once freed.
        auto it = std::find(lights.begin(), lights.end(), this);
        if (it != lights.end())
            lights.erase(it);
    }
    Node::onExit();
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    auto* light = new (std::nothrow) DirectionLight();
    if (light) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
    }
    return finishCreate(light);
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    auto* light = new (std::nothrow) PointLight();
    if (light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->range_ = range;
    }
    return finishCreate(light);
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    auto* light = new (std::nothrow) SpotLight();
    if (light) {
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        // Going through the setters keeps each cosine in step with its angle.
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->range_ = range;
    }
    return finishCreate(light);
}

void SpotLight::setInnerAngle(float angle) {
    innerAngle_ = angle;
    cosInnerAngle_ = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    outerAngle_ = angle;
    cosOuterAngle_ = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    auto* light = new (std::nothrow) AmbientLight();
    if (light)
        light->setColor(color);
    return finishCreate(light);
}

}  // namespace engine
