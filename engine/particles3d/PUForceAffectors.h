// The force affectors of a particle-effect system: a constant (linear) force, the same force
// modulated by a sine wave, gravity toward the affector, a jet along each particle's own
// direction and a vortex turning particles about an axis through the affector. Directions
// are velocities in units per second; dt is the frame step in seconds.
#pragma once

#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUDynamicAttribute.h"

namespace engine {

class PUBaseForceAffector : public PUAffector {
  public:
    enum class ForceApplication { FA_AVERAGE = 0, FA_ADD = 1 };

    const Vec3& getForceVector() const { return forceVector_; }
    void setForceVector(const Vec3& forceVector) { forceVector_ = forceVector; }
    ForceApplication getForceApplication() const { return forceApplication_; }
    void setForceApplication(ForceApplication application) { forceApplication_ = application; }
    void copyAttributesTo(PUAffector* affector) override;

  protected:
    PUBaseForceAffector() = default;

    Vec3 forceVector_;
    Vec3 scaledVector_;
    ForceApplication forceApplication_ = ForceApplication::FA_ADD;
};

class PULinearForceAffector : public PUBaseForceAffector {
  public:
    static PULinearForceAffector* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;

  private:
    PULinearForceAffector() = default;
};

class PUSineForceAffector : public PUBaseForceAffector {
  public:
    static PUSineForceAffector* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    float getFrequencyMin() const { return frequencyMin_; }
    void setFrequencyMin(float frequencyMin);
    float getFrequencyMax() const { return frequencyMax_; }
    void setFrequencyMax(float frequencyMax);
    float getFrequency() const { return frequency_; }
    float getAngle() const { return angle_; }

  private:
    PUSineForceAffector() = default;
    // Starts above 2π so the first frame resets it to 0 (and draws a frequency).
    float angle_ = 361.0f;
    float frequencyMin_ = 1.0f;
    float frequencyMax_ = 1.0f;
    float frequency_ = 1.0f;  // radians per second
};

class PUGravityAffector : public PUAffector {
  public:
    static PUGravityAffector* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    float getGravity() const { return gravity_; }
    void setGravity(float gravity) { gravity_ = gravity; }

  private:
    PUGravityAffector() = default;
    float gravity_ = 1.0f;
};

class PUJetAffector : public PUAffector {
  public:
    static PUJetAffector* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    PUDynamicAttribute* getDynAcceleration() const { return acceleration_.get(); }
    // Takes ownership; the previous attribute is deleted.
    void setDynAcceleration(std::unique_ptr<PUDynamicAttribute> acceleration) {
        acceleration_ = std::move(acceleration);
    }

  private:
    PUJetAffector();
    float scaled_ = 0.0f;
    std::unique_ptr<PUDynamicAttribute> acceleration_;
};

class PUVortexAffector : public PUAffector {
  public:
    static PUVortexAffector* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    const Vec3& getRotationVector() const { return rotationVector_; }
    void setRotationVector(const Vec3& axis) { rotationVector_ = axis; }
    PUDynamicAttribute* getRotationSpeed() const { return rotationSpeed_.get(); }
    // Takes ownership (radians per second); the previous attribute is deleted.
    void setRotationSpeed(std::unique_ptr<PUDynamicAttribute> speed) { rotationSpeed_ = std::move(speed); }

  private:
    PUVortexAffector();
    Vec3 rotationVector_;
    Quaternion rotation_;
    std::unique_ptr<PUDynamicAttribute> rotationSpeed_;
};

// Registers the affector types of this module with the affector manager.
class PUAffectorManager;
void registerPUForceAffectors(PUAffectorManager& manager);

}  // namespace engine
