/*
 * Emission here is driven by callbacks: prepare looks up the named sibling technique and registers
 * with it, and a matching master particle then makes particleEmitted store its position and
 * direction and force one emission. The two init methods copy those stored values into the new
 * particle. The emitter is enabled only around that forced emission. listeningTo_ records the
 * current registration, so that stopping, unpreparing and destruction can all undo it.
 */
#include "engine/particles3d/PUSlaveEmitter.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

PUSlaveEmitter* PUSlaveEmitter::create() {
    auto* emitter = new (std::nothrow) PUSlaveEmitter();
    if (!emitter)
        return nullptr;
    emitter->setEmitterType("Slave");
    emitter->autorelease();
    return emitter;
}

PUSlaveEmitter::~PUSlaveEmitter() {
    stopListening();
}

// Compares names in child order, so the first of several equally named siblings wins. The search
// includes this emitter's own technique, which is why prepare compares the result with its own
// system.
PUParticleSystem3D* PUSlaveEmitter::findMasterTechnique() const {
    PUParticleSystem3D* system = getPUSystem();
    PUParticleSystem3D* parent = system ? system->getParentParticleSystem() : nullptr;
    if (!parent)
        return nullptr;
    for (Node* child : parent->getChildren()) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique && technique->getName() == masterTechniqueName_)
            return technique;
    }
    return nullptr;
}

// Clearing the pointer makes repeated calls harmless, as when notifyStop, unPrepare and the
// destructor follow one another.
void PUSlaveEmitter::stopListening() {
    if (listeningTo_) {
        listeningTo_->removeListener(this);
        listeningTo_ = nullptr;
    }
}

// Only drops the pointer, so that a later stopListening does not call into a destroyed system.
void PUSlaveEmitter::listenedSystemDestroyed(PUParticleSystem3D* particleSystem) {
    if (listeningTo_ == particleSystem)
        listeningTo_ = nullptr;
}

void PUSlaveEmitter::notifyStart() {
    PUEmitter::notifyStart();
    // Comes after the base call so that the emitter ends up disabled, whatever the base start did.
    setEnabled(false);
}

void PUSlaveEmitter::notifyStop() {
    PUEmitter::notifyStop();
    stopListening();
}

void PUSlaveEmitter::prepare() {
    PUEmitter::prepare();
    PUParticleSystem3D* system = getPUSystem();
    if (!system || !system->getParentParticleSystem())
        return;
    PUParticleSystem3D* master = findMasterTechnique();
    if (master == system) {
        // Its own emissions would call it back once per particle, without end.
        engineLog("PUSlaveEmitter: a slave emitter names its own technique as master; it emits nothing");
        master = nullptr;
    }
    if (master) {
        // Preparing again with the same master keeps the one registration; a changed master is
        // unregistered first.
        if (listeningTo_ != master) {
            stopListening();
            master->addListener(this);
            listeningTo_ = master;
        }
    }
    enabled_ = false;
}

void PUSlaveEmitter::unPrepare() {
    PUEmitter::unPrepare();
    stopListening();
    PUEmitter::unPrepare();
}

PUEmitter* PUSlaveEmitter::clone() {
    PUSlaveEmitter* emitter = create();
    copyAttributesTo(emitter);
    return emitter;
}

void PUSlaveEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* slave = dynamic_cast<PUSlaveEmitter*>(emitter);
    if (!slave)
        return;
    // Only the settings are copied. The registration stays behind, and the copy makes its own in
    // prepare.
    slave->masterTechniqueName_ = masterTechniqueName_;
    slave->masterEmitterName_ = masterEmitterName_;
    slave->masterEmitterNameSet_ = masterEmitterNameSet_;
}

void PUSlaveEmitter::setMasterEmitterName(const std::string& name) {
    masterEmitterName_ = name;
    // This flag, not the name's content, switches on the filter in particleEmitted; until then
    // particles of any master emitter count.
    masterEmitterNameSet_ = true;
}

void PUSlaveEmitter::particleEmitted(PUParticleSystem3D*, PUParticle3D* particle) {
    if (masterEmitterNameSet_ &&
        (!particle->parentEmitter || particle->parentEmitter->getName() != masterEmitterName_))
        return;
    // Slaves whose masters are slaves of each other would call back into one another: a slave
    // already emitting takes no further master particle until it is done.
    PUParticleSystem3D* system = getPUSystem();
    if (!system || emitting_)
        return;
    // These must be stored before forceEmission, because the init methods read them for the new
    // particle.
    masterPosition_ = particle->position;
    masterDirection_ = particle->direction;
    masterParticle_ = particle;
    emitting_ = true;
    enabled_ = true;
    system->forceEmission(this, 1);
    enabled_ = false;
    emitting_ = false;
    masterParticle_ = nullptr;  // only valid during this call
}

void PUSlaveEmitter::initParticlePosition(PUParticle3D* particle) {
    particle->position = masterPosition_;
    particle->emissionPosition = masterPosition_;
}

void PUSlaveEmitter::initParticleDirection(PUParticle3D* particle) {
    particle->direction = masterDirection_;
    particle->emissionDirection = masterDirection_;
    // Keeps the master's speed as a length: a direction of (0, 3, 4) gives 5.
    particle->emissionDirectionLength = masterDirection_.length();
    for (PUBehaviour* behaviour : particle->behaviours)
        if (behaviour->getBehaviourType() == "Slave")
            if (auto* slave = dynamic_cast<PUSlaveBehaviour*>(behaviour))
                slave->setMasterParticle(masterParticle_);
}

}  // namespace engine
