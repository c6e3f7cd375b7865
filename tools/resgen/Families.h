// The resource families: each draws or synthesises one group of bundle files into a
// folder. One build step runs one family, so the families generate in parallel.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace resgen {

struct Family {
    std::string name;
    std::string description;
    // Writes every file of the family into `out`; false when any file failed.
    bool (*generate)(const std::filesystem::path& out);
};

const std::vector<Family>& families();

// Card faces of one style ("" classic, "c", "i", "ii", "e"): 52 faces plus nothing else.
bool generateCardStyle(const std::string& prefix, const std::filesystem::path& out);
bool generateCardsClassic(const std::filesystem::path& out);
bool generateCardsContrast(const std::filesystem::path& out);
bool generateCardsIvory(const std::filesystem::path& out);
bool generateCardsNight(const std::filesystem::path& out);
bool generateCardsEasy(const std::filesystem::path& out);
// Backs, the wild card, the key mark, empty-slot felts, the lock, the clock and digits, rays.
bool generateTableFelts(const std::filesystem::path& out);
bool generateWallpapers(const std::filesystem::path& out);
// Banners, menu bars, side-menu pictures, alert panels and buttons, the slot machine.
bool generateMenus(const std::filesystem::path& out);
// Chips, tables, avatars, player-cell pictures and the artwork's pictures.
bool generatePoker(const std::filesystem::path& out);
bool generateSounds(const std::filesystem::path& out);
// The particle effects' textures, into effects/textures/ below `out`.
bool generateEffects(const std::filesystem::path& out);

// A picture of the card faces of every style, the backs and the felts, read back from a
// bundle folder, for a person to look at.
bool writeContactSheet(const std::filesystem::path& bundle, const std::filesystem::path& outFile);

}  // namespace resgen
