#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

// An odd file in the log's place (a FIFO nobody reads, a folder) costs the log, never a wait: the
// events are kept, the FIFO is left as it is, and the failure is one line.
TEST(Analytics, AnOddFileInPlaceOfTheLogIsNeverWaitedOn) {
    ScopedVirtualClock clock;
    char tmpl[] = "/tmp/velmora-analytics-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto log = dir / "analytics.log";
        c.make(log);
        Analytics::resetShared();
        auto& analytics = Analytics::shared();
        analytics.configure(log);
        // A blocking open of the FIFO would hang here, the row with it.
        analytics.logEvent("game_win");
        analytics.logEvent("game_lost");
        EXPECT_EQ(analytics.events().size(), 2u);
        EXPECT_FALSE(std::filesystem::is_regular_file(log));
        std::filesystem::remove_all(log);
    }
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
