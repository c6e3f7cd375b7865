// The solver's copy of the Texas Patience and Texas Fury table: ten piles with face-down cards
// under the face-up ones, a row of six waste cards played from its last card, eight foundations
// built up in suit from the ace, and a stock that deals a row of up to ten cards, one onto each
// of the first piles. The solver knows the face-down cards and the stock's order (a deal is
// proven winnable, not played blind). Texas Fury moves only runs going down in alternate
// colours and sends waste cards only home. The moves found are replayed on the real game.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class TexasPatience;

// The moves (DealMoves.h texts) that win the game from its board now, or nothing when the
// limits ran out first or no board the copy reaches is won.
std::optional<std::vector<std::string>> solveTexas(TexasPatience& game, const SolveLimits& limits);
