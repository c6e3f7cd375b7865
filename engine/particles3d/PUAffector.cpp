/*
 * Gives affectors their shared behaviour: filtering particles by the emitter they came from,
 * placing the affector in the space of its system, weighting by age and copying settings. The
 * update pass enters through process, which hands a particle on to the subclass's updatePUAffector
 * unless its emitter is excluded. Subclasses extend copyAttributesTo and call the base version for
 * the common fields.
 */
#include "engine/particles3d/PUAffector.h"

#include <algorithm>

#include "engine/core/Mat4.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

PUAffector::~PUAffector() = default;

// The cast is unchecked, so particleSystem_ must be null or point to a PUParticleSystem3D.
PUParticleSystem3D* PUAffector::getPUSystem() const {
    return static_cast<PUParticleSystem3D*>(particleSystem_);
}

void PUAffector::process(PUParticle3D* particle, float delta, bool firstParticle) {
    // Runs before the exclusion test, so the hook fires even when the first particle's emitter is
    // excluded.
    if (firstParticle)
        firstParticleUpdate(particle, delta);
    if (!excludedEmitters_.empty() && particle->parentEmitter) {
        const std::string& emitterName = particle->parentEmitter->getName();
        if (std::find(excludedEmitters_.begin(), excludedEmitters_.end(), emitterName) !=
            excludedEmitters_.end())
            return;
    }
    updatePUAffector(particle, delta);
}

const Vec3& PUAffector::getDerivedPosition() {
    if (PUParticleSystem3D* system = getPUSystem()) {
        // Scales, then rotates, then translates: position (1, 0, 0) with scale 2 in an unrotated
        // system at (10, 0, 0) gives (12, 0, 0).
        const Vec3 scaled(position_.x * affectorScale_.x, position_.y * affectorScale_.y,
                          position_.z * affectorScale_.z);
        Mat4 rotation;
        Mat4::createRotation(system->getDerivedOrientation(), &rotation);
        Vec3 turned;
        rotation.transformVector(scaled, &turned);
        derivedPosition_ = turned + system->getDerivedPosition();
    } else {
        derivedPosition_ = position_;
    }
    return derivedPosition_;
}

float PUAffector::calculateAffectSpecialisationFactor(const PUParticle3D* particle) const {
    switch (affectSpecialisation_) {
        case AffectSpecialisation::AFSP_TTL_INCREASE:
            // With timeFraction 0.25 the increasing mode gives 0.25 and the decreasing mode 0.75;
            // a null particle gets full strength.
            return particle ? particle->timeFraction : 1.0f;
        case AffectSpecialisation::AFSP_TTL_DECREASE:
            return particle ? 1.0f - particle->timeFraction : 1.0f;
        default:
            return 1.0f;
    }
}

void PUAffector::addEmitterToExclude(const std::string& emitterName) {
    if (std::find(excludedEmitters_.begin(), excludedEmitters_.end(), emitterName) == excludedEmitters_.end())
        excludedEmitters_.push_back(emitterName);
}

void PUAffector::removeEmitterToExclude(const std::string& emitterName) {
    excludedEmitters_.erase(std::remove(excludedEmitters_.begin(), excludedEmitters_.end(), emitterName),
                            excludedEmitters_.end());
}

void PUAffector::copyAttributesTo(PUAffector* affector) {
    // The appearance affectors call this before any test of their own, so a null target has to be
    // accepted here.
    if (!affector)
        return;
    affector->name_ = name_;
    affector->affectorType_ = affectorType_;
    affector->position_ = position_;
    affector->enabled_ = enabled_;
    affector->particleSystem_ = particleSystem_;
    affector->affectorScale_ = affectorScale_;
    affector->affectSpecialisation_ = affectSpecialisation_;
    if (affector != this)
        affector->excludedEmitters_ = excludedEmitters_;
}

}  // namespace engine
