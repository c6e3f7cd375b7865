#include "rules/BoardFit.h"

#include <algorithm>

bool pilesKeepCorners(double h, PileRoom room, const std::vector<PileLength>& piles) {
    const double card = h - std::fmod(h, 2);  // the card class evens the size out
    const double corner = Card::rankCornerSize({card, card}).height;
    // The first card's centre as the set-up starts a pile (Stack floors its places); the top
    // card's lower edge may go as far as the room, cut to the board above the bar.
    const double start = room.top + std::floor(h / 2) - card / 2;
    const double end = std::min(room.bottom, BoardHeight() - BoardFootCover());
    for (const PileLength& pile : piles)
        if (start + Stack::lengthAtFloors(card, corner, pile) > end)
            return false;
    return true;
}

PileLayoutChoice pileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles) {
    for (double e = fit.allowance;; e += 0.25) {
        const BoardUnits b = boardUnits(W, fit.columns + e);
        if (b.h <= kSmallestPileCard || !fit.room || pilesKeepCorners(b.h, fit.room(b), piles))
            return {e, 0};
        if (fit.longerRoom && pilesKeepCorners(b.h, fit.longerRoom(b), piles))
            return {e, 1};
    }
}
