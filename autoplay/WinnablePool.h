// Winnable-deal pool files: the batch player's proven wins of one game as text, one deal a line:
// "seed score turns seconds board move move ...", lines starting with '#' are comments. The
// board is the dealt table's board-state text; the moves (DealMoves.h) win it from there.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/BatchPlayer.h"

bool writePool(const std::filesystem::path& file, const std::string& header,
               const std::vector<WonDeal>& deals);
// The deals of a pool file (number and class name left empty); nothing, with the line in
// *error, for a malformed file.
std::optional<std::vector<WonDeal>> readPool(const std::filesystem::path& file, std::string* error = nullptr);
// The same from a stream; `name` names it in the error.
std::optional<std::vector<WonDeal>> readPool(std::istream& in, const std::string& name,
                                             std::string* error = nullptr);
// Adds a run's new deals to the pool file of their game, keeping every deal it already holds (a
// board already there is not added again) and naming the run in its header:
// "# Class: N proven deals (batch_player: earlier runs; this run)". A file that cannot be read
// is left as it is and nothing is written (false, with the reason in *error).
bool mergePool(const std::filesystem::path& file, const std::string& className, const std::string& run,
               const std::vector<WonDeal>& deals, std::string* error = nullptr);
