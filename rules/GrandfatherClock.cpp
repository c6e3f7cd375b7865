#include "rules/GrandfatherClock.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/ClockGame.h"
#include "rules/SolitaireRules.h"
#include "table/VUZLayer.h"

namespace {
constexpr std::int64_t kColumnTag = 99;
}  // namespace

int GrandfatherClock::startSerial(int slot) {
    static const int ranks[12] = {10, 11, 12, 13, 2, 3, 4, 5, 6, 7, 8, 9};
    static const int suits[4] = {2, 0, 1, 3};
    return suits[slot % 4] * 13 + ranks[slot];
}

namespace {
// The clock's card columns across a table: thirteen on a tablet, twelve on a phone.
double clockColumns() {
    return platform::DeviceProfile::current().isTablet() ? 13 : 12;
}
}  // namespace

GrandfatherClock::Plan GrandfatherClock::plan(const BoardUnits& l) const {
    const bool tablet = platform::DeviceProfile::current().isTablet();
    const double W = table_ ? table_->bounds().width() : 0, H = table_ ? table_->bounds().height() : 0;
    const double BH = BoardHeight(), floorY = ClockFaceFloor();
    const bool upright = H > W;
    // The columns, bottom left of the right part of the table; upright, the table is too narrow for
    // a clock beside them, so they are centred and the clock stands above them.
    Plan p;
    p.u = l.a;
    const double h0 = tablet ? 2.6 * l.h : 2 * l.h;
    const double xp = tablet ? std::floor(0.705 * W - 4 * l.w) : std::floor(0.7 * W - 4 * l.w);
    p.height = h0 - 5 * l.g;
    p.step = std::floor((p.height - l.h) / 2);
    // On a short table (a phone on its side) the columns would start above its top edge: they
    // come down onto the table.
    p.y = std::max(std::floor(BH - 4 * l.h - p.height), l.g);
    p.x0 = upright ? std::floor((W - 8 * p.u + l.g) / 2) : xp - 3 * l.g;
    if (upright) {
        // A circle as wide as the table allows, centred in the room above the columns.
        p.rx = p.ry = std::floor(std::min(W / 2 - l.h / 2 - l.g, (p.y - 2 * l.g - l.h) / 2));
        p.centre = {W / 2, std::floor(p.y / 2)};
        return p;
    }
    // On its side the clock stands in the left part of the table: a circle wide enough for its
    // hours to stay apart, between the table's top and the menu bar, and the columns begin to its
    // right.
    p.rx = p.ry = std::max(0.2 * H, ClockRingRadius(l.w, l.h));
    const double reach = p.rx + l.h / 2;
    p.centre = {std::max(0.2 * W, reach + l.g),
                std::max(std::min(0.5 * H, floorY - l.g - reach), l.g + reach)};
    p.x0 = std::max(p.x0, p.centre.x + reach + l.g);
    p.fits = 2 * (reach + l.g) <= floorY && p.x0 + 7 * p.u + l.w <= W;
    return p;
}

std::optional<PileFit> GrandfatherClock::pileFit() const {
    // Where the clock and the columns do not fit side by side, the cards shrink as the landscape
    // allowance shrinks them.
    const double W = table_ ? table_->bounds().width() : 0;
    const double columns = clockColumns();
    double least = iOS();
    while (least < columns && !plan(boardUnits(W, columns + least)).fits)
        least += 0.25;
    auto own = [this](const BoardUnits& b) {
        const Plan p = plan(b);
        return PileRoom{p.y, p.y + p.height};
    };
    auto longer = [this](const BoardUnits& b) {
        const Plan p = plan(b);
        return PileRoom{p.y, std::max(p.y + p.height, std::floor(ClockFaceFloor() - b.g))};
    };
    return PileFit{columns, least, {own, longer}};
}

void GrandfatherClock::setUpBoard() {
    auto l = beginFittedLayout();
    foundations_.clear();
    columns_.clear();
    const Plan p = plan(l);
    const double u = p.u, step = p.step, y = p.y, x0 = p.x0, rx = p.rx, ry = p.ry;
    const platform::Point centre = p.centre;
    const bool longer = cardSizeChoice() && cardSizeChoice()->room == 1;
    const double height = longer ? std::max(p.height, std::floor(ClockFaceFloor() - l.g) - y) : p.height;

    // The dealing deck and the holding pile are holders (they keep their numbers in the
    // board-state string) but never lie on the table.
    auto deck = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck->shuffle();
    deck->faceUp();

    for (int i = 0; i < 12; ++i) {
        int k = 0;
        auto pile = makeDeckAt(ClockFacePoint(i, centre, rx, ry, &k), HolderTagFoundation);
        pile->setGameTag(i + 1);
        RotateHolder(pile, 180 - 30 * k);
        foundations_.push_back(pile);
    }
    auto holding = Deck::make();
    for (int n = 0; n < 52; ++n) {
        auto card = deck->removeTopCard();
        if (!card)
            break;
        card->setFaceUp(true);
        std::shared_ptr<Deck> to = holding;
        for (int j = 0; j < 12; ++j)
            if (card->serialNumber() == startSerial(j))
                to = foundations_[static_cast<size_t>(j)];
        to->addCard(card);
    }

    for (int i = 0; i < 8; ++i) {
        auto column = makePile({x0 + i * u, y, l.w, height}, step, HolderTagTableau, false);
        column->setBackgroundColor(SharedSlotColor());
        column->setGameTag(kColumnTag);
        column->setShrinkFaceup(true);
        sizeCardsBy(column);
        columns_.push_back(column);
        for (int n = 0; n < 5; ++n) {
            if (auto card = holding->removeTopCard()) {
                column->addBit(card);
                card->setFaceUp(true);
            }
        }
    }
}

bool GrandfatherClock::canBitMoveFrom(const std::shared_ptr<Bit>& bit,
                                      const std::shared_ptr<BitHolder>& src) {
    return !cardMoveAnimating() && bit && src && src->gameTag() == kColumnTag;
}

bool GrandfatherClock::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&,
                                        const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || isRun(bit))
        return false;
    auto c = playingCard(bit);
    if (!c)
        return false;
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        if (!top || top->suit() != c->suit())
            return false;
        return c->rank() == top->rank() + 1 || (top->rank() == 13 && c->rank() == 1);
    }
    if (isOneOf(columns_, dst)) {
        auto top = topPlayingCard(dst);
        return !top || top->rank() == c->rank() + 1;
    }
    return false;
}

bool GrandfatherClock::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating())
        return false;
    auto card = playingCard(bit);
    if (!card)
        return false;
    auto src = card->holder();
    if (!src || !isOneOf(columns_, src))
        return false;
    for (auto& pile : foundations_) {
        if (canBitMoveFromTo(card, src, pile)) {
            playCard(card, src, pile);
            return true;
        }
    }
    for (auto& column : columns_) {
        if (column != src && canBitMoveFromTo(card, src, column)) {
            playCard(card, src, column);
            return true;
        }
    }
    return false;
}

void GrandfatherClock::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                      const std::shared_ptr<BitHolder>& dst) {
    if (auto column = stackOf(dst); column && isOneOf(columns_, column))
        column->shrinkStack();
    CardGame::bitMovedFromTo(bit, src, dst);
}

void GrandfatherClock::scoreMovedFromTo(const std::shared_ptr<Bit>& bit,
                                        const std::shared_ptr<BitHolder>& src,
                                        const std::shared_ptr<BitHolder>& dst) {
    if (winner())
        return;
    CardGame::scoreMovedFromTo(bit, src, dst);
    auto card = playingCard(bit);
    if (card && isOneOf(foundations_, dst))
        setScore(score() + (dst->gameTag() == card->rank() ? 1000 : 100));
}

std::shared_ptr<Player> GrandfatherClock::checkForWinner() {
    for (auto& pile : foundations_) {
        auto top = topPlayingCard(pile);
        if (!top || top->rank() != pile->gameTag())
            return nullptr;
    }
    return currentPlayer();
}

void registerGrandfatherClockFamily() {
    addSolitaireGame<GrandfatherClock>(25, "GrandfatherClock", "Grandfather's Clock");
}
