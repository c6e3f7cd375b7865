#include "rules/ChineseSolitaire.h"

#include <algorithm>
#include <cmath>

#include "rules/PileCover.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void ChineseSolitaire::setUpBoard() {
    double e = iOS();
    auto l = beginLayout(e + 9, e);
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    const int n = turnOverCardCount();
    double x0 = std::floor(g / 2) + e * cw / 2;
    auto column = [&](int j) { return x0 + cw / 2 + j * u; };
    double y1 = std::floor(l.BH - (l.H - ch / 2 - g));

    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(column(1)), y1});
    table_->addSublayer(deck_);

    sink_ = MultiDeck::make();
    double wasteX = mirrored(column(2) + g);
    if (righty() && n > 1)
        wasteX -= 3 * g;
    sink_->setPosition({wasteX, y1});
    sink_->setTag(HolderTagTurnedWaste);
    sink_->setBackgroundColor(std::nullopt);
    sink_->setShowMultiple(n > 1);
    sink_->showCount(false);
    table_->addSublayer(sink_);

    for (int i = 0; i < 4; ++i) {
        auto f = makeDeckAt({mirrored(column(4 + i)), y1}, HolderTagFoundation);
        setHolderImage(f, "felt_a.png");
        f->setPreferenceTag(i);
        aces_.push_back(f);
    }

    double h = l.H - ch - 4 * g;
    double step = std::min(std::floor((h - ch) / 8), 0.4 * ch);
    double y2 = std::floor(l.BH - g - h);
    bool australian = buildsInSuit();
    for (int i = 0; i < 7; ++i) {
        auto pile = makePile({x0 + (i + 1) * u, y2, cw, h}, step, HolderTagTableau, true);
        pile->setShrinkFaceup(true);
        addEmptyMarker("felt_k.png", {column(i + 1), std::floor(ch / 2 + y2)});
        int cards = australian ? 4 : 7;
        for (int j = 0; j < cards; ++j) {
            auto card = deck_->removeTopCard();
            if (!card)
                break;
            pile->addBit(card);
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
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto bottom = movingCard(bit);
        return bottom && bottom->faceUp();
    }
    return true;
}

bool ChineseSolitaire::canBitMoveFromTo(const std::shared_ptr<Bit>& bit,
                                        const std::shared_ptr<BitHolder>& src,
                                        const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst)) {
        if (isRun(bit))
            return false;
        // A column hands only its top card to a foundation (the move search also asks
        // about cards inside a column).
        if (isCoveredIn(src, bit))
            return false;
        auto top = topPlayingCard(dst);
        return top ? top->suit() == card->suit() && card->rank() == top->rank() + 1 : card->rank() == 1;
    }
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
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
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
        bool takes = top ? top->suit() == card->suit() && top->rank() == card->rank() - 1 : card->rank() == 1;
        if (takes && aces_[i]->preferenceTag() > chosen) {
            target = aces_[i];
            chosen = static_cast<std::int64_t>(i);
        }
    }
    if (!target) {
        for (auto& pile : foundations_) {
            if (pile == src)
                continue;
            auto top = topPlayingCard(pile);
            if (top ? fitsOn(*card, *top) : card->rank() == 13) {
                target = pile;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

bool ChineseSolitaire::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool ChineseSolitaire::redeal() {
    if ((redeals_ != -1 && redeals_ < 1) || !deck_ || !deck_->cards().empty())
        return false;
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

bool ChineseSolitaire::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

void ChineseSolitaire::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    if (isOneOf(foundations_, src))
        turnUpTop(std::dynamic_pointer_cast<Stack>(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> ChineseSolitaire::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return aces_.empty() ? nullptr : currentPlayer();
}

void ChineseSolitaire::undoActionFinished() {
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerChineseSolitaireFamily() {
    addSolitaireGame<ChineseSolitaire>(36, "ChineseSolitaire", "Chinese Solitaire");
    addSolitaireGame<AustralianPatience>(37, "AustralianPatience", "Australian Patience");
}
