#include "rules/BoardFit.h"

#include <algorithm>

bool pilesKeepCorners(double side, PileRoom room, const std::vector<PileLength>& piles, bool across) {
    const double card = side - std::fmod(side, 2);  // the card class evens the size out
    const platform::Size corner = Card::rankCornerSize({card, card});
    // The first card's centre as the set-up starts a pile (Stack floors its places); the top
    // card's far edge may go as far as the room, down a pile cut to the board above the bar.
    const double start = room.top + std::floor(side / 2) - card / 2;
    const double end = across ? room.bottom : std::min(room.bottom, BoardHeight() - BoardFootCover());
    for (const PileLength& pile : piles)
        if (start + Stack::lengthAtFloors(card, across ? corner.width : corner.height, pile) > end)
            return false;
    return true;
}

PileLayoutChoice pileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles) {
    for (double e = fit.allowance;; e += 0.25) {
        const BoardUnits b = boardUnits(W, fit.columns + e);
        if (b.h <= kSmallestPileCard || fit.rooms.empty())
            return {e, 0};
        for (size_t r = 0; r < fit.rooms.size(); ++r)
            if (pilesKeepCorners(fit.across ? b.w : b.h, fit.rooms[r](b), piles, fit.across))
                return {e, static_cast<int>(r)};
    }
}
