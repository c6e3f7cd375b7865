/*
 * Plays a two-deck solitaire whose 24 positions build upwards by threes, fed from eight reserve
 * piles and the stock, while aces go to a pile of their own. setUpBoard gives each position a game
 * tag of 100 plus its base rank, and canBitMoveFromTo reads the rank back from it to judge a card.
 * A tap deals from the stock, throws an ace or plays to the first position that accepts the card.
 * The suited variant runs the same code and differs through isSuited alone.
 */
#include "rules/RoyalParade.h"

#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

// The answer comes from the object's class, so RoyalParadeSuit needs no members of its own.
bool RoyalParade::isSuited() const {
    return dynamic_cast<const RoyalParadeSuit*>(this) != nullptr;
}

namespace {
// The piles' room under the grid's three rows.
PileRoom royalParadePileRoom(double H, const BoardUnits& b) {
    // The piles get what 3.5 card heights leave of the table, and their foot lies one gap above
    // the board's foot.
    const double G = H - 3.5 * b.h;
    const double top = std::floor(BoardHeight() - (b.g + G));
    return {top, top + G};
}
}  // namespace

std::optional<PileFit> RoyalParade::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{12, 0, {[H](const BoardUnits& b) { return royalParadePileRoom(H, b); }}};
}

void RoyalParade::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    // Half the width of the spare columns goes to the left of the grid and the piles, which
    // centres them: with e = 1.5 and P = 60 the shift is 45.
    const double shift = std::floor(e * P / 2);
    foundations_.clear();
    stacks_.clear();

    double stockY = std::floor(l.BH - (l.g + 2 * l.h));
    if (IsBoardPortrait())
        stockY -= l.h;
    // The stock joins the table last, after the deal.
    deck_ = makeStock(PlayingCard::cardClass(), 2, {mirrored(std::floor(l.w / 2 + 2 * l.g)), stockY});

    double firstRowY = std::floor(l.BH - (l.H - l.h / 2 - 2 * l.g));
    aces_ = makeDeckAt({mirrored(l.W - (l.w + 2 * l.g)), firstRowY}, HolderTagWaste);
    setHolderImage(aces_, "felt_a.png");

    const double rowY[3] = {firstRowY, std::floor(l.BH - (l.H - 1.5 * l.h - 3 * l.g)),
                            std::floor(l.BH - (l.H - 2.5 * l.h - 4 * l.g))};
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 8; ++i) {
            auto position =
                makeDeckAt({shift + 2.5 * l.w + 0.5 * l.g + i * P, rowY[row]}, HolderTagFoundation);
            // The tags 102, 103 and 104 stand for base ranks 2, 3 and 4; canBitMoveFromTo
            // subtracts the 100 again.
            position->setGameTag(102 + row);
            setHolderImage(position, RankFeltImages[2 + row]);
            foundations_.push_back(position);
        }
    }

    // Base cards: the first 2, then the first 3 after it, then the first 4 after that; the
    // cards passed over wait on the ace pile and go back on the stock, the last one on top.
    int wanted = 2;
    // Looks for one rank at a time, so a 3 met before the first 2 is passed over like other cards.
    // The finds go to indices 0, 8 and 16, the first position of each row.
    for (int draws = 0; draws < 104 && wanted < 5; ++draws) {
        auto card = deck_->removeTopCard();
        if (!card)
            break;
        if (RankOfSerial(card->serialNumber()) == wanted) {
            card->setFaceUp(true);
            foundations_[static_cast<size_t>((wanted - 2) * 8)]->addCard(card);
            ++wanted;
        } else {
            aces_->addCard(card);
        }
    }
    deck_->addCards(aces_->removeAllCards());

    // The other 21 positions get whatever comes, often a card that does not belong there. Such a
    // position takes nothing until that card has been played elsewhere.
    for (size_t i = 1; i < 8; ++i) {
        for (size_t row = 0; row < 3; ++row) {
            if (auto card = deck_->removeTopCard()) {
                card->setFaceUp(true);
                foundations_[row * 8 + i]->addCard(card);
            }
        }
    }

    const PileRoom room = royalParadePileRoom(l.H, l);
    const double G = room.length();
    // Leaves room for ten steps and one whole card, with a step of at most 0.4 of a card height.
    double step = std::min(std::floor((G - l.h) / 10), 0.4 * l.h);
    for (int m = 0; m < 8; ++m) {
        auto pile = makePile({shift + 2 * l.w + std::floor(l.g / 2) + m * P, room.top, l.w, G}, step,
                             HolderTagReserve, false);
        sizeCardsBy(pile);
        stacks_.push_back(pile);
        if (auto card = deck_->removeTopCard()) {
            pile->addBit(card);
            card->setFaceUp(true);
        }
    }
    // With 24 cards on the positions and eight on the piles, 72 stay in the stock, enough for nine
    // deals of eight.
    table_->addSublayer(deck_);
    setStockFelt(deck_, 0);
}

bool RoyalParade::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return !cardMoveAnimating() && bit && !isRun(bit);
}

bool RoyalParade::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                   const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_)
        return false;
    auto c = movingCard(bit);
    if (!c)
        return false;
    if (dst == aces_)
        return c->rank() == 1;
    // Reserve piles are turned down here, so they gain cards from the stock and not from moves.
    // The test also has to come before the cast to Deck.
    if (dst->gameTag() <= 99 || !isOneOf(foundations_, dst))
        return false;
    int base = static_cast<int>(dst->gameTag() - 100);
    auto deck = std::static_pointer_cast<Deck>(dst);
    const auto& cards = deck->cards();
    if (cards.empty())
        return c->rank() == base;
    if (isSuited() && SuitOfSerial(cards.back()->serialNumber()) != c->suit())
        return false;
    // The whole position must be in order from its base, not just its top card. In the first row
    // 2, 5 is followed by 2 + 3 * 2 = 8. After four cards the next rank would be 14 or more, so a
    // full position accepts nothing.
    for (size_t i = 0; i < cards.size(); ++i)
        if (RankOfSerial(cards[i]->serialNumber()) != base + 3 * static_cast<int>(i))
            return false;
    return c->rank() == base + 3 * static_cast<int>(cards.size());
}

bool RoyalParade::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
        // One card goes to each pile from left to right; if the stock runs out, the remaining
        // piles get none.
        for (auto& pile : stacks_) {
            auto top = deck_->removeTopCard();
            if (!top)
                break;
            pile->addBit(top);
            top->setFaceUpPretty(true);
        }
        deckDeal();
        endTurn();
        return true;
    }
    if (!card->faceUp())
        return false;
    if (card->rank() == 1) {
        // An ace already on the ace pile has nowhere to go: no flight, no empty turn.
        if (src == aces_)
            return false;
        // The callback holds the game weakly, so a flight still under way does not keep a closed
        // game alive.
        std::weak_ptr<Game> weakSelf = weak_from_this();
        auto acePile = aces_;
        animateAndPlace(card, src, acePile, [weakSelf, card, acePile](bool finished) {
            auto self = weakSelf.lock();
            // Thrown aces end the turn without a move sound or score, once the ace has landed;
            // a cancelled flight (cleaned table, new deal) is no move.
            if (self && finished && !acePile->cards().empty() && acePile->cards().back() == card)
                self->endTurn();
        });
        return true;
    }
    // Positions are tried row by row and the first fit wins. The card's own position is skipped,
    // so it cannot be played onto itself.
    for (auto& position : foundations_) {
        if (position != src && canBitMoveFromTo(card, src, position)) {
            playCard(card, src, position);
            return true;
        }
    }
    return false;
}

void RoyalParade::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    // Moving a card from one position to another earns 250 points. The ace pile carries the waste
    // tag, so it does not count as either end.
    if (src && dst && src->tag() == HolderTagFoundation && dst->tag() == HolderTagFoundation)
        setScore(score() + 250);
    CardGame::bitMovedFromTo(bit, src, dst);
}

// Counting is enough: eight aces and 24 positions of four make 104. A position blocked by a wrong
// card stays at one card, so the total cannot be reached with it.
std::shared_ptr<Player> RoyalParade::checkForWinner() {
    int home = cardCount(aces_);
    for (auto& position : foundations_)
        home += cardCount(position);
    return home == 104 ? currentPlayer() : nullptr;
}

void registerRoyalParadeFamily() {
    addSolitaireGame<RoyalParade>(7, "RoyalParade", "Royal Parade");
    addSolitaireGame<RoyalParadeSuit>(40, "RoyalParadeSuit", "Royal Parade Suited");
}
