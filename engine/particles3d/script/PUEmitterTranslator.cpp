/*
 * Builds an emitter from a script object, attaches it to its technique and fills it from the
 * object's children. Settings common to all emitters are handled inside translate, where one
 * keyword table serves both dynamic-attribute child objects and plain numbers. Settings of a
 * single emitter type are handled by small translators made from lambdas at registration; these
 * find the emitter again through the typed context of the property's parent node. The type name
 * links the two sides, since it selects the translator and is compared again before the emitter is
 * cast.
 */
#include "engine/particles3d/script/PUEmitterTranslator.h"

#include <functional>
#include <map>

#include "engine/core/Log.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/PUSlaveEmitter.h"
#include "engine/particles3d/script/PURendererTranslator.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

using Setter = void (PUEmitter::*)(std::unique_ptr<PUDynamicAttribute>);

// Maps a keyword to the setter that takes ownership of the attribute. Child objects are looked up
// by class keyword and properties by name, so a velocity object and a velocity number end in the
// same setter. A new dynamic attribute needs only a new row here to be accepted in both forms.
const std::map<std::string, Setter>& attributeSetters() {
    static const std::map<std::string, Setter> setters = {
        {puKw("emission_rate"), &PUEmitter::setDynEmissionRate},
        {puKw("time_to_live"), &PUEmitter::setDynTotalTimeToLive},
        {puKw("mass"), &PUEmitter::setDynParticleMass},
        {puKw("velocity"), &PUEmitter::setDynVelocity},
        {puKw("duration"), &PUEmitter::setDynDuration},
        {puKw("repeat_delay"), &PUEmitter::setDynRepeatDelay},
        {puKw("angle"), &PUEmitter::setDynAngle},
        {puKw("all_particle_dimensions"), &PUEmitter::setDynParticleAllDimensions},
        {puKw("particle_width"), &PUEmitter::setDynParticleWidth},
        {puKw("particle_height"), &PUEmitter::setDynParticleHeight},
        {puKw("particle_depth"), &PUEmitter::setDynParticleDepth},
    };
    return setters;
}

// Reads one property of an emitter type: the emitter is its parent object's context.
template <typename Emitter>
Emitter* emitterOf(PUAbstractNode* node, const char* type) {
    // A node without a parent, or whose parent holds no emitter of the named type, gives null, and
    // the property is then not taken. The static_cast rests on the name comparison alone, so the
    // name given to forType must belong to the class given as its template argument. It also means
    // setEmitterType has to run before any child is translated.
    if (!node->parent)
        return nullptr;
    auto* emitter = node->parent->context.as<PUEmitter>(PUContextKind::Emitter);
    return emitter && emitter->getEmitterType() == type ? static_cast<Emitter*>(emitter) : nullptr;
}

// One property seen through typed readers. It borrows the compiler and the node for the length of
// a call, so it must not be stored. Each reader returns false when the value does not fit, which
// lets callers chain the setter behind it with &&.
struct PropertyReader {
    PUScriptCompiler* compiler;
    const PUPropertyAbstractNode& prop;

    bool is(const char* a, const char* b = nullptr) const { return prop.name == a || (b && prop.name == b); }
    bool real(float* out) const {
        return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_REAL) &&
               PUScriptTranslator::getFloat(*prop.values[0], out);
    }
    bool boolean(bool* out) const {
        return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_BOOL) &&
               PUScriptTranslator::getBoolean(*prop.values[0], out);
    }
    bool string(std::string* out) const {
        return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_STRING) &&
               PUScriptTranslator::getString(*prop.values[0], out);
    }
    // With check false the values go straight to getVector3 without validateProperty looking at
    // them first; only the circle's normal is read this way.
    bool vector3(Vec3* out, bool check = true) const {
        return (!check || PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_VECTOR3)) &&
               PUScriptTranslator::getVector3(prop.values.begin(), prop.values.end(), out, 3);
    }
};

// One translator per emitter type: the type's own properties.
class EmitterTypeTranslator : public PUScriptTranslator {
  public:
    using Apply = std::function<bool(PUAbstractNode*, const PropertyReader&)>;
    explicit EmitterTypeTranslator(Apply apply) : apply_(std::move(apply)) {}
    bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override {
        // The type has to be tested before the cast below, because child objects are nodes too.
        if (node->type != ANT_PROPERTY)
            return false;
        return apply_(node, PropertyReader{compiler, static_cast<PUPropertyAbstractNode&>(*node)});
    }

  private:
    Apply apply_;
};

// Wraps a typed handler so that it runs only when the property's parent is an emitter of the given
// type. The lambda keeps the bare type pointer beyond this call, so callers must pass a string
// that lives as long as the translator, such as a literal.
template <typename Emitter, typename Fn>
EmitterTypeTranslator::Apply forType(const char* type, Fn fn) {
    return [type, fn](PUAbstractNode* node, const PropertyReader& r) {
        Emitter* emitter = emitterOf<Emitter>(node, type);
        return emitter && fn(emitter, r);
    };
}

}  // namespace

void registerPUEmitterTypeTranslators() {
    {
        PUEmitterManager* manager = PUEmitterManager::Instance();
        // Each type name gets one translator, which the manager keeps and which serves every
        // emitter of that type. The handlers must therefore keep no state between properties.
        auto add = [&](const char* type, EmitterTypeTranslator::Apply apply) {
            manager->registerTranslator(type, std::make_shared<EmitterTypeTranslator>(std::move(apply)));
        };
        add("Box", forType<GEPUBoxEmitter>("Box", [](GEPUBoxEmitter* e, const PropertyReader& r) {
                float v = 0.0f;
                // The setter runs only if the number was read, and the comma expression turns its
                // void result into true. A width of 20 is stored and the property is taken; a
                // value that is no number leaves the width alone and gives false. The other
                // handlers use the same form.
                if (r.is(puKw("box_width"), puKw("box_em_width")))
                    return r.real(&v) && (e->setWidth(v), true);
                if (r.is(puKw("box_height"), puKw("box_em_height")))
                    return r.real(&v) && (e->setHeight(v), true);
                if (r.is(puKw("box_depth"), puKw("box_em_depth")))
                    return r.real(&v) && (e->setDepth(v), true);
                return false;
            }));
        add("Circle", forType<PUCircleEmitter>("Circle", [](PUCircleEmitter* e, const PropertyReader& r) {
                float v = 0.0f;
                bool b = false;
                Vec3 n;
                if (r.is(puKw("radius"), puKw("circle_em_radius")))
                    return r.real(&v) && (e->setRadius(v), true);
                if (r.is(puKw("step"), puKw("circle_em_step")))
                    return r.real(&v) && (e->setStep(v), true);
                // The short keyword angle is also in the common attribute table, so the order in
                // which translateComponentChildren asks the two handlers decides which setter
                // receives it. The longer circle_em_angle is matched only here.
                if (r.is(puKw("angle"), puKw("circle_em_angle")))
                    return r.real(&v) && (e->setCircleAngle(v), true);
                if (r.is(puKw("emit_random"), puKw("circle_em_random")))
                    return r.boolean(&b) && (e->setRandom(b), true);
                if (r.is(puKw("normal"), puKw("circle_em_normal")))
                    return r.vector3(&n, false) && (e->setNormal(n), true);
                return false;
            }));
        add("Line", forType<PULineEmitter>("Line", [](PULineEmitter* e, const PropertyReader& r) {
                float v = 0.0f;
                Vec3 end;
                if (r.is(puKw("end"), puKw("line_em_end")))
                    return r.vector3(&end) && (e->setEnd(end), true);
                if (r.is(puKw("max_increment"), puKw("line_em_max_increment")))
                    return r.real(&v) && (e->setMaxIncrement(v), true);
                if (r.is(puKw("min_increment"), puKw("line_em_min_increment")))
                    return r.real(&v) && (e->setMinIncrement(v), true);
                if (r.is(puKw("max_deviation"), puKw("line_em_max_deviation")))
                    return r.real(&v) && (e->setMaxDeviation(v), true);
                return false;
            }));
        add("MeshSurface", forType<PUMeshSurfaceEmitter>(
                               "MeshSurface", [](PUMeshSurfaceEmitter* e, const PropertyReader& r) {
                                   std::string word;
                                   Vec3 scale;
                                   if (r.is(puKw("mesh_name"), puKw("mesh_surface_mesh_name"))) {
                                       if (!r.string(&word))
                                           return false;
                                       // As for an entity renderer: rock.mesh is the model
                                       // rock.c3b, and only a name inside the folders loads.
                                       const std::string model = PURendererTranslator::modelFileFor(word);
                                       // An empty result means the name was refused. The property
                                       // still counts as taken, because its keyword was
                                       // understood, and the emitter's mesh name stays as it was.
                                       if (model.empty()) {
                                           engineLog(
                                               "PUScript: a mesh-surface emitter's mesh name leaves "
                                               "the effect's folder, refused");
                                           return true;
                                       }
                                       e->setMeshName(model, true);
                                       return true;
                                   }
                                   if (r.is(puKw("mesh_surface_distribution"))) {
                                       if (!r.string(&word))
                                           return false;
                                       // An unknown word leaves the distribution unchanged and
                                       // reports the property as not taken, unlike the refused
                                       // mesh name above.
                                       if (word == puKw("homogeneous"))
                                           e->setDistribution(PUMeshSurfaceDistribution::HOMOGENEOUS);
                                       else if (word == puKw("heterogeneous_1"))
                                           e->setDistribution(PUMeshSurfaceDistribution::HETEROGENEOUS_1);
                                       else if (word == puKw("heterogeneous_2"))
                                           e->setDistribution(PUMeshSurfaceDistribution::HETEROGENEOUS_2);
                                       else if (word == puKw("edge"))
                                           e->setDistribution(PUMeshSurfaceDistribution::EDGE);
                                       else
                                           return false;
                                       return true;
                                   }
                                   if (r.is(puKw("mesh_surface_scale")))
                                       return r.vector3(&scale) && (e->setScale(scale), true);
                                   return false;
                               }));
        // A point emitter has no properties of its own but is registered all the same: emitter
        // lookup has no fallback translator for such types, as affector lookup does.
        add("Point", [](PUAbstractNode*, const PropertyReader&) { return false; });
        add("Position",
            forType<PUPositionEmitter>("Position", [](PUPositionEmitter* e, const PropertyReader& r) {
                Vec3 position;
                bool b = false;
                // Each add_position property makes its own addPosition call, so a script lists
                // several positions by repeating the keyword.
                if (r.is(puKw("add_position")))
                    return r.vector3(&position) && (e->addPosition(position), true);
                if (r.is(puKw("random_position")))
                    return r.boolean(&b) && (e->setRandomized(b), true);
                return false;
            }));
        add("Slave", forType<PUSlaveEmitter>("Slave", [](PUSlaveEmitter* e, const PropertyReader& r) {
                std::string name;
                // Technique and emitter are passed on as plain names; whether they exist is not
                // checked while the script is read.
                if (r.is(puKw("master_technique_name")))
                    return r.string(&name) && (e->setMasterTechniqueName(name), true);
                if (r.is(puKw("master_emitter_name")))
                    return r.string(&name) && (e->setMasterEmitterName(name), true);
                return false;
            }));
        add("SphereSurface", forType<PUSphereSurfaceEmitter>(
                                 "SphereSurface", [](PUSphereSurfaceEmitter* e, const PropertyReader& r) {
                                     float v = 0.0f;
                                     if (r.is(puKw("radius"), puKw("sphere_surface_em_radius")))
                                         return r.real(&v) && (e->setRadius(v), true);
                                     return false;
                                 }));
    }
}

namespace {
// Keeps the low 16 bits, so values from 65536 up wrap around instead of being clamped: 65535 stays
// as it is, 65536 becomes 0 and 70000 becomes 4464.
uint16_t low16(unsigned int value) {
    return static_cast<uint16_t>(value & 0xFFFFu);
}
}  // namespace

PUScriptTranslator* PUEmitterTranslator::typeTranslator(const std::string& type) {
    PUTranslateManager::getInstance();  // registers the type translators with the manager
    return PUEmitterManager::Instance()->getTranslator(type);
}

void PUEmitterTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return;
    auto& object = static_cast<PUObjectAbstractNode&>(*node);
    // Emitters belong to a technique; under any other parent they are refused.
    PUScriptTranslator* typeTranslator = PUEmitterTranslator::typeTranslator(object.name);
    // Creation and attachment happen in one step, and null ends the translation before any child
    // is read. The later dereference of typeTranslator relies on null coming back for a type
    // without a translator too.
    PUEmitter* emitter = makeTechniqueComponent<PUEmitter>(
        object, typeTranslator, PUContextKind::Emitter,
        [](const std::string& type) { return PUEmitterManager::Instance()->createEmitter(type); },
        [](PUParticleSystem3D& technique, PUEmitter& made, const std::string& type) {
            // The name must be in place before the children are walked, because emitterOf compares
            // it to decide whether a type's own property applies.
            made.setEmitterType(type);
            technique.addEmitter(&made);
        });
    if (!emitter)
        return;
    emitter_ = emitter;

    // Handles child objects. A keyword from the table counts as taken even if no attribute could
    // be built from the object; the emitter then keeps the attribute it had.
    auto takeObject = [&](PUObjectAbstractNode& child) {
        auto setter = attributeSetters().find(child.classKeyword);
        if (setter != attributeSetters().end()) {
            if (auto attribute = PUDynamicAttributeTranslator::takeAttribute(compiler, &child))
                (emitter->*(setter->second))(std::move(attribute));
            return true;
        }
        // A camera_dependency object is accepted by its keyword alone, and nothing is read from
        // it.
        return child.classKeyword == puKw("camera_dependency");
    };
    // Handles the common properties. The result says whether the name is known, not whether the
    // value was good: a mass given as a word leaves the mass unchanged and still returns true. The
    // type translators differ here, since most of their failed reads return false.
    auto takeProperty = [&](PUPropertyAbstractNode& prop) {
        const std::string& name = prop.name;
        PropertyReader r{compiler, prop};
        float real = 0.0f;
        bool flag = false;
        unsigned int index = 0;
        Vec3 vector;
        Quaternion quaternion;
        auto readUInt = [&]() {
            return validateProperty(compiler, prop, name, VAL_UINT) && getUInt(*prop.values[0], &index);
        };
        // The colour is cleared before the read, so a component that getVector4 does not write is
        // 0, alpha included.
        auto readColour = [&](Vec4* colour) {
            *colour = Vec4(0, 0, 0, 0);
            return validateProperty(compiler, prop, name, VAL_COLOUR) &&
                   getVector4(prop.values.begin(), prop.values.end(), colour, 4);
        };
        auto readQuaternion = [&]() {
            return validateProperty(compiler, prop, name, VAL_QUATERNION) &&
                   getQuaternion(prop.values.begin(), prop.values.end(), &quaternion, 4);
        };
        // The table is consulted before the chain of names, so a keyword added to both would never
        // reach its branch in the chain.
        auto setter = attributeSetters().find(name);
        Vec4 colour;
        bool handled = true;
        if (setter != attributeSetters().end()) {
            if (r.real(&real)) {
                // A plain number is wrapped as a fixed attribute, so the emitter deals with a
                // single kind of value: an emission rate of 50 arrives at setDynEmissionRate as a
                // fixed attribute holding 50.
                auto fixed = std::make_unique<PUDynamicAttributeFixed>();
                fixed->setValue(real);
                (emitter->*(setter->second))(std::move(fixed));
            }
        } else if (name == puKw("enabled")) {
            if (r.boolean(&flag))
                emitter->setEnabled(flag);
        } else if (name == puKw("position")) {
            if (r.vector3(&vector))
                emitter->setPosition(vector);
        } else if (name == puKw("direction")) {
            if (r.vector3(&vector))
                emitter->setParticleDirection(vector);
        } else if (name == puKw("orientation")) {
            if (readQuaternion())
                emitter->setParticleOrientation(quaternion);
        } else if (name == puKw("range_start_orientation") || name == puKw("start_orientation_range")) {
            if (readQuaternion())
                emitter->setParticleOrientationRangeStart(quaternion);
        } else if (name == puKw("range_end_orientation") || name == puKw("end_orientation_range")) {
            if (readQuaternion())
                emitter->setParticleOrientationRangeEnd(quaternion);
        } else if (name == puKw("start_texture_coords_range") || name == puKw("start_texture_coords")) {
            if (readUInt())
                emitter->setParticleTextureCoordsRangeStart(low16(index));
        } else if (name == puKw("end_texture_coords_range") || name == puKw("end_texture_coords")) {
            if (readUInt())
                emitter->setParticleTextureCoordsRangeEnd(low16(index));
        } else if (name == puKw("texture_coords")) {
            if (readUInt())
                emitter->setParticleTextureCoords(low16(index));
        } else if (name == puKw("start_colour_range")) {
            if (readColour(&colour))
                emitter->setParticleColourRangeStart(colour);
        } else if (name == puKw("end_colour_range")) {
            if (readColour(&colour))
                emitter->setParticleColourRangeEnd(colour);
        } else if (name == puKw("colour")) {
            if (readColour(&colour))
                emitter->setParticleColour(colour);
        } else if (name == puKw("emits")) {
            // Both values are needed: a kind word and the name of what is emitted.
            if (prop.values.size() == 2) {
                // Kind and name are applied independently. The emitter_particle keyword with the
                // name Sparks sets type 2 and the name Sparks; an unknown kind leaves the type as
                // it was but still stores the name. With any other number of values nothing is
                // set, yet the property counts as handled.
                std::string kind;
                std::string emitted;
                getString(*prop.values[0], &kind);
                static const std::map<std::string, int> kinds = {{puKw("visual_particle"), 0},
                                                                 {puKw("technique_particle"), 1},
                                                                 {puKw("emitter_particle"), 2},
                                                                 {puKw("affector_particle"), 3},
                                                                 {puKw("system_particle"), 4}};
                auto found = kinds.find(kind);
                if (found != kinds.end())
                    emitter->setEmitsType(found->second);
                if (getString(*prop.values[1], &emitted))
                    emitter->setEmitsName(emitted);
            }
        } else if (name == puKw("auto_direction")) {
            if (r.boolean(&flag))
                emitter->setAutoDirection(flag);
        } else if (name == puKw("keep_local")) {
            if (r.boolean(&flag))
                emitter->setKeepLocal(flag);
        } else if (name == puKw("force_emission")) {
            if (r.boolean(&flag))
                emitter->setForceEmission(flag);
        } else {
            // Only an unknown name ends here; false leaves the property to the translator of the
            // emitter's type.
            handled = false;
        }
        return handled;
    };
    // Both handlers capture locals of this call by reference, so they are good only while the walk
    // runs and must not be kept.
    translateComponentChildren(compiler, object, *typeTranslator, takeObject, takeProperty);
    emitter_ = nullptr;
}

}  // namespace engine
