/*
 * Moves, turns and resizes particles through hooks that run before, during and after a walk over
 * them. In the types with a time step, the pre-update hook decides whether this walk acts, the
 * per-particle hook applies the change and the post-update hook clears the decision. Types that
 * relate a particle to its predecessor remember it in a member, so their first-particle hook has
 * to come before the per-particle calls, and particle order affects the result. Flock centering
 * instead carries totals from one walk into the next. The registration function at the end ties
 * type names to the create functions.
 */
#include "engine/particles3d/PUMotionAffectors.h"

#include <cmath>

#include "engine/particles3d/PUAffectorCreate.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {

// Wraps a constant as a dynamic attribute, so it can be held and evaluated like any other
// attribute.
std::unique_ptr<PUDynamicAttribute> fixedMotionAttribute(float value) {
    auto attribute = std::make_unique<PUDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

// An affector without a system counts as having no live particles, so the time gates below stand
// still while it is detached.
int aliveParticles(const PUAffector* affector) {
    const PUParticleSystem3D* system = affector->getPUSystem();
    return system ? system->getAliveParticleCount() : 0;
}

// Changes the point in place. Without a system the point stays as it is, so callers need no null
// test of their own.
void turnWithSystem(const PUAffector* affector, Vec3& point) {
    if (PUParticleSystem3D* system = affector->getPUSystem())
        system->applyRotationOffset(point);
}

}  // namespace

// --- Randomiser ---------------------------------------------------------------------------

PURandomiser* PURandomiser::create() {
    // The nothrow form of new yields null instead of throwing when memory runs out, so
    // finishCreatedAffector can be handed a null pointer. The other create functions here follow
    // the same pattern.
    return finishCreatedAffector(new (std::nothrow) PURandomiser(), "Randomiser");
}

// Time accumulates only while particles are alive. With a step of 0.5 the accumulator starts
// primed at 0.5: a frame of 0.2 makes 0.7, which opens the gate and leaves 0.2. The next such
// frame reaches 0.4 and does nothing, and the one after reaches 0.6 and opens it again.
void PURandomiser::preUpdateAffector(float deltaTime) {
    if (aliveParticles(this) < 1)
        return;
    timeSinceLastUpdate_ += deltaTime;
    if (timeSinceLastUpdate_ > timeStep_) {
        // Only one step is taken off per frame. After a frame much longer than the step the
        // surplus remains, and the following frames also update until it is used up.
        timeSinceLastUpdate_ -= timeStep_;
        update_ = true;
    }
}

// Jitters either the direction or the position, depending on randomDirection_. The direction
// change ignores the affector scale and also reaches frozen particles; the position change is
// scaled per axis and leaves frozen ones alone.
void PURandomiser::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    if (!update_)
        return;
    if (randomDirection_) {
        // The draws go into locals because C++ does not fix the order in which function arguments
        // are evaluated. Drawing inside the Vec3 call could assign the same random sequence to
        // different axes on different compilers.
        const float rx = signedUnitRandom();
        const float ry = signedUnitRandom();
        const float rz = signedUnitRandom();
        particle->direction += Vec3(rx * maxDeviationX_, ry * maxDeviationY_, rz * maxDeviationZ_);
    } else {
        // Returning before the draws means a frozen particle uses up no random numbers.
        if (particle->freezed)
            return;
        const float rx = signedUnitRandom();
        const float ry = signedUnitRandom();
        const float rz = signedUnitRandom();
        particle->position +=
            Vec3(affectorScale_.x * (maxDeviationX_ * rx), affectorScale_.y * (maxDeviationY_ * ry),
                 affectorScale_.z * (maxDeviationZ_ * rz));
    }
}

void PURandomiser::postUpdateAffector(float /*deltaTime*/) {
    // The decision holds for one walk; without this reset the particles would be jittered every
    // frame whatever the time step.
    update_ = false;
}

void PURandomiser::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* randomiser = dynamic_cast<PURandomiser*>(affector)) {
        randomiser->maxDeviationX_ = maxDeviationX_;
        randomiser->maxDeviationY_ = maxDeviationY_;
        randomiser->maxDeviationZ_ = maxDeviationZ_;
        // Going through the setter also primes the copy's accumulator, so the copy starts its own
        // timing instead of inheriting the source's progress.
        randomiser->setTimeStep(timeStep_);
        randomiser->randomDirection_ = randomDirection_;
    }
}

// --- Geometry rotator ---------------------------------------------------------------------

PUGeometryRotator::PUGeometryRotator() : rotationSpeed_(fixedMotionAttribute(10.0f)) {}

PUGeometryRotator* PUGeometryRotator::create() {
    return finishCreatedAffector(new (std::nothrow) PUGeometryRotator(), "GeometryRotator");
}

// Without a fixed axis the particle gets a random starting orientation and its own random axis,
// both normalized because they serve as a rotation and an axis. With a fixed axis its orientation
// is left untouched.
void PUGeometryRotator::initParticleForEmission(PUParticle3D* particle) {
    if (!rotationAxisSet_) {
        const float x = signedUnitRandom();
        const float y = signedUnitRandom();
        const float z = signedUnitRandom();
        const float w = signedUnitRandom();
        particle->orientation = Quaternion(x, y, z, w);
        particle->orientation.normalize();
        const float ax = unitRandom();
        const float ay = unitRandom();
        const float az = unitRandom();
        particle->rotationAxis = Vec3(ax, ay, az);
        particle->rotationAxis.normalize();
    }
    // The speed is evaluated once here and stored in the particle, so a random or varying
    // attribute gives each particle a speed that it keeps for later updates.
    if (useOwnRotationSpeed_)
        particle->rotationSpeed = evaluateDynamicAttribute(rotationSpeed_.get(), particle->timeFraction);
}

// Turns the particle by speed times deltaTime about the shared or its own axis. The default speed
// of 10 with a frame of 0.1 gives an angle of 1. Without own speeds the attribute is evaluated
// again in each call at the particle's current time fraction, so the speed can change over its
// life.
void PUGeometryRotator::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    const float speed = useOwnRotationSpeed_
                            ? particle->rotationSpeed
                            : evaluateDynamicAttribute(rotationSpeed_.get(), particle->timeFraction);
    scaledRotationSpeed_ = speed * deltaTime;
    q_.setIdentity();
    Quaternion::createFromAxisAngle(rotationAxisSet_ ? rotationAxis_ : particle->rotationAxis,
                                    scaledRotationSpeed_, &q_);
    // Quaternion products do not commute. With the new turn on the left it is applied after the
    // existing orientation, so the axis is not itself turned by that orientation.
    particle->orientation = q_ * particle->orientation;
}

void PUGeometryRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* rotator = dynamic_cast<PUGeometryRotator*>(affector);
    if (!rotator || rotator == this)
        return;
    // The attribute has a single owner, so the copy receives a clone; later changes to one
    // rotator's attribute object do not go through to the other's pointer.
    rotator->rotationSpeed_ = rotationSpeed_ ? rotationSpeed_->clone() : nullptr;
    rotator->useOwnRotationSpeed_ = useOwnRotationSpeed_;
    rotator->rotationAxis_ = rotationAxis_;
    rotator->rotationAxisSet_ = rotationAxisSet_;
}

// --- Velocity matching, collision avoidance -----------------------------------------------

PUVelocityMatchingAffector* PUVelocityMatchingAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUVelocityMatchingAffector(), "VelocityMatching");
}

void PUVelocityMatchingAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* matching = dynamic_cast<PUVelocityMatchingAffector*>(affector))
        matching->radius_ = radius_;
}

PUCollisionAvoidanceAffector* PUCollisionAvoidanceAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUCollisionAvoidanceAffector(), "CollisionAvoidance");
}

void PUCollisionAvoidanceAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* avoidance = dynamic_cast<PUCollisionAvoidanceAffector*>(affector))
        avoidance->radius_ = radius_;
}

// --- Flock centering ----------------------------------------------------------------------

PUFlockCenteringAffector* PUFlockCenteringAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUFlockCenteringAffector(), "FlockCentering");
}

// Turns the totals of the previous walk into the centre for this one, then clears them for the new
// walk. With no particles counted, the affector's own derived position stands in, which also
// avoids dividing by zero.
void PUFlockCenteringAffector::preUpdateAffector(float /*deltaTime*/) {
    average_ = count_ == 0.0f ? getDerivedPosition() : sum_ / count_;
    sum_ = Vec3();
    count_ = 0.0f;
}

// Adds the particle to the totals for the next walk while steering it toward the centre of the
// last one. Particles at x = 0 and x = 10 give a sum of 10 and a count of 2, so the next centre is
// 5; with a deltaTime of 0.1 the particle at 0 then gains 0.5 in x direction.
void PUFlockCenteringAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    sum_ += particle->position;
    count_ += 1.0f;
    particle->direction += (average_ - particle->position) * deltaTime;
}

void PUFlockCenteringAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // The running totals go along too, so the copy's first pre-update computes its centre from the
    // particles the source has counted.
    if (auto* flock = dynamic_cast<PUFlockCenteringAffector*>(affector)) {
        flock->sum_ = sum_;
        flock->average_ = average_;
        flock->count_ = count_;
    }
}

// --- Align --------------------------------------------------------------------------------

PUAlignAffector* PUAlignAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUAlignAffector(), "Align");
}

void PUAlignAffector::firstParticleUpdate(PUParticle3D* particle, float /*deltaTime*/) {
    // Making the first particle its own predecessor drops the pointer left from the last walk,
    // whose particle may since have been reused.
    previousParticle_ = particle;
}

void PUAlignAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    // Called before any first-particle hook (an event handler's direct call) the particle is
    // its own predecessor, as the first particle of a frame is.
    const PUParticle3D* previous = previousParticle_ ? previousParticle_ : particle;
    // The difference points from this particle to its predecessor. For a predecessor at (0, 3, 4)
    // and a particle at the origin its length is 5, and the normalized parts written below are 0,
    // 0.6 and 0.8.
    Vec3 difference = previous->position - particle->position;
    // The length has to be read before normalize() changes the vector. A particle that is its own
    // predecessor gets a second dimension of 0.
    if (resize_)
        particle->setOwnDimensions(particle->width, difference.length(), particle->depth);
    difference.normalize();
    particle->orientation.x = difference.x;
    particle->orientation.y = difference.y;
    particle->orientation.z = difference.z;
    previousParticle_ = particle;
}

void PUAlignAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* align = dynamic_cast<PUAlignAffector*>(affector))
        align->resize_ = resize_;
}

// --- Line ---------------------------------------------------------------------------------

PULineAffector* PULineAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PULineAffector(), "Line");
}

void PULineAffector::setMaxDeviation(float maxDeviation) {
    maxDeviation_ = maxDeviation;
    // The length of the whole scale vector is used, so a scale of (1, 1, 1) multiplies the
    // deviation by about 1.73, not by 1.
    scaledMaxDeviation_ = maxDeviation * affectorScale_.length();
}

void PULineAffector::notifyRescaled(const Vec3& scale) {
    scaledMaxDeviation_ = maxDeviation_ * scale.length();
}

void PULineAffector::preUpdateAffector(float deltaTime) {
    if (aliveParticles(this) >= 1) {
        timeSinceLastUpdate_ += deltaTime;
        if (timeStep_ <= 0.0f) {
            // A step of 0 or less would never be used up; such a line updates every frame.
            timeSinceLastUpdate_ = 0.0f;
            update_ = true;
        } else if (timeSinceLastUpdate_ > timeStep_) {
            // Subtract the step until the rest is no longer greater than it, in one go: a step
            // too small to change the sum (1e-30 from a script) would never end a loop.
            const float rest = std::fmod(timeSinceLastUpdate_, timeStep_);
            // A sum of 0.875 with a step of 0.25 leaves 0.125. An exact multiple such as 0.75
            // leaves a full step of 0.25 instead of 0, just as repeated subtraction would, so the
            // next frame of positive length updates again.
            timeSinceLastUpdate_ = rest > 0.0f ? rest : timeStep_;
            update_ = true;
        }
    }
    // This runs even when no particle is alive, so end_ keeps up with the system's rotation. It
    // overwrites the stored vector, and getEnd() returns the turned one.
    turnWithSystem(this, end_);
}

void PULineAffector::firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    first_ = true;
}

void PULineAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    turnWithSystem(this, particle->emissionPosition);
    // The order of the tests matters for the random sequence: a number is drawn only in an
    // updating walk, but there also for the first particle, which then stays where it is. Of the
    // others, those drawing above 0.5 move.
    if (update_ && unitRandom() > 0.5f && !first_) {
        const float rx = signedUnitRandom();
        const float ry = signedUnitRandom();
        const float rz = signedUnitRandom();
        Vec3 perpendicular;
        // The cross product with a random vector gives a random direction at right angles to end_,
        // so the offset from the emission point goes sideways and not along the line.
        Vec3::cross(end_, Vec3(rx, ry, rz), &perpendicular);
        perpendicular.normalize();
        const Vec3 target = particle->emissionPosition + perpendicular * (scaledMaxDeviation_ * unitRandom());
        // Blends the old position with the target. With a drift of 0.25, a target x of 8 and a
        // position x of 4, the result is 2 + 3 = 5. A drift of 0 keeps the old position and a
        // drift of 1 jumps to the target.
        particle->position = target * drift_ + particle->position * oneMinusDrift_;
        turnWithSystem(this, particle->position);
    }
    first_ = false;
}

void PULineAffector::postUpdateAffector(float /*deltaTime*/) {
    update_ = false;
}

void PULineAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* line = dynamic_cast<PULineAffector*>(affector)) {
        line->maxDeviation_ = maxDeviation_;
        // Computed from the receiving affector's scale, since the source may be scaled
        // differently.
        line->scaledMaxDeviation_ = maxDeviation_ * line->affectorScale_.length();
        line->end_ = end_;
        line->timeStep_ = timeStep_;
        line->drift_ = drift_;
        line->oneMinusDrift_ = oneMinusDrift_;
    }
}

// --- Followers ----------------------------------------------------------------------------

PUPathFollower* PUPathFollower::create() {
    return finishCreatedAffector(new (std::nothrow) PUPathFollower(), "PathFollower");
}

// Adds the path's movement during this frame instead of placing the particle on the path, so its
// offset from the path is kept. With a total life of 4, 3 left and a frame of 0.5, it adds the
// stretch from 0.25 to 0.375 of the path.
void PUPathFollower::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    // A particle without a life has no place on the path.
    if (spline_.getNumPoints() == 0 || !(particle->totalTimeToLive > 0.0f))
        return;
    const float elapsed = particle->totalTimeToLive - particle->timeToLive;
    const float t0 = elapsed / particle->totalTimeToLive;
    float t1 = (elapsed + deltaTime) / particle->totalTimeToLive;
    // The last frame may reach past the end of the particle's life; the clamp ends the movement at
    // the end of the path.
    if (t1 > 1.0f)
        t1 = 1.0f;
    const Vec3 to = spline_.interpolate(t1);
    const Vec3 step = to - spline_.interpolate(t0);
    particle->position +=
        Vec3(step.x * affectorScale_.x, step.y * affectorScale_.y, step.z * affectorScale_.z);
}

void PUPathFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // The self test is needed because clearing the target's spline would otherwise empty the
    // source before its points are read.
    auto* follower = dynamic_cast<PUPathFollower*>(affector);
    if (!follower || follower == this)
        return;
    follower->spline_.clear();
    for (unsigned short i = 0; i < spline_.getNumPoints(); ++i)
        follower->spline_.addPoint(spline_.getPoint(i));
}

PUParticleFollower* PUParticleFollower::create() {
    return finishCreatedAffector(new (std::nothrow) PUParticleFollower(), "ParticleFollower");
}

void PUParticleFollower::firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    first_ = true;
}

// Pulls a particle that has fallen too far behind up to the minimum distance from its predecessor.
// With a minimum of 10 and unit scale, one at distance 20 ends up about 10 away on the same
// straight line. One already closer, or at or beyond the scaled maximum, is not moved.
void PUParticleFollower::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    if (!first_) {
        const float distance = particle->position.distance(positionPreviousParticle_);
        const float meanScale = (affectorScale_.x + affectorScale_.y + affectorScale_.z) * 0.3333f;
        const float scaledMinDistance = minDistance_ * meanScale;
        if (distance > scaledMinDistance && distance < meanScale * maxDistance_) {
            particle->position =
                positionPreviousParticle_ +
                (particle->position - positionPreviousParticle_) * (scaledMinDistance / distance);
        }
    }
    // Stores the position after the correction, so the next particle follows where this one now is
    // and the pull passes down the chain.
    positionPreviousParticle_ = particle->position;
    first_ = false;
}

void PUParticleFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* follower = dynamic_cast<PUParticleFollower*>(affector)) {
        follower->minDistance_ = minDistance_;
        follower->maxDistance_ = maxDistance_;
    }
}

// The keys repeat the strings that the create functions pass to finishCreatedAffector, so a
// renamed type has to be changed in both places. The casts give the lambdas the base pointer as
// their return type.
void registerPUMotionAffectors(PUAffectorManager& manager) {
    manager.registerType("Randomiser", [] { return static_cast<PUAffector*>(PURandomiser::create()); });
    manager.registerType("GeometryRotator",
                         [] { return static_cast<PUAffector*>(PUGeometryRotator::create()); });
    manager.registerType("VelocityMatching",
                         [] { return static_cast<PUAffector*>(PUVelocityMatchingAffector::create()); });
    manager.registerType("FlockCentering",
                         [] { return static_cast<PUAffector*>(PUFlockCenteringAffector::create()); });
    manager.registerType("CollisionAvoidance",
                         [] { return static_cast<PUAffector*>(PUCollisionAvoidanceAffector::create()); });
    manager.registerType("Align", [] { return static_cast<PUAffector*>(PUAlignAffector::create()); });
    manager.registerType("Line", [] { return static_cast<PUAffector*>(PULineAffector::create()); });
    manager.registerType("PathFollower", [] { return static_cast<PUAffector*>(PUPathFollower::create()); });
    manager.registerType("ParticleFollower",
                         [] { return static_cast<PUAffector*>(PUParticleFollower::create()); });
}

}  // namespace engine
