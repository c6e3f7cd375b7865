/*
 * Decides how many particles an emitter requests per step and gives each new particle its starting
 * state. calculateRequestedParticles turns the emission rate into a count and runs the duration
 * and repeat-delay timers, which setEnabled reloads; initParticleForEmission fills a particle from
 * attributes evaluated at the system's elapsed time. notifyStart resets the state of a run,
 * prepare finds the entity to emit and records the starting position, and postUpdateEmitter
 * measures the movement that moveParticleWithEmitter applies to local particles. Each emitter owns
 * its dynamic attributes, so copying clones them.
 */
#include "engine/particles3d/PUEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/InputLimits.h"
#include "engine/core/Mat4.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUUtil.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {
std::unique_ptr<PUDynamicAttribute> fixedAttribute(float value) {
    auto attribute = std::make_unique<PUDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

// A missing attribute stays missing in the copy, so the fallbacks used at evaluation apply there
// as well.
std::unique_ptr<PUDynamicAttribute> cloneOf(PUDynamicAttribute* attribute) {
    return attribute ? attribute->clone() : nullptr;
}
}  // namespace

// The zero attributes for duration, repeat delay and particle size are placeholders: they are not
// evaluated until the matching Set flag is true.
PUEmitter::PUEmitter()
    : dynAngle_(fixedAttribute(kDefaultAngle)),
      dynEmissionRate_(fixedAttribute(kDefaultRate)),
      dynTotalTimeToLive_(fixedAttribute(kDefaultTimeToLive)),
      dynParticleMass_(fixedAttribute(kDefaultMass)),
      dynVelocity_(fixedAttribute(kDefaultVelocity)),
      dynDuration_(fixedAttribute(0.0f)),
      dynRepeatDelay_(fixedAttribute(0.0f)),
      dynParticleAllDimensions_(fixedAttribute(0.0f)),
      dynParticleWidth_(fixedAttribute(0.0f)),
      dynParticleHeight_(fixedAttribute(0.0f)),
      dynParticleDepth_(fixedAttribute(0.0f)) {}

PUEmitter::~PUEmitter() = default;

void PUEmitter::updateEmitter(Particle3D*, float) {}

void PUEmitter::emit(int) {}

PUParticleSystem3D* PUEmitter::getPUSystem() const {
    // The cast is unchecked, so the emitter must belong to a PUParticleSystem3D; a null system
    // stays null.
    return static_cast<PUParticleSystem3D*>(particleSystem_);
}

float PUEmitter::elapsedTime() const {
    // An emitter outside any system evaluates its attributes at time 0.
    return particleSystem_ ? getPUSystem()->getTimeElapsedSinceStart() : 0.0f;
}

// Applies the system's orientation without its position, which getDerivedPosition adds separately.
// Outside a system the vector comes back unchanged.
Vec3 PUEmitter::rotateBySystem(const Vec3& v) const {
    if (!particleSystem_)
        return v;
    Mat4 rotation;
    Mat4::createRotation(getPUSystem()->getDerivedOrientation(), &rotation);
    Vec3 out;
    rotation.transformVector(v, &out);
    return out;
}

void PUEmitter::notifyStart() {
    forceEmission_ = forceEmissionAtStart_;
    forceEmissionDone_ = forceEmissionDoneAtStart_;
    emissionCarry_ = 0.0f;
    durationLeft_ = 0.0f;
    repeatDelayLeft_ = 0.0f;
    // Has to follow the timer resets, since it loads the duration or the repeat delay. If
    // durationLeft_ were zeroed afterwards, an emitter with a set duration would switch itself off
    // after its first step.
    setEnabled(enabledAtStart_);
}

void PUEmitter::prepare() {
    PUParticleSystem3D* system = getPUSystem();
    // The search runs while no entity is known; setEmitsName clears the pointer so that a new name
    // is looked up at the next prepare.
    if (!emitsEntity_ && system) {
        if (emitsType_ == PUParticle3D::PT_TECHNIQUE) {
            // A technique is searched by name among the children of the parent system, whereas an
            // emitter is searched inside this emitter's own system.
            if (PUParticleSystem3D* parent = system->getParentParticleSystem()) {
                for (Node* child : parent->getChildren()) {
                    auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
                    if (technique && technique->getName() == emitsName_) {
                        technique->setMarkedForEmission(true);
                        emitsEntity_ = technique;
                        break;
                    }
                }
            }
        } else if (emitsType_ == PUParticle3D::PT_EMITTER) {
            if (PUEmitter* emitter = system->getEmitter(emitsName_)) {
                emitter->setMarkedForEmission(true);
                emitsEntity_ = emitter;
            }
        }
    }
    // Gives the first postUpdateEmitter a current starting point; otherwise its difference would
    // be measured from an outdated position and would shift local particles by it.
    latestPosition_ = getDerivedPosition();
}

void PUEmitter::unPrepare() {
    // notifyStart reads the AtStart values back, so the present force setting carries over to the
    // next run, and the cleared done flags let the burst fire again.
    forceEmissionAtStart_ = forceEmission_;
    forceEmissionDone_ = false;
    forceEmissionDoneAtStart_ = false;
}

void PUEmitter::preUpdateEmitter(float) {}

void PUEmitter::postUpdateEmitter(float) {
    Vec3 derived = getDerivedPosition();
    // The difference must be taken before latestPosition_ is overwritten. Moving from x = 2 to x =
    // 5 leaves a difference of 3 for moveParticleWithEmitter.
    latestPositionDiff_ = derived - latestPosition_;
    latestPosition_ = derived;
}

unsigned int PUEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!enabled_) {
        // A disabled emitter wakes itself only if a repeat delay was set. The step in which the
        // delay runs out still requests nothing; emission resumes with the next one.
        if (dynRepeatDelaySet_) {
            repeatDelayLeft_ -= timeElapsed;
            if (repeatDelayLeft_ <= 0.0f)
                setEnabled(true);
        }
        return 0;
    }
    unsigned int requested = 0;
    if (dynEmissionRate_) {
        const float rate = dynEmissionRate_->getValue(elapsedTime());
        // A rate from a script may be huge (or NaN): the count is clamped to its type, never cast
        // out of range; the pool's quota bounds what is emitted.
        if (forceEmission_) {
            // In forced mode the rate is itself the count and the step length plays no part: a
            // rate of 50 requests 50 particles once, then none until the done flag is cleared.
            if (!forceEmissionDone_) {
                requested = rate > 0.0f ? clampToType<unsigned int>(rate) : 0u;
                forceEmissionDone_ = true;
            }
        } else {
            // The carry keeps fractions of particles between steps. A rate of 10 over 0.25 time
            // units adds 2.5; if 2 are requested, 0.5 stays for the next step, so low rates still
            // emit at short steps.
            emissionCarry_ += rate * timeElapsed;
            requested = emissionCarry_ > 0.0f ? clampToType<unsigned int>(emissionCarry_) : 0u;
        }
        emissionCarry_ -= static_cast<float>(requested);
        // An infinite or NaN rate would otherwise stay in the carry and spoil the counts of later
        // steps even after the rate became normal.
        if (!std::isfinite(emissionCarry_))
            emissionCarry_ = 0.0f;
    }
    // Runs after the count is taken, so the step in which the duration ends still delivers its
    // particles. Even a set duration of 0 gives one emitting step. Disabling here also starts the
    // repeat delay, if one is set.
    if (dynDurationSet_) {
        durationLeft_ -= timeElapsed;
        if (durationLeft_ <= 0.0f)
            setEnabled(false);
    }
    return requested;
}

void PUEmitter::setEnabled(bool enabled) {
    enabled_ = enabled;
    // The first call fixes the state that notifyStart restores. Later calls, including those made
    // by the timers, leave it alone.
    if (!enabledAtStartSet_) {
        enabledAtStart_ = enabled;
        enabledAtStartSet_ = true;
    }
    if (!enabled) {
        // The delay is evaluated anew at each switch-off, so a random attribute can give every
        // pause a different length.
        if (dynRepeatDelaySet_)
            repeatDelayLeft_ = evaluateDynamicAttribute(dynRepeatDelay_.get(), elapsedTime(), 0.0f);
        return;
    }
    if (dynDurationSet_)
        durationLeft_ = evaluateDynamicAttribute(dynDuration_.get(), elapsedTime(), 0.0f);
    if (durationLeft_ > 0.0f) {
        enabled_ = true;
        repeatDelayLeft_ = 0.0f;
    }
}

// Recomputes the position at each call and returns a reference to a member, so the next call
// overwrites what an earlier reference shows; copy it to keep it.
const Vec3& PUEmitter::getDerivedPosition() {
    // An emitter that is itself marked for emission uses its position as it stands, without the
    // scale, rotation or position of the system.
    if (markedForEmission_ || !particleSystem_) {
        derivedPosition_ = position_;
    } else {
        const Vec3 scaled(position_.x * emitterScale_.x, position_.y * emitterScale_.y,
                          position_.z * emitterScale_.z);
        // Scale is applied before rotation, and the system's position last. Position (1, 0, 0)
        // with scale 2 in an unrotated system at (10, 0, 0) gives (12, 0, 0).
        derivedPosition_ = getPUSystem()->getDerivedPosition() + rotateBySystem(scaled);
    }
    return derivedPosition_;
}

// False means that the particle does not follow the emitter. A null particle counts as handled,
// and a local one is shifted by the movement postUpdateEmitter last measured.
bool PUEmitter::moveParticleWithEmitter(PUParticle3D* particle) {
    if (!particle)
        return true;
    if (!keepLocal_)
        return false;
    particle->position += latestPositionDiff_;
    return true;
}

void PUEmitter::initParticleForEmission(PUParticle3D* particle) {
    particle->parentEmitter = this;
    initParticlePosition(particle);
    // Direction must be set before velocity, because initParticleVelocity multiplies the direction
    // already stored in the particle.
    initParticleDirection(particle);
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColor(particle);
    initParticleTextureCoords(particle);
    particle->totalTimeToLive = initTimeToLive();
    // Copied rather than evaluated again, so that a random lifetime is drawn once and both fields
    // agree.
    particle->timeToLive = particle->totalTimeToLive;
    initParticleDimensions(particle);
}

void PUEmitter::initParticlePosition(PUParticle3D* particle) {
    const Vec3& derived = getDerivedPosition();
    particle->position = derived;
    particle->emissionPosition = derived;
    particle->latestPosition = derived;
}

float PUEmitter::drawEmissionAngle() {
    // The attribute is in degrees; the factor is pi / 180.
    float angle = evaluateDynamicAttribute(dynAngle_.get(), elapsedTime(), 0.0f) * 0.017453292f;
    // A fixed angle is the upper limit of a spread: 20 degrees with a draw of 0.5 deviates by 10.
    // The other kinds already vary, so their value is used as it is.
    if (dynAngle_ && dynAngle_->getType() == PUDynamicAttribute::Type::Fixed)
        angle *= unitRandom();
    return angle;
}

void PUEmitter::initParticleDirection(PUParticle3D* particle) {
    const float angle = drawEmissionAngle();
    if (angle != 0.0f)
        particle->direction = deviateDirection(particleDirection_, angle, upVector_);
    else
        particle->direction = particleDirection_;
    // Recorded before the velocity is applied, so these two fields describe the unscaled
    // direction.
    particle->emissionDirection = particle->direction;
    particle->emissionDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleVelocity(PUParticle3D* particle) {
    const float velocity = evaluateDynamicAttribute(dynVelocity_.get(), elapsedTime(), 1.0f);
    // From here on, direction holds the full velocity vector: a unit direction and velocity 100
    // give length 100. A negative velocity reverses the direction, while the recorded length stays
    // positive. Without an attribute the fallback of 1 leaves the direction unchanged.
    particle->direction *= velocity;
    particle->emissionVelocity = velocity;
    particle->emissionScaledDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleOrientation(PUParticle3D* particle) {
    // One draw picks a point between the two orientations, and the result is also kept as the
    // emission orientation.
    if (particleOrientationRangeSet_)
        Quaternion::lerp(particleOrientationRangeStart_, particleOrientationRangeEnd_, unitRandom(),
                         &particle->orientation);
    else
        particle->orientation = particleOrientation_;
    particle->emissionOrientation = particle->orientation;
}

void PUEmitter::initParticleMass(PUParticle3D* particle) {
    particle->mass =
        evaluateDynamicAttribute(dynParticleMass_.get(), elapsedTime(), PUParticle3D::kDefaultMass);
}

void PUEmitter::initParticleColor(PUParticle3D* particle) {
    if (particleColourRangeSet_) {
        // Sorting the two bounds lets a range be given in either order, channel by channel. Each
        // channel makes its own draw, so the colour may lie off the straight blend between start
        // and end.
        auto between = [](float a, float b) {
            const float lo = std::min(a, b);
            const float hi = std::max(a, b);
            return lo + (hi - lo) * engineUnitRandom();
        };
        particle->colour.x = between(particleColourRangeStart_.x, particleColourRangeEnd_.x);
        particle->colour.y = between(particleColourRangeStart_.y, particleColourRangeEnd_.y);
        particle->colour.z = between(particleColourRangeStart_.z, particleColourRangeEnd_.z);
        particle->colour.w = between(particleColourRangeStart_.w, particleColourRangeEnd_.w);
    } else {
        particle->colour = particleColour_;
    }
    particle->emissionColour = particle->colour;
}

void PUEmitter::initParticleTextureCoords(PUParticle3D* particle) {
    if (particleTextureCoordsRangeSet_) {
        const float start = particleTextureCoordsRangeStart_;
        const float end = particleTextureCoordsRangeEnd_;
        // Adding 0.999 gives the end index about the same chance as the others, since the cast
        // below drops the fraction. For 0 to 3, a draw of 0.5 gives 1.9995 and index 1; without
        // the addition, 3 would need a draw of exactly 1.
        const float index = start + (end + 0.999f - start) * engineUnitRandom();
        particle->textureCoordsCurrent = static_cast<uint16_t>(index > 0.0f ? index : 0.0f);
    } else {
        particle->textureCoordsCurrent = particleTextureCoords_;
    }
}

float PUEmitter::initTimeToLive() {
    return evaluateDynamicAttribute(dynTotalTimeToLive_.get(), elapsedTime(),
                                    PUParticle3D::kDefaultTimeToLive);
}

void PUEmitter::initParticleDimensions(PUParticle3D* particle) {
    const Vec3& s = emitterScale_;
    // A common size takes precedence over separate width, height and depth. The emitter scale
    // still acts per axis, so the result need not be a cube.
    if (dynParticleAllDimensionsSet_ && dynParticleAllDimensions_) {
        const float v = dynParticleAllDimensions_->getValue(elapsedTime());
        particle->setOwnDimensions(v * s.x, v * s.y, v * s.z);
        return;
    }
    // With no size of its own, the particle takes the system's defaults times the emitter scale;
    // outside a system its dimensions keep the values they had. The fields are written directly,
    // so the bounding radius is recomputed afterwards.
    if (!dynParticleWidthSet_ && !dynParticleHeightSet_ && !dynParticleDepthSet_) {
        if (PUParticleSystem3D* system = getPUSystem()) {
            particle->width = s.x * system->getDefaultWidth();
            particle->height = s.y * system->getDefaultHeight();
            particle->depth = s.z * system->getDefaultDepth();
        }
        particle->calculateBoundingSphereRadius();
        return;
    }
    const float x = elapsedTime();
    // Once one axis is set, the others count as 0 instead of falling back to the system's
    // defaults: a width of 5 alone at scale 2 gives 10, 0, 0.
    const float w = dynParticleWidthSet_ ? evaluateDynamicAttribute(dynParticleWidth_.get(), x, 0.0f) : 0.0f;
    const float h =
        dynParticleHeightSet_ ? evaluateDynamicAttribute(dynParticleHeight_.get(), x, 0.0f) : 0.0f;
    const float d = dynParticleDepthSet_ ? evaluateDynamicAttribute(dynParticleDepth_.get(), x, 0.0f) : 0.0f;
    particle->setOwnDimensions(w * s.x, h * s.y, d * s.z);
}

void PUEmitter::setParticleDirection(const Vec3& direction) {
    particleDirection_ = direction;
    // Keeps the caller's vector with its original length, since particleDirection_ is normalised
    // next. The up vector is derived from the normalised direction and serves deviateDirection as
    // its reference.
    particleDirectionAsGiven_ = direction;
    particleDirection_.normalize();
    upVector_ = perpendicularVector(particleDirection_);
    upVector_.normalize();
}

void PUEmitter::setParticleOrientationRangeStart(const Quaternion& start) {
    particleOrientationRangeStart_ = start;
    // Setting either end is enough to switch initParticleOrientation from the single orientation
    // to the range, so set both. The colour and texture coordinate ranges work the same way.
    particleOrientationRangeSet_ = true;
}

void PUEmitter::setParticleOrientationRangeEnd(const Quaternion& end) {
    particleOrientationRangeEnd_ = end;
    particleOrientationRangeSet_ = true;
}

void PUEmitter::setEmitsName(const std::string& name) {
    emitsName_ = name;
    emitsEntity_ = nullptr;
}

void PUEmitter::setForceEmission(bool forceEmission) {
    forceEmission_ = forceEmission;
    forceEmissionAtStart_ = forceEmission;
    // Clearing both done flags makes the burst available at once as well as after the next
    // notifyStart.
    forceEmissionDone_ = false;
    forceEmissionDoneAtStart_ = false;
}

void PUEmitter::setParticleColourRangeStart(const Vec4& colour) {
    particleColourRangeStart_ = colour;
    particleColourRangeSet_ = true;
}

void PUEmitter::setParticleColourRangeEnd(const Vec4& colour) {
    particleColourRangeEnd_ = colour;
    particleColourRangeSet_ = true;
}

void PUEmitter::setParticleTextureCoordsRangeStart(uint16_t start) {
    particleTextureCoordsRangeStart_ = start;
    particleTextureCoordsRangeSet_ = true;
}

void PUEmitter::setParticleTextureCoordsRangeEnd(uint16_t end) {
    particleTextureCoordsRangeEnd_ = end;
    particleTextureCoordsRangeSet_ = true;
}

// Takes ownership and destroys the previous attribute. Null is accepted:
// calculateRequestedParticles then requests nothing.
void PUEmitter::setDynEmissionRate(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynEmissionRate_ = std::move(attribute);
}

void PUEmitter::setDynTotalTimeToLive(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynTotalTimeToLive_ = std::move(attribute);
}

void PUEmitter::setDynParticleMass(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynParticleMass_ = std::move(attribute);
}

void PUEmitter::setDynAngle(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynAngle_ = std::move(attribute);
}

void PUEmitter::setDynVelocity(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynVelocity_ = std::move(attribute);
}

void PUEmitter::setDynDuration(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynDuration_ = std::move(attribute);
    dynDurationSet_ = true;
    // Takes effect in the middle of a run: an enabled emitter restarts its countdown with the new
    // duration, and a disabled one re-evaluates its repeat delay if it has one.
    if (enabled_) {
        durationLeft_ = evaluateDynamicAttribute(dynDuration_.get(), elapsedTime(), 0.0f);
        if (durationLeft_ > 0.0f) {
            enabled_ = true;
            repeatDelayLeft_ = 0.0f;
        }
    } else if (dynRepeatDelaySet_) {
        repeatDelayLeft_ = evaluateDynamicAttribute(dynRepeatDelay_.get(), elapsedTime(), 0.0f);
    }
}

void PUEmitter::setDynRepeatDelay(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynRepeatDelay_ = std::move(attribute);
    dynRepeatDelaySet_ = true;
    // A disabled emitter starts waiting at once, so setting a delay can bring a stopped emitter
    // back. An enabled one gets its set duration evaluated afresh, which discards the time already
    // spent.
    if (!enabled_) {
        repeatDelayLeft_ = evaluateDynamicAttribute(dynRepeatDelay_.get(), elapsedTime(), 0.0f);
        return;
    }
    if (dynDurationSet_)
        durationLeft_ = evaluateDynamicAttribute(dynDuration_.get(), elapsedTime(), 0.0f);
    if (durationLeft_ > 0.0f) {
        enabled_ = true;
        repeatDelayLeft_ = 0.0f;
    }
}

void PUEmitter::setDynParticleAllDimensions(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynParticleAllDimensions_ = std::move(attribute);
    // The flag is set even for a null attribute; initParticleDimensions tests both, and then goes
    // on to the separate axes.
    dynParticleAllDimensionsSet_ = true;
}

void PUEmitter::setDynParticleWidth(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynParticleWidth_ = std::move(attribute);
    // Unlike the common size, a null width with its flag set evaluates to 0. Height and depth
    // behave alike.
    dynParticleWidthSet_ = true;
}

void PUEmitter::setDynParticleHeight(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynParticleHeight_ = std::move(attribute);
    dynParticleHeightSet_ = true;
}

void PUEmitter::setDynParticleDepth(std::unique_ptr<PUDynamicAttribute> attribute) {
    dynParticleDepth_ = std::move(attribute);
    dynParticleDepthSet_ = true;
}

void PUEmitter::copyAttributesTo(PUEmitter* emitter) {
    if (!emitter || emitter == this)
        return;
    emitter->name_ = name_;
    emitter->emitterType_ = emitterType_;
    emitter->emitsName_ = emitsName_;
    emitter->emitsType_ = emitsType_;
    // The copy must find its own entity: the pointer is cleared so that prepare searches again by
    // the copied name.
    emitter->emitsEntity_ = nullptr;
    emitter->position_ = position_;
    emitter->enabled_ = enabled_;
    emitter->enabledAtStart_ = enabledAtStart_;
    emitter->enabledAtStartSet_ = enabledAtStartSet_;
    emitter->particleDirection_ = particleDirection_;
    emitter->particleDirectionAsGiven_ = particleDirectionAsGiven_;
    emitter->particleOrientation_ = particleOrientation_;
    emitter->particleOrientationRangeStart_ = particleOrientationRangeStart_;
    emitter->particleOrientationRangeEnd_ = particleOrientationRangeEnd_;
    emitter->particleOrientationRangeSet_ = particleOrientationRangeSet_;
    emitter->markedForEmission_ = markedForEmission_;
    // The system, the enabled state and the Set flags have to be copied before the setters below,
    // because setDynDuration and setDynRepeatDelay use them to load the copy's timers.
    emitter->particleSystem_ = particleSystem_;
    emitter->autoDirection_ = autoDirection_;
    emitter->forceEmission_ = forceEmission_;
    // Taken from the current setting, not from the source's start value, and the done flags are
    // cleared, so the copy can still fire its forced burst.
    emitter->forceEmissionAtStart_ = forceEmission_;
    emitter->forceEmissionDone_ = false;
    emitter->forceEmissionDoneAtStart_ = false;
    emitter->dynDurationSet_ = dynDurationSet_;
    emitter->dynRepeatDelaySet_ = dynRepeatDelaySet_;
    emitter->dynParticleAllDimensionsSet_ = dynParticleAllDimensionsSet_;
    emitter->dynParticleWidthSet_ = dynParticleWidthSet_;
    emitter->dynParticleHeightSet_ = dynParticleHeightSet_;
    emitter->dynParticleDepthSet_ = dynParticleDepthSet_;
    emitter->emitterScale_ = emitterScale_;
    emitter->particleColour_ = particleColour_;
    emitter->particleColourRangeStart_ = particleColourRangeStart_;
    emitter->particleColourRangeEnd_ = particleColourRangeEnd_;
    emitter->particleColourRangeSet_ = particleColourRangeSet_;
    emitter->particleTextureCoords_ = particleTextureCoords_;
    emitter->particleTextureCoordsRangeStart_ = particleTextureCoordsRangeStart_;
    emitter->particleTextureCoordsRangeEnd_ = particleTextureCoordsRangeEnd_;
    emitter->particleTextureCoordsRangeSet_ = particleTextureCoordsRangeSet_;
    emitter->keepLocal_ = keepLocal_;

    emitter->setDynEmissionRate(cloneOf(dynEmissionRate_.get()));
    emitter->setDynTotalTimeToLive(cloneOf(dynTotalTimeToLive_.get()));
    emitter->setDynVelocity(cloneOf(dynVelocity_.get()));
    // Guarded because the setter also raises the Set flag: passing on the placeholder of 0 would
    // make the copy stop after one step. The size setters below are guarded likewise, since a zero
    // size would replace the system's defaults.
    if (dynDurationSet_)
        emitter->setDynDuration(cloneOf(dynDuration_.get()));
    if (dynRepeatDelaySet_)
        emitter->setDynRepeatDelay(cloneOf(dynRepeatDelay_.get()));
    emitter->setDynParticleMass(cloneOf(dynParticleMass_.get()));
    emitter->setDynAngle(cloneOf(dynAngle_.get()));
    if (dynParticleAllDimensionsSet_)
        emitter->setDynParticleAllDimensions(cloneOf(dynParticleAllDimensions_.get()));
    if (dynParticleWidthSet_)
        emitter->setDynParticleWidth(cloneOf(dynParticleWidth_.get()));
    if (dynParticleHeightSet_)
        emitter->setDynParticleHeight(cloneOf(dynParticleHeight_.get()));
    if (dynParticleDepthSet_)
        emitter->setDynParticleDepth(cloneOf(dynParticleDepth_.get()));
}

}  // namespace engine
