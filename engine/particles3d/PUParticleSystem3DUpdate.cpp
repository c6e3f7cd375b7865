// The per-frame work of a particle-effect system: the update pass, emission from the pools,
// the derived transforms, drawing and the count of live particles.
#include <cmath>

#include "engine/core/Mat4.h"
#include "engine/core/RefPtr.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PURender.h"

namespace engine {

namespace {
// Unchecked downcast: whatever is in affectors_ must be a PUAffector, otherwise the calls made
// through the result are undefined behaviour.
PUAffector* asPU(Particle3DAffector* affector) {
    return static_cast<PUAffector*>(affector);
}
PUParticle3D* asPU(Particle3D* particle) {
    return static_cast<PUParticle3D*>(particle);
}
// Valid only for a particle of type PT_EMITTER. The callers ensure this either by testing
// particleType or by walking only emittedEmitterParticlePool_.
PUEmitter* carriedEmitter(PUParticle3D* particle) {
    return static_cast<PUEmitter*>(particle->particleEntity);
}
PUParticleSystem3D* carriedSystem(PUParticle3D* particle) {
    return static_cast<PUParticleSystem3D*>(particle->particleEntity);
}
// Observers run event handlers, and a handler may remove observers or emitters (or stop the
// system): these lists are walked by index, each element retained for its call. No copy is made,
// so a steady frame still allocates nothing.
template <typename T, typename F>
void eachEnabled(const Vector<T*>& list, F&& call) {
    // The size is read again on each turn, so a handler that shortens the list cannot push the
    // index past its end.
    for (ptrdiff_t i = 0; i < list.size(); ++i) {
        // Holds a reference for the length of the call: an observer that removes itself inside its
        // own handler is destroyed only after the handler has returned.
        const RefPtr<T> element = list.at(i);
        if (element->isEnabled())
            call(element.get());
    }
}
// Listeners are not retained: a listener that goes removes itself, so a re-check of the index
// is enough.
template <typename F>
void eachListener(const std::vector<PUListener*>& listeners, F&& call) {
    for (size_t i = 0; i < listeners.size(); ++i)
        call(listeners[i]);
}
}  // namespace

// --- Derived transform ------------------------------------------------------------------

Vec3 PUParticleSystem3D::getDerivedPosition() {
    // A system carried by a particle gets its position from processParticle(), which writes the
    // particle's position into it. The local members are therefore the answer here, and the node
    // tree is not consulted.
    if (markedForEmission_)
        return Vec3(position_.x, position_.y, positionZ_);
    const Mat4 world = getNodeToWorldTransform();
    // The matrix is column-major, so elements 12 to 14 hold the translation.
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Quaternion PUParticleSystem3D::getDerivedOrientation() {
    if (markedForEmission_)
        return rotationQuat_;
    Quaternion orientation;
    getNodeToWorldTransform().decompose(nullptr, &orientation, nullptr);
    return orientation;
}

Vec3 PUParticleSystem3D::getDerivedScale() {
    if (markedForEmission_)
        return Vec3(scaleX_, scaleY_, scaleZ_);
    Vec3 scale;
    getNodeToWorldTransform().decompose(&scale, nullptr, nullptr);
    return scale;
}

// Computes the turn made since the previous pass as current orientation times the inverse of the
// last one. With 30 degrees about z stored and 50 degrees now, the offset is 20 degrees.
// latestOrientation_ must still hold the previous pass's value when this runs.
void PUParticleSystem3D::calculateRotationOffset() {
    PUParticleSystem3D* parent = getParentParticleSystem();
    // A carried system turns about its parent's position, any other system about its own.
    if (markedForEmission_ && parent)
        rotationCentre_ = parent->getDerivedPosition();
    else
        rotationCentre_ = getDerivedPosition();
    Quaternion latestInverse = latestOrientation_;
    latestInverse.inverse();
    rotationOffset_ = getDerivedOrientation() * latestInverse;
}

// Rotates a point about rotationCentre_: the centre is subtracted, the offset applied, and the
// centre added back. With centre (10, 0, 0) and an offset of 90 degrees about z, the point (12, 0,
// 0) becomes (10, 2, 0).
void PUParticleSystem3D::applyRotationOffset(Vec3& position) {
    Mat4 rotation;
    Mat4::createRotation(rotationOffset_, &rotation);
    Vec3 turned;
    rotation.transformVector(position - rotationCentre_, &turned);
    position = rotationCentre_ + turned;
}

void PUParticleSystem3D::notifyRescaled(const Vec3& scale) {
    if (PURender* render = getPURender())
        render->notifyRescaled(scale);
    for (PUEmitter* emitter : emitters_)
        emitter->notifyRescaled(scale);
    for (Particle3DAffector* affector : affectors_)
        asPU(affector)->notifyRescaled(scale);
    for (PUObserver* observer : observers_)
        observer->notifyRescaled(scale);
    // Of the carried emitters and systems, only those on active particles are told; a carried
    // system passes the scale on to its own components in the same way.
    for (auto& [name, pool] : emittedEmitterParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedEmitter(asPU(particle))->notifyRescaled(scale);
    for (auto& [name, pool] : emittedSystemParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedSystem(asPU(particle))->notifyRescaled(scale);
}

// --- Update pass ------------------------------------------------------------------------

void PUParticleSystem3D::update(float delta) {
    // A system marked for emission is not advanced here, because the system whose particle carries
    // it calls updateParticleSystem() on it from processParticle().
    if (!enabled_ || markedForEmission_ || state_ == State::PAUSE)
        return;
    // Stopping is gradual: executeEmitParticles() refuses new particles in the STOP state, while
    // passes go on until the last live particle has expired. Only then is the system shut down for
    // good.
    if (state_ == State::STOP && getAliveParticleCount() <= 0) {
        forceStopParticleSystem();
        return;
    }
    updateParticleSystem(delta);
}

void PUParticleSystem3D::updateParticleSystem(float deltaTime) {
    // An observer's handler may remove this system from its parent (its last owner).
    const RefPtr<PUParticleSystem3D> hold(this);
    // Must come before latestOrientation_ is overwritten below, or the offset would always be the
    // identity.
    if (!emitters_.empty())
        calculateRotationOffset();
    // Preparation fills the pools the first time, so it has to precede any emission.
    prepared();
    const Vec3 derived = getDerivedPosition();
    // The system's movement since the last pass. processMotion() adds it to the particles of a
    // keep-local system, and child systems read it through getLatestPositionDiff().
    latestPositionDiff_ = derived - latestPosition_;
    latestPosition_ = derived;
    latestOrientation_ = getDerivedOrientation();
    // A system without emitters, such as one that only groups techniques, just tracks its
    // transform and its time. Emission comes first so that new particles are processed in the same
    // pass, still carrying PEF_EMITTED.
    if (!emitters_.empty()) {
        emitParticles(deltaTime);
        preUpdator(deltaTime);
        updator(deltaTime);
        postUpdator(deltaTime);
    }
    timeElapsedSinceStart_ += deltaTime;
}

void PUParticleSystem3D::preUpdator(float elapsedTime) {
    for (PUEmitter* emitter : emitters_)
        if (!emitter->hasFinished())
            emitter->preUpdateEmitter(elapsedTime);
    for (Particle3DAffector* affector : affectors_)
        if (affector->isEnabled())
            asPU(affector)->preUpdateAffector(elapsedTime);
    eachEnabled(observers_, [&](PUObserver* observer) { observer->preUpdateObserver(elapsedTime); });
    for (auto& [name, pool] : emittedEmitterParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedEmitter(asPU(particle))->preUpdateEmitter(elapsedTime);
    for (auto& [name, pool] : emittedSystemParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedSystem(asPU(particle))->preUpdator(elapsedTime);
}

void PUParticleSystem3D::updator(float elapsedTime) {
    // Both flags are shared by all the pools, so "first" means first in the whole pass and not
    // first in each pool.
    bool firstActiveParticle = true;
    bool firstParticle = true;
    processParticle(particlePool_, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& [name, pool] : emittedEmitterParticlePool_)
        processParticle(pool, firstActiveParticle, firstParticle, elapsedTime);
    for (auto& [name, pool] : emittedSystemParticlePool_)
        processParticle(pool, firstActiveParticle, firstParticle, elapsedTime);
}

void PUParticleSystem3D::postUpdator(float elapsedTime) {
    for (PUEmitter* emitter : emitters_)
        if (emitter->isEnabled())
            emitter->postUpdateEmitter(elapsedTime);
    for (Particle3DAffector* affector : affectors_)
        if (affector->isEnabled())
            asPU(affector)->postUpdateAffector(elapsedTime);
    eachEnabled(observers_, [&](PUObserver* observer) { observer->postUpdateObserver(elapsedTime); });
    for (auto& [name, pool] : emittedEmitterParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedEmitter(asPU(particle))->postUpdateEmitter(elapsedTime);
    for (auto& [name, pool] : emittedSystemParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedSystem(asPU(particle))->postUpdator(elapsedTime);
}

// Runs one pass over a pool. firstParticle is cleared by whichever particle comes first,
// firstActiveParticle only by one that is still alive. If the first particle expires and the
// second lives, observers get true for the first, while affectors and the render get true for the
// second.
void PUParticleSystem3D::processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                                         float elapsedTime) {
    const Vec3 scale = getDerivedScale();
    PURender* render = getPURender();
    // The pool itself keeps the place of the walk, which lets releaseCurrent() give back the
    // particle being visited before getNext() moves on.
    for (Particle3D* base = pool.getFirst(); base; base = pool.getNext()) {
        PUParticle3D* particle = asPU(base);
        // Tested before the time is subtracted, and strictly. With 0.05 s left and steps of 0.016
        // s, the particle lives through passes at 0.05, 0.034 and 0.018, then expires at 0.002.
        if (particle->timeToLive < elapsedTime) {
            // Set before the expiry calls so that behaviours, listeners and observers can all see
            // the flag.
            particle->addEventFlags(PUParticle3D::PEF_EXPIRED);
            processParticleExpired(particle, elapsedTime);
            // The observers still see the expiring particle before it goes back to the pool.
            eachEnabled(observers_, [&](PUObserver* observer) {
                observer->updateObserver(particle, elapsedTime, firstParticle);
            });
            particle->eventFlags &= PUParticle3D::PEF_EXPIRED;
            particle->timeToLive -= elapsedTime;
            firstParticle = false;
            pool.releaseCurrent();
            continue;
        }

        particle->process(elapsedTime);
        for (PUEmitter* emitter : emitters_)
            if (emitter->isEnabled() && !emitter->isMarkedForEmission())
                emitter->updateEmitter(particle, elapsedTime);
        for (Particle3DAffector* affector : affectors_)
            if (affector->isEnabled())
                asPU(affector)->process(particle, elapsedTime, firstActiveParticle);
        if (render)
            render->updateRender(particle, elapsedTime, firstActiveParticle);

        if (enabled_) {
            if (particle->particleType == PUParticle3D::PT_TECHNIQUE) {
                PUParticleSystem3D* system = carriedSystem(particle);
                // The transform has to be in place before the update, since a carried system
                // derives its position and orientation from these values.
                system->setPosition3D(particle->position);
                system->setRotationQuat(particle->orientation);
                system->updateParticleSystem(elapsedTime);
            } else if (particle->particleType == PUParticle3D::PT_EMITTER) {
                PUEmitter* emitter = carriedEmitter(particle);
                emitter->setPosition(particle->position);
                // A carried emitter draws from this system's pools and is subject to its state and
                // quotas; it has no pools of its own.
                executeEmitParticles(emitter, emitter->calculateRequestedParticles(elapsedTime), elapsedTime);
            }
        }
        firstActiveParticle = false;
        // Keeps the position from before this pass's motion, so observers called below can compare
        // it with the new one.
        particle->latestPosition = particle->position;
        processMotion(particle, elapsedTime, scale);

        eachEnabled(observers_, [&](PUObserver* observer) {
            observer->updateObserver(particle, elapsedTime, firstParticle);
        });
        // Clears everything but PEF_EXPIRED, so PEF_EMITTED lasts for a single pass. If it stayed
        // set, processMotion() would return early each time and the particle would never travel
        // along its direction.
        particle->eventFlags &= PUParticle3D::PEF_EXPIRED;
        particle->timeToLive -= elapsedTime;
        firstParticle = false;
    }
}

// Undoes the preparation of a carried technique or emitter, but leaves it attached to the
// particle, which returns to the pool with it. Behaviours run before the listeners.
void PUParticleSystem3D::processParticleExpired(PUParticle3D* particle, float elapsedTime) {
    if (particle->particleType == PUParticle3D::PT_TECHNIQUE)
        carriedSystem(particle)->unPrepared();
    else if (particle->particleType == PUParticle3D::PT_EMITTER)
        carriedEmitter(particle)->unPrepare();
    for (PUBehaviour* behaviour : particle->behaviours)
        behaviour->initParticleForExpiration(particle, elapsedTime);
    eachListener(listeners_, [&](PUListener* listener) { listener->particleExpired(this, particle); });
}

void PUParticleSystem3D::processMotion(PUParticle3D* particle, float elapsedTime, const Vec3& scale) {
    if (particle->freezed)
        return;
    const bool emittedNow = particle->hasEventFlags(PUParticle3D::PEF_EMITTED);
    PUParticleSystem3D* parent = getParentParticleSystem();
    const bool parentKeepLocal = parent && parent->isKeepLocal();
    // A particle emitted in this pass was placed from the current transform, so adding the
    // system's movement would count it twice. For older ones the emitter is asked first, then this
    // system's own keep-local setting, then the parent's.
    if (!emittedNow) {
        PUEmitter* emitter = particle->parentEmitter;
        if (!emitter || !emitter->moveParticleWithEmitter(particle)) {
            if (keepLocal_)
                particle->position += latestPositionDiff_;
            else if (parentKeepLocal)
                particle->position += parent->getLatestPositionDiff();
        }
    }
    // Under a keep-local parent the particles also follow the parent's rotation, unless this
    // system is keep-local itself, has no particle-effect render, or its render opts out.
    if (parentKeepLocal && !keepLocal_) {
        PURender* render = getPURender();
        if (render && !render->isIgnoreParentRotation())
            parent->applyRotationOffset(particle->position);
    }
    // emitFromPool() has already advanced a new particle by its share of the frame, so it gets no
    // further step here.
    if (emittedNow)
        return;
    // Over the limit, the direction keeps its heading and takes maxVelocity_ as its length: with a
    // limit of 100, (300, 400, 0) becomes (60, 80, 0).
    if (maxVelocitySet_ && particle->calculateVelocity() > maxVelocity_) {
        particle->direction.normalize();
        particle->direction *= maxVelocity_;
    }
    // The direction is a velocity in units per second. At a velocity scale of 2 and a step of
    // 0.016 s the factor is 0.032, so a direction of (100, 0, 0) at scale 1 moves the particle 3.2
    // units.
    const float factor = particleSystemScaleVelocity_ * elapsedTime;
    particle->position += Vec3(particle->direction.x * scale.x, particle->direction.y * scale.y,
                               particle->direction.z * scale.z) *
                          factor;
}

// --- Emission ---------------------------------------------------------------------------

void PUParticleSystem3D::emitParticles(float elapsedTime) {
    // Listeners hear of each emission and may change the emitters.
    for (ptrdiff_t i = 0; i < emitters_.size(); ++i) {
        const RefPtr<PUEmitter> emitter = emitters_.at(i);
        // Marked emitters emit only through the particles that carry them, which processParticle()
        // handles.
        if (emitter->isMarkedForEmission())
            continue;
        const unsigned int requested = emitter->calculateRequestedParticles(elapsedTime);
        executeEmitParticles(emitter, requested, elapsedTime);
    }
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int requested) {
    // With an elapsed time of zero all the particles start at the same time point, with no
    // spreading along their direction. A stopped system still emits nothing.
    if (enabled_)
        executeEmitParticles(emitter, requested, 0.0f);
}

void PUParticleSystem3D::executeEmitParticles(PUEmitter* emitter, unsigned int requested, float elapsedTime) {
    if (state_ == State::STOP || !emitter)
        return;
    switch (emitter->getEmitsType()) {
        case PUParticle3D::PT_VISUAL:
            emitFromPool(emitter, particlePool_, requested, elapsedTime);
            break;
        case PUParticle3D::PT_TECHNIQUE:
            // Indexing adds an empty pool for a name not met before. Inserting into a std::map
            // leaves references and iterators valid, which matters because a carried emitter can
            // get here while updator() is walking these maps.
            emitFromPool(emitter, emittedSystemParticlePool_[emitter->getEmitsName()], requested,
                         elapsedTime);
            break;
        case PUParticle3D::PT_EMITTER:
            emitFromPool(emitter, emittedEmitterParticlePool_[emitter->getEmitsName()], requested,
                         elapsedTime);
            break;
        default:
            break;
    }
}

void PUParticleSystem3D::emitFromPool(PUEmitter* emitter, ParticlePool& pool, unsigned int requested,
                                      float elapsedTime) {
    // Also keeps the division for timeInc below from dividing by zero.
    if (requested == 0)
        return;
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    float timePoint = 0.0f;
    // Spreads the births over the frame. For 4 particles in 0.1 s the time points are 0, 0.025,
    // 0.05 and 0.075 s, and each particle is moved along its direction by that much, which avoids
    // clumps at low frame rates.
    const float timeInc = elapsedTime / static_cast<float>(requested);
    for (unsigned int i = 0; i < requested; ++i) {
        PUParticle3D* particle = asPU(pool.acquire());
        // The pool has run dry: the rest of the request is dropped, not carried over to the next
        // frame.
        if (!particle)
            return;
        // Pool particles are reused, so what the previous life left behind is reset before any
        // initialiser sees it.
        particle->timeFraction = 0.0f;
        particle->eventFlags = PUParticle3D::PEF_EMITTED;
        particle->freezed = false;
        for (PUBehaviour* behaviour : particle->behaviours)
            behaviour->initParticleForEmission(particle);
        emitter->initParticleForEmission(particle);
        // Turns both directions by the system's orientation. This must follow the emitter's
        // initialisation, which would otherwise overwrite the result, and precede the affectors,
        // which thus see the turned values.
        rotation.transformVector(&particle->direction);
        rotation.transformVector(&particle->emissionDirection);
        for (Particle3DAffector* affector : affectors_)
            if (affector->isEnabled())
                asPU(affector)->initParticleForEmission(particle);
        eachListener(listeners_, [&](PUListener* listener) { listener->particleEmitted(this, particle); });
        // Applied last, so changes that affectors or listeners make to the direction count in this
        // first advance.
        const float factor = particleSystemScaleVelocity_ * timePoint;
        particle->position += Vec3(particle->direction.x * scale.x, particle->direction.y * scale.y,
                                   particle->direction.z * scale.z) *
                              factor;
        timePoint += timeInc;
    }
}

// --- Drawing and counting ---------------------------------------------------------------

void PUParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!enabled_ || getAliveParticleCount() <= 0)
        return;
    if (render_)
        render_->render(renderer, transform, this);
    // Systems carried by particles are drawn from here, with the same transform and flags as this
    // one.
    for (auto& [name, pool] : emittedSystemParticlePool_)
        for (Particle3D* particle : pool.getActiveParticleList())
            carriedSystem(asPU(particle))->draw(renderer, transform, flags);
}

// Counts carriers as well as what they carry: 10 visual particles, 2 emitter particles and 1
// technique particle whose system has 5 alive give 18. update() relies on this to keep a stopped
// system running until the carried systems are empty too.
int PUParticleSystem3D::getAliveParticleCount() const {
    size_t count = particlePool_.getActiveDataSize();
    for (const auto& [name, pool] : emittedEmitterParticlePool_)
        count += pool.getActiveDataSize();
    for (const auto& [name, pool] : emittedSystemParticlePool_) {
        count += pool.getActiveDataSize();
        for (Particle3D* particle : pool.getActiveParticleList())
            count += static_cast<size_t>(carriedSystem(asPU(particle))->getAliveParticleCount());
    }
    return static_cast<int>(count);
}

}  // namespace engine
