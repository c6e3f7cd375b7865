// Animation timing on the virtual clock: implicit animations (model at once, presentation in
// between), explicit basic animations with pacing, autoreverse, repeats, key paths of the
// transform, stops reported to the delegate, lookup by key, replacement and removal.
#include <vector>

#include "LayerTestSupport.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Transform3D.h"

namespace {

using platform::AnimationGroup;
using platform::BasicAnimation;
using platform::Layer;
using platform::Point;
using platform::TimingFunction;
using platform::Transaction;

// Keeps the stops in the order they are reported. An animation does not keep its delegate alive,
// so a test must hold the shared pointer to its log for as long as it expects stops.
struct StopLog : platform::AnimationDelegate {
    std::vector<std::pair<std::string, bool>> stops;  // (key path, finished)
    void animationDidStop(const platform::Animation& a, bool finished) override {
        // The cast gives null for an animation without a key path of its own, such as a group,
        // which is then logged as "group".
        auto basic = dynamic_cast<const BasicAnimation*>(&a);
        stops.emplace_back(basic ? basic->keyPath() : "group", finished);
    }
};

// The members build the tree first, then the constructor's body flushes it. Each test so starts
// with a card that counts as shown, at clock time 0, with no animation left over from the setup.
class LayerAnimations : public layertest::LayerTest {
  protected:
    // Commit the new tree, so later changes of the card animate.
    LayerAnimations() { Transaction::flush(); }

    // Must stay declared before card_: members are initialised in declaration order, and card_'s
    // initialiser adds a layer to this one.
    std::shared_ptr<Layer> root_ = Layer::make();
    std::shared_ptr<Layer> card_ = layerIn(root_, {0, 0, 100, 150});  // position (50, 75)
    std::shared_ptr<StopLog> log_ = std::make_shared<StopLog>();

    // Takes a time on the clock, not an offset from an animation's start; the two agree while the
    // animation was added at 0. The clock itself does not move.
    double xAt(double t) { return card_->presentationState(t).position.x; }
};

TEST_F(LayerAnimations, ImplicitChangeSetsTheModelAtOnceAndAnimatesThePresentation) {
    card_->setPosition({250, 75});
    EXPECT_EQ(card_->position(), (Point{250, 75}));
    EXPECT_DOUBLE_EQ(xAt(0), 50);
    EXPECT_NEAR(xAt(0.125), 150, 1e-9) << "ease in, ease out: half way at half time";
    // 0.05 of 0.25 s is a fifth of the time, where linear pacing would already show 50 + 200 * 0.2
    // = 90.
    EXPECT_LT(xAt(0.05), 50 + 200 * 0.2) << "starts slowly";
    clock_.advance(0.25);
    EXPECT_DOUBLE_EQ(card_->presentationState().position.x, 250);
    EXPECT_TRUE(card_->animationKeys().empty());
}

TEST_F(LayerAnimations, ImplicitAnimationOnlyInACommittedTreeWithActionsOn) {
    struct Case {
        const char* name;
        bool inTree;
        bool committed;  // a commit has passed since the layer joined the tree
        bool disabled;
        bool animates;
    };
    // Each row after the first breaks just one of the conditions that "shown" meets, so a failure
    // names the condition that is not honoured.
    const Case cases[] = {
        {"shown", true, true, false, true},
        {"actions off", true, true, true, false},
        {"just added", true, false, false, false},
        {"loose", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer::make();
        if (c.inTree) {
            root_->addSublayer(layer);
        }
        if (c.committed) {
            Transaction::flush();
        }
        // The transaction confines the disabled actions to these two changes, so one row's setting
        // does not reach the next row.
        Transaction::begin();
        Transaction::setDisableActions(c.disabled);
        layer->setOpacity(0.5);
        layer->setBackgroundColor(platform::Color::white());
        Transaction::commit();
        EXPECT_EQ(layer->animationForKey("opacity") != nullptr, c.animates);
        EXPECT_EQ(layer->animationForKey("backgroundColor") != nullptr, c.animates);
        // Hidden, contents and a value set to what it already is never animate.
        layer->setHidden(true);
        // This and the hidden flag are set after the commit, outside the transaction that turned
        // actions off, so the count of 0 for "actions off" also shows that neither starts an
        // animation by itself.
        layer->setOpacity(0.5);
        EXPECT_EQ(layer->animationKeys().size(), c.animates ? 2u : 0u);
    }

    // Moving a shown layer to another superlayer keeps it shown: it animates at once.
    auto other = layerIn(root_, {0, 0, 10, 10});
    // No commit has passed since `other` was added, so the card's being shown has to travel with
    // the card; taken from its new superlayer, it would be lost and the move would not animate.
    other->addSublayer(card_);
    card_->setPosition({1, 1});
    EXPECT_NE(card_->animationForKey("position"), nullptr);
}

TEST_F(LayerAnimations, RetargetingStartsFromWhatIsShown) {
    card_->setPosition({250, 75});
    clock_.advance(0.125);  // shown at 150
    // The new animation runs from the shown 150 to 50, so half its time later it is at 100.
    // Started from the model's 250 it would jump at once and pass 150 there instead.
    card_->setPosition({50, 75});
    EXPECT_NEAR(card_->presentationState().position.x, 150, 1e-9);
    clock_.advance(0.125);
    EXPECT_NEAR(card_->presentationState().position.x, 100, 1e-9);
    clock_.advance(0.125);
    EXPECT_DOUBLE_EQ(card_->presentationState().position.x, 50);
}

TEST_F(LayerAnimations, ExplicitPacingReversesAndRepeats) {
    struct Case {
        const char* name;
        TimingFunction timing;
        bool autoreverses;
        double repeats;
        std::vector<std::pair<double, double>> samples;  // (time, x)
        // Seconds from adding to the stop: the duration of 1, doubled by autoreverse, times the
        // repeats, where 0 counts as one pass. With 2.5 repeats it ends half way through the third
        // pass.
        double end;
    };
    const Case cases[] = {
        {"linear", TimingFunction::Linear, false, 0, {{0, 0}, {0.25, 25}, {0.5, 50}, {0.999, 99.9}}, 1},
        {"reverse", TimingFunction::Linear, true, 0, {{0.5, 50}, {1, 100}, {1.5, 50}, {1.9, 10}}, 2},
        {"repeat", TimingFunction::Linear, false, 2.5, {{0.25, 25}, {1.25, 25}, {2.25, 25}}, 2.5},
        {"ease", TimingFunction::EaseInEaseOut, false, 0, {{0.5, 50}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on from case to case (the first leaves it at 1.001), so sample times are
        // offsets from here.
        double start = clock_.now();
        auto layer = Layer::make();
        auto stops = std::make_shared<StopLog>();
        BasicAnimation a("position.x");
        a.setFromValue(0.0);
        a.setToValue(100.0);
        a.setDuration(1);
        a.setTimingFunction(c.timing);
        a.setAutoreverses(c.autoreverses);
        a.setRepeatCount(c.repeats);
        a.setDelegate(stops);
        layer->addAnimation(a, "x");
        for (auto [t, x] : c.samples) {
            EXPECT_NEAR(layer->presentationState(start + t).position.x, x, 1e-9) << "at " << t;
        }
        // Stops 1 ms before the end, then steps to 1 ms past it, so the check does not hang on
        // rounding at the exact end.
        clock_.advance(c.end - 0.001);
        EXPECT_TRUE(stops->stops.empty()) << "still running just before its end";
        clock_.advance(0.002);
        ASSERT_EQ(stops->stops.size(), 1u);
        EXPECT_TRUE(stops->stops[0].second);
        EXPECT_DOUBLE_EQ(layer->presentationState().position.x, 0) << "back to the model value";
    }
    // Ease in, ease out is symmetric and slow at both ends.
    double early = platform::applyTiming(TimingFunction::EaseInEaseOut, 0.25);
    EXPECT_LT(early, 0.25);
    EXPECT_NEAR(platform::applyTiming(TimingFunction::EaseInEaseOut, 0.75), 1 - early, 1e-6);
}

TEST_F(LayerAnimations, NonsenseTimingEndsAtOnceWithoutEffect) {
    // NaN needs its own turn: every ordered comparison with it is false, so a test such as
    // duration <= 0 would let it through.
    for (double duration : {0.0, -1.0, std::nan("")}) {
        BasicAnimation a("position.x");
        // Far from the model's 50, so any effect of the animation would show in x.
        a.setFromValue(500.0);
        a.setToValue(600.0);
        a.setDuration(duration);
        a.setRepeatCount(std::nan(""));
        a.setDelegate(log_);
        card_->addAnimation(a, "odd");
        EXPECT_DOUBLE_EQ(card_->presentationState().position.x, 50);
        loop().runOnce();
        EXPECT_EQ(card_->animationForKey("odd"), nullptr) << duration;
    }
    EXPECT_EQ(log_->stops.size(), 3u);
}

TEST_F(LayerAnimations, TransformKeyPathsAnimateScaleAndRotation) {
    BasicAnimation grow("transform.scale");
    grow.setFromValue(1.0);
    grow.setToValue(5.0);
    grow.setDuration(1);
    card_->addAnimation(grow, "grow");
    EXPECT_NEAR(card_->presentationState(0.5).transform.scaleValue(), 3, 1e-9);

    // The hint's wiggle: the transform rotated about z, back and forth three times.
    auto wiggle = BasicAnimation::make("transform");
    wiggle->setFromValue(card_->transform());
    wiggle->setToValue(card_->transform().rotated(0.2, 0, 0, 1));
    wiggle->setDuration(0.2);
    wiggle->setAutoreverses(true);
    wiggle->setRepeatCount(3);
    card_->addAnimation(*wiggle, "wiggle");
    // At 0.2 s the forward half ends at the full 0.2 radians; at 0.3 s it is half way back. A pass
    // there and back takes 0.4 s, so three take 1.2 s.
    EXPECT_NEAR(card_->presentationState(0.2).transform.rotationValue(), 0.2, 1e-9);
    EXPECT_NEAR(card_->presentationState(0.3).transform.rotationValue(), 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(card_->animationForKey("wiggle")->activeDuration(), 1.2);
}

TEST_F(LayerAnimations, StopsAreReportedWithTheFinishedFlag) {
    BasicAnimation a("opacity");
    a.setFromValue(1.0);
    a.setToValue(0.0);
    a.setDuration(1);
    a.setDelegate(log_);
    card_->addAnimation(a, "fade");
    auto held = card_->animationForKey("fade");
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held.get(), &a) << "the layer runs a copy";
    // Changes the caller's object alone. The replacement added below then lasts 50 s, so it cannot
    // finish by itself before it is removed.
    a.setDuration(50);
    EXPECT_DOUBLE_EQ(held->duration(), 1);

    // Replacing it under the same key stops the old one, reported on a later turn.
    card_->addAnimation(a, "fade");
    EXPECT_TRUE(log_->stops.empty());
    loop().runOnce();
    ASSERT_EQ(log_->stops.size(), 1u);
    EXPECT_FALSE(log_->stops[0].second);

    // Removing all reports the rest as not finished.
    BasicAnimation b("position");
    b.setToValue(Point{0, 0});
    b.setDelegate(log_);
    card_->addAnimation(b, "");
    EXPECT_EQ(card_->animationKeys().size(), 2u) << "an empty key gets a unique one";
    card_->removeAllAnimations();
    EXPECT_TRUE(card_->animationKeys().empty());
    loop().runOnce();
    EXPECT_EQ(log_->stops.size(), 3u);
    EXPECT_FALSE(log_->stops[1].second);
    EXPECT_FALSE(log_->stops[2].second);
    // Goes well past the 50 s the replacement would have run, so a removed animation still being
    // timed would report here.
    clock_.advance(100);
    EXPECT_EQ(log_->stops.size(), 3u) << "a removed animation never reports again";
}

TEST_F(LayerAnimations, AnimationKeptAfterItsEndShowsTheModel) {
    BasicAnimation a("position");
    a.setToValue(Point{300, 300});
    a.setDuration(0.5);
    a.setRemovedOnCompletion(false);
    a.setDelegate(log_);
    card_->addAnimation(a, "moveit");
    // With no from value it starts at the shown 50: half way to 300 is 50 + 250 / 2 = 175.
    EXPECT_NEAR(card_->presentationState(0.25).position.x, 175, 1e-9) << "from the shown value";
    clock_.advance(1);
    EXPECT_EQ(log_->stops.size(), 1u);
    EXPECT_NE(card_->animationForKey("moveit"), nullptr);
    EXPECT_EQ(card_->presentationState().position, (Point{50, 75}));
    card_->removeAnimationForKey("moveit");
    // Gives a stop queued by the removal its turn to arrive; without it the unchanged count would
    // prove nothing.
    loop().runOnce();
    EXPECT_EQ(log_->stops.size(), 1u) << "a stop is reported once";
}

TEST_F(LayerAnimations, DelegateMayGoAwayAndGroupsRunTheirChildren) {
    {
        // The only strong reference ends with the block, while the animation is still running on
        // the card.
        auto shortLived = std::make_shared<StopLog>();
        BasicAnimation a("opacity");
        a.setToValue(0.0);
        a.setDelegate(shortLived);
        card_->addAnimation(a, "fade");
    }
    clock_.advance(1);  // the stop finds no delegate and is dropped quietly
    EXPECT_TRUE(card_->animationKeys().empty());

    auto group = AnimationGroup::make();
    auto move = BasicAnimation::make("position.x");
    move->setFromValue(0.0);
    move->setToValue(100.0);
    move->setDuration(1);
    auto fade = BasicAnimation::make("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.5);
    // Counted from the group's start: the fade runs from 0.5 to 1 s, so at 0.75 s it is half done,
    // with opacity 0.5, while the move has reached 75.
    fade->setBeginTime(0.5);
    group->setAnimations({move, fade});
    group->setDuration(1);
    group->setDelegate(log_);
    card_->addAnimation(*group, "group");
    // The clock already stands at 1 here, so the group's times are taken from now.
    double now = clock_.now();
    auto at = card_->presentationState(now + 0.75);
    EXPECT_NEAR(at.position.x, 75, 1e-9);
    EXPECT_NEAR(at.opacity, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(card_->presentationState(now + 0.25).opacity, 1);
    clock_.advance(1);
    // The children have no delegate of their own, so the group's stop is the one entry.
    ASSERT_EQ(log_->stops.size(), 1u);
    EXPECT_EQ(log_->stops[0], (std::pair<std::string, bool>{"group", true}));
}

}  // namespace
