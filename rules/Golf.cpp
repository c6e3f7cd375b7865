/*
 * Deals and runs the games in which a card goes to one discard pile when its rank is next to the
 * top card's. Golf holds the shared rules and the seven-column layout; the slot games replace the
 * layout and let a card go only when the slots named by coveringSlots are empty. A tap enters
 * through clickedBit, which turns the stock or checks both move tests before playing the card. The
 * streak in multiply_ grows with each move and returns to 1 on a deal, a stock turn or an undo.
 * Each layout must make deck_ and sink_ before it deals from them.
 */
#include "rules/Golf.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/Pyramid.h"
#include "rules/SolitaireRules.h"

// ---- Golf and Golf Around Corner -------------------------------------------------------------

void Golf::setUpBoard() {
    const bool phone = !platform::DeviceProfile::current().isTablet();
    const double H = table_ ? table_->bounds().height() : 0, BH = BoardHeight();
    // The stock row's centre, the columns' room u and top y1, their step v, and the step a column
    // shows, for cards of the units b.
    struct Plan {
        double y0 = 0, u = 0, y1 = 0, v = 0, shown = 0;
    };
    auto plan = [&](const BoardUnits& b) {
        Plan p;
        p.y0 = std::floor(BH - b.h);
        if (phone) {
            float y = static_cast<float>(p.y0);
            p.y0 = IsBoardPortrait() ? std::floor(y - static_cast<float>(b.h))
                                     : std::floor(y - 0.05f * static_cast<float>(b.h));
        }
        p.y0 = clearOfBar(p.y0, b.h);
        p.u = H - 1.5 * b.h - (b.a - b.w);
        // Six steps and one card must fit in u, and a step may not pass 0.4 of a card height. With
        // u = 700 and b.h = 100 the first bound gives 100 and the second 40, so v is 40.
        p.v = std::min(std::floor((p.u - b.h) / 6), 0.4 * b.h);
        p.y1 = std::floor(BH - (1.5 * b.h + p.u));
        p.shown = p.v;
        // A phone fans a column twice as wide as asked unless that passes a third of a card
        // (Stack); on a board on its side five cards so fanned would reach the stock row, so the
        // step narrows until they end half a gap above it.
        if (phone) {
            const double cardH = Card::evenSide(b.h);
            const double room = (p.y0 - b.h / 2 - b.g / 2) - p.y1 - cardH;
            // Five cards have four steps, which doubled make 8 * v. With cardH = 100, v = 16 and
            // room = 120, the doubling applies (32 is below 33.3) but 128 is too long, so v drops
            // to 15 and shows as 30. The lower bound of 1 keeps the step positive when no room is
            // left.
            if (2 * p.v <= 0.333 * cardH && 8 * p.v > room)
                p.v = std::max(1.0, std::floor(room / 8));
            p.shown = 2 * p.v > 0.333 * cardH ? p.v : 2 * p.v;
        }
        return p;
    };
    // Where that step would cover the ranks of the column's cards (a phone on its side), the
    // cards narrow by spare columns until it shows them, the columns centred between them.
    const double columns = 7;
    // The test uses the shown step rather than v, because a phone may double v and the ranks could
    // then be readable without narrowing the cards.
    const double e =
        table_
            ? allowanceThatFits(table_->bounds().width(), columns, 0,
                                [&](const BoardUnits& b, double) { return plan(b).shown >= cornerStep(b.h); })
            : 0;
    auto l = beginLayout(columns + e, e);
    const double a = l.a;
    // The trials above ran on candidate units, so the plan is worked out again for the units the
    // layout settled on.
    const Plan p = plan(l);
    const double y0 = p.y0, u = p.u, v = p.v, y1 = p.y1;
    const double shift = std::floor(e * a / 2);
    deck_ = makeStock(PlayingCard::cardClass(), 1, {std::floor(l.W / 2) - l.w / 2, y0});
    table_->addSublayer(deck_);
    setHolderImage(deck_, "felt_0.png");
    sink_ = makeDeckAt({std::floor(l.W / 2) - l.w / 2 + a, y0}, HolderTagWaste);
    // A column's room ends half a gap above the stock row: on a phone the stock stands higher
    // than the columns' design room reaches, and the frame of a column (which draws nothing)
    // would lie over the stock and take its taps.
    const double columnHeight = std::min(u, std::floor(y0 - l.h / 2 - l.g / 2) - y1);
    columns_.clear();
    for (int i = 0; i < 7; ++i) {
        auto column = makePile({shift + std::floor((a - l.w) / 2) + i * a, y1, l.w, columnHeight}, v,
                               HolderTagTableau, false);
        // Seven columns of five take 35 of the 52 cards. The first discard takes one more, which
        // leaves 16 in the stock.
        for (int k = 0; k < 5; ++k) {
            if (auto card = deck_->removeTopCard()) {
                card->setFaceUp(true);
                column->addBit(card);
            }
        }
        columns_.push_back(column);
    }
    dealFirstDiscard();
}

// Needs table_ to be set and must run before a slot layout deals, since the slots draw their cards
// from deck_. Tag 99 lies beyond the slot numbers 0 to 27, so bitMovedFromTo can tell these two
// holders from slots and does not hide them when they empty.
void Golf::makeStockAndPile(double stockX, double pileX, double y) {
    deck_ = makeStock(PlayingCard::cardClass(), 1, {stockX, y});
    deck_->setGameTag(99);
    table_->addSublayer(deck_);
    setHolderImage(deck_, "felt_0.png");
    sink_ = makeDeckAt({pileX, y}, HolderTagWaste);
    sink_->setGameTag(99);
}

// Play depends on this card: canBitMoveFromTo refuses every move while the discard pile is empty.
// It must come after the layout has dealt its cards, or the discard would be taken from those
// meant for the table.
void Golf::dealFirstDiscard() {
    if (auto card = deck_->removeTopCard()) {
        card->setFaceUp(true);
        sink_->addCard(card);
    }
    multiply_ = 1;
}

bool Golf::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit) && runCards(bit).size() > 1)
        return false;
    // A card on the discard pile stays there; a null source is not refused here but in
    // canBitMoveFromTo.
    return !(src && src == sink_);
}

// The discard pile is the only target, and it takes single cards only. The king and ace pair is
// settled first, because its ranks differ by 12 and would fail the test for neighbours at the end.
bool Golf::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || !src)
        return false;
    if (src == deck_ || dst == deck_ || dst != sink_ || isRun(bit))
        return false;
    auto card = playingCard(bit);
    auto top = topPlayingCard(sink_);
    if (!card || !top)
        return false;
    int t = top->rank(), m = card->rank();
    if ((t == 13 && m == 1) || (t == 1 && m == 13))
        return allowTurnAroundCorner();
    // Without turning the corner a king ends the sequence: not even a queen goes on it, though a
    // king may still be played on a queen.
    if (t == 13 && !allowTurnAroundCorner())
        return false;
    return t - m == 1 || t - m == -1;
}

void Golf::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                          const std::shared_ptr<BitHolder>& dst) {
    SolitaireGame::bitMovedFromTo(bit, src, dst);
    // Raised after the base class has handled the move, so during that call multiplier() still
    // gives the streak without this card. The first card after a stock turn is handled at 1, the
    // next at 2.
    ++multiply_;
}

// Returns true for a tap on a table card even when the card cannot be played; false means that
// moves are animating, that there is no card or source, or that the discard pile was tapped.
bool Golf::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = sourceOf(card);
    if (src && src == deck_) {
        for (int i = 0; i < turnOverCardCount(); ++i) {
            // An empty stock yields no card, so the streak is reset only when a card is really
            // turned.
            if (auto top = deck_->removeTopCard()) {
                sink_->addCard(top);
                top->setFaceUpPretty(true);
                multiply_ = 1;
            }
        }
        deckDeal();
        endTurn();
        return true;
    }
    if (!src || src == sink_)
        return false;
    if (canBitMoveFrom(card, src) && canBitMoveFromTo(card, src, sink_))
        playCard(card, src, sink_);
    return true;
}

// Counts the cards that have left the table instead of looking at columns or slots, so the same
// test serves every layout. The stock need not be used up: 45 discards and 7 stock cards win.
std::shared_ptr<Player> Golf::checkForWinner() {
    return cardCount(sink_) + cardCount(deck_) == 52 ? currentPlayer() : nullptr;
}

// The streak is not restored to its earlier value; after an undo it starts again at 1.
void Golf::undoActionFinished() {
    multiply_ = 1;
}

// ---- Slot layouts ----------------------------------------------------------------------------

bool GolfSlotGame::canBitMoveFrom(const std::shared_ptr<Bit>&, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating())
        return false;
    auto deck = deckOf(src);
    if (!deck || deck->gameTag() < 0)
        return false;
    if (deck == sink_)
        return false;
    // A slot's tag is its index in pyramid_, which is also the number coveringSlots works with. A
    // negative left means that nothing covers the slot.
    auto [left, right] = coveringSlots(static_cast<int>(deck->gameTag()));
    if (left < 0)
        return true;
    return cardCount(pyramid_[static_cast<size_t>(left)]) == 0 &&
           cardCount(pyramid_[static_cast<size_t>(right)]) == 0;
}

void GolfSlotGame::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst) {
    // Relies on the card having already left src when this is called. The tag test leaves out the
    // stock and discard pile.
    if (src && src->gameTag() >= 0 && src->gameTag() != 99 && cardCount(src) == 0)
        src->setHidden(true);
    Golf::bitMovedFromTo(bit, src, dst);
}

void GolfSlotGame::undoActionFinished() {
    // An undo can refill a hidden slot or empty a shown one, so every slot's visibility is derived
    // afresh from its card count.
    for (auto& slot : pyramid_)
        slot->setHidden(cardCount(slot) == 0);
}

void TriPeaks::setUpBoard() {
    auto l = beginLayout(10, 0);
    const double a = l.a;
    double y0 = std::floor(l.BH - 1.1 * l.h);
    if (IsBoardPortrait())
        y0 -= l.h;
    y0 = clearOfBar(y0, l.h);
    makeStockAndPile(std::floor(l.W / 2) - l.w / 2, std::floor(l.W / 2) - l.w / 2 + a, y0);
    pyramid_.clear();
    // Running position numbers skipped in the first two rows (the gaps between the peaks).
    constexpr unsigned kSkipped = 0x1236;
    int position = 0;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k <= r + 6; ++k, ++position) {
            // Bits 1, 2, 4, 5, 9 and 12 are set, so the first row keeps positions 0, 3 and 6 and
            // the second keeps six of its eight. With the full rows of 9 and 10 that makes 28
            // slots. The test against 32 is needed because positions run to 33 and a shift that
            // wide is undefined.
            if (position < 32 && (kSkipped >> position) & 1u)
                continue;
            double x = std::floor(l.W / 2 - a * (r + 6) / 2) + k * a;
            double y = std::floor(l.BH - l.H + 0.4 * l.h * (r + 2));
            auto slot = makeDeckAt({x, y}, HolderTagTableau);
            slot->setBackgroundColor(std::nullopt);
            // Skipped positions get no number, so tags stay equal to indexes in pyramid_. The
            // table in coveringSlots depends on this order.
            slot->setGameTag(static_cast<std::int64_t>(pyramid_.size()));
            if (auto card = deck_->removeTopCard()) {
                card->setFaceUp(true);
                slot->addCard(card);
            }
            pyramid_.push_back(slot);
        }
    }
    dealFirstDiscard();
}

std::pair<int, int> TriPeaks::coveringSlots(int slot) const {
    // Indexed by slot number: the peaks are 0 to 2, the second row 3 to 8 and the third 9 to 17.
    // Slot 3, for example, is covered by 9 and 10. Slots 18 to 27 form the bottom row and have no
    // entry.
    static const int kCover[18][2] = {{3, 4},   {5, 6},   {7, 8},   {9, 10},  {10, 11}, {12, 13},
                                      {13, 14}, {15, 16}, {16, 17}, {18, 19}, {19, 20}, {20, 21},
                                      {21, 22}, {22, 23}, {23, 24}, {24, 25}, {25, 26}, {26, 27}};
    if (slot < 0 || slot > 17)
        return {-1, -1};
    return {kCover[slot][0], kCover[slot][1]};
}

void PyramidGolf::setUpBoard() {
    // Like Pyramid's: the columns narrow until the bottom row ends above the menu bar.
    const double columns = 8;
    double e = table_
                   ? PyramidAllowance(table_->bounds().width(), table_->bounds().height(), columns, iOS(), 7)
                   : iOS();
    auto l = beginLayout(columns + e, e);
    const double a = l.a;
    double y0 = std::floor(l.BH - l.H + l.h / 2 + (a - l.w));
    double x0 = l.w / 2 + std::floor((a - l.w) / 2);
    makeStockAndPile(mirrored(x0), mirrored(x0 + a), y0);
    redeals_ = 0;
    pyramid_.clear();
    for (int r = 0; r < 7; ++r) {
        for (int k = 0; k <= r; ++k) {
            // Each row starts half a column step further left than the one above, so a card lies
            // between the two that cover it.
            double x = std::floor(l.W / 2 - a * r / 2) + k * a;
            double y = std::floor(l.BH - l.H + l.h / 2 + (a - l.w) + 0.45 * l.h * r);
            auto slot = makeDeckAt({x, y}, HolderTagTableau);
            slot->setBackgroundColor(std::nullopt);
            slot->setGameTag(static_cast<std::int64_t>(pyramid_.size()));
            if (auto card = deck_->removeTopCard()) {
                card->setFaceUp(true);
                slot->addCard(card);
            }
            pyramid_.push_back(slot);
        }
    }
    dealFirstDiscard();
}

std::pair<int, int> PyramidGolf::coveringSlots(int slot) const {
    if (slot < 0 || slot > 20)
        return {-1, -1};
    // Finds the slot's row by stepping over rows of 1, 2, 3 and more slots. For slot 4 it stops at
    // row 2, which begins at 3, and returns 7 and 8. Slots 21 to 27 are the uncovered bottom row.
    int row = 0, first = 0;
    while (first + row + 1 <= slot) {
        first += row + 1;
        ++row;
    }
    return {slot + row + 1, slot + row + 2};
}

void PyramidGolf::undoActionFinished() {
    setStockFelt(deck_, redeals_);
    GolfSlotGame::undoActionFinished();
}

void registerGolfFamily() {
    addSolitaireGame<TriPeaks>(16, "TriPeaks", "Tri Peaks Solitaire");
    addSolitaireGame<Golf>(17, "Golf", "Golf");
    addSolitaireGame<GolfAround>(18, "GolfAround", "Golf Around Corner");
    addSolitaireGame<PyramidGolf>(39, "PyramidGolf", "Pyramid Golf");
}
