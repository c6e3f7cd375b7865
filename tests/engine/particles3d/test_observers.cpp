/*
 * Checks when observers fire and what their event handlers then do to particles, components and
 * whole systems. Conditions are mostly tested by calling an observer directly on a stack particle;
 * where timing, pools or listeners matter, a technique is updated and the events are counted by a
 * small handler. Handlers are called directly too, with and without a particle, and with systems
 * that have or lack a parent. Objects are autoreleased on creation, so draining the pool destroys
 * those that no owner has retained, and the later tests depend on this. The last test lets a
 * handler destroy parts of the system that is in the middle of calling it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "AffectorTestSupport.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUEventHandlers.h"
#include "engine/particles3d/PUForceAffectors.h"
#include "engine/particles3d/PUObservers.h"

namespace engine::testing {
namespace {

using ObserverTest = ParticleSystemTest;

// Counts its events and how many came without a particle.
class CountingHandler : public PUEventHandler {
  public:
    static CountingHandler* create() {
        auto* handler = new CountingHandler();
        handler->setEventHandlerType("Counting");
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D*, PUParticle3D* particle, float) override {
        ++events;
        // Adds 1 when the pointer is null, which is how an observer reports an event that concerns
        // the whole system and not one particle.
        withoutParticle += particle == nullptr;
    }
    int events = 0;
    int withoutParticle = 0;
};

template <typename T>
CountingHandler* withCounter(T* observer) {
    // The pointer returned is not an owning one: the counter is autoreleased, and after a drain of
    // the pool it lives only as long as something else, such as the observer, retains it.
    CountingHandler* handler = CountingHandler::create();
    observer->addEventHandler(handler);
    return handler;
}

TEST_F(ObserverTest, AnIntervalLetsEveryFourthShortPassObserve) {
    PUOnEmissionObserver* observer = PUOnEmissionObserver::create();
    // The first pass observes at once, then the interval has to run down: four passes of 0.125
    // make 0.5, giving passes 1, 5 and 9. These fractions are exact in binary, so no rounding can
    // shift the pass.
    observer->setObserveInterval(0.5f);
    std::vector<int> observing;
    for (int pass = 1; pass <= 10; ++pass) {
        observer->preUpdateObserver(0.125f);
        if (observer->isObserveArmed())
            observing.push_back(pass);
    }
    EXPECT_THAT(observing, ::testing::ElementsAre(1, 5, 9));

    PUOnEmissionObserver* coarse = PUOnEmissionObserver::create();
    coarse->setObserveInterval(0.5f);
    for (int pass = 0; pass < 4; ++pass) {
        // A pass of 0.75 is longer than the interval of 0.5, so the wait is over by each new pass.
        // Time left over from one pass must not silence the next.
        coarse->preUpdateObserver(0.75f);
        EXPECT_TRUE(coarse->isObserveArmed());
    }
}

TEST_F(ObserverTest, OnCountFiresByItsComparisonAndRestartsAtOne) {
    // The count includes the particle being observed, so the first one is compared as 1. Below 3
    // therefore fires for particles 1 and 2, equal to 3 for the third alone, and above 3 from the
    // fourth on. Nothing is below 0, so that row stays silent.
    struct Case {
        int compare;
        uint32_t threshold;
        std::vector<bool> fires;  // for the first five emitted particles
    } cases[] = {
        {CO_LESS_THAN, 0, {false, false, false, false, false}},
        {CO_LESS_THAN, 3, {true, true, false, false, false}},
        {CO_EQUALS, 3, {false, false, true, false, false}},
        {CO_GREATER_THAN, 3, {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        PUOnCountObserver* observer = PUOnCountObserver::create();
        observer->setCompare(c.compare);
        observer->setThreshold(c.threshold);
        // The second run must match the first, which holds only if the start notice resets the
        // count. Without the reset the second run would begin at 6.
        for (int run = 0; run < 2; ++run) {
            observer->notifyStart();
            std::vector<bool> fires;
            for (int i = 0; i < 5; ++i) {
                PUParticle3D particle;
                // Only particles carrying the emitted flag are counted; the two checks after the
                // runs cover a particle without it and a null pointer.
                particle.addEventFlags(PUParticle3D::PEF_EMITTED);
                fires.push_back(observer->observe(&particle, 0.1f));
            }
            EXPECT_EQ(fires, c.fires) << "compare " << c.compare << " threshold " << c.threshold;
        }
        PUParticle3D notEmitted;
        EXPECT_FALSE(observer->observe(&notEmitted, 0.1f));
        EXPECT_FALSE(observer->observe(nullptr, 0.1f));
    }
}

TEST_F(ObserverTest, ParticleConditionsAsATable) {
    // Each row makes a fresh observer, prepares a fresh particle and names the expected answer.
    // The casts give the lambdas the common base pointer as their return type.
    struct Case {
        const char* name;
        std::function<PUObserver*()> make;
        std::function<void(PUParticle3D&)> set;
        bool fires;
    } cases[] = {
        {"position, no axis", [] { return static_cast<PUObserver*>(PUOnPositionObserver::create()); },
         [](PUParticle3D& p) { p.position = Vec3(-100.0f, -100.0f, -100.0f); }, false},
        {"position x scaled below",
         [] {
             // The threshold is multiplied by the system's scale: 2 * 3 = 6. No comparison is set
             // here, so the default applies, and it fires below the threshold: x = 5 fires, and x
             // = 7 in the next row does not.
             auto* o = PUOnPositionObserver::create();
             o->setThresholdX(2.0f);
             o->notifyRescaled(Vec3(3.0f, 1.0f, 1.0f));
             return static_cast<PUObserver*>(o);
         },
         [](PUParticle3D& p) { p.position = Vec3(5.0f, 0.0f, 0.0f); }, true},
        {"position x scaled above",
         [] {
             auto* o = PUOnPositionObserver::create();
             o->setThresholdX(2.0f);
             o->notifyRescaled(Vec3(3.0f, 1.0f, 1.0f));
             return static_cast<PUObserver*>(o);
         },
         [](PUParticle3D& p) { p.position = Vec3(7.0f, 0.0f, 0.0f); }, false},
        {"time older than 0", [] { return static_cast<PUObserver*>(PUOnTimeObserver::create()); },
         [](PUParticle3D& p) { p.timeToLive = 9.5f; }, true},
        {"time just born", [] { return static_cast<PUObserver*>(PUOnTimeObserver::create()); },
         [](PUParticle3D&) {}, false},
        {"velocity equals 0, at rest",
         [] {
             auto* o = PUOnVelocityObserver::create();
             o->setCompare(CO_EQUALS);
             return static_cast<PUObserver*>(o);
         },
         [](PUParticle3D& p) { p.emissionVelocity = 0.0f; }, true},
        {"velocity equals 0, moving",
         [] {
             auto* o = PUOnVelocityObserver::create();
             o->setCompare(CO_EQUALS);
             return static_cast<PUObserver*>(o);
         },
         [](PUParticle3D& p) {
             // Even a speed of 0.001 must count as moving when it is compared with exactly 0.
             p.emissionVelocity = 1.0f;
             p.direction = Vec3(0.001f, 0.0f, 0.0f);
             p.emissionDirectionLength = 1.0f;
         },
         false},
        {"collision", [] { return static_cast<PUObserver*>(PUOnCollisionObserver::create()); },
         [](PUParticle3D& p) { p.addEventFlags(PUParticle3D::PEF_COLLIDED); }, true},
        {"expire without the flag", [] { return static_cast<PUObserver*>(PUOnExpireObserver::create()); },
         [](PUParticle3D&) {}, false},
        {"event flag mask",
         [] {
             auto* o = PUOnEventFlagObserver::create();
             // One matching bit is enough: the particle carries only the collided flag, while the
             // mask asks for expired or collided.
             o->setEventFlagMask(PUParticle3D::PEF_EXPIRED | PUParticle3D::PEF_COLLIDED);
             return static_cast<PUObserver*>(o);
         },
         [](PUParticle3D& p) { p.addEventFlags(PUParticle3D::PEF_COLLIDED); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PUObserver* observer = c.make();
        PUParticle3D particle;
        c.set(particle);
        // Asks for the bare condition, so neither intervals nor handlers play a part in the
        // result.
        EXPECT_EQ(observer->observe(&particle, 0.1f), c.fires);
    }
}

TEST_F(ObserverTest, OnClearFiresOnceWhenTheLastParticleGoesAndOnRandomHonoursItsThreshold) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUOnClearObserver* clear = PUOnClearObserver::create();
    CountingHandler* cleared = withCounter(clear);
    tech->addObserver(clear);
    start(tech);
    tech->update(0.1f);
    EXPECT_EQ(cleared->events, 0);  // nothing seen yet

    emit(tech, emitter, 2);
    // The observer has to see live particles before it can notice that they are gone. This pass
    // shows it two, the long pass after it ends their lives, and the further passes must not
    // repeat the event.
    tech->update(0.1f);
    tech->update(20.0f);  // both expire
    tech->update(0.1f);
    tech->update(0.1f);
    EXPECT_EQ(cleared->events, 1);
    // No particle is left to report when the system is clear, so the handler receives null.
    EXPECT_EQ(cleared->withoutParticle, 1);

    // New particles arm the observer again, so a second emptying gives a second event.
    emit(tech, emitter, 1);
    tech->update(20.0f);
    tech->update(0.1f);
    EXPECT_EQ(cleared->events, 2);

    PUOnRandomObserver* never = PUOnRandomObserver::create();
    // A pass fires when its random draw exceeds the threshold. Draws lie between 0 and 1, so 1 can
    // never be exceeded and -0.1 is exceeded each time, which makes both outcomes certain.
    never->setThreshold(1.0f);
    CountingHandler* none = withCounter(never);
    PUOnRandomObserver* always = PUOnRandomObserver::create();
    always->setThreshold(-0.1f);
    CountingHandler* all = withCounter(always);
    for (int pass = 0; pass < 20; ++pass) {
        never->preUpdateObserver(0.1f);
        always->preUpdateObserver(0.1f);
        PUParticle3D particle;
        // The draw is made once per pass, before the particles. Were this call to observe as well,
        // the count would pass 20 and some events would carry a particle.
        always->updateObserver(&particle, 0.1f, pass == 0);  // never observes one by one
    }
    EXPECT_EQ(none->events, 0);
    EXPECT_EQ(all->events, 20);
    EXPECT_EQ(all->withoutParticle, 20);
}

TEST_F(ObserverTest, OnQuotaOfNonParticleKindsIsAlwaysReachedAndUntilEventNeedsHandlers) {
    PUParticleSystem3D* tech = makeTechnique();
    PUOnQuotaObserver* quota = PUOnQuotaObserver::create();
    quota->setParticleTypeToObserve(PUParticle3D::PT_AFFECTOR);
    tech->addObserver(quota);
    // The technique holds no affectors at all, yet the quota counts as reached, because for this
    // kind the observer does not compare a live count with a limit.
    quota->postUpdateObserver(0.1f);
    EXPECT_TRUE(quota->isQuotaReached());

    PUOnTimeObserver* noHandlers = PUOnTimeObserver::create();
    noHandlers->setObserveUntilEvent(true);
    PUParticle3D old;
    old.timeToLive = 1.0f;
    // The condition is true here, but no handler ran, so the observer must not mark its event as
    // done.
    noHandlers->handleObserve(&old, 0.1f);
    EXPECT_FALSE(noHandlers->getEventHandlersExecuted());

    PUOnTimeObserver* once = PUOnTimeObserver::create();
    once->setObserveUntilEvent(true);
    CountingHandler* handler = withCounter(once);
    // The condition holds in all three calls, but observing ends with the first event. The start
    // notice below clears that mark, which allows one more.
    for (int i = 0; i < 3; ++i)
        once->handleObserve(&old, 0.1f);
    EXPECT_EQ(handler->events, 1);
    once->notifyStart();
    once->handleObserve(&old, 0.1f);
    EXPECT_EQ(handler->events, 2);
}

TEST_F(ObserverTest, CopiesAppendHandlerCopiesAfterTheTargetsOwn) {
    PUOnExpireObserver* source = PUOnExpireObserver::create();
    PUDoScaleEventHandler* scale = PUDoScaleEventHandler::create();
    scale->setScaleFraction(0.7f);
    source->addEventHandler(scale);
    PUOnExpireObserver* target = PUOnExpireObserver::create();
    // The target gets a handler of its own first, to show that copying adds to its list and
    // replaces nothing: the own handler stays at index 0 and the copy comes at index 1.
    target->addEventHandler(PUDoFreezeEventHandler::create());
    source->copyAttributesTo(target);
    ASSERT_EQ(target->getEventHandlers().size(), 2u);
    EXPECT_EQ(target->getEventHandlers()[0]->getEventHandlerType(), "DoFreeze");
    auto* copied = dynamic_cast<PUDoScaleEventHandler*>(target->getEventHandlers()[1]);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, scale);
    EXPECT_EQ(copied->getScaleFraction(), 0.7f);
    // The copy must point back to the observer that now holds it. A pointer still naming the
    // source would dangle once the source is destroyed.
    EXPECT_EQ(copied->getPUObserver(), target);

    // Each built-in type must be creatable by its name.
    for (const char* type : {"OnClear", "OnCollision", "OnCount", "OnEmission", "OnEventFlag", "OnExpire",
                             "OnPosition", "OnQuota", "OnRandom", "OnTime", "OnVelocity"})
        EXPECT_NE(PUObserverManager::Instance()->createObserver(type), nullptr) << type;
}

// --- Event handlers -----------------------------------------------------------------------

TEST_F(ObserverTest, HandlersActingOnTheParticleDoNothingWithoutOne) {
    PUParticleSystem3D* tech = makeTechnique();
    PULinearForceAffector* force = PULinearForceAffector::create();
    force->setName("push");
    // The named affector and emitter do exist, so it is the null particle alone that keeps the
    // handlers from acting.
    tech->addAffector(force);
    PUDoAffectorEventHandler* doAffector = PUDoAffectorEventHandler::create();
    doAffector->setAffectorName("push");
    doAffector->setPrePost(true);
    PUDoPlacementParticleEventHandler* placement = PUDoPlacementParticleEventHandler::create();
    placement->setForceEmitterName("emitter");
    for (PUEventHandler* handler : std::initializer_list<PUEventHandler*>{
             doAffector, placement, PUDoExpireEventHandler::create(), PUDoFreezeEventHandler::create(),
             PUDoScaleEventHandler::create(), PUDoStopSystemEventHandler::create()})
        handler->handle(tech, nullptr, 0.1f);
    // Without a particle the placement handler must return before it looks up the emitter's system
    // or registers itself as a listener there.
    EXPECT_EQ(placement->getFoundSystem(), nullptr);
    EXPECT_TRUE(tech->getListeners().empty());
}

TEST_F(ObserverTest, DoScaleShortensTheLifeOrLengthensTheDirection) {
    PUDoScaleEventHandler* life = PUDoScaleEventHandler::create();
    PUParticle3D particle;
    particle.timeToLive = 5.0f;
    // This handler works on the particle alone, so the system may be null. The scale type is left
    // at its default, which changes the time to live.
    life->handle(nullptr, &particle, 0.1f);
    EXPECT_FLOAT_EQ(particle.timeToLive, 4.9f);

    PUDoScaleEventHandler* speed = PUDoScaleEventHandler::create();
    speed->setScaleType(PUDoScaleEventHandler::ST_VELOCITY);
    speed->setScaleFraction(0.5f);
    particle.direction = Vec3(2.0f, -4.0f, 0.0f);
    // The direction grows by itself times fraction and frame time: 1 + 0.5 * 0.1 = 1.05, so 2
    // becomes 2.1 and -4 becomes -4.2.
    speed->handle(nullptr, &particle, 0.1f);
    expectNear(particle.direction, Vec3(2.1f, -4.2f, 0.0f), 1e-5f);
}

TEST_F(ObserverTest, ADisabledAffectorStillRunsForTheDoAffectorHandler) {
    PUParticleSystem3D* tech = makeTechnique();
    PULinearForceAffector* force = PULinearForceAffector::create();
    force->setName("push");
    force->setForceVector(Vec3(0.0f, 10.0f, 0.0f));
    // Disabling takes the affector out of the normal update only. The handler finds it by name and
    // runs it regardless, adding 10 * 0.5 = 5 to y.
    force->setEnabled(false);
    tech->addAffector(force);
    PUDoAffectorEventHandler* handler = PUDoAffectorEventHandler::create();
    handler->setAffectorName("push");
    handler->setPrePost(true);
    PUParticle3D particle;
    handler->handle(tech, &particle, 0.5f);
    expectNear(particle.direction, Vec3(0.0f, 5.0f, 0.0f));
}

TEST_F(ObserverTest, PlacementEmitsAtTheObservedParticleAndStopsListeningOnStopAndDestruction) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUOnExpireObserver* observer = PUOnExpireObserver::create();
    tech->addObserver(observer);
    PUDoPlacementParticleEventHandler* placement = PUDoPlacementParticleEventHandler::create();
    placement->setForceEmitterName("emitter");
    observer->addEventHandler(placement);
    start(tech);

    PUParticle3D base;
    // Position, direction and colour all differ from what the emitter gives, so the checks show
    // which of them are taken over: the position is, while direction and colour stay the
    // emitter's.
    base.position = Vec3(5.0f, 6.0f, 7.0f);
    base.direction = Vec3(0.0f, 0.0f, 3.0f);
    base.colour = Vec4(0.0f, 1.0f, 0.0f, 1.0f);
    // The handler registers as a listener on the emitter's system and forces an emission, so that
    // it can move the new particle as it is emitted. The registration stays afterwards.
    placement->handle(tech, &base, 0.1f);
    std::vector<PUParticle3D*> placed = active(tech->getParticlePool());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->position, Vec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(placed[0]->emissionPosition, Vec3(5.0f, 6.0f, 7.0f));
    expectNear(placed[0]->direction, Vec3(10.0f, 0.0f, 0.0f));  // keeps its own direction
    EXPECT_EQ(placed[0]->colour, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_EQ(tech->getListeners().size(), 1u);

    // The handler is still listening during this emission but has no particle to place at the
    // moment, so the new one must stay at the emitter's origin.
    emit(tech, emitter, 1);  // an ordinary emission is left alone
    EXPECT_EQ(active(tech->getParticlePool()).back()->position, Vec3(0.0f, 0.0f, 0.0f));

    top_->stopParticleSystem();
    // Stopping does not end the technique at once. Its remaining particles have to expire first,
    // and only then does the handler take itself off the listener list.
    for (int pass = 0; pass < 3; ++pass)  // the particles run out and the technique stops
        tech->update(20.0f);
    EXPECT_TRUE(tech->getListeners().empty());

    // After a restart the handler must register anew, and exactly once.
    top_->startParticleSystem();
    placement->handle(tech, &base, 0.1f);
    EXPECT_EQ(tech->getListeners().size(), 1u);

    // This observer is added to no technique, so the autorelease pool is its only owner.
    PUOnExpireObserver* loose = PUOnExpireObserver::create();
    PUDoPlacementParticleEventHandler* transient = PUDoPlacementParticleEventHandler::create();
    transient->setForceEmitterName("emitter");
    loose->addEventHandler(transient);
    transient->handle(tech, &base, 0.1f);
    EXPECT_EQ(tech->getListeners().size(), 2u);
    // Draining would also release the autoreleased top system, so it is retained across the drain
    // and handed back to the pool afterwards, leaving its reference count as it was.
    top_->retain();
    drainPool();  // the loose observer goes, and its handler with it
    top_->autorelease();
    EXPECT_EQ(tech->getListeners().size(), 1u);
    emit(tech, emitter, 1);  // would reach a destroyed handler if it were still registered
}

TEST_F(ObserverTest, EnablingComponentsByNameAcrossTechniques) {
    PUParticleSystem3D* tech = makeTechnique();
    PUParticleSystem3D* sibling = PUParticleSystem3D::create();
    sibling->setName("sibling");
    top_->addChild(sibling);
    PULinearForceAffector* force = PULinearForceAffector::create();
    force->setName("push");
    // The affector sits in the sibling while the handler is called with the first technique, so
    // the search has to go through the parent to the other techniques.
    sibling->addAffector(force);
    start(tech);

    PUDoEnableComponentEventHandler* affectorOff = PUDoEnableComponentEventHandler::create();
    affectorOff->setComponentType(PUDoEnableComponentEventHandler::CT_AFFECTOR);
    affectorOff->setComponentName("push");
    affectorOff->setComponentEnabled(false);
    affectorOff->handle(tech, nullptr, 0.1f);
    EXPECT_FALSE(force->isEnabled());

    PUDoEnableComponentEventHandler* techniqueOff = PUDoEnableComponentEventHandler::create();
    techniqueOff->setComponentType(PUDoEnableComponentEventHandler::CT_TECHNIQUE);
    techniqueOff->setComponentName("sibling");
    techniqueOff->setComponentEnabled(false);
    techniqueOff->handle(tech, nullptr, 0.1f);
    EXPECT_FALSE(sibling->isEnabled());

    // A technique without a parent has no siblings to search, not even itself: the name matches,
    // yet it stays enabled. The stop handler is also called on it and must cope with the null
    // parent.
    PUParticleSystem3D* orphan = PUParticleSystem3D::create();
    orphan->setName("orphan");
    techniqueOff->setComponentName("orphan");
    techniqueOff->handle(orphan, nullptr, 0.1f);
    EXPECT_TRUE(orphan->isEnabled());
    PUDoStopSystemEventHandler::create()->handle(orphan, nullptr, 0.1f);

    // The handler is given the technique but stops the top system above it.
    PUDoStopSystemEventHandler::create()->handle(tech, nullptr, 0.1f);
    EXPECT_EQ(top_->getState(), ParticleSystem3D::State::STOP);
    for (const char* type : {"DoAffector", "DoEnableComponent", "DoExpire", "DoFreeze", "DoPlacementParticle",
                             "DoScale", "DoStopSystem"})
        EXPECT_NE(PUEventHandlerManager::Instance()->createEventHandler(type), nullptr) << type;
}

// Runs its action once armed; sees every particle.
class ActingHandler : public PUEventHandler {
  public:
    // The action is stored on the handler itself. Anything it captures by reference must outlive
    // the last call, as the locals of the test's loop body do.
    static ActingHandler* create(std::function<void(PUParticleSystem3D*)> action) {
        auto* handler = new ActingHandler();
        handler->action_ = std::move(action);
        handler->setEventHandlerType("Acting");
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D* system, PUParticle3D*, float) override {
        // Staying unarmed lets the test start, emit and drain the pool with the handler already in
        // place, and choose the pass in which the action runs.
        if (armed && system)
            action_(system);
    }
    bool armed = false;

  private:
    std::function<void(PUParticleSystem3D*)> action_;
};

class SeeingObserver : public PUObserver {
  public:
    static SeeingObserver* create() {
        auto* observer = new SeeingObserver();
        observer->setObserverType("Seeing");
        observer->autorelease();
        return observer;
    }
    // Firing for every particle makes sure that the handlers are reached in the armed pass,
    // whatever state the particles are in.
    bool observe(PUParticle3D*, float) override { return true; }
};

// A handler may take away the floor it stands on: its observer, the technique's pools or
// emitters (which moving particles still name), or the technique and its effect. The pass goes
// on safely and the stock handler after it sees no freed parent.
TEST_F(ObserverTest, AHandlerMayTearDownWhatItRunsIn) {
    struct Case {
        const char* name;
        std::function<void(PUParticleSystem3D* technique, PUParticleSystem3D* effect)> action;
    };
    const Case cases[] = {
        {"removes the observers",
         [](PUParticleSystem3D* t, PUParticleSystem3D*) { t->removeAllObservers(); }},
        {"force-stops", [](PUParticleSystem3D* t, PUParticleSystem3D*) { t->forceStopParticleSystem(); }},
        {"removes the emitters", [](PUParticleSystem3D* t, PUParticleSystem3D*) { t->removeAllEmitters(); }},
        {"drops the effect",
         [](PUParticleSystem3D* t, PUParticleSystem3D* effect) {
             // Detaching comes first, so the technique loses its parent's reference while the
             // effect still exists; releasing the effect then destroys it too.
             t->removeFromParentAndCleanup(true);
             effect->release();  // the last reference: the effect goes in the middle of the pass
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUPointEmitter* emitter = nullptr;
        PUParticleSystem3D* tech = makeTechnique(&emitter);
        PUParticleSystem3D* effect = top_;
        // This reference keeps the effect alive when the pool is drained below. It is given up
        // either inside the action that drops the effect or after the pass for the other cases.
        effect->retain();
        bool acted = false;
        ActingHandler* acting = ActingHandler::create([&](PUParticleSystem3D* t) {
            // The flag is set before the action runs, so further particles, or calls made from
            // within the action, cannot tear things down twice. A second release of the effect
            // would be one too many.
            if (!std::exchange(acted, true))
                c.action(t, effect);
        });
        // The acting handler is first in the first observer. Behind it come the stop handler in
        // the same list and a whole second observer, so the teardown happens with work still
        // pending in both loops.
        for (int o = 0; o < 2; ++o) {
            SeeingObserver* observer = SeeingObserver::create();
            observer->addEventHandler(o == 0 ? static_cast<PUEventHandler*>(acting)
                                             : CountingHandler::create());
            observer->addEventHandler(PUDoStopSystemEventHandler::create());
            tech->addObserver(observer);
        }
        start(tech);
        emit(tech, emitter, 3);
        tech->update(0.1f);  // the new particles lose their "emitted" mark
        drainPool();         // the effect, its technique and the handlers are kept by their owners only
        acting->armed = true;
        // After this pass the technique may be gone, so nothing below uses its pointer; only the
        // local flag is read.
        tech->update(0.1f);
        EXPECT_TRUE(acted);
        // Balances the retain above, except where the action has already released the effect.
        if (std::string(c.name) != "drops the effect")
            effect->release();
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing
