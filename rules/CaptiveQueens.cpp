#include "rules/CaptiveQueens.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/ClockGame.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

void CaptiveQueens::setUpBoard() {
    // The ring of foundations has a radius of a third of the board's shorter side: its height on
    // a board on its side, as designed, and its width upright, where a third of the height would
    // run past the sides. Where that ring is too small for the queens' block inside it, or too
    // tall for the room above the menu bar, the cards narrow as the landscape allowance narrows
    // them. The block reaches cw + g across and ch + g down from the centre; the upright piles
    // above and below it, and the turned ones on the diagonals (apart from it along the diagonal
    // or across), keep half a gap from it.
    const double W = table_ ? table_->bounds().width() : 0, H = table_ ? table_->bounds().height() : 0;
    const double r = 0.33 * std::min(W, H);
    const double room = BoardHeight() - bottomBarCover();
    const double columns = 10;
    double L = iOS();
    for (; L < 20; L += 0.25) {
        const BoardUnits b = boardUnits(W, L + columns);
        const double cw = b.w, ch = b.h, g = b.g;
        const double diagonal =
            std::min(ch / 2 + (cw + ch + 2 * g) / std::sqrt(2.0), std::sqrt(2.0) * (cw + g) + (cw + ch) / 2);
        if (r >= std::max(1.5 * ch + g, diagonal) + g / 2 && 2 * r + ch <= room)
            break;
    }
    auto l = beginLayout(L + columns, L);
    foundations_.clear();
    queens_.clear();
    // The ring's centre moves, where it must, so the ring lies between the top and the bar.
    platform::Point c{0.5 * l.W, 0.5 * l.H - 3 * l.g};
    c.y = std::max(r + l.h / 2, std::min(c.y, room - r - l.h / 2));
    double rowY = clearOfBar(0.8 * l.H - 3 * l.g, l.h);

    deck_ = makeStock(PlayingCard::cardClass(), 1, {0.1 * l.W - l.w / 2 - l.g, rowY});
    table_->addSublayer(deck_);
    // The waste shows no background: its picture lies beneath it while it is empty.
    addEmptyMarker("felt_02.png", {0.1 * l.W + l.w / 2 + l.g, rowY});
    sink_ = makeDeckAt({0.1 * l.W + l.w / 2 + l.g, rowY}, HolderTagCaptiveQueensWaste);
    sink_->setBackgroundColor(std::nullopt);

    for (int i = 0; i < 8; ++i) {
        // Slot 0 straight below the centre, then round through the right-hand side.
        float t = static_cast<float>(i * 2 * M_PI / 8);
        auto f = makeDeckAt(
            {c.x + r * std::sin(static_cast<double>(t)), c.y + r * std::cos(static_cast<double>(t))},
            HolderTagFoundation);
        setHolderImage(f, "felt_03.png");
        RotateHolder(f, 180 - 45 * i);
        foundations_.push_back(f);
    }
    const double dx = l.w / 2 + l.g;
    const double dy = l.h / 2 + l.g;
    const platform::Point queenAt[4] = {
        {c.x - dx, c.y - dy}, {c.x + dx, c.y - dy}, {c.x - dx, c.y + dy}, {c.x + dx, c.y + dy}};
    for (auto p : queenAt) {
        auto pile = makeDeckAt(p, HolderTagTableau);
        setHolderImage(pile, "felt_q.png");
        queens_.push_back(pile);
    }
    redeals_ = 2;
    setStockFelt(deck_, redeals_);
}

bool CaptiveQueens::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    return !cardMoveAnimating() && bit && src && (src == deck_ || src == sink_);
}

bool CaptiveQueens::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                                     const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || isRun(bit))
        return false;
    auto c = playingCard(bit);
    if (!c || !c->faceUp())
        return false;
    int rank = c->rank();
    auto top = topPlayingCard(dst);
    if (isOneOf(queens_, dst))
        return rank == 12 && !top;
    if (!isOneOf(foundations_, dst))
        return false;
    if (!top)
        return rank == 5 || rank == 6;
    if (top->suit() != c->suit())
        return false;
    if (rank >= 1 && rank <= 4)
        return top->rank() == rank + 1;
    if (rank == 13)
        return top->rank() == 1;
    if (rank >= 7 && rank <= 11)
        return top->rank() == rank - 1;
    return false;
}

bool CaptiveQueens::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src == deck_) {
        auto top = deck_->removeTopCard();
        if (!top)
            return false;
        sink_->addCard(top);
        top->setFaceUpPretty(true);
        // The turn of the deal ends with the card on the waste, before a queen flies off to
        // its pile as a move of its own: every recorded board holds all 52 cards.
        deckDeal();
        endTurn();
        auto turned = playingCard(top);
        if (turned && turned->rank() == 12) {
            for (auto& pile : queens_) {
                if (canBitMoveFromTo(turned, sink_, pile)) {
                    playCard(turned, sink_, pile);
                    break;
                }
            }
        }
        return true;
    }
    if (src != sink_)
        return false;
    for (auto& f : foundations_) {
        if (canBitMoveFromTo(card, src, f)) {
            playCard(card, src, f);
            return true;
        }
    }
    for (auto& pile : queens_) {
        if (canBitMoveFromTo(card, src, pile)) {
            playCard(card, src, pile);
            return true;
        }
    }
    return false;
}

bool CaptiveQueens::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_ || !deck_->cards().empty())
        return false;
    if (redeals_ != -1 && redeals_ < 1)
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

void CaptiveQueens::scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                     const std::shared_ptr<BitHolder>& dst) {
    if (winner())
        return;
    CardGame::scoreMovedFromTo(bit, src, dst);
    auto card = playingCard(bit);
    if (card)
        setScore(score() + ((card->rank() == 13 || card->rank() == 11) ? 1000 : 100));
}

std::shared_ptr<Player> CaptiveQueens::checkForWinner() {
    for (auto& f : foundations_) {
        auto top = topPlayingCard(f);
        if (!top || (top->rank() != 13 && top->rank() != 11))
            return nullptr;
    }
    return currentPlayer();
}

void CaptiveQueens::undoActionFinished() {
    setStockFelt(deck_, redeals_);
}

void registerCaptiveQueensFamily() {
    addSolitaireGame<CaptiveQueens>(27, "CaptiveQueens", "Captive Queens");
}
