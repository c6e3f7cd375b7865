/*
 * Decides, particle by particle or once per pass, whether the condition holds that lets an
 * effect's event handlers act. A pass runs through preUpdateObserver, updateObserver and
 * postUpdateObserver; observe gives the verdict, except that the on-clear type raises its event
 * straight from postUpdateObserver. What has to last between calls, such as a running count or the
 * last quota result, is kept in the observer. Settings travel to a clone through copyAttributesTo,
 * and registerPUObservers ties each type name to the create function that makes it.
 */
#include "engine/particles3d/PUObservers.h"

#include <cmath>
#include <new>

#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

namespace {

// Null from a failed allocation is passed on unchanged. Otherwise the object goes to the
// autorelease pool, so a caller that wants to keep it must retain it. The type name is more than a
// label: PUParticleSystem3D::copyAttributesTo asks the manager for a new observer by this name.
template <typename T>
T* finishCreatedObserver(T* observer, const char* type) {
    if (!observer)
        return nullptr;
    observer->setObserverType(type);
    observer->autorelease();
    return observer;
}

// Equal within 1 % of the larger magnitude.
bool nearlyEqual(float value, float threshold) {
    // Taking the larger magnitude makes the test symmetric. For a threshold of 2, a value of 1.99
    // passes (0.01 against 0.02) and 1.95 fails (0.05 against 0.02). For a threshold of 0 the
    // margin shrinks along with the value, so in practice only 0 itself passes.
    const float magnitude = std::fabs(value) < std::fabs(threshold) ? std::fabs(threshold) : std::fabs(value);
    return std::fabs(value - threshold) <= magnitude * 0.01f;
}

// The margin serves equality only; a value barely above the threshold already counts as greater. A
// compare value that is neither of the two tested here falls through to equality.
bool compareWithTolerance(int compare, float value, float threshold) {
    if (compare == CO_GREATER_THAN)
        return value > threshold;
    if (compare == CO_LESS_THAN)
        return value < threshold;
    return nearlyEqual(value, threshold);
}

// Has no margin, and an unknown compare value matches nothing, where compareWithTolerance would
// test for equality.
bool compareExactly(int compare, float value, float threshold) {
    switch (compare) {
        case CO_LESS_THAN:
            return value < threshold;
        case CO_EQUALS:
            return value == threshold;
        case CO_GREATER_THAN:
            return value > threshold;
        default:
            return false;
    }
}

}  // namespace

// --- On clear -----------------------------------------------------------------------------

PUOnClearObserver* PUOnClearObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnClearObserver(), "OnClear");
}

// Forgets the particles of an earlier run, so that a restarted effect which has not emitted yet
// does not report itself cleared.
void PUOnClearObserver::notifyStart() {
    PUObserver::notifyStart();
    particlesSeen_ = false;
}

// Only notes that the pass had a particle. It does not call observe, because the condition
// concerns the system as a whole.
void PUOnClearObserver::updateObserver(PUParticle3D* /*particle*/, float /*deltaTime*/, bool firstParticle) {
    if (firstParticle)
        particlesSeen_ = true;
}

void PUOnClearObserver::postUpdateObserver(float deltaTime) {
    // Fires on the change from some particles to none. A system that never had a particle stays
    // silent, and clearing the flag below keeps the event from repeating in each empty pass.
    if (particlesSeen_ && particleSystem_ && particleSystem_->getAliveParticleCount() <= 0) {
        handleEvent(nullptr, deltaTime);
        particlesSeen_ = false;
    }
}

// No single particle can meet this condition; the event comes from postUpdateObserver without
// asking observe.
bool PUOnClearObserver::observe(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    return false;
}

// --- Flag observers -----------------------------------------------------------------------

PUOnCollisionObserver* PUOnCollisionObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnCollisionObserver(), "OnCollision");
}

bool PUOnCollisionObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    return particle && particle->hasEventFlags(PUParticle3D::PEF_COLLIDED);
}

PUOnEmissionObserver* PUOnEmissionObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnEmissionObserver(), "OnEmission");
}

bool PUOnEmissionObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    return particle && particle->hasEventFlags(PUParticle3D::PEF_EMITTED);
}

PUOnExpireObserver* PUOnExpireObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnExpireObserver(), "OnExpire");
}

bool PUOnExpireObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    return particle && particle->hasEventFlags(PUParticle3D::PEF_EXPIRED);
}

PUOnEventFlagObserver* PUOnEventFlagObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnEventFlagObserver(), "OnEventFlag");
}

bool PUOnEventFlagObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    return particle && particle->hasEventFlags(eventFlag_);
}

// A target of another type gets the base attributes only, since the cast then yields null. The
// other copyAttributesTo overrides here work the same way.
void PUOnEventFlagObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* flag = dynamic_cast<PUOnEventFlagObserver*>(observer))
        flag->eventFlag_ = eventFlag_;
}

// --- On count -----------------------------------------------------------------------------

PUOnCountObserver* PUOnCountObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnCountObserver(), "OnCount");
}

void PUOnCountObserver::notifyStart() {
    PUObserver::notifyStart();
    count_ = 1;
}

// A particle without the emitted flag neither matches nor advances the count. In the cases below,
// count_ is the ordinal of the particle being judged, starting at 1.
bool PUOnCountObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    if (!particle || !particle->hasEventFlags(PUParticle3D::PEF_EMITTED))
        return false;
    // With a threshold of 3, particles 1 to 3 return false and raise the count to 4; the fourth
    // matches because 4 > 3. From then on the count stands still, so it cannot wrap round to a
    // value below the threshold.
    if (compare_ == CO_GREATER_THAN) {
        if (count_ > countThreshold_)
            return true;
        ++count_;
        return false;
    }
    // With a threshold of 3, particles 1 and 2 match; the third finds 3 >= 3 and the count stays
    // there. Thresholds of 0 and 1 match nothing.
    if (compare_ == CO_LESS_THAN) {
        if (count_ >= countThreshold_)
            return false;
        ++count_;
        return true;
    }
    // The count advances after a match as well, otherwise each later particle would match too.
    // With a threshold of 3 only the third one does.
    const bool reached = count_ == countThreshold_;
    ++count_;
    return reached;
}

void PUOnCountObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* count = dynamic_cast<PUOnCountObserver*>(observer)) {
        // The running count goes along with the settings; notifyStart on the copy puts it back to
        // 1.
        count->count_ = count_;
        count->countThreshold_ = countThreshold_;
        count->compare_ = compare_;
    }
}

// --- On position --------------------------------------------------------------------------

PUOnPositionObserver* PUOnPositionObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnPositionObserver(), "OnPosition");
}

// One matching axis is enough, and axes without a threshold are skipped, so nothing matches until
// one is set. The threshold is multiplied by the observer's scale: 10 on x at a scale of 2 with
// CO_GREATER_THAN matches a particle beyond x = 20.
bool PUOnPositionObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    if (!particle)
        return false;
    const Vec3& p = particle->position;
    const Vec3& s = observerScale_;
    return (thresholdXSet_ && compareExactly(compareX_, p.x, positionThreshold_.x * s.x)) ||
           (thresholdYSet_ && compareExactly(compareY_, p.y, positionThreshold_.y * s.y)) ||
           (thresholdZSet_ && compareExactly(compareZ_, p.z, positionThreshold_.z * s.z));
}

void PUOnPositionObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* position = dynamic_cast<PUOnPositionObserver*>(observer)) {
        // Fields and set flags are copied directly. Going through setThresholdX and its siblings
        // would switch on axes that the source leaves untested.
        position->positionThreshold_ = positionThreshold_;
        position->thresholdXSet_ = thresholdXSet_;
        position->thresholdYSet_ = thresholdYSet_;
        position->thresholdZSet_ = thresholdZSet_;
        position->compareX_ = compareX_;
        position->compareY_ = compareY_;
        position->compareZ_ = compareZ_;
    }
}

// --- On quota -----------------------------------------------------------------------------

PUOnQuotaObserver* PUOnQuotaObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnQuotaObserver(), "OnQuota");
}

// Works out the result after the particles of the pass have been handled, and observe merely reads
// it. Particles of the next pass therefore see the state at the end of this one. The result is
// cleared first, so an observer without a system reports false.
void PUOnQuotaObserver::postUpdateObserver(float /*deltaTime*/) {
    quotaReached_ = false;
    if (!particleSystem_)
        return;
    long long quota = 0;
    const long long visual = particleSystem_->getParticleQuota();
    const long long systems = particleSystem_->getEmittedSystemQuota();
    const long long emitters = particleSystem_->getEmittedEmitterQuota();
    if (particleTypeToObserveSet_) {
        switch (particleTypeToObserve_) {
            case PUParticle3D::PT_VISUAL:
                quota = visual;
                break;
            case PUParticle3D::PT_TECHNIQUE:
                quota = systems;
                break;
            case PUParticle3D::PT_EMITTER:
                quota = emitters;
                break;
            default:
                quota = 0;
                break;
        }
    } else {
        // Without a chosen type the limit is the sum of all three: quotas of 500, 10 and 10 need
        // 520 live particles. The 64-bit operands keep the sum of large quotas from overflowing.
        quota = visual + systems + emitters;
    }
    quotaReached_ = particleSystem_->getAliveParticleCount() >= quota;
}

bool PUOnQuotaObserver::observe(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    return quotaReached_;
}

// --- On random ----------------------------------------------------------------------------

PUOnRandomObserver* PUOnRandomObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnRandomObserver(), "OnRandom");
}

// Draws once per pass, before the particles are visited and however many there are.
void PUOnRandomObserver::preUpdateObserver(float deltaTime) {
    PUObserver::preUpdateObserver(deltaTime);
    handleObserve(nullptr, deltaTime);
}

// Left empty so that the particles of a pass do not each draw again, which would make the event
// likelier the more of them are alive.
void PUOnRandomObserver::updateObserver(PUParticle3D* /*particle*/, float /*deltaTime*/,
                                        bool /*firstParticle*/) {}

// A higher threshold makes the event rarer: at 0.8 a draw of 0.9 fires and one of 0.5 does not.
bool PUOnRandomObserver::observe(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    return unitRandom() > threshold_;
}

void PUOnRandomObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* random = dynamic_cast<PUOnRandomObserver*>(observer))
        random->threshold_ = threshold_;
}

// --- On time ------------------------------------------------------------------------------

PUOnTimeObserver* PUOnTimeObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnTimeObserver(), "OnTime");
}

// An empty system has no particle to carry the check, so it is made here; this lets a time since
// the start fire while nothing is alive. When ages are compared instead, observe turns down the
// null particle.
void PUOnTimeObserver::preUpdateObserver(float deltaTime) {
    PUObserver::preUpdateObserver(deltaTime);
    if (particleSystem_ && particleSystem_->getAliveParticleCount() <= 0)
        handleObserve(nullptr, deltaTime);
}

bool PUOnTimeObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    float value = 0.0f;
    if (sinceStartSystem_) {
        if (!particleSystem_)
            return false;
        value = particleSystem_->getTimeElapsedSinceStart();
    } else {
        if (!particle)
            return false;
        // Age is the part of the lifetime already used up: 5 in total with 3.5 left gives 1.5.
        value = particle->totalTimeToLive - particle->timeToLive;
    }
    return compareWithTolerance(compare_, value, timeThreshold_);
}

void PUOnTimeObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* time = dynamic_cast<PUOnTimeObserver*>(observer)) {
        time->timeThreshold_ = timeThreshold_;
        time->compare_ = compare_;
        time->sinceStartSystem_ = sinceStartSystem_;
    }
}

// --- On velocity --------------------------------------------------------------------------

PUOnVelocityObserver* PUOnVelocityObserver::create() {
    return finishCreatedObserver(new (std::nothrow) PUOnVelocityObserver(), "OnVelocity");
}

bool PUOnVelocityObserver::observe(PUParticle3D* particle, float /*deltaTime*/) {
    if (!particle)
        return false;
    // The threshold follows the system's velocity scale, so a threshold of 10 at a scale of 2 is
    // compared as 20. An observer without a system uses it unscaled.
    const float scale = particleSystem_ ? particleSystem_->getParticleSystemScaleVelocity() : 1.0f;
    return compareWithTolerance(compare_, particle->calculateVelocity(), velocityThreshold_ * scale);
}

void PUOnVelocityObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* velocity = dynamic_cast<PUOnVelocityObserver*>(observer)) {
        velocity->velocityThreshold_ = velocityThreshold_;
        velocity->compare_ = compare_;
    }
}

// Each name has to equal the one its create function stores in the observer, because cloning looks
// up the source's stored type in the manager. An observer whose type yields nothing there is left
// out of the cloned system. The casts give the lambdas one common return type.
void registerPUObservers(PUObserverManager& manager) {
    manager.registerType("OnClear", [] { return static_cast<PUObserver*>(PUOnClearObserver::create()); });
    manager.registerType("OnCollision",
                         [] { return static_cast<PUObserver*>(PUOnCollisionObserver::create()); });
    manager.registerType("OnCount", [] { return static_cast<PUObserver*>(PUOnCountObserver::create()); });
    manager.registerType("OnEmission",
                         [] { return static_cast<PUObserver*>(PUOnEmissionObserver::create()); });
    manager.registerType("OnEventFlag",
                         [] { return static_cast<PUObserver*>(PUOnEventFlagObserver::create()); });
    manager.registerType("OnExpire", [] { return static_cast<PUObserver*>(PUOnExpireObserver::create()); });
    manager.registerType("OnPosition",
                         [] { return static_cast<PUObserver*>(PUOnPositionObserver::create()); });
    manager.registerType("OnQuota", [] { return static_cast<PUObserver*>(PUOnQuotaObserver::create()); });
    manager.registerType("OnRandom", [] { return static_cast<PUObserver*>(PUOnRandomObserver::create()); });
    manager.registerType("OnTime", [] { return static_cast<PUObserver*>(PUOnTimeObserver::create()); });
    manager.registerType("OnVelocity",
                         [] { return static_cast<PUObserver*>(PUOnVelocityObserver::create()); });
}

}  // namespace engine
