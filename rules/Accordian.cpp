/*
 * Deals a shuffled pack into 52 one-card piles whose gameTag equals their index in gaps_, and the
 * move rule measures distance with those tags. After a move, bitMovedFromTo sends the covered
 * cards beneath pile 0, then shifts later piles down to close the hole. Piles past 0 therefore
 * hold one card at most, while pile 0 gathers the rest until the win check finds all 52 there.
 */
#include "rules/Accordian.h"

#include <cmath>

#include "rules/SolitaireRules.h"

void Accordian::setUpBoard() {
    auto l = beginLayout(13, 0);
    const double a = l.a;
    dealer_ = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    dealer_->shuffle();
    dealer_->flip();
    untracked_ = Deck::make();
    untracked_->setTag(HolderTagUntracked);
    for (int i = 0; i < 52; ++i) {
        int r = i / 13, c = i % 13;
        auto pile = makeDeckAt(
            {std::floor(a / 2) + c * a, std::floor(l.BH - l.H + l.h / 2 + (a - l.w)) + r * (l.h + (a - l.w))},
            HolderTagTableau);
        if (c == 0)
            setHolderImage(pile, "felt_02.png");
        if (auto card = dealer_->removeTopCard()) {
            card->setFaceUp(true);
            pile->addCard(card);
        }
        // The tag is the pile's place in the line and must stay equal to its index, since
        // canBitMoveFromTo subtracts tags.
        pile->setGameTag(i);
        gaps_[static_cast<size_t>(i)] = pile;
    }
}

bool Accordian::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    return !cardMoveAnimating();
}

bool Accordian::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !src || !dst || src->tag() != HolderTagTableau ||
        dst->tag() != HolderTagTableau)
        return false;
    // Distance runs along the line and ignores the rows: pile 13, first in the second row, may go
    // onto pile 12 or pile 10.
    auto b = src->gameTag(), c = dst->gameTag();
    if (c >= b || (b - c != 1 && b - c != 3))
        return false;
    auto card = playingCard(bit);
    auto top = topPlayingCard(dst);
    if (!card || !top)
        return false;
    return card->rank() == top->rank() || card->suit() == top->suit();
}

void Accordian::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    if (src && dst && src->tag() == HolderTagTableau && dst->tag() == HolderTagTableau)
        setScore(score() + 250);
    auto target = deckOf(dst);
    if (target) {
        // The moved card already lies on top here, so it is lifted off, the cards under it are
        // taken out, and it goes back alone.
        auto moved = target->removeTopCard();
        auto covered = target->removeAllCards();
        if (moved)
            target->addCard(moved);
        for (auto& card : covered)
            gaps_[0]->addCardAtBottom(card);
    }
    // Close up: every empty pile takes the cards of the pile after it, until the piles with
    // cards form an unbroken line from pile 0.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < 51; ++i) {
            auto& here = gaps_[static_cast<size_t>(i)];
            auto& next = gaps_[static_cast<size_t>(i + 1)];
            // With piles 0 to 9 filled and pile 5 emptied, pile 6 moves to 5, then 7 to 6, until
            // pile 9 is the empty one.
            if (cardCount(here) == 0 && cardCount(next) > 0) {
                here->addCards(next->removeAllCards());
                moved = true;
                break;
            }
        }
    }
    SolitaireGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Accordian::checkForWinner() {
    return cardCount(gaps_[0]) == 52 ? currentPlayer() : nullptr;
}

std::vector<std::shared_ptr<Bit>> Accordian::isThereAMove(int* resultCode) {
    int code = kNoMove;
    auto list = SolitaireGame::isThereAMove(&code);
    // A weak move is reported as no move, yet the list itself is still returned.
    if (code == kWeakMove || list.empty())
        code = kNoMove;
    if (resultCode)
        *resultCode = code;
    return list;
}

void registerAccordianFamily() {
    addSolitaireGame<Accordian>(70, "Accordian", "Accordion");
}
