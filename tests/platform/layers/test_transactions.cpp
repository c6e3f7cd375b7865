// Transactions: completions that wait for every animation added inside (nested ones too),
// removal counting as done, disabled actions and duration inherited by inner transactions,
// the implicit transaction of a run-loop turn, and refused unmatched commits.
#include <vector>

#include "LayerTestSupport.h"
#include "platform/layers/Animation.h"

namespace {

using platform::BasicAnimation;
using platform::Layer;
using platform::Point;
using platform::Transaction;

// Runs the static Transaction calls against a small layer tree and a clock that moves only when a
// test advances it, then checks completion counts, animation keys and model values. Tests set up
// changes between begin and commit, then let time pass with clock_.advance or take one turn with
// loop().runOnce(). Transaction state is static and shared, so a begin left without its commit
// would reach into later code. Completions capture test locals by reference and therefore have to
// run before the test body returns.
class LayerTransactions : public layertest::LayerTest {
  protected:
    // Commit the new tree, so later changes of the card animate.
    LayerTransactions() { Transaction::flush(); }

    // Must stay declared before card_, whose initializer uses it; both exist before the
    // constructor body flushes.
    std::shared_ptr<Layer> root_ = Layer::make();
    std::shared_ptr<Layer> card_ = layerIn(root_, {0, 0, 100, 150});

    // Both ends are explicit, so the path from x 0 to 100 doesn't depend on where the layer's
    // model stands.
    static BasicAnimation slide(double seconds) {
        BasicAnimation a("position");
        a.setFromValue(Point{0, 0});
        a.setToValue(Point{100, 0});
        a.setDuration(seconds);
        return a;
    }
};

TEST_F(LayerTransactions, CompletionWaitsForEveryAnimationAddedInsideNestedOnesToo) {
    int completions = 0;
    Transaction::begin();
    Transaction::setCompletion([&] { ++completions; });
    card_->addAnimation(slide(0.2), "a");
    Transaction::begin();
    auto other = layerIn(root_, {0, 0, 10, 10});
    other->addAnimation(slide(0.5), "b");
    Transaction::commit();
    Transaction::commit();
    EXPECT_EQ(completions, 0);

    // At 0.3 s the 0.2 s animation is over and the 0.5 s one is not; the next step reaches 0.55 s,
    // past both.
    clock_.advance(0.3);
    EXPECT_EQ(completions, 0) << "the 0.5 s animation of the inner transaction still runs";
    clock_.advance(0.25);
    EXPECT_EQ(completions, 1);
    clock_.advance(1);
    EXPECT_EQ(completions, 1) << "runs once";
}

TEST_F(LayerTransactions, CompletionWithoutAnimationsRunsOnTheNextTurnNotInsideCommit) {
    int completions = 0;
    Transaction::begin();
    Transaction::setCompletion([&] { ++completions; });
    Transaction::commit();
    EXPECT_EQ(completions, 0);
    loop().runOnce();
    EXPECT_EQ(completions, 1);
}

TEST_F(LayerTransactions, RemovedAnimationsCountAsFinishedForTheCompletion) {
    int completions = 0;
    Transaction::begin();
    Transaction::setCompletion([&] { ++completions; });
    // Ten seconds is far beyond the 1 s advanced below, so only the removal can end it.
    card_->addAnimation(slide(10), "long");
    Transaction::commit();
    clock_.advance(1);
    EXPECT_EQ(completions, 0);

    card_->removeAllAnimations();
    loop().runOnce();
    EXPECT_EQ(completions, 1);
}

TEST_F(LayerTransactions, DestroyedLayerReleasesTheCompletion) {
    int completions = 0;
    {
        // The inner scope drops the test's reference while the animation has nearly all its time
        // left, since the clock is never advanced here.
        auto loose = Layer::make();
        Transaction::begin();
        Transaction::setCompletion([&] { ++completions; });
        loose->addAnimation(slide(10), "long");
        Transaction::commit();
    }
    loop().runOnce();
    EXPECT_EQ(completions, 1);
}

TEST_F(LayerTransactions, DisabledActionsAndDurationAreInheritedByInnerTransactions) {
    Transaction::begin();
    Transaction::setDisableActions(true);
    Transaction::begin();
    EXPECT_TRUE(Transaction::disableActions());
    card_->setPosition({10, 10});
    Transaction::commit();
    // Set after the inner commit, so this checks that the outer setting still holds; the empty key
    // list below covers both changes.
    card_->setOpacity(0.5);
    Transaction::commit();
    EXPECT_TRUE(card_->animationKeys().empty());
    EXPECT_EQ(card_->position(), (Point{10, 10})) << "the model changes at once";

    // An inner transaction may switch actions back on for itself only.
    Transaction::begin();
    Transaction::setDisableActions(true);
    Transaction::setAnimationDuration(0.1);
    Transaction::begin();
    // The override ends with the inner commit: position gets an animation, while zPosition, set
    // afterwards under the outer setting, gets none.
    Transaction::setDisableActions(false);
    card_->setPosition({20, 20});
    Transaction::commit();
    card_->setZPosition(3);
    Transaction::commit();
    auto move = card_->animationForKey("position");
    ASSERT_NE(move, nullptr);
    EXPECT_DOUBLE_EQ(move->duration(), 0.1) << "duration inherited from the outer transaction";
    EXPECT_EQ(card_->animationForKey("zPosition"), nullptr);

    EXPECT_FALSE(Transaction::disableActions());
    EXPECT_DOUBLE_EQ(Transaction::animationDuration(), Transaction::kDefaultAnimationDuration);
}

TEST_F(LayerTransactions, ImplicitTransactionCommitsAtTheEndOfTheTurn) {
    int completions = 0;
    // Outside any begin, settings and the completion belong to the turn's implicit transaction.
    Transaction::setCompletion([&] { ++completions; });
    card_->setPosition({50, 0});
    // Depth counts explicit begins only, so it stays 0 although an implicit transaction already
    // holds the completion and the move.
    EXPECT_EQ(Transaction::depth(), 0);
    loop().runOnce();
    EXPECT_EQ(completions, 0) << "the implicit animation (0.25 s) still runs";
    clock_.advance(0.25);
    EXPECT_EQ(completions, 1);

    // A new turn gets a fresh implicit transaction with default settings.
    Transaction::setDisableActions(true);
    loop().runOnce();
    EXPECT_FALSE(Transaction::disableActions());

    // flush() commits it at once.
    Transaction::setCompletion([&] { ++completions; });
    Transaction::flush();
    // With no animation to wait for, the completion is due on the next turn, so the count is read
    // after one.
    loop().runOnce();
    EXPECT_EQ(completions, 2);
}

TEST_F(LayerTransactions, FlushInsideAnExplicitTransactionAndUnmatchedCommitsChangeNothing) {
    Transaction::begin();
    Transaction::setDisableActions(true);
    // The explicit transaction stays open with its settings, which is why one commit is still owed
    // after this.
    Transaction::flush();
    EXPECT_EQ(Transaction::depth(), 1);
    EXPECT_TRUE(Transaction::disableActions());
    Transaction::commit();
    Transaction::commit();  // refused with a log line
    EXPECT_EQ(Transaction::depth(), 0);
    // Shows that the refused commit left usable state: a plain change still animates implicitly.
    card_->setPosition({1, 1});
    EXPECT_NE(card_->animationForKey("position"), nullptr);
}

TEST_F(LayerTransactions, DelegateHearsTheStopBeforeTheCompletionRuns) {
    struct Recorder : platform::AnimationDelegate {
        std::vector<std::string>* log;
        void animationDidStop(const platform::Animation&, bool finished) override {
            log->push_back(finished ? "stop finished" : "stop removed");
        }
    };
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;

    // A card flight: actions off, an explicit animation, the model set to the end value.
    Transaction::begin();
    // Keeps the later setPosition from adding an implicit animation of its own beside "fly".
    Transaction::setDisableActions(true);
    BasicAnimation fly = slide(0.2);
    fly.setDelegate(recorder);
    Transaction::setCompletion([&] { log.push_back("completion"); });
    card_->addAnimation(fly, "fly");
    card_->setPosition({100, 0});
    Transaction::commit();

    clock_.advance(0.1);
    // Halfway through 0.2 s the presentation is at x 50, while the model has been at 100 since the
    // commit.
    EXPECT_NEAR(card_->presentationState().position.x, 50, 1e-9);
    EXPECT_EQ(card_->position(), (Point{100, 0}));
    clock_.advance(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"stop finished", "completion"}));
    EXPECT_EQ(card_->animationForKey("fly"), nullptr) << "removed on completion";
}

}  // namespace
