// Zerline on a small copy of its table, searched depth-first (OrderedDepthFirst.h): eight piles
// of face-up cards built down regardless of suit, single cards moving, a queen into an empty
// pile, four single-card cells fed from the piles only, eight foundations built up in suit from
// their kings (king, ace, two ... queen), and the stock turned once, one card at a time, onto the
// waste. The moves it finds are replayed on the real game before they count.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class Zerline;

// The moves (DealMoves.h texts) that win the game from its board now, or nothing.
std::optional<std::vector<std::string>> solveZerline(Zerline& game, const SolveLimits& limits);
