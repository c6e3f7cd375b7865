// PUBehaviour: per-particle logic. A technique keeps behaviour templates; every particle of
// its pools holds its own retained clone of each and drives it when it updates, is emitted
// and expires. PUSlaveBehaviour makes a particle follow the master particle a slave emitter
// gave it; it holds the master weakly, since the master's technique may be destroyed first.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"

namespace engine {

struct PUParticle3D;
class PUParticleSystem3D;

class PUBehaviour : public Ref {
  public:
    static PUBehaviour* create();
    ~PUBehaviour() override = default;

    virtual void notifyRescaled(const Vec3& scale) { behaviourScale_ = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateBehaviour(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initParticleForEmission(PUParticle3D* /*particle*/) {}
    virtual void initParticleForExpiration(PUParticle3D* /*particle*/, float /*timeElapsed*/) {}
    // A new autoreleased behaviour of the same class with these settings.
    virtual PUBehaviour* clone();
    virtual void copyAttributesTo(PUBehaviour* behaviour);

    PUParticleSystem3D* getParticleSystem() const { return particleSystem_; }
    void setParticleSystem(PUParticleSystem3D* system) { particleSystem_ = system; }
    const std::string& getBehaviourType() const { return behaviourType_; }
    void setBehaviourType(const std::string& type) { behaviourType_ = type; }
    const Vec3& getBehaviourScale() const { return behaviourScale_; }

  protected:
    PUBehaviour() = default;

    PUParticleSystem3D* particleSystem_ = nullptr;  // the owner; not retained
    std::string behaviourType_;
    Vec3 behaviourScale_{1.0f, 1.0f, 1.0f};
};

class PUSlaveBehaviour : public PUBehaviour {
  public:
    static PUSlaveBehaviour* create();

    // Follows the master's position and direction while the master is alive.
    void updateBehaviour(PUParticle3D* particle, float deltaTime) override;
    PUBehaviour* clone() override;

    // The master while it exists, or null.
    PUParticle3D* getMasterParticle() const { return masterParticle_.lock().get(); }
    void setMasterParticle(PUParticle3D* master);

  private:
    PUSlaveBehaviour() = default;
    std::weak_ptr<PUParticle3D> masterParticle_;  // expires with the master
};

}  // namespace engine
