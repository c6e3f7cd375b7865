// Royal Parade and Royal Parade Suited searched on a small copy of their table: 24 positions
// building by threes from their row's base rank, eight reserve piles fed by the stock (whose order
// the solver knows) and the ace pile. Only top cards move, one at a time, by the rule class's own
// drop rule; the moves found are drops and stock taps, replayed on the real game like any other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class RoyalParade;

// The moves that win the game from its board now, or nothing when the limits ran out first.
std::optional<std::vector<std::string>> solveRoyalParade(RoyalParade& game, const SolveLimits& limits);
