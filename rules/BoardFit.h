// Fitting a game's board set-up to the screen: the card units a number of columns gives, the
// smallest further landscape allowance that makes a layout fit, and the strip of the board's
// foot the menu bar covers. For rule classes whose own layout would otherwise leave the screen,
// run under the bar or cover another pile; where the layout fits, it stays as it is.
#pragma once

#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

// The units of a board `columns` pitches wide across W, by the board set-up's own formula:
// pitch a = floor(W / columns), card w = round(0.9 a) by h = round(1.5 w), gap g = a - w.
struct BoardUnits {
    double a = 0, w = 0, h = 0, g = 0;
};
inline BoardUnits boardUnits(double W, double columns) {
    BoardUnits u;
    u.a = columns > 0 ? std::floor(W / columns) : 0;
    u.w = RoundHalfAway(0.9 * u.a);
    u.h = RoundHalfAway(1.5 * u.w);
    u.g = u.a - u.w;
    return u;
}

// The smallest allowance from `allowance` up, in quarter columns, for which
// fits(boardUnits(W, columns + e), e) holds; a layout that fits nowhere within seven further
// columns gets those seven.
template <class Fits>
double allowanceThatFits(double W, double columns, double allowance, Fits fits) {
    double e = allowance;
    for (; e < allowance + 7; e += 0.25)
        if (fits(boardUnits(W, columns + e), e))
            break;
    return e;
}

// Points of the board's foot the menu bar covers: on its side the 50-point bar lies over the
// bottom of the board, unless the user put it at the top of a phone's screen; upright the
// layouts keep their own room for it.
inline double landscapeBarCover() {
    if (IsBoardPortrait())
        return 0;
    if (!platform::DeviceProfile::current().isTablet() && TableServices::get().menuAtTop())
        return 0;
    return 50;
}
