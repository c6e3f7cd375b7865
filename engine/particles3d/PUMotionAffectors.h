// The motion affectors of a particle-effect system: the randomiser (jitter), the geometry
// rotator (spin about an axis), flock centering, align (orient each particle toward the one
// before it), the line affector (particles wander about the line from their emission point),
// and velocity matching and collision avoidance, which keep a radius but move nothing. Also
// the followers: along a path over each particle's life, and behind the previous particle.
#pragma once

#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUHermiteSpline.h"

namespace engine {

class PUAffectorManager;

// Holds the deviations and a time gate. The accumulator and update_ belong to the affector, not to
// a particle, so all particles of a walk are jittered in the same frames.
class PURandomiser : public PUAffector {
  public:
    static PURandomiser* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    float getMaxDeviationX() const { return maxDeviationX_; }
    void setMaxDeviationX(float value) { maxDeviationX_ = value; }
    float getMaxDeviationY() const { return maxDeviationY_; }
    void setMaxDeviationY(float value) { maxDeviationY_ = value; }
    float getMaxDeviationZ() const { return maxDeviationZ_; }
    void setMaxDeviationZ(float value) { maxDeviationZ_ = value; }
    float getTimeStep() const { return timeStep_; }
    // Also primes the accumulator, so the first frame with live particles updates.
    void setTimeStep(float timeStep) {
        timeStep_ = timeStep;
        timeSinceLastUpdate_ = timeStep;
    }
    bool isRandomDirection() const { return randomDirection_; }
    void setRandomDirection(bool randomDirection) { randomDirection_ = randomDirection; }

  private:
    PURandomiser() = default;
    float maxDeviationX_ = 0.0f;
    float maxDeviationY_ = 0.0f;
    float maxDeviationZ_ = 0.0f;
    // Compared with timeStep_ by a strict greater-than, so a primed accumulator needs a frame of
    // positive length to open the gate.
    float timeSinceLastUpdate_ = 0.0f;
    // With the default of 0, each frame of positive length with live particles updates.
    float timeStep_ = 0.0f;
    bool randomDirection_ = true;
    // Starts true, so particles reached before a pre-update has opened the gate are still
    // jittered.
    bool update_ = true;
};

// Spins particles about one axis set for all or about an axis drawn for each at emission, with the
// speed likewise shared or stored per particle. The per-particle values are written in
// initParticleForEmission, so the choices should be made before particles are emitted.
class PUGeometryRotator : public PUAffector {
  public:
    static PUGeometryRotator* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void initParticleForEmission(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    bool useOwnRotationSpeed() const { return useOwnRotationSpeed_; }
    void setUseOwnRotationSpeed(bool useOwn) { useOwnRotationSpeed_ = useOwn; }
    PUDynamicAttribute* getRotationSpeed() const { return rotationSpeed_.get(); }
    // Takes over ownership and destroys the previous attribute, so a pointer obtained earlier from
    // getRotationSpeed() must not be used afterwards.
    void setRotationSpeed(std::unique_ptr<PUDynamicAttribute> speed) { rotationSpeed_ = std::move(speed); }
    const Vec3& getRotationAxis() const { return rotationAxis_; }
    void setRotationAxis(const Vec3& axis) {
        rotationAxis_ = axis;
        // The flag, not the axis value, selects the shared axis. No setter clears it again, so
        // after this call particles no longer get random axes or starting orientations.
        rotationAxisSet_ = true;
    }

  private:
    PUGeometryRotator();
    // Working value of the latest update: the angle of one particle's turn, overwritten by the
    // next particle.
    float scaledRotationSpeed_ = 0.0f;
    bool useOwnRotationSpeed_ = false;
    std::unique_ptr<PUDynamicAttribute> rotationSpeed_;
    // Working value like the angle above, rebuilt for each particle; it carries nothing from one
    // call to the next.
    Quaternion q_;
    Vec3 rotationAxis_;
    bool rotationAxisSet_ = false;
};

// Keeps a radius; moves nothing.
class PUVelocityMatchingAffector : public PUAffector {
  public:
    static PUVelocityMatchingAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    float getRadius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }

  private:
    PUVelocityMatchingAffector() = default;
    float radius_ = 100.0f;
};

// Steers particles toward their common centre, which lags one walk behind because the sum is
// complete only after the last particle.
class PUFlockCenteringAffector : public PUAffector {
  public:
    static PUFlockCenteringAffector* create();
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

  private:
    PUFlockCenteringAffector() = default;
    // Sum of the positions seen since the last pre-update; average_ stays fixed during the walk,
    // so all particles steer to the same point.
    Vec3 sum_;
    Vec3 average_;
    // A float so that it can divide the vector directly; it holds whole numbers and is compared
    // with zero exactly.
    float count_ = 0.0f;
};

// Keeps a radius; moves nothing.
class PUCollisionAvoidanceAffector : public PUAffector {
  public:
    static PUCollisionAvoidanceAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    float getRadius() const { return radius_; }
    void setRadius(float radius) { radius_ = radius; }

  private:
    PUCollisionAvoidanceAffector() = default;
    float radius_ = 100.0f;
};

// Depends on the walk order: each update leaves its particle as the predecessor for the next call,
// so skipping or reordering particles changes who points at whom.
class PUAlignAffector : public PUAffector {
  public:
    static PUAlignAffector* create();
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    bool isResize() const { return resize_; }
    // When on, the distance to the predecessor replaces the particle's second dimension; its width
    // and depth are passed through unchanged.
    void setResize(bool resize) { resize_ = resize; }

  private:
    PUAlignAffector() = default;
    bool resize_ = false;
    PUParticle3D* previousParticle_ = nullptr;  // not owned; set per frame
};

// Needs its pre-update, first-particle, per-particle and post-update hooks in that order: the
// first sets the gate, the second exempts the leading particle, and the last closes the gate
// again.
class PULineAffector : public PUAffector {
  public:
    static PULineAffector* create();
    void notifyRescaled(const Vec3& scale) override;
    void preUpdateAffector(float deltaTime) override;
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    float getMaxDeviation() const { return maxDeviation_; }
    void setMaxDeviation(float maxDeviation);
    const Vec3& getEnd() const { return end_; }
    // Used as a direction from the emission point, not as a point in space. Its length has no
    // effect on the offset, since the cross product is normalized.
    void setEnd(const Vec3& end) { end_ = end; }
    float getTimeStep() const { return timeStep_; }
    void setTimeStep(float timeStep) { timeStep_ = timeStep; }
    float getDrift() const { return drift_; }
    void setDrift(float drift) {
        // Both weights are stored together and must add up to 1, or the blended position would
        // shrink toward or grow away from the origin. Values outside 0 to 1 are not clamped and
        // overshoot.
        drift_ = drift;
        oneMinusDrift_ = 1.0f - drift;
    }

  private:
    PULineAffector() = default;
    float maxDeviation_ = 1.0f;
    // The deviation that updates really use; it is recomputed when the deviation is set, when the
    // affector is rescaled and when settings are copied in.
    float scaledMaxDeviation_ = 1.0f;
    Vec3 end_;
    float timeSinceLastUpdate_ = 0.0f;
    float timeStep_ = 0.1f;
    // At 0 the random target has no weight in the blend, so a drift has to be set before particles
    // wander.
    float drift_ = 0.0f;
    float oneMinusDrift_ = 1.0f;
    bool update_ = true;
    // True until the leading particle of the walk has been handled.
    bool first_ = true;
};

// Keeps no state per particle: the place on the path follows from the particle's remaining and
// total life, so particles of different ages can share one spline.
class PUPathFollower : public PUAffector {
  public:
    static PUPathFollower* create();
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    void addPoint(const Vec3& point) { spline_.addPoint(point); }
    void clearPoints() { spline_.clear(); }
    const PUHermiteSpline& getPath() const { return spline_; }

  private:
    PUPathFollower() = default;
    // While it has no points, updates leave particles where they are.
    PUHermiteSpline spline_;
};

// Forms a chain in walk order, in which each particle is held near the already corrected position
// of the one before.
class PUParticleFollower : public PUAffector {
  public:
    static PUParticleFollower* create();
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    float getMinDistance() const { return minDistance_; }
    void setMinDistance(float distance) { minDistance_ = distance; }
    float getMaxDistance() const { return maxDistance_; }
    void setMaxDistance(float distance) { maxDistance_ = distance; }

  private:
    PUParticleFollower() = default;
    // Multiplied by the mean of the three scale parts, as is the maximum, so an uneven scale still
    // gives a single distance.
    float minDistance_ = 10.0f;
    // Close to the largest float, so by default there is no practical upper limit. If a scale
    // above 1 overflows the product to infinity, the comparison still lets every finite distance
    // through.
    float maxDistance_ = 3.40282e38f;
    // A copy of the position, not a pointer, so it stays valid whatever happens to that particle.
    Vec3 positionPreviousParticle_;
    bool first_ = false;
};

void registerPUMotionAffectors(PUAffectorManager& manager);

}  // namespace engine
