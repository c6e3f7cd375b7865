// Lady Jane on a small copy of its table, searched depth-first (OrderedDepthFirst.h): ten piles
// with face-down cards under the face-up ones, built down regardless of suit with runs moving only
// in suit, any card or suited run into an empty pile, eight foundations up in suit from the ace,
// the stock turned three cards at a time onto the waste and turned over once. The solver knows the
// face-down cards (the deal is proven winnable, not played blind); the moves it finds are replayed
// on the real game before they count.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class LadyJane;

// The moves (DealMoves.h texts) that win the game from its board now, or nothing.
std::optional<std::vector<std::string>> solveLadyJane(LadyJane& game, const SolveLimits& limits);
