/*
 * Keeps game statistics in memory and moves them to and from the preferences: global counters, a
 * record for each listed game and a block of values for each player. loadHighScores() fills the
 * game list and its records, startTrackingStats() the global and player values; both belong before
 * the first writeStats(), which would otherwise store whatever memory holds over the saved values.
 * Game records sit at the same index as their name in games_, and the current game is kept as a
 * name that is looked up at each use. Changes stay in memory until writeStats() compares them with
 * a snapshot of its last run and stores the differences.
 */
#include "board/StatTracking.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Assert.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Preferences.h"

namespace {

// Holds the instance without owning it. The one constructed last, or the last to call
// startTrackingStats(), wins.
StatTracking*& shared() {
    static StatTracking* instance = nullptr;
    return instance;
}

// fmt must contain exactly one %s and no other conversion. Results are cut at 255 characters;
// loading and saving build their keys here, so a long game name is cut the same way in both.
std::string format(const char* fmt, const std::string& name) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, name.c_str());
    return buf;
}

std::string decimal(double v) {
    return platform::NumberFormatter(platform::NumberStyle::Decimal).format(v);
}
std::string currency(double v) {
    return platform::NumberFormatter(platform::NumberStyle::Currency).format(v);
}

// The position is the statistic's index. The texts serve both as labels in nameForStat() and as
// preference keys in globalKey(), so rewording one cuts the link to the value saved under it.
const char* const kStatNames[18] = {
    "All Games Started",
    "All Games Won",
    "All Games Lost",
    "Time Spent Playing",
    "Score",
    "Highest Score at this Game",
    "Started this",
    "Won at",
    "lost at",
    "streak at",
    "played for",
    "Rank among Friends",
    "World Ranking",
    "Favorite",
    "Folds",
    "Raises",
    "Checks",
    "Calls",
};

}  // namespace

StatTracking::StatTracking(platform::Preferences* prefs) : prefs_(prefs) {
    shared() = this;
}

StatTracking::~StatTracking() {
    // Destroying an older instance must not unregister a newer one that has taken its place.
    if (shared() == this)
        shared() = nullptr;
}

StatTracking* StatTracking::sharedInstance() {
    return shared();
}

platform::Preferences& StatTracking::prefs() const {
    // Looked up at each use, so a Preferences object passed to the constructor has to outlive the
    // calls made here.
    return prefs_ ? *prefs_ : platform::Preferences::standard();
}

std::string StatTracking::globalKey(int index) {
    if (index >= 0 && index < 18)
        return kStatNames[index];
    // Indexes without a name still get a distinct key, for example "str18" for 18.
    return "str" + std::to_string(index);
}

bool StatTracking::validAI(int slot, int player) {
    return slot >= 0 && slot < kAISlots && player >= 0 && player < kMaxAIPlayers;
}

std::string StatTracking::aiKey(int slot, int player) {
    // Slots below 32 lie in blocks of 32 per player: slot 19 of player 2 is 19 + 64, "aivar83".
    // Higher slots follow after all those blocks, five per player, so slot 33 of player 2 is 32 *
    // kMaxAIPlayers + 1 + 10. Changing kMaxAIPlayers therefore moves the keys of the higher slots,
    // and more than 37 slots per player would make keys collide. The ai_ array is laid out
    // differently, as player * kAISlots + slot.
    int index = slot < 32 ? slot + 32 * player : 32 * kMaxAIPlayers + (slot - 32) + 5 * player;
    return "aivar" + std::to_string(index);
}

// The match is exact, and with duplicate names the first one wins. Callers treat -1 as "no such
// game".
int StatTracking::indexOfGame(const std::string& name) const {
    for (size_t i = 0; i < games_.size(); ++i)
        if (games_[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Null when the current name is not in the list; callers then work on the global values alone or
// report defaults.
StatTracking::GameStats* StatTracking::current() {
    int i = indexOfGame(currentGame_);
    return i < 0 ? nullptr : &perGame_[i];
}
const StatTracking::GameStats* StatTracking::current() const {
    int i = indexOfGame(currentGame_);
    return i < 0 ? nullptr : &perGame_[i];
}

// ---- Life cycle ---------------------------------------------------------------------------------

bool StatTracking::loadHighScores(const std::vector<std::string>& gameNames) {
    // The list is cut to kMaxGames because each name needs its place in perGame_. Loading again
    // replaces the records in memory with the stored ones, so unsaved changes have to be written
    // first.
    games_.assign(gameNames.begin(),
                  gameNames.begin() + std::min<size_t>(gameNames.size(), static_cast<size_t>(kMaxGames)));
    if (gameNames.size() > games_.size())
        platform::logLine("stats", "only the first %d games keep statistics", kMaxGames);
    platform::PlistValue::Dictionary defaults;
    for (auto& name : games_)
        defaults[name] = platform::PlistValue(0);
    auto& p = prefs();
    p.registerDefaults(defaults);
    for (size_t i = 0; i < games_.size(); ++i) {
        const std::string& n = games_[i];
        GameStats& g = perGame_[i];
        // The high score is stored under the bare game name, the other values under a prefix and
        // the name. writeStats() must use the same keys.
        g.highScore = p.intForKey(n);
        g.starts = p.intForKey(format("Starts %s", n));
        g.bestTime = p.intForKey(format("BestTimes2 %s", n));
        g.bestMoves = p.intForKey(format("BestMoves %s", n));
        g.wins = p.intForKey(format("Wins %s", n));
        g.winnableWins = p.intForKey(format("WinsWinnable %s", n));
        g.losses = p.intForKey(format("Losses %s", n));
        g.winnableLosses = p.intForKey(format("LossesWinnable %s", n));
        g.time = p.intForKey(format("Time %s", n));
        g.bestStreak = p.intForKey(format("Streak %s", n));
        g.worldRank = p.intForKey(format("Global %s", n));
        g.friendRank = p.intForKey(format("Friend %s", n));
        g.favorite = p.boolForKey(format("Favorite %s", n));
        g.winnableWon = p.intForKey(format("Winnable %s", n));
    }
    return true;
}

StatTracking* StatTracking::startTrackingStats() {
    stats_.assign(std::begin(kStatNames), std::end(kStatNames));
    auto& p = prefs();
    for (int i = 0; i < kNumGlobalStats; ++i)
        global_[i] = p.intForKey(globalKey(i));
    auto last = p.stringForKey("lastwon");
    // An empty lastWon_ means that the last finished game was lost. With nothing stored, the
    // placeholder makes the next start of a differently named game clear the streak.
    lastWon_ = last && !last->empty() ? *last : "nogame";
    shared() = this;
    for (int player = 0; player < kMaxAIPlayers; ++player)
        for (int slot = 0; slot < kAISlots; ++slot)
            ai_[player * kAISlots + slot] = p.int64ForKey(aiKey(slot, player));
    return this;
}

bool StatTracking::writeStats() {
    auto& p = prefs();
    // The snapshot counts only for the same preferences object and the same game list; otherwise
    // every global and game value is written. The comparison is with memory, not with the store,
    // so a key changed there by other code goes unnoticed while the value here stays the same.
    const Written* last =
        written_ && written_->prefs == &p && written_->games == games_ ? written_.get() : nullptr;
    for (int i = 0; i < kNumGlobalStats; ++i)
        if (!last || last->global[i] != global_[i])
            p.setInt(globalKey(i), global_[i]);
    for (size_t i = 0; i < games_.size(); ++i) {
        const std::string& n = games_[i];
        const GameStats& g = perGame_[i];
        const GameStats* was = last ? &last->perGame[i] : nullptr;
        // Each of the game's values under its key, formatted only when it changed.
        auto put = [&](const char* key, int GameStats::*field) {
            if (!was || was->*field != g.*field)
                p.setInt(key ? format(key, n) : n, g.*field);
        };
        // A null key stands for the bare game name.
        put(nullptr, &GameStats::highScore);
        put("Starts %s", &GameStats::starts);
        put("BestTimes2 %s", &GameStats::bestTime);
        put("BestMoves %s", &GameStats::bestMoves);
        put("Wins %s", &GameStats::wins);
        put("WinsWinnable %s", &GameStats::winnableWins);
        put("Losses %s", &GameStats::losses);
        put("LossesWinnable %s", &GameStats::winnableLosses);
        put("Time %s", &GameStats::time);
        put("Streak %s", &GameStats::bestStreak);
        put("Global %s", &GameStats::worldRank);
        put("Friend %s", &GameStats::friendRank);
        if (!was || was->favorite != g.favorite)
            p.setBool(format("Favorite %s", n), g.favorite);
        // winnableWon, counted by incWinnableForGame(), is a separate value from winnableWins, and
        // their keys differ only in the prefix.
        put("Winnable %s", &GameStats::winnableWon);
    }
    // Player values: only the ones in use are kept; one that went back to 0 is removed, so the
    // old value does not return at the next start.
    for (int player = 0; player < kMaxAIPlayers; ++player)
        for (int slot = 0; slot < kAISlots; ++slot) {
            const size_t at = static_cast<size_t>(player * kAISlots + slot);
            int64_t v = ai_[at];
            if (last && last->ai[at] == v)
                continue;
            std::string key = aiKey(slot, player);
            if (v != 0)
                p.setInt(key, v);
            else if (p.contains(key))
                p.remove(key);
        }
    if (!last || last->lastWon != lastWon_)
        p.setString("lastwon", lastWon_);
    if (!written_)
        written_ = std::make_unique<Written>();
    // The snapshot is taken after all the writes, so the next call starts from what has just been
    // stored.
    written_->prefs = &p;
    written_->games = games_;
    written_->global = global_;
    written_->perGame = perGame_;
    written_->ai = ai_;
    written_->lastWon = lastWon_;
    return true;
}

// Clears the global counters and the main numbers of every game, not just the current one.
// Favorites, the winnable counters, lastWon_ and the player values stay. The stored values change
// at the next writeStats().
void StatTracking::resetCurrentGanmeStats() {
    global_.fill(0);
    for (auto& g : perGame_) {
        g.highScore = g.bestTime = g.bestMoves = g.starts = g.wins = g.losses = g.time = g.bestStreak = 0;
        g.worldRank = g.friendRank = 0;
    }
    dirtyBit_ = true;
}

// ---- Current game -------------------------------------------------------------------------------

void StatTracking::setCurrentGame(const std::string& displayName) {
    currentGame_ = displayName;
}

void StatTracking::setCurrentGameFromInt(int index) {
    // An index out of range leaves the current game as it was.
    if (index >= 0 && index < numGames())
        currentGame_ = games_[index];
}

// ---- Global values ------------------------------------------------------------------------------

bool StatTracking::setStat(int index, int value) {
    // Slots at or above kNumGlobalStats, if there are any, live in memory only, since loading and
    // saving stop there.
    if (index < 0 || index >= kGlobalSlots)
        return false;
    global_[index] = value;
    // For these four indexes the current game's record receives the same value as the global
    // counter. Unlike incStat(), this leaves the streak and lastWon_ alone.
    if (GameStats* g = current()) {
        switch (index) {
            case kGamesStarted:
                g->starts = value;
                break;
            case kGamesWon:
                g->wins = value;
                break;
            case kGamesLost:
                g->losses = value;
                break;
            case kTimePlayed:
                g->time = value;
                break;
            default:
                break;
        }
    }
    dirtyBit_ = true;
    return true;
}

bool StatTracking::incStat(int index) {
    if (index < 0 || index >= kGlobalSlots)
        return false;
    ++global_[index];
    GameStats* g = current();
    switch (index) {
        case kGamesStarted:
            if (g)
                ++g->starts;
            // The streak covers consecutive wins at one game. After a win at A, starting B sets it
            // to 0, while starting A again keeps it. After a loss lastWon_ is empty and the streak
            // is already 0.
            if (!lastWon_.empty() && lastWon_ != currentGame_)
                global_[kStreak] = 0;
            break;
        case kGamesWon: {
            // `before` is the streak without this win, so before >= bestStreak means that the new
            // length beats the record. With a record of 5, the win that takes the streak from 4 to
            // 5 changes nothing, and the next one stores 6.
            int before = global_[kStreak]++;
            if (g) {
                ++g->wins;
                if (before >= g->bestStreak)
                    g->bestStreak = global_[kStreak];
            }
            lastWon_ = currentGame_;
            break;
        }
        case kGamesLost:
            if (g)
                ++g->losses;
            lastWon_.clear();
            global_[kStreak] = 0;
            break;
        case kTimePlayed:
            if (g)
                ++g->time;
            break;
        default:
            break;
    }
    dirtyBit_ = true;
    return true;
}

// For the current game's own statistics the record is read, for the rest the global slot; an
// unknown index gives 0. Without a current game a default-built record stands in. kStreak gives
// the game's best streak, while the running one stays in global_[kStreak].
int StatTracking::getStat(int index) const {
    const GameStats* g = current();
    const GameStats none;
    if (!g)
        g = &none;
    switch (index) {
        case kGamesStarted:
            // Derived from finished games, not from the start counter: with 10 starts, 4 wins and
            // 3 losses the result is 7.
            return global_[kGamesWon] + global_[kGamesLost];
        case kStartedThis:
            return g->wins + g->losses;
        case kWonAt:
            return g->wins;
        case kLostAt:
            return g->losses;
        case kStreak:
            return g->bestStreak;
        case kPlayedFor:
            return g->time;
        case kFriendRank:
            return g->friendRank;
        case kWorldRank:
            return g->worldRank;
        case kBestTimeStat:
            return g->bestTime;
        case kBestMovesStat:
            return g->bestMoves;
        default:
            return index >= 0 && index < kGlobalSlots ? global_[index] : 0;
    }
}

int StatTracking::getStatForGame(int index, int game) const {
    // A game index out of range, such as -1, selects the global values.
    if (game < 0 || game >= numGames())
        return index == kGamesStarted ? global_[kGamesWon] + global_[kGamesLost]
                                      : (index >= 0 && index < kGlobalSlots ? global_[index] : 0);
    const GameStats& g = perGame_[game];
    switch (index) {
        case kGamesStarted:
            return global_[kGamesWon] + global_[kGamesLost];
        // Here the high score is the game's own, whereas getStat() reads the global slot for this
        // index.
        case kHighScore:
            return g.highScore;
        case kStartedThis:
            return g.wins + g.losses;
        case kWonAt:
            return g.wins;
        case kLostAt:
            return g.losses;
        case kStreak:
            return g.bestStreak;
        case kPlayedFor:
            return g.time;
        case kFriendRank:
            return g.friendRank;
        case kWorldRank:
            return g.worldRank;
        case kFavorite:
            return g.favorite ? 1 : 0;
        case kFolds:
            // For a given game this index returns the count that incWinnableForGame() raises;
            // getStat() returns the global slot instead.
            return g.winnableWon;
        default:
            return index >= 0 && index < kGlobalSlots ? global_[index] : 0;
    }
}

// ---- Per-game values ----------------------------------------------------------------------------

int StatTracking::getHighScoreForGame(const std::string& name) const {
    int i = indexOfGame(name);
    return i < 0 ? 0 : perGame_[i].highScore;
}
// Stores the value without comparing it with the old one, as the best-time and best-moves setters
// do. The caller decides whether it is a record.
bool StatTracking::setHighScoreForGame(const std::string& name, int value) {
    int i = indexOfGame(name);
    if (i < 0)
        return false;
    perGame_[i].highScore = value;
    dirtyBit_ = true;
    return true;
}
int StatTracking::getBestTimeForGame(const std::string& name) const {
    int i = indexOfGame(name);
    int v = i < 0 ? 0 : perGame_[i].bestTime;
    // A stored 0 means no record yet and is reported as kUnsetBest. getStat() returns the raw 0
    // instead, so callers must not mix the two.
    return v == 0 ? kUnsetBest : v;
}
bool StatTracking::setBestTimeForGame(const std::string& name, int value) {
    int i = indexOfGame(name);
    if (i < 0)
        return false;
    perGame_[i].bestTime = value;
    dirtyBit_ = true;
    return true;
}
int StatTracking::getBestMovesForGame(const std::string& name) const {
    int i = indexOfGame(name);
    int v = i < 0 ? 0 : perGame_[i].bestMoves;
    return v == 0 ? kUnsetBest : v;
}
bool StatTracking::setBestMovesForGame(const std::string& name, int value) {
    int i = indexOfGame(name);
    if (i < 0)
        return false;
    perGame_[i].bestMoves = value;
    dirtyBit_ = true;
    return true;
}
void StatTracking::setRanking(int rank, int game, bool global) {
    if (game < 0 || game >= numGames())
        return;
    (global ? perGame_[game].worldRank : perGame_[game].friendRank) = rank;
}
void StatTracking::incWinnableForGame(int game) {
    if (game < 0 || game >= numGames())
        return;
    ++perGame_[game].winnableWon;
    dirtyBit_ = true;
}
void StatTracking::setFavorite(bool favorite, int game) {
    // Setting the value it already has returns early, so dirtyBit_ is not raised for nothing.
    if (game < 0 || game >= numGames() || perGame_[game].favorite == favorite)
        return;
    perGame_[game].favorite = favorite;
    dirtyBit_ = true;
}
bool StatTracking::isFavorite(int game) const {
    return game >= 0 && game < numGames() && perGame_[game].favorite;
}

// ---- Per-player values --------------------------------------------------------------------------

bool StatTracking::setStatForAI(int slot, int64_t value, int player) {
    if (!validAI(slot, player))
        return false;
    ai_[player * kAISlots + slot] = value;
    dirtyBit_ = true;
    // writeStats() saves everything else that is pending as well, so the global and player values
    // must be loaded before money is set.
    if (slot == 19)  // the money: kept on disk at once
        writeStats();
    return true;
}
bool StatTracking::incStatForAI(int slot, int player) {
    if (!validAI(slot, player))
        return false;
    // The immediate save belongs to setStatForAI(); an increment waits for the next writeStats().
    ++ai_[player * kAISlots + slot];
    dirtyBit_ = true;
    return true;
}
int64_t StatTracking::getStatForAI(int slot, int player) const {
    return validAI(slot, player) ? ai_[player * kAISlots + slot] : 0;
}

// ---- Texts --------------------------------------------------------------------------------------

std::string StatTracking::nameForStat(int index, bool cash) const {
    switch (index) {
        case kScore:
            return cash ? "Cash" : "Score";
        case kHighScore:
            return format("Highest Score for %s", currentGame_);
        case kStartedThis:
            return format("Starts for %s", currentGame_);
        case kWonAt:
            return format("Wins for %s", currentGame_);
        case kLostAt:
            return format("Losses for %s", currentGame_);
        case kStreak:
            return format("Winning Streak for %s", currentGame_);
        case kPlayedFor:
            return "Time this game";
        default:
            // stats_ is filled by startTrackingStats(); before that, these indexes fall through to
            // the "str" form.
            if (index >= 0 && index < static_cast<int>(stats_.size()))
                return stats_[index];
            return "str" + std::to_string(index);
    }
}

std::string StatTracking::stringForStat(int index, bool cash) const {
    switch (index) {
        case kTimePlayed:
        case kPlayedFor:
        case kBestTimeStat:
            return timeForNumber(getStat(index));
        case kScore:
            return cash ? currency(global_[kScore]) : decimal(global_[kScore]);
        case kHighScore: {
            int high = getHighScoreForGame(currentGame_);
            // A cash game's high score is kept as the gain over the 1000 put in.
            return cash ? currency(static_cast<double>(high) + 1000) : decimal(high);
        }
        case kStreak: {
            // The running streak is shown only for the game it was won at, since the global slot
            // may still hold another game's until the next start. The text reads "2 / 5" for a
            // running streak of 2 and a best of 5.
            int currentStreak = lastWon_ == currentGame_ ? global_[kStreak] : 0;
            const GameStats* g = current();
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d / %d", currentStreak, g ? g->bestStreak : 0);
            return buf;
        }
        case kFriendRank:
        case kWorldRank:
            return "# " + std::to_string(getStat(index));
        default:
            return decimal(getStat(index));
    }
}

// Splits seconds into parts and shows the two or three largest. 3725 gives 1 hour, 62 - 60 = 2
// minutes and 3725 - 3720 = 5 seconds: "1 hr, 2 mins, 5 secs". From one day on the seconds are
// dropped, so 90061 reads "1 day, 1 hr, 1 min". Division truncates toward zero, so a negative
// input carries its sign into each nonzero part: -90 reads "-1 mins, -30 secs".
std::string StatTracking::timeForNumber(int s) {
    long long secs = s;
    long long days = secs / 86400;
    long long hours = secs / 3600 - 24 * days;
    long long minutes = secs / 60 - 60 * (secs / 3600);
    long long seconds = secs - 60 * (secs / 60);
    auto unit = [](long long n, const char* one, const char* many) { return n == 1 ? one : many; };
    char buf[128];
    if (secs >= 86400 || secs <= -86400) {
        const char* dayWord = secs >= 86400 && secs < 172800 ? "day" : "days";
        std::snprintf(buf, sizeof buf, "%lld %s, %lld %s, %lld %s", days, dayWord, hours,
                      unit(hours, "hr", "hrs"), minutes, unit(minutes, "min", "mins"));
    } else if (hours != 0) {
        std::snprintf(buf, sizeof buf, "%lld %s, %lld %s, %lld %s", hours, unit(hours, "hr", "hrs"), minutes,
                      unit(minutes, "min", "mins"), seconds, unit(seconds, "sec", "secs"));
    } else {
        std::snprintf(buf, sizeof buf, "%lld %s, %lld %s", minutes, unit(minutes, "min", "mins"), seconds,
                      unit(seconds, "sec", "secs"));
    }
    return buf;
}
