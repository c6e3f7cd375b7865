// Win sheet: the texts of the winner banner and the sheet's geometry and buttons after a win, and
// the world/today best merge with the backend's stored score. Plain values, no drawing; the menu
// controller draws the banner with these. Standard library and platform/graphics geometry only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

struct WinSheetFacts {
    bool scoreDisabled = false;
    std::string finalScore;  // the board controller's high score text
    std::string time;        // the game time as shown
    int realMoves = 0;
    std::string bestScore, bestTime, bestMoves, bestToday, bestEver;
};

// Final score, time, moves, best score, best time, best moves, best today, best ever; all empty
// when scoring is off.
std::array<std::string, 8> WinnerBannerTexts(const WinSheetFacts& facts);

struct WinSheetButton {
    int tag;
    platform::Rect frame;  // in sheet space, centred on the button's place
};
struct WinSheetLayout {
    double factor = 1;
    // Centred on the screen frame; tall enough to hold every button, since touches reach only
    // what lies inside the sheet's bounds (the row under the banner hangs below its 500 units).
    platform::Rect sheet;
    platform::Rect banner;  // the winner banner, in sheet space: 632 x 500 times the factor
    std::vector<WinSheetButton> buttons;
};
// Tags 98 (menu) and 99 (new deal), with 84 (winnable deal) between them when offered.
WinSheetLayout LayoutWinSheet(bool tablet, bool portrait, bool winnableOffered, const platform::Rect& screen);

// The backend's stored best against the player's score: the larger value, and whether the stored
// object must be updated.
struct BestMerge {
    int64_t best;
    bool store;
};
BestMerge MergeBestScore(int64_t stored, int64_t score);
