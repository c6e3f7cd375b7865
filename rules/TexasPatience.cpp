/*
 * Lays out and plays Texas Patience and Texas Fury, with isFury() switching on the stricter rules.
 * In the members, foundations_ holds the ten piles, aces_ the eight suit foundations and sink_ the
 * waste row. Cards reach the waste only in setUpBoard(); afterwards the stock deals straight onto
 * the piles through redeal(), whether its cards or its empty holder is tapped. Dragged cards are
 * judged by canBitMoveFrom() and canBitMoveFromTo(), while clickedBit() chooses a target itself.
 */
#include "rules/TexasPatience.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

namespace {
// The peak takes 55 cards. With the six of the waste that leaves 43 of 104 in the stock: four rows
// of ten and a last one of three.
constexpr int kPileCards[10] = {1, 3, 5, 7, 9, 10, 8, 6, 4, 2};
}

namespace {
// The piles' room, below the top row.
PileRoom texasPileRoom(double H, const BoardUnits& b) {
    // The room starts b.h + 3 * b.g below the top of the table area and ends b.g above
    // BoardHeight(). With H 600, b.h 100 and b.g 4 it is 484 long.
    const double v = H - b.h - 4 * b.g;
    const double top = std::floor(BoardHeight() - (b.g + v));
    return {top, top + v};
}
}  // namespace

std::optional<PileFit> TexasPatience::pileFit() const {
    // The top row, from the stock's column to the eighth foundation's, spans twelve columns and a
    // card: upright, where there is no landscape allowance, one column is kept spare so that row
    // stays on the table.
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{12, std::max(iOS(), 1.0), {[H](const BoardUnits& b) { return texasPileRoom(H, b); }}};
}

void TexasPatience::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(u), y0});
    table_->addSublayer(deck_);

    // Waste cards overlap sideways. With cw 70 each is offset by 30, so six cards span 70 + 5 * 30
    // = 220 of the 490 wide frame.
    sink_ = Stack::make({cw / 2, ch / 2}, {std::floor(6 * cw / 14), 0});
    double wasteX = std::floor(1.6 * cw + 3 * g);
    double wasteW = 7 * cw;
    // Right-handed play mirrors the waste's frame and fans it the other way.
    if (righty())
        wasteX = l.W - wasteX - wasteW;
    // The frame's top edge lies about g below the top of the table area, which puts the waste
    // level with the stock and foundations centred on y0.
    sink_->setFrame({wasteX, std::floor(l.BH - (ch + std::floor(l.H - ch - g))), wasteW, ch});
    sink_->setUpsideDown(righty());
    sink_->setBackgroundColor(std::nullopt);
    sink_->setTag(HolderTagTurnedWaste);
    table_->addSublayer(sink_);
    // The waste is dealt before the piles, so it gets the first six cards off the stock.
    for (int i = 0; i < 6; ++i) {
        if (auto card = deck_->removeTopCard()) {
            sink_->addBit(card);
            card->setFaceUp(true);
        }
    }
    aces_ = makeSuitFoundations(8, [&](int i) { return platform::Point{mirrored((i + 6) * u), y0}; });

    const PileRoom room = texasPileRoom(l.H, l);
    const double v = room.length(), y = room.top;
    // Ten steps plus a whole card let eleven cards fit, one more than the longest pile dealt; 0.4
    // of the card height is the upper limit.
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    for (int k = 0; k < 10; ++k) {
        double x = std::floor(3 * g) + e * cw / 2 + (k + 1) * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, true);
        sizeCardsBy(pile);
        addEmptyMarker("felt_k.png", {x + cw / 2, std::floor(y + ch / 2)});
        for (int c = 0; c < kPileCards[k]; ++c)
            if (auto card = deck_->removeTopCard())
                pile->addBit(card);
        turnUpTop(pile);
        foundations_.push_back(pile);
    }
    // redeal() neither reads nor lowers this count; row deals end when the stock runs out.
    redeals_ = -1;
    setStockFelt(deck_, redeals_);
}

bool TexasPatience::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    if (cards.empty() || !cards.front()->faceUp())
        return false;
    // Plain Texas Patience moves any run whose first card is face up, whatever its order. Fury
    // also wants a sequence such as red 9, black 8, red 7.
    if (isFury()) {
        for (size_t k = 1; k < cards.size(); ++k)
            if (cards[k]->rank() != cards[k - 1]->rank() - 1 || cards[k]->color() == cards[k - 1]->color())
                return false;
    }
    return true;
}

bool TexasPatience::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                     const std::shared_ptr<BitHolder>& dst) {
    // The stock neither gives nor takes cards by a move, and the waste can be played from but not
    // added to.
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    // Only the top card of a pile or of the waste row goes home.
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    if (isOneOf(foundations_, dst)) {
        // Placed after the foundation case, so in Fury a waste card can still go to a foundation.
        if (isFury() && src == sink_)
            return false;
        auto top = topPlayingCard(dst);
        // Only a king opens an empty pile; elsewhere a red 6, for example, needs a face-up black
        // 7.
        if (!top)
            return card->rank() == 13;
        return top->faceUp() && top->color() != card->color() && top->rank() == card->rank() + 1;
    }
    return false;
}

bool TexasPatience::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit))
        return playRunOnFirstPile(bit, foundations_);
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    // Tested before the face-up check below, which would otherwise turn away a face-down stock
    // card.
    if (src && src == deck_)
        return redeal();
    if (!card->faceUp() || !src)
        return false;
    // In Texas Fury a card of the waste row goes home or nowhere.
    const bool homeOnly = isFury() && src == sink_;
    // The lambda is the rule for piles, with top null for an empty one. Returning false for each
    // pile leaves a Fury waste card only the foundations.
    return playToSuitFoundationOrPile(card, src, aces_, foundations_, [&](const PlayingCard* top, size_t) {
        if (homeOnly)
            return false;
        return top ? top->color() != card->color() && top->rank() == card->rank() + 1 : card->rank() == 13;
    });
}

bool TexasPatience::redeal() {
    if (!deck_ || deck_->cards().empty())
        return false;
    // A short last row covers the leftmost piles in the list. The deal ignores rank and colour, so
    // it can bury a sequence or put a card other than a king on an empty pile.
    size_t n = std::min<size_t>(10, deck_->cards().size());
    for (size_t k = 0; k < n && k < foundations_.size(); ++k) {
        auto card = deck_->removeTopCard();
        foundations_[k]->addBit(card);
        card->setFaceUpPretty(true);
    }
    endTurn();
    deckDeal();
    return true;
}

bool TexasPatience::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    // With the stock used up, redeal() returns false and the tap does nothing.
    return redeal();
}

bool TexasPatience::canStillRedeal() {
    // Goes by the cards left in stock and waste, not by redeals_.
    return cardCount(deck_) > 0 || cardCount(sink_) > 0;
}

void TexasPatience::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                   const std::shared_ptr<BitHolder>& dst) {
    // Taking a card off a pile may bare a face-down one, which is turned up before the base class
    // handles the move.
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> TexasPatience::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void registerTexasPatienceFamily() {
    // Both games share this code; the class name registered decides which isFury() applies.
    addSolitaireGame<TexasPatience>(65, "TexasPatience", "Texas Patience");
    addSolitaireGame<TexasFury>(66, "TexasFury", "Texas Fury");
}
