/*
 * Reads script properties and nested blocks into the motion and appearance affectors. A property
 * method fetches the property and the affector its block belongs to, matches the keyword, reads
 * the value into a local and passes it to the affector's setter. Settings that hold a dynamic
 * attribute can come as a plain value, through translateChildProperty, or as a block of their own,
 * through translateChildObject. A false result tells the caller that the node was not taken. The
 * translators keep no state of their own here; the registration function at the end makes them
 * known to the affector translator.
 */
#include "engine/particles3d/script/PUMotionAffectorTranslators.h"

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/PUAppearanceAffectors.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUMotionAffectors.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

// Tests the alternative for null before comparing, because comparing a std::string with a null
// character pointer is undefined.
bool motionTrClassIs(const PUObjectAbstractNode& object, const char* keyword,
                     const char* alternative = nullptr) {
    return object.classKeyword == keyword || (alternative && object.classKeyword == alternative);
}

// Keeps the low 16 bits, so larger numbers wrap instead of being clamped: 65535 stays 65535, 65536
// becomes 0 and 70000 becomes 4464.
uint16_t motionTrLow16(unsigned int value) {
    return static_cast<uint16_t>(value & 0xFFFFu);
}

}  // namespace

// Shows the pattern most property methods here follow: null checks, then for each keyword a read
// into a local and a setter call wrapped in a lambda for taken. The lambda captures by reference
// and the read is an argument of the same call, so it is finished before taken's body starts. The
// setter therefore sees the value just read, not the initial 0.
bool PURandomiserTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PURandomiser>(node);
    // Both pointers are dereferenced below, so a node that is no property, or one without a
    // randomiser, has to leave here.
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    bool flag = false;
    // Many settings answer to two spellings, a short one and one prefixed for the affector. Both
    // reach the same setter, so if a script writes both, they set the same thing twice.
    if (p.is(puKw("max_deviation_x"), puKw("rand_aff_max_deviation_x")))
        return taken(p.real(&value), [&] { affector->setMaxDeviationX(value); });
    if (p.is(puKw("max_deviation_y"), puKw("rand_aff_max_deviation_y")))
        return taken(p.real(&value), [&] { affector->setMaxDeviationY(value); });
    if (p.is(puKw("max_deviation_z"), puKw("rand_aff_max_deviation_z")))
        return taken(p.real(&value), [&] { affector->setMaxDeviationZ(value); });
    if (p.is(puKw("time_step"), puKw("rand_aff_time_step")))
        return taken(p.real(&value), [&] { affector->setTimeStep(value); });
    if (p.is(puKw("use_direction"), puKw("rand_aff_direction")))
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
    if (p.is(puKw("use_own_rotation"), puKw("geom_rot_use_own_rotation")))
        return taken(p.boolean(&flag), [&] { affector->setUseOwnRotationSpeed(flag); });
    // The plain form, with the value on the same line. The block form of the same keyword arrives
    // in translateChildObject and ends in the same setter.
    if (p.is(puKw("rotation_speed"), puKw("geom_rot_rotation_speed"))) {
        auto attribute = p.fixedAttribute();
        // The null test is evaluated before taken runs, and the pointer is moved out only inside
        // the lambda, so the test still sees the full pointer. Moving it earlier would make a good
        // attribute look like a failed one.
        return taken(attribute != nullptr, [&] { affector->setRotationSpeed(std::move(attribute)); });
    }
    if (p.is(puKw("rotation_axis"), puKw("geom_rot_axis")))
        return taken(p.vector3(&axis), [&] { affector->setRotationAxis(axis); });
    return false;
}

// Takes the block form of rotation_speed. The keyword is checked before the attribute is built, so
// a block of another class is turned down without touching the rotator.
bool PUGeometryRotatorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUGeometryRotator>(node);
    if (!object || !affector ||
        !motionTrClassIs(*object, puKw("rotation_speed"), puKw("geom_rot_rotation_speed")))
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
    if (p.is(puKw("radius"), puKw("velocity_matching_radius")))
        return taken(p.real(&value), [&] { affector->setRadius(value); });
    return false;
}

// Has a single spelling for its one keyword, unlike most settings here; a plain "radius" is not
// recognised for this affector.
bool PUCollisionAvoidanceAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                    PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUCollisionAvoidanceAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    if (p.is(puKw("avoidance_radius")))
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
    if (p.is(puKw("resize"), puKw("align_aff_resize")))
        return taken(p.boolean(&flag), [&] { affector->setResize(flag); });
    return false;
}

// The one keyword here may be repeated: each path_follower_point adds a point to the path instead
// of replacing a value, so the order of the lines in the script is the order in which points are
// added.
bool PUPathFollowerTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUPathFollower>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    Vec3 point;
    // An unknown keyword and a point that cannot be read get the same answer, false, and the path
    // stays as it was.
    if (!p.is(puKw("path_follower_point")) || !p.vector3(&point))
        return false;
    // Tested before adding and with >=, so script lines cannot take the path past kMaxPathPoints:
    // with one point fewer the next is still added, and the one after it is logged and refused.
    // The points already added stay.
    if (affector->getPath().getNumPoints() >= kMaxPathPoints) {
        engineLog("PUScript: path_follower_point at %s:%u is past %u points, refused",
                  printableName(prop->file).c_str(), prop->line, kMaxPathPoints);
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
    if (p.is(puKw("max_deviation"), puKw("line_aff_max_deviation")))
        return taken(p.real(&value), [&] { affector->setMaxDeviation(value); });
    if (p.is(puKw("time_step"), puKw("line_aff_time_step")))
        return taken(p.real(&value), [&] { affector->setTimeStep(value); });
    // The end is a vector and has its own local; the other three settings share the one float,
    // which works because a call handles a single property and returns at its match.
    if (p.is(puKw("end"), puKw("line_aff_end")))
        return taken(p.vector3(&end), [&] { affector->setEnd(end); });
    if (p.is(puKw("drift"), puKw("line_aff_drift")))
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
    // The two distances are handed over separately and not compared here, so a script may give
    // them in either order or give just one.
    if (p.is(puKw("min_distance"), puKw("follower_min_distance")))
        return taken(p.real(&value), [&] { affector->setMinDistance(value); });
    if (p.is(puKw("max_distance"), puKw("follower_max_distance")))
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
    if (p.is(puKw("time_step"), puKw("time_step_animation")))
        return taken(p.real(&value), [&] { affector->setAnimationTimeStep(value); });
    // The script value is read as a full unsigned int and cut to 16 bits for the setter, so an
    // index above 65535 wraps around.
    if (p.is(puKw("start_texture_coords_range"), puKw("texture_coords_start")))
        return taken(p.unsignedInt(&index), [&] { affector->setTextureCoordsStart(motionTrLow16(index)); });
    if (p.is(puKw("end_texture_coords_range"), puKw("texture_coords_end")))
        return taken(p.unsignedInt(&index), [&] { affector->setTextureCoordsEnd(motionTrLow16(index)); });
    if (p.is(puKw("texture_animation_type"))) {
        // Enumerated words are matched by hand instead of through taken, because a word that reads
        // well can still be unknown. In that case the method returns false and the animation type
        // is left as it was.
        if (!p.word(&word))
            return false;
        if (word == puKw("loop"))
            affector->setTextureAnimationType(PUTextureAnimator::TAT_LOOP);
        else if (word == puKw("up_down"))
            affector->setTextureAnimationType(PUTextureAnimator::TAT_UP_DOWN);
        else if (word == puKw("random"))
            affector->setTextureAnimationType(PUTextureAnimator::TAT_RANDOM);
        else
            return false;
        return true;
    }
    if (p.is(puKw("texture_start_random")))
        return taken(p.boolean(&flag), [&] { affector->setStartRandom(flag); });
    return false;
}

bool PUColorAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUColorAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    if (p.is(puKw("time_colour"), puKw("colour_aff_time_colour"))) {
        // This count check also guards the array below: the loop runs over all the values, and
        // slots has room for five. Widening the range means enlarging slots too.
        if (!validatePropertyValueCountRange(compiler, *prop, prop->name, 4, 5))
            return false;
        // Time, red, green, blue and an optional alpha, each read where it stands; a value
        // that is no number leaves its slot at 0, the time included.
        float slots[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t i = 0; i < prop->values.size(); ++i)
            getFloat(*prop->values[i], &slots[i]);
        // "time_colour 0.5 1 0.2 0 1" becomes time 0.5 with the colour (1, 0.2, 0, 1). Leave out
        // the last number and alpha is 0, not 1. Each such line makes its own addColour call, so
        // several of them describe a change of colour over time.
        affector->addColour(slots[0], Vec4(slots[1], slots[2], slots[3], slots[4]));
        return true;
    }
    if (p.is(puKw("colour_operation"))) {
        std::string word;
        if (!p.word(&word))
            return false;
        // Any other word returns false before a setter is called, so the operation in force stays.
        if (word == puKw("set"))
            affector->setColourOperation(PUColorAffector::CAO_SET);
        else if (word == puKw("multiply"))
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
    if (p.is(puKw("use_own_rotation"), puKw("tex_rot_use_own_rotation")))
        return taken(p.boolean(&flag), [&] { affector->setUseOwnRotationSpeed(flag); });
    // Speed and rotation are separate attributes with separate setters. Both can be a plain value
    // here or a block in translateChildObject, and the spellings must stay the same in the two
    // methods for both forms to work.
    if (p.is(puKw("rotation_speed"), puKw("tex_rot_speed"))) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotationSpeed(std::move(attribute)); });
    }
    if (p.is(puKw("rotation"), puKw("tex_rot_rotation"))) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotation(std::move(attribute)); });
    }
    return false;
}

// Reports a block with a matching keyword as taken even when no attribute comes out of it; the
// rotator then keeps the attribute it had. False is left for blocks that are not the rotator's.
bool PUTextureRotatorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUTextureRotator>(node);
    if (!object || !affector)
        return false;
    if (motionTrClassIs(*object, puKw("rotation_speed"), puKw("tex_rot_speed"))) {
        if (auto attribute = attributeOf(compiler, node))
            affector->setRotationSpeed(std::move(attribute));
        return true;
    }
    if (motionTrClassIs(*object, puKw("rotation"), puKw("tex_rot_rotation"))) {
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
    // Wraps the plain value in an attribute, so the affector gets the same kind of object from
    // this form as from a velocity_scale block.
    if (p.is(puKw("velocity_scale"))) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setDynScaleVelocity(std::move(attribute)); });
    }
    if (p.is(puKw("since_start_system")))
        return taken(p.boolean(&flag), [&] { affector->setSinceStartSystem(flag); });
    if (p.is(puKw("stop_at_flip")))
        return taken(p.boolean(&flag), [&] { affector->setStopAtFlip(flag); });
    return false;
}

bool PUScaleVelocityAffectorTranslator::translateChildObject(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUScaleVelocityAffector>(node);
    if (!object || !affector || !motionTrClassIs(*object, puKw("velocity_scale")))
        return false;
    // The setter runs only for a non-null attribute, so a block that yields none cannot clear the
    // scale already set.
    if (auto attribute = attributeOf(compiler, node))
        affector->setDynScaleVelocity(std::move(attribute));
    return true;
}

namespace {

using ScaleTrSetter = void (PUScaleAffector::*)(std::unique_ptr<PUDynamicAttribute>);

// The scale setter of a keyword ("xyz_scale", "x_scale", ...), or null.
ScaleTrSetter scaleTrSetterFor(const std::string& keyword) {
    // Both the property and the block method of the scale translator look their keyword up here,
    // so an axis added to this list works in both forms at once.
    if (keyword == puKw("xyz_scale"))
        return &PUScaleAffector::setDynScaleXYZ;
    if (keyword == puKw("x_scale"))
        return &PUScaleAffector::setDynScaleX;
    if (keyword == puKw("y_scale"))
        return &PUScaleAffector::setDynScaleY;
    if (keyword == puKw("z_scale"))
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
    // The lookup doubles as the keyword test: a null setter means the property is no scale, and
    // control falls through to since_start_system below. "x_scale 2", for example, yields
    // setDynScaleX and hands it an attribute made from the 2.
    if (ScaleTrSetter setter = scaleTrSetterFor(prop->name)) {
        auto attribute = p.fixedAttribute();
        // Calls through the member pointer on this affector. The parentheses are needed, since a
        // call binds tighter than ->*.
        return taken(attribute != nullptr, [&] { (affector->*setter)(std::move(attribute)); });
    }
    bool flag = false;
    if (p.is(puKw("since_start_system")))
        return taken(p.boolean(&flag), [&] { affector->setSinceStartSystem(flag); });
    return false;
}

bool PUScaleAffectorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUScaleAffector>(node);
    // A node that is no object yields a null setter, as an unknown keyword does, so the test below
    // covers both cases without looking at object again.
    ScaleTrSetter setter = object ? scaleTrSetterFor(object->classKeyword) : nullptr;
    if (!affector || !setter)
        return false;
    if (auto attribute = attributeOf(compiler, node))
        (affector->*setter)(std::move(attribute));
    return true;
}

// Hands each translator over to the affector translator under its type name, giving up ownership
// with the unique_ptr. Run it before translating scripts that use these affectors, since the
// property methods above are reached by way of this registration. A new translator in this group
// needs a line here as well. The names are spelled independently of the classes: "Colour" stands
// for the PUColorAffector translator.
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
