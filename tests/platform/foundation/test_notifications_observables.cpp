/*
 * Exercises the notification centre, the observable properties and the application state by
 * letting callbacks record what they receive and comparing that record with an exact expected
 * sequence. Notifications go from a post to the matching observers, either on the posting thread
 * or later through the main queue. Property changes go from a source through declared dependencies
 * to observers, whose lifetime is tied to an Observation handle. The last test uses process-wide
 * state, so it has to clean up after itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ObservableProperty.h"
#include "platform/foundation/RunLoop.h"

using platform::DerivedProperty;
using platform::Notification;
using platform::NotificationCenter;
using platform::ObservableProperty;
using platform::ObservableSignal;
using platform::Observation;

namespace {

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
    NotificationCenter center;
    int sender1 = 0, sender2 = 0;
    std::vector<std::string> log;
    // The tag is captured by value because the returned callback outlives this call; the log is
    // captured by reference, so all callbacks append to the same vector. A post without a score
    // gives a null pointer and no "=" part.
    auto record = [&](std::string tag) {
        return [&log, tag](const Notification& n) {
            const int* score = n.info<int>("score");
            log.push_back(tag + ":" + n.name + (score ? "=" + std::to_string(*score) : ""));
        };
    };
    center.addObserver(&log, "gameWon", nullptr, record("any sender"));
    center.addObserver(&log, "gameWon", &sender1, record("sender1 only"));
    center.addObserver(&log, "", nullptr, record("every name"));

    center.post("gameWon", &sender1, {{"score", 10}});
    center.post("gameWon", &sender2);
    center.post("other", &sender1);
    // The three posts yield 3 + 2 + 1 entries: the second comes from sender2 and so skips "sender1
    // only", and "other" reaches just the last registration.
    EXPECT_EQ(log, (std::vector<std::string>{"any sender:gameWon=10", "sender1 only:gameWon=10",
                                             "every name:gameWon=10", "any sender:gameWon",
                                             "every name:gameWon", "every name:other"}));
    EXPECT_EQ(center.observerCount(), 3u);
    // Removal by observer and name ignores the sender, so both "gameWon" registrations go and the
    // count falls from 3 to 1. Removal by observer alone takes the rest.
    center.removeObserver(&log, "gameWon");
    EXPECT_EQ(center.observerCount(), 1u);
    center.removeObserver(&log);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    NotificationCenter center;
    int calls = 0;
    // Declared ahead of the first observer, which captures it by reference and reads it at
    // delivery, when the real id has been stored.
    NotificationCenter::ObserverId second = 0;
    center.addObserver(nullptr, "n", nullptr, [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver(nullptr, "n", nullptr, [&](const Notification&) { ++calls; });
    // The first post removes the second observer before its turn, so the centre must notice
    // removals made in mid-delivery. The next post removes the same id again, which must do no
    // harm.
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, MainQueueDeliveryHopsFromAWorkerThread) {
    platform::ScopedVirtualClock clock;
    NotificationCenter center;
    std::thread::id deliveredOn;
    int direct = 0;
    center.addObserver(
        nullptr, "loaded", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); },
        NotificationCenter::Delivery::MainQueue);
    center.addObserver(nullptr, "loaded", nullptr, [&](const Notification&) { ++direct; });
    // Joining before the checks makes it certain that the post has returned and that reading the
    // shared variables is no data race.
    std::thread([&] { center.post("loaded"); }).join();
    EXPECT_EQ(direct, 1);  // posting-thread observers ran on the worker
    // A default-constructed id belongs to no thread, so equality here means the queued observer
    // has not run yet. Advancing by 0 then runs it on the test's own thread.
    EXPECT_EQ(deliveredOn, std::thread::id());
    clock.advance(0);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(ObservableProperty, ObserversSeeOldAndNewValuesEveryTimeAndAnInitialCallOnRequest) {
    ObservableProperty<int> turnNo(1);
    std::vector<std::pair<int, int>> seen;
    auto obs = turnNo.observe([&](const int& o, const int& n) { seen.emplace_back(o, n); }, /*initial*/ true);
    turnNo = 2;
    turnNo.set(2);  // an unchanged value is still announced
    // The initial call passes the current value as both old and new, hence {1, 1}. After the
    // handle is reset, the change to 3 adds nothing.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 2}}));
    obs.reset();
    turnNo = 3;
    EXPECT_EQ(seen.size(), 3u);
}

// A model with declared dependencies: currentPlayer depends on currentTurn, which depends on currentTurnNo.
struct Model {
    // The sources are declared before the derived properties, so they are constructed first and
    // destroyed last.
    ObservableProperty<int> currentTurnNo{1};
    // Stands in for changes to turnPlayers, a plain vector whose edits nobody hears about until
    // notifyChanged is called.
    ObservableSignal turns;
    std::vector<std::string> turnPlayers{"", "ann", "bob", "ann"};
    // These functions capture this, so a copied or moved Model would still read from the old
    // object.
    DerivedProperty<std::string> currentTurn{
        [this] { return "turn " + std::to_string(currentTurnNo.get()); }};
    DerivedProperty<std::string> currentPlayer{[this] { return turnPlayers[currentTurnNo.get()]; }};
    DerivedProperty<int> maxTurnNo{[this] { return static_cast<int>(turnPlayers.size()) - 1; }};
    Model() {
        currentTurn.dependsOn(currentTurnNo);
        // The player is computed from currentTurnNo but linked to currentTurn, so a new turn
        // number has to travel through two links to reach its observers.
        currentPlayer.dependsOn(currentTurn);
        maxTurnNo.dependsOn(turns);
    }
};

TEST(ObservableProperty, DependentKeysAnnounceWhenTheirSourcesChange) {
    Model m;
    std::vector<std::string> seen;
    auto o1 = m.currentPlayer.observe(
        [&](const std::string& o, const std::string& n) { seen.push_back(o + "->" + n); }, true);
    std::vector<int> maxes;
    auto o2 = m.maxTurnNo.observe([&](const int&, const int& n) { maxes.push_back(n); });
    m.currentTurnNo = 2;
    m.currentTurnNo = 3;
    m.currentTurnNo = 3;  // told even when the player stays the same
    m.turnPlayers.push_back("bob");
    m.turns.notifyChanged();
    EXPECT_EQ(seen, (std::vector<std::string>{"ann->ann", "ann->bob", "bob->ann", "ann->ann"}));
    // Without an initial call the list stays empty until the signal; by then there are five
    // entries, and 5 - 1 = 4.
    EXPECT_EQ(maxes, (std::vector<int>{4}));
}

TEST(ObservableProperty, EitherSideMayDieFirst) {
    Observation survivor;
    {
        ObservableProperty<int> p(0);
        survivor = p.observe([](const int&, const int&) {});
        EXPECT_TRUE(survivor.active());
    }
    EXPECT_FALSE(survivor.active());
    survivor.reset();  // harmless after the property is gone

    ObservableProperty<int> p(0);
    int calls = 0;
    {
        auto derived = std::make_unique<DerivedProperty<int>>([&] { return p.get() * 2; });
        derived->dependsOn(p);
        // Locals die in reverse order, so the observation goes before the derived property, which
        // in turn must drop its link to p.
        auto o = derived->observe([&](const int&, const int&) { ++calls; });
        p = 1;
        EXPECT_EQ(calls, 1);
    }
    p = 2;  // the derived property and its observer are gone
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(p.hasObservers());
}

TEST(ObservableProperty, ObserverMayRemoveItselfOrOthersWhileBeingCalled) {
    ObservableProperty<int> p(0);
    int a = 0, b = 0;
    // Both handles exist before the callbacks that capture them. The first callback ends its own
    // observation while running and the other's before its turn, so b stays 0.
    Observation oa, ob;
    oa = p.observe([&](const int&, const int&) {
        ++a;
        oa.reset();
        ob.reset();
    });
    ob = p.observe([&](const int&, const int&) { ++b; });
    p = 1;
    p = 2;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST(ApplicationState, PostsEachStepOfTheWayInTheSystemsOrder) {
    using State = platform::ApplicationState::State;
    platform::ApplicationState::reset();
    auto& center = NotificationCenter::defaultCenter();
    std::vector<std::string> log;
    const char* names[] = {platform::kApplicationDidBecomeActiveNotification,
                           platform::kApplicationWillResignActiveNotification,
                           platform::kApplicationDidEnterBackgroundNotification,
                           platform::kApplicationWillEnterForegroundNotification};
    for (const char* name : names)
        center.addObserver(&log, name, nullptr, [&log](const Notification& n) {
            // Strips 11 leading and 12 trailing characters, so the 38 characters of
            // "ApplicationDidBecomeActiveNotification" become the 15 of "DidBecomeActive".
            log.push_back(n.name.substr(11, n.name.size() - 11 - 12));  // "Application...Notification"
        });
    struct Step {
        State to;
        std::vector<std::string> posted;
    };
    // Each step starts in the state the previous one left, so the rows cannot be reordered freely.
    // Setting the current state again posts nothing, and going from Active to Background also
    // posts the notification for leaving Active.
    const Step steps[] = {
        {State::Active, {}},
        {State::Inactive, {"WillResignActive"}},
        {State::Active, {"DidBecomeActive"}},
        {State::Background, {"WillResignActive", "DidEnterBackground"}},
        {State::Background, {}},
        {State::Inactive, {"WillEnterForeground"}},
        {State::Background, {"DidEnterBackground"}},
        {State::Active, {"WillEnterForeground", "DidBecomeActive"}},
    };
    for (const Step& step : steps) {
        log.clear();
        platform::ApplicationState::set(step.to);
        EXPECT_EQ(log, step.posted) << "to state " << static_cast<int>(step.to);
        EXPECT_EQ(platform::ApplicationState::current(), step.to);
    }
    // The default centre outlives this test, and its callbacks hold a reference to the local log,
    // so they must be removed before the log is destroyed.
    center.removeObserver(&log);
    platform::ApplicationState::reset();
}

}  // namespace
