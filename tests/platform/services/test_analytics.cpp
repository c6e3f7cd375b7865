#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Analytics.h"

using namespace platform;

TEST(Analytics, EventsAreKeptAndAppendedAsJsonLines) {
    ScopedVirtualClock clock;
    RunLoop::main().setVirtualWallTime(1000);
    char tmpl[] = "/tmp/velmora-analytics-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    Analytics::resetShared();
    auto& analytics = Analytics::shared();
    analytics.configure(dir / "analytics.log");
    EXPECT_TRUE(CrashReporter::shared().isConfigured());
    analytics.logEvent("game_win", {{"game", "Klondike \"3\"\n"}});
    analytics.logEvent("challenge_started_2");
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.eventsNamed("game_win").size(), 1u);
    auto text = readFile(dir / "analytics.log");
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        "{\"time\":1000.000,\"event\":\"game_win\",\"parameters\":{\"game\":\"Klondike \\\"3\\\"\\n\"}}\n"
        "{\"time\":1000.000,\"event\":\"challenge_started_2\",\"parameters\":{}}\n");
    Analytics::resetShared();
    std::filesystem::remove_all(dir);
}

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ServiceSettings.h"

TEST(Reachability, StatusComesFromTheSettingAndChangesArePosted) {
    ScopedVirtualClock clock;
    NotificationCenter::resetDefault();
    char tmpl[] = "/tmp/velmora-reach-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    Preferences prefs(dir / "Preferences.plist");
    EXPECT_EQ(ServiceSettings::fromPreferences(prefs).reachability, Reachability::ReachableViaWiFi);
    prefs.setInt(ServiceSettings::kReachabilityKey, 0);
    Reachability monitor(ServiceSettings::fromPreferences(prefs).reachability);
    EXPECT_EQ(monitor.currentStatus(), Reachability::NotReachable);
    std::vector<int> seen;
    NotificationCenter::defaultCenter().addObserver(
        nullptr, Reachability::kChangedNotification, &monitor,
        [&](const Notification&) { seen.push_back(monitor.currentStatus()); });
    monitor.startNotifier();
    EXPECT_TRUE(seen.empty());  // the first report comes on a later turn
    clock.advance(0.01);
    monitor.setStatus(2);
    monitor.setStatus(2);  // no change, no post
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));

    // A monitor gone before its first report's turn: the report is dropped, not read from freed
    // memory (the board controller owns its monitor and may go first).
    auto gone = std::make_unique<Reachability>(Reachability::ReachableViaWWAN);
    gone->startNotifier();
    gone.reset();
    clock.advance(0.01);
    EXPECT_EQ(seen.size(), 2u);
    NotificationCenter::resetDefault();
    std::filesystem::remove_all(dir);

    StoreReview::reset();
    StoreReview::requestReview();
    EXPECT_EQ(StoreReview::requestCount(), 1);
}
