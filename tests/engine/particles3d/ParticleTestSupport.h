// Shared set-up of the particle-effect tests: a fresh director per test (nodes take their
// scheduler from it), seeded random sources, a technique built in code under a top-level
// system, and recording components that log what the system asks of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PURender.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/ParticleRandom.h"
#include "engine/scene/Director.h"

namespace engine::testing {

using EventLog = std::vector<std::string>;

inline std::unique_ptr<PUDynamicAttribute> fixed(float value) {
    auto attribute = std::make_unique<PUDynamicAttributeFixed>();
    attribute->setValue(value);
    return attribute;
}

// Logs the notifications and, per particle, "update <index> first" where the index is the
// particle's place among the particles emitted so far (kept in its mass by the fixture).
class RecordingAffector : public PUAffector {
  public:
    static RecordingAffector* create(EventLog* log) {
        auto* affector = new RecordingAffector();
        affector->log_ = log;
        affector->setAffectorType("Recording");
        affector->autorelease();
        return affector;
    }
    void notifyStart() override { log("start"); }
    void notifyStop() override { log("stop"); }
    void notifyPause() override { log("pause"); }
    void notifyResume() override { log("resume"); }
    void prepare() override { log("prepare"); }
    void unPrepare() override { log("unPrepare"); }
    void firstParticleUpdate(PUParticle3D* particle, float) override { log("first " + tag(particle)); }
    void updatePUAffector(PUParticle3D* particle, float) override {
        ++updates;
        log("update " + tag(particle));
    }
    void copyAttributesTo(PUAffector* affector) override {
        PUAffector::copyAttributesTo(affector);
        if (auto* recording = dynamic_cast<RecordingAffector*>(affector))
            recording->log_ = log_;
    }
    static std::string tag(const PUParticle3D* particle) {
        return std::to_string(static_cast<int>(particle->mass));
    }

    int updates = 0;

  private:
    void log(const std::string& text) {
        if (log_)
            log_->push_back("affector " + text);
    }
    EventLog* log_ = nullptr;
};

class RecordingObserver : public PUObserver {
  public:
    static RecordingObserver* create(EventLog* log) {
        auto* observer = new RecordingObserver();
        observer->log_ = log;
        observer->setObserverType("Recording");
        observer->autorelease();
        return observer;
    }
    void notifyStop() override { log_->push_back("observer stop"); }
    void updateObserver(PUParticle3D* particle, float dt, bool firstParticle) override {
        log_->push_back("observe " + RecordingAffector::tag(particle) + (firstParticle ? " first" : "") +
                        (particle->hasEventFlags(PUParticle3D::PEF_EXPIRED) ? " expired" : ""));
        PUObserver::updateObserver(particle, dt, firstParticle);
    }
    bool observe(PUParticle3D*, float) override { return false; }

  private:
    EventLog* log_ = nullptr;
};

class RecordingRender : public PURender {
  public:
    static RecordingRender* create(EventLog* log) {
        auto* render = new RecordingRender();
        render->log_ = log;
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D* system) override {
        log_->push_back("render " + std::to_string(system->getParticlePool().getActiveDataSize()));
    }
    void notifyStop() override {
        PURender::notifyStop();
        log_->push_back("render stop");
    }
    void updateRender(PUParticle3D* particle, float, bool firstParticle) override {
        if (firstParticle)
            log_->push_back("render first " + RecordingAffector::tag(particle));
    }
    PURender* clone() override {
        RecordingRender* render = create(log_);
        copyAttributesTo(render);
        return render;
    }

  private:
    RecordingRender() : PURender(false) {}
    EventLog* log_ = nullptr;
};

class RecordingListener : public PUListener {
  public:
    void particleEmitted(PUParticleSystem3D*, PUParticle3D*) override { ++emitted; }
    void particleExpired(PUParticleSystem3D*, PUParticle3D*) override { ++expired; }
    int emitted = 0;
    int expired = 0;
};

class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::srand(7);
        particleRandomEngine().seed(7);
        PUAffectorManager::Instance()->registerType(
            "Recording", [] { return static_cast<PUAffector*>(RecordingAffector::create(nullptr)); });
    }
    void TearDown() override {
        drainPool();
        Director::destroyInstance();
        drainPool();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // A top-level system with one technique named "tech" whose point emitter "emitter" sends
    // particles along x at 10 units per second, without spread, living 10 seconds, with no
    // emission of its own until a test sets a rate.
    PUParticleSystem3D* makeTechnique(PUPointEmitter** emitterOut = nullptr) {
        top_ = PUParticleSystem3D::create();
        PUParticleSystem3D* tech = PUParticleSystem3D::create();
        tech->setName("tech");
        top_->addChild(tech);
        PUPointEmitter* emitter = PUPointEmitter::create();
        emitter->setName("emitter");
        emitter->setParticleDirection(Vec3(1.0f, 0.0f, 0.0f));
        emitter->setDynAngle(fixed(0.0f));
        emitter->setDynVelocity(fixed(10.0f));
        emitter->setDynTotalTimeToLive(fixed(10.0f));
        emitter->setDynEmissionRate(fixed(0.0f));
        tech->addEmitter(emitter);
        if (emitterOut)
            *emitterOut = emitter;
        return tech;
    }
    // Starts the effect and runs the technique's first (preparing) pass with no time.
    void start(PUParticleSystem3D* tech) {
        top_->startParticleSystem();
        tech->update(0.0f);
    }
    // Emits count particles at once, numbering them in their mass so recordings name them.
    void emit(PUParticleSystem3D* tech, PUEmitter* emitter, unsigned int count) {
        for (unsigned int i = 0; i < count; ++i) {
            emitter->setDynParticleMass(fixed(static_cast<float>(nextParticle_++)));
            tech->forceEmission(emitter, 1);
        }
    }
    static std::vector<PUParticle3D*> active(const ParticlePool& pool) {
        std::vector<PUParticle3D*> particles;
        for (Particle3D* particle : pool.getActiveParticleList())
            particles.push_back(static_cast<PUParticle3D*>(particle));
        return particles;
    }

    EventLog log_;  // outlives the systems, which are released in TearDown
    PUParticleSystem3D* top_ = nullptr;
    int nextParticle_ = 0;
};

}  // namespace engine::testing
