// Fitting a game's board set-up to the screen: the card units a number of columns gives, the
// smallest further landscape allowance that makes a layout fit, and the strip of the board's
// foot the menu bar covers. For rule classes whose own layout would otherwise leave the screen,
// run under the bar or cover another pile; where the layout fits, it stays as it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "rules/SolitaireGame.h"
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

// Points of the board's foot the menu bar covers on a board on its side (0 upright, where the
// layouts keep their own room for it): the bar's own rule, as SolitaireGame gives it.
inline double landscapeBarCover() {
    return IsBoardPortrait() ? 0 : SolitaireGame::bottomBarCover();
}

// The longest pile a table's rules let grow in ordinary play: face-down cards under face-up ones.
// A layout that knows it picks its card size (a further allowance) so that such a pile keeps every
// covered rank corner readable on the screen.
struct LongestPile {
    int down = 0, up = 0;
};

// Whether such a pile of h-high cards, in a pile whose frame runs from `top` to `bottom` (the
// table's space, y down), keeps every covered rank corner readable: at the fan's floors (a few
// points a face-down card, a rank corner a face-up one, as Stack fits them) it ends inside the
// room the fitting gives it, the frame cut to the board above the menu bar.
// The smallest whole-point step between two face-up cards h high (as a layout sizes them) down a
// pile that keeps the lower card's rank corner readable; across a pile, the same for its width w.
inline double cornerStep(double h) {
    const double card = h - std::fmod(h, 2);  // the card class evens the size out
    return std::ceil(Card::rankCornerSize({card, card}).height);
}
inline double cornerStepAcross(double w) {
    const double card = w - std::fmod(w, 2);
    return std::ceil(Card::rankCornerSize({card, card}).width);
}

inline bool pileKeepsCorners(double h, double top, double bottom, LongestPile pile) {
    const double card = h - std::fmod(h, 2);  // the card class evens the size out
    const double corner = cornerStep(h) + 0.25;
    const double length = card + 3 * pile.down + std::max(0, pile.up - 1) * corner;
    return top + length <= std::min(bottom, BoardHeight() - BoardFootCover());
}

// The smallest allowance from `allowance` up, in quarter columns, at which the longest pile keeps
// its ranks readable in the pile frame `frame(units)` gives (its top and bottom), however many
// columns that takes, down to cards kSmallestPileCard high.
constexpr double kSmallestPileCard = 30;
template <class Frame>
double pileAllowance(double W, double columns, double allowance, LongestPile longest, Frame frame) {
    double e = allowance;
    for (;; e += 0.25) {
        const BoardUnits b = boardUnits(W, columns + e);
        const auto [top, bottom] = frame(b);
        if (b.h <= kSmallestPileCard || pileKeepsCorners(b.h, top, bottom, longest))
            return e;
    }
}
