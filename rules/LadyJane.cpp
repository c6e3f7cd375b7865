/*
 * Runs a two-pack patience on the shared helpers of SolitaireGame: the layout is fitted to the
 * table, ten piles are dealt, and then moves are judged and taps played. The piles live in
 * foundations_ and the suit foundations in aces_, so the two names are easily confused. Dragging
 * asks canBitMoveFrom and then canBitMoveFromTo, while clickedBit finds a target itself and must
 * follow the same building rule. Tapping the stock feeds the waste, and tapping the emptied stock
 * goes through redeal().
 */
#include "rules/LadyJane.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void LadyJane::setUpBoard() {
    // Stock, waste and eight foundations make a row wider than an upright screen: the
    // allowance grows, as on a screen on its side, until the row and the piles fit across.
    const double W = table_ ? table_->bounds().width() : 0, columns = 10;
    // This test repeats the placing arithmetic below with m for e, so a change to sx, wx, the
    // foundations or the pile x must be made in both. The 5.5 gaps are the one before the waste
    // plus the 4.5 before the foundations. Only the top row flips for righty(); the piles keep
    // their side.
    const double e = allowanceThatFits(W, columns, iOS(), [&](const BoardUnits& b, double m) {
        const double rowLeft = m * b.w / 4, rowRight = b.w + m * b.w / 4 + 9 * b.a + 5.5 * b.g;
        const double pileLeft = std::floor(b.g / 2) + m * b.w / 2, pileRight = pileLeft + 9 * b.a + b.w;
        const double left = std::min(righty() ? W - rowRight : rowLeft, pileLeft);
        const double right = std::max(righty() ? W - rowLeft : rowRight, pileRight);
        return right - left <= W;
    });
    auto l = beginLayout(e + columns, e);
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));
    double sx = cw / 2 + e * cw / 4;
    double wx = sx + u + g;

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(sx), y0});
    table_->addSublayer(deck_);
    // The right-handed waste stands three gaps left of its mirror image, which keeps the wider
    // space on its right side in both layouts.
    sink_ = makeWaste({righty() ? l.W - wx - 3 * g : wx, y0}, true);
    aces_ = makeSuitFoundations(8, [&](int i) {
        return platform::Point{mirrored(wx + 4.5 * g + (i + 1) * u), y0};
    });

    double v = l.H - ch - 4 * g;
    double y = std::floor(l.BH - (g + v));
    // Ten steps and one full card fill the height, so eleven cards fit: with ch 100 and v 600 that
    // gives 50, which the cap lowers to 40.
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    for (int k = 0; k < 10; ++k) {
        double x = std::floor(g / 2) + e * cw / 2 + k * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, true);
        addEmptyMarker("felt_02.png", {x + cw / 2, std::floor(y + ch / 2)});
        // Pile k gets k + 1 cards, 55 in all, which leaves 49 of the 104 in the stock.
        for (int c = 0; c <= k; ++c)
            if (auto card = deck_->removeTopCard())
                pile->addBit(card);
        turnUpTop(pile);
        foundations_.push_back(pile);
    }
    redeals_ = 1;
    setStockFelt(deck_, redeals_);
    setDeckIsDead(false);
}

bool LadyJane::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    // Piles build in any suit, so a run of mixed suits can lie on the table but not be lifted as
    // one.
    return !isRun(bit) || isSuitedRun(runCards(bit));
}

bool LadyJane::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        // An empty pile takes any rank. A king would need a top of rank 14, so it can go only to
        // an empty pile.
        return !top || (top->faceUp() && top->rank() == card->rank() + 1);
    }
    return false;
}

bool LadyJane::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit))
        return playRunOnFirstPile(bit, foundations_);
    auto card = cardOf(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src && src == deck_) {
        turnStockOnto(deck_, sink_, turnOverCardCount());
        return true;
    }
    auto playing = playingCard(bit);
    if (!playing)
        return turnUpTapped(card);
    if (!playing->faceUp() || !src)
        return false;
    return playToSuitFoundationOrPile(playing, src, aces_, foundations_, [&](const PlayingCard* top, size_t) {
        return !top || top->rank() == playing->rank() + 1;
    });
}

bool LadyJane::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool LadyJane::redeal() {
    if (!mayTurnWasteOver(deck_))
        return false;
    // The test reads the waste, so it must come before turnWasteOver moves those cards back to the
    // stock.
    setDeckIsDead(!wasteStillPlays(sink_, turnOverCardCount(), aces_, foundations_));
    turnWasteOver(deck_, sink_);
    return true;
}

bool LadyJane::canStillRedeal() {
    return stockCanRedeal(deck_, sink_);
}

void LadyJane::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> LadyJane::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void LadyJane::undoActionFinished() {
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerLadyJaneFamily() {
    addSolitaireGame<LadyJane>(61, "LadyJane", "Lady Jane");
}
