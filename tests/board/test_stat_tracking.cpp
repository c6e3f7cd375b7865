/*
 * Checks StatTracking from outside: its texts, streaks, bests, reset and per-player values, and
 * what comes back from disk. The fixture owns a Preferences object on a file in a temporary
 * directory and a store that is handed that object as a raw pointer. Tests change the store
 * through a current game, a game name or number, or a slot and player. They then read it back
 * directly, or after restart() or reload() has rebuilt both objects from the file. The store must
 * go before the preferences it points to.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "board/GameTable.h"
#include "board/StatTracking.h"
#include "platform/foundation/Preferences.h"

namespace {

class StatTrackingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/velmora-stats-XXXXXX";
        dir = mkdtemp(tmpl);
        prefs = std::make_unique<platform::Preferences>(dir / "Preferences.plist");
        stats = fresh();
    }
    void TearDown() override {
        stats.reset();
        std::filesystem::remove_all(dir);
    }
    // Builds a store on whatever prefs holds at the moment, so prefs must be set, and loaded if
    // the file matters, before the call.
    std::unique_ptr<StatTracking> fresh() {
        auto s = std::make_unique<StatTracking>(prefs.get());
        s->loadHighScores(GameDisplayNames());
        s->startTrackingStats();
        return s;
    }
    // Writes, then loads a new store from a new preferences object reading the same file.
    std::unique_ptr<StatTracking> restart() {
        // Two stages: writeStats() hands the values to prefs, then synchronize() brings them to
        // the file. The other way round, the file would lack the latest values.
        stats->writeStats();
        EXPECT_TRUE(prefs->synchronize());
        // The old store has a raw pointer to the old preferences, which the next assignment
        // destroys.
        stats.reset();
        prefs = std::make_unique<platform::Preferences>(dir / "Preferences.plist");
        prefs->load();
        return fresh();
    }

    // A fresh load of what is on disk, without writing first.
    std::unique_ptr<StatTracking> reload() {
        // Changes made since the last writeStats() are lost here, which lets a test see exactly
        // what that call saved.
        EXPECT_TRUE(prefs->synchronize());
        stats.reset();
        prefs = std::make_unique<platform::Preferences>(dir / "Preferences.plist");
        prefs->load();
        return fresh();
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::Preferences> prefs;
    // Declared after prefs, so it is destroyed first, while the preferences it points to still
    // exist.
    std::unique_ptr<StatTracking> stats;
};

TEST(StatTrackingText, TimeForNumber) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Under a day the text ends in seconds, and hours appear only from 3600 on: 7322 = 2 x 3600 +
    // 2 x 60 + 2. From 86400 on it shows days, hours and minutes and drops the seconds, so 90061
    // loses its last 1.
    const Case cases[] = {
        {0, "0 mins, 0 secs"},           {59, "0 mins, 59 secs"},         {61, "1 min, 1 sec"},
        {3600, "1 hr, 0 mins, 0 secs"},  {7322, "2 hrs, 2 mins, 2 secs"}, {86399, "23 hrs, 59 mins, 59 secs"},
        {86400, "1 day, 0 hrs, 0 mins"}, {90061, "1 day, 1 hr, 1 min"},   {172800, "2 days, 0 hrs, 0 mins"},
    };
    for (auto& c : cases)
        EXPECT_EQ(StatTracking::timeForNumber(c.seconds), c.text) << c.seconds;
}

TEST_F(StatTrackingTest, StreaksFollowWinsLossesAndGameChanges) {
    stats->setCurrentGame("Freecell");
    stats->incStat(StatTracking::kGamesStarted);
    stats->incStat(StatTracking::kGamesLost);
    stats->incStat(StatTracking::kGamesStarted);
    stats->incStat(StatTracking::kGamesWon);
    EXPECT_EQ(stats->getStat(StatTracking::kStreak), 1);  // the best streak of the game
    EXPECT_EQ(stats->stringForStat(StatTracking::kStreak, false), "1 / 1");
    stats->incStat(StatTracking::kGamesStarted);  // the same game again keeps the streak
    stats->incStat(StatTracking::kGamesWon);
    EXPECT_EQ(stats->stringForStat(StatTracking::kStreak, false), "2 / 2");
    // A win with no start counted before it still lengthens the streak.
    stats->incStat(StatTracking::kGamesWon);
    EXPECT_EQ(stats->stringForStat(StatTracking::kStreak, false), "3 / 3");

    stats->setCurrentGame("Golf");
    stats->incStat(StatTracking::kGamesStarted);  // another game after a win resets the streak
    stats->setCurrentGame("Freecell");
    EXPECT_EQ(stats->stringForStat(StatTracking::kStreak, false), "0 / 3");

    // Reading "games started" answers won + lost.
    EXPECT_EQ(stats->getStat(StatTracking::kGamesStarted), 4);
    // Freecell was started three times above but has 1 loss and 3 wins, so 4 shows that the answer
    // comes from results, not from counted starts. The same sum is read here by game number, 3.
    EXPECT_EQ(stats->getStatForGame(StatTracking::kStartedThis, 3), 4);
    EXPECT_EQ(stats->lastGameWon(), "Freecell");
}

// A loss ends the current streak: it shows 0 at once, and the next win starts again from 1 while
// the game's best stays.
TEST_F(StatTrackingTest, ALossAfterAWinEndsTheStreak) {
    enum Event { kWin, kLoss };
    struct Case {
        const char* what;
        std::vector<Event> events;
        const char* shown;  // current / best
    } const cases[] = {
        {"a win, then a loss", {kWin, kLoss}, "0 / 1"},
        {"two wins, then a loss", {kWin, kWin, kLoss}, "0 / 2"},
        {"two wins, a loss, a win", {kWin, kWin, kLoss, kWin}, "1 / 2"},
        {"a win, a loss, three wins", {kWin, kLoss, kWin, kWin, kWin}, "3 / 3"},
    };
    // For win, win, loss, win the current streak runs 1, 2, 0, 1 while the best stays at 2, giving
    // "1 / 2".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the wins and losses of one row would still count in the next.
        stats->resetCurrentGanmeStats();
        stats->setCurrentGame("Freecell");
        for (Event e : c.events) {
            stats->incStat(StatTracking::kGamesStarted);
            stats->incStat(e == kWin ? StatTracking::kGamesWon : StatTracking::kGamesLost);
        }
        EXPECT_EQ(stats->stringForStat(StatTracking::kStreak, false), c.shown);
    }
}

TEST_F(StatTrackingTest, BestsTextsAndUnknownNames) {
    // With no best set, time and moves read 2 to the power 30 and not 0, since a lower value is
    // better and 0 would look unbeatable.
    EXPECT_EQ(stats->getBestTimeForGame("Golf"), 1073741824);
    EXPECT_EQ(stats->getBestMovesForGame("Golf"), 1073741824);
    stats->setBestTimeForGame("Golf", 95);
    EXPECT_EQ(stats->getBestTimeForGame("Golf"), 95);
    // An unknown name is refused on writing and reads as 0.
    EXPECT_FALSE(stats->setHighScoreForGame("No Such Game", 5));
    EXPECT_EQ(stats->getHighScoreForGame("No Such Game"), 0);

    stats->setCurrentGame("Vegas Solitaire");
    stats->setHighScoreForGame("Vegas Solitaire", -200);
    // The high score of -200 is shown 1000 higher, as $800.00. The score below gets no such shift:
    // 1234 becomes $1,234.00.
    EXPECT_EQ(stats->stringForStat(StatTracking::kHighScore, true), "$800.00");
    stats->setStat(StatTracking::kScore, 1234);
    EXPECT_EQ(stats->stringForStat(StatTracking::kScore, false), "1,234");
    EXPECT_EQ(stats->stringForStat(StatTracking::kScore, true), "$1,234.00");
    EXPECT_EQ(stats->nameForStat(StatTracking::kWonAt, false), "Wins for Vegas Solitaire");
    // A number without a name of its own falls back to "str" and the number.
    EXPECT_EQ(stats->nameForStat(30, false), "str30");
    EXPECT_EQ(stats->stringForStat(StatTracking::kWorldRank, false), "# 0");
}

TEST_F(StatTrackingTest, ResetKeepsFavouritesWinnablesAndPlayers) {
    stats->setCurrentGame("Freecell");
    stats->incStat(StatTracking::kGamesWon);
    stats->setHighScoreForGame("Freecell", 900);
    stats->setFavorite(true, 3);
    stats->incWinnableForGame(3);
    stats->setStatForAI(21, 77, 4);
    stats->resetCurrentGanmeStats();
    EXPECT_EQ(stats->getHighScoreForGame("Freecell"), 0);
    EXPECT_EQ(stats->getStat(StatTracking::kGamesWon), 0);
    EXPECT_TRUE(stats->isFavorite(3));
    // Statistic 14 is where incWinnableForGame() counts, so its single call above must still read
    // 1 after the reset.
    EXPECT_EQ(stats->getStatForGame(14, 3), 1);
    EXPECT_EQ(stats->getStatForAI(21, 4), 77);
    stats->setFavorite(true, 83);  // outside the list: refused
    stats->incWinnableForGame(-1);
    EXPECT_FALSE(stats->isFavorite(83));
}

TEST_F(StatTrackingTest, PlayerValuesNeverAliasAndStayInTheTable) {
    // Slot 33 of player 0 and slot 1 of player 1 are separate values.
    stats->setStatForAI(33, 5, 0);
    // If rows were 32 wide, both values would fall on cell 33 (33 + 0 x 32 and 1 + 1 x 32) and
    // this write would overwrite the 5.
    stats->setStatForAI(1, 9, 1);
    EXPECT_EQ(stats->getStatForAI(33, 0), 5);
    EXPECT_EQ(stats->getStatForAI(1, 1), 9);
    stats->setStatForAI(36, 11, 31);  // the last cell
    EXPECT_EQ(stats->getStatForAI(36, 31), 11);
    // Slots run from 0 to 36 and players from 0 to 31. The pairs step just past each end, and the
    // last goes far beyond; writes must answer false and reads 0.
    for (auto [slot, player] : {std::pair{37, 0}, {0, 32}, {-1, 0}, {0, -1}, {36, 1000}}) {
        EXPECT_FALSE(stats->setStatForAI(slot, 1, player)) << slot << "," << player;
        EXPECT_FALSE(stats->incStatForAI(slot, player));
        EXPECT_EQ(stats->getStatForAI(slot, player), 0);
    }
    // restart() has emptied stats, so from here on only the returned store may be used.
    auto again = restart();
    EXPECT_EQ(again->getStatForAI(33, 0), 5);
    EXPECT_EQ(again->getStatForAI(1, 1), 9);
    EXPECT_EQ(again->getStatForAI(36, 31), 11);
}

TEST_F(StatTrackingTest, ValuesSurviveARestartAndAZeroStaysZero) {
    stats->setCurrentGame("Golf");
    stats->incStat(StatTracking::kGamesWon);
    stats->setStatForAI(19, 5000, 2);
    stats->setStatForAI(22, 3, 2);
    stats = restart();
    // The restarted store is a new object, so the test chooses the game again before reading its
    // current-game statistics.
    stats->setCurrentGame("Golf");
    EXPECT_EQ(stats->getStat(StatTracking::kWonAt), 1);
    EXPECT_EQ(stats->getStatForAI(22, 2), 3);
    stats->setStatForAI(22, 0, 2);  // back to 0: must not come back
    // The file still holds the 3 from the first restart. A save that skipped zeros would leave it
    // there, and it would be read back.
    stats = restart();
    EXPECT_EQ(stats->getStatForAI(22, 2), 0);
    EXPECT_EQ(stats->getStatForAI(19, 2), 5000);
    EXPECT_EQ(stats->lastGameWon(), "Golf");
}

TEST_F(StatTrackingTest, MissingLastWonReadsNogame) {
    EXPECT_EQ(stats->lastGameWon(), "nogame");
    stats->setCurrentGame("Golf");
    stats->incStat(StatTracking::kGamesLost);
    stats = restart();
    EXPECT_EQ(stats->lastGameWon(), "nogame");  // an empty value reads back as none
}

// The statistics are set in the settings once a save, only the values that changed since the
// last: written twice in one run (the second after changes of every kind), a fresh load reads the
// second values, a value gone back to 0 included.
TEST_F(StatTrackingTest, StatisticsWrittenTwiceInOneRunReadBackTheSecondValues) {
    stats->setCurrentGame("Golf");
    stats->incStat(StatTracking::kGamesWon);
    stats->setHighScoreForGame("Golf", 100);
    stats->setFavorite(true, 3);
    stats->setStatForAI(19, 5000, 2);
    stats->setStatForAI(22, 3, 2);
    ASSERT_TRUE(stats->writeStats());
    // The same store goes on after its first save, with one change of each kind: a count and a
    // high score raised, one favourite dropped and another added, a player value changed, one
    // zeroed and one new.
    stats->incStat(StatTracking::kGamesWon);
    stats->setHighScoreForGame("Golf", 250);
    stats->setFavorite(false, 3);
    stats->setFavorite(true, 4);
    stats->setStatForAI(19, 6000, 2);
    stats->setStatForAI(22, 0, 2);
    stats->setStatForAI(1, 9, 1);
    ASSERT_TRUE(stats->writeStats());
    // restart() would save once more and hide a value the second writeStats() had missed, so the
    // file is read without another write.
    stats = reload();
    stats->setCurrentGame("Golf");
    EXPECT_EQ(stats->getStat(StatTracking::kGamesWon), 2);
    EXPECT_EQ(stats->getHighScoreForGame("Golf"), 250);
    EXPECT_FALSE(stats->isFavorite(3));
    EXPECT_TRUE(stats->isFavorite(4));
    EXPECT_EQ(stats->getStatForAI(19, 2), 6000);
    EXPECT_EQ(stats->getStatForAI(22, 2), 0);
    EXPECT_EQ(stats->getStatForAI(1, 1), 9);
}

}  // namespace
