/*
 * Plays a patience on a grid of four rows of thirteen places: the aces are taken out, and a card
 * moves into a gap when it continues the suit of the card on the gap's left. A place's game tag is
 * its index in gaps_, so the move test, the run count and the redeal find places by arithmetic on
 * that index. Stock and menu requests both end in redeal(), which keeps each row's leading run.
 * The count in redeals_ limits redeals and also sets the bonus for a finished grid.
 */
#include "rules/Gaps.h"

#include <cmath>

#include "rules/CardSlots.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void Gaps::setUpBoard() {
    auto l = beginLayout(13, 0);
    const double a = l.a;
    // On its side the stock stands at the foot of the board, under the grid's first column, and
    // hides when it meets the bottom row. Upright the board's foot lies under the menu bar, so
    // the stock takes the place of a fifth row beneath the grid.
    const double rowTop = std::floor(l.BH - l.H + l.h / 2 + (a - l.w));
    const double rowPitch = l.h + (a - l.w);
    double y = l.W < l.H ? rowTop + 4 * rowPitch : std::floor(l.BH - l.h);
    deck_ = makeStock(PlayingCard::cardClass(), 1, {std::floor((a - l.w) + l.w / 2), y});
    deck_->flip();
    setHolderImage(deck_, "felt_2.png");
    stockFelt_ = "felt_2.png";
    deck_->setBackgroundColor(SharedQuarterBlackColor());
    table_->addSublayer(deck_);

    untracked_ = Deck::make();
    untracked_->setTag(HolderTagUntracked);

    // One card goes to each place, so the deal empties the stock. Index 28, for example, is row 2,
    // column 2, both counted from 0.
    for (int i = 0; i < 52; ++i) {
        int r = i / 13, c = i % 13;
        auto place = makeDeckAt({std::floor(a / 2) + c * a, rowTop + r * rowPitch}, HolderTagTableau);
        if (c == 0)
            setHolderImage(place, "felt_2.png");
        if (auto card = deck_->removeTopCard()) {
            card->setFaceUp(true);
            place->addCard(card);
        }
        place->setGameTag(i);
        gaps_[static_cast<size_t>(i)] = place;
    }
    // Removing the aces makes the four gaps and leaves 48 cards, twelve for each row.
    for (auto& place : gaps_) {
        auto top = topPlayingCard(place);
        if (top && top->rank() == 1) {
            place->removeTopCard();
            top->destroy();
        }
    }
    if (RectsOverlap(PositionRect(*deck_), PositionRect(*gaps_[39])))
        hideStockByLayout();
    redeals_ = 2;
}

// The card itself is not tested here; whether it fits depends on the gap, which canBitMoveFromTo
// judges.
bool Gaps::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>&) {
    return !cardMoveAnimating();
}

bool Gaps::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_)
        return false;
    auto deck = deckOf(dst);
    auto card = playingCard(bit);
    if (!deck || !card || cardCount(deck) != 0 || deck->gameTag() < 0 || deck->gameTag() > 51)
        return false;
    int i = static_cast<int>(deck->gameTag());
    // The first column must be settled before looking left: for index 13, i - 1 would be the last
    // place of the row above.
    if (i % 13 == 0)
        return card->rank() == 2;
    auto left = topPlayingCard(gaps_[static_cast<size_t>(i - 1)]);
    // A gap behind another gap or behind a king takes nothing. Behind the 7 of hearts it takes
    // just the 8 of hearts.
    if (!left || left->rank() == 13)
        return false;
    return card->suit() == left->suit() && card->rank() == left->rank() + 1;
}

// The card must already lie in dst, because allRowsComplete reads the grid. Finishing with two
// redeals left adds 20000; the max keeps a count of -1 from costing points.
void Gaps::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) {
    if (src && dst && src->tag() == HolderTagTableau && dst->tag() == HolderTagTableau)
        setScore(score() + 250);
    // The bonus for completing the grid is part of the move, so it is in the score before the
    // turn ends and records it.
    if (allRowsComplete())
        setScore(score() + std::max(0, redeals_) * 10000);
    SolitaireGame::bitMovedFromTo(bit, src, dst);
}

bool Gaps::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = deckOf(card->holder());
    if (!src || src == deck_)
        return false;
    // Places are tried in index order and the first that accepts the card wins.
    for (auto& place : gaps_) {
        if (!canBitMoveFromTo(card, src, place))
            continue;
        if (src->removeTopCard() != card)
            return false;
        place->addCard(card);
        bitMovedFromTo(card, src, place);
        return true;
    }
    return false;
}

// Counts the cards from the row's left end that run 2, 3, 4 and so on in one suit. Hearts 2, 3, 4
// and then a 6 give 3; a row not starting with a 2 gives 0, and 12 is a full run.
int Gaps::runLength(int row) const {
    int length = 0;
    std::shared_ptr<PlayingCard> first;
    for (int c = 0; c < 12; ++c) {
        auto card = topPlayingCard(gaps_[static_cast<size_t>(row * 13 + c)]);
        if (!card || card->rank() != c + 2)
            break;
        if (!first)
            first = card;
        else if (card->suit() != first->suit())
            break;
        ++length;
    }
    return length;
}

bool Gaps::allRowsComplete() const {
    for (int r = 0; r < 4; ++r)
        if (runLength(r) != 12)
            return false;
    return true;
}

std::shared_ptr<Player> Gaps::checkForWinner() {
    return allRowsComplete() ? currentPlayer() : nullptr;
}

bool Gaps::canStillRedeal() {
    if (checkForWinner())
        return false;
    // A count of -1 never runs out, since redeal() lowers positive counts only.
    return redeals_ > 0 || redeals_ == -1;
}

bool Gaps::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool Gaps::redeal() {
    deckDeal();
    if (redeals_ == 0)
        return false;
    // The refusal above returns before this call, so each suspension is matched by the resume at
    // the end.
    SuspendImplicitAnimations();
    if (redeals_ > 0)
        --redeals_;
    setStockFelt(deck_, redeals_);
    int runs[4];
    for (int r = 0; r < 4; ++r) {
        runs[r] = runLength(r);
        for (int c = runs[r]; c < 13; ++c) {
            auto& place = gaps_[static_cast<size_t>(r * 13 + c)];
            if (auto card = place->removeTopCard())
                deck_->addCard(card);
        }
    }
    deck_->flip();
    // Without this shuffle the new deal follows from the order in which the cards were gathered.
    if (dynamic_cast<Montana*>(this))
        deck_->shuffle();
    deck_->faceUp();
    for (int r = 0; r < 4; ++r) {
        if (runs[r] >= 12)
            continue;
        // The place right after the run stays empty as the row's new gap. A run of 3 keeps columns
        // 0 to 2, leaves column 3 open and fills columns 4 to 12. Each row takes twelve cards less
        // its run, which together uses up exactly the gathered cards.
        for (int c = runs[r] + 1; c < 13; ++c)
            if (auto card = deck_->removeTopCard())
                gaps_[static_cast<size_t>(r * 13 + c)]->addCard(card);
    }
    endTurn();
    ResumeImplicitAnimations();
    return true;
}

bool Gaps::fromMenuClick(const std::shared_ptr<MenuBit>& menuBit) {
    if (!menuBit || menuBit->tag() != kRedealMenuTag)
        return false;
    // The answer says whether a redeal happened, so it is decided before the redeal runs
    // (afterwards the count is already lowered and could read 0 after the last redeal).
    bool willRedeal = redeals_ != 0 && !cardMoveAnimating();
    if (!willRedeal)
        return false;
    return actionForEmptyHolder(deck_);
}

// The felt shows the redeals left, so it is set again from the count that holds after the undo.
void Gaps::undoActionFinished() {
    setStockFelt(deck_, redeals_);
}

void registerGapsFamily() {
    addSolitaireGame<Gaps>(19, "Gaps", "Gaps");
    addSolitaireGame<Montana>(20, "Montana", "Montana");
}
