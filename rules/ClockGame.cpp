#include "rules/ClockGame.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/Stack.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

const char* const ClockRankImages[13] = {
    "felt_a.png", "felt_2.png", "felt_3.png",  "felt_4.png", "felt_5.png", "felt_6.png", "felt_7.png",
    "felt_8.png", "felt_9.png", "felt_10.png", "felt_j.png", "felt_q.png", "felt_k.png"};

platform::Point ClockFacePoint(int slot, platform::Point centre, double rx, double ry, int* step) {
    int k = (17 - slot) % 12;
    if (step)
        *step = k;
    // The angle is kept in single precision, as the clock faces were always drawn.
    float t = static_cast<float>(k * 2 * M_PI / 12);
    return {centre.x + rx * std::sin(static_cast<double>(t)),
            centre.y + ry * std::cos(static_cast<double>(t))};
}

double ClockFaceFloor() {
    const auto& device = platform::DeviceProfile::current();
    const double board = BoardHeight();
    // On its side the bar is 50 points tall, centred 24 points above the board's foot (at the top
    // on a phone set so); upright it is 96 tall, centred half a button (22 or 32) above the foot.
    if (device.isLandscape())
        return device.isTablet() || !TableServices::get().menuAtTop() ? board - 49 : board;
    return board - (device.isTablet() ? 80 : 70);
}

double ClockRingRadius(double w, double h) {
    // Neighbours stand 30 degrees apart: each pile's inner corners must stay inside its own 15
    // degrees either side of its radius.
    return h / 2 + w / (2 * std::tan(M_PI / 12)) + 2;
}

void RotateHolder(const std::shared_ptr<BitHolder>& holder, double degrees) {
    if (holder)
        holder->setValueForKeyPath("transform.rotation", degrees * M_PI / 180);
}

// ---- Clock Patience -----------------------------------------------------------------------------

bool ClockGame::isGermanClock() const {
    return dynamic_cast<const GermanClock*>(this) != nullptr;
}

SolitaireGame::Layout ClockGame::beginClockLayout(double unit) {
    auto l = beginLayout(1, iOS());
    static_cast<BoardUnits&>(l) = boardUnitsOfPitch(unit);
    layoutCardSize_ = {l.w, l.h};
    Card::setCardSize({l.w, l.h});
    layout_ = l;
    return l;
}

void ClockGame::setUpBoard() {
    double W = table_ ? table_->bounds().width() : 0;
    double H = table_ ? table_->bounds().height() : 0;
    // The face (outer piles at 0.38 R, their cards reaching h / 2 further) stands between the
    // table's top and the menu bar. Where it is taller than that room (a phone on its side) it
    // shrinks to fit, and the cards with it until the 3 and 9 rank piles clear the centre piles.
    const double floorY = ClockFaceFloor();
    double R = std::min(W, H);
    Layout l;
    for (double e = iOS();; e += 0.25) {
        l = beginClockLayout(std::floor(std::max(W, H) / (e + 12)));
        R = std::min(std::min(W, H), (floorY - l.h - 2 * l.g) / 0.76);
        if (R >= std::min(W, H) || 0.23 * R - l.h / 2 >= l.w + l.g || e >= 12)
            break;
    }
    foundations_.clear();
    destination_.clear();
    const double reach = 0.38 * R + l.h / 2;
    platform::Point c{l.W / 2, std::max(std::min(l.H / 2 - 3 * l.g, floorY - l.g - reach), l.g + reach)};

    deck_ = makeStock(PlayingCard::cardClass(), 1, {c.x - l.w / 2 - l.g, c.y});
    table_->addSublayer(deck_);
    // The king pile has no background of its own: its picture lies beneath it.
    addEmptyMarker("felt_k.png", {c.x + l.w / 2 + l.g, c.y});
    sink_ = makeDeckAt({c.x + l.w / 2 + l.g, c.y}, HolderTagFoundation);
    sink_->setGameTag(13);
    sink_->setBackgroundColor(std::nullopt);

    for (int i = 0; i < 12; ++i) {
        int k = 0;
        auto rankPile = makeDeckAt(ClockFacePoint(i, c, 0.23 * R, 0.23 * R, &k), HolderTagFoundation);
        rankPile->setGameTag(i + 1);
        setHolderImage(rankPile, ClockRankImages[i]);
        RotateHolder(rankPile, 180 - 30 * k);
        destination_.push_back(rankPile);

        auto outer = Deck::make();
        outer->setPosition(ClockFacePoint(i, c, 0.38 * R, 0.38 * R));
        outer->setBackgroundColor(SharedSlotColor());
        outer->setTag(HolderTagTableau);
        outer->setGameTag(99);
        RotateHolder(outer, 180 - 30 * k);
        table_->addSublayer(outer);
        for (int n = 0; n < 4; ++n)
            if (auto card = deck_->removeTopCard())
                outer->addCard(card);
        foundations_.push_back(outer);
    }
    if (!deck_->cards().empty())
        deck_->cards().back()->setFaceUp(true);
}

bool ClockGame::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    return card && card->faceUp() && src && card->rank() != src->gameTag();
}

bool ClockGame::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst)
        return false;
    auto card = playingCard(bit);
    return card && card->faceUp() && dst->gameTag() == card->rank();
}

bool ClockGame::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card || !card->faceUp())
        return false;
    auto src = card->holder();
    if (!src || src->gameTag() == card->rank())
        return false;
    int rank = card->rank();
    auto target = rank == 13 ? sink_ : destination_[static_cast<size_t>(rank - 1)];
    playCard(card, src, target);
    return true;
}

void ClockGame::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                               const std::shared_ptr<BitHolder>& dst) {
    if (!isGermanClock()) {
        // The played rank names the pile turned up next: the centre stock for a king.
        if (auto card = playingCard(bit)) {
            int rank = card->rank();
            auto next = rank == 13 ? deck_ : foundations_[static_cast<size_t>(rank - 1)];
            if (!next->cards().empty())
                next->cards().back()->setFaceUpPretty(true);
        }
    }
    CardGame::bitMovedFromTo(bit, src, dst);
}

void ClockGame::scoreMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (winner())
        return;
    CardGame::scoreMovedFromTo(bit, src, dst);
    setScore(score() + 100);
}

std::shared_ptr<Player> ClockGame::checkForWinner() {
    for (auto& pile : destination_)
        if (cardCount(pile) != 4)
            return nullptr;
    return cardCount(sink_) == 4 ? currentPlayer() : nullptr;
}

// ---- German Clock -------------------------------------------------------------------------------

void GermanClock::setUpBoard() {
    // The clock's radius follows the height on a table on its side; upright the width is the
    // shorter side and sets it, as for Clock Patience, so the 3 and 9 stay on the table. The face
    // stands between the table's top and the menu bar: where that room is short (a phone on its
    // side) the radius keeps to it, and the cards shrink until neighbouring hours stay apart.
    const double floorY = ClockFaceFloor();
    Layout l;
    double radius = 0;
    for (double e = iOS();; e += 0.25) {
        l = beginLayout(e + 10, e);
        radius = std::min(0.35 * std::min(l.W, l.H), (floorY - l.h) / 2 - l.g);
        if (radius >= ClockRingRadius(l.w, l.h) || e >= 10)
            break;
    }
    foundations_.clear();
    destination_.clear();
    const double reach = radius + l.h / 2;
    platform::Point c{l.W / 2, std::max(std::min(l.H / 2 - 3 * l.g, floorY - l.g - reach), l.g + reach)};

    deck_ = makeStock(PlayingCard::cardClass(), 1, {c.x - l.w - l.g, c.y});
    table_->addSublayer(deck_);
    sink_ = makeDeckAt({c.x + l.w + l.g, c.y}, HolderTagWaste);
    sink_->setBackgroundColor(std::nullopt);
    setHolderImage(sink_, "felt_03.png");

    for (int i = 0; i < 12; ++i) {
        int k = 0;
        auto pile = makeDeckAt(ClockFacePoint(i, c, radius, radius, &k), HolderTagFoundation);
        pile->setGameTag(i + 1);
        setHolderImage(pile, ClockRankImages[i]);
        RotateHolder(pile, -30 * k);
        foundations_.push_back(pile);
    }
    auto kings = makeDeckAt(c, HolderTagFoundation);
    kings->setGameTag(13);
    setHolderImage(kings, ClockRankImages[12]);
    foundations_.push_back(kings);

    currentRank_ = -1;
    redeals_ = 2;
    setStockFelt(deck_, redeals_);
}

bool GermanClock::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src) {
    return !cardMoveAnimating() && bit && src && (src == deck_ || src == sink_);
}

bool GermanClock::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                                   const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || !isOneOf(foundations_, dst))
        return false;
    auto card = playingCard(bit);
    if (!card || !card->faceUp() || dst->gameTag() != card->rank())
        return false;
    if (currentRank_ != -1 && currentRank_ != card->suit())
        return false;
    auto top = topPlayingCard(dst);
    return !top || top->color() != card->color();
}

void GermanClock::dealToWaste(std::function<void()> then) {
    auto card = deck_->cards().empty() ? nullptr : deck_->cards().back();
    if (!card) {
        if (then)
            then();
        return;
    }
    card->setFaceUp(true);
    std::weak_ptr<Game> weakSelf = weak_from_this();
    auto stock = deck_;
    auto waste = sink_;
    animateAndPlace(card, stock, waste, [weakSelf, card, stock, waste, then](bool finished) {
        if (!weakSelf.lock())
            return;
        // A refused flight leaves the card on the stock: it goes to the waste at once, so
        // the board recorded at the end of the turn holds all 52 cards. A flight that left
        // and did not finish was cancelled (a cleaned table, a new deal): nothing to record.
        bool refused = !stock->cards().empty() && stock->cards().back() == card;
        if (!finished && !refused)
            return;
        if (refused) {
            stock->removeTopCard();
            waste->addCard(card);
            card->setFaceUp(true);
        }
        if (then)
            then();
    });
}

bool GermanClock::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
    if (src == deck_) {
        std::weak_ptr<Game> weakSelf = weak_from_this();
        dealToWaste([weakSelf] {
            if (auto self = std::static_pointer_cast<GermanClock>(weakSelf.lock())) {
                self->deckDeal();
                self->endTurn();
            }
        });
        return true;
    }
    for (auto& pile : foundations_) {
        if (canBitMoveFromTo(card, src, pile)) {
            playCard(card, src, pile);
            return true;
        }
    }
    return false;
}

void GermanClock::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    if (auto card = playingCard(bit)) {
        currentRank_ = card->suit();
        bool roundComplete = true;
        for (auto& pile : foundations_) {
            auto top = topPlayingCard(pile);
            if (!top || top->suit() != currentRank_)
                roundComplete = false;
        }
        if (roundComplete)
            currentRank_ = -1;
    }
    if (deck_->cards().empty() || dst == sink_) {
        ClockGame::bitMovedFromTo(bit, src, dst);
        return;
    }
    // The next stock card belongs to this move's turn: the turn ends once it lies on the
    // waste, so the recorded board never misses the card in flight.
    std::weak_ptr<Game> weakSelf = weak_from_this();
    dealToWaste([weakSelf, bit, src, dst] {
        if (auto self = std::static_pointer_cast<GermanClock>(weakSelf.lock())) {
            self->deckDeal();
            self->ClockGame::bitMovedFromTo(bit, src, dst);
        }
    });
}

bool GermanClock::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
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

bool GermanClock::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

std::shared_ptr<Player> GermanClock::checkForWinner() {
    for (auto& pile : foundations_)
        if (cardCount(pile) != 4)
            return nullptr;
    return currentPlayer();
}

void GermanClock::undoActionFinished() {
    // Rounds fill every pile with one card of a suit: while a round is under way the fuller
    // piles show its suit; when all piles hold the same number the round is complete (or
    // none has begun) and any suit may follow.
    size_t most = 0;
    for (auto& pile : foundations_)
        most = std::max(most, pile->cards().size());
    currentRank_ = -1;
    for (auto& pile : foundations_) {
        if (pile->cards().size() < most) {
            // An unfinished round: its suit is on top of the first of the fuller piles.
            for (auto& fuller : foundations_) {
                if (fuller->cards().size() == most) {
                    if (auto top = topPlayingCard(fuller))
                        currentRank_ = top->suit();
                    break;
                }
            }
            break;
        }
    }
    setStockFelt(deck_, redeals_);
}

void registerClockFamily() {
    addSolitaireGame<ClockGame>(24, "ClockGame", "Clock Patience");
    addSolitaireGame<GermanClock>(26, "GermanClock", "German Clock");
}
