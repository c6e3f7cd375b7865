/*
 * Changes particle velocities and, for the vortex, positions and orientations too, one particle at
 * a time. Work shared by a whole frame, such as scaling a force by the frame step or refreshing
 * the affector's position, happens in preUpdateAffector and is kept in members that
 * updatePUAffector reads, so the pre-update has to run first in each frame. The jet has no such
 * step, because its acceleration is evaluated at each particle's timeFraction. Instances come from
 * the create functions, which registerPUForceAffectors hands to the manager under their type
 * names.
 */
#include "engine/particles3d/PUForceAffectors.h"

#include <cmath>
#include <new>

#include "engine/core/Mat4.h"
#include "engine/particles3d/PUAffectorCreate.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUForceField.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Gives the jet and the vortex a constant attribute to evaluate until a caller sets another one.
std::unique_ptr<PUDynamicAttribute> fixedForceAttribute(float value) {
    auto attribute = std::make_unique<PUDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

}  // namespace

// The cast lets a target of another type take just the base attributes. scaledVector_ is left out
// because preUpdateAffector rebuilds it.
void PUBaseForceAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* force = dynamic_cast<PUBaseForceAffector*>(affector)) {
        force->forceVector_ = forceVector_;
        force->forceApplication_ = forceApplication_;
    }
}

PULinearForceAffector* PULinearForceAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PULinearForceAffector(), "LinearForce");
}

void PULinearForceAffector::preUpdateAffector(float deltaTime) {
    scaledVector_ = forceVector_ * deltaTime;
}

void PULinearForceAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    // FA_ADD accumulates the time-scaled force. The other mode takes the mean with the unscaled
    // vector, closing half the gap on each call: from 0 toward 8 the velocity goes 4, 6, 7.
    if (forceApplication_ == ForceApplication::FA_ADD)
        particle->direction += scaledVector_ * calculateAffectSpecialisationFactor(particle);
    else
        particle->direction = (particle->direction + forceVector_) * 0.5f;
}

PUSineForceAffector* PUSineForceAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUSineForceAffector(), "SineForce");
}

void PUSineForceAffector::setFrequencyMin(float frequencyMin) {
    frequencyMin_ = frequencyMin;
    // A minimum within the range waits for the next draw, while one above the maximum replaces the
    // running frequency at once.
    if (frequencyMin > frequencyMax_)
        frequency_ = frequencyMin;
}

void PUSineForceAffector::setFrequencyMax(float frequencyMax) {
    frequencyMax_ = frequencyMax;
    // The current cycle switches to the maximum immediately and a random value follows when it
    // ends: with limits 1 and 3, a draw of 0.5 gives 2.
    frequency_ = frequencyMax;
}

void PUSineForceAffector::preUpdateAffector(float deltaTime) {
    angle_ += frequency_ * deltaTime;
    scaledVector_ = (forceVector_ * deltaTime) * std::sin(angle_);
    // Tested after the sine is taken, so the frame that passes 2π still uses its overshot angle.
    // One random draw lasts a whole cycle.
    if (static_cast<double>(angle_) > kTwoPi) {
        angle_ = 0.0f;
        if (frequencyMin_ != frequencyMax_)
            frequency_ = frequencyMin_ + (frequencyMax_ - frequencyMin_) * engineUnitRandom();
    }
}

void PUSineForceAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    if (forceApplication_ == ForceApplication::FA_ADD)
        particle->direction += scaledVector_;
    else
        particle->direction = (particle->direction + forceVector_) * 0.5f;
}

void PUSineForceAffector::copyAttributesTo(PUAffector* affector) {
    PUBaseForceAffector::copyAttributesTo(affector);
    if (auto* sine = dynamic_cast<PUSineForceAffector*>(affector)) {
        sine->angle_ = angle_;
        sine->frequencyMin_ = frequencyMin_;
        sine->frequencyMax_ = frequencyMax_;
        sine->frequency_ = frequency_;
    }
}

PUGravityAffector* PUGravityAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUGravityAffector(), "Gravity");
}

void PUGravityAffector::preUpdateAffector(float /*deltaTime*/) {
    // Called to refresh derivedPosition_, which updatePUAffector reads for every particle; the
    // result itself is not needed.
    getDerivedPosition();
}

void PUGravityAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    const Vec3 distance = derivedPosition_ - particle->position;
    const float lengthSquared = distance.lengthSquared();
    // The negated test rejects NaN as well as a particle exactly on the affector, where the
    // division below has no meaning.
    if (!(lengthSquared > 0.0f))
        return;
    const float velocityScale = getPUSystem() ? getPUSystem()->getParticleSystemScaleVelocity() : 1.0f;
    // The distance vector is not normalised, so the pull falls off with 1/r: with the other
    // factors at 1, a distance of 2 gives 2/4 = 0.5 and a distance of 4 gives 4/16 = 0.25.
    const float force = (velocityScale * gravity_ * particle->mass * mass_) / lengthSquared;
    particle->direction += ((distance * force) * deltaTime) * calculateAffectSpecialisationFactor(particle);
}

void PUGravityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* gravity = dynamic_cast<PUGravityAffector*>(affector))
        gravity->gravity_ = gravity_;
}

PUJetAffector::PUJetAffector() : acceleration_(fixedForceAttribute(1.0f)) {}

PUJetAffector* PUJetAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUJetAffector(), "Jet");
}

void PUJetAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    scaled_ = evaluateDynamicAttribute(acceleration_.get(), particle->timeFraction) * deltaTime;
    // A resting particle has no direction to scale, so its emission direction sets it going. A
    // moving one grows by the factor 1 + scaled_: at acceleration 1 and a step of 0.1, speed 10
    // becomes 11.
    if (particle->direction.isZero())
        particle->direction += particle->emissionDirection * scaled_;
    else
        particle->direction += particle->direction * scaled_;
}

void PUJetAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* jet = dynamic_cast<PUJetAffector*>(affector);
    // The attribute has a single owner, so the target needs a clone; a null source clears the
    // target's attribute.
    if (jet && jet != this)
        jet->acceleration_ = acceleration_ ? acceleration_->clone() : nullptr;
}

PUVortexAffector::PUVortexAffector() : rotationSpeed_(fixedForceAttribute(1.0f)) {}

PUVortexAffector* PUVortexAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUVortexAffector(), "Vortex");
}

void PUVortexAffector::preUpdateAffector(float deltaTime) {
    PUParticleSystem3D* system = getPUSystem();
    Vec3 axis = rotationVector_;
    float elapsed = 0.0f;
    if (system) {
        // The axis is relative to the system, so it is turned by the system's orientation and the
        // vortex tilts with it.
        Mat4 turn;
        Mat4::createRotation(system->getDerivedOrientation(), &turn);
        axis = turn * rotationVector_;
        elapsed = system->getTimeElapsedSinceStart();
    }
    // Without an owning system the speed is read at time 0.
    const float speed = evaluateDynamicAttribute(rotationSpeed_.get(), elapsed);
    Quaternion::createFromAxisAngle(axis, speed * deltaTime, &rotation_);
    getDerivedPosition();
}

void PUVortexAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    // Position is written directly here, so a frozen particle would still move without this check.
    if (particle->freezed)
        return;
    Mat4 turn;
    Mat4::createRotation(rotation_, &turn);
    // Turning the offset instead of the position keeps the vortex centre fixed: a half turn about
    // z takes the offset (1, 0, 0) to (-1, 0, 0).
    particle->position = derivedPosition_ + turn * (particle->position - derivedPosition_);
    particle->direction = turn * particle->direction;
    particle->orientation = rotation_ * particle->orientation;
}

void PUVortexAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* vortex = dynamic_cast<PUVortexAffector*>(affector);
    if (!vortex || vortex == this)
        return;
    vortex->rotationVector_ = rotationVector_;
    vortex->rotation_ = rotation_;
    vortex->rotationSpeed_ = rotationSpeed_ ? rotationSpeed_->clone() : nullptr;
}

void registerPUForceAffectors(PUAffectorManager& manager) {
    // These names match the ones each create function passes to finishCreatedAffector.
    manager.registerType("LinearForce",
                         [] { return static_cast<PUAffector*>(PULinearForceAffector::create()); });
    manager.registerType("SineForce", [] { return static_cast<PUAffector*>(PUSineForceAffector::create()); });
    manager.registerType("Gravity", [] { return static_cast<PUAffector*>(PUGravityAffector::create()); });
    manager.registerType("Jet", [] { return static_cast<PUAffector*>(PUJetAffector::create()); });
    manager.registerType("Vortex", [] { return static_cast<PUAffector*>(PUVortexAffector::create()); });
    manager.registerType("ForceField",
                         [] { return static_cast<PUAffector*>(PUForceFieldAffector::create()); });
}

}  // namespace engine
