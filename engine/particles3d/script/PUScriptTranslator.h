// Translators turn a compiled particle or material script into runtime objects. The base gives
// the value readers and property checks; the translate manager routes each object node to the
// translator of its kind by its class keyword and its parent's. Readers never print; numbers
// are read the same way in every process locale, and "nan" or "inf" never read as numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/script/PUScriptCompiler.h"

namespace engine {

class PUParticleSystem3D;
class PUMaterialCache;
struct PUScriptServices;

enum PUPropertyValueForm {
    VAL_REAL = 0,
    VAL_BOOL = 1,
    VAL_UINT = 2,
    VAL_INT = 3,
    VAL_STRING = 4,
    VAL_VECTOR2 = 5,
    VAL_VECTOR3 = 6,
    VAL_VECTOR4 = 7,
    VAL_COLOUR = 8,
    VAL_QUATERNION = 9,
};

class PUScriptTranslator {
  public:
    virtual ~PUScriptTranslator() = default;
    virtual void translate(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool translateChildObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool isParticleSystemTranslator() const { return false; }

    using ValueIterator = PUAbstractNodeList::const_iterator;

    static bool getFloat(const PUAbstractNode& node, float* result);
    static bool getInt(const PUAbstractNode& node, int* result);
    // Negative numbers are refused rather than wrapped to huge counts.
    static bool getUInt(const PUAbstractNode& node, unsigned int* result);
    static bool getBoolean(const PUAbstractNode& node, bool* result);
    static bool getString(const PUAbstractNode& node, std::string* result);
    static bool getVector2(ValueIterator i, ValueIterator end, Vec2* result, int maxEntries = 2);
    static bool getVector3(ValueIterator i, ValueIterator end, Vec3* result, int maxEntries = 3);
    static bool getVector4(ValueIterator i, ValueIterator end, Vec4* result, int maxEntries = 4);
    // Reads w first, then x, y, z.
    static bool getQuaternion(ValueIterator i, ValueIterator end, Quaternion* result, int maxEntries = 4);

    static bool validateProperty(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop,
                                 const std::string& token, int form);
    static bool validatePropertyHasValues(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop);
    static bool validatePropertyValueCount(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop,
                                           const std::string& token, size_t n);
    static bool validatePropertyValueCountRange(PUScriptCompiler* compiler,
                                                const PUPropertyAbstractNode& prop, const std::string& token,
                                                size_t min, size_t max);
    static bool validatePropertyVector3(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop);
    static bool validatePropertyVector4(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop);
    static bool validatePropertyQuaternion(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop);
    static void reportUnknownProperty(PUScriptCompiler*, PUAbstractNode*) {}
    static void reportUnexpectedNode(PUScriptCompiler*, PUAbstractNode*) {}

    static void processNode(PUScriptCompiler* compiler, PUAbstractNode* node);

  protected:
    // The first steps of a technique's component (emitter, affector, observer): refused (null)
    // unless the parent is a built technique and the type has a translator; otherwise made by
    // create(type), typed and added by attach(technique, component, type), named by the
    // object's first value and left in the object's context under kind.
    template <typename Component, typename Create, typename Attach>
    static Component* makeTechniqueComponent(PUObjectAbstractNode& object,
                                             const PUScriptTranslator* typeTranslator, PUContextKind kind,
                                             Create create, Attach attach) {
        PUParticleSystem3D* technique =
            object.parent ? object.parent->context.as<PUParticleSystem3D>(PUContextKind::Technique) : nullptr;
        if (!technique || !typeTranslator)
            return nullptr;
        const std::string& type = object.name;
        Component* component = create(type);
        if (!component)
            return nullptr;
        attach(*technique, *component, type);
        if (!object.values.empty()) {
            std::string name;
            getString(*object.values[0], &name);
            component->setName(name);
        }
        object.context.set(kind, component);
        return component;
    }

    // Walks a component's children. An object goes to takeObject, then to the type translator,
    // then to its own translator; a property goes to takeProperty, then to the type translator,
    // and is reported when neither takes it; anything else is reported as unexpected.
    template <typename TakeObject, typename TakeProperty>
    static void translateComponentChildren(PUScriptCompiler* compiler, PUObjectAbstractNode& object,
                                           PUScriptTranslator& typeTranslator, TakeObject takeObject,
                                           TakeProperty takeProperty) {
        for (auto& child : object.children) {
            if (child->type == ANT_OBJECT) {
                if (!takeObject(static_cast<PUObjectAbstractNode&>(*child)) &&
                    !typeTranslator.translateChildObject(compiler, child.get()))
                    processNode(compiler, child.get());
                continue;
            }
            if (child->type != ANT_PROPERTY) {
                reportUnexpectedNode(compiler, child.get());
                continue;
            }
            if (!takeProperty(static_cast<PUPropertyAbstractNode&>(*child)) &&
                !typeTranslator.translateChildProperty(compiler, child.get()))
                reportUnknownProperty(compiler, child.get());
        }
    }

    // The same walk for a component whose translator takes no child object itself.
    template <typename TakeProperty>
    static void translateComponentChildren(PUScriptCompiler* compiler, PUObjectAbstractNode& object,
                                           PUScriptTranslator& typeTranslator, TakeProperty takeProperty) {
        translateComponentChildren(
            compiler, object, typeTranslator, [](PUObjectAbstractNode&) { return false; }, takeProperty);
    }
};

class PUParticleSystem3DTranslator : public PUScriptTranslator {
  public:
    void setParticleSystem3D(PUParticleSystem3D* system) { system_ = system; }
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool isParticleSystemTranslator() const override { return true; }

  private:
    PUParticleSystem3D* system_ = nullptr;  // not owned: the caller's top-level system
};

class PUTechniqueTranslator : public PUScriptTranslator {
  public:
    // Quotas above this are refused: a pool of that many particles is made at once.
    static constexpr unsigned int kMaxQuota = 65536;
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

  private:
    PUParticleSystem3D* system_ = nullptr;  // not owned: the technique joins its system
};

class PUDynamicAttributeTranslator : public PUScriptTranslator {
  public:
    // Leaves a new attribute in the node's context; the taker owns it (see takeAttribute).
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    // Translates an attribute object with a fresh translator and hands over its attribute.
    static std::unique_ptr<class PUDynamicAttribute> takeAttribute(PUScriptCompiler* compiler,
                                                                   PUAbstractNode* node);
};

class PUTranslateManager {
  public:
    static PUTranslateManager* getInstance();
    virtual PUScriptTranslator* getTranslator(const PUAbstractNode* node);
    virtual ~PUTranslateManager();

    // Translates every top-level node into the system; false when there are none.
    bool translateParticleSystem(PUParticleSystem3D* system, const PUAbstractNodeList* nodes);
    void translateMaterialSystem(PUMaterialCache* cache, const PUAbstractNodeList* nodes);

  private:
    PUTranslateManager();
    struct Translators;
    std::unique_ptr<Translators> translators_;
};

// Registers the script layer into the particle runtime: PUParticleSystem3D then creates effects
// from script files, with their materials, through this layer's compiler and translators. Call it
// once at start-up (again is harmless); the layout reader of effects calls it.
void registerPUScriptLayer();

}  // namespace engine
