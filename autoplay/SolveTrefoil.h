// Trefoil (and the La Belle Lucie members that redeal by shuffling) on a small copy of the table,
// searched depth-first (OrderedDepthFirst.h): face-up fans built down one card at a time by the
// game's own rule, four foundations up in suit, and the redeals. A redeal gathers the fans in
// order, shuffles them with the shared shuffle source and deals three cards to each fan again;
// the copy carries the source's state with every board and shuffles exactly as the deck does, so
// a redeal in the search lays the same fans as the replay of its path from the deal. The moves it
// finds are replayed on the real game before they count.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "autoplay/Solver.h"

class LaBelleLucie;

// The moves (DealMoves.h texts) that win the game from its board now, or nothing (also for a
// member the copy does not model: Cruel's regroup, unlimited redeals).
std::optional<std::vector<std::string>> solveTrefoil(LaBelleLucie& game, const SolveLimits& limits);
