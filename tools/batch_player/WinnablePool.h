// Winnable-deal pool files: the batch player's proven wins of one game as text, one deal a line:
// "seed score turns seconds board move move ...", lines starting with '#' are comments. The
// board is the dealt table's board-state text; the moves (DealMoves.h) win it from there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/batch_player/BatchPlayer.h"

bool writePool(const std::filesystem::path& file, const std::string& header,
               const std::vector<WonDeal>& deals);
// The deals of a pool file (number and class name left empty); nothing, with the line in
// *error, for a malformed file.
std::optional<std::vector<WonDeal>> readPool(const std::filesystem::path& file, std::string* error = nullptr);
