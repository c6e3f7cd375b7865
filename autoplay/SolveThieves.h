// The solver's copy of Forty Thieves and Thirty Thieves: single cards built down in suit on ten
// columns, any card into an empty column, foundations up in suit from the ace, a stock turned
// once onto a waste. A best-first search over compact boards, taken in rounds over the stock
// positions, whose moves carry a whole suited run through the empty columns one card at a time
// and send home at once every card no other card can still need; the moves found are replayed
// on the real game like any other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class ThievesOfEgypt;

// The moves that win the deal on the table, or nothing when the limits ran out first (or the
// game is not a member that builds single cards in suit).
std::optional<std::vector<std::string>> solveSuitedThieves(ThievesOfEgypt& game, const SolveLimits& limits);
