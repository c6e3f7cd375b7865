/*
 * Deals and plays two games in which every card is on the table from the start, in a sideways row
 * or, for Castle's aces, on a foundation. setUpBoard sizes the cards, places the piles and deals.
 * After that a move is either dragged, judged by canBitMoveFrom and canBitMoveFromTo, or tapped,
 * when clickedBit picks the target itself. Both games share this code and branch on isFortress.
 */
#include "rules/Castle.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

// Asks the runtime type, so Fortress needs no members of its own.
bool Castle::isFortress() const {
    return dynamic_cast<const Fortress*>(this) != nullptr;
}

void Castle::setUpBoard() {
    bool fortress = isFortress();
    const double columns = 10;  // the fortress's own board aside
    double e = iOS();
    if (!fortress && table_) {
        // On its side the menu bar covers the board's foot: the columns narrow, as the allowance
        // narrows them, until the fourth row and the fourth foundation end above the bar.
        const double H = table_->bounds().height(), BH = BoardHeight(), foot = BH - landscapeBarCover();
        // Both ends repeat the placement formulas used further down for the rows and the
        // foundations, moved on by three steps of R. Change one place and the other must follow,
        // or the fit is measured for a different board.
        e = allowanceThatFits(table_->bounds().width(), columns, e, [&](const BoardUnits& b, double) {
            const double R = b.h + 2 * b.g;
            const double rowsEnd = std::floor(BH - (b.h + std::floor(H - b.h - b.g))) + 3 * R + b.h;
            const double acesEnd = std::floor(BH - (H - b.h / 2 - b.g)) + 3 * R + b.h / 2;
            return std::max(rowsEnd, acesEnd) <= foot;
        });
    }
    auto l = beginLayout(fortress ? 12 : e + columns, e);
    double R = l.h + 2 * l.g;
    // Where five rows would be too tall, 15 columns instead of 12 give smaller cards; R must then
    // be taken again from the new sizes.
    if (fortress && 5 * (l.h + R) > l.H) {
        l = beginLayout(15, e);
        R = l.h + 2 * l.g;
    }
    const double W = l.W, H = l.H, BH = l.BH, w = l.w, h = l.h, g = l.g;

    aces_.clear();
    for (int i = 0; i < 4; ++i) {
        auto ace =
            makeDeckAt({std::floor(W / 2), std::floor(BH - (H - h / 2 - g)) + i * R}, HolderTagFoundation);
        ace->setPreferenceTag(i);
        aces_.push_back(ace);
    }

    auto deck = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck->shuffle();
    deck->faceUp();

    int perSide = fortress ? 5 : 4;
    double SW = W / 2 - g - w;
    double firstY = std::floor(BH - (h + std::floor(H - h - g)));
    // Fourteen steps and one card width stay within SW, so 15 cards fit in a row: with SW 400 and
    // w 50 the step is 25.
    double step = std::floor((SW - w) / 14);
    tableaus_.clear();
    size_t nextAce = 0;
    for (int i = 0; i < 2 * perSide; ++i) {
        bool left = i < perSide;
        int k = i % perSide;
        double x = left ? std::floor(3 * g) : std::floor(W - 3 * g - SW);
        auto row = Stack::make({w / 2, h / 2}, {step, 0});
        row->setFrame({x, firstY + k * R, SW, h});
        row->setBackgroundColor(std::nullopt);
        row->setDragAsStacks(false);
        row->setTag(HolderTagTableau);
        if (left)
            row->setUpsideDown(false);
        table_->addSublayer(row);
        tableaus_.push_back(row);
        if (fortress) {
            // One six and four fives make 26 cards a side, the whole deck over both sides.
            int count = k == 0 ? 6 : 5;
            for (int n = 0; n < count; ++n)
                if (auto card = deck->removeTopCard())
                    row->addBit(card);
            continue;
        }
        // An ace goes to the next foundation in the order met, whatever its suit, and does not
        // count towards the six. Eight rows of six take the 48 other cards, so only aces can be
        // left over.
        int dealt = 0;
        while (dealt < 6) {
            auto card = playingCardOf(deck->removeTopCard());
            if (!card)
                break;
            if (card->rank() == 1 && nextAce < aces_.size()) {
                aces_[nextAce++]->addCard(card);
                continue;
            }
            row->addBit(card);
            ++dealt;
        }
    }
    // The aces not met during the deal are still in the deck.
    while (auto card = deck->removeTopCard()) {
        if (nextAce >= aces_.size())
            break;
        aces_[nextAce++]->addCard(card);
    }
}

bool Castle::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return !cardMoveAnimating() && bit && !isRun(bit);
}

bool Castle::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                              const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (deckOf(dst)) {
        if (isRun(bit) && runCards(bit).size() > 1)
            return false;
        auto top = topPlayingCard(dst);
        if (!top)
            return card->rank() == 1;
        return card->suit() == top->suit() && card->rank() == top->rank() + 1;
    }
    // Ranks do not wrap. The 7 of hearts goes on the 6 or 8 of hearts in Fortress, and on any 8 in
    // Castle.
    auto top = topPlayingCard(dst);
    if (!top)
        return true;
    if (isFortress())
        return card->suit() == top->suit() &&
               (card->rank() == top->rank() - 1 || card->rank() == top->rank() + 1);
    return card->rank() == top->rank() - 1;
}

void Castle::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                            const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    SolitaireGame::bitMovedFromTo(bit, src, dst);
}

bool Castle::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card || !card->faceUp())
        return false;
    auto src = sourceOf(card);
    if (!src)
        return false;
    std::shared_ptr<BitHolder> target;
    // Foundations are tried before rows. Among the rows the first that takes the card wins, even
    // an empty one with a better match after it.
    for (auto& ace : aces_) {
        if (ace == src)
            continue;
        auto top = topPlayingCard(ace);
        if (top ? (top->suit() == card->suit() && top->rank() == card->rank() - 1) : card->rank() == 1) {
            target = ace;
            break;
        }
    }
    if (!target) {
        for (auto& row : tableaus_) {
            if (row != src && canBitMoveFromTo(card, src, row)) {
                target = row;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

std::shared_ptr<Player> Castle::checkForWinner() {
    // Foundations grow from the ace by one rank in suit, so 13 cards are a full suit.
    for (auto& ace : aces_)
        if (cardCount(ace) < 13)
            return nullptr;
    return currentPlayer();
}

void registerCastleFamily() {
    addSolitaireGame<Castle>(21, "Castle", "Beleaguered Castle");
    addSolitaireGame<Fortress>(38, "Fortress", "Fortress");
}
