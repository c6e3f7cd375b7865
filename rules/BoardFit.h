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
// Room for the next moves is kept only with cards at least this high (where the design's cards are
// larger): below it the piles fit as they are (a smaller card for moves that may never come is the
// worse of the two).
constexpr double kRoomyCard = 46;
// Cards a pile fanned down keeps room for at least: a stock that deals a card onto every pile
// (Aces Up, Spider) or single cards built on one pile fill one card of room a move, and the size
// should hold for the 3 moves after a change.
constexpr int kCalmMoveCards = 3;

// The cards the next moves can bring onto a pile: the longest run that may leave a pile, and at
// least kCalmMoveCards (one card a move for the 3 moves after a change: a single card built on it,
// or a stock tap dealing one onto every pile). Rows fanned across keep that too: with room for one
// card (all a width-bound row needs for the next move) Super Flower Garden upright changed size up
// to 3 times within 3 moves and reached the smallest card with ranks covered. A row takes that room
// from its width where its game stands the fans fewer to a row (another of the fit's rooms) at the
// same card size, before the cards shrink for it.
int moveSpare(const PileFit& fit, const std::vector<PileLength>& piles);

// The card size piles of these lengths ask for: the smallest allowance from fit.allowance up, in
// quarter columns, at which every pile keeps its ranks readable in one of fit.rooms (the first
// that does) with moveSpare more face-up cards, where that keeps cards kRoomyCard high (else as
// much of that room as does, down to none), down to cards kSmallestPileCard high. A fresh deal and
// a device turn take it, so the first moves have the room a shrink leaves. No piles (a set-up
// before its deal) ask for nothing more.
PileLayoutChoice pileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles);

// The calm rule of the card size in play. A change is at least kCalmSizeStep of the card: a
// smaller need is met by the fans squeezing. The size stays while every pile fits at its floors.
// When one no longer does, it shrinks to the largest size a tenth smaller at which every pile
// would fit with the room pileChoice leaves (moveSpare more face-up cards), so the next move
// cannot shrink it again. It grows only where mayGrow (the caller's: the size has been in play for
// CardGame::kCalmTurns turns) and every pile fits a card a tenth larger with that same room, to
// the largest such, so a grown size holds through the next move too; cards under kRoomyCard, kept
// so because no size above it leaves the whole run's room, grow back to it with as much of that
// room as it leaves, kCalmMoveCards at least, as a fresh choice would. Rows across (fit.across)
// change room the same way: one that leaves that room when theirs no longer holds them, at the same
// size where one does (and so after a change of size); back to an earlier room (more fans to a row)
// only where mayGrow and it leaves that room too. A fresh choice lays them in the first room they
// fit, as it lays fans down.
constexpr double kCalmSizeStep = 0.1;
PileLayoutChoice calmPileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                                const PileLayoutChoice& inPlay, bool mayGrow);
// A size kept with a saved game, as the table lays it out for these piles: nothing where it is not
// one the calm rule could hold (no allowance of this fit, no room of it, a pile that does not fit).
std::optional<PileLayoutChoice> heldPileChoice(double W, const PileFit& fit,
                                               const std::vector<PileLength>& piles,
                                               const PileLayoutChoice& kept);
