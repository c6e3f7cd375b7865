/*
 * Applies the properties of force affectors and colliders to the affector that was built for the
 * enclosing block. Each translator first checks that the node is a property or object and that its
 * affector has the expected class, then matches the name, reads the value and calls one setter.
 * Returning false tells the caller that the node was not taken, whether the name was unknown or
 * the value unusable. Types with a common base try their own words first and pass the rest to the
 * base translator. The registration function at the end ties each translator to its type name and
 * has to run before those types can be looked up.
 */
#include "engine/particles3d/script/PUForceAffectorTranslators.h"

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/particles3d/PUColliders.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUForceAffectors.h"
#include "engine/particles3d/PUForceField.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

// Serves as a translator in its own right and as the last step for the linear and sine forces. The
// affector is looked up as the base class, so a derived force passes the check too.
bool PUBaseForceAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUBaseForceAffector>(node);
    if (!prop || !affector)
        return false;
    // Built only after the null check, because it dereferences prop.
    const Property p(compiler, *prop);
    Vec3 vector;
    std::string word;
    // Each setting answers to a short word and a longer prefixed one. The lambda captures vector
    // by reference, and the read is an argument evaluated before taken's body starts, so the
    // setter gets the value that was read and not the initial one.
    if (p.is(puKw("force_vector"), puKw("force_aff_vector")))
        return taken(p.vector3(&vector), [&] { affector->setForceVector(vector); });
    if (p.is(puKw("force_application"), puKw("force_aff_application"))) {
        if (!p.word(&word))
            return false;
        // Only these two words are accepted. Another one returns false before a setter is called,
        // so the application mode stays as it was.
        if (word == puKw("add"))
            affector->setForceApplication(PUBaseForceAffector::ForceApplication::FA_ADD);
        else if (word == puKw("average"))
            affector->setForceApplication(PUBaseForceAffector::ForceApplication::FA_AVERAGE);
        else
            return false;
        return true;
    }
    return false;
}

bool PULinearForceAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    // This type has no words of its own, but the class is still checked: the base translator alone
    // would accept any affector derived from the base force.
    if (!affectorOf<PULinearForceAffector>(node))
        return false;
    return PUBaseForceAffectorTranslator().translateChildProperty(compiler, node);
}

bool PUSineForceAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUSineForceAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    // The two limits are separate properties, so a script may give one, both or neither, in either
    // order; a limit that isn't given keeps its stored value.
    if (p.is(puKw("min_frequency"), puKw("sinef_aff_frequency_min")))
        return taken(p.real(&value), [&] { affector->setFrequencyMin(value); });
    if (p.is(puKw("max_frequency"), puKw("sinef_aff_frequency_max")))
        return taken(p.real(&value), [&] { affector->setFrequencyMax(value); });
    // Names that aren't frequencies go to the base, which adds force_vector and force_application.
    // A temporary is enough, since the base method carries nothing from one call to the next.
    return PUBaseForceAffectorTranslator().translateChildProperty(compiler, node);
}

bool PUGravityAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUGravityAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    if (p.is(puKw("gravity")))
        return taken(p.real(&value), [&] { affector->setGravity(value); });
    return false;
}

bool PUJetAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUJetAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    // Other names are turned away before fixedAttribute is called, so no attribute is built for a
    // property that isn't the jet's.
    if (!p.is(puKw("acceleration"), puKw("jet_aff_accel")))
        return false;
    auto attribute = p.fixedAttribute();
    // The null test is evaluated while attribute still holds its object; the move happens only
    // when the lambda runs. Moving it earlier would make a good value look like a failed one.
    return taken(attribute != nullptr, [&] { affector->setDynAcceleration(std::move(attribute)); });
}

// Handles acceleration written as a block, where the property form above takes a plain value. Both
// end in setDynAcceleration, so whichever comes later in the script replaces the earlier one.
bool PUJetAffectorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUJetAffector>(node);
    // The block is recognised by its class keyword, in either spelling. What kind of attribute it
    // describes is left to attributeOf.
    if (!object || !affector ||
        (object->classKeyword != puKw("acceleration") && object->classKeyword != puKw("jet_aff_accel")))
        return false;
    // The block is the jet's either way; an attribute of no known kind leaves the old one.
    if (auto attribute = attributeOf(compiler, node))
        affector->setDynAcceleration(std::move(attribute));
    return true;
}

bool PUVortexAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUVortexAffector>(node);
    if (!prop || !affector)
        return false;
    const Property p(compiler, *prop);
    Vec3 axis;
    if (p.is(puKw("rotation_axis"), puKw("vortex_aff_vector")))
        return taken(p.vector3(&axis), [&] { affector->setRotationVector(axis); });
    // Speed is held as an attribute while the axis is a plain vector, so only the speed also has a
    // block form, read by translateChildObject below.
    if (p.is(puKw("rotation_speed"), puKw("vortex_aff_speed"))) {
        auto attribute = p.fixedAttribute();
        return taken(attribute != nullptr, [&] { affector->setRotationSpeed(std::move(attribute)); });
    }
    return false;
}

bool PUVortexAffectorTranslator::translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUObjectAbstractNode* object = asObject(node);
    auto* affector = affectorOf<PUVortexAffector>(node);
    if (!object || !affector ||
        (object->classKeyword != puKw("rotation_speed") && object->classKeyword != puKw("vortex_aff_speed")))
        return false;
    if (auto attribute = attributeOf(compiler, node))
        affector->setRotationSpeed(std::move(attribute));
    // True even when attributeOf gave nothing: the block was recognised as the vortex's, and the
    // rotation speed stored before remains in use.
    return true;
}

namespace {

// Reading a script never regenerates the field: the setters only store while suppressed,
// and the field is generated from the stored settings when the system prepares the affector.
class ForceFieldTrSuppressed {
  public:
    // The affector is dereferenced at once, so callers check it for null before making the guard.
    explicit ForceFieldTrSuppressed(PUForceFieldAffector* affector) : affector_(affector) {
        affector_->suppressGeneration(true);
    }
    // Runs on every way out of the scope, refusals included. It sets false outright instead of
    // restoring an earlier state, so two guards on one affector must not be nested: the inner one
    // would end the outer one's suppression.
    ~ForceFieldTrSuppressed() { affector_->suppressGeneration(false); }
    // A copy would have its own destructor and lift the suppression while the first guard was
    // still in scope.
    ForceFieldTrSuppressed(const ForceFieldTrSuppressed&) = delete;
    ForceFieldTrSuppressed& operator=(const ForceFieldTrSuppressed&) = delete;

  private:
    // Not owned; it has to outlive the guard, whose destructor still uses it.
    PUForceFieldAffector* affector_;
};

}  // namespace

bool PUForceFieldAffectorTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                            PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* affector = affectorOf<PUForceFieldAffector>(node);
    if (!prop || !affector)
        return false;
    // Comes after the null check and before the first setter. It needs a name, since an unnamed
    // temporary would be destroyed at the end of this statement and the setters below would run
    // unsuppressed.
    const ForceFieldTrSuppressed suppressed(affector);
    const Property p(compiler, *prop);
    float real = 0.0f;
    unsigned int count = 0;
    bool flag = false;
    Vec3 vector;
    std::string word;
    // The word picks between realtime calculation and a matrix; a word that is neither leaves the
    // stored type alone.
    if (p.is(puKw("forcefield_type"))) {
        if (!p.word(&word))
            return false;
        if (word == puKw("realtime"))
            affector->setForceFieldType(PUForceField::FF_REALTIME_CALC);
        else if (word == puKw("matrix"))
            affector->setForceFieldType(PUForceField::FF_MATRIX_CALC);
        else
            return false;
        return true;
    }
    if (p.is(puKw("delta")))
        return taken(p.real(&real), [&] { affector->setDelta(real); });
    if (p.is(puKw("force")))
        return taken(p.real(&real), [&] { affector->setScaleForce(real); });
    if (p.is(puKw("octaves")))
        return taken(p.unsignedInt(&count),
                     [&] { affector->setOctaves(static_cast<uint16_t>(count & 0xFFFFu)); });
    if (p.is(puKw("frequency")))
        return taken(p.real(&real), [&] { affector->setFrequency(real); });
    if (p.is(puKw("amplitude")))
        return taken(p.real(&real), [&] { affector->setAmplitude(real); });
    if (p.is(puKw("persistence")))
        return taken(p.real(&real), [&] { affector->setPersistence(real); });
    if (p.is(puKw("forcefield_size"))) {
        if (!p.unsignedInt(&count))
            return false;
        // Both ends are checked before the setter, so a refused size leaves the old one stored.
        // Sizes 1 and kMaxForceFieldSize themselves pass; 0 and kMaxForceFieldSize + 1 don't.
        if (count == 0 || count > kMaxForceFieldSize) {
            // The log gives the refused size, the script position and the permitted range, because
            // the false returned next can't tell the caller that the value, and not the name, was
            // at fault.
            engineLog("PUScript: forcefield_size %u at %s:%u is outside 1 to %u, refused", count,
                      printableName(prop->file).c_str(), prop->line, kMaxForceFieldSize);
            return false;
        }
        affector->setForceFieldSize(count);
        return true;
    }
    if (p.is(puKw("worldsize")))
        return taken(p.vector3(&vector), [&] { affector->setWorldSize(vector); });
    // The three axes have a flag each, so a script can ignore the negative side of one axis
    // without touching the other two.
    if (p.is(puKw("ignore_negative_x")))
        return taken(p.boolean(&flag), [&] { affector->setIgnoreNegativeX(flag); });
    if (p.is(puKw("ignore_negative_y")))
        return taken(p.boolean(&flag), [&] { affector->setIgnoreNegativeY(flag); });
    if (p.is(puKw("ignore_negative_z")))
        return taken(p.boolean(&flag), [&] { affector->setIgnoreNegativeZ(flag); });
    if (p.is(puKw("movement")))
        return taken(p.vector3(&vector), [&] { affector->setMovement(vector); });
    if (p.is(puKw("movement_frequency")))
        return taken(p.real(&real), [&] { affector->setMovementFrequency(real); });
    return false;
}

// Reads the settings that the plane, box and sphere colliders share; those three end here for
// names they don't know. It is also registered as a translator by itself.
bool PUBaseColliderTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* collider = affectorOf<PUBaseCollider>(node);
    if (!prop || !collider)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    std::string word;
    if (p.is(puKw("friction"), puKw("collision_friction")))
        return taken(p.real(&value), [&] { collider->setFriction(value); });
    if (p.is(puKw("bouncyness"), puKw("collision_bouncyness")))
        return taken(p.real(&value), [&] { collider->setBouncyness(value); });
    // Chooses between treating a particle as a point and as a box. An unknown word is refused
    // without changing the collider.
    if (p.is(puKw("intersection"), puKw("collision_intersection"))) {
        if (!p.word(&word))
            return false;
        if (word == puKw("point"))
            collider->setIntersectionType(PUBaseCollider::IntersectionType::IT_POINT);
        else if (word == puKw("box"))
            collider->setIntersectionType(PUBaseCollider::IntersectionType::IT_BOX);
        else
            return false;
        return true;
    }
    // Unlike the three settings above, this one is matched under a single spelling.
    if (p.is(puKw("collision_type"))) {
        if (!p.word(&word))
            return false;
        if (word == puKw("bounce"))
            collider->setCollisionType(PUBaseCollider::CollisionType::CT_BOUNCE);
        else if (word == puKw("flow"))
            collider->setCollisionType(PUBaseCollider::CollisionType::CT_FLOW);
        else
            return false;
        return true;
    }
    return false;
}

bool PUPlaneColliderTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* collider = affectorOf<PUPlaneCollider>(node);
    if (!prop || !collider)
        return false;
    const Property p(compiler, *prop);
    Vec3 normal;
    if (p.is(puKw("normal"), puKw("plane_collider_normal")))
        return taken(p.vector3(&normal), [&] { collider->setNormal(normal); });
    // The normal is the plane's only word of its own. Friction, bouncyness, intersection and
    // collision_type are read by the base, which finds the same collider through the node again.
    return PUBaseColliderTranslator().translateChildProperty(compiler, node);
}

bool PUBoxColliderTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* collider = affectorOf<PUBoxCollider>(node);
    if (!prop || !collider)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    bool flag = false;
    // Width, height and depth are separate properties, so a box that gives only box_width keeps
    // the stored height and depth.
    if (p.is(puKw("box_width"), puKw("box_collider_width")))
        return taken(p.real(&value), [&] { collider->setWidth(value); });
    if (p.is(puKw("box_height"), puKw("box_collider_height")))
        return taken(p.real(&value), [&] { collider->setHeight(value); });
    if (p.is(puKw("box_depth"), puKw("box_collider_depth")))
        return taken(p.real(&value), [&] { collider->setDepth(value); });
    // Matched here and in the sphere translator but not in the base, so a plane collider refuses
    // inner_collision.
    if (p.is(puKw("inner_collision")))
        return taken(p.boolean(&flag), [&] { collider->setInnerCollision(flag); });
    return PUBaseColliderTranslator().translateChildProperty(compiler, node);
}

bool PUSphereColliderTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* collider = affectorOf<PUSphereCollider>(node);
    if (!prop || !collider)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    bool flag = false;
    if (p.is(puKw("radius"), puKw("sphere_collider_radius")))
        return taken(p.real(&value), [&] { collider->setRadius(value); });
    if (p.is(puKw("inner_collision")))
        return taken(p.boolean(&flag), [&] { collider->setInnerCollision(flag); });
    // Reached only for names other than the radius and inner_collision. A radius whose value can't
    // be read returns above and is never offered to the base.
    return PUBaseColliderTranslator().translateChildProperty(compiler, node);
}

bool PUInterParticleColliderTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                               PUAbstractNode* node) {
    const PUPropertyAbstractNode* prop = asProperty(node);
    auto* collider = affectorOf<PUParticle3DInterParticleCollider>(node);
    if (!prop || !collider)
        return false;
    const Property p(compiler, *prop);
    float value = 0.0f;
    std::string word;
    using Response = PUParticle3DInterParticleCollider::InterParticleCollisionResponse;
    if (p.is(puKw("adjustment"), puKw("ip_adjustment")))
        return taken(p.real(&value), [&] { collider->setAdjustment(value); });
    if (p.is(puKw("collision_response"), puKw("ip_collision_response"))) {
        if (!p.word(&word))
            return false;
        if (word == puKw("average_velocity"))
            collider->setInterParticleCollisionResponse(Response::IPCR_AVERAGE_VELOCITY);
        else if (word == puKw("angle_based_velocity"))
            collider->setInterParticleCollisionResponse(Response::IPCR_ANGLE_BASED_VELOCITY);
        else
            return false;
        return true;
    }
    // There is no step to the base collider translator here, so words such as friction or
    // bouncyness are refused for this type.
    return false;
}

// Each call hands a new translator over to the affector translator under the type name that a
// script uses. A translator class added to this file has no effect on scripts until it gets a line
// here.
void registerPUForceAffectorTranslators() {
    PUAffectorTranslator::registerTypeTranslator("Dummy01",
                                                 std::make_unique<PUBaseForceAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("LinearForce",
                                                 std::make_unique<PULinearForceAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("SineForce",
                                                 std::make_unique<PUSineForceAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Gravity", std::make_unique<PUGravityAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Jet", std::make_unique<PUJetAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Vortex", std::make_unique<PUVortexAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("ForceField",
                                                 std::make_unique<PUForceFieldAffectorTranslator>());
    PUAffectorTranslator::registerTypeTranslator("Dummy02", std::make_unique<PUBaseColliderTranslator>());
    PUAffectorTranslator::registerTypeTranslator("PlaneCollider",
                                                 std::make_unique<PUPlaneColliderTranslator>());
    PUAffectorTranslator::registerTypeTranslator("BoxCollider", std::make_unique<PUBoxColliderTranslator>());
    PUAffectorTranslator::registerTypeTranslator("SphereCollider",
                                                 std::make_unique<PUSphereColliderTranslator>());
    PUAffectorTranslator::registerTypeTranslator("InterParticleCollider",
                                                 std::make_unique<PUInterParticleColliderTranslator>());
}

}  // namespace engine
