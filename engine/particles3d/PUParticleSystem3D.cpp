/*
 * Builds, prepares, runs, clones and tears down one particle system of an effect. A system is
 * filled by the script translator or by copyAttributesTo; prepared then readies its components and
 * fills its pools, and startParticleSystem begins a run. The state_ field tells whether it runs,
 * prepared_ whether the components are ready, and poolPrepared_ whether the particles exist, which
 * outlasts a stop. Emitted techniques are clones with pools of their own, so preparation recurses,
 * limited by a budget that the whole effect shares. Starting, stopping, pausing and resuming also
 * pass down to child systems.
 */
#include "engine/particles3d/PUParticleSystem3D.h"

#include <algorithm>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PURender.h"

namespace engine {

// --- PUParticle3D -----------------------------------------------------------------------

PUParticle3D::~PUParticle3D() = default;  // the behaviour list releases its behaviours

// Scales the emission speed by how much the direction vector has grown or shrunk since emission.
// At speed 10, a direction of length 3 that was emitted with length 2 gives 15. With a stored
// length of 0 the division is left out, and the same particle gives 30.
float PUParticle3D::calculateVelocity() const {
    if (emissionScaledDirectionLength != 0.0f)
        return emissionVelocity * direction.length() / emissionScaledDirectionLength;
    return emissionVelocity * direction.length();
}

// A 0 means "leave this dimension as it is", yet ownDimensions is set even if all three are 0. The
// radius comes last because it is derived from the new values.
void PUParticle3D::setOwnDimensions(float newWidth, float newHeight, float newDepth) {
    ownDimensions = true;
    if (newWidth != 0.0f)
        width = newWidth;
    if (newHeight != 0.0f)
        height = newHeight;
    if (newDepth != 0.0f)
        depth = newDepth;
    calculateBoundingSphereRadius();
}

// Half of the largest dimension: 2 by 4 by 1 gives a radius of 2. It has to be called again after
// any change of the dimensions.
void PUParticle3D::calculateBoundingSphereRadius() {
    radius = 0.5f * std::max(depth, std::max(width, height));
}

void PUParticle3D::process(float timeElapsed) {
    // Share of the lifetime used up, from 0 at birth to 1 at expiry: a total of 4 with 3 left
    // gives 0.25. It is set before the behaviours run so that they see the value of this step.
    timeFraction = (totalTimeToLive - timeToLive) / totalTimeToLive;
    for (PUBehaviour* behaviour : behaviours)
        behaviour->updateBehaviour(this, timeElapsed);
}

// Each particle gets clones of its own, so that state kept in a behaviour is not shared between
// particles. The clones are appended to what the particle already has, and a template that cannot
// be cloned is skipped.
void PUParticle3D::copyBehaviours(const Vector<PUBehaviour*>& templates) {
    for (PUBehaviour* behaviourTemplate : templates)
        if (PUBehaviour* copy = behaviourTemplate->clone())
            behaviours.pushBack(copy);
}

// --- Creation ---------------------------------------------------------------------------

namespace {
// One list for all systems of the process, made on first use, which avoids depending on the order
// in which static objects are initialised. Callers get the list itself and may change it.
std::vector<std::string>& materialFolders() {
    static std::vector<std::string> folders;
    return folders;
}
}  // namespace

PUParticleSystem3D::PUParticleSystem3D() {
    // Number of plain particles that fillPools makes unless another quota is set first.
    particleQuota_ = 500;
}

// The object goes to the autorelease pool only once init has succeeded. Until then nobody else
// holds it, so the failure path may delete it directly; deleting null does nothing.
PUParticleSystem3D* PUParticleSystem3D::create() {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system && system->init()) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    PUParticleSystem3D* system = create();
    if (system && !system->initWithFilePath(filePath))
        return nullptr;  // the pool releases the empty system
    return system;
}

// Handed out by reference so that the script layer can fill in its callbacks. Each callback is
// tested before use, since it may still be empty.
PUScriptServices& PUParticleSystem3D::scriptServices() {
    static PUScriptServices services;  // empty until the script layer registers itself
    return services;
}

const std::vector<std::string>& PUParticleSystem3D::loadedMaterialFolders() {
    return materialFolders();
}

// The next initWithFilePath for a folder then loads its materials again.
void PUParticleSystem3D::resetLoadedMaterialFolders() {
    materialFolders().clear();
}

// Names the "materials" folder beside the script's own folder: "fx/scripts/fire.pu" gives
// "fx/scripts", then "fx/", then "fx/materials". If the path has no folder above the script's, as
// in "scripts/fire.pu", the result is the relative "materials". Only forward slashes count as
// separators.
std::string PUParticleSystem3D::materialFolderFor(const std::string& fullPath) {
    const size_t slash = fullPath.rfind('/');
    if (slash == std::string::npos)
        return "materials";
    const std::string scriptFolder = fullPath.substr(0, slash);
    const size_t parentSlash = scriptFolder.rfind('/');
    if (parentSlash == std::string::npos)
        return "materials";
    return scriptFolder.substr(0, parentSlash + 1) + "materials";
}

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    const std::string folder = materialFolderFor(fullPath);
    auto& folders = materialFolders();
    // A folder is loaded at most once per process, however many effects come from it. This happens
    // before initSystem, so the materials can be found while the script is translated.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        if (scriptServices().loadMaterialsFromFolder)
            scriptServices().loadMaterialsFromFolder(folder);
        folders.push_back(folder);
    }
    return initSystem(fullPath);
}

// Without a registered translator no script can be read, and the false makes create return null.
bool PUParticleSystem3D::initSystem(const std::string& filePath) {
    if (!scriptServices().translateFile)
        return false;
    return scriptServices().translateFile(filePath, this);
}

// --- Destruction ------------------------------------------------------------------------

PUParticleSystem3D::~PUParticleSystem3D() {
    self_.reset();  // techniques that outlive this system forget it as their parent
    // Listeners outlive their registration only by forgetting this system.
    const std::vector<PUListener*> listeners = listeners_;
    // The loop below runs over the copy taken above. A listener that calls removeListener from its
    // callback would otherwise change the list being walked.
    listeners_.clear();
    for (PUListener* listener : listeners)
        listener->listenedSystemDestroyed(this);
    // The order matters: unPrepared visits the entities of active particles, so it has to run
    // before clearAllPools deletes those particles. Both still need this system's own lists, which
    // are emptied afterwards.
    stopParticleSystem();
    unPrepared();
    clearAllPools();
    emitters_.clear();
    removeAllObservers();
    behaviourTemplates_.clear();
    listeners_.clear();
}

void PUParticleSystem3D::clearAllPools() {
    // Particles of this pool are made without a particleEntity, so they can go without the extra
    // step that the two emitted pools need.
    particlePool_.removeAll();
    auto dropEntities = [](ParticlePoolMap& pools) {
        for (auto& [name, pool] : pools) {
            // Ends the active particles first, so that the walk over the free list reaches those
            // too.
            pool.releaseAll();
            for (Particle3D* particle : pool.getFreeParticleList()) {
                auto* puParticle = static_cast<PUParticle3D*>(particle);
                if (puParticle->particleEntity) {
                    // Balances the retain made in fillPools. The particle's destructor does not
                    // release its entity, so skipping this would leak each emitted emitter or
                    // technique.
                    puParticle->particleEntity->release();
                    puParticle->particleEntity = nullptr;
                }
            }
            pool.removeAll();
        }
        pools.clear();
    };
    dropEntities(emittedEmitterParticlePool_);
    dropEntities(emittedSystemParticlePool_);
}

// --- Components -------------------------------------------------------------------------

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    // An emitter already in the list is ignored, so adding it twice does not make it run twice.
    // Observers and behaviour templates are guarded in the same way.
    if (!emitter || emitters_.contains(emitter))
        return;
    emitter->setParticleSystem(this);
    emitters_.pushBack(emitter);
}

void PUParticleSystem3D::removeAllEmitters() {
    // A live particle names the emitter that made it without keeping it: it forgets the ones
    // that go (an observer's handler may remove them in the middle of a pass).
    auto forget = [this](const ParticlePool& pool) {
        for (Particle3D* particle : pool.getActiveParticleList()) {
            auto* puParticle = static_cast<PUParticle3D*>(particle);
            // Only emitters of this system's own list are forgotten. A particle whose parent is an
            // emitted clone from a pool keeps it, since that clone stays alive.
            if (puParticle->parentEmitter != nullptr && emitters_.contains(puParticle->parentEmitter))
                puParticle->parentEmitter = nullptr;
        }
    };
    forget(particlePool_);
    for (const auto& [name, pool] : emittedEmitterParticlePool_)
        forget(pool);
    for (const auto& [name, pool] : emittedSystemParticlePool_)
        forget(pool);
    // Cleared last, because the test above looks the parents up in this list.
    emitters_.clear();
}

// The first match wins if several emitters share a name; null means there is none.
PUEmitter* PUParticleSystem3D::getEmitter(const std::string& name) const {
    for (PUEmitter* emitter : emitters_)
        if (emitter->getName() == name)
            return emitter;
    return nullptr;
}

PUAffector* PUParticleSystem3D::getAffector(const std::string& name) const {
    for (Particle3DAffector* affector : affectors_) {
        // The base list is typed for general affectors, but this class casts its entries without a
        // check throughout. Only PUAffector objects may therefore be added.
        auto* puAffector = static_cast<PUAffector*>(affector);
        if (puAffector->getName() == name)
            return puAffector;
    }
    return nullptr;
}

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (!observer || observers_.contains(observer))
        return;
    observer->setParticleSystem(this);
    observers_.pushBack(observer);
}

// An observer that has since been added to another system names that one, and keeps it.
void PUParticleSystem3D::removeAllObservers() {
    // An observer kept elsewhere (a handler running) forgets this system, which may go first.
    for (PUObserver* observer : observers_)
        if (observer->getParticleSystem() == this)
            observer->setParticleSystem(nullptr);
    observers_.clear();
}

PUObserver* PUParticleSystem3D::getObserver(const std::string& name) const {
    for (PUObserver* observer : observers_)
        if (observer->getName() == name)
            return observer;
    return nullptr;
}

// Templates do not act on particles themselves. fillPools gives each particle it makes a copy, so
// a template added after that does not reach the particles already pooled.
void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (!behaviour || behaviourTemplates_.contains(behaviour))
        return;
    behaviour->setParticleSystem(this);
    behaviourTemplates_.pushBack(behaviour);
}

// Particles already in the pools keep the copies they were given.
void PUParticleSystem3D::removeAllBehaviourTemplates() {
    behaviourTemplates_.clear();
}

// The list holds plain pointers and does not own them, so a listener must remove itself before it
// is destroyed. The opposite case is covered by the destructor, which tells the listeners that the
// system is going.
void PUParticleSystem3D::addListener(PUListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

// Null when there is no render or when it is of another kind, so callers have to test the result.
PURender* PUParticleSystem3D::getPURender() const {
    return dynamic_cast<PURender*>(render_);
}

// Finds direct children only; deeper systems are reached because the callers recurse. The result
// is a separate list, so a child that changes the node tree during a call does not disturb the
// caller's loop.
Vector<PUParticleSystem3D*> PUParticleSystem3D::childSystems() const {
    Vector<PUParticleSystem3D*> systems;
    for (Node* child : getChildren())
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child))
            systems.pushBack(system);
    return systems;
}

// --- Preparation ------------------------------------------------------------------------

void PUParticleSystem3D::prepared() {
    // Guards against repeated preparation: until unPrepared clears the flag, further calls only
    // reach the rescale step at the end.
    if (!prepared_) {
        if (PURender* render = getPURender())
            render->prepare();
        for (PUBehaviour* behaviour : behaviourTemplates_)
            behaviour->prepare();
        for (PUEmitter* emitter : emitters_)
            emitter->prepare();
        for (Particle3DAffector* affector : affectors_)
            static_cast<PUAffector*>(affector)->prepare();

        // The pools survive unPrepared, so a restarted system reuses its particles. They are
        // filled again only after copyAttributesTo has cleared the flag.
        if (!poolPrepared_)
            fillPools();

        prepared_ = true;
        timeElapsedSinceStart_ = 0.0f;
        latestPosition_ = getDerivedPosition();
        // A nested system takes its velocity scale from its parent, replacing its own or a copied
        // value. The parent therefore has to be set before this point.
        if (PUParticleSystem3D* parent = getParentParticleSystem())
            particleSystemScaleVelocity_ = parent->getParticleSystemScaleVelocity();
    }
    // Runs on each call, even if the system was already prepared, so the emitters learn of a scale
    // that has changed since.
    if (!emitters_.empty())
        notifyRescaled(getDerivedScale());
}

namespace {
// What one effect's pools may hold. Quotas multiply through emitted techniques (each clone
// fills pools of its own), so the pools of every technique of the effect and of every clone
// they hold share one budget, kept by the top-level system: past it the pools stay short, with
// one log line. A clone is charged for each component it copies, so a chain of techniques that
// emit techniques is cut after about a thousand copies, whatever its quotas.
// A real effect holds tens of clones and some thousands of particles; the limits leave room for
// far more (no render draws more than 16384 particles of one technique) while keeping a refused
// effect's preparation well under a second in the sanitizer build.
constexpr DocumentLimits kEffectPoolLimits{
    .maxDepth = 64,            // techniques emitting techniques
    .maxNodes = 1024,          // technique and emitter clones and their components
    .maxBytes = 64u << 20,     // not charged here
    .maxParticles = 1u << 15,  // particles of every pool
};
}  // namespace

// Walks up to the root and keeps the last system found, passing over nodes of other kinds in
// between. In a chain of A, a plain node, B and C, a call on C finds B, then A, and uses A's
// budget. The budget is made on first use and then stays with that system.
DocumentBudget& PUParticleSystem3D::effectPoolBudget() {
    PUParticleSystem3D* top = this;
    for (Node* node = getParent(); node; node = node->getParent())
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(node))
            top = system;
    if (!top->poolBudget_)
        top->poolBudget_ = std::make_unique<DocumentBudget>("PUParticleSystem3D", "particle effect pools",
                                                            kEffectPoolLimits);
    return *top->poolBudget_;
}

// One for the system itself plus one per component: two emitters, one affector and one observer
// cost 5. At that price the limit of 1024 nodes is used up after 204 clones, if nothing else is
// charged.
std::size_t PUParticleSystem3D::cloneCost() const {
    return 1 + emitters_.size() + affectors_.size() + observers_.size() + behaviourTemplates_.size();
}

void PUParticleSystem3D::fillPools() {
    // A clone prepared while its holder fills its pools charges the holder's budget (the
    // current one); a technique of the effect charges the effect's.
    DocumentBudget* holder = DocumentBudget::current();
    // Makes the chosen budget the current one for as long as this call lasts. The clones prepared
    // further down find it there and charge the same account.
    DocumentScope scope(holder ? *holder : effectPoolBudget());
    DocumentBudget& budget = scope.budget();
    DepthGuard level(&budget);
    if (!level.ok()) {
        // Marked as prepared although the pools stay empty, so that prepared does not try again
        // each time. Returning before the name is pushed keeps the list of names below balanced.
        poolPrepared_ = true;
        return;
    }
    // The techniques whose pools are being filled, outermost first. A technique that emits
    // itself, directly or through others, would clone without end: such an emission is
    // refused.
    static std::vector<std::string> filling;
    // Matched by the pop_back at the end. Every way out between the two has to go through it, or
    // the name would stay and later techniques of that name would be refused.
    filling.push_back(getName());
    for (PUEmitter* emitter : emitters_) {
        if (emitter->getEmitsType() == PUParticle3D::PT_TECHNIQUE) {
            // Null if no entity was set or if it is not a particle system; the emitter then gets
            // no pool.
            auto* technique = dynamic_cast<PUParticleSystem3D*>(emitter->getEmitsEntity());
            if (!technique)
                continue;
            if (std::find(filling.begin(), filling.end(), technique->getName()) != filling.end()) {
                engineLog("PUParticleSystem3D: technique \"%s\" emits itself; the emission is ignored",
                          printableName(technique->getName()).c_str());
                continue;
            }
            // Keyed by technique name, so several emitters of the same technique draw from one
            // pool.
            ParticlePool& pool = emittedSystemParticlePool_[technique->getName()];
            for (unsigned int i = 0; i < emittedSystemQuota_; ++i) {
                // Charged before the clone is made, so a refused clone costs no work. The loop
                // ends at the first refusal, leaving the pool shorter than its quota.
                if (!budget.chargeNodes(technique->cloneCost()) || !budget.chargeParticles(1))
                    break;
                PUParticleSystem3D* clone = technique->clone();
                if (!clone)
                    continue;
                auto* particle = new PUParticle3D();
                particle->particleType = PUParticle3D::PT_TECHNIQUE;
                // clone returns an autoreleased object. Without this retain it would be freed when
                // the pool drains, and the particle would be left with a dangling entity;
                // clearAllPools gives the reference back.
                clone->retain();
                particle->particleEntity = clone;
                particle->copyBehaviours(behaviourTemplates_);
                pool.add(particle);
                // Fills the clone's own pools at once, which may lead back into fillPools one
                // level deeper. The names pushed so far are still in the list, so a loop over
                // several techniques is noticed.
                clone->prepared();
            }
        } else if (emitter->getEmitsType() == PUParticle3D::PT_EMITTER) {
            auto* emitted = dynamic_cast<PUEmitter*>(emitter->getEmitsEntity());
            if (!emitted)
                continue;
            ParticlePool& pool = emittedEmitterParticlePool_[emitted->getName()];
            for (unsigned int i = 0; i < emittedEmitterQuota_; ++i) {
                // An emitter has no pools of its own, so it costs a flat single node and one
                // particle.
                if (!budget.chargeNodes() || !budget.chargeParticles(1))
                    break;
                PUEmitter* clone = emitted->clone();
                if (!clone)
                    continue;
                auto* particle = new PUParticle3D();
                particle->particleType = PUParticle3D::PT_EMITTER;
                clone->retain();
                particle->particleEntity = clone;
                particle->copyBehaviours(behaviourTemplates_);
                pool.add(particle);
            }
        }
    }
    // The plain particles come last and get what the emitted pools have left. If each clone takes
    // 501 particles (itself and 500 of its own), about 65 clones use up the 32768, and this pool
    // then stays empty even though its quota is 500.
    for (unsigned int i = 0; i < particleQuota_; ++i) {
        if (!budget.chargeParticles(1))
            break;
        auto* particle = new PUParticle3D();
        particle->copyBehaviours(behaviourTemplates_);
        particlePool_.add(particle);
    }
    poolPrepared_ = true;
    filling.pop_back();
}

void PUParticleSystem3D::unPrepared() {
    // Makes a second call harmless, which matters because a forced stop, copyAttributesTo and the
    // destructor all end up here.
    if (!prepared_)
        return;
    if (PURender* render = getPURender())
        render->unPrepare();
    for (PUBehaviour* behaviour : behaviourTemplates_)
        behaviour->unPrepare();
    for (PUEmitter* emitter : emitters_)
        if (emitter->isEnabled())
            emitter->unPrepare();
    for (Particle3DAffector* affector : affectors_)
        if (affector->isEnabled())
            static_cast<PUAffector*>(affector)->unPrepare();

    // Hands the active particles back for reuse without deleting them; poolPrepared_ stays as it
    // is.
    particlePool_.releaseAll();
    for (auto& [name, pool] : emittedEmitterParticlePool_) {
        // The entities are visited before releaseAll empties the active list. The unchecked cast
        // relies on fillPools, which puts only emitters into this map and only systems into the
        // next one.
        for (Particle3D* particle : pool.getActiveParticleList())
            static_cast<PUEmitter*>(static_cast<PUParticle3D*>(particle)->particleEntity)->unPrepare();
        pool.releaseAll();
    }
    for (auto& [name, pool] : emittedSystemParticlePool_) {
        for (Particle3D* particle : pool.getActiveParticleList())
            static_cast<PUParticleSystem3D*>(static_cast<PUParticle3D*>(particle)->particleEntity)
                ->unPrepared();
        pool.releaseAll();
    }
    prepared_ = false;
}

// --- Life cycle -------------------------------------------------------------------------

void PUParticleSystem3D::startParticleSystem() {
    // Sets the state to STOP first, so starting a system that already runs restarts it from the
    // beginning.
    stopParticleSystem();
    if (state_ != State::RUNNING) {
        // Clears the remains of an earlier run, so that the start notices below reach components
        // that have been stopped and unprepared.
        forceStopParticleSystem();
        if (render_)
            render_->notifyStart();
        for (PUObserver* observer : observers_)
            observer->notifyStart();
        for (PUEmitter* emitter : emitters_)
            emitter->notifyStart();
        for (Particle3DAffector* affector : affectors_)
            static_cast<PUAffector*>(affector)->notifyStart();
        scheduleUpdate();
        state_ = State::RUNNING;
    }
    for (PUParticleSystem3D* child : childSystems()) {
        // Set before the child starts, because the child reads its parent's velocity scale when it
        // is prepared.
        child->setParentParticleSystem(this);
        child->startParticleSystem();
    }
}

// A soft stop: only the state changes, here and in the child systems. Particles stay in the active
// lists and the update stays scheduled until forceStopParticleSystem.
void PUParticleSystem3D::stopParticleSystem() {
    if (state_ != State::STOP)
        state_ = State::STOP;
    for (PUParticleSystem3D* child : childSystems())
        child->stopParticleSystem();
}

// Ends the run at once: components are told, updates cease and active particles return to their
// pools. It acts on this system alone and leaves state_ to the caller.
void PUParticleSystem3D::forceStopParticleSystem() {
    if (render_)
        render_->notifyStop();
    for (PUObserver* observer : observers_)
        observer->notifyStop();
    for (PUEmitter* emitter : emitters_)
        emitter->notifyStop();
    for (Particle3DAffector* affector : affectors_)
        static_cast<PUAffector*>(affector)->notifyStop();
    unscheduleUpdate();
    unPrepared();
}

void PUParticleSystem3D::pauseParticleSystem() {
    // Only a running system is paused, so a stopped one cannot be brought to life by a later
    // resume. The children are visited in any case, since each has a state of its own.
    if (state_ == State::RUNNING) {
        for (PUEmitter* emitter : emitters_)
            emitter->notifyPause();
        for (Particle3DAffector* affector : affectors_)
            static_cast<PUAffector*>(affector)->notifyPause();
        state_ = State::PAUSE;
    }
    for (PUParticleSystem3D* child : childSystems())
        child->pauseParticleSystem();
}

void PUParticleSystem3D::resumeParticleSystem() {
    // The counterpart of the pause: a system that is stopped or already running stays as it is.
    if (state_ == State::PAUSE) {
        for (PUEmitter* emitter : emitters_)
            emitter->notifyResume();
        for (Particle3DAffector* affector : affectors_)
            static_cast<PUAffector*>(affector)->notifyResume();
        state_ = State::RUNNING;
    }
    for (PUParticleSystem3D* child : childSystems())
        child->resumeParticleSystem();
}

// --- Cloning ----------------------------------------------------------------------------

PUParticleSystem3D* PUParticleSystem3D::clone() {
    // The copy comes back autoreleased, so a caller that keeps it must retain it, as fillPools
    // does.
    PUParticleSystem3D* system = create();
    if (!system)
        return nullptr;
    copyAttributesTo(system);
    // Nested systems are cloned recursively; child nodes of other kinds are not taken over.
    for (PUParticleSystem3D* child : childSystems())
        if (PUParticleSystem3D* childClone = child->clone())
            system->addChild(childClone);
    return system;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    // Copying onto itself has to be refused, because the steps below empty the target before
    // anything is read from the source.
    if (!system || system == this)
        return;
    system->removeAllEmitters();
    system->removeAllAffectors();
    system->removeAllObservers();
    system->removeAllBehaviourTemplates();
    system->removeAllListeners();
    system->unPrepared();
    system->clearAllPools();
    // The pools have just been emptied. Without this reset prepared would take them for filled and
    // the copy would have no particles.
    system->poolPrepared_ = false;

    system->setName(getName());
    system->state_ = state_;
    system->particleQuota_ = particleQuota_;
    system->blendFunc_ = blendFunc_;
    system->keepLocal_ = keepLocal_;
    system->enabled_ = enabled_;
    // The copy gets a render of its own; a source without a PURender leaves the target's render
    // untouched.
    if (PURender* render = getPURender())
        system->setRender(render->clone());

    for (Particle3DAffector* affector : affectors_) {
        auto* source = static_cast<PUAffector*>(affector);
        // A new component is made by its type name and then given the source's settings. A type
        // the manager cannot make is left out and the rest is still copied; emitters and observers
        // follow the same pattern.
        if (PUAffector* copy = PUAffectorManager::Instance()->createAffector(source->getAffectorType())) {
            source->copyAttributesTo(copy);
            system->addAffector(copy);
        }
    }
    for (PUEmitter* emitter : emitters_) {
        if (PUEmitter* copy = PUEmitterManager::Instance()->createEmitter(emitter->getEmitterType())) {
            emitter->copyAttributesTo(copy);
            // Added through addEmitter so that the copy names the new system as its owner, not the
            // source's.
            system->addEmitter(copy);
        }
    }
    for (PUObserver* observer : observers_) {
        if (PUObserver* copy = PUObserverManager::Instance()->createObserver(observer->getObserverType())) {
            observer->copyAttributesTo(copy);
            system->addObserver(copy);
        }
    }
    // A failed clone comes through as null, which addBehaviourTemplate ignores.
    for (PUBehaviour* behaviour : behaviourTemplates_)
        system->addBehaviourTemplate(behaviour->clone());

    // The quotas are only copied here. The particles they stand for are made when the copy is
    // first prepared.
    system->emittedEmitterQuota_ = emittedEmitterQuota_;
    system->emittedSystemQuota_ = emittedSystemQuota_;
    system->particleSystemScaleVelocity_ = particleSystemScaleVelocity_;
    system->defaultWidth_ = defaultWidth_;
    system->defaultHeight_ = defaultHeight_;
    system->defaultDepth_ = defaultDepth_;
    system->maxVelocity_ = maxVelocity_;
    system->maxVelocitySet_ = maxVelocitySet_;
    system->materialName_ = materialName_;
    system->markedForEmission_ = markedForEmission_;
    // The parent is shared, not cloned: the copy refers to the same parent system as the source.
    system->parentParticleSystem_ = parentParticleSystem_;
    system->prepared_ = false;
}

}  // namespace engine
