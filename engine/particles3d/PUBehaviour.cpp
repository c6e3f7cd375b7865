/*
 * Creates and copies behaviours and lets a slave behaviour mirror its master. clone goes through
 * create, so a copy comes back autoreleased and has to be retained to be kept; copyAttributesTo
 * then fills in the settings.
 */
#include "engine/particles3d/PUBehaviour.h"

#include <new>

#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

PUBehaviour* PUBehaviour::create() {
    auto* behaviour = new (std::nothrow) PUBehaviour();
    if (behaviour)
        behaviour->autorelease();
    return behaviour;
}

PUBehaviour* PUBehaviour::clone() {
    PUBehaviour* behaviour = create();
    copyAttributesTo(behaviour);
    return behaviour;
}

void PUBehaviour::copyAttributesTo(PUBehaviour* behaviour) {
    // create gives null when allocation fails; clone passes that in here and then returns null
    // itself.
    if (!behaviour)
        return;
    behaviour->particleSystem_ = particleSystem_;
    behaviour->behaviourType_ = behaviourType_;
    behaviour->behaviourScale_ = behaviourScale_;
}

PUSlaveBehaviour* PUSlaveBehaviour::create() {
    auto* behaviour = new (std::nothrow) PUSlaveBehaviour();
    if (behaviour)
        behaviour->autorelease();
    return behaviour;
}

PUBehaviour* PUSlaveBehaviour::clone() {
    PUSlaveBehaviour* behaviour = create();
    // The base copy does not touch the master link, so the clone has no master until
    // setMasterParticle is called.
    copyAttributesTo(behaviour);
    return behaviour;
}

void PUSlaveBehaviour::setMasterParticle(PUParticle3D* master) {
    masterParticle_ = master ? master->weakReference() : std::weak_ptr<PUParticle3D>();
}

void PUSlaveBehaviour::updateBehaviour(PUParticle3D* particle, float) {
    const std::shared_ptr<PUParticle3D> master = masterParticle_.lock();
    // A master can still exist after it has expired, so the flag is tested as well as the pointer.
    if (!master || master->hasEventFlags(PUParticle3D::PEF_EXPIRED))
        return;
    particle->position = master->position;
    particle->direction = master->direction;
}

}  // namespace engine
