#include "engine/particles3d/PUObserver.h"

#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

void PUObserver::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabledAtStartSet_) {
        enabledAtStart_ = enabled;
        enabledAtStartSet_ = true;
    }
}

void PUObserver::notifyStart() {
    eventHandlersExecuted_ = false;
    observeArmed_ = true;
    setEnabled(enabledAtStart_);
}

void PUObserver::preUpdateObserver(float deltaTime) {
    if (!enabled_ || !observeIntervalSet_)
        return;
    observeIntervalRemainder_ -= deltaTime;
    if (observeIntervalRemainder_ < 0.0f) {
        observeIntervalRemainder_ += observeInterval_;
        observeArmed_ = true;
    } else {
        observeArmed_ = false;
    }
}

void PUObserver::updateObserver(PUParticle3D* particle, float deltaTime, bool firstParticle) {
    if (!enabled_)
        return;
    if (firstParticle)
        firstParticleUpdate(particle, deltaTime);
    if (!particleTypeToObserveSet_ || (particle && particle->particleType == particleTypeToObserve_))
        handleObserve(particle, deltaTime);
}

void PUObserver::handleObserve(PUParticle3D* particle, float deltaTime) {
    if (enabled_ && observeArmed_ && (!observeUntilEvent_ || !eventHandlersExecuted_)) {
        if (observe(particle, deltaTime))
            handleEvent(particle, deltaTime);
    }
}

void PUObserver::copyAttributesTo(PUObserver* observer) {
    if (!observer || observer == this)
        return;
    observer->name_ = name_;
    observer->observerType_ = observerType_;
    observer->particleTypeToObserve_ = particleTypeToObserve_;
    observer->particleTypeToObserveSet_ = particleTypeToObserveSet_;
    observer->particleSystem_ = particleSystem_;
    observer->observerScale_ = observerScale_;
    observer->observeInterval_ = observeInterval_;
    observer->observeIntervalRemainder_ = observeIntervalRemainder_;
    observer->observeIntervalSet_ = observeIntervalSet_;
    observer->observeUntilEvent_ = observeUntilEvent_;
    observer->eventHandlersExecuted_ = eventHandlersExecuted_;
    observer->enabled_ = enabled_;
    observer->enabledAtStart_ = enabledAtStart_;
    observer->enabledAtStartSet_ = enabledAtStartSet_;
}

}  // namespace engine
