/*
 * Sets up and plays a two-pack patience on the shared solitaire helpers. Dragged and tapped single
 * cards meet the same pile rule, in which a pile's index in foundations_ decides between building
 * by colour and by suit. Building on the eight piles in aces_ is left to those helpers. After a
 * move the uncovered card is turned up first, and only then does the base class finish the move.
 */
#include "rules/DemonsAndThieves.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

namespace {
// Piles with an index below this build in alternate colours, the rest in suit. The deal in
// setUpBoard writes the same split as a plain 4, so the two must change together.
constexpr size_t kAlternatePiles = 4;
}

void DemonsAndThieves::setUpBoard() {
    // The stock and eight foundations stand a card wider than the piles below, too wide for
    // some upright screens: the allowance grows, as on a screen on its side, until they fit.
    const double W = table_ ? table_->bounds().width() : 0, columns = 10;
    // The edges for a trial allowance m repeat the sums that place the piles further down, so a
    // change to a pile's x belongs in both places. The last foundation, i = 7, is centred 2 * g +
    // 9 * u past the stock, hence the 9 * b.a.
    const double e = allowanceThatFits(W, columns, iOS(), [&](const BoardUnits& b, double m) {
        const double rowLeft = std::floor(b.g / 2) + m * b.w / 2,
                     rowRight = rowLeft + b.w + 2 * b.g + 9 * b.a;
        const double pileLeft = 2 * b.g + b.a + std::floor(b.g / 2) + m * b.w / 2;
        const double pileRight = pileLeft + 8 * b.a + b.w;
        // The reserve hangs under the stock, unmirrored.
        const double left = std::min({righty() ? W - rowRight : rowLeft, rowLeft, pileLeft});
        const double right = std::max(righty() ? W - rowLeft : rowRight, pileRight);
        return right - left <= W;
    });
    auto l = beginLayout(e + columns, e);
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));
    double sx = cw / 2 + std::floor(g / 2) + e * cw / 2;

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(sx), y0});
    table_->addSublayer(deck_);
    sink_ = makeWaste({mirrored(sx + u), y0}, false);
    aces_ = makeSuitFoundations(8, [&](int i) {
        return platform::Point{mirrored(sx + 2 * g + (i + 2) * u), y0};
    });

    double v = l.H - ch - 4 * g;
    double y = std::floor(l.BH - (g + v));
    // Ten steps and one whole card fit in the height v, so eleven cards show at this spacing; 0.4
    // of a card caps it.
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    double left = 2 * g + u + std::floor(g / 2) + e * cw / 2;
    // The reserve hangs below the stock (not mirrored).
    reserve_ = makePile({left, y, cw, v}, step, HolderTagReserve, false);
    reserve_->setPosition({sx, reserve_->position().y});
    for (int k = 0; k < 13; ++k)
        if (auto card = deck_->removeTopCard())
            reserve_->addBit(card);
    turnUpTop(reserve_);

    // Four piles of one card and five of five take 29 cards; with 13 in the reserve, 62 of the 104
    // stay in the stock.
    for (int k = 0; k < 9; ++k) {
        double x = left + k * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, true);
        addEmptyMarker(k < 4 ? "felt_02.png" : "felt_03.png", {x + cw / 2, std::floor(y + ch / 2)});
        int cards = k < 4 ? 1 : 5;
        for (int c = 0; c < cards; ++c) {
            if (auto card = deck_->removeTopCard()) {
                pile->addBit(card);
                card->setFaceUp(true);
            }
        }
        foundations_.push_back(pile);
    }
    redeals_ = 2;
    setStockFelt(deck_, redeals_);
}

// On pile 2 a red 6 goes on a black 7; on pile 5 the 6 must share the 7's suit. An ace also goes
// on a king, but no top card takes a king, so kings need an empty pile.
bool DemonsAndThieves::follows(const PlayingCard& card, const PlayingCard& top, size_t k) {
    bool kind = k < kAlternatePiles ? top.color() != card.color() : top.suit() == card.suit();
    return kind && (card.rank() == top.rank() - 1 || (card.rank() == 1 && top.rank() == 13));
}

bool DemonsAndThieves::canBitMoveFrom(const std::shared_ptr<Bit>& bit,
                                      const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    // A single card is not judged here; canBitMoveFromTo settles whether it has a place to go.
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    // Runs leave the alternate-colour piles whole; the others give up only runs in suit.
    for (size_t k = 0; k < kAlternatePiles && k < foundations_.size(); ++k)
        if (foundations_[k] == src)
            return !cards.empty() && cards.front()->faceUp();
    return isSuitedRun(cards);
}

bool DemonsAndThieves::canBitMoveFromTo(const std::shared_ptr<Bit>& bit,
                                        const std::shared_ptr<BitHolder>& src,
                                        const std::shared_ptr<BitHolder>& dst) {
    // Stock cards leave only by a tap, and the stock, waste and reserve accept no played card.
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_ || dst == reserve_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    for (size_t k = 0; k < foundations_.size(); ++k) {
        if (foundations_[k] != dst)
            continue;
        auto top = topPlayingCard(dst);
        if (!top)
            return true;
        return top->faceUp() && follows(*card, *top, k);
    }
    return false;
}

bool DemonsAndThieves::clickedBit(const std::shared_ptr<Bit>& bit) {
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
    // A null top stands for an empty pile, so a tap may also send a card there.
    return playToSuitFoundationOrPile(
        playing, src, aces_, foundations_,
        [&](const PlayingCard* top, size_t k) { return !top || follows(*playing, *top, k); });
}

bool DemonsAndThieves::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool DemonsAndThieves::redeal() {
    if (!mayTurnWasteOver(deck_))
        return false;
    turnWasteOver(deck_, sink_);
    return true;
}

bool DemonsAndThieves::canStillRedeal() {
    return stockCanRedeal(deck_, sink_);
}

void DemonsAndThieves::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> DemonsAndThieves::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void DemonsAndThieves::undoActionFinished() {
    // The felt has to agree with redeals_ again after an undo; a count of -1 is left alone.
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerDemonsAndThievesFamily() {
    addSolitaireGame<DemonsAndThieves>(43, "DemonsAndThieves", "Demons and Thieves");
}
