/*
 * Decides when a particle is tested for a condition and runs the attached handlers when the test
 * succeeds. A pass arms or disarms the interval gate, then each particle goes through the type
 * filter and the remaining gates before observe() is asked, and a hit leads to handleEvent().
 * Starting again reopens the gates and restores the initial enabled state. The handler list holds
 * one reference per entry, taken on adding and given back on destruction.
 */
#include "engine/particles3d/PUObserver.h"

#include "engine/core/RefPtr.h"

#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUEventHandler.h"
#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

PUObserver::~PUObserver() {
    for (PUEventHandler* handler : eventHandlers_)
        handler->release();
    eventHandlers_.clear();
}

void PUObserver::notifyRescaled(const Vec3& scale) {
    // Kept as well as passed on, because handlers added later receive their scale from it.
    observerScale_ = scale;
    for (PUEventHandler* handler : eventHandlers_)
        handler->notifyRescaled(scale);
}

void PUObserver::notifyStop() {
    for (PUEventHandler* handler : eventHandlers_)
        handler->notifyStop();
}

void PUObserver::addEventHandler(PUEventHandler* eventHandler) {
    if (!eventHandler)
        return;
    // One reference per entry: a handler added twice runs twice and is released twice.
    eventHandler->retain();
    eventHandlers_.push_back(eventHandler);
    eventHandler->setPUObserver(this);
    eventHandler->notifyRescaled(observerScale_);
}

void PUObserver::handleEvent(PUParticle3D* particle, float deltaTime) {
    if (eventHandlers_.empty())
        return;
    // A handler may remove this observer from its system (its last owner) or stop the system:
    // kept alive for the walk, handlers by index and retained for their call.
    const RefPtr<PUObserver> hold(this);
    // The size is read again on each round, so a handler appended during the walk still runs in
    // it.
    for (size_t i = 0; i < eventHandlers_.size(); ++i) {
        const RefPtr<PUEventHandler> handler = eventHandlers_[i];
        handler->handle(particleSystem_, particle, deltaTime);
    }
    eventHandlersExecuted_ = true;
}

void PUObserver::setEnabled(bool enabled) {
    enabled_ = enabled;
    // The first call also fixes the state that each start restores. If it was false and a handler
    // later enables the observer, the next start disables it again.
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
    // With an interval of 0.5 and frames of 0.2 the remainder goes from 0 to -0.2 and becomes 0.3,
    // which arms this pass. The next leaves 0.1 and disarms, and the third reaches -0.1 and arms
    // again.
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
    // Comes before the type filter, so the hook sees the first particle even if its type is not
    // observed.
    if (firstParticle)
        firstParticleUpdate(particle, deltaTime);
    // A null particle gets through only when no type has been set.
    if (!particleTypeToObserveSet_ || (particle && particle->particleType == particleTypeToObserve_))
        handleObserve(particle, deltaTime);
}

void PUObserver::handleObserve(PUParticle3D* particle, float deltaTime) {
    // Enabled is tested again because firstParticleUpdate() may have changed it. With
    // observeUntilEvent_ set, executed handlers end the observing until notifyStart() clears their
    // flag.
    if (enabled_ && observeArmed_ && (!observeUntilEvent_ || !eventHandlersExecuted_)) {
        if (observe(particle, deltaTime))
            handleEvent(particle, deltaTime);
    }
}

void PUObserver::copyAttributesTo(PUObserver* observer) {
    // Copying onto itself would append to the handler list while the loop below iterates over it.
    if (!observer || observer == this)
        return;
    observer->name_ = name_;
    observer->observerType_ = observerType_;
    observer->particleTypeToObserve_ = particleTypeToObserve_;
    observer->particleTypeToObserveSet_ = particleTypeToObserveSet_;
    observer->particleSystem_ = particleSystem_;
    // Has to be set before the handlers are added, since addEventHandler() passes this scale to
    // them.
    observer->observerScale_ = observerScale_;
    observer->observeInterval_ = observeInterval_;
    observer->observeIntervalRemainder_ = observeIntervalRemainder_;
    observer->observeIntervalSet_ = observeIntervalSet_;
    observer->observeUntilEvent_ = observeUntilEvent_;
    observer->eventHandlersExecuted_ = eventHandlersExecuted_;
    observer->enabled_ = enabled_;
    observer->enabledAtStart_ = enabledAtStart_;
    observer->enabledAtStartSet_ = enabledAtStartSet_;
    for (PUEventHandler* handler : eventHandlers_) {
        // Each handler is created anew by its type because it refers to a single observer and
        // cannot be shared. The copies are appended to those the target already has.
        PUEventHandler* copy =
            PUEventHandlerManager::Instance()->createEventHandler(handler->getEventHandlerType());
        if (!copy)
            continue;
        // Settings are copied before adding, so the new observer and scale are applied last and
        // are not overwritten by the source handler's values.
        handler->copyAttributesTo(copy);
        observer->addEventHandler(copy);
    }
}

}  // namespace engine
