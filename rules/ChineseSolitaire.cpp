/*
 * Runs a game in which cards pass from the stock to the waste, and from there or between columns
 * towards the suit foundations. One class serves both variants, which differ only in what the
 * virtual queries answer, chiefly buildsInSuit and redealCount. Dragged moves are judged by
 * canBitMoveFromTo and tapped ones by clickedBit, and both rely on fitsOn for the columns.
 * setUpBoard starts the redeal count that the stock's picture shows.
 */
#include "rules/ChineseSolitaire.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

std::optional<PileFit> ChineseSolitaire::pileFit() const {
    // A face-up card moves with the cards on it, so the piles grow past a suit.
    const double H = table_ ? table_->bounds().height() : 0;
    // Measures the same room that setUpBoard gives the columns, so the two must stay in step.
    return PileFit{9, iOS(), {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

void ChineseSolitaire::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    const int n = turnOverCardCount();
    // Half of the spare width goes to the left of the board, which centres it. Slot 0 stays free:
    // the columns stand on slots 1 to 7.
    double x0 = std::floor(g / 2) + e * cw / 2;
    auto column = [&](int j) { return x0 + cw / 2 + j * u; };
    double y1 = std::floor(l.BH - (l.H - ch / 2 - g));

    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(column(1)), y1});
    table_->addSublayer(deck_);

    double wasteX = mirrored(column(2) + g);
    if (righty() && n > 1)
        wasteX -= 3 * g;
    sink_ = makeWaste({wasteX, y1}, n > 1);
    aces_ = makeSuitFoundations(4, [&](int i) { return platform::Point{mirrored(column(4 + i)), y1}; });

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double h = room.length(), y2 = room.top;
    // Nine cards fit at this step, which is capped at 0.4 of a card's height. With ch 100, a room
    // of 340 gives 30, while 500 gives 50, cut to 40.
    double step = std::min(std::floor((h - ch) / 8), 0.4 * ch);
    bool australian = buildsInSuit();
    for (int i = 0; i < 7; ++i) {
        auto pile = makePile({x0 + (i + 1) * u, y2, cw, h}, step, HolderTagTableau, true);
        pile->setShrinkFaceup(true);
        sizeCardsBy(pile);
        addEmptyMarker("felt_k.png", {column(i + 1), std::floor(ch / 2 + y2)});
        // Australian deals 28 cards and keeps 24 in the stock; Chinese deals 49 and keeps 3.
        int cards = australian ? 4 : 7;
        for (int j = 0; j < cards; ++j) {
            auto card = deck_->removeTopCard();
            if (!card)
                break;
            pile->addBit(card);
            // In Chinese the first i cards of columns 3 to 6 lie face down: three in column 3, six
            // in column 6, 18 in all.
            card->setFaceUp(australian || i < 3 || j >= i);
        }
        foundations_.push_back(pile);
    }
    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
}

bool ChineseSolitaire::fitsOn(const PlayingCard& card, const PlayingCard& top) const {
    if (top.rank() != card.rank() + 1)
        return false;
    return buildsInSuit() ? top.suit() == card.suit() : top.color() != card.color();
}

bool ChineseSolitaire::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

bool ChineseSolitaire::canBitMoveFromTo(const std::shared_ptr<Bit>& bit,
                                        const std::shared_ptr<BitHolder>& src,
                                        const std::shared_ptr<BitHolder>& dst) {
    // Stock cards leave only by being turned, and nothing is dropped back on the stock or the
    // waste.
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        if (!top)
            return card->rank() == 13;
        return top->faceUp() && fitsOn(*card, *top);
    }
    return false;
}

bool ChineseSolitaire::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    // A tapped run is offered to the columns only, not to the foundations.
    if (isRun(bit))
        return playRunOnFirstPile(bit, foundations_);
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    // The stock comes before the face-up test, which would turn away a face-down stock card.
    if (src == deck_) {
        turnStockOnto(deck_, sink_, turnOverCardCount());
        return true;
    }
    if (!card->faceUp())
        return false;
    // A null top stands for an empty column, open to a king alone.
    return playToSuitFoundationOrPile(card, src, aces_, foundations_, [&](const PlayingCard* top, size_t) {
        return top ? fitsOn(*card, *top) : card->rank() == 13;
    });
}

bool ChineseSolitaire::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool ChineseSolitaire::redeal() {
    if (!mayTurnWasteOver(deck_))
        return false;
    turnWasteOver(deck_, sink_);
    return true;
}

bool ChineseSolitaire::canStillRedeal() {
    return stockCanRedeal(deck_, sink_);
}

void ChineseSolitaire::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    // Only a column can uncover a face-down card, and it is turned before the base class handles
    // the move.
    if (isOneOf(foundations_, src))
        turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> ChineseSolitaire::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void ChineseSolitaire::undoActionFinished() {
    // With unlimited redeals there is no count to show again after an undo.
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerChineseSolitaireFamily() {
    addSolitaireGame<ChineseSolitaire>(36, "ChineseSolitaire", "Chinese Solitaire");
    addSolitaireGame<AustralianPatience>(37, "AustralianPatience", "Australian Patience");
}
