// The event handlers an observer runs: expire, freeze or scale the observed particle, place
// new particles at its position from a named emitter, run a named affector on it, switch a
// named component on or off, and stop the whole effect. Named components are looked up in
// the observer's technique, then in its sibling techniques.
#pragma once

#include <string>

#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUEventHandler.h"

namespace engine {

class PUEmitter;
class PUEventHandlerManager;

// Keeps the affector's name, not a pointer to it, so the handler neither owns the affector nor
// depends on its lifetime.
class PUDoAffectorEventHandler : public PUEventHandler {
  public:
    // Like the other create functions here, returns an autoreleased handler, or null when the
    // allocation fails. The private constructor makes this the way to obtain one from outside the
    // class.
    static PUDoAffectorEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    const std::string& getAffectorName() const { return affectorName_; }
    void setAffectorName(const std::string& name) { affectorName_ = name; }
    bool getPrePost() const { return prePost_; }
    void setPrePost(bool prePost) { prePost_ = prePost; }

  private:
    PUDoAffectorEventHandler() = default;
    std::string affectorName_;
    // Off by default: only the affector's per-particle step runs. When on, the pre and post steps
    // run around it for each particle handled.
    bool prePost_ = false;
};

class PUDoEnableComponentEventHandler : public PUEventHandler {
  public:
    // The values are fixed explicitly and start at 2, so 0 and 1 name no component type.
    enum ComponentType { CT_TECHNIQUE = 2, CT_EMITTER = 3, CT_AFFECTOR = 4, CT_OBSERVER = 5 };
    static PUDoEnableComponentEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    void setComponentName(const std::string& name) { componentName_ = name; }
    // Accepts any int without a check. A value outside ComponentType makes the event do nothing.
    void setComponentType(int type) { componentType_ = type; }
    void setComponentEnabled(bool enabled) { componentEnabled_ = enabled; }
    const std::string& getComponentName() const { return componentName_; }
    int getComponentType() const { return componentType_; }
    bool isComponentEnabled() const { return componentEnabled_; }

  private:
    PUDoEnableComponentEventHandler() = default;
    std::string componentName_;
    int componentType_ = CT_EMITTER;
    bool componentEnabled_ = true;
};

// Has no settings of its own, so the base copyAttributesTo is enough; the same goes for the freeze
// and stop handlers.
class PUDoExpireEventHandler : public PUEventHandler {
  public:
    static PUDoExpireEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;

  private:
    PUDoExpireEventHandler() = default;
};

// Only ever sets the particle's frozen flag. Nothing in this handler clears it, so one event is
// enough and repeated ones change nothing.
class PUDoFreezeEventHandler : public PUEventHandler {
  public:
    static PUDoFreezeEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;

  private:
    PUDoFreezeEventHandler() = default;
};

// Listens to the technique it found its emitter in, so it can dress the particles emitted
// for it. It stops listening when it is destroyed, and forgets a technique destroyed first.
class PUDoPlacementParticleEventHandler : public PUEventHandler, public PUListener {
  public:
    static PUDoPlacementParticleEventHandler* create();
    ~PUDoPlacementParticleEventHandler() override;
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    // Has an effect only while handle is asking for particles; at other times it returns without
    // touching the particle.
    void particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void particleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void listenedSystemDestroyed(PUParticleSystem3D* particleSystem) override;
    // Stops listening; the next event searches for the emitter again.
    void notifyStop() override;

    const std::string& getForceEmitterName() const { return forceEmitterName_; }
    void setForceEmitterName(const std::string& name) { forceEmitterName_ = name; }
    unsigned int getNumberOfParticles() const { return numberOfParticles_; }
    // Asked for at each event, not in total: with 3 here, five handled particles request 15 new
    // ones. The count is unsigned, so a negative int would turn into a huge number.
    void setNumberOfParticles(unsigned int count) { numberOfParticles_ = count; }
    // Null until an event has found the emitter, and null again after notifyStop or once that
    // system is destroyed.
    PUParticleSystem3D* getFoundSystem() const { return system_; }
    void setInheritPosition(bool inherit) { inheritPosition_ = inherit; }
    void setInheritDirection(bool inherit) { inheritDirection_ = inherit; }
    void setInheritOrientation(bool inherit) { inheritOrientation_ = inherit; }
    void setInheritTimeToLive(bool inherit) { inheritTimeToLive_ = inherit; }
    void setInheritMass(bool inherit) { inheritMass_ = inherit; }
    void setInheritTextureCoordinate(bool inherit) { inheritTextureCoordinate_ = inherit; }
    void setInheritColour(bool inherit) { inheritColour_ = inherit; }
    void setInheritParticleWidth(bool inherit) { inheritParticleWidth_ = inherit; }
    void setInheritParticleHeight(bool inherit) { inheritParticleHeight_ = inherit; }
    void setInheritParticleDepth(bool inherit) { inheritParticleDepth_ = inherit; }
    bool getInheritPosition() const { return inheritPosition_; }
    bool getInheritColour() const { return inheritColour_; }
    bool getInheritParticleDepth() const { return inheritParticleDepth_; }

  private:
    PUDoPlacementParticleEventHandler() = default;
    void stopListening();
    std::string forceEmitterName_;
    unsigned int numberOfParticles_ = 1;
    PUParticleSystem3D* system_ = nullptr;  // not retained; listened to
    PUEmitter* emitter_ = nullptr;          // not retained
    // True exactly while system_ and emitter_ are set. The three change together, and handle
    // relies on this when it uses both pointers without a null check.
    bool found_ = false;
    PUParticle3D* baseParticle_ = nullptr;  // set only during handle
    // The only trait inherited by default: new particles start where the observed one is, but keep
    // the direction, life, mass and look their own emitter gave them.
    bool inheritPosition_ = true;
    bool inheritDirection_ = false;
    bool inheritOrientation_ = false;
    bool inheritTimeToLive_ = false;
    bool inheritMass_ = false;
    bool inheritTextureCoordinate_ = false;
    bool inheritColour_ = false;
    bool inheritParticleWidth_ = false;
    bool inheritParticleHeight_ = false;
    bool inheritParticleDepth_ = false;
};

// Changes the particle a little at each event, in proportion to the time step, so the result
// builds up for as long as the observer keeps firing.
class PUDoScaleEventHandler : public PUEventHandler {
  public:
    // The two kinds treat the sign differently: a positive fraction shortens the life but raises
    // the velocity. Any other int set as the type leaves the particle unchanged.
    enum ScaleType { ST_TIME_TO_LIVE = 0, ST_VELOCITY = 1 };
    static PUDoScaleEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    int getScaleType() const { return scaleType_; }
    void setScaleType(const int& type) { scaleType_ = type; }
    float getScaleFraction() const { return scaleFraction_; }
    void setScaleFraction(float fraction) { scaleFraction_ = fraction; }

  private:
    PUDoScaleEventHandler() = default;
    // A share per second: over a step of 0.5 s, 0.2 changes the value by a tenth.
    float scaleFraction_ = 0.2f;
    int scaleType_ = ST_TIME_TO_LIVE;
};

// Acts on the parent of the system it is given and ignores the particle, so it suits observers
// that fire once per pass as well.
class PUDoStopSystemEventHandler : public PUEventHandler {
  public:
    static PUDoStopSystemEventHandler* create();
    void handle(PUParticleSystem3D* particleSystem, PUParticle3D* particle, float deltaTime) override;

  private:
    PUDoStopSystemEventHandler() = default;
};

// Must run on a manager before that manager is asked for any of these handlers by type name. A new
// handler class has to be added to it as well.
void registerPUEventHandlers(PUEventHandlerManager& manager);

}  // namespace engine
