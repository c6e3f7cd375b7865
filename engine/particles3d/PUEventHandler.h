// PUEventHandler: the action an observer takes when its condition holds (expire, freeze or
// scale the particle, place new particles, run an affector, switch a component, stop the
// effect). The observer retains its handlers; a handler's link back to it is not owned. The
// concrete handlers are in PUEventHandlers.h.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"

namespace engine {

struct PUParticle3D;
class PUObserver;
class PUParticleSystem3D;

class PUEventHandler : public Ref {
  public:
    ~PUEventHandler() override = default;

    virtual void notifyRescaled(const Vec3& scale) { eventHandlerScale_ = scale; }
    // The observer's technique stopped.
    virtual void notifyStop() {}
    // particle is null for the observers that fire once per pass.
    virtual void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(PUEventHandler* eventHandler);

    PUObserver* getPUObserver() const { return observer_; }
    void setPUObserver(PUObserver* observer) { observer_ = observer; }
    const std::string& getEventHandlerType() const { return eventHandlerType_; }
    void setEventHandlerType(const std::string& type) { eventHandlerType_ = type; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const Vec3& getEventHandlerScale() const { return eventHandlerScale_; }

  protected:
    PUEventHandler() = default;

    PUObserver* observer_ = nullptr;  // not retained
    std::string eventHandlerType_;
    std::string name_;
    Vec3 eventHandlerScale_{1.0f, 1.0f, 1.0f};
};

}  // namespace engine
