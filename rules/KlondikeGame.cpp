/*
 * Deals and runs Klondike for any number of packs, columns and cards per turn that the game's
 * settings give. Cards pass from the stock deck_ to the waste sink_, and from there or between
 * columns to their targets; aces_ holds the suit piles, while foundations_ holds the tableau
 * columns. Drags and the redeal check share canBitMoveFromTo, whereas a tap on a single card makes
 * its own search in clickedBit, so a change of rule must be made in both. The count redeals_
 * steers the stock: 0 allows no redeal and -1 sets no limit.
 */
#include "rules/KlondikeGame.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

// Gives the pile's centre before mirroring, so callers pass it through mirrored(). Pile 0 stands a
// column step and a card width beyond the unmirrored waste, which leaves space for a fanned waste.
double KlondikeRules::foundationX(int i, double x0) const {
    const auto& l = layout_;
    return x0 + l.a + l.g + l.w + (i + 1) * l.a;
}

// This is the left edge of the first column, not a centre like x0 in setUpBoard. Half of the spare
// width e goes on this side.
double KlondikeRules::pileOriginX() const {
    const auto& l = layout_;
    return std::floor(l.g / 2) + l.e * l.w / 2;
}

std::optional<PileFit> KlondikeRules::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{static_cast<double>(pileCount()), layoutAllowance(), {[H](const BoardUnits& b) {
                       return roomBelowTopRow(H, b);
                   }}};
}

void KlondikeRules::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    aces_.clear();
    foundations_.clear();
    double hg = std::floor(l.g / 2);
    double topY = std::floor(l.BH - (l.H - l.h / 2 - l.g));
    double x0 = l.w / 2 + e * l.w / 2 + hg;

    deck_ = makeStock(PlayingCard::cardClass(), packCount(), {mirrored(x0), topY});
    table_->addSublayer(deck_);

    sink_ = MultiDeck::make();
    double wasteX = x0 + l.a + l.g;
    if (righty()) {
        wasteX = l.W - wasteX;
        // The fan of a waste showing several cards needs extra space, so on this side the pile
        // moves three gaps further left.
        if (turnOverCardCount() > 1)
            wasteX -= 3 * l.g;
    }
    sink_->setPosition({wasteX, topY});
    sink_->setTag(HolderTagTurnedWaste);
    sink_->setBackgroundColor(std::nullopt);
    sink_->setShowMultiple(turnOverCardCount() > 1);
    sink_->showCount(false);
    table_->addSublayer(sink_);

    for (int i = 0; i < foundationCount(); ++i) {
        auto f = makeDeckAt({mirrored(foundationX(i, x0)), topY}, HolderTagFoundation);
        // clickedBit compares these tags when several suit piles would take the same card.
        f->setPreferenceTag(i);
        setHolderImage(f, "felt_a.png");
        aces_.push_back(f);
    }

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double ph = room.length(), pileTop = room.top;
    // Ten steps and one card fit in the column's room, with the step held to 0.4 of a card height
    // when there is more.
    double step = std::min(std::floor((ph - l.h) / 10), 0.4 * l.h);
    double px = pileOriginX();
    for (int i = 0; i < pileCount(); ++i) {
        double x = px + i * l.a;
        auto pile = makePile({x, pileTop, l.w, ph}, step, HolderTagTableau, true);
        sizeCardsBy(pile);
        addEmptyMarker("felt_k.png", {x + l.w / 2, std::floor(l.h / 2 + pileTop)});
        // Column i gets i + 1 cards, so seven columns would take 28. Only the last one is turned
        // up, once the column is complete.
        for (int k = 0; k <= i; ++k) {
            auto card = deck_->removeTopCard();
            if (!card)
                break;
            pile->addBit(card);
        }
        turnUpTop(pile);
        foundations_.push_back(pile);
    }

    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
    setDeckIsDead(false);
}

bool KlondikeRules::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

bool KlondikeRules::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                     const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    // Cards leave the stock by a tap only, and neither the stock nor the waste accepts a card by a
    // move.
    if (src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto b = movingCard(bit);
    if (!b)
        return false;
    if (isOneOf(aces_, dst)) {
        // A suit pile takes one card at a time, so a run or a card with others on it is refused
        // before ranks are compared.
        if (isRun(bit) || hasCardsOn(bit, src))
            return false;
        auto top = topPlayingCard(dst);
        if (top)
            return top->suit() == b->suit() && b->rank() == top->rank() + 1;
        return b->rank() == 1;
    }
    if (isOneOf(foundations_, dst)) {
        auto t = topPlayingCard(dst);
        if (t)
            return t->faceUp() && t->color() != b->color() && t->rank() == b->rank() + 1;
        return b->rank() == 13;
    }
    return false;
}

bool KlondikeRules::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit))
        return playRunOnFirstPile(bit, foundations_);
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src && src == deck_) {
        // Stops early when the stock runs out: with three cards to a turn and two left, two are
        // turned.
        for (int i = 0; i < turnOverCardCount() && !deck_->cards().empty(); ++i) {
            auto top = deck_->removeTopCard();
            sink_->addCard(top);
            top->setFaceUpPretty(true);
        }
        deckDeal();
        endTurn();
        return true;
    }
    if (!card->faceUp())
        return false;

    std::shared_ptr<BitHolder> target;
    std::int64_t chosen = -999;
    for (size_t i = 0; i < aces_.size(); ++i) {
        auto top = topPlayingCard(aces_[i]);
        bool candidate =
            top ? (top->suit() == card->suit() && top->rank() == card->rank() - 1) : card->rank() == 1;
        // With the tags as dealt, equal to the index, each later candidate replaces the one
        // before, so an ace goes to the last empty suit pile.
        if (candidate && aces_[i]->preferenceTag() > chosen) {
            target = aces_[i];
            chosen = static_cast<std::int64_t>(i);
        }
    }
    // Columns are tried only when no suit pile takes the card, and the first fitting one wins. An
    // empty column fits a king only.
    if (!target) {
        for (auto& pile : foundations_) {
            auto t = topPlayingCard(pile);
            if (t ? (t->color() != card->color() && t->rank() == card->rank() + 1) : card->rank() == 13) {
                target = pile;
                break;
            }
        }
    }
    if (!target || !src)
        return false;
    playCard(card, src, target);
    return true;
}

bool KlondikeRules::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool KlondikeRules::redeal() {
    if (redeals_ == 0 || !deck_ || !deck_->cards().empty())
        return false;
    int n = turnOverCardCount();
    int k = n - 1;
    const auto& waste = sink_->cards();
    bool alive = false;
    // Looks for a playable card among those that will come to lie on top after each full turn:
    // with nine waste cards and three to a turn, indexes 2, 5 and 8. This has to happen before the
    // waste is emptied below, since it reads the cards there.
    for (int i = k; i < static_cast<int>(waste.size()) && !alive; i += n) {
        auto card = waste[static_cast<size_t>(i)];
        for (auto& f : aces_)
            alive = alive || canBitMoveFromTo(card, sink_, f);
        for (auto& p : foundations_)
            alive = alive || canBitMoveFromTo(card, sink_, p);
    }
    setDeckIsDead(!alive);
    deck_->addCardsNoPeeking(sink_->removeAllCards());
    deck_->flip();
    // An unlimited count of -1 is left alone, so it never reaches 0.
    if (redeals_ > 0) {
        --redeals_;
        setStockFelt(deck_, redeals_);
    }
    endTurn();
    deckDeal();
    return true;
}

void KlondikeRules::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                   const std::shared_ptr<BitHolder>& dst) {
    // The card uncovered in the source column is turned up before the base class handles the move.
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> KlondikeRules::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

bool KlondikeRules::canStillRedeal() {
    // With both stock and waste empty there is nothing to deal again, whatever the count says.
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

void KlondikeRules::undoActionFinished() {
    // An undone redeal changes the count the felt shows, so the felt is set again; an unlimited
    // count never changes.
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

// Takes the stake of 52 from the player's money and returns the same amount as a negative number.
int VegasSolitaire::chipsIn() {
    spendMoney(-52);
    return -52;
}

void registerKlondikeFamily() {
    addSolitaireGame<KlondikeGame>(0, "KlondikeGame", "Klondike 3 Card");
    addSolitaireGame<KlondikeOneCard>(1, "KlondikeOneCard", "Klondike 1 Card");
    addSolitaireGame<VegasSolitaire>(2, "VegasSolitaire", "Vegas Solitaire");
}
