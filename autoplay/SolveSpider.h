// The solver's copy of a Spider table (one to four suits, Mrs. Mop), searched one stock deal at a
// time: before each deal a best-first search over the columns finds the best boards it can reach,
// a beam of them goes on to the next deal, and after the last deal the search plays for the win.
// The moves are DealMoves texts, replayed on the real game before they count.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class Spider;

// The moves that win the game from its board now, or nothing when the limits ran out first (or
// the board is not one the copy can hold). The game is not changed.
std::optional<std::vector<std::string>> solveSpider(Spider& game, const SolveLimits& limits);
