/*
 * Runs four columns fed from a stock: a tap on the stock deals a card to each column, and a tap on
 * a column's card discards it if canDiscard agrees. Drags go through canBitMoveFromTo, which
 * applies the same discard test and also lets a card fill an empty column. The columns live in
 * foundations_, although the holder tagged as a foundation is the discard pile.
 */
#include "rules/AcesUp.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

// The height is captured by value, as 0 when there is no table. Room is measured with the same
// roomBelowTopRow that setUpBoard uses, so both agree on the columns' length.
std::optional<PileFit> AcesUp::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{7, iOS(), {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

void AcesUp::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    foundations_.clear();

    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    double stockX = P / 2 + l.w / 2 + e * l.w / 2 + std::floor(l.g / 2);
    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(stockX), topY});
    table_->addSublayer(deck_);
    discard_ = makeDeckAt({mirrored(stockX + 5 * P + l.g), topY}, HolderTagFoundation);
    discard_->setBackgroundColor(SharedSlotColor());

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double v = room.length(), y = room.top;
    // Ten steps plus one whole card fit the room, with a step capped at 0.4 of a card: room 400
    // and card height 100 give min(30, 40) = 30.
    double step = std::min(std::floor((v - l.h) / 10), 0.4 * l.h);
    for (int i = 0; i < 4; ++i) {
        double x = 1.5 * P + std::floor(l.g / 2) + e * l.w / 2 + i * P;
        auto column = makePile({x, y, l.w, v}, step, HolderTagTableau, false);
        sizeCardsBy(column);
        addEmptyMarker("felt_03.png", {x + l.w / 2, std::floor(y + l.h / 2)});
        foundations_.push_back(column);
        if (auto card = deck_->removeTopCard()) {
            column->addBit(card);
            card->setFaceUp(true);
        }
    }
    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
}

bool AcesUp::canDiscard(const PlayingCard& card, const std::shared_ptr<BitHolder>& own) const {
    for (auto& column : foundations_) {
        if (column == own)
            continue;
        // An empty column has no top card and so cannot justify a discard.
        auto top = topPlayingCard(column);
        if (top && top->suit() == card.suit() && top->pokerRank() > card.pokerRank())
            return true;
    }
    return false;
}

bool AcesUp::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    return !(src && src == discard_);
}

bool AcesUp::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || !src)
        return false;
    // The stock deals by taps only: its top card may be picked up (so a tap reaches the
    // game) but never dropped anywhere.
    if (src == discard_ || src == deck_ || dst == deck_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (dst == discard_)
        return canDiscard(*card, src);
    if (std::find(foundations_.begin(), foundations_.end(), dst) != foundations_.end())
        return cardCount(dst) == 0;
    return false;
}

bool AcesUp::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
        // The opening deal leaves 48 cards in the stock, so twelve taps of four empty it; the
        // check inside the loop stops a round that runs short.
        for (auto& column : foundations_) {
            if (deck_->cards().empty())
                break;
            auto dealt = deck_->removeTopCard();
            column->addBit(dealt);
            dealt->setFaceUpPretty(true);
        }
        // The deal does not go through playCard, so the turn is ended here.
        endTurn();
        return true;
    }
    if (src == discard_ || !canDiscard(*card, src))
        return false;
    playCard(card, src, discard_);
    return true;
}

void AcesUp::scoreMovedFromTo(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&,
                              const std::shared_ptr<BitHolder>& dst) {
    if (dst && dst == discard_)
        setScore(score() + 500);
}

std::shared_ptr<Player> AcesUp::checkForWinner() {
    // The highest card of a suit can never be discarded, as nothing beats it, so 52 - 4 = 48 is
    // the most the pile can reach.
    return cardCount(discard_) >= 48 ? currentPlayer() : nullptr;
}

void registerAcesUpFamily() {
    addSolitaireGame<AcesUp>(41, "AcesUp", "Aces Up");
}
