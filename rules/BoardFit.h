// Fitting a game's board set-up to the screen: the card units a number of columns gives, the
// smallest further landscape allowance that makes a layout fit, the strip of the board's foot the
// menu bar covers, and the card size a game's growing piles ask for. For rule classes whose own
// layout would otherwise leave the screen, run under the bar or cover another pile; where the
// layout fits, it stays as it is.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "rules/SolitaireGame.h"
#include "table/Stack.h"
#include "table/VUZLayer.h"

// The units of a board set-up at card pitch a: card w = round(0.9 a) by h = round(1.5 w), gap
// g = a - w.
inline BoardUnits boardUnitsOfPitch(double a) {
    BoardUnits u;
    u.a = a;
    u.w = RoundHalfAway(0.9 * a);
    u.h = RoundHalfAway(1.5 * u.w);
    u.g = a - u.w;
    return u;
}

// The units of a board `columns` pitches wide across W: pitch a = floor(W / columns).
inline BoardUnits boardUnits(double W, double columns) {
    return boardUnitsOfPitch(columns > 0 ? std::floor(W / columns) : 0);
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

// The rank corner of a card `side` high and wide as the card class evens the side out.
inline platform::Size evenCardCorner(double side) {
    const double card = Card::evenSide(side);
    return Card::rankCornerSize({card, card});
}
// The smallest whole-point step between two face-up cards h high (as a layout sizes them) down a
// pile that keeps the lower card's rank corner readable; across a pile, the same for its width w.
inline double cornerStep(double h) {
    return std::ceil(evenCardCorner(h).height);
}
inline double cornerStepAcross(double w) {
    return std::ceil(evenCardCorner(w).width);
}
// The fan's floor for a face-up step across a pile of cards w wide (Stack::upStepFloor).
inline double upStepFloorAcross(double w) {
    return Stack::upStepFloor(evenCardCorner(w).width);
}

// The room of piles hanging below one row of cards across the table's top (stock, waste,
// foundations), a gap under it, down to a gap above the table's foot.
inline PileRoom roomBelowTopRow(double H, const BoardUnits& b) {
    const double v = H - b.h - 4 * b.g;
    const double top = std::floor(BoardHeight() - b.g - v);
    return {top, top + v};
}

// Whether piles of these lengths, of cards `side` long along their fan (their height as a layout
// sizes them, or their width for a fan across), hanging in `room`, end inside it at the fan's
// floors (Stack::lengthAtFloors), a room down a pile cut to the board above the menu bar. A set-up
// starts its piles' first card half its side into the room.
bool pilesKeepCorners(double side, PileRoom room, const std::vector<PileLength>& piles, bool across = false);

// Cards are not made smaller than this for a pile's sake.
constexpr double kSmallestPileCard = 30;

// The card size piles of these lengths ask for: the smallest allowance from fit.allowance up, in
// quarter columns, at which every pile keeps its ranks readable in one of fit.rooms (the first
// that does), down to cards kSmallestPileCard high. No piles (a set-up before its deal) ask for
// nothing more.
PileLayoutChoice pileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles);

// The calm rule of the card size in play. A change is at least kCalmSizeStep of the card: a
// smaller need is met by the fans squeezing. The size shrinks only when a pile no longer fits at
// its floors, to the largest size a tenth smaller at which every pile would fit with
// kCalmShrinkSpare more face-up cards. It grows only where mayGrow (the caller's: the size has
// been in play for CardGame::kCalmTurns turns) and every pile would fit a card a tenth larger with
// room to spare (the longest face-up stretch of a pile and kCalmGrowSpare cards more), to the
// largest such. The measures were taken on every game's stored win on the six screens (with a
// 3-card spare both ways and no wait, 25 changes on the phone on its side went back within ten
// moves; with these none of the deals the play-on plays).
constexpr double kCalmSizeStep = 0.1;
constexpr int kCalmShrinkSpare = 3;
constexpr int kCalmGrowSpare = 4;
PileLayoutChoice calmPileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                                const PileLayoutChoice& inPlay, bool mayGrow);
// A size kept with a saved game, as the table lays it out for these piles: nothing where it is not
// one the calm rule could hold (no allowance of this fit, no room of it, a pile that does not fit).
std::optional<PileLayoutChoice> heldPileChoice(double W, const PileFit& fit,
                                               const std::vector<PileLength>& piles,
                                               const PileLayoutChoice& kept);
