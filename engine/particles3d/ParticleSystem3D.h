// ParticleSystem3D: the generic 3D particle system node with the bases of its emitters,
// affectors and renders. It keeps its visual particles in a ParticlePool, drives one emitter
// and a list of affectors over them each frame and hands them to a render. The script-driven
// PUParticleSystem3D derives from it and replaces the update and the drawing. The system
// retains its emitter, affectors and render; they keep a plain pointer back to it.
#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vector.h"
#include "engine/particles3d/Particle3D.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/RendererTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace engine {

class ParticleSystem3D;
class Renderer;

class Particle3DEmitter : public Ref {
  public:
    ~Particle3DEmitter() override = default;
    virtual void updateEmitter(Particle3D* particle, float elapsedTime);
    virtual void emit(int count);

    ParticleSystem3D* getParticleSystem() const { return particleSystem_; }
    void setParticleSystem(ParticleSystem3D* system) { particleSystem_ = system; }
    bool isEnabled() const { return enabled_; }

  protected:
    ParticleSystem3D* particleSystem_ = nullptr;  // the owner; not retained
    bool enabled_ = true;
};

class Particle3DAffector : public Ref {
  public:
    ~Particle3DAffector() override = default;
    virtual void updateAffector(Particle3D* particle, float elapsedTime);

    ParticleSystem3D* getParticleSystem() const { return particleSystem_; }
    void setParticleSystem(ParticleSystem3D* system) { particleSystem_ = system; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

  protected:
    ParticleSystem3D* particleSystem_ = nullptr;  // the owner; not retained
    bool enabled_ = true;
};

class Particle3DRender : public Ref {
  public:
    ~Particle3DRender() override;

    // Draws the system's particles with the node's model transform.
    virtual void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) = 0;
    virtual void notifyStart() { visible_ = true; }
    virtual void notifyStop() { visible_ = false; }
    virtual void notifyRescaled(const Vec3& scale) { rendererScale_ = scale; }
    virtual void reset() {}

    void setDepthTest(bool isDepthTest);
    void setDepthWrite(bool isDepthWrite);
    // Sets the state block's blend function; the render keeps no copy.
    void setBlendFunc(const BlendFunc& blendFunc);
    // The other render shares this render's state block (one more reference on it) and takes
    // its visibility, scale and depth flags.
    void copyAttributesTo(Particle3DRender* render);

    ParticleSystem3D* getParticleSystem() const { return particleSystem_; }
    void setParticleSystem(ParticleSystem3D* system) { particleSystem_ = system; }
    RenderState::StateBlock* getStateBlock() const { return stateBlock_; }
    bool isVisible() const { return visible_; }
    const Vec3& getRendererScale() const { return rendererScale_; }
    bool isDepthTest() const { return depthTest_; }
    bool isDepthWrite() const { return depthWrite_; }

  protected:
    Particle3DRender();

    ParticleSystem3D* particleSystem_ = nullptr;     // the owner; not retained
    RenderState::StateBlock* stateBlock_ = nullptr;  // retained, possibly shared with clones
    bool visible_ = true;
    Vec3 rendererScale_{1.0f, 1.0f, 1.0f};
    bool depthTest_ = true;
    bool depthWrite_ = false;
};

class ParticleSystem3D : public Node, public BlendProtocol {
  public:
    enum class State { STOP = 0, RUNNING = 1, PAUSE = 2 };

    ~ParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { blendFunc_ = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }

    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    virtual int getAliveParticleCount() const { return 0; }

    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return emitter_; }
    void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return render_; }
    void addAffector(Particle3DAffector* affector);
    void removeAffector(int index);
    void removeAllAffectors();
    Particle3DAffector* getAffector(int index) const;
    const Vector<Particle3DAffector*>& getAffectors() const { return affectors_; }

    ParticlePool& getParticlePool() { return particlePool_; }
    const ParticlePool& getParticlePool() const { return particlePool_; }
    void setParticleQuota(unsigned int quota) { particleQuota_ = quota; }
    unsigned int getParticleQuota() const { return particleQuota_; }
    void setKeepLocal(bool keepLocal) { keepLocal_ = keepLocal; }
    bool isKeepLocal() const { return keepLocal_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    State getState() const { return state_; }

  protected:
    ParticleSystem3D();

    State state_ = State::STOP;
    Particle3DEmitter* emitter_ = nullptr;  // retained
    Vector<Particle3DAffector*> affectors_;
    Particle3DRender* render_ = nullptr;  // retained
    ParticlePool particlePool_;
    unsigned int particleQuota_ = 0;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool keepLocal_ = false;
    bool enabled_ = true;
};

}  // namespace engine
