// Timeline key frames, timelines and the timeline action, stepped by hand with fixed time steps.
#include <gtest/gtest.h>

#include <functional>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Frame.h"
#include "engine/layouts/timeline/Timeline.h"
#include "engine/scene/Easing.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"

namespace authoring::timeline {
namespace {

// A key frame that records how the timeline drives it.
class RecordingFrame : public Frame {
  public:
    // The arguments of one onEnter call: the index of the frame it heads for, and the position the
    // timeline reported.
    struct Entry {
        unsigned int next;
        int current;
    };
    // The frame is autoreleased, so a test that adds it to no timeline still needs no cleanup; the
    // pool keeps it until TearDown.
    static RecordingFrame* create(unsigned int index, bool enterWhenPassed = false) {
        auto* frame = new RecordingFrame();
        frame->autorelease();
        frame->setFrameIndex(index);
        frame->enterWhenPassed_ = enterWhenPassed;
        return frame;
    }
    void onEnter(Frame* next, int currentFrameIndex) override {
        entered.push_back({next->getFrameIndex(), currentFrameIndex});
        if (auto run = hook)  // a copy: the hook may clear itself
            run();
    }
    // Copies the index and the passing flag only; the recorded calls and the hook stay with the
    // original.
    Frame* clone() override { return create(frameIndex_, enterWhenPassed_); }
    // Receives the fraction after easing, since apply() bends it by the tween type before it calls
    // this.
    void onApply(float percent) override { applied.push_back(percent); }

    std::vector<Entry> entered;
    std::vector<float> applied;
    std::function<void()> hook;  // runs on each enter, as a frame event's listener would
};

// Gives each test a root with one child whose extension data carries action tag 7. Timelines with
// that tag find the child when an action starts on the root.
class TimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = engine::Node::create();
        // The root has no parent to hold it, so the fixture keeps a reference of its own; the
        // child is then held by the root.
        root_->retain();
        animated_ = engine::Node::create();
        auto* data = ComExtensionData::create();
        data->setActionTag(7);
        animated_->addComponent(data);
        root_->addChild(animated_);
    }
    void TearDown() override {
        // Gives up the fixture's reference first, so that emptying the pool can drop the last one
        // and free the tree along with the actions and frames of the test.
        root_->release();
        engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // An action of `duration` frames with one position timeline on the animated node.
    ActionTimeline* makeAction(int duration, float speed = 1.0f) {
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(duration);
        action->setTimeSpeed(speed);
        Timeline* timeline = Timeline::create();
        // Has to equal the tag set in SetUp, or the timeline finds no node and positions stay
        // unchanged.
        timeline->setActionTag(7);
        // Keys at frame 0 with x = 0 and frame 60 with x = 600, whatever the duration, so x is ten
        // times the frame number up to frame 60.
        for (auto [index, x] : {std::pair{0u, 0.0f}, std::pair{60u, 600.0f}}) {
            PositionFrame* frame = PositionFrame::create();
            frame->setFrameIndex(index);
            frame->setPosition(engine::Vec2(x, 0.0f));
            timeline->addFrame(frame);
        }
        action->addTimeline(timeline);
        // Starting comes after addTimeline because this is where timelines are bound to nodes.
        // Tests that add further timelines start the action again for the same reason.
        action->startWithTarget(root_);
        return action;
    }

    engine::Node* root_ = nullptr;
    engine::Node* animated_ = nullptr;
};

// A frame lasts 1/60 s, so a step of 0.105 s is 6.3 frames at speed 1. The running totals 6.3,
// 12.6, 18.9 and 25.2 are cut to 6, 12, 18 and 25. If each step were cut on its own, the fourth
// would end on 24. At speed 2 the totals are 12.6, 25.2 and 37.8.
TEST_F(TimelineTest, StepsTurnTimeIntoFramesAtTheActionSpeed) {
    struct Case {
        float speed;
        std::vector<int> frames;
    };
    for (const Case& c : {Case{1.0f, {6, 12, 18, 25}}, Case{2.0f, {12, 25, 37}}}) {
        ActionTimeline* action = makeAction(60, c.speed);
        action->gotoFrameAndPlay(0, 60, false);
        for (int expected : c.frames) {
            action->step(0.105f);
            EXPECT_EQ(action->getCurrentFrame(), expected) << "speed " << c.speed;
        }
        // The bound node follows the frame: linear from 0 to 600 over 60 frames.
        EXPECT_FLOAT_EQ(animated_->getPositionX(), 10.0f * static_cast<float>(c.frames.back()));
    }
}

TEST_F(TimelineTest, StepShorterThanAFrameDoesNothing) {
    ActionTimeline* action = makeAction(60);
    int calls = 0;
    action->addFrameEndCallFunc(1, "one", [&] { ++calls; });
    action->gotoFrameAndPlay(0, 60, false);
    // 0.01 s is 0.6 of a frame: too short to move, but the time is kept. The second step brings
    // the total to 1.2 frames and so reaches frame 1.
    action->step(0.01f);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_EQ(calls, 0);
    action->step(0.01f);  // now past one frame interval
    EXPECT_EQ(action->getCurrentFrame(), 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimelineTest, PassingTheEndStopsOrLoops) {
    for (bool loop : {false, true}) {
        ActionTimeline* action = makeAction(60);
        int frameEnd = 0;
        int lastFrame = 0;
        action->addFrameEndCallFunc(60, "end", [&] { ++frameEnd; });
        action->setLastFrameCallFunc([&] { ++lastFrame; });
        action->gotoFrameAndPlay(0, 60, loop);
        // Two seconds are 120 frames, twice the range, so one step crosses the end in both cases.
        action->step(2.0f);
        if (loop) {
            // Restarted at the start frame, the overshoot dropped, nothing called.
            EXPECT_EQ(action->getCurrentFrame(), 0);
            EXPECT_TRUE(action->isPlaying());
            EXPECT_EQ(frameEnd, 0);
            EXPECT_EQ(lastFrame, 0);
            EXPECT_FLOAT_EQ(animated_->getPositionX(), 0.0f);
        } else {
            EXPECT_EQ(action->getCurrentFrame(), 60);
            EXPECT_FALSE(action->isPlaying());
            EXPECT_EQ(frameEnd, 1);
            EXPECT_EQ(lastFrame, 1);
            EXPECT_FLOAT_EQ(animated_->getPositionX(), 600.0f);
            // Resuming sets the action playing again while it still stands on frame 60. The step
            // that follows finds the end already reached and must not report it a second time.
            action->resume();
            action->step(2.0f);  // already on the end frame: nothing again
            EXPECT_EQ(frameEnd, 1);
            EXPECT_EQ(lastFrame, 1);
        }
    }
}

TEST_F(TimelineTest, LastFrameFunctionOnceWhenEndIsReachedThenPassed) {
    ActionTimeline* action = makeAction(60);
    int lastFrame = 0;
    action->setLastFrameCallFunc([&] { ++lastFrame; });
    action->gotoFrameAndPlay(0, 60, false);
    // 1.005 s is 60.3 frames: the action lands on frame 60 and reports it, yet its time is already
    // beyond the range. The next step, at 63.3 frames, finds the end passed and stops the action,
    // which must not count as a second arrival.
    action->step(1.005f);  // time just past frame 60, by less than a frame
    EXPECT_EQ(action->getCurrentFrame(), 60);
    EXPECT_EQ(lastFrame, 1);
    action->step(0.05f);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(lastFrame, 1);
}

TEST_F(TimelineTest, ExtremeSpeedsFromAFileStayInRange) {
    // Speeds come from layout files; a wild one must not overflow the frame number.
    for (float speed : {-1e30f, 1e30f}) {
        // The duration is the largest int so that the end of the range does not stop the action
        // before the clamp is reached.
        ActionTimeline* action = makeAction(std::numeric_limits<int>::max(), speed);
        action->gotoFrameAndPlay(0, std::numeric_limits<int>::max(), false);
        // One second at 1e30 is about 6e31 frames, far outside int. Converting such a float to int
        // is undefined in C++, so the value has to be limited before the conversion.
        action->step(1.0f);
        EXPECT_EQ(action->getCurrentFrame(),
                  speed < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    }
}

TEST_F(TimelineTest, FrameEndFunctionsRunInKeyOrderAndForEveryFramePassed) {
    ActionTimeline* action = makeAction(60);
    std::vector<std::string> calls;
    // "b" is registered before "a" on the same frame, yet "a" is expected first: the key decides,
    // not the order of registration.
    action->addFrameEndCallFunc(6, "b", [&] { calls.push_back("6b"); });
    action->addFrameEndCallFunc(6, "a", [&] { calls.push_back("6a"); });
    // Frames 3 and 4 are jumped over by a 0.105 s step (0 -> 6); their functions still run, in
    // frame order, so a clip that ends on a dropped frame still reports its end.
    action->addFrameEndCallFunc(3, "x", [&] { calls.push_back("3x"); });
    action->addAnimationInfo(AnimationInfo("clip", 0, 4));
    action->setAnimationEndCallFunc("clip", [&] { calls.push_back("clip"); });
    action->addFrameEndCallFunc(7, "later", [&] { calls.push_back("7"); });
    action->gotoFrameAndPlay(0, 60, false);
    action->step(0.105f);
    EXPECT_EQ(action->getCurrentFrame(), 6);
    EXPECT_EQ(calls, (std::vector<std::string>{"3x", "clip", "6a", "6b"}));

    // A function may change the registrations while it runs.
    calls.clear();
    action->addFrameEndCallFunc(12, "self", [&] {
        calls.push_back("12");
        action->removeFrameEndCallFuncs(12);
    });
    // Goes from frame 6 to 12 and runs "7" and then "12", which removes itself. The second pass
    // over the same frames therefore ends with "7" and has no "12". The functions of frames 3, 4
    // and 6 run again, as the others stay registered.
    action->step(0.105f);
    action->gotoFrameAndPlay(0, 60, false);
    action->step(0.105f);
    action->step(0.105f);
    EXPECT_EQ(calls, (std::vector<std::string>{"7", "12", "3x", "clip", "6a", "6b", "7"}));
}

TEST_F(TimelineTest, ForwardStepEntersPassedFramesOnlyWhenTheyAsk) {
    for (bool enterWhenPassed : {false, true}) {
        Timeline* timeline = Timeline::create();
        RecordingFrame* frames[] = {RecordingFrame::create(0), RecordingFrame::create(10, enterWhenPassed),
                                    RecordingFrame::create(20)};
        for (RecordingFrame* frame : frames) {
            timeline->addFrame(frame);
        }
        // Puts the timeline between the keys at 0 and 10 first, so that the step to 25 is a
        // forward walk over the keys at 10 and 20 and not a first positioning.
        timeline->stepToFrame(5);
        timeline->stepToFrame(25);
        // Without the flag the key at 10 is skipped silently, because the walk ends on a later
        // key. With it the key is entered on the way, as if the timeline stood exactly on it.
        ASSERT_EQ(frames[1]->entered.size(), enterWhenPassed ? 1u : 0u);
        if (enterWhenPassed) {
            EXPECT_EQ(frames[1]->entered[0].next, 20u);
            EXPECT_EQ(frames[1]->entered[0].current, 10);  // its own index
        }
        // The last key frame is entered with its own index as the target, not 25.
        ASSERT_EQ(frames[2]->entered.size(), 1u);
        EXPECT_EQ(frames[2]->entered[0].next, 20u);
        EXPECT_EQ(frames[2]->entered[0].current, 20);
    }
}

TEST_F(TimelineTest, JumpsFindTheKeyFrameByBinarySearch) {
    Timeline* timeline = Timeline::create();
    RecordingFrame* first = RecordingFrame::create(10);
    RecordingFrame* second = RecordingFrame::create(20);
    timeline->addFrame(first);
    timeline->addFrame(second);

    timeline->gotoFrame(5);  // before the first key frame: itself as next, fraction 5/10
    ASSERT_EQ(first->entered.size(), 1u);
    EXPECT_EQ(first->entered[0].next, 10u);
    ASSERT_EQ(first->applied.size(), 1u);
    EXPECT_FLOAT_EQ(first->applied[0], 0.5f);

    // 12 lies two frames into the ten between the keys at 10 and 20, hence the fraction 0.2. The
    // same key is entered again although it was already current, because its next frame has
    // changed from itself to the key at 20.
    timeline->gotoFrame(12);  // entered anew, now towards the frame at 20
    ASSERT_EQ(first->entered.size(), 2u);
    EXPECT_EQ(first->entered[1].next, 20u);
    EXPECT_FLOAT_EQ(first->applied.back(), 0.2f);

    // A longer list: every jump lands on the key frame whose span holds it.
    Timeline* many = Timeline::create();
    std::vector<RecordingFrame*> frames;
    for (unsigned int i = 0; i < 10; ++i) {
        frames.push_back(RecordingFrame::create(i * 10));
        many->addFrame(frames.back());
    }
    // Each case holds the jump target, the position of the expected key in the list and the index
    // of the frame after it. 57 falls in the span from 50 to 60, so key 5 with next 60. 30 sits
    // exactly on a key and belongs to the span that starts there. 95 is past the last key, which
    // then has itself as next.
    for (auto [target, key, next] : {std::tuple{57, 5, 60u}, std::tuple{0, 0, 10u}, std::tuple{89, 8, 90u},
                                     std::tuple{95, 9, 90u}, std::tuple{30, 3, 40u}}) {
        many->gotoFrame(target);
        ASSERT_FALSE(frames[key]->entered.empty()) << "jump to " << target;
        // The last entry is the one to read, because a key may be entered more than once over the
        // run of jumps.
        EXPECT_EQ(frames[key]->entered.back().next, next) << "jump to " << target;
        EXPECT_EQ(frames[key]->entered.back().current, target);
    }
}

TEST_F(TimelineTest, EasingFollowsTheTweenType) {
    // Four points as x, y pairs. Only the y values 0, 0.9, 1.2 and 1 take part in the curve, as
    // the expected value for this case shows.
    const std::vector<float> bezier{0.0f, 0.0f, 0.25f, 0.9f, 0.5f, 1.2f, 1.0f, 1.0f};
    struct Case {
        int type;
        std::vector<float> params;
        float expected;
    };
    const float t = 0.3f;
    // Type 22 appears with and without a parameter to pin the default period of 0.3. Type 11 is
    // written out as 1 - (1 - t)^4, which is 0.7599 at t = 0.3. Types 31 and -2 must give the same
    // curve.
    const Case cases[] = {
        {0, {}, t},
        {kTweenTypeNone, {}, t},
        {-1, {}, t},  // custom curve without points leaves the fraction alone
        {-1, bezier, engine::easing::bezierAt(0.0f, 0.9f, 1.2f, 1.0f, t)},
        {22, {0.5f}, engine::easing::elasticEaseIn(t, 0.5f)},
        {22, {}, engine::easing::elasticEaseIn(t, 0.3f)},
        {24, {0.5f}, engine::easing::elasticEaseInOut(t, 0.5f)},
        {11, {}, 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t) * (1.0f - t)},
        {26, {}, engine::easing::backEaseOut(t)},
        {31, {}, engine::easing::sineEaseInOut(t)},
        {-2, {}, engine::easing::sineEaseInOut(t)},
    };
    for (const Case& c : cases) {
        RecordingFrame* frame = RecordingFrame::create(0);
        frame->setTweenType(c.type);
        frame->setEasingParams(c.params);
        // Applied without a node or a preceding enter, which this frame class allows as it only
        // records the eased fraction.
        frame->apply(t);
        ASSERT_EQ(frame->applied.size(), 1u);
        EXPECT_NEAR(frame->applied[0], c.expected, 1e-6f) << "type " << c.type;
    }
    // With tween off, apply() returns before onApply, so not even the plain fraction is recorded.
    RecordingFrame* still = RecordingFrame::create(0);
    still->setTween(false);
    still->apply(t);
    EXPECT_TRUE(still->applied.empty());
}

TEST_F(TimelineTest, ColourAndAlphaStopAtTheEdgesUnderOvershootingCurves) {
    struct Case {
        int from;
        int to;
        int type;
        float fraction;
        int expected;
    };
    // Back-out peaks near 1.09 mid-span (200 -> 255 reaches ~260); back-in dips below 0 early.
    for (const Case& c :
         {Case{200, 255, 26, 0.5f, 255}, Case{0, 50, 25, 0.2f, 0}, Case{100, 200, 0, 0.5f, 150}}) {
        engine::Node* node = engine::Node::create();
        ColorFrame* color = ColorFrame::create();
        ColorFrame* nextColor = ColorFrame::create();
        color->setColor(engine::Color3B(static_cast<uint8_t>(c.from), 0, 0));
        nextColor->setColor(engine::Color3B(static_cast<uint8_t>(c.to), 0, 0));
        color->setTweenType(c.type);
        color->setNode(node);
        // Entering comes after setNode and before apply: it takes the difference to the next
        // frame, which apply then scales by the eased fraction.
        color->onEnter(nextColor, 0);
        color->apply(c.fraction);
        // Back-in at 0.2 gives about -0.046, so 0 -> 50 would reach -2.3 and must stop at 0.
        // Channels are bytes: without the limit, a value such as 259 would wrap to 3 and flash
        // dark instead of staying bright.
        EXPECT_EQ(node->getColor().r, c.expected) << "colour " << c.from << "->" << c.to;

        AlphaFrame* alpha = AlphaFrame::create();
        AlphaFrame* nextAlpha = AlphaFrame::create();
        alpha->setAlpha(static_cast<uint8_t>(c.from));
        nextAlpha->setAlpha(static_cast<uint8_t>(c.to));
        alpha->setTweenType(c.type);
        alpha->setNode(node);
        alpha->onEnter(nextAlpha, 0);
        alpha->apply(c.fraction);
        EXPECT_EQ(node->getOpacity(), c.expected) << "alpha " << c.from << "->" << c.to;
    }
}

TEST_F(TimelineTest, FramesWithoutDifferenceLeaveTheNodeAlone) {
    engine::Node* node = engine::Node::create();
    PositionFrame* position = PositionFrame::create();
    position->setPosition(engine::Vec2(5.0f, 5.0f));
    position->setNode(node);
    // The frame is its own next frame, so the difference is zero and apply has nothing to write.
    // The position set by hand on the next line shows whether it wrote all the same.
    position->onEnter(position, 0);
    node->setPosition(engine::Vec2(1.0f, 1.0f));
    position->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 1.0f);

    // An alpha frame sets the opacity at every apply, difference or not.
    AlphaFrame* alpha = AlphaFrame::create();
    alpha->setAlpha(80);
    alpha->setNode(node);
    alpha->onEnter(alpha, 0);
    // Moved away from the frame's 80 so that the write at apply can be seen.
    node->setOpacity(3);
    alpha->apply(0.5f);
    EXPECT_EQ(node->getOpacity(), 80);

    // Without tween the value is set on enter and never on apply.
    ScaleFrame* scale = ScaleFrame::create();
    ScaleFrame* nextScale = ScaleFrame::create();
    nextScale->setScaleX(3.0f);
    scale->setTween(false);
    scale->setNode(node);
    scale->onEnter(nextScale, 0);
    scale->apply(0.5f);
    // Entering set the frame's own scale of 1. With tween on, the half-way apply toward 3 would
    // have given 2.
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
}

// A node with a blend function of its own, as sprites have.
class BlendingNode : public engine::Node, public engine::BlendProtocol {
  public:
    // init() runs before the node is handed to the pool, in the same order as a node's usual
    // create().
    static BlendingNode* create() {
        auto* node = new BlendingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void setBlendFunc(const engine::BlendFunc& blendFunc) override { blend = blendFunc; }
    const engine::BlendFunc& getBlendFunc() const override { return blend; }
    // Begins with a value other than the ADDITIVE that the blend frame sets, so that the change
    // can be noticed.
    engine::BlendFunc blend = engine::BlendFunc::ALPHA_PREMULTIPLIED;
};

// Visible and blend frames act when entered; rotation-skew and anchor frames set their own value
// when entered and move toward the next frame's as the fraction runs.
TEST_F(TimelineTest, VisibleBlendRotationAndAnchorFramesDriveTheNode) {
    BlendingNode* node = BlendingNode::create();

    VisibleFrame* hidden = VisibleFrame::create();
    hidden->setVisible(false);
    hidden->setNode(node);
    hidden->onEnter(hidden, 0);
    EXPECT_FALSE(node->isVisible());
    // Undoes by hand what entering did; if apply acted too, it would hide the node again.
    node->setVisible(true);
    hidden->apply(0.5f);
    EXPECT_TRUE(node->isVisible()) << "a visible frame acts only when entered";

    BlendFuncFrame* blend = BlendFuncFrame::create();
    blend->setBlendFunc(engine::BlendFunc::ADDITIVE);
    blend->setNode(node);
    blend->onEnter(blend, 0);
    EXPECT_EQ(node->blend.src, engine::BlendFunc::ADDITIVE.src);
    EXPECT_EQ(node->blend.dst, engine::BlendFunc::ADDITIVE.dst);
    // A plain node does not implement BlendProtocol. The frame has to find that out at run time
    // and leave the node alone, since a timeline can be bound to any kind of node.
    engine::Node* plain = engine::Node::create();
    blend->setNode(plain);
    blend->onEnter(blend, 0);  // no blend function: ignored

    RotationSkewFrame* turn = RotationSkewFrame::create();
    RotationSkewFrame* nextTurn = RotationSkewFrame::create();
    turn->setSkewX(10);
    turn->setSkewY(20);
    nextTurn->setSkewX(50);
    nextTurn->setSkewY(80);
    turn->setNode(node);
    turn->onEnter(nextTurn, 0);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 10);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 20);
    // A quarter of the way: 10 + 0.25 * 40 = 20 for x and 20 + 0.25 * 60 = 35 for y. The two axes
    // have different spans, so swapping them would show.
    turn->apply(0.25f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 35);

    AnchorPointFrame* anchor = AnchorPointFrame::create();
    AnchorPointFrame* nextAnchor = AnchorPointFrame::create();
    anchor->setAnchorPoint(engine::Vec2(0, 0));
    nextAnchor->setAnchorPoint(engine::Vec2(1, 0.5f));
    anchor->setNode(node);
    anchor->onEnter(nextAnchor, 0);
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0, 0));
    // Half of the way from (0, 0) to (1, 0.5), with each axis moving by its own difference.
    anchor->apply(0.5f);
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0.5f, 0.25f));
}

TEST_F(TimelineTest, EventFramesEmitOnlyInsideThePlayingRange) {
    ActionTimeline* action = makeAction(60);
    Timeline* events = Timeline::create();
    events->setActionTag(7);
    for (unsigned int index : {10u, 30u}) {
        EventFrame* frame = EventFrame::create();
        frame->setFrameIndex(index);
        frame->setEvent("at" + std::to_string(index));
        events->addFrame(frame);
    }
    action->addTimeline(events);
    // Started a second time because makeAction bound only the timeline it had then; the event
    // timeline needs its node too.
    action->startWithTarget(root_);
    std::vector<std::string> emitted;
    action->setFrameEventCallFunc(
        [&](Frame* frame) { emitted.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    action->gotoFrameAndPlay(0, 20, false);
    // 0.4 s is 24 frames, so a single step jumps across frame 10, and its event is still emitted.
    action->step(0.4f);  // frame 24 would be beyond the range: the action stops on 20
    // Lands past the key at 30, which lies outside the played range of 0 to 20, so "at30" must not
    // be heard.
    action->gotoFrameAndPause(35);
    EXPECT_EQ(emitted, (std::vector<std::string>{"at10"}));
}

TEST_F(TimelineTest, FrameEventsMayAddAndRemoveTimelinesWhileTheActionWalksThem) {
    ActionTimeline* action = makeAction(60);
    Timeline* events = Timeline::create();
    events->setActionTag(7);
    EventFrame* frame = EventFrame::create();
    frame->setFrameIndex(10);
    frame->setEvent("grow");
    events->addFrame(frame);
    action->addTimeline(events);
    Timeline* after = Timeline::create();  // the walk goes on past the event's timeline
    after->setActionTag(7);
    after->addFrame(RecordingFrame::create(0));
    action->addTimeline(after);
    action->startWithTarget(root_);
    int calls = 0;
    action->setFrameEventCallFunc([&](Frame*) {
        ++calls;
        // Enough new timelines to move the list's storage, and the event's own timeline removed.
        for (int i = 0; i < 64; ++i) {
            Timeline* added = Timeline::create();
            added->setActionTag(7);
            added->addFrame(RecordingFrame::create(0));
            action->addTimeline(added);
        }
        // The event's own timeline is taken out while its step is still running, so the walk must
        // neither use a stale place in the list nor lose the timeline under its feet.
        action->removeTimeline(events);
    });
    action->gotoFrameAndPlay(0);
    // 0.2 s is 12 frames, which passes the event at 10.
    action->step(0.2f);  // frame 12: the event fires while the step walks the timelines
    // Goes back to the event's frame; the count stays at 1 because the timeline that held the
    // event is no longer in the action.
    action->gotoFrameAndPause(10);
    EXPECT_EQ(calls, 1);
    // Three timelines before the event (position, events, after), plus 64 added, minus the one
    // removed.
    EXPECT_EQ(action->getTimelines().size(), 66u);
}

// The frame-event and last-frame listeners set others in their own place and then read what they
// captured: the action runs copies.
TEST_F(TimelineTest, ListenersMayReplaceThemselves) {
    ActionTimeline* action = makeAction(60);
    Timeline* events = Timeline::create();
    events->setActionTag(7);
    EventFrame* frame = EventFrame::create();
    frame->setFrameIndex(10);
    frame->setEvent("at10");
    events->addFrame(frame);
    action->addTimeline(events);
    action->startWithTarget(root_);
    std::vector<std::string> heard;
    const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
    // Setting a new listener destroys the stored function together with the string it captured.
    // The size is read after that on purpose: it still gives 32 only if the running function is a
    // copy that outlives the replacement.
    action->setFrameEventCallFunc([&, capture](Frame*) {
        action->setFrameEventCallFunc([](Frame*) {});
        heard.push_back("event" + std::to_string(capture.size()));
    });
    action->setLastFrameCallFunc([&, capture] {
        action->setLastFrameCallFunc([] {});
        heard.push_back("last" + std::to_string(capture.size()));
    });
    action->gotoFrameAndPlay(0, 60, false);
    // 120 frames in one step cross both the event at 10 and the end at 60, so both listeners run,
    // the event first.
    action->step(2.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"event32", "last32"}));
}

TEST_F(TimelineTest, FramesRemovedOrInsertedByAnEventLeaveNoStalePositions) {
    for (bool insert : {false, true}) {
        Timeline* timeline = Timeline::create();
        // Kept by a reference of its own because no action holds this timeline; the matching
        // release ends each round.
        timeline->retain();
        RecordingFrame* frames[] = {RecordingFrame::create(0), RecordingFrame::create(10, true),
                                    RecordingFrame::create(20), RecordingFrame::create(30)};
        for (RecordingFrame* frame : frames)
            timeline->addFrame(frame);
        // The change happens in the middle of a forward walk, after the timeline has worked out
        // where it stands. Any position or next frame it remembers from before is wrong once the
        // hook returns.
        frames[1]->hook = [&, timeline] {
            // Cleared first so that entering this key again changes nothing further. The frame is
            // running a copy of the hook, so clearing it does not destroy the code being executed.
            frames[1]->hook = nullptr;
            if (insert) {
                // Two frames put in at position 0 push every existing frame back by two places, so
                // a remembered position would point at an earlier key.
                timeline->insertFrame(RecordingFrame::create(5), 0);
                timeline->insertFrame(RecordingFrame::create(1), 0);
            } else {
                // Takes away both frames after the current one, so a remembered position may lie
                // beyond the end of the list.
                timeline->removeFrame(frames[3]);
                timeline->removeFrame(frames[2]);
            }
        };
        timeline->stepToFrame(5);
        timeline->stepToFrame(25);  // passes frame 10, whose event changes the list
        // Two more steps after the change, since a stale position may do no harm until the
        // timeline moves on.
        timeline->stepToFrame(28);
        timeline->stepToFrame(40);
        const Frame* current = timeline->getCurrentKeyFrame();
        ASSERT_NE(current, nullptr) << "insert " << insert;
        // Frame 40 is past every key, so the current one has to be the last in the list: 30 after
        // the insertions, 10 after the removals.
        EXPECT_EQ(current->getFrameIndex(), insert ? 30u : 10u);
        timeline->release();
    }
}

TEST_F(TimelineTest, PlayingStateAndRangeRules) {
    ActionTimeline* action = makeAction(60);
    action->gotoFrameAndPlay(0, 60, false);
    action->setCurrentFrame(70);  // outside the range: ignored
    EXPECT_EQ(action->getCurrentFrame(), 0);

    action->gotoFrameAndPause(10);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_FLOAT_EQ(animated_->getPositionX(), 100.0f);
    // While paused, a step is dropped altogether and its time is not saved up. After resume, 0.105
    // s adds 6.3 frames to 10 and gives 16; had the half second counted, the action would be 30
    // frames further on.
    action->step(0.5f);
    EXPECT_EQ(action->getCurrentFrame(), 10);
    action->resume();
    action->step(0.105f);
    EXPECT_EQ(action->getCurrentFrame(), 16);

    action->play("missing", true);  // no such range: nothing
    EXPECT_EQ(action->getCurrentFrame(), 16);
    action->addAnimationInfo(AnimationInfo("intro", 5, 9));
    action->addAnimationInfo(AnimationInfo("intro", 40, 50));  // a name that exists keeps its range
    // The range is 5 to 9 from the first registration; the later 40 to 50 under the same name was
    // ignored.
    action->play("intro", false);
    EXPECT_EQ(action->getStartFrame(), 5);
    EXPECT_EQ(action->getEndFrame(), 9);
}

TEST_F(TimelineTest, TimelinesAreAddedOnceAndBoundByActionTag) {
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(7);
    action->addTimeline(timeline);
    // The same timeline again: the list must keep one entry, or the timeline would be stepped
    // twice for each step.
    action->addTimeline(timeline);
    EXPECT_EQ(action->getTimelines().size(), 1);
    // Removing a timeline that the action does not hold leaves the list as it is.
    action->removeTimeline(Timeline::create());
    EXPECT_EQ(action->getTimelines().size(), 1);

    // The deepest-last node with the tag takes the timeline; the action takes the root's tag.
    engine::Node* later = engine::Node::create();
    auto* data = ComExtensionData::create();
    data->setActionTag(7);
    later->addComponent(data);
    // Both children now carry tag 7. The new one comes after the animated node in the child order,
    // and the later match replaces the earlier.
    root_->addChild(later);
    root_->setTag(42);
    action->startWithTarget(root_);
    EXPECT_EQ(timeline->getNode(), later);
    EXPECT_EQ(action->getTag(), 42);

    // Removal also clears the timeline's link back to the action, so that it does not point to an
    // action it no longer belongs to.
    action->removeTimeline(timeline);
    EXPECT_TRUE(action->getTimelines().empty());
    EXPECT_EQ(timeline->getActionTimeline(), nullptr);
}

TEST_F(TimelineTest, CloneCopiesTimelinesAndRangesNotState) {
    ActionTimeline* action = makeAction(60, 2.0f);
    int clipEnds = 0;
    action->addAnimationInfo(AnimationInfo("intro", 0, 6));
    action->setAnimationEndCallFunc("intro", [&] { ++clipEnds; });
    action->gotoFrameAndPlay(0, 60, false);
    // Cloned while the original is playing, to show that the playing state stays behind while
    // duration, speed, timelines and named ranges are carried over.
    ActionTimeline* copy = action->clone();
    EXPECT_EQ(copy->getDuration(), 60);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 2.0f);
    EXPECT_FALSE(copy->isPlaying());
    ASSERT_EQ(copy->getTimelines().size(), 1);
    // The timelines are copies too. Sharing them would let one action rebind or move the other's.
    EXPECT_NE(copy->getTimelines().at(0), action->getTimelines().at(0));
    EXPECT_EQ(copy->getTimelines().at(0)->getFrames().size(), 2);
    // A copy is bound to nothing until startWithTarget, which is why that call follows before it
    // is played.
    EXPECT_EQ(copy->getTimelines().at(0)->getNode(), nullptr);
    // The clip-end function comes along with its range.
    copy->startWithTarget(root_);
    copy->gotoFrameAndPlay(0, 60, false);
    // The copy runs at speed 2, so 0.105 s is 12.6 frames and passes the clip's end at 6. Only the
    // copy is stepped, so the single count comes from it.
    copy->step(0.105f);
    EXPECT_EQ(clipEnds, 1);
}

TEST_F(TimelineTest, InnerActionFramePlaysTheNestedRangeClampedToTheOuterAction) {
    struct Case {
        std::string name;  // empty: by indices
        int start;
        int end;
        int type;
        int expectedEnd;
        bool expectedLoop;
    };
    // The key sits on frame 50 of an outer action of 60, which leaves ten frames. A range of 0 to
    // 30 and the whole inner duration of 40 are both cut to end at 10, while "short" from 2 to 4
    // fits and keeps its end.
    for (const Case& c : {Case{"", 0, 30, LoopAction, 10, true},
                          Case{InnerActionFrame::AnimationAllName, 0, 0, NoLoopAction, 10, false},
                          Case{"short", 0, 0, NoLoopAction, 4, false}}) {
        engine::Node* nested = engine::Node::create();
        nested->setTag(3);
        ActionTimeline* inner = ActionTimeline::create();
        inner->setDuration(40);
        inner->addAnimationInfo(AnimationInfo("short", 2, 4));
        // The same tag as the nested node. The frame is given only the node, so it has to find the
        // inner action among those running there.
        inner->setTag(3);
        nested->runAction(inner);
        ASSERT_EQ(nested->getActionByTag(3), inner);

        ActionTimeline* outer = ActionTimeline::create();
        outer->setDuration(60);
        Timeline* timeline = Timeline::create();
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setFrameIndex(50);
        frame->setInnerActionType(c.type);
        if (c.name.empty()) {
            frame->setStartFrameIndex(c.start);
            frame->setEndFrameIndex(c.end);
        } else {
            // Has to come before setAnimationName, which stores nothing while enter-with-name is
            // off.
            frame->setEnterWithName(true);
            frame->setAnimationName(c.name);
        }
        timeline->addFrame(frame);
        // The frame reaches the outer duration, and so the frames left, through its timeline and
        // that timeline's action; without this link it could not work out the limit.
        outer->addTimeline(timeline);
        // Set on the timeline after the frame was added, and passed on to the frame, which gets no
        // node of its own here.
        timeline->setNode(nested);
        frame->onEnter(frame, 50);
        EXPECT_EQ(inner->getEndFrame(), c.expectedEnd) << c.name;
        EXPECT_EQ(inner->isLoop(), c.expectedLoop) << c.name;
        EXPECT_TRUE(inner->isPlaying());
        // Leaves no inner action running when the next case sets up its own.
        nested->stopAllActions();
    }
}

TEST_F(TimelineTest, InnerActionFrameCloneCopiesNameOrIndices) {
    InnerActionFrame* named = InnerActionFrame::create();
    named->setAnimationName("ignored");  // enter-with-name is off: not stored
    EXPECT_EQ(named->getAnimationName(), "");
    named->setEnterWithName(true);
    named->setAnimationName("walk");
    // Set on a frame that enters by name, to show that the clone takes the name and leaves the
    // indices at 0.
    named->setStartFrameIndex(4);
    auto* namedCopy = static_cast<InnerActionFrame*>(named->clone());
    EXPECT_EQ(namedCopy->getAnimationName(), "walk");
    EXPECT_EQ(namedCopy->getStartFrameIndex(), 0);

    InnerActionFrame* indexed = InnerActionFrame::create();
    indexed->setStartFrameIndex(4);
    indexed->setEndFrameIndex(9);
    indexed->setFrameIndex(12);
    indexed->setTweenType(5);
    // A frame that enters by indices keeps both of them in its clone, together with the frame
    // index and the tween type.
    auto* indexedCopy = static_cast<InnerActionFrame*>(indexed->clone());
    EXPECT_EQ(indexedCopy->getStartFrameIndex(), 4);
    EXPECT_EQ(indexedCopy->getEndFrameIndex(), 9);
    EXPECT_EQ(indexedCopy->getFrameIndex(), 12u);
    EXPECT_EQ(indexedCopy->getTweenType(), 5);
}

}  // namespace
}  // namespace authoring::timeline
