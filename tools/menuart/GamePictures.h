// Renders each game's dealt table (games 0 to 82) with the application's own board.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/graphics/Image.h"

namespace menuart {

// Starts the application on a landscape tablet with its data in `data`, deals each game with a
// fixed seed and hands its table, scaled to width x height pixels, to `picture`. False when a
// game could not be dealt or drawn (the others are still handed over).
bool renderGamePictures(const std::filesystem::path& bundle, const std::filesystem::path& data, int width,
                        int height, const std::function<void(int game, platform::Image)>& picture);

}  // namespace menuart
