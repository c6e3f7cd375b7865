// The hold'em table: host defaults, layout, set-up, the hand flow and the chips.
#include "poker/TexasHoldEm.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "platform/layers/Transaction.h"
#include "poker/PokerBank.h"
#include "poker/TableLayers.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/VUZLayer.h"

namespace {

// Borrowed pointer to the installed host; null means the built-in default answers instead. Nothing
// here deletes it, so an installed host has to stay alive until another one, or null, is
// installed.
HoldEmHost* gHoldEmHost = nullptr;

HoldEmHost& defaultHoldEmHost() {
    static HoldEmHost host;
    return host;
}

bool isTablet() {
    return platform::DeviceProfile::current().isTablet();
}

// Halves, drops the fraction and doubles, so the result is an even whole number nearer to zero: 7
// gives 6, and -3 gives -2. Even values keep half of a size or position on a whole point.
int evenInt(double n) {
    return static_cast<int>(n / 2) * 2;
}

// The highest centre a player card (147 points tall, its status line at its top edge) may have and
// still show whole on the screen: half its height and 2 points, even.
constexpr double kPlayerCardTop = 76;
// The same across: half its width (230) and 2 points.
constexpr double kPlayerCardSide = 117;

// The table banner's size on a phone, as a share of its design size.
constexpr double kPhoneBannerScale = 0.78;

// Design points of the ten seat places; y from the top.
constexpr double kSeatX[10] = {670, 358, 120, 120, 120, 358, 620, 926, 926, 926};
// The two y tables differ so that the rows sit closer together on a phone: place 3 is at 395 on a
// tablet and at 300 on a phone. The x values are shared by both.
constexpr double kSeatYTablet[10] = {129, 129, 224, 395, 576, 676, 676, 576, 395, 224};
constexpr double kSeatYPhone[10] = {129, 129, 224, 300, 500, 626, 626, 500, 300, 224};

// The place each seat takes for n players (index n - 1).
const std::vector<int>& placesFor(int players) {
    // A row is picked by player count, its column is the seat number, and its value indexes the
    // kSeat tables. With three players the row is {0, 5, 6}, so seat 2 stands at x 620. Each row n
    // holds exactly n places and begins with 0, so seat 0 keeps the same place however many
    // players sit down.
    static const std::vector<int> places[10] = {
        {0},
        {0, 5},
        {0, 5, 6},
        {0, 3, 5, 6},
        {0, 3, 5, 6, 8},
        {0, 3, 4, 5, 6, 8},
        {0, 3, 4, 5, 6, 7, 8},
        {0, 1, 3, 4, 5, 6, 7, 8},
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    };
    // A count outside 1 to 10 is pulled to the nearest row: 0 players read the row for one, and 12
    // read the row for ten.
    return places[std::clamp(players, 1, 10) - 1];
}

}  // namespace

// ---- Host -------------------------------------------------------------------------------------

HoldEmHost& HoldEmHost::get() {
    return gHoldEmHost ? *gHoldEmHost : defaultHoldEmHost();
}

// Passing null goes back to the default host, because get() tests the pointer on each call.
void HoldEmHost::install(HoldEmHost* host) {
    gHoldEmHost = host;
}

std::string HoldEmHost::cashString(std::int64_t amount) const {
    return CashString(amount);
}

std::vector<std::string> HoldEmHost::playerUDIDList(int seats) const {
    return PokerBank::playerUDIDList(seats, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0});
}

// ---- Layout -----------------------------------------------------------------------------------

HoldEmLayout HoldEmLayout::forTable(double width, double height) {
    // The 1024 by 768 design is scaled by the table's height and centred across its width. A 1280
    // by 720 table gives a design width of 960, a margin of 160 and both scales 0.9375. A table
    // narrower than 4:3 gets a negative margin, so the design's sides then run past its edges.
    HoldEmLayout l;
    // Single precision, as the board's class-wide values are kept.
    const double design = height * 4.0 / 3.0;
    l.margin = static_cast<float>((width - design) * 0.5);
    l.xScale = static_cast<float>(design / 1024.0);
    l.yScale = static_cast<float>(height / 768.0);
    return l;
}

platform::Point HoldEmLayout::point(double x, double y) const {
    // The scaled x is rounded and made even before the margin is added, then the sum loses its
    // fraction. On a 1280 by 720 table, design x 512 becomes 480 and then 640, the middle of the
    // table. An odd margin can therefore still give an odd x; y has no margin and stays even.
    const double px = static_cast<int>(margin + evenInt(std::floor(xScale * x + 0.5)));
    return {px, static_cast<double>(evenInt(std::floor(yScale * y + 0.5)))};
}

// Unlike point(), this adds no margin, since the callers here use the result as a layer's own
// bounds with origin 0, 0. The origin is rounded down while the size is rounded to nearest, and
// both are then made even.
platform::Rect HoldEmLayout::rect(double x, double y, double w, double h) const {
    return {static_cast<double>(evenInt(std::floor(xScale * x))),
            static_cast<double>(evenInt(std::floor(yScale * y))),
            static_cast<double>(evenInt(std::floor(xScale * w + 0.5))),
            static_cast<double>(evenInt(std::floor(yScale * h + 0.5)))};
}

// A tablet 1024 points wide gets 1024 / 13, rounded down to 78. On a phone the left margin is
// taken off first: 1280 by 720 has a margin of 160, so the spacing is 1120 / 16 = 70. Card size,
// board slots and the buy-in buttons all follow from this number.
int HoldEmSeatSpacing(double width, double height, bool tablet) {
    if (tablet)
        return static_cast<int>(std::floor(width / 13));
    const double margin = HoldEmLayout::forTable(width, height).margin;
    return static_cast<int>(std::floor((width - margin) / 16));
}

// Works in half sizes and doubles them, so width and height come out even and a card's centre is a
// whole point. A spacing of 80 gives a half width of 36 and a half height of 54, which is a card
// of 72 by 108.
platform::Size HoldEmCardSize(int seatSpacing) {
    const double c = RoundHalfAway(0.45 * seatSpacing);
    return {2 * c, 2 * RoundHalfAway(1.5 * c)};
}

// Returns design coordinates that still have to go through the layout. A seat that is negative or
// beyond the row for this player count gets a default point rather than reading past the table.
platform::Point HoldEmSeatPoint(int seat, int players, bool tablet) {
    const auto& places = placesFor(players);
    if (seat < 0 || seat >= static_cast<int>(places.size()))
        return {};
    const auto p = static_cast<std::size_t>(places[static_cast<std::size_t>(seat)]);
    return {kSeatX[p], tablet ? kSeatYTablet[p] : kSeatYPhone[p]};
}

// Below 1000 the threshold shrinks in proportion to the money: a bluff of 40 with 250 left becomes
// 10. From 1000 upwards the full value holds, and the two branches meet there without a jump.
double HoldEmBluffThreshold(double bluff, double money) {
    return money < 1000 ? bluff * money / 1000 : bluff;
}

// ---- Set-up ------------------------------------------------------------------------------------

TexasHoldEm::~TexasHoldEm() {
    // The chips, banner and pot sit in the table's layer tree, which can outlive the game, so they
    // are taken out here and do not stay on the table after it.
    chipPile_.clear();
    if (win_)
        win_->removeFromSuperlayer();
    if (potText_)
        potText_->removeFromSuperlayer();
}

// Null is a normal answer: for a seat or card number out of range, and also for a seat whose slots
// were not made at set-up. Callers have to test it, as holePoint() does.
std::shared_ptr<CardHolder> TexasHoldEm::holeSlot(int seat, int which) const {
    if (seat < 0 || seat >= kMaxSeats || which < 0 || which > 1)
        return nullptr;
    return hole_[static_cast<std::size_t>(seat)][static_cast<std::size_t>(which)];
}

// Builds the table once, and the order matters. Layout and spacing come first because card size
// and positions are computed from them, and the card size is set before the deck and slots are
// made. Without a table layer nothing is set up and readyToPlay_ is not touched.
void TexasHoldEm::setUpBoard() {
    const auto& t = table();
    if (!t)
        return;
    const double w = t->bounds().width();
    const double h = t->bounds().height();
    const int n = seatCount();
    layout_ = HoldEmLayout::forTable(w, h);
    seatSpacing_ = HoldEmSeatSpacing(w, h, isTablet());

    setBlinds(0);
    std::string felt = "table.png";
    if (isPro()) {
        setBlinds(HoldEmHost::get().blinds());
        felt = "table_pro.png";
    }

    pokerTable_ = VUZLayer::make();
    pokerTable_->setContents(GetCGImageNamed(felt));
    placeFelt();
    t->addSublayer(pokerTable_);

    Card::setCardSize(HoldEmCardSize(seatSpacing_));

    deck_ = Deck::makeWithCards(PlayingCard::cardClass(), 1);
    deck_->shuffle();
    // The stock is kept hidden and left of the table's edge. It serves as the store that
    // dealCardTo() draws from and resetHand() returns cards to.
    deck_->setPosition({-200, 384});
    deck_->setTag(HolderTagStock);
    deck_->setHidden(true);
    t->addSublayer(deck_);

    for (int k = 0; k < 5; ++k) {
        auto slot = CardHolder::make();
        slot->setContents(GetCGImageNamed("felt_02.png"));
        slot->setTag(kBoardTag);
        t->addSublayer(slot);
        board_[static_cast<std::size_t>(k)] = slot;
    }
    placeBoardSlots();

    deadPlayer_.fill(false);
    winnings_.fill(0);
    allInPot_.fill(false);
    totalPlayerBet_.fill(0);
    orderPlayers();

    callMarker_.drop();
    raiseMarker_.drop();

    // A public table gets slots for the full number of seats even while fewer are taken; otherwise
    // just the seated players get them. The remaining entries of hole_ stay null, which is why
    // loops over hole_ test each slot.
    const int holes = PokerHost::get().publicTable() ? kMaxSeats : std::min(n, static_cast<int>(kMaxSeats));
    for (int seat = 0; seat < holes; ++seat) {
        for (int k = 0; k < 2; ++k) {
            auto slot = CardHolder::make();
            slot->setPosition({std::floor(w / 2), std::floor(h / 2)});
            slot->setTag(seat == 0 ? kUserHoleTag : kHoleTag);
            slot->setBackgroundColor(std::nullopt);
            // Index 1 puts the slot low in the stack instead of on top. Every insertion at that
            // index pushes the slots made before it one step up.
            t->insertSublayer(slot, 1);
            hole_[static_cast<std::size_t>(seat)][static_cast<std::size_t>(k)] = slot;
        }
    }

    turnNo_ = kPreFlop;
    setupBigSmallBlinds();
    localPlayerNum_ = 0;
    networkGame_ = false;
    chipPile_.clear();
    // The hook holds the game weakly. The pile is a member of the game, so a strong pointer stored
    // in it would make the game keep itself alive. After the game is gone the lock fails and no
    // sound is asked for.
    chipPile_.setSoundHook([w = weak_from_this()](const std::string& title, double delay) {
        if (auto game = std::static_pointer_cast<TexasHoldEm>(w.lock()))
            game->playSFX(title, static_cast<float>(delay));
    });
    readyToPlay_ = true;

    auto& host = HoldEmHost::get();
    // The seat identifiers must be in place before orientateGame(), which hands the host a card
    // position per identifier. That call in turn must precede showBanner(), because it computes
    // bannerPos_.
    setUDIDList(host.playerUDIDList(n));
    host.updateCanPlayPoker();
    orientateGame();

    showBanner("Table buy in is " + host.cashString(buyInForTable(blinds())));

    if (isPro()) {
        buyInMenu_.clear();
        for (int k = 0; k < 4; ++k) {
            auto button = MenuBit::menuBitInSuperlayer(t, "t" + std::to_string(k + 1) + ".png", 87 + k,
                                                       board_[0]->bounds(), {});
            // There are four buttons for tables 0 to 3, so blinds of 4 or more leave the whole row
            // unselected.
            button->setSelected(k == blinds());
            buyInMenu_.push_back(button);
        }
        placeBuyInMenu();
    }
}

void TexasHoldEm::placeFelt() {
    if (pokerTable_) {
        pokerTable_->setBounds(layout_.rect(0, 0, 960, 640));
        pokerTable_->setPosition(layout_.point(512, 384));
    }
}

void TexasHoldEm::placeBoardSlots() {
    const auto& t = table();
    if (!t)
        return;
    const double s = seatSpacing_;
    // Starting three spacings left of the middle and adding k + 1 puts the third card on the
    // middle of the table. With a width of 1024 and a spacing of 78 the start is 278, so the
    // centres are 356, 434, 512, 590 and 668.
    const double x0 = EvenFloor(t->bounds().width() / 2 - 3 * s);
    const double y = EvenFloor(t->bounds().height() / 1.79);
    for (std::size_t k = 0; k < board_.size(); ++k)
        if (board_[k])
            board_[k]->setPosition({x0 + static_cast<double>(k + 1) * s, y});
}

void TexasHoldEm::placeBuyInMenu() {
    const auto& t = table();
    if (!t || !board_[0])
        return;
    const double s = seatSpacing_;
    // The four buttons use offsets 1 to 4, whose average is 2.5, so starting 2.5 spacings left of
    // the middle centres the row, apart from the rounding of the start.
    const double bx = EvenFloor(t->bounds().width() / 2 - 2.5 * s);
    const double by = EvenFloor(t->bounds().height() / 2.45);
    for (std::size_t k = 0; k < buyInMenu_.size(); ++k)
        if (buyInMenu_[k]) {
            buyInMenu_[k]->setBounds(board_[0]->bounds());
            buyInMenu_[k]->setPosition({bx + static_cast<double>(k + 1) * s, by});
        }
}

// Puts the state of the hand on one line and changes nothing. An empty or absent slot shows as
// "-". A seat's "bet 20/60" means 20 in this betting round and 60 over the whole hand, since
// nextRound() clears the first number but not the second.
std::string TexasHoldEm::handSummary() const {
    auto card = [](const std::shared_ptr<CardHolder>& slot) -> std::string {
        auto top = slot ? slot->topCard() : nullptr;
        return top ? top->description() : "-";
    };
    std::string line = "street " + std::to_string(turnNo_) + " pot " + std::to_string(pot_) + " bet " +
                       std::to_string(bet_) + " raises " + std::to_string(raises_) + " turn " +
                       std::to_string(currentTurnNo()) + " to-bet " + std::to_string(playersToBet_) +
                       (waitingOnHuman_ ? " waiting-on-user" : "") + " board";
    for (const auto& slot : board_)
        line += " " + card(slot);
    for (int seat = 0; seat < seatCount() && seat < kMaxSeats; ++seat) {
        const auto k = static_cast<std::size_t>(seat);
        line += " | " + std::to_string(seat) + ": " + card(hole_[k][0]) + " " + card(hole_[k][1]) + " bet " +
                std::to_string(playerBet_[k]) + "/" + std::to_string(totalPlayerBet_[k]) +
                (deadPlayer_[k] ? " out" : "") + (allInPot_[k] ? " all-in" : "");
    }
    return line;
}

// Fits an existing table to a new size without touching the hand. Card sizes are settled first,
// then slots, cards, banner, pot and chips take their new bounds, and positions follow from the
// same place methods that set-up uses. Returns false, with nothing changed, when there is no
// table.
bool TexasHoldEm::layOutTableAgain() {
    const auto& t = table();
    if (!t)
        return false;
    // Placing the seats brings their cards to the top of the table; a relayout changes no layer's
    // order (a bubble shown stays over its seat's card), so the order is put back at the end.
    const std::vector<std::shared_ptr<platform::Layer>> order = t->sublayers();
    const double w = t->bounds().width();
    const double h = t->bounds().height();
    layout_ = HoldEmLayout::forTable(w, h);
    // The spacing and card size a table set up at this size has; every slot and card takes it.
    seatSpacing_ = HoldEmSeatSpacing(w, h, isTablet());
    Card::setCardSize(HoldEmCardSize(seatSpacing_));
    const auto size = Card::cardSize();
    platform::TransactionScope quiet(true);
    auto resize = [&](const std::shared_ptr<Card>& card) {
        if (card)
            card->setBounds({0, 0, size.width, size.height});
    };
    for (const auto& slot : board_)
        if (slot) {
            slot->setBounds({0, 0, size.width, size.height});
            // A card's position is measured inside its slot, so after the slot changes size the
            // card has to be put back at half the new width and height or it would sit off centre.
            if (auto card = slot->topCard()) {
                resize(card);
                card->setPosition({size.width / 2, size.height / 2});
            }
        }
    for (const auto& seat : hole_)
        for (const auto& slot : seat)
            if (slot) {
                slot->setBounds({0, 0, size.width, size.height});
                if (auto card = slot->topCard()) {
                    resize(card);
                    card->setPosition({size.width / 2, size.height / 2});
                }
            }
    if (deck_) {
        deck_->setBounds({0, 0, size.width, size.height});
        for (const auto& card : deck_->cards())
            if (card) {
                resize(card);
                card->setPosition({size.width / 2, size.height / 2});
            }
    }
    // The banner, the pot and the chips lying in it take the sizes and places they are made with
    // (chips on their way to a winner are left to their flight).
    if (win_)
        win_->setBounds(bannerBounds());
    if (potText_)
        potText_->setBounds(layout_.rect(0, 0, 400, 56));
    const auto& pile = chipPile_.chips();
    // Entries whose chip is gone or has left the pile are dropped first. What remains is still
    // held by the pile, so the loop below can use the locked pointer without testing it.
    std::erase_if(thrownChips_, [&](const ThrownChip& c) {
        auto chip = c.chip.lock();
        return !chip || std::find(pile.begin(), pile.end(), chip) == pile.end();
    });
    // Positions are computed again from the stored design point, not scaled from the current one,
    // so repeated relayouts do not add up rounding errors. A chip without a superlayer is passed
    // over.
    for (const auto& thrown : thrownChips_)
        if (auto chip = thrown.chip.lock(); chip->superlayer()) {
            chip->setBounds(layout_.rect(0, 0, 128, 128));
            chip->setPosition(layout_.point(thrown.design.x, thrown.design.y));
        }
    // orientateGame() has to run after the slots are resized, because it reads a hole slot's width
    // to place the second card. Restoring the layer order comes last, once nothing else moves
    // layers.
    placeFelt();
    placeBoardSlots();
    placeBuyInMenu();
    orientateGame();
    restoreOrder(*t, order);
    return true;
}

// Only the positions held by earlier layers are refilled. If the order was A B C and is now C X A
// B, positions 0, 2 and 3 belong to earlier layers and receive A, B and C, giving A X B C with the
// newcomer X still at 1.
void TexasHoldEm::restoreOrder(platform::Layer& table,
                               const std::vector<std::shared_ptr<platform::Layer>>& order) {
    // The places the earlier layers hold now take them in their earlier order; a layer made
    // meanwhile keeps its place.
    std::vector<std::shared_ptr<platform::Layer>> now = table.sublayers();
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (std::find(order.begin(), order.end(), now[i]) != order.end())
            places.push_back(i);
    std::size_t next = 0;
    // A layer that has since left the table is skipped; it has no position in the current list, so
    // the others still match the collected places one to one.
    for (const auto& layer : order)
        if (layer->superlayer() == &table && next < places.size())
            now[places[next++]] = layer;
    // Working from the bottom up means the positions below i are already right when i is handled.
    // A layer that is already in place is not inserted again.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (table.indexOfSublayer(now[i].get()) != static_cast<int>(i))
            table.insertSublayer(now[i], static_cast<int>(i));
}

// Recomputes every fixed point from the current table size and moves what exists to it: seats,
// pot, banner, bubbles and bet markers. It can be run again at any moment of a hand, as a relayout
// does, because bets and cards are not changed.
void TexasHoldEm::orientateGame() {
    const auto& t = table();
    if (!t)
        return;
    layout_ = HoldEmLayout::forTable(t->bounds().width(), t->bounds().height());
    bannerPos_ = layout_.point(512, 228);
    potPos_ = layout_.point(512, 304);
    callm0_ = layout_.point(985, 710);
    callm1_ = layout_.point(884, 710);

    auto& host = HoldEmHost::get();
    const int n = seatCount();
    const bool tablet = isTablet();
    for (int seat = 0; seat < n && seat < kMaxSeats; ++seat) {
        const auto p = HoldEmSeatPoint(seat, n, tablet);
        // The seat's y is turned over here: a table value of 129 becomes 639 in design points, so
        // seat 0 lands in the lower part of the screen and place 5 in the upper part.
        auto c = layout_.point(p.x, 768 - p.y);
        // A player card is 147 points tall whatever the screen: on a short screen (a phone on its
        // side) the top seats' places would put their status line above the screen's top edge,
        // so a card comes down until it is whole, with 2 points to spare.
        c.y = std::max(c.y, kPlayerCardTop);
        // Likewise the outer columns on a tablet, whose cards would reach past the screen's sides;
        // on the right the second hole card reaches further than the player card (28 points past
        // the seat's point, then one and a half of its widths), and stays whole with 2 to spare.
        auto& slots = hole_[static_cast<std::size_t>(seat)];
        // With hole cards 70 wide the reach is 28 + 105 + 2 = 135, more than the player card's
        // 117, so it decides the right limit. A seat without a second slot counts 0, and the
        // player card decides.
        const double holeReach = slots[1] ? 28 + 1.5 * slots[1]->bounds().width() + 2 : 0;
        const double rightReach = std::max(kPlayerCardSide, holeReach);
        // On a 1024 wide tablet, design x 926 becomes 906, which is held at 1024 - 135 = 889. The
        // second card is then centred on 987 and ends at 1022. The inner max keeps the upper limit
        // from falling below the lower one on a narrow table, which std::clamp does not allow.
        const double x = std::clamp(c.x - 20, kPlayerCardSide,
                                    std::max(kPlayerCardSide, t->bounds().width() - rightReach));
        cardPoint_[static_cast<std::size_t>(seat)] = {x, c.y};
        host.positionUserCard({x, c.y}, udidOfSeat(seat));
        const double y = c.y - (seat == 0 ? 50 : 30);
        if (slots[0])
            slots[0]->setPosition({x + 18, y});
        if (slots[1])
            slots[1]->setPosition({x + 28 + slots[1]->bounds().width(), y});
    }
    if (potText_)
        potText_->setPosition(potPos_);
    if (win_)
        win_->setPosition(bannerPos_);
    // A speech bubble still shown stands where it was made, beside its seat's card.
    std::erase_if(bubbles_, [](const ShownBubble& b) {
        auto layer = b.layer.lock();
        return !layer || !layer->superlayer();
    });
    // The erase just above removed the bubbles that no longer exist, so the lock in this loop
    // needs no test.
    for (const auto& bubble : bubbles_) {
        const auto p = seatCardPoint(bubble.seat);
        bubble.layer.lock()->setPosition({p.x - 50, p.y - 10});
    }
    // The amount is read before hiding, because hideCall() sets it to 0. Hiding and showing again
    // rebuilds the marker at the new callm0_; zero means no marker is up and nothing is done. The
    // raise below works the same way.
    if (auto call = currentCallMarker()) {
        hideCall();
        showCallMarkerFor(call);
    }
    if (auto raise = currentRaiseMarker()) {
        hideRaise();
        showRaiseMarkerFor(raise);
    }
}

// The small blind is a whole-number half, so a big blind of 5 would give a small blind of 2. Both
// depend on the table number and must be refreshed after it changes.
void TexasHoldEm::setupBigSmallBlinds() {
    bigBlind_ = static_cast<int>(blindsForTable(blinds()));
    smallBlind_ = bigBlind_ / 2;
    noLimitGame_ = isNoLimitTable(blinds());
}

// Changes the table number, the banner, the host's setting and the selected button, but not
// bigBlind_ or smallBlind_. Those follow when resetHand() calls setupBigSmallBlinds(), so the
// stakes of a hand in play stay as they are. Numbers outside 0 to 7 are ignored.
void TexasHoldEm::changeBuyInTo(int tableNumber) {
    if (tableNumber < 0 || tableNumber > 7)
        return;
    setBlinds(tableNumber);
    auto& host = HoldEmHost::get();
    showBanner("Table buy in is " + host.cashString(buyInForTable(tableNumber)));
    host.setBlinds(tableNumber);
    for (int k = 0; k < static_cast<int>(buyInMenu_.size()) && k < 7; ++k)
        if (buyInMenu_[static_cast<std::size_t>(k)])
            buyInMenu_[static_cast<std::size_t>(k)]->setSelected(k == tableNumber);
}

// Picks a random player and uses that player's seat as the starting dealer, falling back to seat 0
// if the player has no seat. resetHand() moves the button on before dealing, so the first hand is
// dealt by the next live seat.
void TexasHoldEm::orderPlayers() {
    PokerGame::orderPlayers();
    const int n = seatCount();
    currentDealer_ = n > 0 ? positionForPlayer(static_cast<int>(RandomLongBetween(0, n - 1))) : 0;
    if (currentDealer_ < 0)
        currentDealer_ = 0;
}

// The actions waiting on the run loop are dropped before either mode starts. Dropped actions
// cannot lower pushCount_ themselves, so switching the mode off sets it back to 0.
void TexasHoldEm::setAttractMode(bool on) {
    PokerGame::setAttractMode(on);
    platform::RunLoop::main().cancelAllPerforms(this);
    if (on)
        resetHand();
    else
        pushCount_ = 0;
}

// ---- Seats ------------------------------------------------------------------------------------

bool TexasHoldEm::isLive(int seat) const {
    // Live means still in the hand: neither dead nor marked as having left. An all-in seat is live
    // too, which is the difference from canAct().
    return seat >= 0 && seat < kMaxSeats && !deadPlayer_[static_cast<std::size_t>(seat)] &&
           !leftTable_[static_cast<std::size_t>(seat)];
}

bool TexasHoldEm::canAct(int seat) const {
    return isLive(seat) && !allInPot_[static_cast<std::size_t>(seat)];
}

// Flag 0 counts live seats and any other flag counts those that can still act. With four seats,
// one dead and one all-in, the results are 3 and 2.
int TexasHoldEm::activePlayerCount(int flag) {
    int count = 0;
    for (int seat = 0; seat < seatCount() && seat < kMaxSeats; ++seat)
        if (flag == 0 ? isLive(seat) : canAct(seat))
            ++count;
    return count;
}

bool TexasHoldEm::anyoneAllIn() const {
    for (int seat = 0; seat < kMaxSeats; ++seat)
        if (!deadPlayer_[static_cast<std::size_t>(seat)] && allInPot_[static_cast<std::size_t>(seat)])
            return true;
    return false;
}

bool TexasHoldEm::playerIsPlaying(const std::string& udid) {
    const int seat = positionForUDID(udid);
    return seat >= 0 && !deadPlayer_[clampSeat(seat)];
}

bool TexasHoldEm::isUserSeat(int seat) const {
    return playerForPosition(seat) == HoldEmHost::get().myIDNumber();
}

std::shared_ptr<UserInfo> TexasHoldEm::recordOfSeat(int seat) const {
    auto* bank = HoldEmHost::get().bank();
    return bank ? bank->userInfoForUDID(udidOfSeat(seat)) : nullptr;
}

std::int64_t TexasHoldEm::toCallFor(int seat) const {
    return bet_ - at(playerBet_, seat);
}

// The amount comes from the seat's buy-in or from its money, depending on the record, and a
// negative value reads as 0. A seat without a record also gives 0, which gameUpdate() treats as
// bust when that seat faces a bet.
std::int64_t TexasHoldEm::chipsOf(int seat) const {
    auto record = recordOfSeat(seat);
    if (!record)
        return 0;
    return std::max<std::int64_t>(record->useBuyIn ? record->buyIn : record->money(), 0);
}

std::int64_t TexasHoldEm::userBank() const {
    auto* bank = HoldEmHost::get().bank();
    return bank ? bank->getBank() : 0;
}

bool TexasHoldEm::gameGoodForAmount(std::int64_t amount, const std::string& udid) {
    if (attractMode())
        return true;
    auto* bank = HoldEmHost::get().bank();
    return bank && bank->goodForAmount(amount, udid, true);
}

// Every dead mark is cleared and then decided anew by whether the seat can pay the big blind.
// Running this during a hand would bring seats back that are already out, so it belongs between
// hands, as in resetHand().
bool TexasHoldEm::anyBustPlayers() {
    bool any = false;
    for (int seat = 0; seat < kMaxSeats; ++seat) {
        deadPlayer_[static_cast<std::size_t>(seat)] = false;
        if (seat >= seatCount())
            continue;
        const auto udid = udidOfSeat(seat);
        if (!gameGoodForAmount(bigBlind_, udid)) {
            deadPlayer_[static_cast<std::size_t>(seat)] = true;
            HoldEmHost::get().setUserCardStatus("BROKE", udid);
            any = true;
        }
    }
    return any;
}

// A new deal needs at least two seats that can pay the big blind, and is offered only once the
// hand is over. In attract mode each seat counts without asking the bank.
bool TexasHoldEm::ableToRedeal() {
    if (turnNo_ != kHandOver)
        return false;
    // Counting only: the dead marks and the "BROKE" statuses are set by the next deal
    // (resetHand) or a rebuy, not by the menu bar asking. No Lady Luck here either.
    auto* bank = HoldEmHost::get().bank();
    int able = 0;
    for (int seat = 0; seat < seatCount() && seat < kMaxSeats; ++seat) {
        if (attractMode() || (bank && bank->goodForAmount(bigBlind_, udidOfSeat(seat), false)))
            ++able;
    }
    return able > 1;
}

void TexasHoldEm::startTimer(int, int seat) {
    // The card's countdown always shows 30 seconds, whatever the caller asks.
    HoldEmHost::get().startTimerOnUserCard(udidOfSeat(seat), 30);
}

void TexasHoldEm::stopAllTimers() {
    HoldEmHost::get().hideAllTimers();
}

// From 5 to 10 seconds left there is at most an alarm, and that only in a network game on the
// user's own turn. Outside that range the time-out sound plays, and at exactly 0 the seat folds as
// if the fold button had been used.
void TexasHoldEm::timerOver(int secondsLeft) {
    if (secondsLeft < 5 || secondsLeft > 10) {
        playSFX("Time Out", 0);
        if (secondsLeft == 0)
            menuAction(kFold);
    } else if (networkGame_ && isUserSeat(localPlayerNum_)) {
        playSFX("Alarm", 0);
    }
}

// Between hands there is nothing to fold, so the call returns at once. During a hand it depends on
// whose turn it is: the seat on turn folds immediately, while another seat is marked and folds
// later.
void TexasHoldEm::playerLeftTable(const std::string& udid) {
    if (turnNo_ == kHandOver)
        return;
    auto& host = HoldEmHost::get();
    host.hideTimerOnUserCard(udid);
    const int seat = positionForUDID(udid);
    if (seat == localPlayerNum_) {
        networkActionRecieved(kFold, udid, 0);
        host.setUserCardStatus("Left Table", udid);
    } else if (seat >= 0) {
        // The mark takes the seat out of isLive() and of the counts at once. gameUpdate() turns it
        // into a real fold when the turn reaches this seat.
        leftTable_[clampSeat(seat)] = true;
        host.setUserCardStatus("Leaving", udid);
    }
}

void TexasHoldEm::aiLeftTable(const std::string& udid) {
    const int seat = positionForUDID(udid);
    if (seat >= 0)
        winnings_[clampSeat(seat)] = 0;
}

// ---- Hand flow --------------------------------------------------------------------------------

void TexasHoldEm::schedule(const std::string& selector, double delay, std::function<void()> action) {
    // pushCount_ follows the number of actions still waiting. The action has to lower it again
    // when it runs, as the "endTurn" and "gameUpdate" actions do in their first line.
    ++pushCount_;
    platform::RunLoop::main().perform(shared_from_this(), selector, {}, delay, std::move(action));
}

// Runs a deal from start to finish: clears the old hand, lets short seats buy in, moves the
// button, collects and shuffles the cards, deals, posts the blinds and schedules the first turn.
// The steps build on each other; for example, the dead marks must be settled before the button
// moves, because dealer, blinds and first player all skip dead seats.
void TexasHoldEm::resetHand() {
    auto& loop = platform::RunLoop::main();
    auto& host = HoldEmHost::get();
    loop.cancelPerforms(this, "AIPlay", {});
    // A new number makes delayed actions from the previous hand harmless: they captured the old
    // one and compare it before doing their work.
    ++gameID_;

    for (std::size_t k = 0; k < buyInMenu_.size() && k < 4; ++k)
        if (buyInMenu_[k])
            buyInMenu_[k]->removeFromSuperlayer();
    buyInMenu_.clear();

    bet_ = 0;
    stopGame();
    // No step back reaches an earlier hand (the bar has no undo, a saved table keeps only its
    // number), so each deal starts the turn list again: it holds the hand in play, not every hand.
    forgetFinishedTurns();
    turnNo_ = kPreFlop;
    setupBigSmallBlinds();
    stopAllTimers();
    hideBanner();
    readyToPlay_ = false;
    chipPile_.clear();

    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    for (int seat = 0; seat < n; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        allInPot_[i] = deadPlayer_[i] = leftTable_[i] = false;
        playerBet_[i] = totalPlayerBet_[i] = 0;
    }

    if (!attractMode()) {
        auto* bank = host.bank();
        for (int seat = 0; seat < n; ++seat) {
            const auto udid = udidOfSeat(seat);
            // The test here is for both blinds together, while anyBustPlayers() below asks for the
            // big blind alone. With blinds of 10 and 20, a seat good for 20 but not for 30 gets a
            // rebuy or a warning here and still plays. The rebuys must come first so that the
            // later check sees the new money.
            if (gameGoodForAmount(static_cast<std::int64_t>(bigBlind_) + smallBlind_, udid)) {
                host.setUserCardStatus("Ready!", udid);
                continue;
            }
            auto record = bank ? bank->userInfoForUDID(udid) : nullptr;
            if (record && record->isAI) {
                if (bank->rebuyin(udid, blinds())) {
                    playSFX("Cash Register", 0);
                    host.setUserCardStatus("BUY IN", udid);
                }
            } else {
                host.setUserCardStatus("CAN'T REBUY!", udid);
            }
        }
    }
    anyBustPlayers();

    if (activePlayerCount(0) < 2) {
        // The table waits between hands: the bar offers the deal or rebuy, seat and leave
        // buttons again instead of no button at all.
        turnNo_ = kHandOver;
        host.updateCanPlayPoker();
        return;
    }

    // The dealer button moves to the next live seat.
    for (int step = 1; step <= n; ++step) {
        // The search wraps round the table, so with six seats and the button on 4 it tries 5, 0, 1
        // and so on. Step n reaches the old dealer again, who keeps the button if nobody else is
        // live.
        const int seat = (currentDealer_ + step) % n;
        if (!deadPlayer_[static_cast<std::size_t>(seat)]) {
            currentDealer_ = seat;
            break;
        }
    }
    // Each seat gets code 3 first, so the codes from the last hand do not linger. Code 0 then goes
    // to the dealer, and openingBet() sends 2 to the small blind and 1 to the big blind.
    for (int seat = 0; seat < n; ++seat)
        host.setDealer(3, udidOfSeat(seat));
    host.setDealer(0, udidOfSeat(currentDealer_));
    layoutPlayers();

    // From here to the matching resume the cards go back without animation. Board and hole cards
    // must all be returned before the sort and shuffle, or the next hand would be dealt from a
    // short deck.
    SuspendImplicitAnimations();
    for (auto& slot : board_)
        if (slot)
            if (auto card = slot->removeCard())
                deck_->addCard(card);
    for (int seat = 0; seat < n; ++seat) {
        for (auto& slot : hole_[static_cast<std::size_t>(seat)]) {
            if (!slot)
                continue;
            if (auto card = slot->removeCard())
                deck_->addCard(card);
            if (!attractMode())
                slot->setContents({});
        }
    }
    for (const auto& card : deck_->cards())
        card->setOpacity(1);
    deck_->faceDown();
    deck_->sort();
    deck_->shuffle();
    ResumeImplicitAnimations();

    // Dealing starts with the seat after the dealer and ends with the dealer. Each live seat
    // receives its two cards together, and dead seats are passed over.
    for (int step = 1; step <= n; ++step) {
        const int seat = (currentDealer_ + step) % n;
        if (deadPlayer_[static_cast<std::size_t>(seat)])
            continue;
        dealCardTo(hole_[static_cast<std::size_t>(seat)][0]);
        dealCardTo(hole_[static_cast<std::size_t>(seat)][1]);
    }

    playSFX("Shuffle", 0.2f);
    openingBet();

    // With two live seats the dealer, who is also the small blind, acts first. Otherwise it is the
    // next live seat after the big blind: with five live seats and the dealer on 1, the blinds are
    // 2 and 3 and seat 4 opens.
    int first = currentDealer_;
    if (activePlayerCount(0) != 2) {
        first = bigBlindPosition_;
        for (int step = 1; step <= n; ++step) {
            const int seat = (bigBlindPosition_ + step) % n;
            if (!deadPlayer_[static_cast<std::size_t>(seat)]) {
                first = seat;
                break;
            }
        }
    }
    localPlayerNum_ = first;
    // This queues the opening seat as the next player. The delayed endTurnAndAdvance() below picks
    // it up, so the first turn goes through the same path as later ones.
    theNextPlayer(players()[static_cast<std::size_t>(first)]);

    if (!networkGame_)
        setUPAI();

    postBlind(smallBlindPosition_, smallBlind_);
    postBlind(bigBlindPosition_, bigBlind_);
    // A blind that took a seat's last chips leaves it nothing to decide this hand.
    playersToBet_ = activePlayerCount(1);

    // The hand number is copied into the action. If another deal starts within the 0.2 seconds,
    // the old action only lowers the counter and does not advance the new hand's turn.
    const int hand = gameID_;
    schedule("endTurn", 0.2, [this, hand] {
        --pushCount_;
        if (hand == gameID_)
            endTurnAndAdvance();
    });
}

// Passes the turn on. The queued player becomes the one to act, the player after it is queued, and
// endTurn() runs while pendingTurnSeat_ names the new seat for playerForNextTurn(). If the hand is
// over the chain stops here; otherwise gameUpdate() starts that seat's turn. A queued player that
// is null or has no seat is replaced by the first one.
void TexasHoldEm::endTurnAndAdvance() {
    const auto& all = players();
    if (all.empty())
        return;
    auto next = nextPlayer();
    if (!next || next->index() < 0)
        next = all.front();
    const int seat = next->index();
    theNextPlayer(next->nextPlayer());
    pendingTurnSeat_ = seat;
    endTurn();
    pendingTurnSeat_ = -1;
    if (turnNo_ != kHandOver) {
        localPlayerNum_ = seat;
        gameUpdate();
    }
}

// Answers with the seat chosen by endTurnAndAdvance() while its endTurn() is running. At other
// times pendingTurnSeat_ is -1 and the base class decides.
std::shared_ptr<Player> TexasHoldEm::playerForNextTurn(const std::shared_ptr<Turn>& latest) {
    const auto& all = players();
    if (pendingTurnSeat_ >= 0 && pendingTurnSeat_ < static_cast<int>(all.size()))
        return all[static_cast<std::size_t>(pendingTurnSeat_)];
    return PokerGame::playerForNextTurn(latest);
}

// Starts the turn of localPlayerNum_. It first checks whether the hand can end or run out without
// betting, then skips seats that cannot act, and finally either schedules a computer move or waits
// for the user. In attract mode it merely calls itself again every second, until setAttractMode()
// cancels the waiting action.
void TexasHoldEm::gameUpdate() {
    auto& host = HoldEmHost::get();
    if (attractMode()) {
        schedule("gameUpdate", 1.0, [this] {
            --pushCount_;
            gameUpdate();
        });
        return;
    }
    const int seat = localPlayerNum_;
    const int live = activePlayerCount(0);
    if (live == 0)
        return;
    // With a single live seat left the hand is won without a showdown. Marking it over before
    // scheduling keeps a second call from scheduling the winner again.
    if (live == 1 && turnNo_ != kHandOver) {
        turnNo_ = kHandOver;
        scheduleDecideWinner(0.5);
        return;
    }
    // Nobody can act: the rest of the board is dealt out. (Also when the count of seats to act
    // went astray, which would otherwise pass the turn round the table for ever.)
    if (activePlayerCount(1) == 0 && turnNo_ != kHandOver) {
        forceShowdown();
        return;
    }
    if (!networkGame_ && isUserSeat(seat))
        showChanceOfWin();
    clearPush();
    host.updateCanPlayPoker();

    // A seat that left while others were playing folds now, on its turn. Its mark is removed
    // first, so this fold is not repeated the next time the turn comes round.
    if (!isLive(seat) || isAllIn(seat)) {
        if (hasLeftTable(seat)) {
            leftTable_[clampSeat(seat)] = false;
            networkActionRecieved(kFold, "", 0);
            host.setUserCardStatus("Left Table", UDIDForPlayer(seat));
            return;
        }
        // Passing the turn calls back into gameUpdate() for the next seat, so several idle seats
        // are skipped in a row. The earlier check that somebody can still act is what brings this
        // chain to an end.
        endTurnAndAdvance();
        return;
    }

    if (playersToBet_ != 0) {
        // A seat with no chips left that faces a bet is bust: once, as its turn starts.
        if (!attractMode() && turnNo_ != kHandOver && toCallFor(seat) > 0 && chipsOf(seat) == 0) {
            bustSeat(seat);
            return;
        }
        if (!isUserSeat(seat) || attractMode()) {
            // The user's markers only show during the user's turn.
            hideCall();
            hideRaise();
            if (turnNo_ == kHandOver) {
                playSFX("Card Flip 1", 0);
                waitingOnHuman_ = true;
            } else {
                waitingOnHuman_ = false;
                // Packs seat, street and hand into one number: seat 3 on street 2 of hand 5 gives
                // 3 + 32 + 1280 = 1315. The parts stay distinct as long as seat and street are
                // below 16.
                check_ = seat + 16 * turnNo_ + 256 * gameID_;
                startTimer(10, seat);
                // Any earlier computer move is cancelled before a new one is queued, so two moves
                // cannot be waiting for the same turn.
                platform::RunLoop::main().cancelPerforms(this, "AIPlay", {});
                double d = RandomFloatBetween(static_cast<float>(thinkingDelayLow()),
                                              static_cast<float>(thinkingDelayHigh()));
                // Once seat 0 is out, the other seats think four times faster: a delay of 2
                // seconds becomes 0.5.
                if (isDead(0))
                    d /= 4;
                ++pushCount_;
                platform::RunLoop::main().perform(shared_from_this(), "AIPlay", {}, d, [this] { AIPlay(); });
            }
        } else {
            playSFX("Card Flip 1", 0);
            waitingOnHuman_ = true;
            showMarkersForUser();
        }
    }
    host.updateCanPlayPoker();
}

// The holder's tag decides the face: board cards and seat 0's cards are turned up, the others stay
// down. With no holder, no deck or an empty deck nothing happens, and no sound plays.
void TexasHoldEm::dealCardTo(const std::shared_ptr<CardHolder>& holder) {
    if (!holder || !deck_)
        return;
    auto card = deck_->removeTopCard();
    if (!card)
        return;
    const auto tag = holder->tag();
    card->setFaceUp(tag == kBoardTag || tag == kUserHoleTag);
    card->setGameTag(0);
    holder->addCard(card);
    playSFX("Deal Cards " + std::to_string(RandomIntBetweenNoRepeat(1, 6)), 0);
}

// Decides after an action whether the betting round is finished. While seats still have to act it
// just passes the turn; otherwise it opens the next street, deals its board cards and resets the
// bets.
void TexasHoldEm::nextRound() {
    raiseBet_ = 0;
    setMarkers(0, 0);
    if (activePlayerCount(0) == 1) {
        playersToBet_ = 0;
        // With one live seat left, the street is set to the river so that the increment below goes
        // past it. The switch then takes its default branch, which schedules the winner and deals
        // no further cards.
        turnNo_ = kRiver;
    } else if (activePlayerCount(1) == 1 && playersToBet_ == 0) {
        forceShowdown();
        return;
    }
    if (playersToBet_ <= 0) {
        clearPush();
        // Bets are counted per street, so both the seats' bets and bet_ return to 0 and nobody
        // owes a call. totalPlayerBet_ is left alone because it covers the whole hand.
        playerBet_.fill(0);
        ++turnNo_;
        bet_ = 0;
        playersToBet_ = activePlayerCount(1);
        switch (turnNo_) {
            case kFlop:
                dealCardTo(board_[0]);
                dealCardTo(board_[1]);
                dealCardTo(board_[2]);
                updateAI();
                break;
            case kTurn:
                dealCardTo(board_[3]);
                updateAI();
                break;
            case kRiver:
                dealCardTo(board_[4]);
                updateAI();
                break;
            default:
                scheduleDecideWinner(0.3);
                turnNo_ = kHandOver;
                break;
        }
        raises_ = 0;
        const int n = seatCount();
        // After the blinds round, betting opens with the seat following the dealer. That seat may
        // be out or all-in; gameUpdate() then passes over it.
        if (n > 0)
            theNextPlayer(players()[static_cast<std::size_t>((currentDealer_ + 1) % n)]);
    }
    endTurnAndAdvance();
}

void TexasHoldEm::scheduleDecideWinner(double delay) {
    const int hand = gameID_;
    // The hand number guards against a deal made during the delay. A late action from an old hand
    // only gives back its place in pushCount_ and decides nothing.
    schedule("decideWinner", delay, [this, hand] {
        if (hand == gameID_)
            decideWinner();
        else
            --pushCount_;
    });
}

// ---- Chips ------------------------------------------------------------------------------------

bool TexasHoldEm::chipBet(int seat, std::int64_t amount, int callOrRaise) {
    if (seat < 0 || seat >= kMaxSeats || amount < 0)
        return false;
    const auto i = static_cast<std::size_t>(seat);
    if (!attractMode()) {
        // The stake counts only once the money has really left the seat.
        auto* bank = HoldEmHost::get().bank();
        if (!bank || !bank->addToScore(-amount, udidOfSeat(seat), true))
            return false;
        winnings_[i] -= amount;
    }
    playerBet_[i] += amount;
    totalPlayerBet_[i] += amount;
    // The stake is split into chips, and xChipBet() adds each chip's value to pot_. Adding the
    // amount to the pot here as well would count it twice.
    for (auto value : ChipValuesFor(amount))
        xChipBet(seat, value, callOrRaise);
    return true;
}

// The pot grows before the attract mode test, so it is counted there too although no chip is
// drawn.
void TexasHoldEm::xChipBet(int seat, std::int64_t chipValue, int callOrRaise) {
    pot_ += chipValue;
    if (attractMode())
        return;
    const auto& t = table();
    ChipThrow chip;
    chip.value = chipValue;
    // Chips land at random spots up to 80 design points either side of the middle and 10 to 100
    // above it. Offsets of -30 and 50 give the design point 482, 334.
    const int r1 = RandomIntBetween(-80, 80);
    const int r2 = RandomIntBetween(10, 100);
    const platform::Point design{512.0 + r1, 384.0 - r2};
    chip.to = layout_.point(design.x, design.y);
    chip.seconds = RandomFloatBetween(0.15f, 0.25f);
    const auto hole = holePoint(seat);
    const int r3 = RandomIntBetween(-20, 20);
    const int r4 = RandomIntBetween(-20, 20);
    chip.from = {hole.x + r3, hole.y + r4};
    if (isUserSeat(seat)) {
        auto& marker = callOrRaise == 0 ? callMarker_ : raiseMarker_;
        // The user's chip starts near the marker instead of the hole cards. The position is read
        // before the marker is hidden, and the flight is shortened: 0.2 seconds becomes 0.1 for a
        // call.
        if (auto first = marker.firstChip()) {
            chip.from = first->position();
            chip.from.x += RandomIntBetween(-100, 20);
            if (callOrRaise == 0) {
                hideCall();
                chip.seconds *= 0.5;
            } else {
                hideRaise();
                chip.seconds *= 0.66;
            }
        }
    }
    chip.bounds = layout_.rect(0, 0, 128, 128);
    chip.rotationDegrees = static_cast<int>(RandomFloatBetween(0, 360));
    if (auto thrown = chipPile_.throwChip(t, pokerTable_.get(), chip)) {
        std::erase_if(thrownChips_, [&](const ThrownChip& c) {
            auto chip = c.chip.lock();
            const auto& pile = chipPile_.chips();
            return !chip || std::find(pile.begin(), pile.end(), chip) == pile.end();
        });
        // The unscaled design point is kept with the chip so that layOutTableAgain() can place it
        // correctly at another table size.
        thrownChips_.push_back({thrown, design});
    }
}

platform::Point TexasHoldEm::holePoint(int seat) const {
    auto slot = holeSlot(seat, 0);
    return slot ? slot->position() : platform::Point{};
}

void TexasHoldEm::winChips(std::int64_t amount, int seat) {
    if (attractMode())
        return;
    // The flight to the winner starts first and the pile is emptied afterwards. A relayout then no
    // longer finds these chips in the pile and leaves them to their flight.
    chipPile_.winChips(amount, holePoint(seat));
    chipPile_.removeAll();
}

void TexasHoldEm::xWinChips() {
    chipPile_.removeAll();
}

// Sets the pot and bet for a new hand and finds the blind seats; the money itself is posted later
// by resetHand(). The bet already equals the big blind and raises_ starts at 1, so the blind
// counts as the first raise.
void TexasHoldEm::openingBet() {
    const int n = seatCount();
    pot_ = 0;
    bet_ = bigBlind_;
    minBet_ = bigBlind_;
    playersToBet_ = activePlayerCount(0);
    raises_ = 1;
    if (n <= 0)
        return;
    // The small blind is normally the seat after the dealer, but the dealer itself when two are
    // live. Dead seats are then skipped: with six seats, the dealer on 4 and seat 5 dead, the
    // blinds are 0 and 1. The step limit ends the search even if no seat is live.
    int small = (currentDealer_ + 1) % n;
    if (activePlayerCount(0) == 2)
        small = currentDealer_;
    for (int step = 0; step < n && deadPlayer_[static_cast<std::size_t>(small)]; ++step)
        small = (small + 1) % n;
    int big = (small + 1) % n;
    for (int step = 0; step < n && deadPlayer_[static_cast<std::size_t>(big)]; ++step)
        big = (big + 1) % n;
    smallBlindPosition_ = small;
    bigBlindPosition_ = big;
    auto& host = HoldEmHost::get();
    host.setDealer(2, udidOfSeat(small));
    host.setDealer(1, udidOfSeat(big));
    // In a network game a big blind whose buy-in is already 0 goes all-in at once, so canAct() is
    // false for it and the turn passes over it.
    if (networkGame_) {
        auto record = recordOfSeat(big);
        if (record && record->buyIn == 0) {
            allInPot_[static_cast<std::size_t>(big)] = true;
            playSFX("All In", 0);
            host.setUserCardStatus("ALL IN!", udidOfSeat(big));
        }
    }
}

void TexasHoldEm::showCallMarkerFor(std::int64_t amount) {
    callMarker_.show(table(), amount, callm0_.x, callm1_.y, callm0_, ChipMarker::chipSizeForDevice());
    setMarkers(amount, currentRaiseMarker());
    HoldEmHost::get().newCallRaiseAmounts();
}

void TexasHoldEm::showRaiseMarkerFor(std::int64_t amount) {
    raiseMarker_.show(table(), amount, callm1_.x, callm1_.y, callm1_, ChipMarker::chipSizeForDevice());
    setMarkers(currentCallMarker(), amount);
    HoldEmHost::get().newCallRaiseAmounts();
}

// Clears the call amount while carrying the current raise amount over, since setMarkers() takes
// both. hideRaise() does the reverse.
void TexasHoldEm::hideCall() {
    callMarker_.hide(callm0_);
    setMarkers(0, currentRaiseMarker());
    HoldEmHost::get().newCallRaiseAmounts();
}

void TexasHoldEm::hideRaise() {
    raiseMarker_.hide(callm1_);
    setMarkers(currentCallMarker(), 0);
    HoldEmHost::get().newCallRaiseAmounts();
}

// In attract mode the text is not refreshed, but a label that already exists is still made
// visible.
void TexasHoldEm::showPotLabel() {
    if (!attractMode())
        showPot(HoldEmHost::get().cashString(pot_));
    if (potText_)
        potText_->setHidden(false);
}

void TexasHoldEm::hidePotLabel() {
    if (potText_)
        potText_->setHidden(true);
}

// An existing label is reused. setPot() changes the text without drawing, so the redraw must be
// asked for here or the old amount would stay on screen. A new label is made at potPos_, which
// orientateGame() has to have computed.
void TexasHoldEm::showPot(const std::string& text) {
    if (auto pot = std::dynamic_pointer_cast<PotCode>(potText_)) {
        pot->setPot(text);
        pot->setNeedsDisplay();
        return;
    }
    potText_ = PotCode::bannerCodeInSuperLayer(table(), text, layout_.rect(0, 0, 400, 56), potPos_);
}

// A banner is replaced, not edited. The fresh layer starts at bannerPos_ and so also undoes the
// transparency and the sideways move that hideBanner() left on the old one.
void TexasHoldEm::showBanner(const std::string& text) {
    if (win_)
        win_->removeFromSuperlayer();
    // On a phone the upper side seats' names reach within the ends of the full-size banner: it is
    // drawn at a smaller scale there, which keeps its words clear of theirs.
    win_ = BannerCode::bannerCodeInSuperLayer(table(), text, bannerBounds(), bannerPos_);
    bannerText_ = text;
    winHidden_ = false;
}

// Shared by showBanner() and the relayout so that both give the same size. The design size is 480
// by 56; on a phone it is about 374 by 44 before the layout scales it.
platform::Rect TexasHoldEm::bannerBounds() const {
    const double scale = isTablet() ? 1 : kPhoneBannerScale;
    return layout_.rect(0, 0, 480 * scale, 56 * scale);
}

// The layer is kept, made transparent and moved to x 1024. A relayout while hidden moves it back
// to bannerPos_, but it stays invisible because its opacity is still 0. winHidden_ makes a second
// call do nothing.
void TexasHoldEm::hideBanner() {
    if (winHidden_)
        return;
    if (win_) {
        win_->setOpacity(0);
        win_->setPosition({1024, win_->position().y});
    }
    winHidden_ = true;
}
