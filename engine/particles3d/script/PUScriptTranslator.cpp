/*
 * Turns the node tree of a compiled particle script into particle systems, techniques and dynamic
 * attributes. registerPUScriptLayer installs the callbacks through which the runtime gets here;
 * the one for files compiles a script and hands its nodes to PUTranslateManager. Nested objects go
 * through processNode to the translator getTranslator picks, while properties are checked by
 * validateProperty before a reader converts their text. A parent passes its runtime object down
 * through its node's context, so that context must be set before the children are walked. The
 * manager's translators are shared instances, given their target before a run and cleared of it
 * afterwards.
 */
#include "engine/particles3d/script/PUScriptTranslator.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUEmitterTranslator.h"
#include "engine/particles3d/script/PUEventHandlerTranslator.h"
#include "engine/particles3d/script/PUForceAffectorTranslators.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUMotionAffectorTranslators.h"
#include "engine/particles3d/script/PUObserverTranslator.h"
#include "engine/particles3d/script/PURendererTranslator.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

// Checked downcast: objects and properties give null, so each reader below refuses a non-atom with
// one test.
const PUAtomAbstractNode* asAtom(const PUAbstractNode& node) {
    return node.type == ANT_ATOM ? static_cast<const PUAtomAbstractNode*>(&node) : nullptr;
}

// Leading blanks are skipped and text after the number is ignored, as a "%f"-style scan
// reads; but the decimal point never depends on the locale.
const char* skipBlanks(const std::string& text) {
    // c_str() ends in a zero, which matches none of the blanks, so the loop also stops on empty or
    // all-blank text.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

// True when a number that did not fit a float was too small rather than too large: a negative
// exponent, or no digit before the point but zeros.
bool underflowed(const char* begin, const char* end, bool hex) {
    // In a hexadecimal number 'e' is a digit, so the exponent letter there is 'p'.
    const char exponent = hex ? 'p' : 'e';
    for (const char* p = begin; p < end; ++p) {
        // OR with 0x20 folds upper case to lower. Once an exponent is found its sign alone
        // decides: "1e-50" was too small, "1e50" too large.
        if ((*p | 0x20) == exponent)
            return p + 1 < end && p[1] == '-';
    }
    // Without an exponent the digits before the point decide: a zero, a point and fifty more zeros
    // before the first other digit is too small, while a one followed by fifty zeros is too large.
    for (const char* p = begin; p < end && *p != '.'; ++p) {
        if (*p != '0')
            return false;
    }
    return true;
}

// Reads as a "%f" conversion does: a sign, then a decimal or a "0x" hexadecimal number; a number
// too small for a float reads as zero. Numbers too large for a float, "nan" and "inf" are no
// numbers here: they would reach rates, lifetimes and sizes.
bool scanFloat(const std::string& text, float* out) {
    const char* begin = skipBlanks(text);
    const char* end = text.c_str() + text.size();
    // The sign is taken off by hand because std::from_chars accepts no leading '+'.
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // std::from_chars does accept a '-', so without this test "+-5" would read as -5.
    if (begin < end && (*begin == '+' || *begin == '-'))
        return false;  // one sign only
    float value = 0.0f;
    // A hex digit must follow "0x" or "0x.", so "0x1.8p1" reads as 3. A bare "0x" stays decimal
    // and reads as 0, with the 'x' ignored as trailing text.
    const bool hex =
        end - begin > 2 && begin[0] == '0' && (begin[1] | 0x20) == 'x' &&
        (std::isxdigit(static_cast<unsigned char>(begin[2])) ||
         (begin[2] == '.' && end - begin > 3 && std::isxdigit(static_cast<unsigned char>(begin[3]))));
    // std::from_chars takes no "0x" prefix even in hex format, so it is stepped over here.
    const char* digits = hex ? begin + 2 : begin;
    auto result =
        std::from_chars(digits, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // On an out-of-range result std::from_chars leaves value alone and sets ptr to the end of the
    // number, so text after the number is not searched for an exponent. The isfinite test is
    // needed because "nan" and "inf" parse without an error.
    if (result.ec == std::errc::result_out_of_range && underflowed(digits, result.ptr, hex))
        value = 0.0f;
    else if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    *out = negative ? -value : value;
    return true;
}

// Reads a signed decimal integer and ignores what follows it: "3.7" gives 3 and "-5" gives -5. The
// magnitude is parsed as unsigned, for which std::from_chars takes no sign, so "+-5" is refused.
// out is written only on success.
bool scanInteger(const std::string& text, long long* out) {
    const char* begin = skipBlanks(text);
    const char* end = text.c_str() + text.size();
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    unsigned long long magnitude = 0;
    auto result = std::from_chars(begin, end, magnitude);
    // The UINT_MAX cap lets one scan serve both getInt and getUInt, which narrow the range
    // further, and keeps the negation below from overflowing long long.
    if (result.ec != std::errc() || magnitude > static_cast<unsigned long long>(UINT_MAX))
        return false;
    *out = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Reads up to the smaller of maxEntries and components, passing each number to set with its index,
// and succeeds only when that many were there. With maxEntries 3 and the values "1 2" it returns
// false, yet set has already run for 0 and 1, so callers must not use the target after a failure.
// Values beyond the limit are neither read nor refused.
template <typename Setter>
bool readComponents(PUScriptTranslator::ValueIterator i, PUScriptTranslator::ValueIterator end,
                    int maxEntries, int components, Setter set) {
    int n = 0;
    while (i != end && n < maxEntries && n < components) {
        float value = 0.0f;
        if (!PUScriptTranslator::getFloat(**i, &value))
            return false;
        set(n, value);
        ++n;
        ++i;
    }
    return n == maxEntries || n == components;
}

}  // namespace

// --- Base ---------------------------------------------------------------------------------

void PUScriptTranslator::translate(PUScriptCompiler*, PUAbstractNode*) {}
// False means "not taken": translateComponentChildren then reports the property as unknown.
bool PUScriptTranslator::translateChildProperty(PUScriptCompiler*, PUAbstractNode*) {
    return false;
}
// False here makes translateComponentChildren pass the object on to processNode.
bool PUScriptTranslator::translateChildObject(PUScriptCompiler*, PUAbstractNode*) {
    return false;
}

// A failed read leaves result as it was, so a default set by the caller survives; the integer
// readers below keep the same rule.
bool PUScriptTranslator::getFloat(const PUAbstractNode& node, float* result) {
    const PUAtomAbstractNode* atom = asAtom(node);
    return atom && scanFloat(atom->value, result);
}

// scanInteger lets magnitudes up to UINT_MAX through, so the int range is checked here before the
// cast: 3000000000 is refused rather than wrapped.
bool PUScriptTranslator::getInt(const PUAbstractNode& node, int* result) {
    const PUAtomAbstractNode* atom = asAtom(node);
    long long value = 0;
    if (!atom || !scanInteger(atom->value, &value) || value < INT_MIN || value > INT_MAX)
        return false;
    *result = static_cast<int>(value);
    return true;
}

// No upper check is needed, since scanInteger already caps the magnitude at UINT_MAX.
bool PUScriptTranslator::getUInt(const PUAbstractNode& node, unsigned int* result) {
    const PUAtomAbstractNode* atom = asAtom(node);
    long long value = 0;
    if (!atom || !scanInteger(atom->value, &value) || value < 0)
        return false;
    *result = static_cast<unsigned int>(value);
    return true;
}

// Only the exact text "true" gives true. Any other atom, "True" or "1" included, reads as false
// and still counts as a successful read, so a misspelt word switches a setting off instead of
// leaving it alone.
bool PUScriptTranslator::getBoolean(const PUAbstractNode& node, bool* result) {
    const PUAtomAbstractNode* atom = asAtom(node);
    if (!atom)
        return false;
    *result = atom->value == "true";
    return true;
}

// Takes the atom's text as it stands; empty text is a successful read too.
bool PUScriptTranslator::getString(const PUAbstractNode& node, std::string* result) {
    const PUAtomAbstractNode* atom = asAtom(node);
    if (!atom)
        return false;
    *result = atom->value;
    return true;
}

bool PUScriptTranslator::getVector2(ValueIterator i, ValueIterator end, Vec2* result, int maxEntries) {
    return readComponents(i, end, maxEntries, 2,
                          [&](int n, float v) { (n == 0 ? result->x : result->y) = v; });
}

bool PUScriptTranslator::getVector3(ValueIterator i, ValueIterator end, Vec3* result, int maxEntries) {
    float* slots[] = {&result->x, &result->y, &result->z};
    return readComponents(i, end, maxEntries, 3, [&](int n, float v) { *slots[n] = v; });
}

bool PUScriptTranslator::getVector4(ValueIterator i, ValueIterator end, Vec4* result, int maxEntries) {
    float* slots[] = {&result->x, &result->y, &result->z, &result->w};
    return readComponents(i, end, maxEntries, 4, [&](int n, float v) { *slots[n] = v; });
}

bool PUScriptTranslator::getQuaternion(ValueIterator i, ValueIterator end, Quaternion* result,
                                       int maxEntries) {
    // The slot order carries the script's order: "1 0 0 0" gives w = 1 and the rest 0, which is no
    // rotation.
    float* slots[] = {&result->w, &result->x, &result->y, &result->z};
    return readComponents(i, end, maxEntries, 4, [&](int n, float v) { *slots[n] = v; });
}

// Checks that a property has the number and kind of values its form asks for, so that a caller may
// then use values[0] without a bounds check. Numeric forms do a trial read with the same readers
// the caller uses, and counts are exact: four numbers do not pass as VAL_VECTOR3.
bool PUScriptTranslator::validateProperty(PUScriptCompiler*, const PUPropertyAbstractNode& prop,
                                          const std::string&, int form) {
    const auto& values = prop.values;
    if (values.empty())
        return false;
    const size_t count = values.size();
    float f = 0.0f;
    auto allFloats = [&](size_t n) {
        if (count != n)
            return false;
        for (const auto& value : values) {
            if (!getFloat(*value, &f))
                return false;
        }
        return true;
    };
    switch (form) {
        case VAL_REAL:
            return allFloats(1);
        case VAL_BOOL:
            // Any single atom passes, whatever its text, in step with getBoolean.
            return count == 1 && values[0]->type == ANT_ATOM;
        case VAL_UINT: {
            unsigned int u = 0;
            return count == 1 && getUInt(*values[0], &u);
        }
        case VAL_INT: {
            int i = 0;
            return count == 1 && getInt(*values[0], &i);
        }
        case VAL_STRING:
            // The kind of the value is not checked here; getString refuses it later if it is not
            // an atom.
            return count == 1;
        case VAL_VECTOR2:
            return allFloats(2);
        case VAL_VECTOR3:
            return allFloats(3);
        case VAL_VECTOR4:
        case VAL_QUATERNION:
            return allFloats(4);
        case VAL_COLOUR:
            // Three or four values pass by count alone, so whoever reads the colour must still
            // check that they are numbers.
            return count == 3 || count == 4;
        // A form without a case passes with whatever values it has, as long as there is at least
        // one.
        default:
            return true;
    }
}

bool PUScriptTranslator::validatePropertyHasValues(PUScriptCompiler*, const PUPropertyAbstractNode& prop) {
    return !prop.values.empty();
}

// n is an upper bound, not an exact count: with n = 3, a property with no values passes and one
// with four does not.
bool PUScriptTranslator::validatePropertyValueCount(PUScriptCompiler*, const PUPropertyAbstractNode& prop,
                                                    const std::string&, size_t n) {
    return prop.values.size() <= n;
}

bool PUScriptTranslator::validatePropertyValueCountRange(PUScriptCompiler*,
                                                         const PUPropertyAbstractNode& prop,
                                                         const std::string&, size_t min, size_t max) {
    return prop.values.size() >= min && prop.values.size() <= max;
}

// Looser than validateProperty with VAL_VECTOR3: "1 2 3 4" passes, because getVector3 stops after
// three values.
bool PUScriptTranslator::validatePropertyVector3(PUScriptCompiler*, const PUPropertyAbstractNode& prop) {
    Vec3 v;
    return getVector3(prop.values.begin(), prop.values.end(), &v, 3);
}

bool PUScriptTranslator::validatePropertyVector4(PUScriptCompiler*, const PUPropertyAbstractNode& prop) {
    Vec4 v;
    return getVector4(prop.values.begin(), prop.values.end(), &v, 4);
}

bool PUScriptTranslator::validatePropertyQuaternion(PUScriptCompiler*, const PUPropertyAbstractNode& prop) {
    Quaternion q;
    return getQuaternion(prop.values.begin(), prop.values.end(), &q, 4);
}

// Sends an object to the translator of its kind. When getTranslator finds none, the object is
// skipped together with everything below it.
void PUScriptTranslator::processNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return;
    if (PUScriptTranslator* translator = PUTranslateManager::getInstance()->getTranslator(node))
        translator->translate(compiler, node);
}

// --- System and technique -------------------------------------------------------------------

void PUParticleSystem3DTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // translateParticleSystem sends each top-level node here, so stray words and properties are
    // dropped at this point, and unnamed objects just after it. Nothing is translated while no
    // system is set.
    if (!node || node->type != ANT_OBJECT || !system_)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->name.empty())
        return;
    system_->setName(object->name);
    // Must come before the walk: a technique below finds the system to join through this context
    // and is not made without it.
    object->context.set(PUContextKind::System, system_);
    for (auto& child : object->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child.get());
        } else if (child->type == ANT_PROPERTY) {
            auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
            if (prop.name == puKw("scale")) {
                // The setters run only after all three numbers were read, so a short or malformed
                // scale changes no axis.
                Vec3 scale;
                if (validateProperty(compiler, prop, prop.name, VAL_VECTOR3) &&
                    getVector3(prop.values.begin(), prop.values.end(), &scale, 3)) {
                    system_->setScaleX(scale.x);
                    system_->setScaleY(scale.y);
                    system_->setScaleZ(scale.z);
                }
            } else if (prop.name == puKw("scale_velocity")) {
                float value = 0.0f;
                if (validateProperty(compiler, prop, prop.name, VAL_REAL) &&
                    getFloat(*prop.values[0], &value))
                    system_->setParticleSystemScaleVelocity(value);
            } else if (prop.name == puKw("keep_local")) {
                bool value = false;
                if (validateProperty(compiler, prop, prop.name, VAL_BOOL) &&
                    getBoolean(*prop.values[0], &value))
                    system_->setKeepLocal(value);
            }
        } else {
            reportUnexpectedNode(compiler, child.get());
        }
    }
}

namespace {

// Reads a quota for the technique translator. On false the caller must leave the technique's own
// quota alone, since quota may already hold the refused number.
bool readQuota(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, unsigned int* quota) {
    if (!PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_UINT) ||
        !PUScriptTranslator::getUInt(*prop.values[0], quota))
        return false;
    // The limit itself is allowed: 65536 passes, 65537 is logged and refused. Only this case is
    // logged; negative or malformed text fails silently above.
    if (*quota > PUTechniqueTranslator::kMaxQuota) {
        engineLog("PUScript: %s %u at %s:%u is above %u, refused", prop.name.c_str(), *quota,
                  printableName(prop.file).c_str(), prop.line, PUTechniqueTranslator::kMaxQuota);
        return false;
    }
    return true;
}

}  // namespace

// Makes a technique, itself a PUParticleSystem3D, as a child of the system found in the parent
// node's context, then fills it from its properties. Emitters, affectors and other nested objects
// are translated in script order between the properties, so they see only the settings that
// precede them.
void PUTechniqueTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // A technique only lives under a system that was built; anywhere else (an alias block)
    // there is nothing to hold it, so it is not made at all.
    PUParticleSystem3D* parentSystem =
        object->parent ? object->parent->context.as<PUParticleSystem3D>(PUContextKind::System) : nullptr;
    if (!parentSystem)
        return;
    system_ = PUParticleSystem3D::create();
    if (!system_)
        return;
    parentSystem->addChild(system_);
    system_->setName(object->name);
    // Has to be set before the walk: makeTechniqueComponent looks up the technique in the parent's
    // context and makes no component without one.
    object->context.set(PUContextKind::Technique, system_);

    for (auto& child : object->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child.get());
            continue;
        }
        if (child->type != ANT_PROPERTY) {
            reportUnexpectedNode(compiler, child.get());
            continue;
        }
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        const std::string& name = prop.name;
        PUParticleSystem3D* technique = object->context.as<PUParticleSystem3D>(
            PUContextKind::Technique);  // this technique, even after nested translations
        // Declared anew for each child, so a value from one property cannot leak into the next;
        // the lambdas below fill them and return false when the text does not fit.
        bool flag = false;
        float real = 0.0f;
        unsigned int quota = 0;
        auto readBool = [&]() {
            return validateProperty(compiler, prop, name, VAL_BOOL) && getBoolean(*prop.values[0], &flag);
        };
        auto readReal = [&]() {
            return validateProperty(compiler, prop, name, VAL_REAL) && getFloat(*prop.values[0], &real);
        };
        if (name == puKw("enabled")) {
            if (readBool())
                technique->setEnabled(flag);
        } else if (name == puKw("position")) {
            Vec3 position;
            if (validateProperty(compiler, prop, name, VAL_VECTOR3) &&
                getVector3(prop.values.begin(), prop.values.end(), &position, 3))
                technique->setPosition3D(position);
        } else if (name == puKw("keep_local")) {
            if (readBool())
                technique->setKeepLocal(flag);
        } else if (name == puKw("visual_particle_quota")) {
            if (readQuota(compiler, prop, &quota))
                technique->setParticleQuota(quota);
        } else if (name == puKw("emitted_emitter_quota")) {
            if (readQuota(compiler, prop, &quota))
                technique->setEmittedEmitterQuota(quota);
        } else if (name == puKw("emitted_technique_quota")) {
            if (readQuota(compiler, prop, &quota))
                technique->setEmittedSystemQuota(quota);
        } else if (name == puKw("material")) {
            std::string material;
            if (validateProperty(compiler, prop, name, VAL_STRING) && getString(*prop.values[0], &material)) {
                // The name is kept even when the cache does not know the material. The blend
                // function is copied at this moment, so a material cached later does not change it
                // here.
                technique->setMaterialName(material);
                if (const PUMaterial* found = PUMaterialCache::Instance()->getMaterial(material))
                    technique->setBlendFunc(found->blendFunc);
            }
        } else if (name == puKw("default_particle_width")) {
            if (readReal())
                technique->setDefaultWidth(real);
        } else if (name == puKw("default_particle_height")) {
            if (readReal())
                technique->setDefaultHeight(real);
        } else if (name == puKw("default_particle_depth")) {
            if (readReal())
                technique->setDefaultDepth(real);
        } else if (name == puKw("max_velocity")) {
            if (readReal())
                technique->setMaxVelocity(real);
        } else {
            // The report has an empty body in the header, so an unknown name does not stop the
            // walk.
            reportUnknownProperty(compiler, child.get());
        }
    }
}

// --- Dynamic attributes ---------------------------------------------------------------------

void PUDynamicAttributeTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Owns the attribute until the end of the function. The three raw pointers alias it, and at
    // most one of them is set, which is how the loop below knows which properties apply.
    std::unique_ptr<PUDynamicAttribute> attribute;
    PUDynamicAttributeRandom* random = nullptr;
    PUDynamicAttributeCurved* curved = nullptr;
    PUDynamicAttributeOscillate* oscillate = nullptr;
    // The kind is chosen by the object's name, not by its class keyword.
    if (object->name == puKw("dyn_random")) {
        auto made = std::make_unique<PUDynamicAttributeRandom>();
        random = made.get();
        attribute = std::move(made);
    } else if (object->name == puKw("dyn_curved_linear") || object->name == puKw("dyn_curved_spline")) {
        auto made = std::make_unique<PUDynamicAttributeCurved>();
        made->setInterpolationMode(object->name == puKw("dyn_curved_linear")
                                       ? PUDynamicAttributeCurved::InterpolationMode::Linear
                                       : PUDynamicAttributeCurved::InterpolationMode::Spline);
        curved = made.get();
        attribute = std::move(made);
    } else if (object->name == puKw("dyn_oscillate")) {
        auto made = std::make_unique<PUDynamicAttributeOscillate>();
        oscillate = made.get();
        attribute = std::move(made);
    } else {
        // Every other name gives a fixed attribute, to which none of the properties below apply.
        attribute = std::make_unique<PUDynamicAttributeFixed>();
    }

    for (auto& child : object->children) {
        if (child->type == ANT_OBJECT) {
            processNode(compiler, child.get());
            continue;
        }
        if (child->type != ANT_PROPERTY) {
            reportUnexpectedNode(compiler, child.get());
            continue;
        }
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        const std::string& name = prop.name;
        float real = 0.0f;
        auto readReal = [&]() {
            return validateProperty(compiler, prop, name, VAL_REAL) && getFloat(*prop.values[0], &real);
        };
        // A property of another kind, such as "min" on an oscillating attribute, is recognised but
        // ignored, without being reported as unknown. The same holds for the branches below.
        if (name == puKw("min") || name == puKw("max")) {
            if (random && readReal())
                name == puKw("min") ? random->setMin(real) : random->setMax(real);
        } else if (name == puKw("control_point")) {
            // The first number is the x of the point and the second its y: "0.5 2" adds (0.5, 2).
            Vec2 point;
            if (curved && validateProperty(compiler, prop, name, VAL_VECTOR2) &&
                getVector2(prop.values.begin(), prop.values.end(), &point, 2))
                curved->addControlPoint(point.x, point.y);
        } else if (name == puKw("oscillate_frequency") || name == puKw("oscillate_phase") ||
                   name == puKw("oscillate_base") || name == puKw("oscillate_amplitude")) {
            if (oscillate && readReal()) {
                if (name == puKw("oscillate_frequency"))
                    oscillate->setFrequency(real);
                else if (name == puKw("oscillate_phase"))
                    oscillate->setPhase(real);
                else if (name == puKw("oscillate_base"))
                    oscillate->setBase(real);
                else
                    oscillate->setAmplitude(real);
            }
        } else if (name == puKw("oscillate_type")) {
            std::string word;
            if (oscillate && validateProperty(compiler, prop, name, VAL_STRING) &&
                getString(*prop.values[0], &word)) {
                // Any other word leaves the oscillation type as it was.
                if (word == puKw("sine"))
                    oscillate->setOscillationType(PUDynamicAttributeOscillate::OscillationType::Sine);
                else if (word == puKw("square"))
                    oscillate->setOscillationType(PUDynamicAttributeOscillate::OscillationType::Square);
            }
        } else {
            reportUnknownProperty(compiler, child.get());
        }
    }
    // Done after the walk, when all control points have been added.
    if (curved)
        curved->prepareCurve();
    // A context left over from an earlier translation of the cached node is replaced.
    delete node->context.as<PUDynamicAttribute>(PUContextKind::DynamicAttribute);
    // From here the context holds the only pointer to the attribute, as a raw one, and somebody
    // has to take it over.
    node->context.set(PUContextKind::DynamicAttribute, attribute.release());
}

// The way for other translators to get an attribute, since getTranslator has no entry for this
// kind. Gives null when node is not an object; node itself must not be null, because its context
// is used in any case.
std::unique_ptr<PUDynamicAttribute> PUDynamicAttributeTranslator::takeAttribute(PUScriptCompiler* compiler,
                                                                                PUAbstractNode* node) {
    PUDynamicAttributeTranslator translator;
    translator.translate(compiler, node);
    std::unique_ptr<PUDynamicAttribute> attribute(
        node->context.as<PUDynamicAttribute>(PUContextKind::DynamicAttribute));
    // Without this, translating the same node again would find the old pointer and delete an
    // attribute that the taker now owns.
    node->context.clear();
    return attribute;
}

// --- Translate manager ----------------------------------------------------------------------

struct PUTranslateManager::Translators {
    // One instance of each kind serves all nodes, so a nested translation of the same kind runs on
    // the same object and may overwrite its members.
    PUParticleSystem3DTranslator system;
    PUTechniqueTranslator technique;
    PURendererTranslator renderer;
    PUEmitterTranslator emitter;
    PUAffectorTranslator affector;
    GEPUMaterialTranslator material;
    PUEventHandlerTranslator eventHandler;
    PUObserverTranslator observer;
    PUBehaviourTranslator behaviour;
};

// Runs once, on the first getInstance. The register functions must not call getInstance
// themselves: re-entering the initialisation of a function's static variable is undefined
// behaviour.
PUTranslateManager::PUTranslateManager() : translators_(std::make_unique<Translators>()) {
    // The type translators go to the emitter and affector managers, which hold them by type name.
    registerPUEmitterTypeTranslators();
    registerPUForceAffectorTranslators();
    registerPUMotionAffectorTranslators();
}
// Defined here and not in the header because unique_ptr needs the complete Translators type to
// destroy it.
PUTranslateManager::~PUTranslateManager() = default;

PUTranslateManager* PUTranslateManager::getInstance() {
    static PUTranslateManager manager;
    return &manager;
}

// Picks by class keyword, and for all but "system" and "material" by the parent's keyword too: an
// "emitter" under a "technique" or an "alias" gets the emitter translator, one directly under a
// "system" gets null and is skipped by processNode. The returned translator belongs to the
// manager.
PUScriptTranslator* PUTranslateManager::getTranslator(const PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return nullptr;
    const auto* object = static_cast<const PUObjectAbstractNode*>(node);
    const std::string& keyword = object->classKeyword;
    const PUObjectAbstractNode* parent = object->parent && object->parent->type == ANT_OBJECT
                                             ? static_cast<const PUObjectAbstractNode*>(object->parent)
                                             : nullptr;
    // False without a parent object, so a top-level technique or emitter gets no translator.
    auto parentIs = [&](const char* a, const char* b) {
        return parent && (parent->classKeyword == a || parent->classKeyword == b);
    };
    if (keyword == puKw("system"))
        return &translators_->system;
    if (keyword == puKw("material"))
        return &translators_->material;
    if (keyword == puKw("technique") && parentIs(puKw("system"), puKw("alias")))
        return &translators_->technique;
    if (keyword == puKw("affector") && parentIs(puKw("technique"), puKw("alias")))
        return &translators_->affector;
    if (keyword == puKw("renderer") && parentIs(puKw("technique"), puKw("alias")))
        return &translators_->renderer;
    if (keyword == puKw("emitter") && parentIs(puKw("technique"), puKw("alias")))
        return &translators_->emitter;
    if (keyword == puKw("behaviour") && parentIs(puKw("technique"), puKw("alias")))
        return &translators_->behaviour;
    if (keyword == puKw("observer") && parentIs(puKw("technique"), puKw("alias")))
        return &translators_->observer;
    if (keyword == puKw("handler") && parentIs(puKw("observer"), puKw("alias")))
        return &translators_->eventHandler;
    return nullptr;
}

namespace {

// Cached nodes are translated again for every system made from the same file; what an earlier
// translation left in their contexts may be gone, so every translation starts from none.
void clearContexts(const PUAbstractNodeList& nodes) {
    // Goes down through children and values of objects and values of properties; atoms have
    // nothing below them. A property's values are included because they can carry contexts of
    // their own.
    for (const auto& node : nodes) {
        node->context.clear();
        if (node->type == ANT_OBJECT) {
            auto& object = static_cast<PUObjectAbstractNode&>(*node);
            clearContexts(object.children);
            clearContexts(object.values);
        } else if (node->type == ANT_PROPERTY) {
            clearContexts(static_cast<PUPropertyAbstractNode&>(*node).values);
        }
    }
}

}  // namespace

bool PUTranslateManager::translateParticleSystem(PUParticleSystem3D* system,
                                                 const PUAbstractNodeList* nodes) {
    // This is the only failure: once there is a node, the result is true even if no node led to a
    // technique.
    if (!system || !nodes || nodes->empty())
        return false;
    clearContexts(*nodes);
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    // The system translator does nothing without a system, so this has to precede the loop.
    translators_->system.setParticleSystem3D(system);
    for (const auto& node : *nodes)
        translators_->system.translate(compiler, node.get());
    // The translator outlives the call, so it must not keep a pointer to a system that may be
    // destroyed later.
    translators_->system.setParticleSystem3D(nullptr);
    // The nodes stay cached as well, so their pointers to the objects just built are dropped.
    clearContexts(*nodes);
    return true;
}

// Works like translateParticleSystem, but with a cache as the target: clear the contexts, set the
// cache, translate, then unset and clear again. A null list is simply ignored.
void PUTranslateManager::translateMaterialSystem(PUMaterialCache* cache, const PUAbstractNodeList* nodes) {
    if (!nodes)
        return;
    clearContexts(*nodes);
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    translators_->material.setMaterialCache(cache);
    for (const auto& node : *nodes) {
        // Only material blocks make materials; a stray word or property is passed over.
        if (node->type == ANT_OBJECT)
            translators_->material.translate(compiler, node.get());
    }
    translators_->material.setMaterialCache(nullptr);
    clearContexts(*nodes);
}

namespace {
// Builds the callbacks the particle runtime uses to reach this layer. They capture nothing and
// look up the singletons when called, so they can be stored and copied freely.
PUScriptServices makeDefaultPUScriptServices() {
    PUScriptServices services;
    services.loadMaterialsFromFolder = [](const std::string& folder) {
        return PUMaterialCache::Instance()->loadMaterialsFromFolder(folder);
    };
    services.translateFile = [](const std::string& filePath, PUParticleSystem3D* system) {
        bool isFirstCompile = false;
        // A null or empty node list needs no check here, because translateParticleSystem returns
        // false for it.
        const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(filePath, isFirstCompile);
        return PUTranslateManager::getInstance()->translateParticleSystem(system, nodes);
    };
    return services;
}

}  // namespace

void registerPUScriptLayer() {
    // A repeated call just replaces the callbacks with equal ones.
    PUParticleSystem3D::scriptServices() = makeDefaultPUScriptServices();
    // Called for its side effect: the first call constructs the manager, which registers the
    // emitter and affector type translators before any script is translated.
    PUTranslateManager::getInstance();
}

}  // namespace engine
