// PUEmitter: the base of every emitter of a particle-effect system. Once per pass the system
// asks how many particles to emit (a rate with the fraction carried over, or everything at
// once) and hands each new particle to initParticleForEmission, which sets its start state
// from dynamic attributes evaluated at the system's elapsed time. A duration and a repeat
// delay switch the emitter off and on. The emitter owns its attributes; the system retains
// the emitter. Concrete emitters override the position, direction and count steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/ParticleSystem3D.h"

namespace engine {

struct PUParticle3D;
class PUParticleSystem3D;

// Abstract, since clone is pure and the constructor is protected. The unique_ptr members also rule
// out the implicit copy constructor, so a concrete emitter cannot be duplicated by plain copying;
// its settings have to be carried over attribute by attribute.
class PUEmitter : public Particle3DEmitter {
  public:
    static constexpr float kDefaultRate = 10.0f;
    static constexpr float kDefaultTimeToLive = 3.0f;
    static constexpr float kDefaultMass = 1.0f;
    static constexpr float kDefaultVelocity = 100.0f;
    static constexpr float kDefaultAngle = 20.0f;

    ~PUEmitter() override;

    void updateEmitter(Particle3D* particle, float deltaTime) override;
    void emit(int count) override;

    virtual void notifyStart();
    // Empty here, like pause and resume below, so a subclass overrides only the events it reacts
    // to.
    virtual void notifyStop() {}
    virtual void notifyPause() {}
    virtual void notifyResume() {}
    // Replaces the stored scale rather than multiplying into it: a call with 2 on every axis and
    // then one with 3 leaves 3, not 6. An override that skips this body leaves getEmitterScale
    // reporting the old value.
    virtual void notifyRescaled(const Vec3& scale) { emitterScale_ = scale; }
    virtual void prepare();
    virtual void unPrepare();
    virtual void preUpdateEmitter(float deltaTime);
    virtual void postUpdateEmitter(float deltaTime);
    virtual unsigned int calculateRequestedParticles(float timeElapsed);
    virtual PUEmitter* clone() = 0;
    // A subclass with settings of its own extends this and calls the base version too, or the
    // members declared here are left out of the copy.
    virtual void copyAttributesTo(PUEmitter* emitter);

    // Each start value has its own virtual step that writes into the particle, so a subclass can
    // replace one, such as the position, without restating the others.
    virtual void initParticlePosition(PUParticle3D* particle);
    virtual void initParticleDirection(PUParticle3D* particle);
    virtual void initParticleOrientation(PUParticle3D* particle);
    virtual void initParticleVelocity(PUParticle3D* particle);
    virtual void initParticleMass(PUParticle3D* particle);
    virtual void initParticleColor(PUParticle3D* particle);
    virtual void initParticleTextureCoords(PUParticle3D* particle);
    // Unlike the steps around it, this one takes no particle and returns the value, so storing it
    // in the particle is up to the caller.
    virtual float initTimeToLive();
    virtual void initParticleDimensions(PUParticle3D* particle);
    virtual void initParticleForEmission(PUParticle3D* particle);

    // Moves a particle along with the emitter when the emitter keeps its particles local;
    // false when the system should apply its own local-space handling.
    bool moveParticleWithEmitter(PUParticle3D* particle);

    PUParticleSystem3D* getPUSystem() const;
    // A repeat delay keeps this false even while the emitter is off, because the delay can switch
    // it on again. Without one, an emitter that is switched off counts as finished at once,
    // whether or not it ever emitted.
    bool hasFinished() const { return !enabled_ && !dynRepeatDelaySet_; }
    // Event handlers call this too (see PUDoEnableComponentEventHandler), so the emitter can be
    // switched on or off while its effect is running.
    void setEnabled(bool enabled);
    const Vec3& getDerivedPosition();

    const std::string& getEmitterType() const { return emitterType_; }
    void setEmitterType(const std::string& type) { emitterType_ = type; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const Vec3& getPosition() const { return position_; }
    void setPosition(const Vec3& position) { position_ = position; }
    const Vec3& getEmitterScale() const { return emitterScale_; }
    const Vec3& getLatestPositionDiff() const { return latestPositionDiff_; }

    const Vec3& getParticleDirection() const { return particleDirection_; }
    const Vec3& getParticleDirectionAsGiven() const { return particleDirectionAsGiven_; }
    void setParticleDirection(const Vec3& direction);
    const Vec3& getUpVector() const { return upVector_; }
    const Quaternion& getParticleOrientation() const { return particleOrientation_; }
    void setParticleOrientation(const Quaternion& orientation) { particleOrientation_ = orientation; }
    void setParticleOrientationRangeStart(const Quaternion& start);
    void setParticleOrientationRangeEnd(const Quaternion& end);

    const std::string& getEmitsName() const { return emitsName_; }
    void setEmitsName(const std::string& name);
    int getEmitsType() const { return emitsType_; }
    void setEmitsType(int type) { emitsType_ = type; }
    // Null until an entity is set, and not retained, so the entity's owner must keep it alive for
    // as long as this pointer is used.
    Ref* getEmitsEntity() const { return emitsEntity_; }
    bool isMarkedForEmission() const { return markedForEmission_; }
    void setMarkedForEmission(bool marked) { markedForEmission_ = marked; }

    // The setters in this group take the unique_ptr by value: the caller moves the attribute in
    // and gives up ownership. A raw pointer obtained earlier from the matching getter must not be
    // used after its attribute has been replaced.
    void setDynEmissionRate(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynTotalTimeToLive(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynParticleMass(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynAngle(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynVelocity(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynDuration(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynRepeatDelay(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynParticleAllDimensions(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynParticleWidth(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynParticleHeight(std::unique_ptr<PUDynamicAttribute> attribute);
    void setDynParticleDepth(std::unique_ptr<PUDynamicAttribute> attribute);
    // These getters lend the attribute without giving it away. Callers must not delete it, nor
    // keep the pointer beyond the emitter's life or the next call of the matching setter.
    PUDynamicAttribute* getDynEmissionRate() const { return dynEmissionRate_.get(); }
    PUDynamicAttribute* getDynTotalTimeToLive() const { return dynTotalTimeToLive_.get(); }
    PUDynamicAttribute* getDynParticleMass() const { return dynParticleMass_.get(); }
    PUDynamicAttribute* getDynAngle() const { return dynAngle_.get(); }
    PUDynamicAttribute* getDynVelocity() const { return dynVelocity_.get(); }
    PUDynamicAttribute* getDynDuration() const { return dynDuration_.get(); }
    PUDynamicAttribute* getDynRepeatDelay() const { return dynRepeatDelay_.get(); }

    bool isAutoDirection() const { return autoDirection_; }
    void setAutoDirection(bool autoDirection) { autoDirection_ = autoDirection; }
    bool isForceEmission() const { return forceEmission_; }
    void setForceEmission(bool forceEmission);
    bool isKeepLocal() const { return keepLocal_; }
    void setKeepLocal(bool keepLocal) { keepLocal_ = keepLocal; }

    const Vec4& getParticleColour() const { return particleColour_; }
    void setParticleColour(const Vec4& colour) { particleColour_ = colour; }
    void setParticleColourRangeStart(const Vec4& colour);
    void setParticleColourRangeEnd(const Vec4& colour);
    uint16_t getParticleTextureCoords() const { return particleTextureCoords_; }
    // The index is unsigned and 16 bits wide, so an int passed in is reduced modulo 65536: -1
    // arrives as 65535 and 65536 as 0.
    void setParticleTextureCoords(uint16_t index) { particleTextureCoords_ = index; }
    void setParticleTextureCoordsRangeStart(uint16_t start);
    void setParticleTextureCoordsRangeEnd(uint16_t end);

  protected:
    PUEmitter();
    // The emission angle in radians; a fixed angle is an upper bound drawn uniformly.
    float drawEmissionAngle();
    // The owning system's elapsed time, or 0 for an emitter in no system.
    float elapsedTime() const;
    // The rotation of the system's derived orientation applied to a direction.
    Vec3 rotateBySystem(const Vec3& v) const;

    Vec3 position_;
    Vec3 latestPosition_;
    Vec3 latestPositionDiff_;
    Vec3 derivedPosition_;
    // Starts at 1 on every axis, the neutral scale, so an emitter that is never rescaled keeps its
    // own measurements.
    Vec3 emitterScale_{1.0f, 1.0f, 1.0f};
    std::string emitterType_;
    std::string name_;
    Vec3 particleDirection_{0.0f, 1.0f, 0.0f};
    Vec3 particleDirectionAsGiven_{0.0f, 1.0f, 0.0f};
    Quaternion particleOrientation_;
    Quaternion particleOrientationRangeStart_;
    Quaternion particleOrientationRangeEnd_;
    // One flag speaks for both ends of the range, so it cannot show that only one of them was
    // given. The colour and texture ranges below work the same way.
    bool particleOrientationRangeSet_ = false;
    std::unique_ptr<PUDynamicAttribute> dynAngle_;
    std::unique_ptr<PUDynamicAttribute> dynEmissionRate_;
    std::string emitsName_;
    std::unique_ptr<PUDynamicAttribute> dynTotalTimeToLive_;
    std::unique_ptr<PUDynamicAttribute> dynParticleMass_;
    std::unique_ptr<PUDynamicAttribute> dynVelocity_;
    std::unique_ptr<PUDynamicAttribute> dynDuration_;
    std::unique_ptr<PUDynamicAttribute> dynRepeatDelay_;
    std::unique_ptr<PUDynamicAttribute> dynParticleAllDimensions_;
    // Each dimension attribute is paired with a flag like this one. Code that replaces an
    // attribute has to keep its flag in step.
    bool dynParticleAllDimensionsSet_ = false;
    std::unique_ptr<PUDynamicAttribute> dynParticleWidth_;
    bool dynParticleWidthSet_ = false;
    std::unique_ptr<PUDynamicAttribute> dynParticleHeight_;
    bool dynParticleHeightSet_ = false;
    std::unique_ptr<PUDynamicAttribute> dynParticleDepth_;
    bool dynParticleDepthSet_ = false;
    Vec3 upVector_;
    // At 10 particles a second, a pass of 0.25 s is worth 2.5 particles. Dropping the half each
    // time would give 8 a second instead of 10, so the remainder has to survive between passes.
    float emissionCarry_ = 0.0f;
    float durationLeft_ = 0.0f;
    bool dynDurationSet_ = false;
    float repeatDelayLeft_ = 0.0f;
    // hasFinished reads this flag and not the attribute, so the two must change together. A flag
    // left true would keep a switched-off emitter from ever counting as finished.
    bool dynRepeatDelaySet_ = false;
    bool autoDirection_ = false;
    bool forceEmission_ = false;
    bool forceEmissionAtStart_ = false;
    bool forceEmissionDone_ = false;
    bool forceEmissionDoneAtStart_ = false;
    Vec4 particleColour_{1.0f, 1.0f, 1.0f, 1.0f};
    // An end that is not set keeps its default here. The fourth component is 1 at both ends, so it
    // does not vary until one end is given another value.
    Vec4 particleColourRangeStart_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 particleColourRangeEnd_{1.0f, 1.0f, 1.0f, 1.0f};
    bool particleColourRangeSet_ = false;
    bool keepLocal_ = false;
    uint16_t particleTextureCoords_ = 0;
    // Both ends start at 0, so setting just the start to 4 would leave a range from 4 to 0. Set
    // both.
    uint16_t particleTextureCoordsRangeStart_ = 0;
    uint16_t particleTextureCoordsRangeEnd_ = 0;
    bool particleTextureCoordsRangeSet_ = false;
    bool enabledAtStart_ = true;
    bool enabledAtStartSet_ = false;
    int emitsType_ = 0;
    Ref* emitsEntity_ = nullptr;  // not owned
    bool markedForEmission_ = false;
};

}  // namespace engine
