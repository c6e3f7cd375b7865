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
