// StatTracking: every statistic of the application, in memory, written to the preferences on
// request: 37 global values, 14 values per game keyed by the game's display name, 64-bit values
// per computer poker player, and the last game won; also the texts shown for them.
// One shared instance (made at start-up by the board controller). Main thread only.
// Keys keep their historic spellings ("BestTimes2 %@", "Favorite %@", "aivar%d", "lastwon").
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Preferences;
}

class StatTracking {
  public:
    static constexpr int kNumGlobalStats = 37;
    static constexpr int kGlobalSlots = 256;
    static constexpr int kMaxGames = 256;
    static constexpr int kAISlots = 37;
    // Players 0 to 31 (the poker side uses 0 to 15).
    static constexpr int kMaxAIPlayers = 32;
    // An unset best time or best moves reads as this, so any real result is smaller.
    static constexpr int kUnsetBest = 1073741824;

    enum Stat {
        kGamesStarted = 0,
        kGamesWon = 1,
        kGamesLost = 2,
        kTimePlayed = 3,
        kScore = 4,
        kHighScore = 5,
        kStartedThis = 6,
        kWonAt = 7,
        kLostAt = 8,
        kStreak = 9,
        kPlayedFor = 10,
        kFriendRank = 11,
        kWorldRank = 12,
        kFavorite = 13,
        kFolds = 14,
        kRaises = 15,
        kChecks = 16,
        kCalls = 17,
        kBestTimeStat = 23,
        kBestMovesStat = 24,
    };

    // Becomes the shared instance. Reads and writes go to prefs (the standard store when null).
    explicit StatTracking(platform::Preferences* prefs = nullptr);
    ~StatTracking();
    // The last instance made (null before start-up).
    static StatTracking* sharedInstance();

    // ---- Life cycle and storage ------------------------------------------------------------------
    bool loadHighScores(const std::vector<std::string>& gameNames);
    StatTracking* startTrackingStats();
    bool writeStats();
    // The game-flow statistics to 0; winnable counts, favourites, player values and the last game
    // won are kept. (The historic spelling is the operation's name.)
    void resetCurrentGanmeStats();
    bool dirtyBit() const { return dirtyBit_; }
    void resetDirty() { dirtyBit_ = false; }

    // ---- Current game ----------------------------------------------------------------------------
    void setCurrentGame(const std::string& displayName);
    void setCurrentGameFromInt(int index);
    const std::string& currentGame() const { return currentGame_; }
    const std::vector<std::string>& games() const { return games_; }
    int numGames() const { return static_cast<int>(games_.size()); }
    const std::string& lastGameWon() const { return lastWon_; }

    // ---- Global values ---------------------------------------------------------------------------
    bool setStat(int index, int value);
    bool incStat(int index);
    int getStat(int index) const;
    int getStatForGame(int index, int game) const;

    // ---- Per-game values by display name or index ------------------------------------------------
    int getHighScoreForGame(const std::string& name) const;
    bool setHighScoreForGame(const std::string& name, int value);
    int getBestTimeForGame(const std::string& name) const;
    bool setBestTimeForGame(const std::string& name, int value);
    int getBestMovesForGame(const std::string& name) const;
    bool setBestMovesForGame(const std::string& name, int value);
    void setRanking(int rank, int game, bool global);
    void incWinnableForGame(int game);
    void setFavorite(bool favorite, int game);
    bool isFavorite(int game) const;

    // ---- Per-player values -----------------------------------------------------------------------
    bool setStatForAI(int slot, int64_t value, int player);
    bool incStatForAI(int slot, int player);
    int64_t getStatForAI(int slot, int player) const;

    // ---- Texts -----------------------------------------------------------------------------------
    std::string nameForStat(int index, bool cash) const;
    std::string stringForStat(int index, bool cash) const;
    static std::string timeForNumber(int seconds);

  private:
    struct GameStats {
        int highScore = 0, starts = 0, bestTime = 0, bestMoves = 0, wins = 0, winnableWins = 0, losses = 0,
            winnableLosses = 0, time = 0, bestStreak = 0, worldRank = 0, friendRank = 0, winnableWon = 0;
        bool favorite = false;
    };
    // What the last writeStats() stored, and where: the next one formats and sets only what changed
    // since (a save after play changes a handful of the thousands of values). The first of a run
    // sets everything.
    struct Written {
        const platform::Preferences* prefs = nullptr;
        std::vector<std::string> games;
        std::array<int, kGlobalSlots> global{};
        std::array<GameStats, kMaxGames> perGame{};
        std::array<int64_t, kMaxAIPlayers * kAISlots> ai{};
        std::string lastWon;
    };
    std::unique_ptr<Written> written_;
    platform::Preferences& prefs() const;
    int indexOfGame(const std::string& name) const;
    GameStats* current();
    const GameStats* current() const;
    static std::string globalKey(int index);
    // The preference key of a player value: slots 0 to 31 at slot + 32 x player (the stored layout),
    // slots 32 to 36 in their own range above, so no two values share a key.
    static std::string aiKey(int slot, int player);
    static bool validAI(int slot, int player);

    platform::Preferences* prefs_;
    std::vector<std::string> stats_;
    std::vector<std::string> games_;
    bool dirtyBit_ = false;
    std::array<int, kGlobalSlots> global_{};
    std::array<GameStats, kMaxGames> perGame_{};
    std::array<int64_t, kMaxAIPlayers * kAISlots> ai_{};
    std::string lastWon_ = "nogame";
    std::string currentGame_ = "Red And Black";
};
