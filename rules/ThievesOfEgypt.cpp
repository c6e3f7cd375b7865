/*
 * Lays out and plays Thieves Of Egypt and its four relatives, Forty Thieves, Rank And File, Number
 * Ten and Thirty Thieves. One class serves them all: fortyThievesVariation(), isThirtyThieves(),
 * isRankAndFile(), isNumberTen() and buildsInSuit() select the deal and the building rule. Here
 * foundations_ holds the ten columns, aces_ the foundations and sink_ the waste. A tap on the
 * stock turns one card onto the waste, and once the stock is empty a tap on its holder brings the
 * waste back if redeals_ allows. fitsColumn() is the building rule for both drags and taps.
 */
#include "rules/ThievesOfEgypt.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

namespace {
// The board's columns, with or without fitting.
constexpr double kThievesColumns = 10;
}  // namespace

// Uses the same room function as setUpBoard(), so the card size is fitted to the columns as they
// are laid out.
std::optional<PileFit> ThievesOfEgypt::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{kThievesColumns, 0, {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

void ThievesOfEgypt::setUpBoard() {
    bool thirty = isThirtyThieves();
    bool variation = fortyThievesVariation();
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    const double shift = std::floor(e * P / 2);
    // Gives the centre of column k. The stock, waste and foundations use it too, which keeps the
    // top row in line with the columns.
    auto columnX = [&](int k) { return shift + l.w / 2 + std::floor(l.g / 2) + k * P; };
    double topY = std::floor(l.BH - (l.H - l.h / 2 - l.g));

    deck_ = makeStock(PlayingCard::cardClass(), thirty ? 1 : 2, {mirrored(columnX(0)), topY});
    table_->addSublayer(deck_);
    sink_ = makeDeckAt({mirrored(columnX(1)), topY}, HolderTagWaste);
    aces_.clear();
    numAces_ = thirty ? 4 : 8;
    for (int i = 0; i < numAces_; ++i) {
        // Eight foundations stand over columns 2 to 9, four over columns 3 to 6; stock and waste
        // have 0 and 1.
        auto ace = makeDeckAt({mirrored(columnX((thirty ? 3 : 2) + i)), topY}, HolderTagFoundation);
        ace->setPreferenceTag(i);
        setHolderImage(ace, "felt_a.png");
        aces_.push_back(ace);
    }

    const PileRoom room = roomBelowTopRow(l.H, l);
    const double S = room.length(), frameTop = room.top;
    // Sixteen steps plus a whole card let seventeen cards fit. With S 500 and l.h 100 the step is
    // min(25, 40) = 25.
    double step = std::min(std::floor((S - l.h) / 16), 0.4 * l.h);
    // These add up to 55, leaving 49 of the two decks' 104 cards in the stock.
    static const int kEgyptCounts[10] = {1, 3, 5, 7, 9, 10, 8, 6, 4, 2};
    foundations_.clear();
    for (int k = 0; k < 10; ++k) {
        // True for the Egypt deal and for Rank And File, false for the other variations.
        bool drags = !(variation && !isRankAndFile());
        auto column =
            makePile({shift + std::floor(l.g / 2) + k * P, frameTop, l.w, S}, step, HolderTagTableau, drags);
        sizeCardsBy(column);
        addEmptyMarker(variation ? "felt_02.png" : "felt_k.png",
                       {columnX(k), std::floor(l.h / 2 + frameTop)});
        // The variations deal equal columns: ten of four make 40 cards and leave 64, ten of three
        // make 30 and leave 22 of a single deck.
        int count = variation ? (thirty ? 3 : 4) : kEgyptCounts[k];
        for (int n = 0; n < count; ++n) {
            auto card = deck_->removeTopCard();
            if (!card)
                break;
            column->addBit(card);
            bool up = true;
            // n counts from the bottom of the column. The Egypt deal shows just the last card,
            // Number Ten the upper two of four and Rank And File the last of four; the remaining
            // variations show every card.
            if (!variation)
                up = n == count - 1;
            else if (isNumberTen())
                up = n >= 2;
            else if (isRankAndFile())
                up = n >= 3;
            card->setFaceUp(up);
        }
        foundations_.push_back(column);
    }
    // The Egypt deal may go through the waste once more, the variations not at all.
    redeals_ = variation ? 0 : 1;
    setStockFelt(deck_, redeals_);
}

bool ThievesOfEgypt::fitsColumn(const PlayingCard& card, const PlayingCard& top) const {
    // Columns build down by one: on a black 8 goes a red 7, or where suits must match, the 7 of
    // that same suit.
    if (card.rank() != top.rank() - 1)
        return false;
    return buildsInSuit() ? card.suit() == top.suit() : card.color() != top.color();
}

bool ThievesOfEgypt::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    // In the suit-building games cards move singly, so a run of two or more is refused. The other
    // games move any run that starts face up.
    if (buildsInSuit())
        return cards.size() <= 1;
    return !cards.empty() && cards.front()->faceUp();
}

bool ThievesOfEgypt::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    // Columns are stacks, while stock, waste and foundations are decks. Stock and waste were
    // refused above, so a deck reaching this point is treated as a foundation.
    if (!deckOf(dst)) {
        auto top = topPlayingCard(dst);
        // Any card may start an empty column in the variations, only a king in the Egypt deal.
        if (!top)
            return fortyThievesVariation() || card->rank() == 13;
        return fitsColumn(*card, *top);
    }
    // Foundations take one card at a time, though a run holding a single card may still go on.
    if (isRun(bit) && runCards(bit).size() > 1)
        return false;
    // A card with cards on it moves with them, as a run: never onto a foundation.
    if (hasCardsOn(bit, src))
        return false;
    auto top = topPlayingCard(dst);
    if (!top)
        return card->rank() == 1;
    return card->suit() == top->suit() && card->rank() == top->rank() + 1;
}

void ThievesOfEgypt::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    SolitaireGame::bitMovedFromTo(bit, src, dst);
}

bool ThievesOfEgypt::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    auto src = sourceOf(bit);
    if (!src)
        return false;
    if (isRun(bit)) {
        // Takes the first legal column in list order and does not compare it with later ones.
        for (auto& column : foundations_) {
            if (column == src || !canBitMoveFromTo(bit, src, column))
                continue;
            playRun(bit, src, column);
            return true;
        }
        return false;
    }
    auto card = playingCard(bit);
    if (!card)
        return false;
    // Comes before the face-up test, which would otherwise stop a face-down stock card from being
    // dealt.
    if (src == deck_) {
        if (auto top = deck_->removeTopCard()) {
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
    for (int i = 0; i < numAces_; ++i) {
        auto& ace = aces_[static_cast<size_t>(i)];
        if (ace == src)
            continue;
        auto top = topPlayingCard(ace);
        bool fits =
            top ? (top->suit() == card->suit() && top->rank() == card->rank() - 1) : card->rank() == 1;
        // Of several fitting foundations the one with the highest tag wins. An ace with all eight
        // empty goes to tag 7, as setUpBoard() numbers them from 0.
        if (fits && (!target || ace->preferenceTag() > target->preferenceTag()))
            target = ace;
    }
    // Columns are tried only when no foundation fits, and the first match ends the search.
    if (!target) {
        for (auto& column : foundations_) {
            if (column == src)
                continue;
            auto top = topPlayingCard(column);
            if (!top) {
                // A tap never fills an empty column in the suit-building members, and only
                // with a king in the others.
                if (!buildsInSuit() && card->rank() == 13) {
                    target = column;
                    break;
                }
                continue;
            }
            if (fitsColumn(*card, *top)) {
                target = column;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

bool ThievesOfEgypt::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    // The stock must be used up and a pass must remain. A count of 0 refuses; a negative count
    // would pass here and not be lowered below.
    if (cardMoveAnimating() || !holder || holder != deck_ || cardCount(deck_) != 0 || redeals_ == 0)
        return false;
    deck_->addCardsNoPeeking(sink_->removeAllCards());
    deck_->flip();
    if (redeals_ > 0)
        --redeals_;
    // Follows the decrement, so the felt is set from the passes left after this one.
    setStockFelt(deck_, redeals_);
    endTurn();
    deckDeal();
    return true;
}

std::shared_ptr<Player> ThievesOfEgypt::checkForWinner() {
    // Each foundation needs thirteen cards: 52 for four, 104 for eight.
    for (int i = 0; i < numAces_; ++i)
        if (cardCount(aces_[static_cast<size_t>(i)]) < 13)
            return nullptr;
    return currentPlayer();
}

bool ThievesOfEgypt::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    // Needs a pass left as well as cards in stock or waste, so this is false throughout in the
    // variations, where redeals_ starts at 0.
    return redeals_ > 0;
}

void ThievesOfEgypt::undoActionFinished() {
    // redeals_ starts at 0 or 1 and is only ever lowered to 0 in play, so the clamp holds it to
    // that range after an undo. The felt is then set again to match the count.
    redeals_ = std::clamp(redeals_, 0, 1);
    setStockFelt(deck_, redeals_);
}

void registerFortyThievesFamily() {
    addSolitaireGame<ThievesOfEgypt>(4, "ThievesOfEgypt", "Thieves Of Egypt");
    addSolitaireGame<FortyThieves>(5, "FortyThieves", "Forty Thieves");
    addSolitaireGame<RankAndFile>(59, "RankAndFile", "Rank And File");
    addSolitaireGame<NumberTen>(60, "NumberTen", "Number Ten");
    addSolitaireGame<ThirtyThieves>(68, "ThirtyThieves", "Thirty Thieves");
}
