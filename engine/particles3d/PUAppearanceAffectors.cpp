/*
 * Changes how particles look and how fast they move as they age, by writing straight into the
 * particle's own fields. Emission hooks set the starting atlas cell and rotation, and the
 * per-particle updates then advance colour, size, speed, cell or angle by the frame's delta.
 * Strengths come from dynamic attributes evaluated at the particle's timeFraction or at the
 * system's elapsed time. Copies clone those attributes, since each affector owns its own. The
 * registration function at the end ties script type names to the create functions.
 */
#include "engine/particles3d/PUAppearanceAffectors.h"

#include <algorithm>
#include <cmath>

#include "engine/particles3d/PUAffectorCreate.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {

// Supplies the constructors' defaults, so an affector has an attribute to evaluate before a script
// sets one.
std::unique_ptr<PUDynamicAttribute> fixedAppearanceAttribute(float value) {
    auto attribute = std::make_unique<PUDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

// Deep copy through the attribute's own clone, which keeps its concrete type; a null attribute
// stays null.
std::unique_ptr<PUDynamicAttribute> cloneOf(const std::unique_ptr<PUDynamicAttribute>& attribute) {
    return attribute ? attribute->clone() : nullptr;
}

// An affector that is not attached to a system reads its attributes at time 0.
float systemTime(const PUAffector* affector) {
    const PUParticleSystem3D* system = affector->getPUSystem();
    return system ? system->getTimeElapsedSinceStart() : 0.0f;
}

}  // namespace

// --- Colour -------------------------------------------------------------------------------

PUColorAffector* PUColorAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUColorAffector(), "Colour");
}

void PUColorAffector::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    if (colorMap_.empty())
        return;
    // A particle given no life is taken as at its end (no division by zero).
    const float fraction =
        particle->totalTimeToLive > 0.0f
            ? (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive
            : 1.0f;
    // upper_bound gives the first key beyond the fraction, so one step back lands on the last key
    // at or before it. With keys 0, 0.5 and 1 and a fraction of 0.6, it finds 1 and steps back to
    // 0.5.
    auto found = colorMap_.upper_bound(fraction);
    if (found != colorMap_.begin())
        --found;
    Vec4 colour = found->second;
    auto next = std::next(found);
    // Blends linearly towards the next key: between keys 0 and 0.5, a fraction of 0.25 gives
    // factor 0.5, half of each colour. Map keys are distinct, so the divisor is not zero. Past the
    // last key there is no next one and its colour holds.
    if (next != colorMap_.end()) {
        const float factor = (fraction - found->first) / (next->first - found->first);
        colour = found->second + (next->second - found->second) * factor;
    }
    if (colourOperation_ == CAO_SET) {
        particle->colour = colour;
    } else {
        // Multiplies the colour given at emission, not the current one; using the current colour
        // would compound the factor on every frame.
        const Vec4& e = particle->emissionColour;
        particle->colour = Vec4(colour.x * e.x, colour.y * e.y, colour.z * e.z, colour.w * e.w);
    }
}

void PUColorAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // A target of another type, or null, gets no more than the base fields.
    if (auto* colour = dynamic_cast<PUColorAffector*>(affector)) {
        if (colour != this)
            colour->colorMap_ = colorMap_;
        colour->colourOperation_ = colourOperation_;
    }
}

// --- Scale --------------------------------------------------------------------------------

PUScaleAffector::PUScaleAffector()
    : dynScaleX_(fixedAppearanceAttribute(1.0f)),
      dynScaleY_(fixedAppearanceAttribute(1.0f)),
      dynScaleZ_(fixedAppearanceAttribute(1.0f)),
      dynScaleXYZ_(fixedAppearanceAttribute(1.0f)) {}

PUScaleAffector* PUScaleAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUScaleAffector(), "Scale");
}

// The flag, not the pointer, tells the update that this axis is in use; the default attribute
// built by the constructor has no effect until a setter has run.
void PUScaleAffector::setDynScaleX(std::unique_ptr<PUDynamicAttribute> scale) {
    dynScaleX_ = std::move(scale);
    dynScaleXSet_ = true;
}

void PUScaleAffector::setDynScaleY(std::unique_ptr<PUDynamicAttribute> scale) {
    dynScaleY_ = std::move(scale);
    dynScaleYSet_ = true;
}

void PUScaleAffector::setDynScaleZ(std::unique_ptr<PUDynamicAttribute> scale) {
    dynScaleZ_ = std::move(scale);
    dynScaleZSet_ = true;
}

// Once this is set, the update ignores the three per-axis attributes, whatever their flags say.
void PUScaleAffector::setDynScaleXYZ(std::unique_ptr<PUDynamicAttribute> scale) {
    dynScaleXYZ_ = std::move(scale);
    dynScaleXYZSet_ = true;
}

// Picks the point at which the attribute is read: the system's elapsed time, the same for all
// particles of a frame, or the particle's own timeFraction.
float PUScaleAffector::evaluate(PUDynamicAttribute* attribute, const PUParticle3D* particle) const {
    return evaluateDynamicAttribute(attribute, sinceStartSystem_ ? systemTime(this) : particle->timeFraction);
}

void PUScaleAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    const Vec3& scale = affectorScale_;
    float width = 0.0f, height = 0.0f, depth = 0.0f;
    if (dynScaleXYZSet_) {
        // The attribute is a growth rate, not a size: with rate 3, delta 0.1, factor 1 and axis
        // scale 1, a width of 2 becomes 2.3. One evaluation serves all three axes, so they grow by
        // the same amount before the axis scale is applied.
        const float s = evaluate(dynScaleXYZ_.get(), particle) * deltaTime *
                        calculateAffectSpecialisationFactor(particle);
        width = std::max(0.0f, particle->width + s * scale.x);
        height = std::max(0.0f, particle->height + s * scale.y);
        depth = std::max(0.0f, particle->depth + s * scale.z);
    } else {
        // Gives 0 for an axis that was never set, which setOwnDimensions takes as no change. A
        // shrink past nothing ends the same way: size 0.2 with rate -3 and delta 0.1 would be
        // -0.1, so 0 is returned and 0.2 stays.
        auto grow = [&](bool set, PUDynamicAttribute* attribute, float size, float axisScale) {
            if (!set)
                return 0.0f;
            const float grown = size + evaluate(attribute, particle) * deltaTime * axisScale;
            return grown > 0.0f ? grown : 0.0f;
        };
        width = grow(dynScaleXSet_, dynScaleX_.get(), particle->width, scale.x);
        height = grow(dynScaleYSet_, dynScaleY_.get(), particle->height, scale.y);
        depth = grow(dynScaleZSet_, dynScaleZ_.get(), particle->depth, scale.z);
    }
    // A 0 keeps that dimension: a shrinking particle stops at its last positive size.
    particle->setOwnDimensions(width, height, depth);
}

void PUScaleAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* scale = dynamic_cast<PUScaleAffector*>(affector);
    // Copying onto itself would replace the attributes with clones and leave pointers obtained
    // from the getters dangling.
    if (!scale || scale == this)
        return;
    scale->dynScaleX_ = cloneOf(dynScaleX_);
    scale->dynScaleY_ = cloneOf(dynScaleY_);
    scale->dynScaleZ_ = cloneOf(dynScaleZ_);
    scale->dynScaleXYZ_ = cloneOf(dynScaleXYZ_);
    scale->dynScaleXSet_ = dynScaleXSet_;
    scale->dynScaleYSet_ = dynScaleYSet_;
    scale->dynScaleZSet_ = dynScaleZSet_;
    scale->dynScaleXYZSet_ = dynScaleXYZSet_;
    scale->sinceStartSystem_ = sinceStartSystem_;
}

// --- Scale velocity -----------------------------------------------------------------------

PUScaleVelocityAffector::PUScaleVelocityAffector() : dynScaleVelocity_(fixedAppearanceAttribute(1.0f)) {}

PUScaleVelocityAffector* PUScaleVelocityAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUScaleVelocityAffector(), "ScaleVelocity");
}

// Changes the length of the direction vector, which carries the speed, and keeps its line. With
// direction (3, 4, 0), of length 5, and ds 1 the result is (3.6, 4.8, 0), of length 6.
void PUScaleVelocityAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    const float x = sinceStartSystem_ ? systemTime(this) : particle->timeFraction;
    const float ds = evaluateDynamicAttribute(dynScaleVelocity_.get(), x) * deltaTime;
    const float length = particle->direction.length();
    // A particle at rest has no direction to speed up along; it stays at rest.
    if (!(length > 0.0f))
        return;
    const Vec3 old = particle->direction;
    const Vec3 grown = old + (old / length) * ds;
    // A negative ds larger than the length turns the particle round: (3, 4, 0) with ds -6 gives
    // (-0.6, -0.8, 0). With stopAtFlip_ that step is dropped and the old velocity kept. Reaching
    // exactly 0 on an axis does not count as a flip.
    if (stopAtFlip_) {
        auto flips = [](float before, float after) {
            return (before < 0.0f && after > 0.0f) || (before > 0.0f && after < 0.0f);
        };
        if (flips(old.x, grown.x) || flips(old.y, grown.y) || flips(old.z, grown.z))
            return;
    }
    particle->direction = grown;
}

void PUScaleVelocityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* scale = dynamic_cast<PUScaleVelocityAffector*>(affector);
    if (!scale || scale == this)
        return;
    scale->dynScaleVelocity_ = cloneOf(dynScaleVelocity_);
    scale->sinceStartSystem_ = sinceStartSystem_;
    scale->stopAtFlip_ = stopAtFlip_;
}

// --- Texture animator ---------------------------------------------------------------------

PUTextureAnimator* PUTextureAnimator::create() {
    return finishCreatedAffector(new (std::nothrow) PUTextureAnimator(), "TextureAnimator");
}

// Truncation picks the cell, and the added 0.999 gives the last cell its share. For cells 2 to 5 a
// draw of 0.5 gives 3.9995, so 3, and a draw of 1 gives 5.999, so 5.
uint16_t PUTextureAnimator::randomIndex() const {
    const float first = textureCoordsStart_;
    const float value = first + (static_cast<float>(textureCoordsEnd_) + 0.999f - first) * engineUnitRandom();
    return static_cast<uint16_t>(std::max(0.0f, value));
}

// Reads timeToLive, so the particle's lifetime must be set before this hook runs. Without a fixed
// time step, the life is divided so that one pass through the cells fills it.
void PUTextureAnimator::initParticleForEmission(PUParticle3D* particle) {
    particle->textureCoordsCurrent = startRandom_ ? randomIndex() : textureCoordsStart_;
    if (animationTimeStepSet_)
        return;
    // Signed arithmetic lets a reversed range come out negative and be caught below. Cells 0 to 3
    // give span 3: a loop shows 4 cells, so a life of 2 gives steps of 0.5, while up and down
    // shows 7 (0, 1, 2, 3, 2, 1, 0). The random type keeps a single step as long as the life.
    const int span = static_cast<int>(textureCoordsEnd_) - static_cast<int>(textureCoordsStart_);
    int cells = 1;
    if (textureAnimationType_ == TAT_LOOP)
        cells = span + 1;
    else if (textureAnimationType_ == TAT_UP_DOWN)
        cells = 2 * span + 1;
    // An empty or reversed range (last below first) shows one cell for the whole life.
    if (cells <= 0)
        cells = 1;
    particle->textureAnimationTimeStep = particle->timeToLive / static_cast<float>(cells);
}

// Advances the clock shared by the particles when a fixed step is set. It must run before their
// updates, which read nextIndex_ to step together in the same frame.
void PUTextureAnimator::preUpdateAffector(float deltaTime) {
    if (!animationTimeStepSet_)
        return;
    nextIndex_ = false;
    animationTimeStepCount_ += deltaTime;
    if (animationTimeStepCount_ > animationTimeStep_) {
        // Subtracting the step instead of resetting to 0 carries the remainder over: with step
        // 0.1, a count of 0.12 leaves 0.02. One call advances by one cell at most.
        animationTimeStepCount_ -= animationTimeStep_;
        nextIndex_ = true;
    }
}

void PUTextureAnimator::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    if (animationTimeStepSet_) {
        if (nextIndex_)
            determineNextTextureCoords(particle);
        return;
    }
    // Here the particle keeps its own clock, against the step worked out for it at emission, so
    // particles born at different times change cells at different times.
    particle->textureAnimationTimeStepCount += deltaTime;
    if (particle->textureAnimationTimeStepCount > particle->textureAnimationTimeStep) {
        particle->textureAnimationTimeStepCount -= particle->textureAnimationTimeStep;
        determineNextTextureCoords(particle);
    }
}

// Looping over cells 1 to 3 shows 1, 2, 3, 1. Up and down over 0 to 2 shows 0, 1, 2, 1, 0: at an
// end it turns and moves in the same step, so the end cell is not shown twice. The random type may
// draw the current cell again.
void PUTextureAnimator::determineNextTextureCoords(PUParticle3D* particle) const {
    uint16_t& index = particle->textureCoordsCurrent;
    switch (textureAnimationType_) {
        case TAT_LOOP:
            index = index < textureCoordsEnd_ ? static_cast<uint16_t>(index + 1) : textureCoordsStart_;
            break;
        case TAT_UP_DOWN:
            if (particle->textureAnimationDirectionUp) {
                if (index < textureCoordsEnd_) {
                    ++index;
                } else {
                    --index;
                    particle->textureAnimationDirectionUp = false;
                }
            } else {
                if (index > textureCoordsStart_) {
                    --index;
                } else {
                    ++index;
                    particle->textureAnimationDirectionUp = true;
                }
            }
            break;
        case TAT_RANDOM:
            index = randomIndex();
            break;
    }
}

void PUTextureAnimator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // The running count and nextIndex_ are not copied, so the target carries on with its own
    // clock.
    if (auto* animator = dynamic_cast<PUTextureAnimator*>(affector)) {
        animator->animationTimeStep_ = animationTimeStep_;
        animator->animationTimeStepSet_ = animationTimeStepSet_;
        animator->textureAnimationType_ = textureAnimationType_;
        animator->textureCoordsStart_ = textureCoordsStart_;
        animator->textureCoordsEnd_ = textureCoordsEnd_;
        animator->startRandom_ = startRandom_;
    }
}

// --- Texture rotator ----------------------------------------------------------------------

PUTextureRotator::PUTextureRotator()
    : rotation_(fixedAppearanceAttribute(0.0f)), rotationSpeed_(fixedAppearanceAttribute(10.0f)) {}

PUTextureRotator* PUTextureRotator::create() {
    return finishCreatedAffector(new (std::nothrow) PUTextureRotator(), "TextureRotator");
}

// The starting angle is read at the system's time, so it can vary between emissions; the speed is
// read at the particle's timeFraction and stored for use when useOwnRotationSpeed_ is on.
void PUTextureRotator::initParticleForEmission(PUParticle3D* particle) {
    particle->zRotation = evaluateDynamicAttribute(rotation_.get(), systemTime(this));
    particle->zRotationSpeed = evaluateDynamicAttribute(rotationSpeed_.get(), particle->timeFraction);
}

void PUTextureRotator::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    // Either the speed fixed at emission or one read afresh, which lets the spin change as the
    // particle ages.
    const float speed = useOwnRotationSpeed_
                            ? particle->zRotationSpeed
                            : evaluateDynamicAttribute(rotationSpeed_.get(), particle->timeFraction);
    scaledRotationSpeed_ = speed * deltaTime;
    particle->zRotation += scaledRotationSpeed_;
    // Takes off one full turn once the angle passes it: 6 plus a step of 1 gives 7, stored as
    // about 0.717.
    if (particle->zRotation > twoPiRad_)
        particle->zRotation -= twoPiRad_;
}

void PUTextureRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* rotator = dynamic_cast<PUTextureRotator*>(affector);
    if (!rotator || rotator == this)
        return;
    rotator->rotation_ = cloneOf(rotation_);
    rotator->rotationSpeed_ = cloneOf(rotationSpeed_);
    rotator->useOwnRotationSpeed_ = useOwnRotationSpeed_;
}

// The names must match those the create functions pass to finishCreatedAffector, or an affector's
// getAffectorType would differ from the name it was registered under.
void registerPUAppearanceAffectors(PUAffectorManager& manager) {
    manager.registerType("Colour", [] { return static_cast<PUAffector*>(PUColorAffector::create()); });
    manager.registerType("Scale", [] { return static_cast<PUAffector*>(PUScaleAffector::create()); });
    manager.registerType("ScaleVelocity",
                         [] { return static_cast<PUAffector*>(PUScaleVelocityAffector::create()); });
    manager.registerType("TextureAnimator",
                         [] { return static_cast<PUAffector*>(PUTextureAnimator::create()); });
    manager.registerType("TextureRotator",
                         [] { return static_cast<PUAffector*>(PUTextureRotator::create()); });
}

}  // namespace engine
