/*
 * Plays a solitaire in which two free cards adding up to 13, or a lone king, leave a triangle of
 * 21 slots, the stock or the waste for a discard pile. Game tags steer the code: 0 to 20 number
 * the slots, 99 marks stock and waste, and -1 marks the discard pile. A drag is judged by
 * canBitMoveFromTo and finished by bitMovedFromTo, which clears the pair; a tap goes through
 * clickedBit, which handles kings, stock turns and redeals. Both rely on isFree to tell whether a
 * card is uncovered.
 */
#include "rules/Pyramid.h"

#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

namespace {
// The row of a pyramid slot (slots numbered row by row from the apex).
int pyramidRowOf(int slot) {
    // Each pass takes off one full row: slot 4 becomes 3, then 1, and 1 fits within row 2.
    int row = 0;
    while (slot > row) {
        slot -= row + 1;
        ++row;
    }
    return row;
}
}  // namespace

double PyramidAllowance(double W, double H, double columns, double allowance, int rows) {
    const double room = H - SolitaireGame::bottomBarCover();
    return allowanceThatFits(W, columns, allowance, [&](const BoardUnits& b, double) {
        // Six rows need 1 + 0.45 * 5 = 3.25 card heights plus the gap.
        return b.g + (1 + 0.45 * (rows - 1)) * b.h <= room;
    });
}

void Pyramid::setUpBoard() {
    // Where the menu bar would lie over the bottom row, where play starts, the columns narrow
    // as the landscape allowance narrows them until the rows end above the bar.
    const double columns = 7;
    // With no table there are no bounds to fit, so the plain iOS() value serves as the allowance.
    double e = table_
                   ? PyramidAllowance(table_->bounds().width(), table_->bounds().height(), columns, iOS(), 6)
                   : iOS();
    auto l = beginLayout(columns + e, e);
    const double a = l.a;
    double y0 = std::floor(l.BH - l.H + l.h / 2 + (a - l.w));
    double x0 = l.w / 2 + std::floor((a - l.w) / 2);

    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(x0), y0});
    deck_->faceUp();
    // Tag 99 lets isFree pass stock and waste without a look at the pyramid, and keeps
    // hideIfEmptied from hiding them when they run out.
    deck_->setGameTag(99);
    table_->addSublayer(deck_);
    redeals_ = 2;
    setHolderImage(deck_, "felt_2.png");
    stockFelt_ = "felt_2.png";

    sink_ = makeDeckAt({mirrored(x0 + a), y0}, HolderTagTurnedWaste);
    sink_->setGameTag(99);
    pile_ = makeDeckAt({mirrored(l.W - x0), y0}, HolderTagFoundation);
    // The negative tag makes isFree refuse the discard pile, so its cards can be neither picked up
    // nor paired with.
    pile_->setGameTag(-1);

    int s = 0;
    for (int r = 0; r < 6; ++r) {
        for (int k = 0; k <= r; ++k, ++s) {
            // Row r holds r + 1 cards spaced a apart, so its first card lies a * r / 2 left of the
            // middle: 2.5 columns for the bottom row.
            double x = std::floor(l.W / 2 - a * r / 2) + k * a;
            double y = std::floor(l.BH - l.H + l.h / 2 + (a - l.w) + 0.45 * l.h * r);
            auto slot = makeDeckAt({x, y}, HolderTagTableau);
            slot->setBackgroundColor(std::nullopt);
            slot->setGameTag(s);
            if (auto card = deck_->removeTopCard()) {
                card->setFaceUp(true);
                slot->addCard(card);
            }
            pyramid_[static_cast<size_t>(s)] = slot;
        }
    }
    if (auto card = deck_->removeTopCard()) {
        card->setFaceUp(true);
        sink_->addCard(card);
    }
}

bool Pyramid::isCoveredSlot(int slot) {
    return slot >= 0 && slot < 15;
}

bool Pyramid::isFree(const std::shared_ptr<BitHolder>& holder,
                     const std::shared_ptr<BitHolder>& lifted) const {
    auto deck = deckOf(holder);
    if (!deck || deck->gameTag() < 0)
        return false;
    int s = static_cast<int>(deck->gameTag());
    // Passes the bottom row, 15 to 20, as well as tag 99. It must come before the array is read:
    // the largest index below is then 14 + 4 + 2 = 20, the last slot.
    if (s > 14)
        return true;
    int r = pyramidRowOf(s);
    auto empty = [&](int i) {
        const auto& slot = pyramid_[static_cast<size_t>(i)];
        return slot != lifted && cardCount(slot) == 0;
    };
    // Slot 4 lies in row 2, so slots 4 + 2 + 1 = 7 and 8 must be empty.
    return empty(s + r + 1) && empty(s + r + 2);
}

bool Pyramid::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating())
        return false;
    return isFree(src);
}

bool Pyramid::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || !canBitMoveFrom(bit, src))
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    if (card->rank() == 13 && dst->tag() == HolderTagFoundation)
        return true;
    if (auto deck = deckOf(dst)) {
        // An empty stock or waste has no partner card to remove with a king, so it takes
        // nothing (a king goes to the pile alone). A card dragged off a slot still covers
        // the slots under it, so it cannot pair with them.
        auto top = topPlayingCard(deck);
        if (!top || !isFree(deck, src))
            return false;
        // A 5 pairs with an 8, an ace with a queen. A king can't pass here, since the lowest
        // partner makes 14.
        return card->rank() + top->rank() == 13;
    }
    return false;
}

// An emptied stock stays visible, so it can still be tapped for a redeal.
void Pyramid::hideIfEmptied(const std::shared_ptr<BitHolder>& holder) {
    if (holder && holder->gameTag() >= 0 && holder->gameTag() != 99 && cardCount(holder) == 0)
        holder->setHidden(true);
}

// Expects the moved card to lie on dst already. For a pair, both cards are taken off dst, the
// moved one first, and the base class is told of the partner reaching pile_. A king already lies
// on pile_ and is reported as it is.
void Pyramid::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                             const std::shared_ptr<BitHolder>& dst) {
    auto deck = deckOf(dst);
    if (!deck) {
        SolitaireGame::bitMovedFromTo(bit, src, dst);
        return;
    }
    std::shared_ptr<Card> partner = bit ? cardOf(bit) : nullptr;
    if (deck != pile_) {
        if (auto moved = deck->removeTopCard())
            pile_->addCard(moved);
        if (auto other = deck->removeTopCard()) {
            pile_->addCard(other);
            partner = other;
        }
    }
    if (deck->gameTag() >= 0 && deck->gameTag() != 99)
        deck->setHidden(true);
    hideIfEmptied(src);
    SolitaireGame::bitMovedFromTo(partner, src, pile_);
}

bool Pyramid::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto holder = deckOf(card->holder());
    if (!holder)
        return false;
    // Kings are tested before the stock branch, so a king on top of the stock goes to the pile
    // instead of being turned onto the waste.
    if (card->rank() == 13) {
        // Only a free king leaves alone; a covered one stays.
        if (holder == pile_ || !isFree(holder))
            return false;
        auto king = holder->removeTopCard();
        if (!king)
            return false;
        pile_->addCard(king);
        deckDeal();
        hideIfEmptied(holder);
        bitMovedFromTo(king, holder, pile_);
        return true;
    }
    if (holder == deck_) {
        if (auto top = deck_->removeTopCard()) {
            top->setFaceUp(true);
            sink_->addCard(top);
        }
        deckDeal();
        endTurn();
        return true;
    }
    if (holder == sink_)
        return redeal();
    return false;
}

bool Pyramid::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool Pyramid::redeal() {
    // The stock must be used up first. A positive count drops by one per redeal; a negative one is
    // left alone and so does not run out.
    if (redeals_ == 0 || cardCount(deck_) > 0)
        return false;
    if (redeals_ > 0)
        --redeals_;
    setStockFelt(deck_, redeals_);
    sink_->flip();
    deck_->addCards(sink_->removeAllCards());
    deck_->faceUp();
    endTurn();
    return true;
}

bool Pyramid::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

// A slot is freed when both slots covering it are empty, so the apex can be played only after the
// rest of the pyramid has gone; testing slot 0 is enough.
std::shared_ptr<Player> Pyramid::checkForWinner() {
    return pyramid_[0] && cardCount(pyramid_[0]) == 0 ? currentPlayer() : nullptr;
}

void Pyramid::undoActionFinished() {
    setStockFelt(deck_, redeals_);
    // Whether a slot is hidden follows from its card count, so a slot that got its card back shows
    // again.
    for (auto& slot : pyramid_)
        if (slot)
            slot->setHidden(cardCount(slot) == 0);
}

void registerPyramidFamily() {
    addSolitaireGame<Pyramid>(15, "Pyramid", "Pyramid");
}
