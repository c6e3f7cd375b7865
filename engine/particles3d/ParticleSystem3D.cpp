/*
 * Moves an effect between its stopped, running and paused states and, while it runs, passes each
 * pooled particle to the emitter first and then to the affectors in list order. Drawing goes to
 * the render. An emitter or render is retained when set and released when replaced or when the
 * system is destroyed, and each component gets its back pointer as it is attached.
 */
#include "engine/particles3d/ParticleSystem3D.h"

#include "engine/renderer/Renderer.h"

namespace engine {

void Particle3DEmitter::updateEmitter(Particle3D*, float) {}

void Particle3DEmitter::emit(int) {}

void Particle3DAffector::updateAffector(Particle3D*, float) {}

Particle3DRender::Particle3DRender() {
    stateBlock_ = RenderState::StateBlock::create();
    // This reference belongs to the render and is given back in the destructor, or in
    // copyAttributesTo when another block takes its place.
    stateBlock_->retain();
    stateBlock_->setCullFace(false);
    stateBlock_->setCullFaceSide(GL_BACK);
    stateBlock_->setDepthTest(false);
    stateBlock_->setDepthWrite(false);
    stateBlock_->setBlend(true);
}

Particle3DRender::~Particle3DRender() {
    if (stateBlock_)
        stateBlock_->release();
}

void Particle3DRender::setDepthTest(bool isDepthTest) {
    depthTest_ = isDepthTest;
    stateBlock_->setDepthTest(isDepthTest);
}

void Particle3DRender::setDepthWrite(bool isDepthWrite) {
    depthWrite_ = isDepthWrite;
    stateBlock_->setDepthWrite(isDepthWrite);
}

void Particle3DRender::setBlendFunc(const BlendFunc& blendFunc) {
    stateBlock_->setBlendFunc(blendFunc);
}

void Particle3DRender::copyAttributesTo(Particle3DRender* render) {
    if (!render || render == this)
        return;
    // Renders that already share the block skip this, since a second retain would have no matching
    // release. Once shared, a later setDepthTest on either render changes the block for both, but
    // the flag of only the one called.
    if (render->stateBlock_ != stateBlock_) {
        stateBlock_->retain();
        if (render->stateBlock_)
            render->stateBlock_->release();
        render->stateBlock_ = stateBlock_;
    }
    render->visible_ = visible_;
    render->rendererScale_ = rendererScale_;
    render->depthTest_ = depthTest_;
    render->depthWrite_ = depthWrite_;
}

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffectors();
    if (emitter_)
        emitter_->release();
    if (render_)
        render_->release();
    // The pool forgets its particles; whoever filled it has deleted them already.
}

void ParticleSystem3D::update(float delta) {
    // A paused system stays scheduled and returns here, which is why resuming needs only a change
    // of state.
    if (state_ != State::RUNNING)
        return;
    // getNext takes no argument, so the pool holds the position; an emitter or affector must not
    // start its own walk of this pool during its call.
    for (Particle3D* particle = particlePool_.getFirst(); particle; particle = particlePool_.getNext()) {
        if (emitter_)
            emitter_->updateEmitter(particle, delta);
        for (Particle3DAffector* affector : affectors_)
            affector->updateAffector(particle, delta);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // The base count is 0, so nothing is drawn until a subclass overrides getAliveParticleCount.
    if (getAliveParticleCount() != 0 && render_)
        render_->render(renderer, transform, this);
}

void ParticleSystem3D::startParticleSystem() {
    if (state_ == State::RUNNING)
        return;
    if (render_)
        render_->notifyStart();
    scheduleUpdate();
    state_ = State::RUNNING;
}

void ParticleSystem3D::stopParticleSystem() {
    if (state_ == State::STOP)
        return;
    if (render_)
        render_->notifyStop();
    unscheduleUpdate();
    state_ = State::STOP;
}

void ParticleSystem3D::pauseParticleSystem() {
    if (state_ == State::RUNNING)
        state_ = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (state_ == State::PAUSE)
        state_ = State::RUNNING;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) {
    if (emitter_ == emitter)
        return;
    // Retaining the new emitter before releasing the old one keeps it alive even if the old one
    // held its last reference. A null argument just removes the current emitter.
    if (emitter)
        emitter->retain();
    if (emitter_)
        emitter_->release();
    emitter_ = emitter;
    if (emitter_)
        emitter_->setParticleSystem(this);
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (render_ == render)
        return;
    if (render)
        render->retain();
    if (render_)
        render_->release();
    render_ = render;
    if (render_)
        render_->setParticleSystem(this);
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    if (!affector || affectors_.contains(affector))
        return;
    affector->setParticleSystem(this);
    affectors_.pushBack(affector);
}

void ParticleSystem3D::removeAffector(int index) {
    if (index >= 0 && index < affectors_.size())
        affectors_.erase(index);
}

void ParticleSystem3D::removeAllAffectors() {
    affectors_.clear();
}

Particle3DAffector* ParticleSystem3D::getAffector(int index) const {
    return index >= 0 && index < affectors_.size() ? affectors_.at(index) : nullptr;
}

}  // namespace engine
