/*
 * Gives each new particle its start position, and for the circle, line and sphere also its
 * direction, according to the shape of the emitter. Emitters are made by create; clone makes a
 * fresh one and fills it through copyAttributesTo, which lets the base copy first and then adds
 * the shape's own fields. Offsets take the emitter's scale into account and are added to the
 * derived position. With autoDirection_ set, the circle, line and sphere derive the direction from
 * values that initParticlePosition stored, so a particle's position must be set before its
 * direction.
 */
#include "engine/particles3d/PUShapeEmitters.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Mat4.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUUtil.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {
constexpr double kFullCircle = 6.283185307179586;

// A failed nothrow allocation arrives as null and is passed on as null. Otherwise the emitter is
// handed to autorelease, so a caller that wants to keep it has to retain it.
template <typename T>
T* finishCreate(T* emitter, const char* type) {
    if (!emitter)
        return nullptr;
    emitter->setEmitterType(type);
    emitter->autorelease();
    return emitter;
}

// copyAttributesTo is virtual, so the shape's own fields are copied as well. Running state it
// leaves out, such as the index of a position emitter, begins at its default in the clone.
template <typename T>
PUEmitter* cloneEmitter(T* source) {
    T* emitter = T::create();
    if (emitter)
        source->copyAttributesTo(emitter);
    return emitter;
}
}  // namespace

// --- Point ------------------------------------------------------------------------------

PUPointEmitter* PUPointEmitter::create() {
    return finishCreate(new (std::nothrow) PUPointEmitter(), "Point");
}

PUEmitter* PUPointEmitter::clone() {
    return cloneEmitter(this);
}

// A point has no fields of its own, and its placement is the one inherited from the base.
void PUPointEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
}

// --- Box --------------------------------------------------------------------------------

GEPUBoxEmitter* GEPUBoxEmitter::create() {
    return finishCreate(new (std::nothrow) GEPUBoxEmitter(), "Box");
}

PUEmitter* GEPUBoxEmitter::clone() {
    return cloneEmitter(this);
}

void GEPUBoxEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    // A target of another shape keeps the base attributes just copied and gets nothing more.
    auto* box = dynamic_cast<GEPUBoxEmitter*>(emitter);
    if (!box)
        return;
    box->width_ = width_;
    box->height_ = height_;
    box->depth_ = depth_;
    box->halfWidth_ = halfWidth_;
    box->halfHeight_ = halfHeight_;
    box->halfDepth_ = halfDepth_;
}

void GEPUBoxEmitter::setWidth(float width) {
    width_ = width;
    halfWidth_ = width * 0.5f;
}

void GEPUBoxEmitter::setHeight(float height) {
    height_ = height;
    halfHeight_ = height * 0.5f;
}

void GEPUBoxEmitter::setDepth(float depth) {
    depth_ = depth;
    halfDepth_ = depth * 0.5f;
}

// Each draw scales a half extent, which centres the box on the derived position: with width 100
// and scale 1, a draw of 0.5 gives x = 25. The scale is applied before the system's rotation, so
// it acts along the box's own axes.
void GEPUBoxEmitter::initParticlePosition(PUParticle3D* particle) {
    const float x = signedUnitRandom() * halfWidth_ * emitterScale_.x;
    const float y = signedUnitRandom() * halfHeight_ * emitterScale_.y;
    const float z = signedUnitRandom() * halfDepth_ * emitterScale_.z;
    particle->position = getDerivedPosition() + rotateBySystem(Vec3(x, y, z));
    particle->emissionPosition = particle->position;
}

// --- Circle -----------------------------------------------------------------------------

PUCircleEmitter* PUCircleEmitter::create() {
    return finishCreate(new (std::nothrow) PUCircleEmitter(), "Circle");
}

PUEmitter* PUCircleEmitter::clone() {
    return cloneEmitter(this);
}

void PUCircleEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* circle = dynamic_cast<PUCircleEmitter*>(emitter);
    if (!circle)
        return;
    circle->radius_ = radius_;
    // The running angle is copied along with the starting one, so a clone carries on from the same
    // place on the circle until it is started again.
    circle->circleAngle_ = circleAngle_;
    circle->originalCircleAngle_ = originalCircleAngle_;
    circle->step_ = step_;
    circle->emitRandom_ = emitRandom_;
    circle->normal_ = normal_;
    circle->orientation_ = orientation_;
}

void PUCircleEmitter::notifyStart() {
    circleAngle_ = originalCircleAngle_;
}

// Setting both makes the angle take effect at once and again after each notifyStart.
void PUCircleEmitter::setCircleAngle(float angle) {
    circleAngle_ = angle;
    originalCircleAngle_ = angle;
}

void PUCircleEmitter::setNormal(const Vec3& normal) {
    normal_ = normal;
    Vec3 from(0.0f, 1.0f, 0.0f);
    Vec3 to = normal;
    from.normalize();
    to.normalize();
    const float c = from.dot(to);
    // The normal already points along +y, so no turn is needed.
    if (c >= 1.0f) {
        orientation_ = Quaternion();
        return;
    }
    // For an opposite normal the cross product below shrinks to almost nothing and s to almost 0,
    // so a half turn about x is used instead.
    if (c < -0.999999f) {
        Quaternion::createFromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), static_cast<float>(kFullCircle / 2.0),
                                        &orientation_);
        return;
    }
    Vec3 k;
    Vec3::cross(from, to, &k);
    // With t the angle between the vectors, s is 2cos(t/2), which makes k / s the axis times
    // sin(t/2) and s / 2 the cosine part. A normal of (1, 0, 0) gives c = 0, s = 1.414 and k = (0,
    // 0, -1), so the result is (0, 0, -0.707, 0.707), a quarter turn from +y to +x.
    const float s = std::sqrt((1.0f + c) * 2.0f);
    orientation_ = Quaternion(k.x / s, k.y / s, k.z / s, s * 0.5f);
    orientation_.normalize();
}

void PUCircleEmitter::initParticlePosition(PUParticle3D* particle) {
    float angle = 0.0f;
    if (emitRandom_) {
        const uint64_t g1 = particleRandomEngine()();
        const uint64_t g2 = particleRandomEngine()();
        // Joins two 32-bit draws into one 64-bit number, g2 being the high half, and multiplies by
        // 2^-64 to get a fraction of the circle. For g1 = 0 and g2 = 2^31 that is 0.5, or half a
        // turn.
        const double u =
            (static_cast<double>(g1) + static_cast<double>(g2) * 4294967296.0) * 5.421010862427522e-20;
        angle = static_cast<float>(kFullCircle * u);
    } else {
        // The step is added before use, so from angle 0 with step 0.1 the first particle sits at
        // 0.1. One full turn is taken off past the end: 6.25 + 0.1 becomes about 0.067. A single
        // subtraction is enough while the step stays below a full circle.
        double a = static_cast<double>(circleAngle_ + step_);
        if (a > kFullCircle)
            a -= kFullCircle;
        circleAngle_ = static_cast<float>(a);
        angle = circleAngle_;
    }
    // Kept without radius or scale so that initParticleDirection can reuse them as the outward
    // direction.
    x_ = std::cos(angle);
    z_ = std::sin(angle);
    // The circle is laid out flat in the xz plane, then tilted by its own orientation combined
    // with that of the system; without a system only the tilt applies.
    Quaternion q = particleSystem_ ? getPUSystem()->getDerivedOrientation() : Quaternion();
    q.multiply(orientation_);
    Mat4 m;
    Mat4::createRotation(q, &m);
    Vec3 offset;
    m.transformVector(Vec3(x_ * radius_ * emitterScale_.x, 0.0f, radius_ * z_ * emitterScale_.z), &offset);
    particle->position = getDerivedPosition() + offset;
    particle->emissionPosition = particle->position;
}

void PUCircleEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection_) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = drawEmissionAngle();
    Mat4 m;
    Mat4::createRotation(orientation_, &m);
    Vec3 v;
    // Points from the centre through the particle's place on the unit circle; radius and scale
    // have no part in it.
    m.transformVector(Vec3(x_, 0.0f, z_), &v);
    if (angle == 0.0f) {
        particle->direction = v;
    } else {
        particle->direction = deviateDirection(v, angle, upVector_);
        particle->emissionDirection = particle->direction;
    }
}

// --- Line -------------------------------------------------------------------------------

PULineEmitter* PULineEmitter::create() {
    return finishCreate(new (std::nothrow) PULineEmitter(), "Line");
}

PUEmitter* PULineEmitter::clone() {
    return cloneEmitter(this);
}

void PULineEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* line = dynamic_cast<PULineEmitter*>(emitter);
    if (!line)
        return;
    line->setEnd(end_);
    line->length_ = length_;
    line->minIncrement_ = minIncrement_;
    line->maxIncrement_ = maxIncrement_;
    line->maxDeviation_ = maxDeviation_;
    // The scaled values are copied as well, because setEnd does not compute them and the clone
    // would otherwise keep zeros until its next notifyRescaled.
    line->scaledMaxDeviation_ = scaledMaxDeviation_;
    line->scaledMinIncrement_ = scaledMinIncrement_;
    line->scaledIncrementRange_ = scaledIncrementRange_;
    line->scaledLength_ = scaledLength_;
}

// Refreshes the scaled end with the current scale, but scaledLength_, which the stepping measures
// against, is refreshed in notifyRescaled.
void PULineEmitter::setEnd(const Vec3& end) {
    end_ = end;
    scaledEnd_ = Vec3(end.x * emitterScale_.x, end.y * emitterScale_.y, end.z * emitterScale_.z);
    length_ = end.length();
}

void PULineEmitter::notifyStart() {
    PUEmitter::notifyStart();
    // Goes back to the start of the line and lets a stepped emitter that ran off its end emit
    // again.
    increment_ = 0.0f;
    incrementsLeft_ = true;
    first_ = true;
}

void PULineEmitter::notifyRescaled(const Vec3& scale) {
    PUEmitter::notifyRescaled(scale);
    // The end point scales axis by axis, while the deviation and the increments are single lengths
    // and take the length of the scale vector. A scale of (2, 3, 6) has length 7: an end of (10,
    // 0, 0) becomes (20, 0, 0) and a deviation of 1 becomes 7.
    const float scaleLength = scale.length();
    scaledEnd_ = Vec3(end_.x * scale.x, end_.y * scale.y, end_.z * scale.z);
    scaledMaxDeviation_ = scaleLength * maxDeviation_;
    scaledMinIncrement_ = scaleLength * minIncrement_;
    scaledIncrementRange_ = scaleLength * (maxIncrement_ - minIncrement_);
    scaledLength_ = scaledEnd_.length();
}

unsigned int PULineEmitter::calculateRequestedParticles(float timeElapsed) {
    const unsigned int requested = PUEmitter::calculateRequestedParticles(timeElapsed);
    // Only a stepped line runs out; one with random placement goes on emitting. The base is asked
    // first in either case, so its own counting still runs.
    if (scaledIncrementRange_ > 0.0f && !incrementsLeft_)
        return 0;
    return requested;
}

void PULineEmitter::initParticlePosition(PUParticle3D* particle) {
    // Crossing the line with a random vector gives a random direction at right angles to it. It is
    // drawn only when the direction or a sideways offset will use it.
    if (autoDirection_ || (scaledMaxDeviation_ > 0.0f && !first_)) {
        const float x = signedUnitRandom();
        const float y = signedUnitRandom();
        const float z = signedUnitRandom();
        Vec3::cross(end_, Vec3(x, y, z), &perpendicular_);
        perpendicular_.normalize();
    }
    float fraction = 0.0f;
    // Without an increment range, particles fall at random points along the line.
    if (scaledIncrementRange_ <= 0.0f) {
        fraction = unitRandom();
    } else if (!first_) {
        // Steps vary in size: with a scaled minimum of 2 and range of 3, draws of 0.5 move 3.5
        // each time. On a line of length 10 the sums are 3.5, 7 and 10.5, and the third ends the
        // stepping.
        increment_ += scaledMinIncrement_ + scaledIncrementRange_ * unitRandom();
        if (increment_ >= scaledLength_)
            incrementsLeft_ = false;
        // A line without an end has no length to step along: every particle starts at its start.
        fraction = scaledLength_ > 0.0f ? increment_ / scaledLength_ : 0.0f;
    }
    const Vec3& derived = getDerivedPosition();
    if (scaledMaxDeviation_ <= 0.0f || !incrementsLeft_) {
        particle->position = derived + scaledEnd_ * fraction;
        particle->emissionPosition = particle->position;
    } else if (first_) {
        // With a deviation set, the first particle after a start sits exactly at the line's start.
        particle->position = derived;
        particle->emissionPosition = derived;
    } else {
        const Vec3 onLine = derived + scaledEnd_ * fraction;
        // Moves the particle sideways by up to the scaled deviation, while emissionPosition stays
        // on the line.
        particle->position = onLine + perpendicular_ * (scaledMaxDeviation_ * unitRandom());
        particle->emissionPosition = onLine;
    }
    first_ = false;
}

void PULineEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection_) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = drawEmissionAngle();
    // Reuses the vector drawn for this particle's position, so a deviated particle flies off to
    // the side it was moved to.
    particle->direction = angle == 0.0f ? perpendicular_ : deviateDirection(perpendicular_, angle, upVector_);
    particle->emissionDirection = particle->direction;
}

// --- Position ---------------------------------------------------------------------------

PUPositionEmitter* PUPositionEmitter::create() {
    return finishCreate(new (std::nothrow) PUPositionEmitter(), "Position");
}

PUEmitter* PUPositionEmitter::clone() {
    return cloneEmitter(this);
}

void PUPositionEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* positions = dynamic_cast<PUPositionEmitter*>(emitter);
    if (!positions)
        return;
    // index_ is not copied: a fresh clone begins with the first listed position.
    positions->positionList_ = positionList_;
    positions->randomized_ = randomized_;
}

void PUPositionEmitter::notifyStart() {
    PUEmitter::notifyStart();
    index_ = 0;
}

unsigned int PUPositionEmitter::calculateRequestedParticles(float timeElapsed) {
    if (positionList_.empty())
        return 0;
    // Random picks never use the list up, so the base count stands.
    if (randomized_)
        return PUEmitter::calculateRequestedParticles(timeElapsed);
    if (index_ >= positionList_.size())
        return 0;
    const auto requested = static_cast<uint16_t>(PUEmitter::calculateRequestedParticles(timeElapsed));
    const auto left = static_cast<uint16_t>(positionList_.size() - index_);
    // In ordered mode each position serves one particle per start: with 5 positions, index_ at 3
    // and 4 requested, 2 are granted. index_ itself moves on in initParticlePosition.
    return std::min(requested, left);
}

void PUPositionEmitter::initParticlePosition(PUParticle3D* particle) {
    if (positionList_.empty())
        return;
    const Vec3& derived = getDerivedPosition();
    auto scaled = [this](const Vec3& p) {
        return Vec3(p.x * emitterScale_.x, p.y * emitterScale_.y, p.z * emitterScale_.z);
    };
    if (randomized_) {
        const auto i = static_cast<size_t>(unitRandom() * static_cast<float>(positionList_.size() - 1));
        particle->position = derived + scaled(positionList_[std::min(i, positionList_.size() - 1)]);
    } else if (index_ < positionList_.size()) {
        // Listed positions are offsets from the derived position, scaled per axis but not turned
        // with the system.
        particle->position = derived + scaled(positionList_[index_]);
        ++index_;
    }
    particle->emissionPosition = particle->position;
}

// --- Sphere surface ---------------------------------------------------------------------

PUSphereSurfaceEmitter* PUSphereSurfaceEmitter::create() {
    return finishCreate(new (std::nothrow) PUSphereSurfaceEmitter(), "SphereSurface");
}

PUEmitter* PUSphereSurfaceEmitter::clone() {
    return cloneEmitter(this);
}

void PUSphereSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    if (auto* sphere = dynamic_cast<PUSphereSurfaceEmitter*>(emitter))
        sphere->radius_ = radius_;
}

void PUSphereSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    const float x = signedUnitRandom();
    const float y = signedUnitRandom();
    const float z = signedUnitRandom();
    // Normalizing puts the draw on the unit sphere; it is kept as the outward direction for
    // initParticleDirection.
    randomVector_ = Vec3(x, y, z);
    randomVector_.normalize();
    // Scaling per axis turns the sphere into an ellipsoid when the scale is uneven: radius 10 with
    // scale (2, 1, 1) reaches 20 along x and 10 along y and z.
    const Vec3 offset = Vec3(emitterScale_.x * randomVector_.x, emitterScale_.y * randomVector_.y,
                             emitterScale_.z * randomVector_.z) *
                        radius_;
    particle->position = getDerivedPosition() + rotateBySystem(offset);
    particle->emissionPosition = particle->position;
}

void PUSphereSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!autoDirection_) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = drawEmissionAngle();
    // A zero angle sends the particle straight outwards; otherwise it is tilted away from that
    // line by the drawn angle.
    particle->direction = angle == 0.0f ? randomVector_ : deviateDirection(randomVector_, angle, upVector_);
    particle->emissionDirection = particle->direction;
}

}  // namespace engine
