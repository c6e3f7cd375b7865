// PUAffector: the base of every affector of a particle-effect system (forces, colliders,
// motion, appearance), with its position in the system's space, an age-dependent strength
// and a list of emitters whose particles it leaves alone; and PUListener, through which
// components hear of every emission and expiry. The system retains its affectors and keeps
// its listeners without retaining them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Vec3.h"
#include "engine/particles3d/ParticleSystem3D.h"

namespace engine {

struct PUParticle3D;
class PUParticleSystem3D;

class PUListener {
  public:
    virtual ~PUListener() = default;
    virtual void particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) = 0;
    virtual void particleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) = 0;
    // The system this listener is registered with is being destroyed; it must not be used
    // afterwards.
    virtual void listenedSystemDestroyed(PUParticleSystem3D* /*particleSystem*/) {}
};

class PUAffector : public Particle3DAffector {
  public:
    enum class AffectSpecialisation { AFSP_DEFAULT = 0, AFSP_TTL_INCREASE = 1, AFSP_TTL_DECREASE = 2 };

    ~PUAffector() override;

    virtual void notifyStart() {}
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    virtual void notifyRescaled(const Vec3& scale) { affectorScale_ = scale; }
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void preUpdateAffector(float /*deltaTime*/) {}
    virtual void updatePUAffector(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void postUpdateAffector(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initParticleForEmission(PUParticle3D* /*particle*/) {}
    virtual void copyAttributesTo(PUAffector* affector);

    // The per-particle entry of the update pass: the first-particle hook, the exclusion test,
    // then updatePUAffector.
    void process(PUParticle3D* particle, float delta, bool firstParticle);
    const Vec3& getDerivedPosition();
    float calculateAffectSpecialisationFactor(const PUParticle3D* particle) const;
    void addEmitterToExclude(const std::string& emitterName);
    void removeEmitterToExclude(const std::string& emitterName);
    const std::vector<std::string>& getExcludedEmitters() const { return excludedEmitters_; }

    PUParticleSystem3D* getPUSystem() const;
    const Vec3& getPosition() const { return position_; }
    void setPosition(const Vec3& position) { position_ = position; }
    const Vec3& getAffectorScale() const { return affectorScale_; }
    void setAffectorScale(const Vec3& scale) { affectorScale_ = scale; }
    AffectSpecialisation getAffectSpecialisation() const { return affectSpecialisation_; }
    void setAffectSpecialisation(AffectSpecialisation value) { affectSpecialisation_ = value; }
    const std::string& getAffectorType() const { return affectorType_; }
    void setAffectorType(const std::string& type) { affectorType_ = type; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    float getMass() const { return mass_; }
    void setMass(float mass) { mass_ = mass; }

  protected:
    PUAffector() = default;

    Vec3 position_;
    Vec3 affectorScale_{1.0f, 1.0f, 1.0f};
    Vec3 derivedPosition_;
    AffectSpecialisation affectSpecialisation_ = AffectSpecialisation::AFSP_DEFAULT;
    std::string affectorType_;
    std::vector<std::string> excludedEmitters_;
    std::string name_;
    float mass_ = 1.0f;
};

}  // namespace engine
