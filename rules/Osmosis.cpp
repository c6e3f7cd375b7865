#include "rules/Osmosis.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

void Osmosis::setUpBoard() {
    auto l = beginLayout(10, 0);
    aces_.clear();
    foundations_.clear();
    const double W = l.W, H = l.H;
    const int n = turnOverCardCount();

    // This game sizes its cards from the row height, not from a column pitch.
    double b = std::floor(H / 5);
    // rowCard, the card height the row height gives, places the rows.
    const double rowCard = RoundHalfAway((IsBoardPortrait() ? 0.6 : 0.9) * b);
    double ch = rowCard;
    double cw = RoundHalfAway(0.666 * ch);
    double m = std::floor(W / 10);
    // On a tall narrow table (an upright phone) that card grows well wider than a column: the
    // waste then runs into the reserves and the rows off the table. The card is kept to one and
    // a quarter columns there, its height following; the rows keep their places.
    if (cw > std::floor(1.25 * m)) {
        cw = std::floor(1.25 * m);
        ch = RoundHalfAway(cw / 0.666);
    }
    layout_.w = cw;
    layout_.h = ch;
    layoutCardSize_ = {cw, ch};
    Card::setCardSize({cw, ch});

    double g = m - cw;
    layout_.a = m;
    layout_.g = g;
    double t = cw / 2 + std::floor(g / 2);
    double y0 = std::floor(l.BH - (H / 2 - 1.5 * rowCard));

    double stockX = n == 1 ? m + t : t;
    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(stockX), y0 - 3 * b});
    table_->addSublayer(deck_);

    double wasteX = mirrored(stockX);
    // Its cards fan a quarter card past its right edge; right-handed, it moves left by three gaps
    // to keep them on the table, and by that quarter card at least where the card is wider than
    // a column (the gap is then small or negative, and three gaps would move it off the table).
    if (righty() && n > 1)
        wasteX -= std::max(3 * g, cw / 4);
    sink_ = makeWaste({wasteX, y0 - 2 * b}, n > 1);

    for (int i = 0; i < 4; ++i) {
        auto reserve = Deck::make();
        reserve->setPosition({mirrored(2 * m + cw / 2 + t), y0 - i * b});
        setHolderImage(reserve, "felt_02.png");
        reserve->setTag(HolderTagTableau);
        reserve->showCount(TableServices::get().badgesOn());
        table_->addSublayer(reserve);
        for (int k = 0; k < 4; ++k)
            if (auto card = deck_->removeTopCard())
                reserve->addCard(card);
        if (!reserve->cards().empty())
            reserve->cards().back()->setFaceUp(true);
        aces_.push_back(reserve);
    }

    double r = (IsBoardPortrait() ? 4 : 5) * cw;
    // A row's cards lie at half its step. Where that step would cover a card's rank (an upright
    // table), the row's thirteen cards spread over its whole width instead.
    double rowStep = std::floor((r - cw) / 8);
    if (rowStep / 2 < cornerStepAcross(cw))
        rowStep = 2 * std::floor((r - cw) / 12);
    for (int i = 0; i < 4; ++i) {
        auto row = Stack::make({cw / 2, ch / 2}, {rowStep, 0});
        double x = std::floor(0.43333 * W);
        if (righty())
            x = W - x - r;
        row->setFrame({x, std::floor(l.BH - H / 2 + 1.5 * rowCard - ch / 2) - i * b, r, ch});
        row->setBackgroundColor(SharedSlotColor());
        row->setDragAsStacks(true);
        row->setShrinkFaceup(true);
        row->setUpsideDown(false);
        row->setTag(HolderTagFoundation);
        table_->addSublayer(row);
        foundations_.push_back(row);
    }

    if (auto base = deck_->removeTopCard()) {
        foundations_[3]->addBit(base);
        base->setFaceUp(true);
        baseRank_ = SuitOfSerial(base->serialNumber());
        firstRank_ = RankOfSerial(base->serialNumber());
    }
    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
    setDeckIsDead(false);
}

bool Osmosis::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit || isRun(bit))
        return false;
    // Cards laid in the rows never move again.
    return !isOneOf(foundations_, src);
}

bool Osmosis::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || isRun(bit))
        return false;
    auto card = playingCard(bit);
    if (!card || !deckOf(src))
        return false;
    int target = -1;
    for (size_t i = 0; i < foundations_.size(); ++i)
        if (foundations_[i] == dst)
            target = static_cast<int>(i);
    if (target < 0)
        return false;
    if (target == 3 && card->suit() == baseRank_)
        return true;
    // The row that decides; the top row has no row above it, so By The Book refuses there.
    int deciding = decidesByRowAbove() ? target + 1 : 3;
    if (deciding > 3 || deciding == target)
        return false;
    bool rankShown = false;
    for (auto& b : foundations_[static_cast<size_t>(deciding)]->bits())
        if (auto c = playingCard(b); c && c->rank() == card->rank())
            rankShown = true;
    if (!rankShown)
        return false;
    auto top = topPlayingCard(dst);
    if (top)
        return top->suit() == card->suit();
    return card->rank() == firstRank_;
}

bool Osmosis::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit || isRun(bit))
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
        turnStockOnto(deck_, sink_, turnOverCardCount());
        return true;
    }
    if (!card->faceUp() || isOneOf(foundations_, src))
        return false;
    for (int i = 3; i >= 0; --i) {
        auto& row = foundations_[static_cast<size_t>(i)];
        if (canBitMoveFromTo(card, src, row)) {
            playCard(card, src, row);
            return true;
        }
    }
    return false;
}

bool Osmosis::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    return redeal();
}

bool Osmosis::redeal() {
    if (!mayTurnWasteOver(deck_))
        return false;
    setDeckIsDead(!wasteStillPlays(sink_, turnOverCardCount(), aces_, foundations_));
    turnWasteOver(deck_, sink_);
    return true;
}

bool Osmosis::canStillRedeal() {
    return stockCanRedeal(deck_, sink_);
}

void Osmosis::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                             const std::shared_ptr<BitHolder>& dst) {
    if (auto stack = stackOf(src))
        turnUpTop(stack);
    else if (auto deck = deckOf(src); deck && !deck->cards().empty())
        deck->cards().back()->setFaceUp(true);
    CardGame::bitMovedFromTo(bit, src, dst);
}

void Osmosis::scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    CardGame::scoreMovedFromTo(bit, src, dst);
    if (!winner() && src && dst)
        setScore(score() + 100);
}

std::shared_ptr<Player> Osmosis::checkForWinner() {
    if (foundations_.size() != 4)
        return nullptr;
    for (auto& row : foundations_)
        if (row->numberOfBits() != 13)
            return nullptr;
    return currentPlayer();
}

void Osmosis::undoActionFinished() {
    if (foundations_.size() != 4)
        return;
    const auto& top = foundations_[3]->bits();
    auto first = top.empty() ? nullptr : playingCard(top.front());
    auto last = top.empty() ? nullptr : playingCard(top.back());
    if (!first || !last) {
        setRestoredBoardInvalid(true);
        return;
    }
    baseRank_ = last->suit();
    firstRank_ = first->rank();
}

void registerOsmosisFamily() {
    addSolitaireGame<Osmosis>(32, "Osmosis", "Osmosis");
    addSolitaireGame<OsmosisByTheBook>(33, "OsmosisByTheBook", "Osmosis By The Book");
}
