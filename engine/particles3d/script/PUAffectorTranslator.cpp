/*
 * Turns an affector object of the script tree into a live affector and fills it from the object's
 * children. The translator for the type is looked up first, then makeTechniqueComponent creates
 * the affector and attaches it to the technique, and last the children are walked with a handler
 * for the common properties. That handler reports whether it knows a property's name, not whether
 * the value could be read.
 */
#include "engine/particles3d/script/PUAffectorTranslator.h"

#include <algorithm>

#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

void PUAffectorTranslator::registerTypeTranslator(const std::string& type,
                                                  std::unique_ptr<PUScriptTranslator> translator) {
    PUAffectorManager::Instance()->registerTranslator(type, std::move(translator));
}

PUScriptTranslator* PUAffectorTranslator::typeTranslator(const std::string& type) {
    PUTranslateManager::getInstance();  // registers the type translators with the manager
    // Null is kept for unknown types, so a known type without properties of its own needs a real
    // object to point at. It is static because callers receive its address, and one instance
    // serves all such types.
    static PUScriptTranslator takesNothing;
    if (!PUAffectorManager::Instance()->hasType(type))
        return nullptr;
    PUScriptTranslator* found = PUAffectorManager::Instance()->getTranslator(type);
    return found ? found : &takesNothing;
}

void PUAffectorTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    affector_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto& object = static_cast<PUObjectAbstractNode&>(*node);
    // Affectors belong to a technique; under any other parent they are refused.
    PUScriptTranslator* typeTranslator = PUAffectorTranslator::typeTranslator(object.name);
    PUAffector* affector = makeTechniqueComponent<PUAffector>(
        object, typeTranslator, PUContextKind::Affector,
        [](const std::string& type) { return PUAffectorManager::Instance()->createAffector(type); },
        [](PUParticleSystem3D& technique, PUAffector& made, const std::string& type) {
            // The type name is set before the technique receives the affector, so addAffector
            // already sees it.
            made.setAffectorType(type);
            technique.addAffector(&made);
        });
    if (!affector)
        return;
    affector_ = affector;

    // Dereferencing typeTranslator relies on makeTechniqueComponent having returned null for a
    // type without a translator.
    translateComponentChildren(compiler, object, *typeTranslator, [&](PUPropertyAbstractNode& prop) {
        const std::string& name = prop.name;
        if (name == puKw("enabled")) {
            bool flag = false;
            // The check has to come before values[0] is touched, because a property may carry no
            // values. The same order holds for the other single-value keywords below.
            if (validateProperty(compiler, prop, name, VAL_BOOL) && getBoolean(*prop.values[0], &flag))
                affector->setEnabled(flag);
        } else if (name == puKw("position")) {
            Vec3 position;
            if (validateProperty(compiler, prop, name, VAL_VECTOR3) &&
                getVector3(prop.values.begin(), prop.values.end(), &position, 3))
                affector->setPosition(position);
        } else if (name == puKw("mass_affector")) {
            float mass = 0.0f;
            if (validateProperty(compiler, prop, name, VAL_REAL) && getFloat(*prop.values[0], &mass))
                affector->setMass(mass);
        } else if (name == puKw("exclude_emitter")) {
            if (validatePropertyHasValues(compiler, prop)) {
                for (const auto& value : prop.values) {
                    std::string emitter;
                    // The list is fetched again for every value, so repeats within one property
                    // are caught as well: the values A, B, A add A and B once each.
                    const auto& excluded = affector->getExcludedEmitters();
                    if (getString(*value, &emitter) &&
                        std::find(excluded.begin(), excluded.end(), emitter) == excluded.end())
                        affector->addEmitterToExclude(emitter);
                }
            }
        } else if (name == puKw("affect_specialisation")) {
            std::string word;
            if (validateProperty(compiler, prop, name, VAL_STRING) && getString(*prop.values[0], &word)) {
                // A word that matches none of the three leaves the specialisation as it was.
                if (word == puKw("special_default"))
                    affector->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_DEFAULT);
                else if (word == puKw("special_ttl_increase"))
                    affector->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_TTL_INCREASE);
                else if (word == puKw("special_ttl_decrease"))
                    affector->setAffectSpecialisation(PUAffector::AffectSpecialisation::AFSP_TTL_DECREASE);
            }
        } else {
            return false;
        }
        // A known keyword counts as taken even when its value was refused; the affector then keeps
        // its earlier setting.
        return true;
    });
    affector_ = nullptr;
}

}  // namespace engine
