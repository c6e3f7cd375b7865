/*
 * Runs a two-deck solitaire in which single cards build in alternating colours, up on eight
 * foundations and down on eight piles. Mind the names: aces_ holds the foundations, while
 * foundations_ holds the tableau piles. pileFit and the layout helpers size the cards, setUpBoard
 * deals, and moves are judged by canBitMoveFrom and canBitMoveFromTo or picked by clickedBit.
 * bitMovedFromTo then refills what a move emptied, taking from the waste before the stock.
 */
#include "rules/RedAndBlack.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

namespace {
constexpr double kRedAndBlackColumns = 9;

// On its side the menu bar covers the board's foot: the stock and waste rise until they end above
// it.
double stockCentreY(double BH, double h) {
    const double cover = landscapeBarCover();
    // y is the centre of the stock and grows downwards. Portrait lifts it one card height above
    // y0, a tablet on its side keeps y0, and other devices lift it a quarter of a card.
    const double y0 = std::floor(BH - 0.75 * h);
    const double y = IsBoardPortrait()                               ? y0 - h
                     : platform::DeviceProfile::current().isTablet() ? y0
                                                                     : y0 - 0.25 * h;
    // The smaller y wins, so the bar can raise the stock but not lower it; the second value puts
    // the stock's lower edge on the bar's upper edge.
    return cover > 0 ? std::min(y, std::floor(BH - cover - h / 2)) : y;
}

// The columns' room: from below the foundations down to the stock's top.
PileRoom columnRoom(double H, const BoardUnits& b) {
    // S is the full column length. The room ends sooner if the stock's upper edge, half a card
    // above its centre, comes first.
    const double S = H - 1.5 * b.h - 6 * b.g;
    const double top = std::floor(BoardHeight() - (0.75 * b.h + S));
    return {top, std::min(top + S, stockCentreY(BoardHeight(), b.h) - b.h / 2)};
}
}  // namespace

std::optional<PileFit> RedAndBlack::pileFit() const {
    if (!table_)
        return PileFit{kRedAndBlackColumns, 0, {}};
    const double H = table_->bounds().height();
    // The least allowance at which a dealt column (one card) ends above the stock.
    const double e =
        allowanceThatFits(table_->bounds().width(), kRedAndBlackColumns, 0, [&](const BoardUnits& b, double) {
            const PileRoom room = columnRoom(H, b);
            return room.top + b.h <= room.bottom;
        });
    // H is captured by value because the lambda leaves with the returned fit, after the locals
    // here are gone.
    return PileFit{kRedAndBlackColumns, e, {[H](const BoardUnits& b) { return columnRoom(H, b); }}};
}

void RedAndBlack::setUpBoard() {
    auto l = beginFittedLayout();
    const double P = l.a;
    // Emptied first, so a new deal on the same object does not add its holders to the old ones.
    aces_.clear();
    foundations_.clear();

    double stockY = stockCentreY(l.BH, l.h);
    double stockX = std::floor(l.W / 2 - l.w / 2);
    // Stock and waste go on the table last, so they lie above everything else.
    deck_ = makeStock(PlayingCard::cardClass(), 2, {stockX, stockY});
    sink_ = Deck::make();
    sink_->setPosition({stockX + P, stockY});
    sink_->setTag(HolderTagWaste);
    sink_->showCount(false);

    double topY = std::floor(l.BH - (l.H - l.h / 2 - l.g));
    for (int i = 0; i < 8; ++i)
        aces_.push_back(makeDeckAt({l.w + l.g / 2 + i * P, topY}, HolderTagFoundation));

    // The aces start the foundations in the order they turn up; the rest go back to the
    // stock in the reverse of the order drawn.
    size_t nextAce = 0;
    // Goes through the whole stock, with the waste as a holding place. Two decks hold eight aces,
    // so 96 of the 104 cards go back.
    for (int n = 0; n < 104; ++n) {
        auto card = deck_->removeTopCard();
        if (!card)
            break;
        if (RankOfSerial(card->serialNumber()) == 1 && nextAce < aces_.size()) {
            card->setFaceUp(true);
            aces_[nextAce++]->addCard(card);
        } else {
            sink_->addCard(card);
        }
    }
    deck_->addCards(sink_->removeAllCards());

    const PileRoom room = columnRoom(l.H, l);
    const double S = room.length();
    // Ten steps and one whole card fit the room, but a step is at most 0.4 of a card. With S = 300
    // and h = 80 it is min(22, 32) = 22; with S = 500 it is min(42, 32) = 32.
    double step = std::min(std::floor((S - l.h) / 10), 0.4 * l.h);
    for (int k = 0; k < 8; ++k) {
        auto pile = makePile({std::floor(l.w / 2 + l.g / 2) + k * P, room.top, l.w, S}, step,
                             HolderTagTableau, false);
        sizeCardsBy(pile);
        foundations_.push_back(pile);
        if (auto card = deck_->removeTopCard()) {
            pile->addBit(card);
            card->setFaceUp(true);
        }
    }
    redeals_ = 0;
    setStockFelt(deck_, redeals_);
    // The piles took eight of the 96 cards, so this turns the first of 88 and leaves 87 in the
    // stock.
    turnStockCardOntoWaste();
    table_->addSublayer(deck_);
    table_->addSublayer(sink_);
}

// While redeals_ stays at the 0 set by setUpBoard, the answer is false.
bool RedAndBlack::canStillRedeal() {
    if (cardCount(deck_) == 0 && cardCount(sink_) == 0)
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

void RedAndBlack::turnStockCardOntoWaste() {
    if (auto card = deck_->removeTopCard()) {
        sink_->addCard(card);
        card->setFaceUp(true);
    }
}

// Cards move one at a time. The source is not looked at here; canBitMoveFromTo is what refuses
// cards from the stock.
bool RedAndBlack::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return !cardMoveAnimating() && bit && !isRun(bit);
}

bool RedAndBlack::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                   const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_ || dst == sink_)
        return false;
    auto c = movingCard(bit);
    if (!c)
        return false;
    // Piles build down: a red 6 goes on a black 7, and an empty pile takes a king. Foundations are
    // not barred as a source, so a card may come back from one.
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        if (!top)
            return c->rank() == 13;
        return c->rank() == top->rank() - 1 && c->color() != top->color();
    }
    // Foundations build up: a red 5 goes on a black 4. The run test guards callers that did not
    // ask canBitMoveFrom first.
    if (isOneOf(aces_, dst)) {
        if (isRun(bit))
            return false;
        auto top = topPlayingCard(dst);
        if (!top)
            return c->rank() == 1;
        return c->rank() == top->rank() + 1 && c->color() != top->color();
    }
    return false;
}

bool RedAndBlack::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit || isRun(bit))
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src)
        return false;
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
    // The build rules of canBitMoveFromTo are written out again here and in the next loop, so a
    // change of rule has to be made in both methods. Foundations are tried before piles.
    for (auto& f : aces_) {
        auto top = topPlayingCard(f);
        if (top ? (top->rank() + 1 == card->rank() && top->color() != card->color()) : card->rank() == 1) {
            target = f;
            break;
        }
    }
    if (!target) {
        for (auto& pile : foundations_) {
            auto top = topPlayingCard(pile);
            // An empty pile is passed over, so a tapped king does not move to one, though it may
            // be dragged there.
            if (top && top->rank() == card->rank() + 1 && top->color() != card->color()) {
                target = pile;
                break;
            }
        }
    }
    if (!target)
        return false;
    playCard(card, src, target);
    return true;
}

bool RedAndBlack::actionForEmptyHolder(const std::shared_ptr<BitHolder>&) {
    // The stock is gone through once: with no redeal, a tap on the empty stock does nothing.
    return false;
}

void RedAndBlack::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                 const std::shared_ptr<BitHolder>& dst) {
    // Two cases need a refill. If the waste was played empty, the next stock card is turned onto
    // it. If a pile was emptied, it takes the top of the waste, or the top of the stock when the
    // waste is empty, and a waste left without cards then gets a new one. For example, a lone
    // queen on the waste fills the pile and the next stock card replaces her.
    if (src == sink_ && sink_->cards().empty()) {
        turnStockCardOntoWaste();
    } else if (auto pile = stackOf(src);
               pile && pile->tag() == HolderTagTableau && pile->numberOfBits() == 0) {
        // The emptied pile is refilled within the same turn, and the refill is scored.
        if (auto top = topPlayingCard(sink_)) {
            sink_->removeTopCard();
            pile->addBit(top);
            top->setFaceUp(true);
            if (sink_->cards().empty())
                turnStockCardOntoWaste();
            scoreMovedFromTo(top, sink_, pile);
        } else if (auto card = deck_->removeTopCard()) {
            card->setFaceUp(true);
            pile->addBit(card);
            turnStockCardOntoWaste();
            scoreMovedFromTo(card, deck_, pile);
        }
    }
    // Called last, so the refilled table is in place when CardGame handles the move.
    CardGame::bitMovedFromTo(bit, src, dst);
}

// Eight foundations of 13 cards account for all 104.
std::shared_ptr<Player> RedAndBlack::checkForWinner() {
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

void RedAndBlack::undoActionFinished() {
    setStockFelt(deck_, redeals_);
}

void registerRedAndBlackFamily() {
    addSolitaireGame<RedAndBlack>(6, "RedAndBlack", "Red And Black");
}
