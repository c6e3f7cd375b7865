/*
 * Plays a one-pack patience whose first dealt card fixes the rank that all four foundations start
 * from. Ranks run in a circle, so foundations climb past the king, and wings of at most three
 * cards descend past the ace. A move that empties a wing is finished only after the reserve, waste
 * or stock has been tried for a new card, and a refill from the reserve may end later, in a
 * callback. After an undo the base rank is read again from the board, or from the recorded turns
 * when the foundations are bare.
 */
#include "rules/EagleWing.h"

#include <algorithm>
#include <cmath>

#include "rules/SolitaireRules.h"
#include "table/BoardStateFormat.h"
#include "table/VUZLayer.h"

namespace {
// Ranks go round: 12 gives 13, and 13 gives 1.
int nextRank(int rank) {
    return rank % 13 + 1;
}
int previousRank(int rank) {
    return rank == 1 ? 13 : rank - 1;
}
}  // namespace

void EagleWing::setUpBoard() {
    double L = iOS();
    auto l = beginLayout(L + 10, L);
    const double P = l.a;
    aces_.clear();
    foundations_.clear();
    numAces_ = 4;
    double y1 = std::floor(l.BH - (l.H - l.h / 2 - l.g));

    double x0s = righty() ? 8 * l.w - std::floor(l.g / 2) : -std::floor(l.g / 2);
    deck_ = makeStock(PlayingCard::cardClass(), 1, {std::floor(x0s), y1});
    table_->addSublayer(deck_);

    sink_ = MultiDeck::make();
    sink_->setPosition({x0s + P, y1});
    sink_->setTag(HolderTagWaste);
    sink_->showCount(false);
    sink_->setBackgroundColor(std::nullopt);
    sink_->setShowMultiple(turnOverCardCount() > 1);
    table_->addSublayer(sink_);

    double xf = l.W / 2 - 3 * l.w + l.g;
    for (int i = 0; i < numAces_; ++i)
        aces_.push_back(makeDeckAt({std::floor(xf + i * P), y1}, HolderTagFoundation));

    reserve_ = Deck::make();
    // One and a half columns from the first foundation is the middle of the four, so the reserve
    // hangs centred below them.
    reserve_->setPosition({std::floor(xf + 1.5 * P), std::floor(y1 + l.h + l.g)});
    reserve_->setTag(HolderTagReserve);
    reserve_->setBackgroundColor(std::nullopt);
    table_->addSublayer(reserve_);

    double S = l.H - l.h - 4 * l.g;
    double step = std::min(std::floor((S - l.h) / 10), 0.4 * l.h);
    double y = std::floor(l.BH - (l.g + S));
    // Counted in halves of P, the piles are offset from the first y by 0, 1, 2, 3, 3, 2, 1 and 0;
    // nothing is added after the fourth pile, so the middle two stand level.
    for (int k = 0; k < 8; ++k) {
        foundations_.push_back(
            makePile({std::floor(l.g / 2) + L * l.w / 2 + k * P, y, l.w, S}, step, HolderTagTableau, true));
        // The wings rise towards the middle, like a V.
        if (k < 3)
            y += P / 2;
        else if (k > 3)
            y -= P / 2;
    }

    // This card sets baseRank_, so it is dealt before the felt images are chosen. A 7 here makes
    // each foundation run from 7 to king and then from ace to 6.
    if (auto first = deck_->removeTopCard()) {
        first->setFaceUp(true);
        aces_[0]->addCard(first);
        baseRank_ = RankOfSerial(first->serialNumber());
    }
    for (auto& f : aces_)
        setHolderImage(f, RankFeltImages[baseRank_]);
    for (int n = 0; n < 13; ++n)
        if (auto card = deck_->removeTopCard())
            reserve_->addCard(card);
    turnUpReserve();
    // With the base card, the 13 in the reserve and one card for each wing, 22 are out and 30 stay
    // in the stock.
    for (auto& wing : foundations_) {
        if (auto card = deck_->removeTopCard()) {
            wing->addBit(card);
            card->setFaceUp(true);
        }
    }
    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
    setDeckIsDead(false);
}

void EagleWing::turnUpReserve() {
    if (!reserve_->cards().empty())
        reserve_->cards().back()->setFaceUp(true);
}

// Serves the refilling of a wing, so unlike a tap on the stock it neither ends the turn nor
// touches the dead mark. With an empty stock it does nothing.
void EagleWing::turnStockCardOntoWaste() {
    if (auto card = deck_->removeTopCard()) {
        sink_->addCard(card);
        card->setFaceUp(true);
    }
}

// An empty foundation takes the base rank in any suit. No upper limit is tested because a single
// pack ends the pile by itself: from base 7 the thirteenth card is the 6, and the 7 it would ask
// for next already lies at the bottom.
bool EagleWing::fitsFoundation(const PlayingCard& card, const std::shared_ptr<Deck>& foundation) const {
    auto top = topPlayingCard(foundation);
    if (!top)
        return card.rank() == baseRank_;
    return top->suit() == card.suit() && card.rank() == nextRank(top->rank());
}

bool EagleWing::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    if (cardMoveAnimating() || !bit)
        return false;
    if (!isRun(bit))
        return true;
    auto bottom = movingCard(bit);
    // A pair is the largest run that moves, so a full wing of three cannot be carried off whole.
    return runCards(bit).size() <= 2 && bottom && bottom->faceUp();
}

bool EagleWing::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_ || dst == reserve_)
        return false;
    auto c = movingCard(bit);
    if (!c)
        return false;
    // The cards that would move: a run's own, or for a card still lying in a wing (the move
    // search asks with the bottom card of a run in place) that card and all above it.
    int n = 1;
    if (isRun(bit)) {
        n = static_cast<int>(runCards(bit).size());
    } else if (auto pile = stackOf(src)) {
        const auto& bits = pile->bits();
        auto at = std::find(bits.begin(), bits.end(), bit);
        if (at != bits.end())
            n = static_cast<int>(bits.end() - at);
    }
    if (isOneOf(foundations_, dst)) {
        if (cardCount(dst) + n > 3)
            return false;
        auto top = topPlayingCard(dst);
        // While the reserve or waste has cards, refillThenFinish fills an emptied wing; the player
        // may choose a card for it only once both are gone.
        if (!top)
            return cardCount(reserve_) == 0 && cardCount(sink_) == 0;
        return top->suit() == c->suit() && c->rank() == previousRank(top->rank());
    }
    for (auto& f : aces_)
        if (f == dst)
            return !isRun(bit) && fitsFoundation(*c, f);
    return false;
}

bool EagleWing::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    // A tapped run goes to the first wing that takes it; foundations are not tried because they
    // refuse runs.
    if (isRun(bit)) {
        size_t count = runCards(bit).size();
        if (count > 2)
            return false;
        auto src = sourceOf(bit);
        for (auto& wing : foundations_) {
            if (wing == src || wing->numberOfBits() + count > 3)
                continue;
            if (canBitMoveFromTo(bit, src, wing)) {
                playRun(bit, src, wing);
                return true;
            }
        }
        return false;
    }
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
        for (int i = 0; i < turnOverCardCount(); ++i) {
            auto top = deck_->removeTopCard();
            if (!top)
                break;
            sink_->addCard(top);
            top->setFaceUpPretty(true);
        }
        // Only an exact 0 means the redeals are used up. A count of -1 stands for no limit, so the
        // stock stays alive then.
        if (deck_->cards().empty() && redeals_ == 0)
            setDeckIsDead(true);
        deckDeal();
        endTurn();
        return true;
    }
    if (!card->faceUp())
        return false;
    std::shared_ptr<BitHolder> target;
    for (auto& f : aces_) {
        if (f != src && fitsFoundation(*card, f)) {
            target = f;
            break;
        }
    }
    if (!target) {
        for (auto& wing : foundations_) {
            if (wing != src && wing->numberOfBits() < 3 && canBitMoveFromTo(card, src, wing)) {
                target = wing;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

bool EagleWing::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_ || !deck_->cards().empty())
        return false;
    if (redeals_ != -1 && redeals_ < 1)
        return false;
    // The stock is dead when none of the cards the next pass will show can go anywhere.
    size_t t = static_cast<size_t>(std::max(1, turnOverCardCount()));
    const auto& waste = sink_->cards();
    bool alive = false;
    // This has to run before the waste is emptied below. Turning t cards at a time leaves the last
    // of each group on top: with t = 3 and nine cards, indexes 2, 5 and 8 are tried.
    for (size_t i = t - 1; i < waste.size() && !alive; i += t) {
        for (auto& f : aces_)
            alive = alive || canBitMoveFromTo(waste[i], sink_, f);
        for (auto& wing : foundations_)
            alive = alive || canBitMoveFromTo(waste[i], sink_, wing);
    }
    setDeckIsDead(!alive);
    if (redeals_ != -1) {
        --redeals_;
        setStockFelt(deck_, redeals_);
    }
    deck_->addCardsNoPeeking(sink_->removeAllCards());
    deck_->flip();
    endTurn();
    deckDeal();
    return true;
}

void EagleWing::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    if (src == reserve_) {
        turnUpReserve();
    } else if (auto wing = stackOf(src);
               wing && wing->tag() == HolderTagTableau && wing->numberOfBits() == 0) {
        // The base class call is left to refillThenFinish, which makes it after the refill;
        // falling through to the call below would finish the move twice.
        refillThenFinish(wing, bit, src, dst);
        return;
    }
    CardGame::bitMovedFromTo(bit, src, dst);
}

void EagleWing::refillThenFinish(const std::shared_ptr<Stack>& wing, const std::shared_ptr<Bit>& bit,
                                 const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    // The reserve is used first, then the waste, then the stock. If all three are empty the wing
    // stays empty, and canBitMoveFromTo then lets the player fill it.
    if (!reserve_->cards().empty()) {
        auto card = reserve_->cards().back();
        auto reserve = reserve_;
        // The callback may run after the game is gone, so it holds the game weakly and gives up if
        // the lock fails.
        std::weak_ptr<Game> weakSelf = weak_from_this();
        animateAndPlace(card, reserve, wing, [weakSelf, card, reserve, wing, bit, src, dst](bool finished) {
            auto self = std::static_pointer_cast<EagleWing>(weakSelf.lock());
            if (!self)
                return;
            // A refused flight never left the reserve: the wing is filled at once and the move
            // that emptied it is recorded. A flight that left and did not finish was cancelled
            // (the table was cleaned or a new deal started): there is no move to record.
            bool refused = !reserve->cards().empty() && reserve->cards().back() == card;
            if (!finished && !refused)
                return;
            if (refused) {
                reserve->removeTopCard();
                wing->addBit(card);
            }
            card->setFaceUp(true);
            self->turnUpReserve();
            self->CardGame::bitMovedFromTo(bit, src, dst);
        });
        return;
    }
    if (auto top = topPlayingCard(sink_)) {
        sink_->removeTopCard();
        wing->addBit(top);
        top->setFaceUp(true);
        if (sink_->cards().empty())
            turnStockCardOntoWaste();
    } else if (auto card = deck_->removeTopCard()) {
        // The stock gives up to two cards here: the first fills the wing and the next starts the
        // waste again.
        card->setFaceUp(true);
        wing->addBit(card);
        turnStockCardOntoWaste();
    }
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> EagleWing::checkForWinner() {
    for (int i = 0; i < numAces_ && i < static_cast<int>(aces_.size()); ++i)
        if (cardCount(aces_[static_cast<size_t>(i)]) < 13)
            return nullptr;
    return currentPlayer();
}

void EagleWing::undoActionFinished() {
    // Foundation cards may go back to a wing, so the first foundation can be emptied by
    // legal play: the base rank comes from any foundation's bottom card, and the board is
    // refused only when none holds a card or they disagree.
    int base = 0;
    // A base of 0 means no card has been found yet and -1 a disagreement, which lasts through the
    // loop because no real rank equals -1.
    for (auto& f : aces_) {
        if (f->cards().empty())
            continue;
        int rank = RankOfSerial(f->cards().front()->serialNumber());
        if (base == 0)
            base = rank;
        else if (rank != base)
            base = -1;
    }
    // With every foundation empty (the base card went back to a wing) the board cannot
    // tell the base rank: the game's own history can, since every deal starts with the base
    // card on a foundation. Only a board with no such history, or disagreeing foundations,
    // is refused.
    if (base == 0)
        base = baseRankFromHistory();
    if (base <= 0) {
        setRestoredBoardInvalid(true);
        return;
    }
    baseRank_ = base;
    for (auto& f : aces_)
        setHolderImage(f, RankFeltImages[baseRank_]);
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
    // The position has changed, so an earlier dead mark no longer holds; the next redeal works it
    // out afresh.
    setDeckIsDead(false);
}

// Stops at the first foundation card found in the recorded boards, since on a freshly dealt board
// the base card is the only one there. Turns that are null or do not parse are skipped.
int EagleWing::baseRankFromHistory() const {
    for (const auto& turn : turns()) {
        if (!turn)
            continue;
        auto parsed = boardstate::parse(turn->boardState(), BitHolder::getNumberBits());
        if (!parsed)
            continue;
        for (const auto& entry : parsed->entries) {
            for (const auto& f : aces_) {
                if (static_cast<int>(f->undotag()) == entry.holder) {
                    int rank = RankOfSerial(entry.serial);
                    // The range test keeps a bad serial from becoming an index into
                    // RankFeltImages; if nothing passes, the 0 returned makes undoActionFinished
                    // refuse the board.
                    if (rank >= 1 && rank <= 13)
                        return rank;
                }
            }
        }
    }
    return 0;
}

void registerEagleWingFamily() {
    addSolitaireGame<EagleWing>(73, "EagleWing", "Eagle Wing");
}
