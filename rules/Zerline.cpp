/*
 * Lays out and plays a two-pack solitaire with foundations, piles, single-card cells, a stock and
 * a waste. setUpBoard first finds a card allowance at which everything fits across, then places
 * the holders, moves the kings to the foundations and deals the piles, leaving the rest as stock.
 * Drags go through canBitMoveFrom and canBitMoveFromTo, while clickedBit turns the stock or
 * chooses a target for the tapped card. Both share foundationTakes for the foundations, but each
 * spells out the pile and cell rules itself, so a change to those must be made in both.
 */
#include "rules/Zerline.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/PileCover.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void Zerline::setUpBoard() {
    // Stock, waste and eight foundations make a row wider than an upright screen: the
    // allowance grows, as on a screen on its side, until the row and the piles fit across.
    const double W = table_ ? table_->bounds().width() : 0, columns = 10;
    // The lambda repeats the x positions used further down, with m standing for the allowance e.
    // Move a holder below and these edges must move too, or the fit is judged on a different
    // board.
    const double e = allowanceThatFits(W, columns, iOS(), [&](const BoardUnits& b, double m) {
        // The right edge is that of the eighth foundation: its centre lies 9 columns and 5.5 gaps
        // beyond the stock's, and half a card is added on each side.
        const double rowLeft = m * b.w / 4, rowRight = b.w + m * b.w / 4 + 9 * b.a + 5.5 * b.g;
        const double pileLeft = 2 * b.a + 3 * b.g + std::floor(b.g / 2) + m * b.w / 2;
        // For a right-handed layout the row is flipped: in a width of 1000, a row from 10 to 960
        // comes to lie from 40 to 990. The unflipped rowLeft stays in the minimum for the cells.
        const double pileRight = pileLeft + 7 * b.a + b.w;
        // The reserve cells stand under the stock and the waste, unmirrored.
        const double left = std::min({righty() ? W - rowRight : rowLeft, rowLeft, pileLeft});
        const double right = std::max(righty() ? W - rowLeft : rowRight, pileRight);
        return right - left <= W;
    });
    auto l = beginLayout(e + columns, e);
    // Emptied before the loops below append, so a new deal doesn't keep the previous board's
    // holders.
    aces_.clear();
    foundations_.clear();
    reserve_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));
    double sx = cw / 2 + e * cw / 4;
    double wx = sx + u + g;

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(sx), y0});
    table_->addSublayer(deck_);
    // The order counts: a tap fills the first empty cell, so the two under the stock's unflipped
    // place are used before the two under the waste's.
    const platform::Point cellCentres[4] = {
        {sx, y0 + ch + 2 * g}, {sx, y0 + 2 * ch + 4 * g}, {wx, y0 + ch + 2 * g}, {wx, y0 + 2 * ch + 4 * g}};
    for (auto centre : cellCentres) {
        auto cell = makeDeckAt(centre, HolderTagFreeCell);
        setHolderImage(cell, "felt_02.png");
        reserve_.push_back(cell);
    }
    sink_ = makeDeckAt({mirrored(wx), y0}, HolderTagTurnedWaste);
    sink_->setBackgroundColor(std::nullopt);
    for (int i = 0; i < 8; ++i) {
        auto f = makeDeckAt({mirrored(wx + 4.5 * g + (i + 1) * u), y0}, HolderTagFoundation);
        setHolderImage(f, "felt_k.png");
        aces_.push_back(f);
    }
    // The kings start the foundations: clubs, diamonds, hearts, spades, twice.
    const int kings[4] = {13, 26, 39, 52};
    // This must come before the piles are dealt, while all the kings are still in the stock. The
    // index wraps after four, so foundations 0 and 4 start with the same suit.
    for (size_t i = 0; i < aces_.size(); ++i) {
        if (auto king = deck_->removeCardWithSerialNumber(kings[i % 4])) {
            aces_[i]->addCard(king);
            king->setFaceUp(true);
        }
    }

    // The piles end one gap above the bottom edge and, when board and table heights agree, start
    // two gaps below the top row.
    double v = l.H - ch - 4 * g;
    double y = std::floor(l.BH - (g + v));
    // The step leaves room for eleven cards unless the cap of 0.4 card heights is smaller: with a
    // card height of 100 and a pile height of 420 it is 32, and 10 * 32 + 100 = 420.
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    for (int k = 0; k < 8; ++k) {
        double x = 2 * u + 3 * g + std::floor(g / 2) + e * cw / 2 + k * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, false);
        addEmptyMarker("felt_q.png", {x + cw / 2, std::floor(y + ch / 2)});
        // Eight piles of five take 40 of the 96 cards left after the kings, so the stock starts
        // with 56.
        for (int c = 0; c < 5; ++c) {
            if (auto card = deck_->removeTopCard()) {
                pile->addBit(card);
                card->setFaceUp(true);
            }
        }
        foundations_.push_back(pile);
    }
    // Set before the felt, which is chosen from this count.
    redeals_ = 0;
    setStockFelt(deck_, redeals_);
}

bool Zerline::foundationTakes(const PlayingCard* top, const PlayingCard& card) {
    if (!top)
        return card.rank() == 13;
    // A queen completes the foundation.
    if (top->rank() == 12 || top->suit() != card.suit())
        return false;
    // The second half is the wrap from king to ace: after 13 comes 1, then 2 and so on up to 12,
    // which makes 13 cards.
    return card.rank() == top->rank() + 1 || (top->rank() == 13 && card.rank() == 1);
}

bool Zerline::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

bool Zerline::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    // Stock cards leave only by being turned, and the waste is filled only that way, so neither is
    // open to a drag.
    if (cardMoveAnimating() || !dst || !src || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    // A cell takes a single card, only when empty and only from a pile, so waste cards and cards
    // from other cells are refused.
    if (isOneOf(reserve_, dst))
        return !isRun(bit) && src->tag() == HolderTagTableau && cardCount(dst) == 0;
    if (isOneOf(aces_, dst)) {
        if (isRun(bit))
            return false;
        // A card with others lying on it can't go up; it must be uncovered first.
        if (isCoveredIn(src, bit))
            return false;
        auto top = topPlayingCard(dst);
        return foundationTakes(top.get(), *card);
    }
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        // The kings all start on foundations, so the queen is the highest card left to head an
        // empty pile.
        if (!top)
            return card->rank() == 12;
        return top->faceUp() && top->rank() == card->rank() + 1;
    }
    return false;
}

bool Zerline::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit || isRun(bit))
        return false;
    auto card = cardOf(bit);
    if (!card)
        return false;
    auto src = card->holder();
    // The stock must be handled before the checks below, which are about playing a card and not
    // about turning one.
    if (src && src == deck_) {
        turnStockOnto(deck_, sink_, turnOverCardCount());
        return true;
    }
    auto playing = playingCard(bit);
    if (!playing)
        return turnUpTapped(card);
    if (!playing->faceUp() || !src)
        return false;
    std::shared_ptr<BitHolder> target;
    // The first foundation that takes the card, in order (no preference tags here).
    for (auto& f : aces_) {
        auto top = topPlayingCard(f);
        // A tap passes over empty foundations, and a card is never sent back to the foundation it
        // lies on.
        if (top && foundationTakes(top.get(), *playing) && f != src) {
            target = f;
            break;
        }
    }
    if (!target)
        target = firstPileTaking(foundations_, src, [&](const PlayingCard* top, size_t) {
            // The same rule as for a drag: any eight goes on any nine, and a queen on an empty
            // pile.
            return top ? top->rank() == playing->rank() + 1 : playing->rank() == 12;
        });
    // Cells come last, so a tap uses one up only when no foundation or pile takes the card.
    if (!target && src->tag() == HolderTagTableau) {
        for (auto& cell : reserve_) {
            if (cardCount(cell) == 0) {
                target = cell;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(playing, src, target);
    return true;
}

// Both paths return false, as redeal refuses, so tapping the empty stock changes nothing.
bool Zerline::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

void Zerline::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                             const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Zerline::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void Zerline::undoActionFinished() {
    // The felt is set again from redeals_, so that it agrees with the count once an undo is over.
    setStockFelt(deck_, redeals_);
}

void registerZerlineFamily() {
    addSolitaireGame<Zerline>(62, "Zerline", "Zerline");
}
