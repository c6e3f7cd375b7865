#include "rules/BoardFit.h"

#include <algorithm>

bool pilesKeepCorners(double side, PileRoom room, const std::vector<PileLength>& piles, bool across) {
    const double card = Card::evenSide(side);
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

namespace {

// The card height a layout at allowance e gives, as the card class evens it.
double cardHeightAt(double W, const PileFit& fit, double e) {
    return Card::evenSide(boardUnits(W, fit.columns + e).h);
}

// Whether the piles keep their corners in room r of the layout at allowance e.
bool fitsRoom(double W, const PileFit& fit, double e, size_t r, const std::vector<PileLength>& piles) {
    const BoardUnits b = boardUnits(W, fit.columns + e);
    return r < fit.rooms.size() &&
           pilesKeepCorners(fit.across ? b.w : b.h, fit.rooms[r](b), piles, fit.across);
}

// The first room the piles keep their corners in at allowance e.
std::optional<int> firstRoom(double W, const PileFit& fit, double e, const std::vector<PileLength>& piles) {
    for (size_t r = 0; r < fit.rooms.size(); ++r)
        if (fitsRoom(W, fit, e, r, piles))
            return static_cast<int>(r);
    return std::nullopt;
}

// The first allowance from e up, in quarter columns, whose cards are no higher than `highest` and
// at which the piles fit in a room; down to cards kSmallestPileCard high.
PileLayoutChoice firstFitFrom(double W, const PileFit& fit, const std::vector<PileLength>& piles, double e,
                              double highest) {
    for (;; e += 0.25) {
        if (boardUnits(W, fit.columns + e).h <= kSmallestPileCard || fit.rooms.empty())
            return {e, 0};
        if (cardHeightAt(W, fit, e) > highest)
            continue;
        if (const auto room = firstRoom(W, fit, e, piles))
            return {e, *room};
    }
}

// The same between cards `highest` and `lowest` high: nothing where the piles fit at none.
std::optional<PileLayoutChoice> fitBetween(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                                           double e, double highest, double lowest) {
    lowest = std::max(lowest, kSmallestPileCard);
    for (; cardHeightAt(W, fit, e) >= lowest && boardUnits(W, fit.columns + e).h > kSmallestPileCard;
         e += 0.25) {
        if (cardHeightAt(W, fit, e) > highest)
            continue;
        if (const auto room = firstRoom(W, fit, e, piles))
            return PileLayoutChoice{e, *room};
    }
    return std::nullopt;
}

std::vector<PileLength> withSpare(std::vector<PileLength> piles, int spare) {
    for (PileLength& pile : piles)
        pile.up += spare;
    return piles;
}

// The room spare cards chose gives the size; at that size the piles lie in the first room they fit
// in, as a size kept in play keeps them (a device turn there and back lays the same table).
PileLayoutChoice inFirstRoom(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                             PileLayoutChoice choice) {
    if (const auto room = firstRoom(W, fit, choice.allowance, piles))
        choice.room = *room;
    return choice;
}

// The room a change in play lays the piles in at its size. Fans down take the first they fit (a
// longer room lets a column run on: nothing on the table moves). Rows across take the first that
// leaves them room for the next moves (moveSpare), else the first they fit: their rooms stand the
// fans anew (fewer to a row), a change as plain as a new size, which the next moves should not
// bring again.
PileLayoutChoice inRoomForNextMoves(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                                    PileLayoutChoice choice) {
    if (fit.across)
        if (const auto roomy = firstRoom(W, fit, choice.allowance, withSpare(piles, moveSpare(fit, piles)))) {
            choice.room = *roomy;
            return choice;
        }
    return inFirstRoom(W, fit, piles, choice);
}

// The largest size from allowance e up, no higher than `highest`, at which every pile fits with
// room for the cards the next moves can bring (moveSpare); where that room takes cards under
// kRoomyCard, as much of it as keeps them above that, and at last the piles as they are.
PileLayoutChoice roomyFitFrom(double W, const PileFit& fit, const std::vector<PileLength>& piles, double e,
                              double highest) {
    // A design whose cards are smaller than that keeps the room down to the smallest card.
    const double lowest = cardHeightAt(W, fit, fit.allowance) < kRoomyCard ? kSmallestPileCard : kRoomyCard;
    for (int spare = moveSpare(fit, piles); spare > 0; --spare)
        if (const auto choice = fitBetween(W, fit, withSpare(piles, spare), e, highest, lowest))
            return inFirstRoom(W, fit, piles, *choice);
    return firstFitFrom(W, fit, piles, e, highest);
}

}  // namespace

int moveSpare(const PileFit& fit, const std::vector<PileLength>& piles) {
    (void)fit;
    int longest = kCalmMoveCards;
    for (const PileLength& pile : piles)
        longest = std::max(longest, pile.run);
    return longest;
}

PileLayoutChoice pileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles) {
    return roomyFitFrom(W, fit, piles, fit.allowance, INFINITY);
}

PileLayoutChoice calmPileChoice(double W, const PileFit& fit, const std::vector<PileLength>& piles,
                                const PileLayoutChoice& inPlay, bool mayGrow) {
    // A size this fit never gives (the screen's allowance changed under it) is chosen afresh.
    if (!(inPlay.allowance >= fit.allowance) || fit.rooms.empty())
        return pileChoice(W, fit, piles);
    const double held = cardHeightAt(W, fit, inPlay.allowance);
    if (const auto room = firstRoom(W, fit, inPlay.allowance, piles)) {
        // Larger by a tenth at least, with the whole room a shrink would leave.
        const int spare = moveSpare(fit, piles);
        if (mayGrow)
            if (const auto grown = fitBetween(W, fit, withSpare(piles, spare), fit.allowance, INFINITY,
                                              held * (1 + kCalmSizeStep)))
                return inRoomForNextMoves(W, fit, piles, *grown);
        // Cards under kRoomyCard for want of room for a long run grow back to that height with as
        // much of the room as keeps them there, as a fresh choice would, if that is room for
        // kCalmMoveCards at least: not kept small while a deal of the same piles would be larger.
        if (mayGrow && held < kRoomyCard)
            for (int less = spare - 1; less >= kCalmMoveCards; --less)
                if (const auto grown = fitBetween(W, fit, withSpare(piles, less), fit.allowance, INFINITY,
                                                  std::max(kRoomyCard, held * (1 + kCalmSizeStep))))
                    return inRoomForNextMoves(W, fit, piles, *grown);
        // The size stays, and the room in play while the piles keep to it.
        const bool stays =
            inPlay.room >= 0 && fitsRoom(W, fit, inPlay.allowance, static_cast<size_t>(inPlay.room), piles);
        if (!stays)
            return inRoomForNextMoves(W, fit, piles, {inPlay.allowance, *room});
        // Rows across stood fewer to a row stand as designed again, as a size grows back: where an
        // earlier room keeps them the room for the next moves.
        if (mayGrow && fit.across)
            if (const auto earlier = firstRoom(W, fit, inPlay.allowance, withSpare(piles, spare));
                earlier && *earlier < inPlay.room)
                return {inPlay.allowance, *earlier};
        return inPlay;
    }
    // Cards at their smallest stay so, however long the piles.
    if (boardUnits(W, fit.columns + inPlay.allowance).h <= kSmallestPileCard)
        return {inPlay.allowance, 0};
    return inRoomForNextMoves(
        W, fit, piles, roomyFitFrom(W, fit, piles, inPlay.allowance + 0.25, held * (1 - kCalmSizeStep)));
}

std::optional<PileLayoutChoice> heldPileChoice(double W, const PileFit& fit,
                                               const std::vector<PileLength>& piles,
                                               const PileLayoutChoice& kept) {
    if (!std::isfinite(kept.allowance) || kept.allowance < fit.allowance || kept.room < 0 ||
        std::fmod(kept.allowance - fit.allowance, 0.25) != 0 ||
        boardUnits(W, fit.columns + kept.allowance).h <= kSmallestPileCard)
        return std::nullopt;
    if (!fitsRoom(W, fit, kept.allowance, static_cast<size_t>(kept.room), piles))
        return std::nullopt;
    return kept;
}
