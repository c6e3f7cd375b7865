// PUObserver: the base of the observers of a particle-effect system, which watch its
// particles for a condition once per pass. The system drives every enabled observer in three
// steps (before the particles, for each particle, after them) and tells it of starts, stops
// and rescaling. This base carries the settings the system and its copies rely on and the
// interval gate and runs the event handlers it retains; the concrete observer types are in
// PUObservers.h.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"

namespace engine {

struct PUParticle3D;
class PUParticleSystem3D;
class PUEventHandler;

class PUObserver : public Ref {
  public:
    // Releases the handlers in list order.
    ~PUObserver() override;

    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    virtual void notifyStart();
    // Passes the stop on to the handlers.
    virtual void notifyStop();
    // Also passes the scale to every handler.
    virtual void notifyRescaled(const Vec3& scale);
    // The interval gate: with an interval set, observing passes come once per interval.
    virtual void preUpdateObserver(float deltaTime);
    virtual void updateObserver(PUParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdateObserver(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual bool observe(PUParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(PUObserver* observer);
    virtual void handleObserve(PUParticle3D* particle, float deltaTime);
    // Runs the handlers in list order (particle may be null); marks them executed unless the
    // list is empty.
    virtual void handleEvent(PUParticle3D* particle, float deltaTime);

    // Retains the handler, appends it and gives it this observer and its scale.
    void addEventHandler(PUEventHandler* eventHandler);
    const std::vector<PUEventHandler*>& getEventHandlers() const { return eventHandlers_; }
    bool getEventHandlersExecuted() const { return eventHandlersExecuted_; }
    bool isObserveArmed() const { return observeArmed_; }

    PUParticleSystem3D* getParticleSystem() const { return particleSystem_; }
    void setParticleSystem(PUParticleSystem3D* system) { particleSystem_ = system; }
    const std::string& getObserverType() const { return observerType_; }
    void setObserverType(const std::string& type) { observerType_ = type; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    void setObserveInterval(float interval) {
        observeInterval_ = interval;
        observeIntervalSet_ = true;
    }
    float getObserveInterval() const { return observeInterval_; }
    bool isObserveIntervalSet() const { return observeIntervalSet_; }
    void setObserveUntilEvent(bool untilEvent) { observeUntilEvent_ = untilEvent; }
    bool isObserveUntilEvent() const { return observeUntilEvent_; }
    void setParticleTypeToObserve(int type) {
        particleTypeToObserve_ = type;
        particleTypeToObserveSet_ = true;
    }
    int getParticleTypeToObserve() const { return particleTypeToObserve_; }
    bool isParticleTypeToObserveSet() const { return particleTypeToObserveSet_; }
    const Vec3& getObserverScale() const { return observerScale_; }

  protected:
    PUObserver() = default;

    PUParticleSystem3D* particleSystem_ = nullptr;  // the owner; not retained
    std::string observerType_;
    std::string name_;
    bool enabled_ = true;
    bool enabledAtStart_ = true;
    bool enabledAtStartSet_ = false;
    bool observeArmed_ = true;
    bool observeUntilEvent_ = false;
    bool eventHandlersExecuted_ = false;
    Vec3 observerScale_{1.0f, 1.0f, 1.0f};
    int particleTypeToObserve_ = 0;
    bool particleTypeToObserveSet_ = false;
    float observeInterval_ = 0.05f;
    float observeIntervalRemainder_ = 0.0f;
    bool observeIntervalSet_ = false;
    std::vector<PUEventHandler*> eventHandlers_;  // retained
};

}  // namespace engine
