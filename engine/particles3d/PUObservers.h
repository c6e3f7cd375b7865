// The observer types of a particle-effect system: on clear, collision, count, emission,
// event flag, expiry, position, quota, random, time and velocity. Each decides in observe
// whether its condition holds for a particle; on clear, on quota, on random and on time also
// act once per pass (then the handlers get no particle).
#pragma once

#include <cstdint>

#include "engine/particles3d/PUObserver.h"

namespace engine {

// The compare settings below are plain ints, and their setters accept other values too. Count,
// time and velocity observers then test for equality, while the position observer matches nothing
// on that axis.
enum PUComparisonOperator { CO_LESS_THAN = 0, CO_EQUALS = 1, CO_GREATER_THAN = 2 };

// Reports the moment a system that had particles runs empty. It relies on updateObserver having
// seen the particles before postUpdateObserver checks the live count.
class PUOnClearObserver : public PUObserver {
  public:
    static PUOnClearObserver* create();
    void notifyStart() override;
    void updateObserver(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    void postUpdateObserver(float deltaTime) override;
    bool observe(PUParticle3D* particle, float deltaTime) override;

  private:
    PUOnClearObserver() = default;
    // Set by the first particle of a pass; cleared by the event itself or by notifyStart.
    bool particlesSeen_ = false;
};

class PUOnCollisionObserver : public PUObserver {
  public:
    static PUOnCollisionObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;

  private:
    PUOnCollisionObserver() = default;
};

// Compares the ordinal of each emitted particle with a threshold. The count runs on across passes
// until notifyStart, so the result depends on the order in which particles are observed.
class PUOnCountObserver : public PUObserver {
  public:
    static PUOnCountObserver* create();
    void notifyStart() override;
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    uint32_t getThreshold() const { return countThreshold_; }
    void setThreshold(uint32_t threshold) { countThreshold_ = threshold; }
    int getCompare() const { return compare_; }
    void setCompare(int compare) { compare_ = compare; }

  private:
    PUOnCountObserver() = default;
    uint32_t count_ = 1;
    // With the defaults, 0 and less than, nothing matches; less than needs a threshold of at least
    // 2 to let the first particle through.
    uint32_t countThreshold_ = 0;
    int compare_ = CO_LESS_THAN;
};

class PUOnEmissionObserver : public PUObserver {
  public:
    static PUOnEmissionObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;

  private:
    PUOnEmissionObserver() = default;
};

// Tests a particle against a mask that can be set, where the collision, emission and expiry
// observers have theirs fixed.
class PUOnEventFlagObserver : public PUObserver {
  public:
    static PUOnEventFlagObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    uint32_t getEventFlag() const { return eventFlag_; }
    void setEventFlag(uint32_t mask) { eventFlag_ = mask; }
    // Writes the same field as setEventFlag and replaces it whole. To watch several flags, combine
    // them into one mask before the call.
    void setEventFlagMask(uint32_t mask) { eventFlag_ = mask; }

  private:
    PUOnEventFlagObserver() = default;
    uint32_t eventFlag_ = 0;
};

class PUOnExpireObserver : public PUObserver {
  public:
    static PUOnExpireObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;

  private:
    PUOnExpireObserver() = default;
};

// Tests a particle's position axis by axis, each with its own threshold and operator. The axes are
// alternatives, not joint conditions.
class PUOnPositionObserver : public PUObserver {
  public:
    static PUOnPositionObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    // Also switches the axis on, and no setter switches it off again. A threshold of 0 is
    // therefore a real test against 0.
    void setThresholdX(float x) {
        positionThreshold_.x = x;
        thresholdXSet_ = true;
    }
    void setThresholdY(float y) {
        positionThreshold_.y = y;
        thresholdYSet_ = true;
    }
    void setThresholdZ(float z) {
        positionThreshold_.z = z;
        thresholdZSet_ = true;
    }
    void setCompareX(int compare) { compareX_ = compare; }
    void setCompareY(int compare) { compareY_ = compare; }
    void setCompareZ(int compare) { compareZ_ = compare; }
    const Vec3& getPositionThreshold() const { return positionThreshold_; }
    // Which axes are tested, as bits x 1, y 2, z 4.
    int getTestedAxes() const {
        // Thresholds on x and z give 1 | 4 = 5; none at all gives 0.
        return (thresholdXSet_ ? 1 : 0) | (thresholdYSet_ ? 2 : 0) | (thresholdZSet_ ? 4 : 0);
    }
    int getCompareX() const { return compareX_; }
    int getCompareY() const { return compareY_; }
    int getCompareZ() const { return compareZ_; }

  private:
    PUOnPositionObserver() = default;
    Vec3 positionThreshold_;
    // Kept apart from the thresholds because 0 is a valid threshold and could not also mean "not
    // set".
    bool thresholdXSet_ = false, thresholdYSet_ = false, thresholdZSet_ = false;
    int compareX_ = CO_LESS_THAN, compareY_ = CO_LESS_THAN, compareZ_ = CO_LESS_THAN;
};

// Compares the live particle count with the quota of one particle type, or with all quotas
// together when no type was chosen.
class PUOnQuotaObserver : public PUObserver {
  public:
    static PUOnQuotaObserver* create();
    void postUpdateObserver(float deltaTime) override;
    bool observe(PUParticle3D* particle, float deltaTime) override;
    bool isQuotaReached() const { return quotaReached_; }

  private:
    PUOnQuotaObserver() = default;
    // Result of the latest postUpdateObserver, and false before the first one.
    bool quotaReached_ = false;
};

// Fires by chance, at most once per pass, independent of the particles.
class PUOnRandomObserver : public PUObserver {
  public:
    static PUOnRandomObserver* create();
    void preUpdateObserver(float deltaTime) override;
    void updateObserver(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    float getThreshold() const { return threshold_; }
    void setThreshold(float threshold) { threshold_ = threshold; }

  private:
    PUOnRandomObserver() = default;
    // A draw has to exceed this. With draws spread evenly from 0 to 1, the default fires in about
    // half of the passes and a threshold of 1 in none.
    float threshold_ = 0.5f;
};

// Compares a time with a threshold; equality has a margin of 1 %, since frame steps seldom land on
// an exact time.
class PUOnTimeObserver : public PUObserver {
  public:
    static PUOnTimeObserver* create();
    void preUpdateObserver(float deltaTime) override;
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    float getThreshold() const { return timeThreshold_; }
    void setThreshold(float threshold) { timeThreshold_ = threshold; }
    int getCompare() const { return compare_; }
    void setCompare(int compare) { compare_ = compare; }
    bool isSinceStartSystem() const { return sinceStartSystem_; }
    void setSinceStartSystem(bool sinceStart) { sinceStartSystem_ = sinceStart; }

  private:
    PUOnTimeObserver() = default;
    float timeThreshold_ = 0.0f;
    int compare_ = CO_GREATER_THAN;
    // False compares the age of each particle; true compares the system's time since its start,
    // which needs no particle.
    bool sinceStartSystem_ = false;
};

class PUOnVelocityObserver : public PUObserver {
  public:
    static PUOnVelocityObserver* create();
    bool observe(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUObserver* observer) override;
    float getThreshold() const { return velocityThreshold_; }
    void setThreshold(float threshold) { velocityThreshold_ = threshold; }
    int getCompare() const { return compare_; }
    void setCompare(int compare) { compare_ = compare; }

  private:
    PUOnVelocityObserver() = default;
    // Stored unscaled. The system's velocity scale is applied at each test, so a later change of
    // scale takes effect without setting the threshold again.
    float velocityThreshold_ = 0.0f;
    int compare_ = CO_LESS_THAN;
};

class PUObserverManager;
// Has to run before the manager is asked for one of these types by name, as copying a particle
// system does.
void registerPUObservers(PUObserverManager& manager);

}  // namespace engine
