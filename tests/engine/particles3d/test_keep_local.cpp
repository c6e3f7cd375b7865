// Keep-local movement: particles that follow their emitter, their own system or the parent
// system when it moves or turns, and stay where they were emitted otherwise.
#include <gtest/gtest.h>

#include <functional>

#include "ParticleTestSupport.h"

namespace engine::testing {
namespace {

// A render that draws nothing; only its flag for the parent's rotation matters here.
class SilentRender : public PURender {
  public:
    static SilentRender* create(bool ignoreParentRotation) {
        auto* render = new SilentRender(ignoreParentRotation);
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D*) override {}
    PURender* clone() override {
        SilentRender* render = create(ignoreParentRotation_);
        copyAttributesTo(render);
        return render;
    }

  private:
    explicit SilentRender(bool ignoreParentRotation) : PURender(ignoreParentRotation) {}
};

// One particle leaves the emitter at the top-level system's place (2, 0, 0) along x at 10 units
// per second. Passes of 0.5 s: the emission pass leaves it there, the next moves it to x = 7;
// then something moves or turns, and after two more passes the particle has moved 5 per pass
// plus whatever it follows. The emitter only learns its own movement at the end of a pass, so
// a particle that follows its emitter catches up one pass later than one that follows a system.
TEST_F(ParticleSystemTest, KeepLocalParticlesFollowTheirEmitterOrSystemAndOthersStay) {
    struct Case {
        const char* name;
        bool emitterLocal;
        bool systemLocal;
        bool parentLocal;
        bool ignoreParentRotation;
        std::function<void(PUParticleSystem3D* top, PUParticleSystem3D* tech, PUEmitter* emitter)> change;
        Vec3 expected;
    };
    const auto moveEmitter = [](auto*, auto*, PUEmitter* e) { e->setPosition(Vec3(0.0f, 10.0f, 0.0f)); };
    const auto moveSystem = [](auto*, PUParticleSystem3D* t, auto*) {
        t->setPosition3D(Vec3(0.0f, 10.0f, 0.0f));
    };
    const auto moveParent = [](PUParticleSystem3D* p, auto*, auto*) {
        p->setPosition3D(Vec3(2.0f, 10.0f, 0.0f));
    };
    const auto turnParent = [](PUParticleSystem3D* p, auto*, auto*) {
        p->setRotation3D(Vec3(0.0f, 90.0f, 0.0f));
    };
    const Case cases[] = {
        {"emitter keeps local: follows its emitter", true, false, false, false, moveEmitter, Vec3(17, 10, 0)},
        {"emitter not local: stays", false, false, false, false, moveEmitter, Vec3(17, 0, 0)},
        {"emitter keeps local: follows the system that carries the emitter", true, false, false, false,
         moveSystem, Vec3(17, 10, 0)},
        {"emitter and system keep local: moved once, not twice", true, true, false, false, moveSystem,
         Vec3(17, 10, 0)},
        {"parent keeps local: follows the parent", false, false, true, false, moveParent, Vec3(17, 10, 0)},
        {"parent not local: stays", false, false, false, false, moveParent, Vec3(17, 0, 0)},
        {"parent and system keep local: moved once by the system", false, true, true, false, moveParent,
         Vec3(17, 10, 0)},
        // (7, 0, 0) turns a quarter about y around the parent at (2, 0, 0) to (2, 0, -5).
        {"parent keeps local: turns with the parent", false, false, true, false, turnParent, Vec3(12, 0, -5)},
        {"parent turns, the render ignores it", false, false, true, true, turnParent, Vec3(17, 0, 0)},
        {"parent turns, the system keeps its own space", false, true, true, false, turnParent,
         Vec3(17, 0, 0)},
        {"parent turns, not local", false, false, false, false, turnParent, Vec3(17, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* tech = makeTechnique(&emitter);
        emitter->setKeepLocal(c.emitterLocal);
        tech->setKeepLocal(c.systemLocal);
        tech->setRender(SilentRender::create(c.ignoreParentRotation));
        top_->setKeepLocal(c.parentLocal);
        top_->setPosition3D(Vec3(2.0f, 0.0f, 0.0f));
        // A system works out how far it turned in a pass only when it has emitters of its own.
        PUPointEmitter* idle = PUPointEmitter::create();
        idle->setDynEmissionRate(fixed(0.0f));
        top_->addEmitter(idle);

        // The parent goes first in every pass, as the scheduler runs it.
        const auto pass = [&](float dt) {
            top_->update(dt);
            tech->update(dt);
        };
        top_->startParticleSystem();
        pass(0.0f);
        emit(tech, emitter, 1);
        pass(0.5f);
        pass(0.5f);
        PUParticle3D* particle = active(tech->getParticlePool()).at(0);
        ASSERT_NEAR(particle->position.x, 7.0f, 1e-5f);
        c.change(top_, tech, emitter);
        pass(0.5f);
        pass(0.5f);
        EXPECT_NEAR(particle->position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(particle->position.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(particle->position.z, c.expected.z, 1e-4f);
        top_->stopParticleSystem();
    }
}

}  // namespace
}  // namespace engine::testing
