#include "rules/LaBelleLucie.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "rules/BoardFit.h"
#include "rules/SolitaireRules.h"
#include "table/TableServices.h"
#include "table/VUZLayer.h"

namespace {
constexpr int kRestartMenuTag = 5;
// The ways the fans may stand, in order: as designed, five to a row as wide as the row allows,
// then four, three and two to a row (longer fans, more rows), where the rows stand clear of each
// other and of the bar: an upright table holds a long fan at the same card size in the screen's
// lower half, which five to a row leaves empty.
constexpr int kFanRooms = 5;
}  // namespace

LaBelleLucie::FanPlan LaBelleLucie::fanPlan(const BoardUnits& l, int room) const {
    const double W = table_ ? table_->bounds().width() : 0, H = table_ ? table_->bounds().height() : 0;
    const double u = l.a, ch = l.h, g = l.g;
    FanPlan p;
    p.top = std::floor(BoardHeight() - (ch + std::floor(H - 2 * ch - 4 * g)));
    p.x0 = std::floor(3 * g);
    // Five fans to a row, 2.5 columns apart and 2.4 wide, need 12.4 columns past their margin of
    // three gaps: more than an upright table's 12. There the fans close up, a tenth of a column
    // still between them, until the row ends that margin short of the right edge.
    p.perRow = room < 2 ? 5 : 6 - room;
    const double widest = std::floor((W - 2 * p.x0 + 0.1 * u) / p.perRow);
    p.pitch = 2.5 * u;
    if (room > 0 || p.x0 + 4 * p.pitch + 2.4 * u > W - p.x0)
        p.pitch = room > 0 ? widest : std::min(p.pitch, widest);
    p.width = p.pitch - 0.1 * u;
    // The rows close up until the last one ends above the menu bar over the board's foot.
    const int rows = (foundationCount() + p.perRow - 1) / p.perRow;
    const double cover = IsBoardPortrait() ? (room < 2 ? 0 : BoardFootCover()) : landscapeBarCover();
    p.rowPitch = 1.2 * ch;
    if (rows > 1 && cover > 0)
        p.rowPitch = std::min(p.rowPitch, std::floor((BoardHeight() - cover - ch - p.top) / (rows - 1)));
    // Fewer to a row takes rows that must not lie over each other.
    p.stands = room < 2 || p.rowPitch >= ch;
    return p;
}

std::optional<PileFit> LaBelleLucie::pileFit() const {
    std::vector<PileFit::Room> rooms;
    for (int r = 0; r < kFanRooms; ++r)
        rooms.push_back([this, r](const BoardUnits& b) {
            const FanPlan p = fanPlan(b, r);
            return p.stands ? PileRoom{0, p.width} : PileRoom{0, 0};
        });
    // Wide tables get three more columns of room.
    const double columns = table_ && table_->bounds().width() > 1.5 * table_->bounds().height() ? 15 : 12;
    return PileFit{columns, iOS(), std::move(rooms), true};
}

void LaBelleLucie::setUpBoard() {
    auto l = beginFittedLayout();
    const double e = l.e;
    aces_.clear();
    foundations_.clear();
    const double u = l.a, cw = l.w, ch = l.h, g = l.g, W = l.W, H = l.H;
    double y0 = std::floor(l.BH - (H - ch / 2 - g));

    deck_ = makeStock(PlayingCard::cardClass(), 1, {mirrored(cw / 2 + std::floor(g / 2) + e * cw / 2), y0});
    table_->addSublayer(deck_);
    aces_ = makeSuitFoundations(4, [&](int i) {
        return platform::Point{mirrored(W / 2 - 2.5 * cw - 2 * g + (i + 1) * u), y0};
    });
    if (acesStartOnFoundations()) {
        const int aces[4] = {1, 14, 27, 40};
        for (int i = 0; i < 4; ++i) {
            if (auto ace = deck_->removeCardWithSerialNumber(aces[i])) {
                aces_[static_cast<size_t>(i)]->addCard(ace);
                ace->setFaceUp(true);
            }
        }
    }

    // The fans as the piles on the table ask: their room chosen with the card size.
    const FanPlan p = fanPlan(l, cardSizeChoice() ? cardSizeChoice()->room : 0);
    // Six cards fill a fan; a wide fan's step stays half a card, so its short fans still look fanned.
    double fanStep = std::min(std::floor((p.width - cw) / 5), std::floor(cw / 2));
    bool kingSlots = kingFillsEmptyFan();
    for (int k = 0; k < foundationCount(); ++k) {
        int r = k / p.perRow, c = k % p.perRow;
        double x = p.x0 + c * p.pitch;
        double y = p.top + r * p.rowPitch;
        auto fan = Stack::make({cw / 2, ch / 2}, {fanStep, 0});
        fan->setFrame({x, y, p.width, ch});
        fan->setBackgroundColor(std::nullopt);
        fan->setDragAsStacks(false);
        fan->setUpsideDown(false);
        fan->setTag(HolderTagTableau);
        table_->addSublayer(fan);
        sizeCardsBy(fan);
        addEmptyMarker(kingSlots ? "felt_k.png" : "felt_02.png", {x + cw / 2, std::floor(y + ch / 2)});
        for (int n = 0; n < cardsPerFan(); ++n) {
            if (auto card = deck_->removeTopCard()) {
                fan->addBit(card);
                card->setFaceUp(true);
            }
        }
        foundations_.push_back(fan);
    }
    redeals_ = redealCount();
    setStockFelt(deck_, redeals_);
}

bool LaBelleLucie::fitsOn(const PlayingCard& card, const PlayingCard& top) const {
    if (top.rank() != card.rank() + 1)
        return false;
    switch (fanBuild()) {
        case FanBuild::InSuit:
            return top.suit() == card.suit();
        case FanBuild::AlternateColours:
            return top.color() != card.color();
        case FanBuild::AnySuit:
            return true;
    }
    return false;
}

bool LaBelleLucie::canBitMoveFrom(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>&) {
    return canPickUpFaceUpRun(bit);
}

bool LaBelleLucie::canBitMoveFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                    const std::shared_ptr<BitHolder>& dst) {
    if (cardMoveAnimating() || !dst || src == deck_ || dst == deck_)
        return false;
    auto card = movingCard(bit);
    if (!card)
        return false;
    if (isOneOf(aces_, dst))
        return suitFoundationTakes(bit, src, dst);
    if (isOneOf(foundations_, dst)) {
        auto top = topPlayingCard(dst);
        if (!top)
            return kingFillsEmptyFan() && card->rank() == 13;
        return top->faceUp() && fitsOn(*card, *top);
    }
    return false;
}

bool LaBelleLucie::clickedBit(const std::shared_ptr<Bit>& bit) {
    if (cardMoveAnimating() || !bit || isRun(bit))
        return false;
    auto card = cardOf(bit);
    if (!card)
        return false;
    auto playing = playingCard(bit);
    if (!playing)
        return turnUpTapped(card);
    auto src = card->holder();
    if (!playing->faceUp() || !src)
        return false;
    return playToSuitFoundationOrPile(playing, src, aces_, foundations_, [&](const PlayingCard* top, size_t) {
        return top ? fitsOn(*playing, *top) : kingFillsEmptyFan() && playing->rank() == 13;
    });
}

bool LaBelleLucie::redealAllowed() const {
    return mayTurnWasteOver(deck_);
}

bool LaBelleLucie::redeal() {
    if (!redealAllowed())
        return false;
    if (redeals_ != -1) {
        --redeals_;
        setStockFelt(deck_, redeals_);
    }
    std::vector<std::shared_ptr<Card>> gathered;
    for (auto& fan : foundations_)
        for (auto& bit : fan->removeAllBits())
            if (auto card = cardOf(bit))
                gathered.push_back(card);
    deck_->addCardsNoPeeking(gathered);
    deck_->shuffle();
    for (auto& fan : foundations_) {
        for (int n = 0; n < 3 && !deck_->cards().empty(); ++n) {
            auto card = deck_->removeTopCard();
            fan->addBit(card);
            card->setFaceUp(true);
        }
    }
    return true;
}

bool LaBelleLucie::canStillRedeal() {
    if (checkForWinner())
        return false;
    return redeals_ > 0 || redeals_ == -1;
}

bool LaBelleLucie::actionForEmptyHolder(const std::shared_ptr<BitHolder>& holder) {
    if (cardMoveAnimating() || !holder || holder != deck_)
        return false;
    if (!redeal())
        return false;
    endTurn();
    return true;
}

bool LaBelleLucie::fromMenuClick(const std::shared_ptr<MenuBit>& menuBit) {
    if (cardMoveAnimating() || !menuBit || menuBit->tag() != kRestartMenuTag || !canStillRedeal())
        return false;
    if (!redeal())
        return false;
    endTurn();
    return true;
}

void LaBelleLucie::bitMovedFromTo(const std::shared_ptr<Bit>& bit, const std::shared_ptr<BitHolder>& src,
                                  const std::shared_ptr<BitHolder>& dst) {
    turnUpTop(stackOf(src));
    CardGame::bitMovedFromTo(bit, src, dst);
}

std::shared_ptr<Player> LaBelleLucie::checkForWinner() {
    return winnerWhenFoundationsFull(aces_);
}

void LaBelleLucie::undoActionFinished() {
    if (redeals_ != -1)
        setStockFelt(deck_, redeals_);
}

bool CruelSolitaire::canStillRedeal() {
    if (checkForWinner())
        return false;
    size_t n = foundations_.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (foundations_[i]->numberOfBits() != 4 && foundations_[i + 1]->numberOfBits() > 0)
            return true;
    // The fans are in fours already: a regroup is worth offering only while some card can
    // still move. This looks at the moves directly; asking the move search would ask this
    // question again.
    for (auto& fan : foundations_) {
        auto card = cardOf(fan->topBit());
        if (!card || !card->faceUp() || !canBitMoveFrom(card, fan))
            continue;
        for (auto& f : aces_)
            if (canBitMoveFromTo(card, fan, f))
                return true;
        for (auto& other : foundations_)
            if (other != fan && canBitMoveFromTo(card, fan, other) && !redundantMoveFromTo(fan, other))
                return true;
    }
    return false;
}

bool CruelSolitaire::redeal() {
    if (!redealAllowed())
        return false;
    std::vector<std::shared_ptr<Bit>> cards;
    for (auto& fan : foundations_)
        for (auto& bit : fan->removeAllBits())
            cards.push_back(bit);
    size_t n = foundations_.size();
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t take = i + 1 == n ? cards.size() - next : std::min<size_t>(4, cards.size() - next);
        for (size_t k = 0; k < take; ++k)
            foundations_[i]->addBit(cards[next++]);
    }
    for (size_t i = 0; i + 1 < n; ++i)
        foundations_[i]->shrinkStack();
    return true;
}

void registerLaBelleLucieFamily() {
    addSolitaireGame<LaBelleLucie>(44, "LaBelleLucie", "La Belle Lucie");
    addSolitaireGame<Trefoil>(45, "Trefoil", "Trefoil");
    addSolitaireGame<TheFan>(46, "TheFan", "The Fan");
    addSolitaireGame<QuickBelle>(47, "QuickBelle", "Super Flower Garden");
    addSolitaireGame<CruelSolitaire>(49, "CruelSolitaire", "Cruel Solitaire");
}
