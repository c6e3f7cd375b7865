// The game table: every game of the application by number (0 to 82), with its rule class name
// and its display name (which also keys the game's statistics). Numbers from preferences, the
// backend or a caller are checked here: an out-of-range number has no entry.
#pragma once

#include <string>
#include <vector>

inline constexpr int kNumberOfGames = 83;
// The two Texas Hold'em tables, started through the poker side.
inline constexpr int kTexasHoldEmGame = 71;
inline constexpr int kTexasHoldEmProGame = 72;

bool IsValidGameNumber(int number);
// The rule class name / display name of the game; empty for a number outside 0 to 82.
const std::string& getMenuGameName(int number);
const std::string& getHumanGameName(int number);
// The display names in game-number order (the list the statistics store is loaded with).
const std::vector<std::string>& GameDisplayNames();
// The number of a rule class name or display name; -1 when the table has none.
int GameNumberForClassName(const std::string& className);
