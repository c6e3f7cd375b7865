/*
 * Carries out the actions an observer triggers and resolves the component names they refer to. The
 * affector and enable handlers keep just a name and search again at each event, while the
 * placement handler remembers the emitter it found and listens to the system that holds it. Its
 * handle asks that system for new particles, and particleEmitted copies the chosen state from the
 * observed particle into them while that request runs. The create functions return autoreleased
 * handlers, and registerPUEventHandlers enters them in a manager by type name.
 */
#include "engine/particles3d/PUEventHandlers.h"

#include <new>

#include "engine/core/Vector.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

namespace {

// Shared ending of the create functions. Being a template, it hands back the concrete handler
// type, so callers need no cast.
template <typename T>
T* finishCreatedHandler(T* handler, const char* type) {
    // new (std::nothrow) reports a failed allocation as null instead of throwing, so null must be
    // caught before the first member call and passed on to the caller.
    if (!handler)
        return nullptr;
    handler->setEventHandlerType(type);
    // Gives the creation reference to the autorelease pool. A caller that wants to keep the
    // handler has to retain it before the pool is drained.
    handler->autorelease();
    return handler;
}

// The component named in the system itself, else in the techniques under its parent (the
// children are copied, so a lookup cannot be disturbed by the tree changing). foundIn, when
// given, receives the technique the component was found in.
template <typename T, typename Lookup>
T* componentSearch(PUParticleSystem3D* system, Lookup lookup, PUParticleSystem3D** foundIn = nullptr) {
    if (!system)
        return nullptr;
    // The system's own component wins over one of the same name in a sibling technique.
    if (T* component = lookup(system)) {
        if (foundIn)
            *foundIn = system;
        return component;
    }
    PUParticleSystem3D* parent = system->getParentParticleSystem();
    if (!parent)
        return nullptr;
    const Vector<Node*> children = parent->getChildren();
    for (Node* child : children) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (!technique)
            continue;
        // The first match in child order wins. When the starting system is itself among the
        // children it is simply asked a second time.
        if (T* component = lookup(technique)) {
            if (foundIn)
                *foundIn = technique;
            return component;
        }
    }
    return nullptr;
}

}  // namespace

void PUEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    if (!eventHandler)
        return;
    eventHandler->eventHandlerType_ = eventHandlerType_;
    eventHandler->name_ = name_;
    // The copy points at the same observer as the source, without retaining it. When the copy goes
    // to another observer, setPUObserver has to be called afterwards.
    eventHandler->observer_ = observer_;
    eventHandler->eventHandlerScale_ = eventHandlerScale_;
}

// --- Do affector --------------------------------------------------------------------------

PUDoAffectorEventHandler* PUDoAffectorEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoAffectorEventHandler(), "DoAffector");
}

void PUDoAffectorEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle,
                                      float deltaTime) {
    // Affectors work on particles: fired once per pass without one, there is nothing to do.
    if (!particle)
        return;
    // Looked up by name at every event rather than cached, so an affector that was removed or
    // replaced since the last event leaves no stale pointer here.
    PUAffector* affector = componentSearch<PUAffector>(
        particleSystem, [this](PUParticleSystem3D* system) { return system->getAffector(affectorName_); });
    if (!affector)
        return;
    // With prePost_ the affector goes through a whole cycle for this one particle, so three
    // particles handled in a pass mean three pre and three post steps. Without it, the affector
    // works from whatever state it already holds.
    if (prePost_) {
        affector->preUpdateAffector(deltaTime);
        affector->updatePUAffector(particle, deltaTime);
        affector->postUpdateAffector(deltaTime);
    } else {
        affector->updatePUAffector(particle, deltaTime);
    }
}

void PUDoAffectorEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    // A null target or one of another handler type fails the cast. The base settings are then
    // copied if there is a target, and these two are skipped.
    if (auto* handler = dynamic_cast<PUDoAffectorEventHandler*>(eventHandler)) {
        handler->affectorName_ = affectorName_;
        handler->prePost_ = prePost_;
    }
}

// --- Do enable component ------------------------------------------------------------------

PUDoEnableComponentEventHandler* PUDoEnableComponentEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoEnableComponentEventHandler(), "DoEnableComponent");
}

// Does not need the particle, so it also works for observers that fire once per pass and hand over
// null.
void PUDoEnableComponentEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* /*particle*/,
                                             float /*deltaTime*/) {
    if (!particleSystem)
        return;
    switch (componentType_) {
        case CT_TECHNIQUE: {
            // Techniques are siblings under the parent, so a system with no parent has none to
            // switch. The calling system can be among the children, which lets an effect switch
            // off its own technique.
            PUParticleSystem3D* parent = particleSystem->getParentParticleSystem();
            if (!parent)
                return;
            const Vector<Node*> children = parent->getChildren();
            for (Node* child : children) {
                auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
                if (technique && technique->getName() == componentName_) {
                    // Stops at the first technique with the name; later ones with the same name
                    // keep their state.
                    technique->setEnabled(componentEnabled_);
                    return;
                }
            }
            return;
        }
        case CT_EMITTER:
            if (PUEmitter* emitter = componentSearch<PUEmitter>(
                    particleSystem, [this](PUParticleSystem3D* s) { return s->getEmitter(componentName_); }))
                emitter->setEnabled(componentEnabled_);
            return;
        case CT_AFFECTOR:
            if (PUAffector* affector = componentSearch<PUAffector>(
                    particleSystem, [this](PUParticleSystem3D* s) { return s->getAffector(componentName_); }))
                affector->setEnabled(componentEnabled_);
            return;
        case CT_OBSERVER:
            // The name can be that of the observer running this handler, which then switches
            // itself off.
            if (PUObserver* observer = componentSearch<PUObserver>(
                    particleSystem, [this](PUParticleSystem3D* s) { return s->getObserver(componentName_); }))
                observer->setEnabled(componentEnabled_);
            return;
        // componentType_ is a plain int, so a value outside the enum can reach this point; the
        // event then has no effect.
        default:
            return;
    }
}

void PUDoEnableComponentEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    if (auto* handler = dynamic_cast<PUDoEnableComponentEventHandler*>(eventHandler)) {
        handler->componentName_ = componentName_;
        handler->componentType_ = componentType_;
        handler->componentEnabled_ = componentEnabled_;
    }
}

// --- Do expire, do freeze, do stop system -------------------------------------------------

PUDoExpireEventHandler* PUDoExpireEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoExpireEventHandler(), "DoExpire");
}

void PUDoExpireEventHandler::handle(PUParticleSystem3D*, PUParticle3D* particle, float) {
    // Only ends the remaining life. Nothing is removed or freed here, so the particle can still be
    // used after this call.
    if (particle)
        particle->timeToLive = 0.0f;
}

PUDoFreezeEventHandler* PUDoFreezeEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoFreezeEventHandler(), "DoFreeze");
}

void PUDoFreezeEventHandler::handle(PUParticleSystem3D*, PUParticle3D* particle, float) {
    if (particle)
        particle->freezed = true;
}

PUDoStopSystemEventHandler* PUDoStopSystemEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoStopSystemEventHandler(), "DoStopSystem");
}

void PUDoStopSystemEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D*, float) {
    // Stopping goes through the parent so that the whole effect ends, not just this technique. A
    // system without a parent is left running.
    if (PUParticleSystem3D* parent = particleSystem ? particleSystem->getParentParticleSystem() : nullptr)
        parent->stopParticleSystem();
}

// --- Do scale -----------------------------------------------------------------------------

PUDoScaleEventHandler* PUDoScaleEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoScaleEventHandler(), "DoScale");
}

void PUDoScaleEventHandler::handle(PUParticleSystem3D*, PUParticle3D* particle, float deltaTime) {
    if (!particle)
        return;
    if (scaleType_ == ST_TIME_TO_LIVE) {
        // Takes away a share of what is left, not of the full life. With a fraction of 0.2 and a
        // step of 0.5 s the share is 0.1, so 10 s left becomes 9, and the next such step gives
        // 8.1. A negative fraction lengthens the life.
        particle->timeToLive -= (scaleFraction_ * deltaTime) * particle->timeToLive;
    } else if (scaleType_ == ST_VELOCITY) {
        const float s = scaleFraction_ * deltaTime;
        // Here a positive fraction adds: with 0.2 and 0.5 s, a direction of length 100 grows to
        // 110 and keeps its heading. The effect compounds over repeated events.
        particle->direction += particle->direction * s;
    }
}

void PUDoScaleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    if (auto* handler = dynamic_cast<PUDoScaleEventHandler*>(eventHandler)) {
        handler->scaleFraction_ = scaleFraction_;
        handler->scaleType_ = scaleType_;
    }
}

// --- Do placement particle ----------------------------------------------------------------

PUDoPlacementParticleEventHandler* PUDoPlacementParticleEventHandler::create() {
    return finishCreatedHandler(new (std::nothrow) PUDoPlacementParticleEventHandler(),
                                "DoPlacementParticle");
}

// The system holds a plain pointer to this listener, so it must be taken out before the object
// goes, or the next emission would call into freed memory.
PUDoPlacementParticleEventHandler::~PUDoPlacementParticleEventHandler() {
    stopListening();
}

// Can be called repeatedly: system_ is cleared after the removal, so the destructor running after
// notifyStop finds nothing left to remove.
void PUDoPlacementParticleEventHandler::stopListening() {
    if (system_)
        system_->removeListener(this);
    system_ = nullptr;
    emitter_ = nullptr;
    found_ = false;
}

void PUDoPlacementParticleEventHandler::notifyStop() {
    stopListening();
}

void PUDoPlacementParticleEventHandler::listenedSystemDestroyed(PUParticleSystem3D* particleSystem) {
    // Drops the pointers without calling removeListener, since the system is already being
    // destroyed. Any other system is ignored, so the current link stays intact.
    if (system_ == particleSystem) {
        system_ = nullptr;
        emitter_ = nullptr;
        found_ = false;
    }
}

void PUDoPlacementParticleEventHandler::handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle,
                                               float /*deltaTime*/) {
    if (!particle)
        return;
    // The search runs once and its result is kept until listening stops, so a new emitter name
    // takes effect only after that. A failed search leaves found_ false and is tried again at the
    // next event.
    if (!found_) {
        PUParticleSystem3D* foundIn = nullptr;
        PUEmitter* emitter = componentSearch<PUEmitter>(
            particleSystem, [this](PUParticleSystem3D* s) { return s->getEmitter(forceEmitterName_); },
            &foundIn);
        if (!emitter)
            return;
        system_ = foundIn;
        emitter_ = emitter;
        // Listens to the system that holds the emitter, which may be a sibling of the observer's
        // own, because that is where the new particles are emitted.
        system_->addListener(this);
        found_ = true;
    }
    // Has to be set before forceEmission, because particleEmitted reads it while the new particles
    // are made. It is cleared right after, so that later ordinary emissions are not dressed from a
    // particle that may be gone.
    baseParticle_ = particle;
    system_->forceEmission(emitter_, numberOfParticles_);
    baseParticle_ = nullptr;
}

void PUDoPlacementParticleEventHandler::particleEmitted(PUParticleSystem3D* /*particleSystem*/,
                                                        PUParticle3D* particle) {
    // The emitter may also emit on its own and the system may have other emitters. Only particles
    // of this emitter, made while handle is running, get past this check.
    if (!baseParticle_ || !particle || particle->parentEmitter != emitter_)
        return;
    const PUParticle3D& base = *baseParticle_;
    // Orientation, texture, colour and size are copied only between two visual particles;
    // position, direction, life and mass carry over for any particle type.
    const bool bothVisual =
        particle->particleType == PUParticle3D::PT_VISUAL && base.particleType == PUParticle3D::PT_VISUAL;
    if (inheritPosition_) {
        particle->position = base.position;
        particle->emissionPosition = base.position;
    }
    // The lengths and the velocity go along with the direction, so the new particle's emission
    // values still agree with one another.
    if (inheritDirection_) {
        particle->direction = base.direction;
        particle->emissionDirection = base.direction;
        particle->emissionDirectionLength = base.emissionDirectionLength;
        particle->emissionVelocity = base.emissionVelocity;
        particle->emissionScaledDirectionLength = base.emissionScaledDirectionLength;
    }
    if (inheritOrientation_ && bothVisual) {
        particle->orientation = base.orientation;
        particle->emissionOrientation = base.emissionOrientation;
    }
    // Remaining and total life are copied together, so the new particle joins partway: a base with
    // 1 s left of 4 gives a particle that also has 1 s left of 4.
    if (inheritTimeToLive_) {
        particle->timeToLive = base.timeToLive;
        particle->totalTimeToLive = base.totalTimeToLive;
        particle->timeFraction = base.timeFraction;
    }
    if (inheritMass_)
        particle->mass = base.mass;
    if (inheritTextureCoordinate_ && bothVisual) {
        particle->textureAnimationTimeStep = base.textureAnimationTimeStep;
        particle->textureAnimationTimeStepCount = base.textureAnimationTimeStepCount;
        particle->textureCoordsCurrent = base.textureCoordsCurrent;
        particle->textureAnimationDirectionUp = base.textureAnimationDirectionUp;
    }
    if (inheritColour_ && bothVisual) {
        particle->colour = base.colour;
        particle->emissionColour = base.emissionColour;
    }
    // setOwnDimensions takes all three sizes, so the particle's current values fill the other two.
    // Applied in turn, the steps add up: a 1x1x1 particle inheriting width and depth from a 2x3x4
    // base becomes 2x1x1, then 2x1x4.
    if (inheritParticleWidth_ && bothVisual)
        particle->setOwnDimensions(base.width, particle->height, particle->depth);
    if (inheritParticleHeight_ && bothVisual)
        particle->setOwnDimensions(particle->width, base.height, particle->depth);
    if (inheritParticleDepth_ && bothVisual)
        particle->setOwnDimensions(particle->width, particle->height, base.depth);
}

void PUDoPlacementParticleEventHandler::particleExpired(PUParticleSystem3D*, PUParticle3D*) {}

void PUDoPlacementParticleEventHandler::copyAttributesTo(PUEventHandler* eventHandler) {
    PUEventHandler::copyAttributesTo(eventHandler);
    auto* handler = dynamic_cast<PUDoPlacementParticleEventHandler*>(eventHandler);
    if (!handler || handler == this)
        return;
    // Only settings are copied. The found system and emitter stay behind, because the copy is not
    // registered as a listener there; it runs its own search at its first event.
    handler->forceEmitterName_ = forceEmitterName_;
    handler->numberOfParticles_ = numberOfParticles_;
    handler->inheritPosition_ = inheritPosition_;
    handler->inheritDirection_ = inheritDirection_;
    handler->inheritOrientation_ = inheritOrientation_;
    handler->inheritTimeToLive_ = inheritTimeToLive_;
    handler->inheritMass_ = inheritMass_;
    handler->inheritTextureCoordinate_ = inheritTextureCoordinate_;
    handler->inheritColour_ = inheritColour_;
    handler->inheritParticleWidth_ = inheritParticleWidth_;
    handler->inheritParticleHeight_ = inheritParticleHeight_;
    handler->inheritParticleDepth_ = inheritParticleDepth_;
}

// Each name equals the type string the matching create function sets, so a handler reports the
// same type it was requested by. Keep the two in step when adding one.
void registerPUEventHandlers(PUEventHandlerManager& manager) {
    // The cast gives the lambda the base pointer as its return type, so every creator has the same
    // signature whatever handler it makes.
    manager.registerType("DoAffector",
                         [] { return static_cast<PUEventHandler*>(PUDoAffectorEventHandler::create()); });
    manager.registerType("DoEnableComponent", [] {
        return static_cast<PUEventHandler*>(PUDoEnableComponentEventHandler::create());
    });
    manager.registerType("DoExpire",
                         [] { return static_cast<PUEventHandler*>(PUDoExpireEventHandler::create()); });
    manager.registerType("DoFreeze",
                         [] { return static_cast<PUEventHandler*>(PUDoFreezeEventHandler::create()); });
    manager.registerType("DoPlacementParticle", [] {
        return static_cast<PUEventHandler*>(PUDoPlacementParticleEventHandler::create());
    });
    manager.registerType("DoScale",
                         [] { return static_cast<PUEventHandler*>(PUDoScaleEventHandler::create()); });
    manager.registerType("DoStopSystem",
                         [] { return static_cast<PUEventHandler*>(PUDoStopSystemEventHandler::create()); });
}

}  // namespace engine
