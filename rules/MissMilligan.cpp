/*
 * Lays out and plays a two-pack game whose tenth column of rules is the reserve, pile 0 of
 * foundations_. Drags are judged by canBitMoveFromTo; taps go through clickedBit, which deals a
 * row, moves a run or looks for a home for a single card. Whether the stock is empty steers all of
 * this: it opens the reserve to cards, and showReserve makes the pile and its marker visible to
 * match, after a deal as after an undo.
 */
#include "rules/MissMilligan.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

std::optional<PileFit> MissMilligan::pileFit() const {
    // The stock and eight foundations stand a card wider than the piles below, too wide for
    // some upright screens: the allowance grows, as on a screen on its side, until they fit.
    const double W = table_ ? table_->bounds().width() : 0, columns = 10;
    // These limits repeat setUpBoard's arithmetic, with m in the place of l.e, so a change to one
    // must be made in both. The row runs from the stock to the last foundation, whose centre lies
    // 2 * g + 9 * a further on (i = 7, i + 2 = 9).
    const double least = allowanceThatFits(W, columns, iOS(), [&](const BoardUnits& b, double m) {
        const double rowLeft = std::floor(b.g / 2) + m * b.w / 2,
                     rowRight = rowLeft + b.w + 2 * b.g + 9 * b.a;
        const double pileLeft = 2 * b.g + b.a + std::floor(b.g / 2) + m * b.w / 2;
        const double pileRight = pileLeft + 8 * b.a + b.w;
        // Only the top row is mirrored for righty(); the piles keep their places, so the two outer
        // edges may come from different rows.
        const double left = std::min({righty() ? W - rowRight : rowLeft, pileLeft});
        const double right = std::max(righty() ? W - rowLeft : rowRight, pileRight);
        return right - left <= W;
    });
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{columns, least, {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

void MissMilligan::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g;
    double y0 = std::floor(l.BH - (l.H - ch / 2 - g));
    double sx = cw / 2 + std::floor(g / 2) + e * cw / 2;

    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(sx), y0});
    table_->addSublayer(deck_);
    aces_ = makeSuitFoundations(8, [&](int i) {
        return platform::Point{mirrored(sx + 2 * g + (i + 2) * u), y0};
    });

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double v = room.length(), y = room.top;
    // Ten steps and one card fit the room, and a step is at most 0.4 of a card's height. With ch
    // 100, v 700 gives min(60, 40) = 40 and v 400 gives 30.
    double step = std::min(std::floor((v - ch) / 10), 0.4 * ch);
    for (int k = 0; k < 9; ++k) {
        double x = 2 * g + u + std::floor(g / 2) + e * cw / 2 + k * u;
        auto pile = makePile({x, y, cw, v}, step, HolderTagTableau, true);
        sizeCardsBy(pile);
        auto marker =
            addEmptyMarker(k == 0 ? "felt_02.png" : "felt_k.png", {x + cw / 2, std::floor(y + ch / 2)});
        // The reserve starts empty and draws nothing from the stock. The other eight piles take
        // one card each, leaving 96 of the 104 cards, which is twelve full rows.
        if (k == 0) {
            hiddenBit_ = marker;
        } else if (auto card = deck_->removeTopCard()) {
            pile->addBit(card);
            card->setFaceUp(true);
        }
        foundations_.push_back(pile);
    }
    // Comes after the loop, since pile 0 and its marker must exist before they can be hidden.
    showReserve(false);
    redeals_ = 0;
    setStockFelt(deck_, redeals_);
}

void MissMilligan::showReserve(bool shown) {
    if (!foundations_.empty())
        foundations_[0]->setHidden(!shown);
    if (hiddenBit_)
        hiddenBit_->setHidden(!shown);
}

bool MissMilligan::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

bool MissMilligan::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    if (!isOneOf(foundations_, dst))
        return false;
    // The reserve is shut while the stock has cards. Empty, it takes any card or run; once it
    // holds cards, it builds down in alternate colours like the tableau.
    bool reserve = dst == foundations_[0];
    if (reserve && !deck_->cards().empty())
        return false;
    auto top = topPlayingCard(dst);
    if (!top)
        return reserve || card->rank() == 13;
    // A red 8 goes on a black 9: 9 == 8 + 1.
    return top->faceUp() && top->color() != card->color() && top->rank() == card->rank() + 1;
}

bool MissMilligan::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    bool stockEmpty = deck_->cards().empty();
    if (isRun(bit)) {
        auto src = sourceOf(bit);
        // Pile 0 is tried first, so once the stock is used up a tapped run goes to an empty
        // reserve before any tableau pile is considered.
        for (size_t k = 0; k < foundations_.size(); ++k) {
            auto& pile = foundations_[k];
            if ((k == 0 && !stockEmpty) || pile == src)
                continue;
            if (canBitMoveFromTo(bit, src, pile)) {
                playRun(bit, src, pile);
                return true;
            }
        }
        return false;
    }
    auto card = cardOf(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src && src == deck_) {
        // Starts at pile 1 to pass over the reserve, and deals without asking whether the cards
        // fit the piles.
        for (size_t k = 1; k < foundations_.size() && !deck_->cards().empty(); ++k) {
            auto top = deck_->removeTopCard();
            foundations_[k]->addBit(top);
            top->setFaceUpPretty(true);
        }
        if (deck_->cards().empty())
            showReserve(true);
        deckDeal();
        endTurn();
        return true;
    }
    auto playing = playingCard(bit);
    if (!playing)
        return turnUpTapped(card);
    if (!playing->faceUp() || !src)
        return false;
    // In this tap search an empty reserve takes only a king, like the other piles; the reserve
    // (pile 0) takes nothing before the stock is empty.
    return playToSuitFoundationOrPile(
        playing, src, aces_, foundations_, [&](const PlayingCard* top, size_t k) {
            if (k == 0 && !stockEmpty)
                return false;
            return top ? top->color() != playing->color() && top->rank() == playing->rank() + 1
                       : playing->rank() == 13;
        });
}

bool MissMilligan::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    // redeal() answers false in this game, so a tap on the empty stock changes nothing.
    return redeal();
}

void MissMilligan::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> MissMilligan::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void MissMilligan::undoActionFinished() {
    setStockFelt(deck_, redeals_);
    // The test for an empty list is needed here although showReserve has its own, because the
    // argument itself reads foundations_[0].
    if (!foundations_.empty())
        showReserve(deck_->cards().empty() || foundations_[0]->numberOfBits() > 0);
}

void registerMissMilliganFamily() {
    addSolitaireGame<MissMilligan>(42, "MissMilligan", "Miss Milligan");
}
