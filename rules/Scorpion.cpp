/*
 * Plays a family of solitaires in which a face-up card moves with the cards on top of it, whatever
 * their order, and builds down in suit on the columns. setUpBoard deals the variants from one
 * routine, switching on isThreeBlindMice, isWasp and the Scorpion2 class. Players do not place
 * cards on the foundations in aces_; after a move or a stock deal, checkForStackToMove sends
 * complete suits there. The game is won when all four foundations are full.
 */
#include "rules/Scorpion.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

std::optional<PileFit> Scorpion::pileFit() const {
    // Without a table the height is 0, and the fit still names its ten columns.
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{10, 0, {[H](const BoardUnits& b) { return roomBelowTopRow(H, b); }}};
}

void Scorpion::setUpBoard() {
    bool mice = isThreeBlindMice();
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    // Half of the spare columns' width, which centres the ten columns of the board.
    const double x0 = std::floor(e * P / 2);
    aces_.clear();
    foundations_.clear();

    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    double stockX = x0 + 1.5 * P + l.w / 2 + std::floor(l.g / 2);
    deck_ = makeStock(cardClass(), numberOfDecks(), {mirrored(stockX), topY});
    table_->addSublayer(deck_);

    for (int i = 0; i < 4; ++i) {
        double x = stockX + (i + (mice ? 2 : 3)) * P;
        auto f = makeDeckAt({mirrored(x), topY}, HolderTagFoundation);
        setHolderImage(f, "felt_02.png");
        aces_.push_back(f);
    }

    int perColumn = mice ? 5 : 7;
    // Three Blind Mice deals five cards to a column, the first three face down in three columns.
    // Otherwise a column gets seven, the first four face down, in three columns for Scorpion2 and
    // in four for the rest.
    int faceDownColumns = mice ? 3 : dynamic_cast<const Scorpion2*>(this) ? 3 : 4;
    int faceDownCards = mice ? 3 : 4;
    const PileRoom room = roomBelowTopRow(l.H, l);
    const double v = room.length(), y = room.top;
    // Eight steps and one whole card fit the room, capped at 0.4 of a card: v = 400 and h = 100
    // give min(37, 40) = 37.
    double step = std::min(std::floor((v - l.h) / 8), 0.4 * l.h);
    for (int i = 0; i < tableauCount(); ++i) {
        // Starting 1.5 columns in leaves seven columns in the middle of ten; Three Blind Mice
        // starts at the left edge.
        double x = x0 + (mice ? 0 : 1.5 * P) + std::floor(l.g / 2) + i * P;
        auto column = makePile({x, y, l.w, v}, step, HolderTagTableau, true);
        column->setShrinkFaceup(true);
        sizeCardsBy(column);
        addEmptyMarker(isWasp() ? "felt_03.png" : "felt_k.png", {x + l.w / 2, std::floor(y + l.h / 2)});
        foundations_.push_back(column);
        for (int k = 0; k < perColumn; ++k) {
            auto card = deck_->removeTopCard();
            if (!card)
                break;
            column->addBit(card);
            card->setFaceUp(!(i < faceDownColumns && k < faceDownCards));
        }
    }
}

bool Scorpion::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (src && src->tag() == HolderTagFoundation)
        return false;
    // A single card passes without a look at its face, while a run passes only if its bottom card
    // is face up.
    if (!isRun(bit))
        return true;
    auto bottom = movingCard(bit);
    return bottom && bottom->faceUp();
}

bool Scorpion::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    if (src == deck_ || dst == deck_ || !isOneOf(foundations_, dst))
        return false;
    auto b = movingCard(bit);
    if (!b)
        return false;
    // Only the bottom card of what is moved is compared: an 8 of spades goes on the 9 of spades,
    // whatever lies on the 8. An empty column takes a king, or any card in Wasp.
    auto t = topPlayingCard(dst);
    if (!t)
        return b->rank() == 13 || isWasp();
    return t->suit() == b->suit() && t->rank() == b->rank() + 1;
}

bool Scorpion::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto src = sourceOf(bit);
        for (auto& column : foundations_) {
            if (column != src && canBitMoveFromTo(bit, src, column)) {
                playRun(bit, src, column);
                return true;
            }
        }
        return false;
    }
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (src && src == deck_) {
        // Each column in turn gets one card until the stock is empty, so a short stock reaches
        // just the first columns. The suit test follows each card, as that card may complete a
        // suit.
        for (auto& column : foundations_) {
            if (deck_->cards().empty())
                break;
            auto dealt = deck_->removeTopCard();
            column->addBit(dealt);
            dealt->setFaceUpPretty(true);
            checkForStackToMove(column);
        }
        deckDeal();
        endTurn();
        return true;
    }
    if (!src || src->tag() == HolderTagFoundation)
        return false;
    for (auto& column : foundations_) {
        // Empty columns are left out for a single card, so tapping a lone king does not shift it
        // from one empty place to another; the run branch above has no such limit.
        if (column->numberOfBits() > 0 && column != src && canBitMoveFromTo(card, src, column)) {
            playCard(card, src, column);
            return true;
        }
    }
    if (!card->faceUp()) {
        // A turn of its own, so undo and the saved game keep the card face up.
        card->setFaceUpPretty(true);
        endTurn();
        return true;
    }
    return false;
}

bool Scorpion::checkForStackToMove(const std::shared_ptr<Stack>& column) {
    return moveCompleteSuit(column, aces_);
}

void Scorpion::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    // Several complete suits may lie on the target: each leaves in turn.
    auto target = stackOf(dst);
    // Both bounds keep the loop finite. With no complete suit it makes ten tests; if each test
    // moved one, it would stop at 20.
    int tests = 0;
    for (int i = 0; i < 10 && tests < 20; ++i) {
        ++tests;
        if (checkForStackToMove(target) && tests < 20) {
            ++tests;
            checkForStackToMove(target);
        }
    }
    // The source's new top card is turned up before CardGame handles the move, so the two belong
    // together.
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Scorpion::checkForWinner() {
    // Four foundations of 13 cards hold the whole deck of 52.
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

void registerScorpionFamily() {
    addSolitaireGame<Scorpion>(28, "Scorpion", "Scorpion");
    addSolitaireGame<Scorpion2>(29, "Scorpion2", "Scorpion 2");
    addSolitaireGame<Wasp>(30, "Wasp", "Wasp");
    addSolitaireGame<ThreeBlindMice>(31, "ThreeBlindMice", "Three Blind Mice");
}
