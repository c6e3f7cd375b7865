#include "rules/LadyJane.h"

#include <algorithm>
#include <cmath>

#include "rules/PileCover.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void LadyJane::setUpBoard() {
    double e = iOS();
    auto l = beginLayout(e + 10, e);
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));
    double sx = cw / 2 + e * cw / 4;
    double wx = sx + u + g;

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(sx), y0});
    table_->addSublayer(deck_);
    sink_ = MultiDeck::make();
    sink_->setPosition({righty() ? l.W - wx - 3 * g : wx, y0});
    sink_->setTag(HolderTagTurnedWaste);
    sink_->setBackgroundColor(std::nullopt);
    sink_->setShowMultiple(true);
    sink_->showCount(false);
    table_->addSublayer(sink_);
    for (int i = 0; i < 8; ++i) {
        auto f = makeDeckAt({mirrored(wx + 4.5 * g + (i + 1) * u), y0}, HolderTagFoundation);
        setHolderImage(f, "felt_a.png");
        f->setPreferenceTag(i);
        aces_.push_back(f);
    }

    double v = l.H - ch - 4 * g;
    double y = std::floor(l.BH - (g + v));
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    for (int k = 0; k < 10; ++k) {
        double x = std::floor(g / 2) + e * cw / 2 + k * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, true);
        addEmptyMarker("felt_02.png", {x + cw / 2, std::floor(y + ch / 2)});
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
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    if (cards.empty() || !cards.front()->faceUp())
        return false;
    for (size_t k = 1; k < cards.size(); ++k)
        if (cards[k]->suit() != cards[0]->suit() ||
            cards[k]->rank() != cards[0]->rank() - static_cast<int>(k))
            return false;
    return true;
}

bool LadyJane::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst)) {
        if (isRun(bit))
            return false;
        if (isCoveredIn(src, bit))
            return false;
        auto top = topPlayingCard(dst);
        return top ? top->suit() == card->suit() && card->rank() == top->rank() + 1 : card->rank() == 1;
    }
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        return !top || (top->faceUp() && top->rank() == card->rank() + 1);
    }
    return false;
}

bool LadyJane::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto src = sourceOf(bit);
        for (auto& pile : foundations_) {
            if (pile != src && canBitMoveFromTo(bit, src, pile)) {
                playRun(bit, src, pile);
                return true;
            }
        }
        return false;
    }
    auto card = std::dynamic_pointer_cast<Card>(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src && src == deck_) {
        for (int i = 0; i < turnOverCardCount() && !deck_->cards().empty(); ++i) {
            auto top = deck_->removeTopCard();
            sink_->addCard(top);
            top->setFaceUpPretty(true);
        }
        deckDeal();
        endTurn();
        return true;
    }
    auto playing = playingCard(bit);
    if (!playing) {
        if (card->faceUp())
            return false;
        card->setFaceUpPretty(true);
        return true;
    }
    if (!playing->faceUp() || !src)
        return false;
    std::shared_ptr<BitHolder> target;
    std::int64_t chosen = -999;
    for (size_t i = 0; i < aces_.size(); ++i) {
        auto top = topPlayingCard(aces_[i]);
        bool takes =
            top ? top->suit() == playing->suit() && top->rank() == playing->rank() - 1 : playing->rank() == 1;
        if (takes && aces_[i]->preferenceTag() > chosen) {
            target = aces_[i];
            chosen = static_cast<std::int64_t>(i);
        }
    }
    for (size_t k = 0; !target && k < foundations_.size(); ++k) {
        if (foundations_[k] == src)
            continue;
        auto top = topPlayingCard(foundations_[k]);
        if (!top || top->rank() == playing->rank() + 1)
            target = foundations_[k];
    }
    if (!target)
        return false;
    playCard(playing, src, target);
    return true;
}

bool LadyJane::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool LadyJane::redeal() {
    if ((redeals_ != -1 && redeals_ < 1) || !deck_ || !deck_->cards().empty())
        return false;
    // The cards that will lie on top of the waste after each turn of the next pass.
    const int t = turnOverCardCount();
    const auto& waste = sink_->cards();
    bool alive = false;
    for (size_t i = static_cast<size_t>(t - 1); i < waste.size() && !alive; i += static_cast<size_t>(t)) {
        auto card = waste[i];
        for (auto& f : aces_)
            alive = alive || canBitMoveFromTo(card, sink_, f);
        for (auto& p : foundations_)
            alive = alive || canBitMoveFromTo(card, sink_, p);
    }
    setDeckIsDead(!alive);
    deck_->addCardsNoPeeking(sink_->removeAllCards());
    deck_->flip();
    if (redeals_ > 0) {
        --redeals_;
        setStockFelt(deck_, redeals_);
    }
    endTurn();
    deckDeal();
    return true;
}

bool LadyJane::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

void LadyJane::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(std::dynamic_pointer_cast<Stack>(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> LadyJane::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return aces_.empty() ? nullptr : currentPlayer();
}

void LadyJane::undoActionFinished() {
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerLadyJaneFamily() {
    addSolitaireGame<LadyJane>(61, "LadyJane", "Lady Jane");
}
