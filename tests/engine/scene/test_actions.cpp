// Actions and the action manager: timing at dt 0.25, removal during a pass, composites, property
// actions and ease actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Scheduler.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/EaseActions.h"
#include "engine/scene/PropertyActions.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

// An interval action that writes what it is told into a log: "start", "0.25", "stop".
class Probe : public ActionInterval {
  public:
    // The log is borrowed and must outlive the probe and its clones. The name is put in front of
    // each entry, so several probes can share one log.
    static Probe* create(float duration, std::vector<std::string>* log, const std::string& name = "") {
        auto* probe = new Probe();
        probe->initWithDuration(duration);
        probe->log_ = log;
        probe->name_ = name;
        probe->autorelease();
        return probe;
    }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        log_->push_back(name_ + "start");
    }
    void update(float t) override {
        char text[32];
        // %g drops trailing zeros, so progress appears as "0", "0.25" or "1", which is what the
        // expected logs spell out.
        std::snprintf(text, sizeof(text), "%g", t);
        log_->push_back(name_ + text);
        // The hook runs after the entry is written, so a step is on record even when the hook
        // removes actions.
        if (onUpdate)
            onUpdate();
    }
    void stop() override {
        log_->push_back(name_ + "stop");
        ActionInterval::stop();
    }
    // The copy writes to the same log under the same name, but does not take over onUpdate.
    Probe* clone() const override { return create(duration_, log_, name_); }
    // Nothing is played backwards; the added "r" only shows in the log that the reversed copy was
    // the one running.
    Probe* reverse() const override { return create(duration_, log_, name_ + "r"); }

    // Optional; lets a test change the action manager in the middle of a step.
    std::function<void()> onUpdate;

  private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

using Log = std::vector<std::string>;

// Drives actions through the director's scheduler, one call of frame per simulated frame, and
// compares what the probes logged with an exact list of calls. Nodes are mostly outside any
// running scene, so tests pass the paused flag to the manager themselves instead of going through
// runAction.
class ActionTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Fetched anew for each test, because TearDown destroys the director and the old pointer
        // goes with it.
        manager = director()->getActionManager();
    }
    // One frame of the scheduler: the manager's pass runs first.
    void frame(float dt) { director()->getScheduler()->update(dt); }
    ActionManager* manager = nullptr;
};

TEST_F(ActionTest, IntervalActionTimingAtQuarterSeconds) {
    Log log;
    Node* node = Node::create();
    manager->addAction(Probe::create(1.0f, &log), node, false);
    EXPECT_EQ(log, (Log{"start"}));
    // Five frames are needed for one second: the first gives 0, the other four give 0.25 to 1.
    for (int i = 0; i < 5; ++i)
        frame(0.25f);
    // The first step delivers update(0) and ignores its dt; the last one exactly 1.
    EXPECT_EQ(log, (Log{"start", "0", "0.25", "0.5", "0.75", "1", "stop"}));
    // The finished action was removed in the same frame that stopped it.
    EXPECT_EQ(manager->countRunningActions(node), 0);
}

TEST_F(ActionTest, ZeroDurationAndInstantActions) {
    Log log;
    Node* node = Node::create();
    Probe* zero = Probe::create(0.0f, &log, "z");
    // This is FLT_EPSILON: zero and negative durations are raised to it, so dividing elapsed time
    // by the duration stays defined.
    EXPECT_FLOAT_EQ(zero->getDuration(), 1.1920929e-7f);
    Probe* negative = Probe::create(-3.0f, &log, "n");
    EXPECT_FLOAT_EQ(negative->getDuration(), 1.1920929e-7f);
    manager->addAction(zero, node, false);
    frame(0.25f);
    // The first step only delivers 0, so even a zero-length action survives one frame; the second
    // overshoots hugely and is clamped to 1.
    EXPECT_EQ(manager->countRunningActions(node), 1);
    frame(0.25f);
    EXPECT_EQ(log, (Log{"zstart", "z0", "z1", "zstop"}));

    int calls = 0;
    manager->addAction(CallFunc::create([&] { ++calls; }), node, false);
    // Adding starts the action but does not run the callback; that waits for the first step, which
    // does it even with a dt of 0.
    EXPECT_EQ(calls, 0);
    frame(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->countRunningActions(node), 0);
}

TEST_F(ActionTest, PausedEntriesAreNotStepped) {
    Log log;
    Node* node = Node::create();
    manager->addAction(Probe::create(1.0f, &log, "a"), node, true);
    frame(0.25f);
    EXPECT_EQ(log, (Log{"astart"}));  // started at once, not stepped
    // An existing entry keeps its flag whatever the argument.
    manager->addAction(Probe::create(1.0f, &log, "b"), node, false);
    frame(0.25f);
    EXPECT_EQ(log, (Log{"astart", "bstart"}));
    EXPECT_EQ(manager->countRunningActions(node), 2);  // paused actions count
    manager->resumeTarget(node);
    frame(0.25f);
    // Time spent paused is not made up: both actions begin at 0 on the first step after the
    // resume, in the order they were added.
    EXPECT_EQ(log, (Log{"astart", "bstart", "a0", "b0"}));

    // A node that is not running adds its actions paused.
    Node* idle = Node::create();
    idle->runAction(Probe::create(1.0f, &log, "c"));
    frame(0.25f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "cstart"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c0"), 0);
}

// Here b removes a during its own step, which moves c one place forward in the list under
// iteration. The pass must correct its position, or c would miss its turn. No "astop" appears, so
// removal does not call stop.
TEST_F(ActionTest, RemovingAnEarlierActionDuringAStepSkipsNone) {
    Log log;
    Node* node = Node::create();
    Probe* first = Probe::create(1.0f, &log, "a");
    Probe* second = Probe::create(1.0f, &log, "b");
    Probe* third = Probe::create(1.0f, &log, "c");
    manager->addAction(first, node, false);
    manager->addAction(second, node, false);
    manager->addAction(third, node, false);
    log.clear();
    second->onUpdate = [&] {
        // Only true the first time; after a is gone the count is 2 and the hook does nothing.
        if (manager->countRunningActions(node) == 3)
            manager->removeAction(first);
    };
    frame(0.25f);
    EXPECT_EQ(log, (Log{"a0", "b0", "c0"}));
    frame(0.25f);
    EXPECT_EQ(log, (Log{"a0", "b0", "c0", "b0.25", "c0.25"}));
}

TEST_F(ActionTest, StoppingAllOfItsOwnNodesActionsDuringAStep) {
    Log log;
    Node* node = Node::create();
    Probe* first = Probe::create(1.0f, &log, "a");
    manager->addAction(first, node, false);
    manager->addAction(Probe::create(1.0f, &log, "b"), node, false);
    log.clear();
    // The action removes itself as well as its neighbour, so the manager has to keep it alive
    // until its update has returned.
    first->onUpdate = [&] { node->stopAllActions(); };
    frame(0.25f);
    // a finishes its step; b is not stepped; nothing is stopped.
    EXPECT_EQ(log, (Log{"a0"}));
    EXPECT_EQ(manager->countRunningActions(node), 0);
    EXPECT_EQ(manager->getActionByTag(-1, node), nullptr);
}

// A node that, when it goes, stops the actions of another node it keeps.
class Keeper : public Node {
  public:
    // The creator must retain this node first, since the destructor gives back that reference.
    Node* kept = nullptr;
    ~Keeper() override {
        kept->stopAllActions();
        kept->release();
    }
};

TEST_F(ActionTest, FreeingANodeHeldOnlyByItsEntryCannotFreeTheNextEntryUnderThePass) {
    Log log;
    // Made with new and not autoreleased, so the test holds the only reference until addAction,
    // and the release below leaves the manager's entry as the last holder.
    auto* keeper = new Keeper();
    Node* kept = Node::create();
    kept->retain();
    keeper->kept = kept;
    Node* third = Node::create();
    manager->addAction(Probe::create(10.0f, &log, "k"), keeper, false);
    manager->addAction(Probe::create(10.0f, &log, "n"), kept, false);
    manager->addAction(Probe::create(10.0f, &log, "t"), third, false);
    keeper->release();  // now only its entry holds the keeper
    log.clear();
    // End of the keeper's turn: its entry goes, the keeper goes, and with it the entry that
    // comes next in the pass.
    frame(0.25f);
    // "n0" is absent: the keeper's destructor removed that entry before its turn, and the pass
    // still went on to the third node.
    EXPECT_EQ(log, (Log{"k0", "t0"}));
    EXPECT_EQ(manager->countRunningActions(kept), 0);
    frame(0.25f);
    // The second step has 0.25 s elapsed of 10 s, hence 0.025.
    EXPECT_EQ(log.back(), "t0.025");
}

TEST_F(ActionTest, NodeHeldOnlyByItsEntryIsDroppedWithoutStop) {
    Log log;
    Node* node = Node::create();
    node->retain();
    // Takes away the pool's reference, so after the release below the node lives through its entry
    // alone.
    drainPool();
    manager->addAction(Probe::create(10.0f, &log), node, false);
    node->release();
    log.clear();
    frame(0.25f);
    EXPECT_EQ(log, (Log{"0"}));  // stepped once, then dropped without stop
}

TEST_F(ActionTest, TagsAndCounts) {
    Log log;
    Node* node = Node::create();
    Probe* a = Probe::create(1.0f, &log);
    Probe* b = Probe::create(1.0f, &log);
    a->setTag(4);
    b->setTag(4);
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    // Both actions carry tag 4; the one added first is found.
    EXPECT_EQ(manager->getActionByTag(4, node), a);
    // Null nodes and null actions are ignored in each of these calls, so the count at the end is
    // still 2.
    EXPECT_EQ(manager->countRunningActions(nullptr), 0);
    manager->addAction(nullptr, node, false);
    manager->addAction(a->clone(), nullptr, false);
    manager->removeAction(nullptr);
    EXPECT_EQ(manager->countRunningActions(node), 2);
}

// ---- Composites ----

TEST_F(ActionTest, SequenceJumpingPastItsSplitRunsTheFirstHalfWhole) {
    Log log;
    Node* node = Node::create();
    Sequence* sequence = Sequence::create({Probe::create(1.0f, &log, "a"), Probe::create(1.0f, &log, "b")});
    sequence->startWithTarget(node);
    // The split is the first action's share of the total: 1 / (1 + 1).
    EXPECT_FLOAT_EQ(sequence->getSplit(), 0.5f);
    // Inside the first half progress is t / split, so 0.2 gives 0.4.
    sequence->update(0.2f);
    // The first action has not ended yet, so it is brought to 1 and stopped before the second
    // starts at (0.9 - 0.5) / 0.5 = 0.8.
    sequence->update(0.9f);
    EXPECT_EQ(log, (Log{"astart", "a0.4", "a1", "astop", "bstart", "b0.8"}));
    // Played backwards into the first half, the second resets and stops.
    log.clear();
    // 0.25 / 0.5 restarts the first action at 0.5, after the second was taken back to 0.
    sequence->update(0.25f);
    EXPECT_EQ(log, (Log{"b0", "bstop", "astart", "a0.5"}));
}

TEST_F(ActionTest, SequencesOfCallbacks) {
    Node* node = Node::create();
    Log log;
    int calls = 0;
    // Callback then delay: split 0, so the first step already runs the callback.
    manager->addAction(Sequence::create({CallFunc::create([&] { ++calls; }), DelayTime::create(1.0f)}), node,
                       false);
    frame(0.25f);
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 4; ++i)
        frame(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->countRunningActions(node), 0);

    // Two callbacks: both on the first step, nothing more on the next, and done.
    int first = 0, second = 0;
    Sequence* two =
        Sequence::create({CallFunc::create([&] { ++first; }), CallFunc::create([&] { ++second; })});
    // The callbacks add up to no time at all, so the sequence gets the same minimum duration as
    // any zero-length action.
    EXPECT_FLOAT_EQ(two->getDuration(), 1.1920929e-7f);
    manager->addAction(two, node, false);
    frame(0.25f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // The second frame delivers 1 and ends the sequence; the callbacks must not fire again.
    frame(0.25f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(manager->countRunningActions(node), 0);
}

TEST_F(ActionTest, SequenceFoldsAndFailures) {
    Log log;
    Sequence* single = Sequence::create({Probe::create(1.0f, &log, "a")});
    ASSERT_NE(single, nullptr);
    single->startWithTarget(Node::create());
    // With one element the whole range belongs to it, so update(1) ends it at once.
    EXPECT_FLOAT_EQ(single->getSplit(), 1.0f);
    single->update(1.0f);
    EXPECT_EQ(log, (Log{"astart", "a1", "astop"}));

    // The trailing null is accepted and adds nothing, so the total is 1 + 2 + 3 + 4 = 10.
    Sequence* four = Sequence::create(
        {DelayTime::create(1), DelayTime::create(2), DelayTime::create(3), DelayTime::create(4), nullptr});
    EXPECT_FLOAT_EQ(four->getDuration(), 10.0f);
    // Left-deep: (((a, b), c), d).
    EXPECT_FLOAT_EQ(four->getAction(1)->getDuration(), 4.0f);
    Vector<FiniteTimeAction*> list{DelayTime::create(1), DelayTime::create(2), DelayTime::create(3)};
    Sequence* fromVector = Sequence::create(list);
    EXPECT_FLOAT_EQ(fromVector->getAction(1)->getDuration(), 3.0f);

    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
    // A null in first place leaves no first action, and no sequence is created.
    EXPECT_EQ(Sequence::create({nullptr, DelayTime::create(1)}), nullptr);
    // An element without a reverse makes the reverse null.
    Sequence* withMoveTo = Sequence::create({MoveTo::create(1, Vec2(1, 1)), DelayTime::create(1)});
    // MoveTo has no reverse, as it does not know where it will start; cloning is unaffected.
    EXPECT_EQ(withMoveTo->reverse(), nullptr);
    EXPECT_NE(withMoveTo->clone(), nullptr);
}

TEST_F(ActionTest, SpawnPadsTheShorterAction) {
    Node* node = Node::create();
    Spawn* spawn =
        Spawn::create({RotateBy::create(1.0f, 360.0f), EaseInOut::create(ScaleTo::create(0.1f, 2.0f), 2)});
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
    // The 0.1 s action is wrapped in a sequence that fills it up to 1 s, while the longer one
    // stays bare.
    EXPECT_NE(dynamic_cast<Sequence*>(spawn->getSecond()), nullptr);
    EXPECT_EQ(dynamic_cast<Sequence*>(spawn->getFirst()), nullptr);
    manager->addAction(spawn, node, false);
    // Uses up the first step, whose dt is ignored, so that the next frame really stands at 0.1 s.
    frame(0.0f);
    frame(0.1f);
    // After 0.1 s the scale has completed, while the rotation is at a tenth of its way, 36 of 360
    // degrees.
    EXPECT_FLOAT_EQ(node->getScale(), 2.0f);
    EXPECT_NEAR(node->getRotation(), 36.0f, 1e-3f);
    // Ten more steps go to about 1.1 s, so rounding in the sum of 0.1 steps cannot leave the spawn
    // unfinished.
    for (int i = 0; i < 10; ++i)
        frame(0.1f);
    EXPECT_NEAR(node->getRotation(), 360.0f, 1e-3f);
    EXPECT_EQ(manager->countRunningActions(node), 0);
}

TEST_F(ActionTest, RepeatForeverCarriesTheOvershoot) {
    Log log;
    Node* node = Node::create();
    Probe* inner = Probe::create(1.0f, &log);
    RepeatForever* repeat = RepeatForever::create(inner);
    manager->addAction(repeat, node, false);
    frame(0.25f);
    log.clear();
    frame(2.5f);
    // The end, a restart at 0, then the overshoot of 1.5 s reduced to 0.5 s.
    EXPECT_EQ(log, (Log{"1", "start", "0", "0.5"}));
    // The overshoot is kept as elapsed time in the new round, so the loop does not drift over many
    // rounds.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.5f);
    EXPECT_FALSE(repeat->isDone());
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

// ---- Property actions ----

TEST_F(ActionTest, RotateToTakesTheShorterWay) {
    struct Case {
        float from;
        float to;
        float end;
    };
    // From 350 to 10 the way is +20, ending at 370, and from 10 to 350 it is -20, ending at -10.
    // From -190 to 170 is a full turn, so nothing moves. A start of 720 is first reduced to 0 and
    // ends at 90, not 810.
    for (const Case& c : {Case{350, 10, 370}, Case{-190, 170, -190}, Case{10, 350, -10}, Case{720, 90, 90}}) {
        SCOPED_TRACE(c.from);
        Node* node = Node::create();
        node->setRotation(c.from);
        RotateTo* rotate = RotateTo::create(1.0f, c.to);
        rotate->startWithTarget(node);
        rotate->update(1.0f);
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), c.end);
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), c.end);
    }
}

TEST_F(ActionTest, MovesAddUpAndOtherPropertiesInterpolate) {
    Node* node = Node::create();
    node->setScaleZ(5.0f);
    node->setRotation(10.0f);
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), node, false);
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), node, false);
    manager->addAction(ScaleTo::create(1.0f, 3.0f, 2.0f), node, false);
    manager->addAction(RotateBy::create(1.0f, 360.0f), node, false);
    manager->addAction(TintTo::create(1.0f, 0, 100, 200), node, false);
    for (int i = 0; i < 5; ++i)
        frame(0.25f);
    // Each move adds its own change to the current position, so the two moves of 100 give 200 and
    // neither overwrites the other.
    EXPECT_EQ(node->getPosition(), Vec2(200, 0));
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
    // The two-factor ScaleTo also drives z to 1, from the 5 set above.
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1.0f);
    // 10 + 360 is kept as 370; the angle is not wrapped.
    EXPECT_FLOAT_EQ(node->getRotation(), 370.0f);
    EXPECT_EQ(node->getColor(), Color3B(0, 100, 200));

    // A move to, with another move on top, ends off its destination by the other move.
    Node* other = Node::create();
    manager->addAction(MoveTo::create(1.0f, Vec2(50, 50)), other, false);
    manager->addAction(MoveBy::create(1.0f, Vec2(0, 10)), other, false);
    for (int i = 0; i < 5; ++i)
        frame(0.25f);
    EXPECT_EQ(other->getPosition(), Vec2(50, 60));
}

TEST_F(ActionTest, FadesTruncateAndTheReverseReturnsToTheStart) {
    Node* node = Node::create();
    node->setOpacity(255);
    FadeTo* fade = FadeTo::create(1.0f, 0);
    fade->startWithTarget(node);
    fade->update(0.5f);
    // Halfway from 255 to 0 is 127.5, and the fraction is cut off instead of rounded.
    EXPECT_EQ(node->getOpacity(), 127);

    node->setOpacity(100);
    FadeIn* fadeIn = FadeIn::create(1.0f);
    // The reverse is made before fadeIn has started, so the opacity to return to is not known yet
    // and has to be looked up when the reverse itself starts.
    manager->addAction(Sequence::create({fadeIn, fadeIn->reverse()}), node, false);
    frame(0.0f);
    for (int i = 0; i < 4; ++i)
        frame(0.25f);
    // One second has passed, the boundary of the two fades, so full opacity is reached.
    EXPECT_EQ(node->getOpacity(), 255);
    for (int i = 0; i < 5; ++i)
        frame(0.25f);
    EXPECT_EQ(node->getOpacity(), 100);
}

TEST_F(ActionTest, AFadesReverseKeepsItsLinkAlive) {
    Node* node = Node::create();
    node->setOpacity(40);
    FadeOut* fadeOut = FadeOut::create(1.0f);
    fadeOut->startWithTarget(node);
    FadeTo* back = fadeOut->reverse();
    // The reverse and the node need references of their own to survive the drain below.
    back->retain();
    node->retain();
    drainPool();  // the fade-out now lives only through its reverse's link
    // Moves the node away from 40, so the final value can only come from what the fade-out
    // remembered.
    node->setOpacity(0);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 40);
    back->release();
    node->release();
}

// ---- Ease actions ----

TEST_F(ActionTest, EaseActionsPassEasedProgressInward) {
    Log log;
    Node* node = Node::create();
    EaseInOut* ease = EaseInOut::create(Probe::create(0.1f, &log), 2.0f);
    EXPECT_FLOAT_EQ(ease->getDuration(), 0.1f);
    ease->startWithTarget(node);
    ease->update(0.25f);
    ease->update(0.5f);
    ease->update(0.75f);
    // With rate 2 the first half is 0.5 * (2t)^2, so 0.25 gives 0.125; the second half mirrors it,
    // so 0.75 gives 0.875.
    EXPECT_EQ(log, (Log{"start", "0.125", "0.5", "0.875"}));

    // Around a 0-second action: finishes on the second step.
    Log quick;
    manager->addAction(EaseSineIn::create(Probe::create(0.0f, &quick)), node, false);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(quick, (Log{"start", "0", "1", "stop"}));
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
}

TEST_F(ActionTest, EaseReversesAndClones) {
    MoveBy* move = MoveBy::create(1.0f, Vec2(10, 0));
    // Most of these curves change side on reversal, in to out or out to in, but the quadratic one
    // stays In. The inner action is reversed as well, which is why easing a MoveTo has no reverse.
    EXPECT_NE(dynamic_cast<EaseSineOut*>(EaseSineIn::create(move)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseQuadraticActionIn*>(EaseQuadraticActionIn::create(move)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBounceIn*>(EaseBounceOut::create(move)->reverse()), nullptr);
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1.0f, Vec2(1, 1)))->reverse(), nullptr);

    Node* node = Node::create();
    ActionEase* reversed = EaseSineIn::create(move)->reverse();
    reversed->startWithTarget(node);
    reversed->update(1.0f);
    // The wrapped move was reversed too, from +10 to -10.
    EXPECT_EQ(node->getPosition(), Vec2(-10, 0));

    // Period and rate differ from one curve to another, so copies and reverses must carry them
    // over instead of falling back to a default.
    auto* elastic = EaseElasticOut::create(move, 0.7f);
    EXPECT_FLOAT_EQ(elastic->clone()->getPeriod(), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(elastic->reverse())->getPeriod(), 0.7f);
    EXPECT_FLOAT_EQ(EaseInOut::create(move, 3.0f)->clone()->getRate(), 3.0f);

    Log log;
    EaseBezierAction* bezier = EaseBezierAction::create(Probe::create(1.0f, &log));
    bezier->setBezierParams(0.0f, 0.2f, 0.4f, 0.9f);
    EaseBezierAction* copy = bezier->clone();
    EaseBezierAction* back = bezier->reverse();
    copy->startWithTarget(node);
    copy->update(1.0f);
    back->startWithTarget(node);
    back->update(1.0f);
    // At t = 1 the curve gives its last parameter, 0.9. The reverse swaps the parameter order, so
    // it ends on 0 and drives the reversed probe.
    EXPECT_EQ(log, (Log{"start", "0.9", "rstart", "r0"}));
}

TEST_F(ActionTest, EaseBackAroundASequenceStartsBelowZero) {
    Log log;
    Node* node = Node::create();
    EaseBackIn* ease =
        EaseBackIn::create(Sequence::create({Probe::create(1, &log, "a"), Probe::create(1, &log, "b")}));
    ease->startWithTarget(node);
    ease->update(0.3f);
    // Checked with ASSERT because the lines below index the log; two entries also mean that b was
    // not touched.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "astart");
    // The back curve dips below 0 early on, and the sequence must hand this to its first action
    // unclamped. substr(1) strips the name "a" before the number is parsed.
    EXPECT_LT(std::stof(log[1].substr(1)), 0.0f);
}

}  // namespace
}  // namespace engine::testing
