/*
 * Turns handler blocks into event handlers on the observer above them, and behaviour blocks into
 * behaviour templates on the technique above them. For both, translate looks up a type translator
 * by the block's name, makes the object, attaches it to its parent and stores it in the node's
 * context, and only then visits the children. The type translators keep no object of their own:
 * they find it again through the property's parent node, which is why the context has to be set
 * first. A child they turn down goes on to general processing or to an unknown-property report.
 */
#include "engine/particles3d/script/PUEventHandlerTranslator.h"

#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUEventHandlers.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

// The handler a type property belongs to: its parent object's context, only when that is a
// handler of the expected class.
template <typename Handler>
Handler* puHandlerOfProperty(PUAbstractNode* node) {
    // A property node carries no handler itself, only its enclosing object does, so a property
    // without a parent has nothing to be applied to.
    if (!node || node->type != ANT_PROPERTY || !node->parent)
        return nullptr;
    // The context is asked for the base class and the result is then cast down, so a block of
    // another handler type gives null and the caller refuses the property instead of writing to
    // the wrong class. A null context result stays null through dynamic_cast.
    return dynamic_cast<Handler*>(node->parent->context.as<PUEventHandler>(PUContextKind::Handler));
}

// The && stops at a failed validation, so values[0] is touched only on a property that passed it.
// Callers store the flag only when this returns true, which keeps the handler's old setting on a
// bad value.
bool readPUHandlerBool(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, bool* out) {
    return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_BOOL) &&
           PUScriptTranslator::getBoolean(*prop.values[0], out);
}

bool readPUHandlerString(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, std::string* out) {
    return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_STRING) &&
           PUScriptTranslator::getString(*prop.values[0], out);
}

// Holds one translator for each built-in type. find hands out pointers into this struct, so the
// struct must outlive their use.
struct PUHandlerTypeTranslators {
    PUDoAffectorEventHandlerTranslator doAffector;
    PUDoEnableComponentEventHandlerTranslator doEnableComponent;
    PUDoExpireEventHandlerTranslator doExpire;
    PUDoFreezeEventHandlerTranslator doFreeze;
    PUDoPlacementParticleEventHandlerTranslator doPlacementParticle;
    PUDoScaleEventHandlerTranslator doScale;
    PUDoStopSystemEventHandlerTranslator doStopSystem;
    // Shared by the types that the handler manager knows but the table below doesn't list, so
    // their blocks can still build a handler.
    PUScriptTranslator takesNothing;

    PUScriptTranslator* find(const std::string& type) {
        // Built on each call because its entries point at this object's own members; a static
        // table would go on pointing at the first instance.
        const std::pair<const char*, PUScriptTranslator*> table[] = {
            {"DoAffector", &doAffector},
            {"DoEnableComponent", &doEnableComponent},
            {"DoExpire", &doExpire},
            {"DoFreeze", &doFreeze},
            {"DoPlacementParticle", &doPlacementParticle},
            {"DoScale", &doScale},
            {"DoStopSystem", &doStopSystem},
        };
        // The match is exact, case included: "DoScale" finds doScale, while "doscale" falls
        // through to the manager's list.
        for (const auto& [word, translator] : table) {
            if (type == word)
                return translator;
        }
        // The manager is asked only about words outside the table, so a translator for a listed
        // type doesn't prove that the manager can make it. translate therefore checks the created
        // handler for null as well.
        return PUEventHandlerManager::Instance()->hasType(type) ? &takesNothing : nullptr;
    }
};

// Visits an object's children for a kind translator whose type translator reads the block;
// there are no properties common to every handler or behaviour.
void visitPUTypedChildren(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                          PUScriptTranslator* typeTranslator) {
    for (auto& child : object->children) {
        if (child->type == ANT_OBJECT) {
            // The type translator gets the first chance at a nested object; one it doesn't claim
            // is processed like any other node of the script.
            if (!typeTranslator->translateChildObject(compiler, child.get()))
                PUScriptTranslator::processNode(compiler, child.get());
        } else if (child->type == ANT_PROPERTY) {
            // False covers both a name the type doesn't know and a value it couldn't take, so both
            // end in this report. The loop then goes on, and one bad property doesn't stop the
            // rest of the block.
            if (!typeTranslator->translateChildProperty(compiler, child.get()))
                PUScriptTranslator::reportUnknownProperty(compiler, child.get());
        } else {
            PUScriptTranslator::reportUnexpectedNode(compiler, child.get());
        }
    }
}

}  // namespace

PUScriptTranslator* PUEventHandlerTranslator::typeTranslator(const std::string& type) {
    // Made on the first call and kept until the program ends, so the returned pointers stay valid
    // and the caller must not delete them.
    static PUHandlerTypeTranslators translators;
    return translators.find(type);
}

void PUEventHandlerTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // Set again only once a handler exists and cleared after the visit, so an early return can't
    // leave it pointing at the handler of a previous block.
    handler_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Cleared before any of the checks below can return, so a refused block offers no handler to
    // the properties inside it.
    object->context.clear();
    // Handlers belong to an observer that was built; a handler under an alias (which may hold
    // the top-level system) or under a refused observer is not made.
    PUObserver* observer =
        object->parent ? object->parent->context.as<PUObserver>(PUContextKind::Observer) : nullptr;
    const std::string type = object->name;
    PUScriptTranslator* typeTranslator =
        type.empty() ? nullptr : PUEventHandlerTranslator::typeTranslator(type);
    // Both conditions are settled before anything is created, so a refused block never leaves a
    // handler without an observer to hold it.
    if (!observer || !typeTranslator)
        return;
    PUEventHandler* handler = PUEventHandlerManager::Instance()->createEventHandler(type);
    if (!handler)
        return;
    handler_ = handler;
    handler->setEventHandlerType(type);
    // The handler is attached before its properties are read. A property that fails later leaves
    // it in place, with the settings read so far and its defaults for the rest.
    observer->addEventHandler(handler);
    // The name is optional: a block with no value after its type keeps the name the handler was
    // made with. Values after the first are not read.
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values[0], &name);
        handler->setName(name);
    }
    // Has to come before the visit, because puHandlerOfProperty looks the handler up here; without
    // it the type translators would refuse the block's properties.
    object->context.set(PUContextKind::Handler, handler);
    visitPUTypedChildren(compiler, object, typeTranslator);
    handler_ = nullptr;
}

// --- Handler types --------------------------------------------------------------------------

bool PUDoAffectorEventHandlerTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                PUAbstractNode* node) {
    auto* handler = puHandlerOfProperty<PUDoAffectorEventHandler>(node);
    if (!handler)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    // Only the name is stored; whether an affector of that name exists is not checked while the
    // script is read.
    if (prop.name == puKw("force_affector")) {
        std::string name;
        if (!readPUHandlerString(compiler, prop, &name))
            return false;
        handler->setAffectorName(name);
        return true;
    }
    if (prop.name == puKw("pre_post")) {
        bool flag = false;
        if (!readPUHandlerBool(compiler, prop, &flag))
            return false;
        handler->setPrePost(flag);
        return true;
    }
    return false;
}

bool PUDoEnableComponentEventHandlerTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                       PUAbstractNode* node) {
    auto* handler = puHandlerOfProperty<PUDoEnableComponentEventHandler>(node);
    if (!handler)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    // The name is compared first, so the count check never runs on some other property. As an
    // example, the values emitter_component, Smoke and false store CT_EMITTER, then the name
    // "Smoke", then a switch of false.
    if (prop.name != puKw("enable_component") || !validatePropertyValueCount(compiler, prop, prop.name, 3))
        return false;
    // The component word, its name and the switch, each read only when it is there: what was
    // stored before a missing or unreadable value stays.
    const auto& values = prop.values;
    std::string word;
    if (values.empty() || !getString(*values[0], &word))
        return false;
    if (word == puKw("emitter_component"))
        handler->setComponentType(PUDoEnableComponentEventHandler::CT_EMITTER);
    else if (word == puKw("affector_component"))
        handler->setComponentType(PUDoEnableComponentEventHandler::CT_AFFECTOR);
    else if (word == puKw("observer_component"))
        handler->setComponentType(PUDoEnableComponentEventHandler::CT_OBSERVER);
    else if (word == puKw("technique_component"))
        handler->setComponentType(PUDoEnableComponentEventHandler::CT_TECHNIQUE);
    std::string name;
    if (values.size() < 2 || !getString(*values[1], &name))
        return false;
    handler->setComponentName(name);
    bool enabled = false;
    if (values.size() < 3 || !getBoolean(*values[2], &enabled))
        return false;
    handler->setComponentEnabled(enabled);
    return true;
}

bool PUDoPlacementParticleEventHandlerTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                                         PUAbstractNode* node) {
    auto* handler = puHandlerOfProperty<PUDoPlacementParticleEventHandler>(node);
    if (!handler)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    const std::string& name = prop.name;
    if (name == puKw("force_emitter")) {
        std::string emitter;
        if (!readPUHandlerString(compiler, prop, &emitter))
            return false;
        handler->setForceEmitterName(emitter);
        return true;
    }
    if (name == puKw("number_of_particles")) {
        unsigned int count = 0;  // a negative count is refused, not wrapped
        if (!validateProperty(compiler, prop, name, VAL_UINT) || !getUInt(*prop.values[0], &count))
            return false;
        handler->setNumberOfParticles(count);
        return true;
    }
    using Setter = void (PUDoPlacementParticleEventHandler::*)(bool);
    // Pairs each flag's keyword with its setter. Member function pointers aren't bound to an
    // object, so one table, built on first use, serves every handler. Another inherit flag needs
    // just one more row.
    static const std::pair<const char*, Setter> inherits[] = {
        {puKw("inherit_position"), &PUDoPlacementParticleEventHandler::setInheritPosition},
        {puKw("inherit_direction"), &PUDoPlacementParticleEventHandler::setInheritDirection},
        {puKw("inherit_orientation"), &PUDoPlacementParticleEventHandler::setInheritOrientation},
        {puKw("inherit_time_to_live"), &PUDoPlacementParticleEventHandler::setInheritTimeToLive},
        {puKw("inherit_mass"), &PUDoPlacementParticleEventHandler::setInheritMass},
        {puKw("inherit_texture_coord"), &PUDoPlacementParticleEventHandler::setInheritTextureCoordinate},
        {puKw("inherit_colour"), &PUDoPlacementParticleEventHandler::setInheritColour},
        {puKw("inherit_width"), &PUDoPlacementParticleEventHandler::setInheritParticleWidth},
        {puKw("inherit_height"), &PUDoPlacementParticleEventHandler::setInheritParticleHeight},
        {puKw("inherit_depth"), &PUDoPlacementParticleEventHandler::setInheritParticleDepth},
    };
    // For inherit_mass with the value true, the first four rows are skipped, the fifth matches,
    // and setInheritMass(true) is called on this block's handler. A name that matches no row falls
    // out of the loop and is refused.
    for (const auto& [keyword, setter] : inherits) {
        if (name != keyword)
            continue;
        bool flag = false;
        if (!readPUHandlerBool(compiler, prop, &flag))
            return false;
        (handler->*setter)(flag);
        return true;
    }
    return false;
}

bool PUDoScaleEventHandlerTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    auto* handler = puHandlerOfProperty<PUDoScaleEventHandler>(node);
    if (!handler)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    if (prop.name == puKw("scale_fraction")) {
        float fraction = 0.0f;  // "nan" and "inf" do not read, so never reach lifetimes or speeds
        if (!validateProperty(compiler, prop, prop.name, VAL_REAL) || !getFloat(*prop.values[0], &fraction))
            return false;
        handler->setScaleFraction(fraction);
        return true;
    }
    if (prop.name == puKw("scale_type")) {
        std::string word;
        if (!readPUHandlerString(compiler, prop, &word))
            return false;
        // Both the short word and its st_ form are accepted, so velocity and st_velocity each give
        // ST_VELOCITY. Another word is refused and the stored scale type stays.
        if (word == puKw("time_to_live") || word == puKw("st_time_to_live"))
            handler->setScaleType(PUDoScaleEventHandler::ST_TIME_TO_LIVE);
        else if (word == puKw("velocity") || word == puKw("st_velocity"))
            handler->setScaleType(PUDoScaleEventHandler::ST_VELOCITY);
        else
            return false;
        return true;
    }
    return false;
}

// --- Behaviours -----------------------------------------------------------------------------

PUBehaviourManager* PUBehaviourManager::getInstance() {
    static PUBehaviourManager manager;
    return &manager;
}

// The pointer leads to a member of the manager, so the caller doesn't own it. The words known here
// and in createBehaviour must agree, since translate needs an answer from both before it adds a
// behaviour.
PUScriptTranslator* PUBehaviourManager::getTranslator(const std::string& type) {
    return type == "Slave" ? &slaveTranslator_ : nullptr;
}

PUBehaviour* PUBehaviourManager::createBehaviour(const std::string& type) const {
    return type == "Slave" ? PUSlaveBehaviour::create() : nullptr;
}

// Takes the same steps as the handler translation, with the technique in the observer's place:
// check the parent and type, create, attach, publish in the context, then visit the children.
void PUBehaviourTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    behaviour_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Done ahead of the checks so that a refused behaviour block leaves nothing in its context for
    // child nodes to find.
    object->context.clear();
    PUParticleSystem3D* technique =
        object->parent ? object->parent->context.as<PUParticleSystem3D>(PUContextKind::Technique) : nullptr;
    const std::string type = object->name;
    PUScriptTranslator* typeTranslator =
        type.empty() ? nullptr : PUBehaviourManager::getInstance()->getTranslator(type);
    if (!technique || !typeTranslator)
        return;
    PUBehaviour* behaviour = PUBehaviourManager::getInstance()->createBehaviour(type);
    if (!behaviour)
        return;
    behaviour_ = behaviour;
    behaviour->setBehaviourType(type);
    // From here the technique has the behaviour. createBehaviour returns it autoreleased, so it
    // must be handed over in this call and not kept in behaviour_ for later.
    technique->addBehaviourTemplate(behaviour);
    object->context.set(PUContextKind::Behaviour, behaviour);
    visitPUTypedChildren(compiler, object, typeTranslator);
    behaviour_ = nullptr;
}

}  // namespace engine
