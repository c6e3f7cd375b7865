/*
 * Deals and plays a patience in which every foundation starts at one shared rank, baseRank_, and
 * the ranks run on from king to ace. Mind the names: aces_ holds the foundations, while
 * foundations_ holds the four tableau columns. setUpBoard places the piles, fixes baseRank_ and
 * deals; taps then go through clickedBit, which shares its landing rules with canBitMoveFromTo.
 * After a move bitMovedFromTo turns up the reserve and fills an emptied column before CardGame
 * finishes the move. The stock runs through the waste sink_, and redeals_ counts the passes left,
 * -1 standing for no limit.
 */
#include "rules/Canfield.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"

namespace {
// The rank one above, a king's being the ace (Canfield's foundations and tableau turn the corner).
int rankAboveTurningTheCorner(int rank) {
    // The remainder wraps only the king: 12 % 13 + 1 = 13, but 13 % 13 + 1 = 1.
    return rank % 13 + 1;
}
}  // namespace

int Canfield::reserveCount() const {
    return (isDemon() || isStoreHouse()) ? 13 : 10;
}

int Canfield::chipsIn() {
    spendMoney(-52);
    return -52;
}

bool StoreHouse::canStillRedeal() {
    // With stock and waste both empty there is nothing to turn over, whatever redeals_ still
    // allows.
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ == -1 || redeals_ > 0;
}

namespace {
// The piles' room below the top row (Canfield's keeps a gap less under it).
PileRoom canfieldPileRoom(double H, const BoardUnits& b) {
    // With H = 600, h = 90 and g = 6 the room is 600 - 90 - 18 = 492 long; on a board 700 high it
    // runs from 202 to 694, one gap above the foot.
    const double v = std::floor(H - b.h - 3 * b.g);
    const double top = std::floor(BoardHeight() - b.g - v);
    return {top, top + v};
}
}  // namespace

// The room function keeps its own copy of the table height, so a fit taken before the table
// changes size must be asked for again. Without a table the height is 0. There is one room only,
// so a choice of layout here varies the allowance alone.
std::optional<PileFit> Canfield::pileFit() const {
    const bool dbl = isDouble();
    const bool tablet = platform::DeviceProfile::current().isTablet();
    const double H = table_ ? table_->bounds().height() : 0;
    return PileFit{tablet ? (dbl ? 9.0 : 7.0) : (dbl ? 11.0 : 8.0),
                   tablet ? iOS() : 0,
                   {[H](const BoardUnits& b) { return canfieldPileRoom(H, b); }}};
}

void Canfield::setUpBoard() {
    bool dbl = isDouble();
    const double designed = pileFit()->allowance;
    auto l = beginFittedLayout();
    const double e = l.e;
    const double P = l.a;
    // Half of the width added beyond the designed allowance goes to the left of the piles, which
    // keeps the layout centred when cards shrink. Half a column extra at pitch 80 shifts
    // everything by 20.
    const double shift = std::floor((e - designed) * P / 2);
    aces_.clear();
    foundations_.clear();
    numAces_ = dbl ? 8 : 4;
    int turn = turnOverCardCount();

    double x0 = shift + l.w / 2 + std::floor(l.g / 2);
    double topY = std::floor(l.BH - l.H + l.h / 2 + l.g);
    // Two mirrors are needed because decks are placed by their centre and piles by their left
    // edge. On a board 800 wide with cards 60 wide, x = 100 becomes 700 as a centre but 640 as an
    // edge.
    auto centreX = [&](double x) { return righty() ? l.W - x : x; };
    auto frameX = [&](double x) { return righty() ? l.W - x - l.w : x; };

    deck_ = makeStock(PlayingCard::cardClass(), dbl ? 2 : 1, {centreX(std::floor(x0)), topY});
    table_->addSublayer(deck_);

    sink_ = MultiDeck::make();
    double wasteX = x0 + P + l.g;
    if (righty()) {
        wasteX = l.W - wasteX;
        if (turn > 1)
            wasteX -= 3 * l.g;
    }
    sink_->setPosition({wasteX, topY});
    sink_->setTag(HolderTagWaste);
    sink_->setBackgroundColor(std::nullopt);
    sink_->setShowMultiple(turn > 1);
    sink_->showCount(false);
    table_->addSublayer(sink_);

    for (int i = 0; i < numAces_; ++i) {
        // Six foundations fit in the row; in the double game the seventh and eighth go one and two
        // card heights below the sixth, at 8 pitches, clear of the last tableau column at 6.
        double x = std::floor(x0 + 3 * P) + std::min(i, 5) * P;
        double y = topY + std::max(0, i - 5) * (l.h + l.g);
        aces_.push_back(makeDeckAt({centreX(x), y}, HolderTagFoundation));
    }

    const PileRoom room = canfieldPileRoom(l.H, l);
    const double v = room.length(), y = room.top;
    // Dividing by more than the card count leaves the reserve slack at the foot. With v = 492, h =
    // 90 and 10 cards, 402 / 14 floors to 28, under the cap of 36.
    double reserveStep = std::min(std::floor((v - l.h) / (reserveCount() + 4)), 0.4 * l.h);
    reserve_ =
        makePile({frameX(shift + P + std::floor(l.g / 2)), y, l.w, v}, reserveStep, HolderTagReserve, false);
    double step = std::min(std::floor((v - l.h) / 8), 0.4 * l.h);
    for (int i = 0; i < 4; ++i) {
        foundations_.push_back(makePile({frameX(shift + 3 * P + std::floor(l.g / 2) + i * P), y, l.w, v},
                                        step, HolderTagTableau, true));
        sizeCardsBy(foundations_.back());
    }

    // Foundation base: the twos in Storehouse, else the first card turned up.
    if (isStoreHouse()) {
        // The serial numbers lie 13 apart, one two for each suit. A two that is not found leaves
        // its foundation empty, and that foundation still opens with a two since baseRank_ is set
        // below.
        const int twos[] = {2, 15, 28, 41};
        for (int i = 0; i < 4; ++i) {
            auto two = deck_->removeCardWithSerialNumber(twos[i]);
            if (!two)
                continue;
            two->setFaceUp(true);
            aces_[static_cast<size_t>(i)]->addCard(two);
        }
        deck_->addCards({});  // shows the stock's new top card
        baseRank_ = 2;
    } else if (auto first = deck_->removeTopCard()) {
        first->setFaceUp(true);
        aces_[0]->addCard(first);
        baseRank_ = playingCardOf(first)->rank();
    }
    // Needs baseRank_ settled by either branch above, as it picks the picture on every foundation.
    for (auto& f : aces_)
        setHolderImage(f, RankFeltImages[baseRank_]);

    // The foundation base comes off the stock first, then the reserve, then one card a column;
    // another order would give a different deal from the same shuffle.
    for (int k = 0; k < reserveCount(); ++k)
        if (auto card = deck_->removeTopCard())
            reserve_->addBit(card);
    turnUpTop(reserve_);
    for (auto& column : foundations_) {
        if (auto card = deck_->removeTopCard()) {
            column->addBit(card);
            card->setFaceUp(true);
        }
    }

    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
    setDeckIsDead(false);
}

bool Canfield::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    // A single card passes here and is judged by where it lands, in canBitMoveFromTo.
    if (!isRun(bit))
        return true;
    auto bottom = movingCard(bit);
    return bottom && bottom->faceUp();
}

bool Canfield::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    // The stock neither gives nor takes by a move, and waste and reserve only give.
    if (src == deck_ || dst == deck_ || dst == sink_ || dst == reserve_)
        return false;
    auto c = movingCard(bit);
    if (!c)
        return false;
    // Foundations take one uncovered card at a time. With a base of 12 a pile runs queen, king,
    // ace and on up to the jack.
    if (isOneOf(aces_, dst)) {
        if (isRun(bit) || hasCardsOn(bit, src))
            return false;
        auto top = topPlayingCard(dst);
        if (!top)
            return c->rank() == baseRank_;
        return top->suit() == c->suit() && c->rank() == rankAboveTurningTheCorner(top->rank());
    }
    if (isOneOf(foundations_, dst)) {
        auto t = topPlayingCard(dst);
        // Any card may enter an empty column, but only once reserve and waste are used up; until
        // then refillThenFinish fills the gap from them.
        if (!t)
            return cardCount(reserve_) == 0 && cardCount(sink_) == 0;
        // Columns build down and wrap as well, so a king goes on an ace: the rank above 13 is 1.
        if (rankAboveTurningTheCorner(c->rank()) != t->rank())
            return false;
        return isStoreHouse() ? c->suit() == t->suit() : c->color() != t->color();
    }
    return false;
}

bool Canfield::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (isRun(bit)) {
        auto src = sourceOf(bit);
        // Runs look at the columns only, as a foundation refuses them, and go to the first that
        // accepts.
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
        // A stock with fewer cards than a full turn gives what it has.
        for (int i = 0; i < turnOverCardCount() && !deck_->cards().empty(); ++i)
            turnStockCardOntoWaste();
        deckDeal();
        endTurn();
        return true;
    }
    if (!card->faceUp() || !src)
        return false;
    std::shared_ptr<BitHolder> target;
    // Foundations are tried before columns, so a tap prefers to send a card up; a base-rank card
    // takes the first empty one.
    for (auto& f : aces_) {
        auto top = topPlayingCard(f);
        if (top ? (top->suit() == card->suit() && rankAboveTurningTheCorner(top->rank()) == card->rank())
                : card->rank() == baseRank_) {
            target = f;
            break;
        }
    }
    if (!target) {
        for (auto& column : foundations_) {
            if (column != src && canBitMoveFromTo(card, src, column)) {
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

// Does nothing on an empty stock, which lets refillThenFinish call it without checking.
void Canfield::turnStockCardOntoWaste() {
    auto card = deck_->removeTopCard();
    if (!card)
        return;
    sink_->addCard(card);
    card->setFaceUpPretty(true);
}

bool Canfield::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_ || !deck_->cards().empty())
        return false;
    if (redeals_ != -1 && redeals_ < 1)
        return false;
    return redeal();
}

bool Canfield::redeal() {
    int n = turnOverCardCount();
    // The test has to run before the waste is emptied below: it reads the waste cards, and
    // canBitMoveFromTo counts the waste when it judges an empty column.
    const auto& waste = sink_->cards();
    bool alive = false;
    for (size_t i = static_cast<size_t>(n) - 1; i < waste.size() && !alive; i += static_cast<size_t>(n)) {
        auto card = waste[i];
        for (auto& f : aces_)
            alive = alive || canBitMoveFromTo(card, sink_, f);
        for (auto& column : foundations_)
            alive = alive || canBitMoveFromTo(card, sink_, column);
    }
    setDeckIsDead(!alive);
    // Only a positive count goes down, so -1 stays unlimited.
    if (redeals_ > 0) {
        --redeals_;
        setStockFelt(deck_, redeals_);
    }
    deck_->addCardsNoPeeking(sink_->removeAllCards());
    deck_->flip();
    endTurn();
    deckDeal();
    return true;
}

void Canfield::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                              const std::shared_ptr<BitHolder>& dst) {
    if (src && src == reserve_)
        turnUpTop(reserve_);
    auto column = stackOf(src);
    // The tag test matters because the reserve is a Stack too, and an emptied reserve must not be
    // refilled.
    if (column && column->tag() == HolderTagTableau && column->numberOfBits() == 0) {
        refillThenFinish(column, bit, src, dst);
        return;
    }
    CardGame::bitMovedFromTo(bit, src, dst);
}

// Fills the column from the reserve, else the waste, else the stock, and then lets CardGame finish
// the move once. With a reserve card in flight that happens in the callback, hence the early
// return.
void Canfield::refillThenFinish(const std::shared_ptr<Stack>& column, const std::shared_ptr<Bit>& bit,
                                const std::shared_ptr<BitHolder>& src,
                                const std::shared_ptr<BitHolder>& dst) {
    if (reserve_->numberOfBits() > 0) {
        auto card = cardOf(reserve_->topBit());
        // A weak pointer, so a flight that outlasts the game neither keeps it alive nor touches
        // it.
        std::weak_ptr<Game> weakSelf = weak_from_this();
        auto reserve = reserve_;
        animateAndPlace(card, reserve_, column, [weakSelf, card, reserve, column, bit, src, dst](bool) {
            auto self = std::static_pointer_cast<Canfield>(weakSelf.lock());
            if (!self)
                return;
            // A refused flight leaves the card in the reserve: the column is filled anyway,
            // and the move that emptied it counts whether the flight finished or not.
            if (card && card->holder() == reserve) {
                reserve->removeBit(card);
                column->addBit(card);
            }
            // Turned only after the flown card has left, so that the card beneath it is the one
            // that shows.
            turnUpTop(reserve);
            self->CardGame::bitMovedFromTo(bit, src, dst);
        });
        return;
    }
    if (auto top = topPlayingCard(sink_)) {
        sink_->removeTopCard();
        column->addBit(top);
        top->setFaceUp(true);
        // Taking the last waste card brings a single stock card over, whatever the usual turn is,
        // so the waste has a card to play while the stock lasts.
        if (sink_->cards().empty())
            turnStockCardOntoWaste();
    } else if (auto card = deck_->removeTopCard()) {
        column->addBit(card);
        card->setFaceUp(true);
        turnStockCardOntoWaste();
    }
    CardGame::bitMovedFromTo(bit, src, dst);
}

// Foundations build one suit upwards, so 13 cards make a whole suit, and the game is won when
// every foundation has them.
std::shared_ptr<Player> Canfield::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

// Works baseRank_ out again from the cards on the foundations and checks that each pile is one
// suit rising by one. A faulty layout is only marked invalid, with baseRank_ and the pictures left
// alone.
void Canfield::undoActionFinished() {
    // Foundation 1 may have been emptied by legal moves: the base comes from any foundation
    // that holds cards, and only foundations that disagree make the layout inconsistent.
    int base = 0;
    bool consistent = true;
    for (auto& f : aces_) {
        const auto& cards = f->cards();
        if (cards.empty())
            continue;
        auto bottom = playingCardOf(cards.front());
        if (!bottom)
            continue;
        if (base == 0)
            base = bottom->rank();
        else if (bottom->rank() != base)
            consistent = false;
        for (size_t i = 1; i < cards.size(); ++i) {
            auto below = playingCardOf(cards[i - 1]);
            auto above = playingCardOf(cards[i]);
            if (!below || !above || above->suit() != below->suit() ||
                above->rank() != rankAboveTurningTheCorner(below->rank()))
                consistent = false;
        }
    }
    if (isStoreHouse() && base != 0 && base != 2)
        consistent = false;
    if (!consistent) {
        setRestoredBoardInvalid(true);
        return;
    }
    // A base of 0 means that no foundation holds a card, and the rank known so far is kept.
    if (base != 0)
        baseRank_ = base;
    for (auto& f : aces_)
        setHolderImage(f, RankFeltImages[baseRank_]);
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

void registerCanfieldFamily() {
    addSolitaireGame<Demon>(8, "Demon", "Demon");
    addSolitaireGame<Canfield>(9, "Canfield", "Canfield");
    addSolitaireGame<CanfieldOneCard>(10, "CanfieldOneCard", "Canfield 1 Card Turn");
    addSolitaireGame<DoubleCanfield>(11, "DoubleCanfield", "Double Canfield");
    addSolitaireGame<StoreHouse>(48, "StoreHouse", "Storehouse");
}
