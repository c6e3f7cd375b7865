#include "engine/particles3d/script/PUMotionAffectorTranslators.h"

#include "engine/core/Log.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/PUAppearanceAffectors.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUMotionAffectors.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"

namespace engine {

namespace {

bool motionTrClassIs(const PUObjectAbstractNode& object, const char* keyword,
                     const char* alternative = nullptr) {
    return object.classKeyword == keyword || (alternative && object.classKeyword == alternative);
}

uint16_t motionTrLow16(unsigned int value) {
    return static_cast<uint16_t>(value & 0xFFFFu);
}

}  // namespace

bool PURandomiserTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PURandomiser>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    bool flag = false;
    if (p.is("max_deviation_x", "rand_aff_max_deviation_x"))
        return taken(p.real(&value), [&] { affector->setMaxDeviationX(value); });
    if (p.is("max_deviation_y", "rand_aff_max_deviation_y"))
        return taken(p.real(&value), [&] { affector->setMaxDeviationY(value); });
    if (p.is("max_deviation_z", "rand_aff_max_deviation_z"))
        return taken(p.real(&value), [&] { affector->setMaxDeviationZ(value); });
    if (p.is("time_step", "rand_aff_time_step"))
        return taken(p.real(&value), [&] { affector->setTimeStep(value); });
    if (p.is("use_direction", "rand_aff_direction"))
        return taken(p.boolean(&flag), [&] { affector->setRandomDirection(flag); });
    return false;
}

bool PUGeometryRotatorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUGeometryRotator>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    bool flag = false;
    Vec3 axis;
    if (p.is("use_own_rotation", "geom_rot_use_own_rotation"))
        return taken(p.boolean(&flag), [&] { affector->setUseOwnRotationSpeed(flag); });
    if (p.is("rotation_speed", "geom_rot_rotation_speed")) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotationSpeed(std::move(attribute)); });
    }
    if (p.is("rotation_axis", "geom_rot_axis"))
        return taken(p.vector3(&axis), [&] { affector->setRotationAxis(axis); });
    return false;
}

bool PUGeometryRotatorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUGeometryRotator>(node);
    if (!object || !affector || !motionTrClassIs(*object, "rotation_speed", "geom_rot_rotation_speed"))
        return false;
    // The block is the rotator's either way; an attribute of no known kind leaves the old one.
    if (auto attribute = attributeOf(compiler, node))
        affector->setRotationSpeed(std::move(attribute));
    return true;
}

bool PUVelocityMatchingAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                  PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUVelocityMatchingAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    if (p.is("radius", "velocity_matching_radius"))
        return taken(p.real(&value), [&] { affector->setRadius(value); });
    return false;
}

bool PUCollisionAvoidanceAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                    PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUCollisionAvoidanceAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    if (p.is("avoidance_radius"))
        return taken(p.real(&value), [&] { affector->setRadius(value); });
    return false;
}

bool PUAlignAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUAlignAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    bool flag = false;
    if (p.is("resize", "align_aff_resize"))
        return taken(p.boolean(&flag), [&] { affector->setResize(flag); });
    return false;
}

bool PUPathFollowerTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUPathFollower>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    Vec3 point;
    if (!p.is("path_follower_point") || !p.vector3(&point))
        return false;
    if (affector->getPath().getNumPoints() >= kMaxPathPoints) {
        engineLog("PUScript: path_follower_point at %s:%u is past %u points, refused", prop->file.c_str(),
                  prop->line, kMaxPathPoints);
        return false;
    }
    affector->addPoint(point);
    return true;
}

bool PULineAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PULineAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    Vec3 end;
    if (p.is("max_deviation", "line_aff_max_deviation"))
        return taken(p.real(&value), [&] { affector->setMaxDeviation(value); });
    if (p.is("time_step", "line_aff_time_step"))
        return taken(p.real(&value), [&] { affector->setTimeStep(value); });
    if (p.is("end", "line_aff_end"))
        return taken(p.vector3(&end), [&] { affector->setEnd(end); });
    if (p.is("drift", "line_aff_drift"))
        return taken(p.real(&value), [&] { affector->setDrift(value); });
    return false;
}

bool PUParticleFollowerTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUParticleFollower>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    if (p.is("min_distance", "follower_min_distance"))
        return taken(p.real(&value), [&] { affector->setMinDistance(value); });
    if (p.is("max_distance", "follower_max_distance"))
        return taken(p.real(&value), [&] { affector->setMaxDistance(value); });
    return false;
}

bool PUTextureAnimatorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUTextureAnimator>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    unsigned int index = 0;
    bool flag = false;
    std::string word;
    if (p.is("time_step", "time_step_animation"))
        return taken(p.real(&value), [&] { affector->setAnimationTimeStep(value); });
    if (p.is("start_texture_coords_range", "texture_coords_start"))
        return taken(p.unsignedInt(&index), [&] { affector->setTextureCoordsStart(motionTrLow16(index)); });
    if (p.is("end_texture_coords_range", "texture_coords_end"))
        return taken(p.unsignedInt(&index), [&] { affector->setTextureCoordsEnd(motionTrLow16(index)); });
    if (p.is("texture_animation_type")) {
        if (!p.word(&word))
            return false;
        if (word == "loop")
            affector->setTextureAnimationType(PUTextureAnimator::TAT_LOOP);
        else if (word == "up_down")
            affector->setTextureAnimationType(PUTextureAnimator::TAT_UP_DOWN);
        else if (word == "random")
            affector->setTextureAnimationType(PUTextureAnimator::TAT_RANDOM);
        else
            return false;
        return true;
    }
    if (p.is("texture_start_random"))
        return taken(p.boolean(&flag), [&] { affector->setStartRandom(flag); });
    return false;
}

bool PUColorAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUColorAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    if (p.is("time_colour", "colour_aff_time_colour")) {
        if (!validatePropertyValueCountRange(compiler, *prop, prop->name, 4, 5))
            return false;
        // Time, red, green, blue and an optional alpha, each read where it stands; a value
        // that is no number leaves its slot at 0, the time included.
        float slots[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t i = 0; i < prop->values.size(); ++i)
            getFloat(*prop->values[i], &slots[i]);
        affector->addColour(slots[0], Vec4(slots[1], slots[2], slots[3], slots[4]));
        return true;
    }
    if (p.is("colour_operation")) {
        std::string word;
        if (!p.word(&word))
            return false;
        if (word == "set")
            affector->setColourOperation(PUColorAffector::CAO_SET);
        else if (word == "multiply")
            affector->setColourOperation(PUColorAffector::CAO_MULTIPLY);
        else
            return false;
        return true;
    }
    return false;
}

bool PUTextureRotatorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUTextureRotator>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    bool flag = false;
    if (p.is("use_own_rotation", "tex_rot_use_own_rotation"))
        return taken(p.boolean(&flag), [&] { affector->setUseOwnRotationSpeed(flag); });
    if (p.is("rotation_speed", "tex_rot_speed")) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotationSpeed(std::move(attribute)); });
    }
    if (p.is("rotation", "tex_rot_rotation")) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotation(std::move(attribute)); });
    }
    return false;
}

bool PUTextureRotatorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUTextureRotator>(node);
    if (!object || !affector)
        return false;
    if (motionTrClassIs(*object, "rotation_speed", "tex_rot_speed")) {
        if (auto attribute = attributeOf(compiler, node))
            affector->setRotationSpeed(std::move(attribute));
        return true;
    }
    if (motionTrClassIs(*object, "rotation", "tex_rot_rotation")) {
        if (auto attribute = attributeOf(compiler, node))
            affector->setRotation(std::move(attribute));
        return true;
    }
    return false;
}

bool PUScaleVelocityAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                               PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUScaleVelocityAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    bool flag = false;
    if (p.is("velocity_scale")) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setDynScaleVelocity(std::move(attribute)); });
    }
    if (p.is("since_start_system"))
        return taken(p.boolean(&flag), [&] { affector->setSinceStartSystem(flag); });
    if (p.is("stop_at_flip"))
        return taken(p.boolean(&flag), [&] { affector->setStopAtFlip(flag); });
    return false;
}

bool PUScaleVelocityAffectorTranslator::translateChildObject(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUScaleVelocityAffector>(node);
    if (!object || !affector || !motionTrClassIs(*object, "velocity_scale"))
        return false;
    if (auto attribute = attributeOf(compiler, node))
        affector->setDynScaleVelocity(std::move(attribute));
    return true;
}

namespace {

using ScaleTrSetter = void (PUScaleAffector::*)(std::unique_ptr<PUDynamicAttribute>);

// The scale setter of a keyword ("xyz_scale", "x_scale", ...), or null.
ScaleTrSetter scaleTrSetterFor(const std::string& keyword) {
    if (keyword == "xyz_scale")
        return &PUScaleAffector::setDynScaleXYZ;
    if (keyword == "x_scale")
        return &PUScaleAffector::setDynScaleX;
    if (keyword == "y_scale")
        return &PUScaleAffector::setDynScaleY;
    if (keyword == "z_scale")
        return &PUScaleAffector::setDynScaleZ;
    return nullptr;
}

}  // namespace

bool PUScaleAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUScaleAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    if (ScaleTrSetter setter = scaleTrSetterFor(prop->name)) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { (affector->*setter)(std::move(attribute)); });
    }
    bool flag = false;
    if (p.is("since_start_system"))
        return taken(p.boolean(&flag), [&] { affector->setSinceStartSystem(flag); });
    return false;
}

bool PUScaleAffectorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUScaleAffector>(node);
    ScaleTrSetter setter = object ? scaleTrSetterFor(object->classKeyword) : nullptr;
    if (!affector || !setter)
        return false;
    if (auto attribute = attributeOf(compiler, node))
        (affector->*setter)(std::move(attribute));
    return true;
}

void registerPUMotionAffectorTranslators() {
    PUAffectorTranslator::registerTypeTranslator("Align", std::make_unique<PUAlignAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("CollisionAvoidance",
                                                 std::make_unique<PUCollisionAvoidanceAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Colour", std::make_unique<PUColorAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("FlockCentering",
                                                 std::make_unique<PUFlockCenteringAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("GeometryRotator",
                                                 std::make_unique<PUGeometryRotatorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Line", std::make_unique<PULineAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("ParticleFollower",
                                                 std::make_unique<PUParticleFollowerTranslator>());
    PUAffectorTranslator::registerTypeTranslator("PathFollower",
                                                 std::make_unique<PUPathFollowerTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Randomiser", std::make_unique<PURandomiserTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Scale", std::make_unique<PUScaleAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("ScaleVelocity",
                                                 std::make_unique<PUScaleVelocityAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("TextureAnimator",
                                                 std::make_unique<PUTextureAnimatorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("TextureRotator",
                                                 std::make_unique<PUTextureRotatorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("VelocityMatching",
                                                 std::make_unique<PUVelocityMatchingAffectorTranslator>());
}

}  // namespace engine
