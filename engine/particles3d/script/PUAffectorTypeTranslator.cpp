/*
 * Reads the values of one script property in two steps: validateProperty checks them against the
 * expected kind, and only then are they converted. The order of the two calls matters, since
 * values[0] exists only once the check has passed.
 */
#include "engine/particles3d/script/PUAffectorTypeTranslator.h"

#include "engine/particles3d/PUDynamicAttribute.h"

namespace engine {

bool PUAffectorTypeTranslator::Property::real(float* out) const {
    return validateProperty(compiler_, prop_, prop_.name, VAL_REAL) && getFloat(*prop_.values[0], out);
}

bool PUAffectorTypeTranslator::Property::boolean(bool* out) const {
    return validateProperty(compiler_, prop_, prop_.name, VAL_BOOL) && getBoolean(*prop_.values[0], out);
}

bool PUAffectorTypeTranslator::Property::unsignedInt(unsigned int* out) const {
    return validateProperty(compiler_, prop_, prop_.name, VAL_UINT) && getUInt(*prop_.values[0], out);
}

bool PUAffectorTypeTranslator::Property::word(std::string* out) const {
    return validateProperty(compiler_, prop_, prop_.name, VAL_STRING) && getString(*prop_.values[0], out);
}

bool PUAffectorTypeTranslator::Property::vector3(Vec3* out) const {
    // The vector is read into a local first, so a list that fails partway never leaves a
    // half-written result in the caller's variable.
    Vec3 value(0.0f, 0.0f, 0.0f);
    if (!validateProperty(compiler_, prop_, prop_.name, VAL_VECTOR3) ||
        !getVector3(prop_.values.begin(), prop_.values.end(), &value, 3))
        return false;
    *out = value;
    return true;
}

std::unique_ptr<PUDynamicAttribute> PUAffectorTypeTranslator::Property::fixedAttribute() const {
    float value = 0.0f;
    // A failed read returns before anything is allocated, so callers can test the pointer alone to
    // learn whether the property was a number.
    if (!real(&value))
        return nullptr;
    auto fixed = std::make_unique<PUDynamicAttributeFixed>();
    fixed->setValue(value);
    return fixed;
}

std::unique_ptr<PUDynamicAttribute> PUAffectorTypeTranslator::attributeOf(PUScriptCompiler* compiler,
                                                                          PUAbstractNode* node) {
    return PUDynamicAttributeTranslator::takeAttribute(compiler, node);
}

}  // namespace engine
