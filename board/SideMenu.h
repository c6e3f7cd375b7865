// The side menu's game list: the order of its 83 rows (game numbers), and the three pages of the
// list. The menu itself is MenuController's (SideMenu.cpp). Standard library only.
#pragma once

#include <array>

// Game numbers in row order; the last two rows repeat game 0, as the list always had 83 rows.
const std::array<int, 83>& SideMenuGameOrder();

struct SideMenuPage {
    int first;           // position in SideMenuGameOrder of the first row
    int rows;            // rows shown
    int leftArrow;       // tag of the left arrow (0: none)
    int rightArrow;      // tag of the right arrow (0: none)
    const char* header;  // header picture (nullptr: none)
};
// Page 39 and 51; any other code is the first page.
SideMenuPage SideMenuPageFor(int code);
