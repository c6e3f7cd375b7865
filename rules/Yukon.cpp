/*
 * Lays out and plays two seven-pile solitaires that differ here in one rule, buildsOn. setUpBoard
 * fits the board with pileFit and yukonPileRoom, deals the whole pack into the piles and fills
 * aces_ and foundations_, which the later methods search. A drag is judged by canBitMoveFrom and
 * canBitMoveFromTo, while a tap makes clickedBit pick the target itself and hand it to playCard.
 * bitMovedFromTo then turns up the card left on top, and checkForWinner reads only the
 * foundations.
 */
#include "rules/Yukon.h"

#include <algorithm>
#include <cmath>

#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/BoardUIView.h"

namespace {
// Shared by both games and kept between deals, so it holds until resetWideScreen clears it.
int gWideScreen = -1;  // -1 not computed yet

}  // namespace

// The same loss is both taken from the money and returned, so the two figures must change
// together.
int Yukon::chipsIn() {
    spendMoney(-52);
    return -52;
}

bool Yukon::wideScreen() const {
    // Orientation is asked on each call and kept out of the cache, because the device can turn;
    // only the answer about the kind of phone is stored.
    if (IsBoardPortrait())
        return false;
    if (gWideScreen < 0)
        gWideScreen = (IsNotchedPhone() || IsLargePhone()) ? 1 : 0;
    return gWideScreen == 1;
}

void Yukon::resetWideScreen() {
    gWideScreen = -1;
}

namespace {
// The piles' room: below the row of foundations, or (a wide table, the foundations in a column
// at the right) the table's whole height.
PileRoom yukonPileRoom(double H, bool wide, const BoardUnits& b) {
    // Both callers, pileFit and setUpBoard, must pass the same height and wide flag, or the cards
    // would be fitted to a room the piles don't get.
    if (!wide)
        return roomBelowTopRow(H, b);
    const double ph = H - 2 * b.g;
    // One gap stays free above and below: with a board and table height of 400 and a gap of 8, the
    // room is 384 long and starts at 8.
    const double top = std::floor(BoardHeight() - (b.g + ph));
    return {top, top + ph};
}
}  // namespace

std::optional<PileFit> Yukon::pileFit() const {
    const double H = table_ ? table_->bounds().height() : 0;
    // The lambda copies H and wide, so it stays valid after this method returns.
    return PileFit{
        8, iOS(), {[H, wide = wideScreen()](const BoardUnits& b) { return yukonPileRoom(H, wide, b); }}};
}

void Yukon::setUpBoard() {
    const double given = iOS();
    bool wide = wideScreen();
    // The fit may raise the allowance above the given one; l.e is the value it settled on, and the
    // positions below must use that.
    auto l = beginFittedLayout();
    const double e = l.e;
    // Emptied first, since the loops below append and a second deal would otherwise keep the old
    // holders.
    aces_.clear();
    foundations_.clear();
    // This is the centre line of the top row, not its upper edge: with equal board and table
    // heights, a card height of 100 and a gap of 8, it lies at 58.
    double topY = std::floor(l.BH - (l.H - l.h / 2 - l.g));
    // On a wide table the foundations keep to the right edge; the rest moves in.
    const double x0 = std::floor((e - given) * l.a / 2);
    const double rowX = wide ? 0 : x0;

    // The dealing pack is placed but never shown; it is empty after the deal.
    platform::Point packAt = wide ? platform::Point{std::floor(l.W - (l.w + l.g)), topY}
                                  : platform::Point{rowX + std::floor(l.w + l.g), topY};
    // Unlike Zerline's stock, this pack is not added to the table here; it only supplies the cards
    // for the two deals below.
    auto pack = makeStock(PlayingCard::cardClass(), 1, packAt);
    setStockFelt(pack, redealCount());

    for (int i = 0; i < 4; ++i) {
        platform::Point at = wide ? platform::Point{std::floor(l.W - (l.w + l.g)), topY + i * (l.h + l.g / 2)}
                                  : platform::Point{rowX + std::floor(l.w + l.g) + i * l.a, topY};
        auto f = makeDeckAt(at, HolderTagFoundation);
        setHolderImage(f, "felt_a.png");
        aces_.push_back(f);
    }

    const PileRoom room = yukonPileRoom(l.H, wide, l);
    const double ph = room.length(), pileTop = room.top;
    // The longest dealt pile has eleven cards, hence ten steps. With a card height of 100 and a
    // room of 450 the step is 35, and 10 * 35 + 100 fills the room exactly; the cap of 0.4 card
    // heights stops a tall room from spreading the cards further.
    double step = std::min(std::floor((ph - l.h) / 10), 0.4 * l.h);
    for (int i = 0; i < 7; ++i) {
        double x = x0 + l.w / 2 + std::floor(l.g) + i * l.a;
        auto pile = makePile({x, pileTop, l.w, ph}, step, HolderTagTableau, true);
        sizeCardsBy(pile);
        // The pile is placed by its left edge but the marker by its centre, so the marker's x is
        // half a card width greater.
        addEmptyMarker("felt_k.png", {x0 + l.w + std::floor(l.g) + i * l.a, std::floor(l.h / 2 + pileTop)});
        // Pile i gets i + 1 cards, 28 in all, and only the last is turned up, which leaves 21 face
        // down.
        for (int k = 0; k <= i; ++k)
            if (auto card = pack->removeTopCard())
                pile->addBit(card);
        turnUpTop(pile);
        foundations_.push_back(pile);
    }
    // The other 24 cards go face up, four to each pile but the first, so the last pile ends with
    // six cards down and five up.
    for (int i = 1; i < 7; ++i) {
        for (int k = 0; k < 4; ++k) {
            if (auto card = pack->removeTopCard()) {
                foundations_[static_cast<size_t>(i)]->addBit(card);
                card->setFaceUp(true);
            }
        }
    }
    redeals_ = redealCount();
}

bool Yukon::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

// A red six goes on a black seven. Faces are not looked at here, so canBitMoveFromTo tests the
// pile's top card itself.
bool Yukon::buildsOn(const PlayingCard& b, const PlayingCard& t) const {
    return t.color() != b.color() && t.rank() == b.rank() + 1;
}

// Here a six of hearts goes only on the seven of hearts. Drags and single-card taps both ask
// buildsOn, so this override changes them together.
bool RussianSolitaire::buildsOn(const PlayingCard& b, const PlayingCard& t) const {
    return t.suit() == b.suit() && t.rank() == b.rank() + 1;
}

bool Yukon::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                             const std::shared_ptr<BitHolder>& dst) {
    // Refused while a card is still travelling, as the holders may not yet show the final
    // position.
    if (cardMoveAnimating() || !dst)
        return false;
    auto b = movingCard(bit);
    if (!b)
        return false;
    if (isOneOf(aces_, dst)) {
        // Foundations take one card at a time, so a run is refused even if its first card would
        // fit.
        if (isRun(bit))
            return false;
        // Only the top card of a pile may go up. A dragged card is already off its pile; the
        // move search asks with the card still in place, so only a card lying under another
        // one is refused.
        if (auto pile = stackOf(src); pile) {
            const auto& bits = pile->bits();
            if (std::find(bits.begin(), bits.end(), b) != bits.end() && pile->topBit() != b)
                return false;
        }
        auto top = topPlayingCard(dst);
        // On a five of clubs only the six of clubs fits; an empty foundation takes only an ace.
        if (top)
            return top->suit() == b->suit() && b->rank() == top->rank() + 1;
        return b->rank() == 1;
    }
    if (isOneOf(foundations_, dst)) {
        auto t = topPlayingCard(dst);
        if (t)
            return t->faceUp() && buildsOn(*b, *t);
        // An empty pile takes only a king, alone or leading a run.
        return b->rank() == 13;
    }
    return false;
}

bool Yukon::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit)
        return false;
    // A tapped run is offered to the piles only, never to a foundation.
    if (isRun(bit))
        return playRunOnFirstPile(bit, foundations_);
    auto card = playingCard(bit);
    if (!card || !card->faceUp())
        return false;
    auto src = card->holder();
    std::shared_ptr<BitHolder> target;
    // Foundations are tried before piles, and the first match in order wins.
    for (auto& f : aces_) {
        auto top = topPlayingCard(f);
        if (top ? (top->suit() == card->suit() && top->rank() == card->rank() - 1) : card->rank() == 1) {
            target = f;
            break;
        }
    }
    if (!target) {
        for (auto& pile : foundations_) {
            auto t = topPlayingCard(pile);
            if (t ? buildsOn(*card, *t) : card->rank() == 13) {
                target = pile;
                break;
            }
        }
    }
    if (!target || !src)
        return false;
    playCard(card, src, target);
    return true;
}

void Yukon::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                           const std::shared_ptr<BitHolder>& dst) {
    // The uncovered card is turned before the base class handles the move, so the base already
    // finds it face up.
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> Yukon::checkForWinner() {
    // Four foundations of 13 hold the whole pack, so the piles needn't be checked; null means the
    // game goes on.
    for (auto& f : aces_)
        if (cardCount(f) < 13)
            return nullptr;
    return currentPlayer();
}

void registerYukonFamily() {
    addSolitaireGame<Yukon>(34, "Yukon", "Yukon");
    addSolitaireGame<RussianSolitaire>(35, "RussianSolitaire", "Russian Solitaire");
}
