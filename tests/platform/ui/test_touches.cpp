// Views and touches: delivery to the view under the finger (hidden and non-interactive views
// let touches through), locations in a view's own space, the touch set and its count, taps,
// drags, several fingers, cancellation, tap counts, and the view tree with its layers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::TouchEvent;
using platform::TouchFeeder;
using platform::TouchSet;
using platform::View;

// Writes "<name> <phase> <touches>/<all> (x,y)" for each event, location in its own space.
class RecordingView : public View {
  public:
    // Keeps the log as a borrowed pointer, so the vector must outlive the view; several views can
    // write to one log, which then shows the order of calls across them.
    RecordingView(std::string name, std::vector<std::string>* log, Rect frame)
        : View(frame), name_(std::move(name)), log_(log) {}
    void touchesBegan(const TouchSet& t, const TouchEvent& e) override { record("began", t, e); }
    void touchesMoved(const TouchSet& t, const TouchEvent& e) override { record("moved", t, e); }
    void touchesEnded(const TouchSet& t, const TouchEvent& e) override { record("ended", t, e); }
    void touchesCancelled(const TouchSet& t, const TouchEvent& e) override { record("cancelled", t, e); }
    // Set from the first touch on each recorded phase, so after a whole tap it holds the count the
    // ended event carried. 0 until a touch arrives.
    int lastTapCount = 0;

  private:
    // Writes one line per call, not one per touch: with several touches in the set, the location
    // and tap count are those of the first. Two fingers begun together at (120,170) and (130,180)
    // on the card give "2/4 (20,20)", the 2 being this view's share and the 4 the event's touches
    // everywhere.
    void record(const char* phase, const TouchSet& touches, const TouchEvent& event) {
        Point p = touches.front()->locationInView(this);
        lastTapCount = touches.front()->tapCount();
        std::ostringstream line;
        line << name_ << ' ' << phase << ' ' << touches.size() << '/' << event.allTouches().size() << " ("
             << p.x << ',' << p.y << ')';
        log_->push_back(line.str());
    }
    std::string name_;
    std::vector<std::string>* log_;
};

// A root with a board in it and a card in the board, all driven by a feeder. The root is a plain
// view and writes nothing, so a touch that gets no further than the root leaves the log as it was.
class ViewTouches : public ::testing::Test {
  protected:
    // Builds the tree after the members exist. The feeder already holds the root by then, and
    // still finds the board and card, which are added here.
    ViewTouches() {
        platform::Transaction::reset();
        root_->addSubview(board_);
        board_->addSubview(card_);
    }

    // Declared first, so the virtual clock is in place before the views and the feeder are made
    // and goes away after them. Tests read elapsed time from it as starting at 0.
    platform::ScopedVirtualClock clock_;
    // Declared before the views that point into it, so it is destroyed after them.
    std::vector<std::string> log_;
    std::shared_ptr<View> root_ = View::make({0, 0, 400, 300});
    std::shared_ptr<RecordingView> board_ =
        std::make_shared<RecordingView>("board", &log_, Rect{0, 50, 400, 250});
    // The frame is in the board's space. The board starts at (0,50), so in window points the card
    // covers (100,150) to (150,225); subtract (100,150) from a window point to get the card's own
    // coordinates.
    std::shared_ptr<RecordingView> card_ =
        std::make_shared<RecordingView>("card", &log_, Rect{100, 100, 50, 75});
    TouchFeeder feeder_{root_};
};

TEST_F(ViewTouches, TapGoesToTheDeepestViewWithItsOwnCoordinates) {
    feeder_.tap(110, 160);  // card's frame starts at (100, 150) in window space
    // Outside the card, inside the board: (50,60) less the board's origin (0,50) is (50,10).
    feeder_.tap(50, 60);
    EXPECT_EQ(log_, (std::vector<std::string>{"card began 1/1 (10,10)", "card ended 1/1 (10,10)",
                                              "board began 1/1 (50,10)", "board ended 1/1 (50,10)"}));
    // Two taps of two events each, began and ended, make the four steps.
    EXPECT_NEAR(clock_.now(), 4 * feeder_.stepInterval(), 1e-12) << "each event gets a run-loop step";
}

TEST_F(ViewTouches, DragStaysWithTheViewItBeganOn) {
    // Three steps give three moves between the began and the ended, hence five lines. The end
    // point (300,260) is (200,110) to the card, far outside its 50 by 75 bounds, yet the card
    // still gets the moves and the end.
    feeder_.drag({110, 160}, {300, 260}, 3);
    ASSERT_EQ(log_.size(), 5u);
    EXPECT_EQ(log_.front(), "card began 1/1 (10,10)");
    EXPECT_EQ(log_[3], "card moved 1/1 (200,110)") << "the last move lands exactly on the end point";
    EXPECT_EQ(log_.back(), "card ended 1/1 (200,110)");
}

TEST_F(ViewTouches, HiddenAndNonInteractiveViewsLetTouchesThrough) {
    card_->setHidden(true);
    feeder_.tap(110, 160);
    // Shown again before interaction is switched off, so the second tap tests that switch alone.
    card_->setHidden(false);
    card_->setUserInteractionEnabled(false);
    feeder_.tap(110, 160);
    // The card is still non-interactive here, so with the board off as well neither recording view
    // can be hit and the log stays at the four lines of the first two taps.
    board_->setUserInteractionEnabled(false);
    feeder_.tap(110, 160);  // only the plain root view is left: it passes the event on to nobody
    EXPECT_EQ(log_, (std::vector<std::string>{"board began 1/1 (110,110)", "board ended 1/1 (110,110)",
                                              "board began 1/1 (110,110)", "board ended 1/1 (110,110)"}));
}

TEST_F(ViewTouches, PlainViewsPassTouchesToTheirSuperview) {
    // Sits at the card's origin, covering (100,150) to (120,170) in the window, so the tap at
    // (105,155) lands on it first. It handles no touches itself, and the card records the event at
    // (5,5).
    auto plain = View::make({0, 0, 20, 20});
    card_->addSubview(plain);
    feeder_.tap(105, 155);
    EXPECT_EQ(log_.front(), "card began 1/1 (5,5)");
}

TEST_F(ViewTouches, SeveralFingersShowInTheTouchSetAndTheEvent) {
    int first = feeder_.begin({110, 160});
    int second = feeder_.begin({300, 100});
    // Both touches begin in one event, so the card gets a single call with a set of two, where two
    // separate begins would give two calls.
    feeder_.beginMany({{120, 170}, {130, 180}});
    EXPECT_EQ(feeder_.touchesDown(), 4);
    feeder_.move(second, {310, 100});
    // The lifted touch still counts in its own event, which reads 1/4. The next event reads 3 in
    // all.
    feeder_.end(first);
    // One cancel reaches both views, each with its own touches in the set: one for the board, two
    // for the card, and 3 in all for both.
    feeder_.cancelAll();
    EXPECT_EQ(feeder_.touchesDown(), 0);
    EXPECT_FALSE(feeder_.move(first, {0, 0})) << "an ended touch is unknown";
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "card began 1/1 (10,10)",
                        "board began 1/2 (300,50)",
                        "card began 2/4 (20,20)",
                        "board moved 1/4 (310,50)",
                        "card ended 1/4 (10,10)",
                        "board cancelled 1/3 (310,50)",
                        "card cancelled 2/3 (20,20)",
                    }));
}

TEST_F(ViewTouches, QuickTapsAtOnePlaceCountUp) {
    feeder_.tap(110, 160);
    EXPECT_EQ(card_->lastTapCount, 1);
    // A step later and only (2,1) points away, which is near enough in time and place to count as
    // the second tap.
    feeder_.tap(112, 161);
    EXPECT_EQ(card_->lastTapCount, 2);
    // The next tap repeats the last one's point, so the second that passes is what starts the
    // count again at 1.
    clock_.advance(1);
    feeder_.tap(112, 161);
    EXPECT_EQ(card_->lastTapCount, 1);
}

TEST_F(ViewTouches, ViewTreeKeepsLayersInStepAndNeverAnimatesItsOwnLayer) {
    EXPECT_EQ(card_->layer()->superlayer(), board_->layer().get());
    // The root is an ancestor of the card, so adding it would close the tree into a loop. The call
    // is refused with false, as it is for null.
    EXPECT_FALSE(card_->addSubview(root_));
    EXPECT_FALSE(card_->addSubview(nullptr));

    // A plain layer added to the board stays below subviews inserted under existing ones.
    auto table = platform::Layer::make();
    // The table goes in at layer index 0, below the card's layer, and belongs to no view. From
    // here the layer indexes and the subview indexes differ by one.
    board_->layer()->insertSublayer(table, 0);
    auto under = View::make({0, 0, 10, 10});
    // The index counts subviews, not layers. Index 0 means just below the card, the first subview
    // until now, so the new layer lands at 1, above the table at 0.
    board_->insertSubview(under, 0);
    EXPECT_EQ(board_->layer()->indexOfSublayer(table.get()), 0);
    EXPECT_EQ(board_->layer()->indexOfSublayer(under->layer().get()), 1);
    EXPECT_EQ(board_->subviews().front(), under);

    // Sets position and size together; the bounds take the new size and keep their origin at 0,0.
    // No animation keys may appear on the layer, as the change has to take effect at once.
    card_->setFrame({0, 0, 60, 90});
    EXPECT_TRUE(card_->layer()->animationKeys().empty());
    EXPECT_EQ(card_->frame(), Rect(0, 0, 60, 90));
    EXPECT_EQ(card_->bounds(), Rect(0, 0, 60, 90));

    // The fixture's own pointer keeps the card alive once the board lets go of it, so its links
    // can still be checked.
    card_->removeFromSuperview();
    EXPECT_EQ(card_->superview(), nullptr);
    EXPECT_EQ(card_->layer()->superlayer(), nullptr);
    feeder_.tap(110, 160);
    EXPECT_EQ(log_.front(), "board began 1/1 (110,110)");
}

TEST_F(ViewTouches, ScriptDrivesTheFeeder) {
    // Indented lines, blank lines, whole-line comments and comments after a step are all accepted.
    // The drag's two steps divide the way from (50,60) to (70,80) evenly, giving (60,70) and
    // (70,80), which the board sees as (60,20) and (70,30).
    auto error = platform::runTouchScript(feeder_, R"(
        # a tap on the card, a drag on the board, then two fingers
        tap 110 160
        drag 50 60 70 80 2
        down 1 110 160
        down 2 300 100   # second finger
        move 2 310 100
        up 1
        cancel
        wait 0.5
    )");
    // An assertion that ends the test, since the later checks mean nothing after a refusal. The
    // message after << is evaluated when the check fails, so the error is read only if there is
    // one.
    ASSERT_FALSE(error) << error->line << ": " << error->message;
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "card began 1/1 (10,10)", "card ended 1/1 (10,10)", "board began 1/1 (50,10)",
                        "board moved 1/1 (60,20)", "board moved 1/1 (70,30)", "board ended 1/1 (70,30)",
                        "card began 1/1 (10,10)", "board began 1/2 (300,50)", "board moved 1/2 (310,50)",
                        "card ended 1/2 (10,10)", "board cancelled 1/1 (310,50)"}));
    // Eleven events: two for the tap, four for the drag, two downs, a move, an up and a cancel.
    // The wait adds its half second and no event.
    EXPECT_NEAR(clock_.now(), 11 * feeder_.stepInterval() + 0.5, 1e-9);
}

TEST_F(ViewTouches, BadScriptIsRefusedWithItsLineBeforeAnythingRuns) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"tap 1", 1, "\"tap\" takes 2 numbers"},
        {"tap 110 160\ntap 1 x", 2, "not a number: \"x\""},
        {"tap 110 160\n\n  jump 1 2", 3, "unknown command \"jump\""},
        {"drag 1 2 3 4 0", 1, "drag steps must be a whole number from 1 to 10000"},
        {"wait -1", 1, "wait must be from 0 to 86400 seconds"},
        {"down 1.5 3 4", 1, "finger numbers are whole numbers from 0 to 1000"},
        {"tap nan 3", 1, "not a number: \"nan\""},
        {"tap 1 2\nsnapshot ../x", 2, "\"snapshot\" takes one name of letters, digits, '-' or '_'"},
        {"snapshot a b", 1, "\"snapshot\" takes one name of letters, digits, '-' or '_'"},
        {"accelerate 0 1", 1, "\"accelerate\" takes 3 numbers"},
        {"accelerate 0 0 -101", 1, "accelerations must be from -100 to 100 g"},
        {"accelerate 0 0 -1", 1, "this host has no accelerometer to feed"},
        {"orientation sideways", 1,
         "\"orientation\" takes portrait, landscape-left, landscape-right or upside-down"},
        {"orientation portrait", 1, "this host cannot turn the device from a script"},
        // One number rule for every host: plain decimals only.
        {"tap 0x64 300", 1, "not a number: \"0x64\""},
        {"tap 1e2 300", 1, "not a number: \"1e2\""},
        {"tap +1 300", 1, "not a number: \"+1\""},
        {"tap 1.2.3 300", 1, "not a number: \"1.2.3\""},
        {"drag 1 2 3 4 5.5", 1, "drag steps must be a whole number from 1 to 10000"},
        {"tap 100001 3", 1, "points must be from -100000 to 100000"},
        {"down 1 3 -100001", 1, "points must be from -100000 to 100000"},
        {"type hello", 1, "\"type\" is a step of the desktop window only"},
        {"resize 400 300", 1, "\"resize\" is a step of the desktop window only"},
        // A refused word is shown escaped (no terminal control reaches the log) and cut.
        {"\x1b]0;owned\x07 1 2", 1, "unknown command \"\\x1b]0;owned\\x07\""},
        {"tap 1 2\x1b[2J", 1, "not a number: \"2\\x1b[2J\""},
    };
    for (const Case& c : cases) {
        auto error = platform::runTouchScript(feeder_, c.script);
        // Must end the test on failure, because the next lines read through the error.
        ASSERT_TRUE(error) << c.script;
        EXPECT_EQ(error->line, c.line) << c.script;
        EXPECT_EQ(error->message, c.message) << c.script;
    }
    // A word of 900001 characters: the message quotes the first 64 and then "...", so its length
    // does not grow with the script's.
    const auto long_ = platform::runTouchScript(feeder_, "tap 1 " + std::string(900000, '7') + "x");
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->message, "not a number: \"" + std::string(64, '7') + "...\"");
    // Checked after all the cases, so it covers the good taps that stood before the bad lines.
    EXPECT_TRUE(log_.empty()) << "nothing of a refused script runs";
    EXPECT_EQ(feeder_.touchesDown(), 0);
}

// The window's dialect: its own steps with their checks; everything else as the headless runner.
TEST(TouchScriptParser, WindowStepsAreCheckedLikeTheRest) {
    // With its defaults the host refuses "type" and "resize", as the cases above show; this flag
    // lets the window's own steps through.
    platform::TouchScriptHost window;
    window.windowSteps = true;
    auto parsed = platform::parseTouchScript(
        "type  two spaces # no comment\r\nkey f2\nresize 400 300\n"
        "window minimize\ndrag -5 .5 10 20.25\n",
        window);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    ASSERT_EQ(parsed.steps.size(), 5u);
    // One space after "type" is the separator and the second belongs to the text, as does the
    // space before the #. The comment and the carriage return are dropped.
    EXPECT_EQ(parsed.steps[0].word, " two spaces ") << "the text after one space, as typed";
    EXPECT_EQ(parsed.steps[1].key, platform::WindowKey::F2);
    EXPECT_EQ(parsed.steps[3].windowEvent, platform::WindowEvent::Minimize);
    // The script gave the drag four numbers and no step count, so 10 is the default.
    EXPECT_EQ(parsed.steps[4].steps, 10);
    // The second number, written ".5": a decimal needs no digit before its point.
    EXPECT_DOUBLE_EQ(parsed.steps[4].b, 0.5);
    EXPECT_EQ(parsed.steps[4].line, 5);
    const std::pair<const char*, const char*> bad[] = {
        {"type", "\"type\" takes some text"},
        {"key tab", "\"key\" takes return, backspace, escape, f2 or f3"},
        {"key return now", "\"key\" takes return, backspace, escape, f2 or f3"},
        {"resize 99 300", "window sizes must be from 100 to 8192"},
        {"window fly", "\"window\" takes focus-lost, focus-gained, minimize, restore or close"},
    };
    for (const auto& [script, message] : bad) {
        auto refused = platform::parseTouchScript(std::string("tap 1 2\n") + script, window);
        ASSERT_TRUE(refused.error) << script;
        EXPECT_EQ(refused.error->line, 2) << script;
        EXPECT_EQ(refused.error->message, message) << script;
        EXPECT_TRUE(refused.steps.empty());
    }
    // One budget of work, in events, whatever the steps: ten drags of 10000 events (a drag counts
    // its steps and its ends) fill it, as do a hundred snapshots, a day and a bit of waiting, or ten
    // thousand turns; one more event is refused at its line.
    window.snapshots = window.orientation = true;
    auto repeat = [](const std::string& line, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += line;
        return text;
    };
    // Each script costs the whole budget of 100000, or so near it that a tap no longer fits: 10
    // drags of 9998 + 2, 100 snapshots of 1000, waits of 86400 + 13000 + 599.5 seconds, and 5000
    // pairs in which the turn and the resize cost 10 each. The second field is the number of
    // lines, used to find the line of the added tap.
    const struct {
        std::string full;
        int lines;
    } budgets[] = {
        {repeat("drag 0 0 1 1 9998\n", 10), 10},
        {repeat("snapshot a\n", 100), 100},
        {"wait 86400\n" + repeat("wait 1000\n", 13) + "wait 599.5\n", 15},
        {repeat("orientation portrait\nresize 400 300\n", 5000), 10000},
    };
    for (const auto& [full, lines] : budgets) {
        EXPECT_FALSE(platform::parseTouchScript(full, window).error) << full.substr(0, 40);
        auto over = platform::parseTouchScript(full + "tap 1 2\n", window);
        ASSERT_TRUE(over.error) << full.substr(0, 40);
        EXPECT_EQ(over.error->line, lines + 1);
        EXPECT_EQ(
            over.error->message,
            "a script costs at most 100000 events (a drag one a step, a second's wait one, a turn 10, a "
            "snapshot 1000)");
    }
}

// A wait is charged by the work the run loop does for it, not by its seconds alone: sixty timer
// fires a second (an open menu's engine frames) make a day's wait cost millions of events, refused
// before it runs, or as soon as the timers show it once it has started; work no timer shows stops
// it within a second of the budget; an idle day's wait (one clock tick a second) still fits. Each
// case runs on a fresh loop with its timers, against the whole budget or a smaller one (quicker).
TEST_F(ViewTouches, WaitsAreChargedByTheWorkTheyRun) {
    using platform::RunLoop;
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* script;
        long limit;
        int line;             // of the refusal; 0: the script runs to its end
        const char* message;  // how the refusal starts
        double until;         // the clock stops by then
    };
    // Keeps the current case's timers; cleared before the next case sets up its own.
    std::vector<std::shared_ptr<platform::Timer>> timers;
    // Returns a function that schedules the timer when called, so the timer goes on the loop in
    // use at that moment. That lets one case start its frames 4.5 seconds in. The interval is
    // copied because the returned function outlives this call; the timer list is shared by
    // reference.
    auto every = [&](double interval) {
        return [&timers, interval] {
            timers.push_back(RunLoop::main().scheduleTimer(interval, true, [](platform::Timer&) {}));
        };
    };
    // Work no timer shows: a perform that puts itself back a millisecond on (a thousand a second).
    std::function<void()> chain = [&chain] {
        // Captures the function by reference so that it can name itself. It must therefore outlive
        // each loop that runs it, which it does, being declared outside the loop over the cases.
        RunLoop::main().perform(nullptr, "chain", {}, 0.001, [&chain] { chain(); });
    };
    constexpr long kWhole = platform::TouchScriptBudget::kLimit;
    // A day of frames is 86400 * 60 = 5184000 events, and the message is matched on its leading
    // digits. A minute's 3600 and a day's 86400 clock ticks both fit. Frames that open at 4.5 s
    // appear 4 s into a wait begun at 0.5 s, and the 86396 s left would cost about 5183760. The
    // chain does a thousand items a second, so a limit of 10000 stops it after some ten seconds.
    const Case cases[] = {
        {"menu frames, a day", every(1.0 / 60), "tap 110 160\nwait 86400\n", kWhole, 2,
         "wait 86400 would cost about 5184", 1},
        {"menu frames, a minute", every(1.0 / 60), "wait 60\n", kWhole, 0, "", 60},
        {"a clock tick a second, a day", every(1), "wait 86400\n", kWhole, 0, "", 86400},
        {"frames from the fifth second",
         [&] { RunLoop::main().perform(nullptr, "open", {}, 4.5, every(1.0 / 60)); },
         "wait 0.5\nwait 86400\n", kWhole, 2, "wait 86400 stopped after 4 s: it would cost about 5183", 4.5},
        {"work no timer shows", chain, "wait 600\n", 10000, 1, "wait 600 stopped after 10", 11},
    };
    for (const Case& c : cases) {
        // Hides the fixture's clock for this case, so time starts at 0 again. It has to exist
        // before the set-up runs, or the timers would go on another loop.
        platform::ScopedVirtualClock clock;
        timers.clear();
        c.setUp();
        platform::TouchScriptBudget budget({}, c.limit);
        // Read after the set-up and compared with the count after the script, so the difference is
        // the work done while the script ran.
        const uint64_t before = clock.loop().itemsRun();
        auto error = platform::runTouchScript(feeder_, c.script, {}, {}, {}, &budget);
        const uint64_t work = clock.loop().itemsRun() - before;
        // The extra 1000 is one second of the chain, the allowance for work that is noticed only
        // after it has run.
        EXPECT_LE(work, static_cast<uint64_t>(c.limit + 1000))
            << c.name << ": the budget and a second at most";
        EXPECT_LE(clock.now(), c.until + 1e-9) << c.name;
        if (c.line == 0) {
            EXPECT_FALSE(error) << c.name << ": " << error->message;
            // The bound above would also hold for a wait cut short; this one shows the time really
            // passed.
            EXPECT_NEAR(clock.now(), c.until, 0.1) << c.name;
            continue;
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->line, c.line) << c.name;
        // A search from the end limited to position 0 is a test for a prefix, which leaves the
        // computed figures later in the message free.
        EXPECT_EQ(error->message.rfind(c.message, 0), 0u) << c.name << ": " << error->message;
        EXPECT_NE(error->message.find("left of the script budget (" + std::to_string(c.limit) + ")"),
                  std::string::npos)
            << error->message;
    }
}

// One budget across scripts and the host's own wait (--seconds), with the host's meter for work
// the run loop does not see: what one spends the next cannot.
TEST_F(ViewTouches, ScriptsAndTheHostsWaitShareOneBudget) {
    long drawn = 0;
    // The meter returns a running total, here 50 events for each frame drawn, and the budget
    // charges what a step adds to it.
    platform::TouchScriptBudget budget([&] { return drawn * 50; });
    // Charges the stated 50000 although the work does nothing. An empty result means it was
    // accepted.
    EXPECT_FALSE(budget.run(50000, [] {}));
    EXPECT_FALSE(platform::runTouchScript(feeder_, "wait 1\ntap 110 160\n", {}, {}, {}, &budget));
    // 50000 from the run, 1 for the second's wait and 1 for the tap: a tap is charged as one,
    // though it delivers two events.
    EXPECT_EQ(budget.spent(), 50002);
    // 100000 - 50002 leaves 49998, and 60000 seconds at one event each do not fit, so the wait is
    // refused before the clock moves.
    auto over = budget.wait(60000, "--seconds 60000");
    ASSERT_TRUE(over);
    EXPECT_EQ(*over,
              "--seconds 60000 would cost about 60000 events (one a second, or one a timer's fire or engine "
              "frame), more than the 49998 left of the script budget (100000)");
    EXPECT_NEAR(clock_.now(), 1 + 2 * feeder_.stepInterval(), 1e-9) << "a refused wait does not run";
    // Brings the total to 98002 and leaves 1998: enough for the snapshot's listed 1000, so it
    // starts, but not for the 60 * 50 = 3000 it turns out to cost.
    EXPECT_FALSE(budget.run(48000, [] {}));
    // A snapshot that drew 60 frames costs them (more than its listed 1000), and runs over.
    auto error = platform::runTouchScript(
        feeder_, "snapshot a\ntap 110 160\n", [&](const std::string&) { return (drawn += 60) > 0; }, {}, {},
        &budget);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 1);
    EXPECT_EQ(error->message, "this step ran over the script budget (100000 events): its work came to 3000");
    // The overrun used up what was left, so even a step costing 1 is refused.
    error = platform::runTouchScript(feeder_, "tap 110 160\n", {}, {}, {}, &budget);
    ASSERT_TRUE(error) << "nothing is left";
    EXPECT_EQ(error->message, "the script budget (100000 events) has 0 left, this step costs 1");
    EXPECT_EQ(log_.size(), 2u) << "only the first script's tap ran";
}

TEST_F(ViewTouches, OrientationLinesTurnTheDeviceInTheirPlace) {
    std::vector<std::string> turns;
    auto turn = [&](platform::Orientation o) {
        // Notes the size of the log at the moment of the call, which fixes each turn's place among
        // the touches: "3 after 2" came once the tap had written its began and ended.
        turns.push_back(std::to_string(static_cast<int>(o)) + " after " + std::to_string(log_.size()));
        return o != platform::Orientation::PortraitUpsideDown;
    };
    auto error = platform::runTouchScript(
        feeder_,
        "orientation landscape-left\ntap 110 160\norientation landscape-right\norientation portrait\n", {},
        {}, turn);
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(turns, (std::vector<std::string>{"2 after 0", "3 after 2", "0 after 2"}));
    // This refusal comes while the script runs, from the callback's false. The tap on the next
    // line is not reached and the log stays at two lines.
    error = platform::runTouchScript(feeder_, "orientation upside-down\ntap 110 160\n", {}, {}, turn);
    ASSERT_TRUE(error) << "a turn the host refuses stops the script";
    EXPECT_EQ(error->line, 1);
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(ViewTouches, SnapshotLinesGoToTheHostInTheirPlace) {
    std::vector<std::string> taken;
    // Returning false reports a failed snapshot, which ends the script at that line.
    auto host = [&](const std::string& name) {
        taken.push_back(name + " after " + std::to_string(log_.size()));
        return name != "broken";
    };
    auto error =
        platform::runTouchScript(feeder_, "snapshot first\ntap 110 160\nsnapshot after-tap_1\n", host);
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(taken, (std::vector<std::string>{"first after 0", "after-tap_1 after 2"}));

    error = platform::runTouchScript(feeder_, "snapshot broken\ntap 110 160\n", host);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 1);
    EXPECT_EQ(log_.size(), 2u) << "the script stops at a failed snapshot";
    error = platform::runTouchScript(feeder_, "tap 110 160\nsnapshot x\n");
    ASSERT_TRUE(error) << "a host without snapshots refuses the script";
    EXPECT_EQ(error->line, 2);
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(ViewTouches, AccelerateLinesGoToTheHostBetweenTouches) {
    std::vector<std::string> samples;
    // Five characters of the six-decimal text are kept, sign included, so 0.5 reads "0.500" and -1
    // reads "-1.00". The callback returns nothing, so unlike a snapshot or a turn it cannot stop
    // the script.
    auto accelerate = [&](double x, double y, double z) {
        samples.push_back(std::to_string(x).substr(0, 5) + " " + std::to_string(y).substr(0, 5) + " " +
                          std::to_string(z).substr(0, 5) + " after " + std::to_string(log_.size()));
    };
    auto error = platform::runTouchScript(feeder_, "accelerate 0.5 -0.25 -1\ntap 110 160\naccelerate 0 0 1\n",
                                          {}, accelerate);
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(samples, (std::vector<std::string>{"0.500 -0.25 -1.00 after 0", "0.000 0.000 1.000 after 2"}));
}

}  // namespace
