// The menus' own pictures (buttons, banners, check marks, highlights, difficulty tabs, reset
// pictures), drawn in vector form and added to a sheet under the frame names the menus use.
#pragma once

#include "tools/menuart/Sheet.h"

namespace menuart {

void addUiElements(Sheet& sheet);

}  // namespace menuart
