// What the panel layers pass to the panel artwork: the small rules that decide a parameter from
// the layer's own text. Pure functions, no drawing.
#pragma once

#include <string_view>

#include "artwork/StyleKitMenu.h"

// The width of the card-count badge for its text: 190 for exactly three characters, else 170.
double cardCountWidthFor(std::string_view countText);

// False only for the exact text "Hello", which the speech bubble layer never shows.
bool speechBubbleShows(StyleKitText bubbleText);
