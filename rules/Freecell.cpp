#include "rules/Freecell.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

namespace {
// Points of the board's foot the plain deal's columns leave to the menu bar: on a phone on its
// side the bar covers it, and the phone fans the columns twice as wide.
double freecellBarCover() {
    return platform::DeviceProfile::current().isTablet() ? 0 : landscapeBarCover();
}
// The plain deal's columns' room, below the row of cells and foundations and above the bar.
PileRoom freecellColumnRoom(double H, double barCover, const BoardUnits& b) {
    const double v = H - b.h - 4 * b.g - barCover;
    const double top = std::floor(BoardHeight() - barCover - b.g - v);
    return {top, top + v};
}
}  // namespace

std::optional<PileFit> Freecell::pileFit() const {
    if (isPenguin() || isEightOff() || isSeahaven())
        return std::nullopt;
    // Where the bar covers the board's foot the cards take the family's landscape allowance and the
    // columns end above the bar, so a dealt column of seven stays readable and clear of it;
    // elsewhere full-size cards, with no allowance.
    const double barCover = freecellBarCover();
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{9, barCover == 0 ? 0 : iOS(), {[H, barCover](const BoardUnits& b) {
                       return freecellColumnRoom(H, barCover, b);
                   }}};
}

bool Freecell::isEightOff() const {
    return isEightOffKind() && !isPenguin();
}

void Freecell::setBeak(int beak) {
    beak_ = std::clamp(beak, 1, 13);
    beakMinusOne_ = beak_ == 1 ? 13 : beak_ - 1;
}

void Freecell::setUpBoard() {
    double e = iOS();
    std::vector<int> perColumn;
    int dealtToCells = 0;
    double divisor = 0;   // the columns of the variations' boards
    double barCover = 0;  // the board's foot the columns leave to the menu bar
    const bool plain = !isPenguin() && !isEightOff() && !isSeahaven();
    if (isPenguin()) {
        numCells_ = 7;
        numFoundations_ = 7;
        perColumn.assign(7, 7);
        divisor = 11 + e;
    } else if (isEightOff()) {
        numCells_ = 8;
        numFoundations_ = 8;
        perColumn.assign(8, 6);
        dealtToCells = 4;
        divisor = 12 + e;
    } else if (isSeahaven()) {
        numCells_ = 4;
        numFoundations_ = 10;
        perColumn.assign(10, 5);
        dealtToCells = 2;
        divisor = 10 + e;
    } else {
        numCells_ = 4;
        numFoundations_ = 8;
        perColumn = {7, 7, 7, 7, 6, 6, 6, 6};
        barCover = freecellBarCover();
    }
    // The plain deal: cards as large as the columns on the table allow (pileFit).
    auto l = plain ? beginFittedLayout() : beginLayout(divisor, e);
    e = l.e;
    const double P = l.a;
    aces_.clear();
    freecells_.clear();
    foundations_.clear();
    backs_.clear();

    // The dealing deck is registered first (holder 0) but never placed on the table.
    auto deck = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck->setTag(HolderTagStock);
    deck->shuffle();
    deck->faceUp();

    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    // The plain deal's columns stand centred in the columns the allowance leaves spare.
    const double shift = plain ? std::floor(e * P / 2) : 0;
    double x0 = isSeahaven() ? l.W / 2 - 1.5 * P : shift + l.w / 2 + std::floor(l.g / 2);
    for (int i = 0; i < numCells_; ++i) {
        auto cell = makeDeckAt({x0 + i * P, topY}, HolderTagFreeCell);
        cell->setGameTag(kFreeCellGameTag);
        setHolderImage(cell, "felt_02.png");
        freecells_.push_back(cell);
    }

    setBeak(1);
    if (isPenguin() && !deck->cards().empty())
        setBeak(playingCardOf(deck->cards().back())->rank());

    // Eight Off and Penguin leave a gap column between cells and foundations; in portrait
    // (no allowance) that row would be a pitch wider than the table, so the gap goes there.
    double fx = x0 + numCells_ * P;
    if (isEightOffKind() && e > 0)
        fx = x0 + (numCells_ + 1) * P;
    if (isSeahaven())
        fx = l.W / 2 - 4.5 * P;
    for (int i = 0; i < 4; ++i) {
        auto f = makeDeckAt({fx, topY}, HolderTagFoundation);
        f->setGameTag(kFoundationGameTag);
        f->setPreferenceTag(i);
        setHolderImage(f, RankFeltImages[beak_]);
        aces_.push_back(f);
        fx += (isSeahaven() && i == 1) ? 7 * P : P;
    }

    const PileRoom room = freecellColumnRoom(l.H, barCover, l);
    const double v = room.length(), y = room.top;
    double cx = shift + std::floor(l.g / 2);
    if (isSeahaven())
        cx = l.W / 2 - 5 * P + l.g / 2;
    else if (isEightOffKind())
        cx = l.W / 2 - 4 * P + l.g / 2;
    double step = std::min(std::floor((v - l.h) / 14), 0.4 * l.h);
    const char* markerImage = isSeahaven()  ? "felt_k.png"
                              : isPenguin() ? RankFeltImages[beakMinusOne_]
                                            : "felt_02.png";
    for (int i = 0; i < numFoundations_; ++i) {
        double x = cx + i * P;
        foundations_.push_back(makePile({x, y, l.w, v}, step, HolderTagTableau, true));
        if (plain)
            sizeCardsBy(foundations_.back());
        backs_.push_back(addEmptyMarker(markerImage, {x + l.w / 2, std::floor(y + l.h / 2)}));
    }

    // Penguin: the beak stays at the bottom of the first column; the other three cards of
    // its rank go to foundations 2 to 4 as they come up.
    int nextFoundation = 1;
    auto parkBeakCards = [&] {
        while (isPenguin() && nextFoundation < 4 && !deck->cards().empty() &&
               playingCardOf(deck->cards().back())->rank() == beak_)
            aces_[static_cast<size_t>(nextFoundation++)]->addCard(deck->removeTopCard());
    };
    for (int c = 0; c < numFoundations_; ++c) {
        auto& column = foundations_[static_cast<size_t>(c)];
        for (int k = 0; k < perColumn[static_cast<size_t>(c)]; ++k) {
            if (c > 0 || k > 0)
                parkBeakCards();
            if (auto card = deck->removeTopCard())
                column->addBit(card);
        }
        turnUpTop(column);
    }
    parkBeakCards();
    for (int i = 0; i < dealtToCells; ++i)
        if (auto card = deck->removeTopCard())
            freecells_[static_cast<size_t>(i)]->addCard(card);
}

int Freecell::freeCellsWithout(const Stack* emptied) const {
    int cells = 0;
    for (auto& cell : freecells_)
        if (cell->cards().empty())
            ++cells;
    int columns = 0;
    for (auto& column : foundations_)
        if (column->numberOfBits() == 0 || column.get() == emptied)
            ++columns;
    return cells + std::max(columns - 1, 0);
}

int Freecell::freeCells() const {
    return freeCellsWithout(nullptr);
}

bool Freecell::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (!isRun(bit))
        return true;
    auto cards = runCards(bit);
    if (cards.empty())
        return false;
    if (!isPenguin()) {
        // A search probe still lies in its column: a probe of the whole column empties it.
        const Stack* emptied = nullptr;
        if (auto probe = std::dynamic_pointer_cast<DraggedStackTest>(bit);
            probe && probe->originalStack() && probe->originalStack()->numberOfBits() == cards.size())
            emptied = probe->originalStack().get();
        if (static_cast<int>(cards.size()) > freeCellsWithout(emptied) + 1)
            return false;
    }
    const auto& bottom = cards.front();
    for (size_t i = 1; i < cards.size(); ++i) {
        const auto& below = cards[i - 1];
        const auto& next = cards[i];
        bool follows;
        if (inSuit()) {
            follows =
                next->suit() == bottom->suit() && (next->rank() == below->rank() - 1 ||
                                                   (isPenguin() && below->rank() == 1 && next->rank() == 13));
        } else {
            follows = next->rank() == below->rank() - 1 && next->color() != below->color();
        }
        if (!follows)
            return false;
    }
    return true;
}

bool Freecell::columnTakes(const PlayingCard& b, const PlayingCard* t) const {
    if (!t) {
        if (isPenguin())
            return b.rank() == beakMinusOne_;
        if (isSeahaven())
            return b.rank() == 13;
        return true;
    }
    if (isPenguin())
        return t->suit() == b.suit() && (t->rank() == b.rank() + 1 || (t->rank() == 1 && b.rank() == 13));
    if (inSuit())
        return t->suit() == b.suit() && t->rank() == b.rank() + 1;
    return t->color() != b.color() && t->rank() == b.rank() + 1;
}

bool Freecell::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    auto b = movingCard(bit);
    if (!b)
        return false;
    if (deckOf(dst)) {
        // A foundation or a cell takes one card: never a run, nor a card with cards on it (the
        // move search asks about a run by its first card).
        if (isRun(bit) || hasCardsOn(bit, src))
            return false;
        if (dst->gameTag() == kFoundationGameTag) {
            auto top = topPlayingCard(dst);
            if (!top)
                return b->rank() == beak_;
            return top->suit() == b->suit() && b->rank() == top->rank() % 13 + 1;
        }
        if (dst->gameTag() == kFreeCellGameTag)
            return cardCount(dst) == 0;
        return false;
    }
    if (stackOf(dst)) {
        auto t = topPlayingCard(dst);
        return columnTakes(*b, t.get());
    }
    return false;
}

bool Freecell::clickedBit(const std::shared_ptr<Bit>& bit) {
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
    if (!card || !card->faceUp())
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    std::shared_ptr<BitHolder> target;
    for (auto& f : aces_)
        if (f != src && canBitMoveFromTo(card, src, f) &&
            (!target || f->preferenceTag() > target->preferenceTag()))
            target = f;
    if (!target) {
        for (auto& column : foundations_) {
            if (column != src && canBitMoveFromTo(card, src, column)) {
                target = column;
                break;
            }
        }
    }
    if (!target) {
        for (auto& cell : freecells_) {
            if (cardCount(cell) == 0) {
                target = cell;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

std::shared_ptr<Player> Freecell::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

std::vector<std::shared_ptr<Bit>> Freecell::isThereAMove(int* resultCode) {
    int code = kNoMove;
    auto found = CardGame::isThereAMove(&code);
    if (code == kNoMove)
        for (auto& cell : freecells_)
            if (cardCount(cell) == 0)
                code = kWeakMove;
    if (resultCode)
        *resultCode = code;
    return found;
}

void Freecell::undoActionFinished() {
    if (!isPenguin() || aces_.size() < 2)
        return;
    const auto& second = aces_[1]->cards();
    if (second.empty())
        return;
    if (auto bottom = playingCardOf(second.front()))
        setBeak(bottom->rank());
    for (auto& f : aces_)
        setHolderImage(f, RankFeltImages[beak_]);
    for (auto& marker : backs_) {
        marker->setContents(GetCGImageNamed(RankFeltImages[beakMinusOne_]));
        imageNames_[marker.get()] = RankFeltImages[beakMinusOne_];
    }
}

void registerFreecellFamily() {
    addSolitaireGame<Freecell>(3, "Freecell", "Freecell");
    addSolitaireGame<BakersGame>(55, "BakersGame", "Baker's Game");
    addSolitaireGame<EightOff>(56, "EightOff", "Eight Off");
    addSolitaireGame<PenguinSolitaire>(57, "PenguinSolitaire", "Penguin Solitaire");
    addSolitaireGame<SeahavenTowers>(58, "SeahavenTowers", "Seahaven Towers");
}
