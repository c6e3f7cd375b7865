/*
 * Turns an observer block of a parsed particle script into a live observer on its technique. The
 * main translate picks a type translator from the block's type word, has the observer created and
 * attached, then goes through the block's properties: a shared setting is applied on the spot, and
 * a name it does not know is left to the type translator. The type translators that take
 * properties find the observer again through the property's parent object, so the block must be
 * linked to its observer before its children are visited. Small readers check a property's shape
 * before they touch its values.
 */
#include "engine/particles3d/script/PUObserverTranslator.h"

#include <functional>

#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUObservers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

// The observer a type property belongs to: its parent object's context, only when that is an
// observer of the expected class (never a cast of whatever the parent holds).
template <typename Observer>
Observer* puObserverOfProperty(PUAbstractNode* node) {
    // The callers rely on this test for their static_cast: a non-null result means the node is a
    // property that has a parent.
    if (!node || node->type != ANT_PROPERTY || !node->parent)
        return nullptr;
    // An observer of another class gives null here, and the calling translator then returns false
    // without changing anything.
    return dynamic_cast<Observer*>(node->parent->context.as<PUObserver>(PUContextKind::Observer));
}

// "less_than", "equals" or "greater_than" followed by a number. The operator is stored as soon as
// the first value is a word; the number is read only when a second value exists, so a property
// cut short after its operator (or with no values at all) never reads past its list.
bool readPUObserverComparison(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop,
                              const std::function<void(int)>& setCompare,
                              const std::function<bool(const PUAbstractNode&)>& readNumber) {
    // For "count_threshold greater_than 10", setCompare gets CO_GREATER_THAN, then readNumber gets
    // the node holding 10 and its result is returned.
    const auto& values = prop.values;
    if (!PUScriptTranslator::validatePropertyValueCount(compiler, prop, prop.name, 2) || values.empty())
        return false;
    std::string word;
    if (!PUScriptTranslator::getString(*values[0], &word))
        return false;
    // A word that is none of the three leaves the comparison as it was, and the number after it is
    // still read.
    if (word == puKw("less_than"))
        setCompare(CO_LESS_THAN);
    else if (word == puKw("greater_than"))
        setCompare(CO_GREATER_THAN);
    else if (word == puKw("equals"))
        setCompare(CO_EQUALS);
    // The size test must come first so that values[1] exists when it is used. A lone "less_than"
    // has already changed the comparison by now, yet the result is false.
    return values.size() >= 2 && readNumber(*values[1]);
}

// Validation has to run before the read, because values[0] is indexed with no size test of its
// own. When validation fails, out keeps the value the caller gave it.
bool readPUObserverReal(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, float* out) {
    return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_REAL) &&
           PUScriptTranslator::getFloat(*prop.values[0], out);
}

bool readPUObserverBool(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, bool* out) {
    return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_BOOL) &&
           PUScriptTranslator::getBoolean(*prop.values[0], out);
}

// The observer types' translators, in the order their words are compared.
struct PUObserverTypeTranslators {
    // find hands out the addresses of these members, so the struct must outlive every use of a
    // pointer it returned.
    PUOnClearObserverTranslator onClear;
    PUOnCollisionObserverTranslator onCollision;
    PUOnCountObserverTranslator onCount;
    PUOnEmissionObserverTranslator onEmission;
    PUOnEventFlagObserverTranslator onEventFlag;
    PUOnExpireObserverTranslator onExpire;
    PUOnPositionObserverTranslator onPosition;
    PUOnQuotaObserverTranslator onQuota;
    PUOnRandomObserverTranslator onRandom;
    PUOnTimeObserverTranslator onTime;
    PUOnVelocityObserverTranslator onVelocity;
    // A plain base translator, shared by all types that the observer manager knows but the table
    // below does not list.
    PUScriptTranslator takesNothing;

    PUScriptTranslator* find(const std::string& type) {
        // The rows point into this instance, so the table is built on each call. A new type with
        // properties of its own needs a row here as well as a member: without the row, a type
        // known to the manager would get takesNothing and its own translator would not be asked.
        const std::pair<const char*, PUScriptTranslator*> table[] = {
            {"OnClear", &onClear},       {"OnCollision", &onCollision}, {"OnCount", &onCount},
            {"OnEmission", &onEmission}, {"OnEventFlag", &onEventFlag}, {"OnExpire", &onExpire},
            {"OnPosition", &onPosition}, {"OnQuota", &onQuota},         {"OnRandom", &onRandom},
            {"OnTime", &onTime},         {"OnVelocity", &onVelocity},
        };
        // The match is exact and case-sensitive: "OnCount" finds onCount, while "oncount" goes on
        // to the manager check below.
        for (const auto& [word, translator] : table) {
            if (type == word)
                return translator;
        }
        return PUObserverManager::Instance()->hasType(type) ? &takesNothing : nullptr;
    }
};

}  // namespace

PUScriptTranslator* PUObserverTranslator::typeTranslator(const std::string& type) {
    // Being a function-local static, the set is built on the first call and then kept, so the
    // returned pointers stay valid between calls and every block of one type shares the same
    // translator object.
    static PUObserverTypeTranslators translators;
    return translators.find(type);
}

void PUObserverTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    observer_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto& object = static_cast<PUObjectAbstractNode&>(*node);
    object.context.clear();  // a refused object links to nothing its handlers could reach
    // Observers belong to a technique; under any other parent (a top-level alias taken for the
    // system, an unbuilt technique) they are refused.
    PUScriptTranslator* typeTranslator =
        object.name.empty() ? nullptr : PUObserverTranslator::typeTranslator(object.name);
    // The type translator is looked up before anything is created, so an empty or unknown type
    // word arrives here as null. The first callback creates the observer by its type word; the
    // second sets the type before handing the observer to the technique, so it is never added
    // without one.
    PUObserver* observer = makeTechniqueComponent<PUObserver>(
        object, typeTranslator, PUContextKind::Observer,
        [](const std::string& type) { return PUObserverManager::Instance()->createObserver(type); },
        [](PUParticleSystem3D& technique, PUObserver& made, const std::string& type) {
            made.setObserverType(type);
            technique.addObserver(&made);
        });
    // No observer means the block was refused, and its children are then not translated at all.
    if (!observer)
        return;
    observer_ = observer;

    // The callback returns true once it recognises a name, even if the value could not be read: a
    // bad "enabled" value leaves the observer's setting alone and is not offered to the type
    // translator. False is kept for names that are not shared settings.
    translateComponentChildren(compiler, object, *typeTranslator, [&](PUPropertyAbstractNode& prop) {
        const std::string& name = prop.name;
        bool flag = false;
        if (name == puKw("enabled")) {
            if (readPUObserverBool(compiler, prop, &flag))
                observer->setEnabled(flag);
        } else if (name == puKw("observe_particle_type")) {
            std::string word;
            // An unknown particle type word changes nothing, but the property still counts as
            // handled.
            if (validateProperty(compiler, prop, name, VAL_STRING) && getString(*prop.values[0], &word)) {
                if (word == puKw("visual_particle"))
                    observer->setParticleTypeToObserve(PUParticle3D::PT_VISUAL);
                else if (word == puKw("emitter_particle"))
                    observer->setParticleTypeToObserve(PUParticle3D::PT_EMITTER);
                else if (word == puKw("affector_particle"))
                    observer->setParticleTypeToObserve(PUParticle3D::PT_AFFECTOR);
                else if (word == puKw("technique_particle"))
                    observer->setParticleTypeToObserve(PUParticle3D::PT_TECHNIQUE);
                else if (word == puKw("system_particle"))
                    observer->setParticleTypeToObserve(PUParticle3D::PT_SYSTEM);
            }
        } else if (name == puKw("observe_interval")) {
            float interval = 0.0f;  // "nan" and "inf" do not read, so never reach the gate
            if (readPUObserverReal(compiler, prop, &interval))
                observer->setObserveInterval(interval);
        } else if (name == puKw("observe_until_event")) {
            if (readPUObserverBool(compiler, prop, &flag))
                observer->setObserveUntilEvent(flag);
        } else {
            return false;
        }
        return true;
    });
    observer_ = nullptr;
}

// --- Observer types -------------------------------------------------------------------------

bool PUOnCountObserverTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // The lambdas below capture by reference, which holds because the comparison reader calls them
    // before it returns and does not store them.
    auto* observer = puObserverOfProperty<PUOnCountObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    if (prop.name != puKw("count_threshold"))
        return false;
    return readPUObserverComparison(
        compiler, prop, [&](int compare) { observer->setCompare(compare); },
        [&](const PUAbstractNode& value) {
            unsigned int count = 0;  // a negative count is refused, not wrapped
            if (!getUInt(value, &count))
                return false;
            observer->setThreshold(count);
            return true;
        });
}

bool PUOnEventFlagObserverTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                             PUAbstractNode* node) {
    auto* observer = puObserverOfProperty<PUOnEventFlagObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    unsigned int mask = 0;
    // The order of these tests matters: the name first, so that another type's property is not
    // validated as an integer, then validation, so that values[0] exists when it is read. Unlike
    // the shared settings, a value that fails here makes the method return false.
    if (prop.name != puKw("event_flag") || !validateProperty(compiler, prop, prop.name, VAL_UINT) ||
        !getUInt(*prop.values[0], &mask))
        return false;
    observer->setEventFlagMask(mask);
    return true;
}

bool PUOnPositionObserverTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                            PUAbstractNode* node) {
    auto* observer = puObserverOfProperty<PUOnPositionObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    // The axis is chosen once, by binding a pair of setters, so that the parsing below is written
    // a single time. For "position_y less_than 5", setCompareY gets CO_LESS_THAN and setThresholdY
    // gets 5.
    std::function<void(int)> setCompare;
    std::function<void(float)> setThreshold;
    if (prop.name == puKw("position_x")) {
        setCompare = [observer](int c) { observer->setCompareX(c); };
        setThreshold = [observer](float t) { observer->setThresholdX(t); };
    } else if (prop.name == puKw("position_y")) {
        setCompare = [observer](int c) { observer->setCompareY(c); };
        setThreshold = [observer](float t) { observer->setThresholdY(t); };
    } else if (prop.name == puKw("position_z")) {
        setCompare = [observer](int c) { observer->setCompareZ(c); };
        setThreshold = [observer](float t) { observer->setThresholdZ(t); };
    } else {
        // Leaving here keeps the two functions from being called while empty, which would throw
        // std::bad_function_call.
        return false;
    }
    // An axis cut short after its operator gets its comparison stored, but setThreshold is not
    // reached, so this property does not mark the axis as tested.
    return readPUObserverComparison(compiler, prop, setCompare, [&](const PUAbstractNode& value) {
        float threshold = 0.0f;
        if (!getFloat(value, &threshold))
            return false;
        setThreshold(threshold);  // also marks the axis as tested
        return true;
    });
}

bool PUOnRandomObserverTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = puObserverOfProperty<PUOnRandomObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    float threshold = 0.0f;
    // This type takes a bare number with no comparison word, so it uses the plain real reader. The
    // threshold is passed on as read, with no range check here.
    if (prop.name != puKw("random_threshold") || !readPUObserverReal(compiler, prop, &threshold))
        return false;
    observer->setThreshold(threshold);
    return true;
}

bool PUOnTimeObserverTranslator::translateChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* observer = puObserverOfProperty<PUOnTimeObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    // A plain flag, handled before the comparison property because the two have different value
    // shapes.
    if (prop.name == puKw("since_start_system")) {
        bool flag = false;
        if (!readPUObserverBool(compiler, prop, &flag))
            return false;
        observer->setSinceStartSystem(flag);
        return true;
    }
    if (prop.name != puKw("on_time"))
        return false;
    // "on_time greater_than 2.5" stores the operator and then 2.5. If the second value is not a
    // number, the operator stays changed, the threshold does not, and the result is false.
    return readPUObserverComparison(
        compiler, prop, [&](int compare) { observer->setCompare(compare); },
        [&](const PUAbstractNode& value) {
            float time = 0.0f;
            if (!getFloat(value, &time))
                return false;
            observer->setThreshold(time);
            return true;
        });
}

bool PUOnVelocityObserverTranslator::translateChildProperty(PUScriptCompiler* compiler,
                                                            PUAbstractNode* node) {
    auto* observer = puObserverOfProperty<PUOnVelocityObserver>(node);
    if (!observer)
        return false;
    auto& prop = static_cast<PUPropertyAbstractNode&>(*node);
    if (prop.name != puKw("velocity_threshold"))
        return false;
    // Same two-step form as the count and time thresholds; the number is read as a real, so
    // "velocity_threshold less_than 0.5" keeps its fraction.
    return readPUObserverComparison(
        compiler, prop, [&](int compare) { observer->setCompare(compare); },
        [&](const PUAbstractNode& value) {
            float velocity = 0.0f;
            if (!getFloat(value, &velocity))
                return false;
            observer->setThreshold(velocity);
            return true;
        });
}

}  // namespace engine
