#include "poker/TexasHoldEmPro.h"

#include <algorithm>
#include <climits>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Paths.h"
#include "poker/PokerBank.h"
#include "poker/ai/poker_ai_bridge.h"
#include "poker/ai/tth_params.h"
#include "table/BitHolder.h"
#include "table/Card.h"

namespace {

int chipsForBridge(std::int64_t chips) {
    return static_cast<int>(std::clamp<std::int64_t>(chips, 0, INT_MAX));
}

// The strategies' parameter sets come from the bundle; loaded on the first hand that needs them.
void ensureParameterSets() {
    auto& catalogue = mapoker::ParamCatalogue::instance();
    if (catalogue.entry(2))
        return;
    if (auto folder = platform::Paths::shared().resource("poker"))
        catalogue.loadFolder(folder->string());
}

std::string cardText(const std::shared_ptr<CardHolder>& slot) {
    auto card = slot ? std::dynamic_pointer_cast<PlayingCard>(slot->topCard()) : nullptr;
    return card ? card->pokerEvalDescription() : "?";
}

}  // namespace

// The bridge of one hand with the table's side of it: the card reader and which places were
// dealt in (fixed when the hand starts, so later folds do not shift the bridge's seats).
struct TexasHoldEmPro::Bridge : mapoker::PokerTableLink {
    std::array<bool, kMaxSeats> dealtIn{};
    int places = 0;
    std::unique_ptr<vlsPokerAI> ai;

    int parseCardString(std::string_view text) const override { return ParseCardString(text); }
    int placeCount() const override { return places; }
    bool placeIsLive(int place) const override {
        return place >= 0 && place < kMaxSeats && dealtIn[static_cast<std::size_t>(place)];
    }
};

TexasHoldEmPro::TexasHoldEmPro() = default;
TexasHoldEmPro::~TexasHoldEmPro() = default;

vlsPokerAI* TexasHoldEmPro::bridge() const {
    return bridge_ ? bridge_->ai.get() : nullptr;
}

bool TexasHoldEmPro::playsBridgeHand(int seat) const {
    return bridge_ && bridge_->placeIsLive(seat);
}

int TexasHoldEmPro::streetCode() const {
    switch (turnNo()) {
        case kPreFlop:
            return 1;
        case kFlop:
            return 3;
        case kTurn:
            return 5;
        case kRiver:
            return 7;
        default:
            return -1;
    }
}

void TexasHoldEmPro::abortAI(const char* what) {
    if (!aiAborting_) {
        auto* ai = bridge();
        platform::logLine("poker", "AI bridge failed in %s (%s); built-in play finishes the hand", what,
                          ai ? ai->lastError().c_str() : "no bridge");
    }
    aiAborting_ = true;
}

void TexasHoldEmPro::setUPAI() {
    bridge_.reset();
    aiAborting_ = false;
    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    int live = 0;
    int dealerIndex = -1;
    for (int seat = 0; seat < n; ++seat) {
        if (isDead(seat))
            continue;
        if (seat == currentDealer())
            dealerIndex = live;
        ++live;
    }
    if (dealerIndex < 0 || live < 2) {
        abortAI("setUPAI");
        return;
    }
    ensureParameterSets();
    auto b = std::make_unique<Bridge>();
    b->places = n;
    for (int seat = 0; seat < n; ++seat)
        b->dealtIn[static_cast<std::size_t>(seat)] = !isDead(seat);
    b->ai = std::make_unique<vlsPokerAI>(b.get(), static_cast<std::uint64_t>(RandomLongBetween(1, 32767)));
    bridge_ = std::move(b);
    auto& ai = *bridge_->ai;
    // The bridge's hand is played in the table's own amounts, so both agree on every bet, every
    // seat's chips and so on who has to act.
    bool ok =
        ai.startAI(live) && ai.setDealer(dealerIndex) &&
        ai.setLimits(chipsForBridge(smallBlind()), chipsForBridge(bigBlind()), chipsForBridge(minBet()));
    std::vector<std::string> holes;
    for (int seat = 0; seat < n && ok; ++seat) {
        if (isDead(seat))
            continue;
        const int chips = chipsForBridge(chipsOf(seat));
        // Every dealt-in seat takes a bridge seat, so the bridge's numbering stays the table's.
        ok = isUserSeat(seat) ? ai.addHumanPlayerWithChips(chips) : ai.addAIPlayerWithChips(seat, chips);
        holes.push_back(cardText(holeSlot(seat, 0)) + " " + cardText(holeSlot(seat, 1)));
    }
    ok = ok && ai.setPresetHandForPlayers(holes) && ai.doPreflop();
    auto current = ok ? ai.getCurrentPlayer() : std::nullopt;
    if (!current) {
        // A half-built bridge is never used: this hand plays by the built-in rules.
        abortAI("setUPAI");
        bridge_.reset();
        return;
    }
    aiOnPlayer_ = *current;
}

void TexasHoldEmPro::AIPlay() {
    auto* ai = bridge();
    if (aiAborting_ || !ai) {
        TexasHoldEm::AIPlay();
        return;
    }
    if (!takeTicket())
        return;
    const int ticket = localPlayerNum() + 16 * turnNo() + 256 * gameID();
    const int seat = localPlayerNum();
    const auto id = udidOfSeat(seat);
    // The AI only chooses here; what the table makes of the choice is booked in the bridge once
    // the table has taken it (actionTaken), so both go on from the same action.
    const auto place = ai->bridgeSeatOfPlace(seat);
    const auto choice = place ? ai->chooseForAIPlayer(*place) : std::nullopt;
    if (!choice) {
        // The ticket goes back so the built-in decision can use it.
        check_ = ticket;
        abortAI("AIPlay");
        TexasHoldEm::AIPlay();
        return;
    }
    --pushCount_;

    const std::int64_t toCall = bet() - playerBet(seat);
    const bool ableToRaise = gameGoodForAmount(toCall + minBet() + 1, id);
    const bool ableToFullRaise = gameGoodForAmount(toCall + minBet(), id);
    networkActionRecieved(codeForChoice(*choice, toCall, raises(), ableToRaise, ableToFullRaise), id, 0);
}

int TexasHoldEmPro::codeForChoice(int choice, std::int64_t toCall, int raises, bool ableToRaise,
                                  bool ableToFullRaise) {
    if (choice == 0)
        return toCall > 0 ? kFold : kCheck;  // with nothing to call the check is free
    if (choice == 2 && raises <= 3 && ableToRaise && ableToFullRaise)
        return kRaise;
    if (toCall > 0 && ableToRaise)
        return kCall;
    return ableToRaise ? kCheck : kAllIn;
}

void TexasHoldEmPro::actionTaken(int seat, const TakenAction& action) {
    auto* ai = bridge();
    if (aiAborting_ || !ai)
        return;
    const bool folded = action.code == kFold || action.code == kBust;
    const bool user = isUserSeat(seat);
    if (user)
        ai->setHumanAction(folded ? 0 : action.raised ? 2 : 1);
    // The seat's chips before the action as the table counts them: a rebuy during the hand adds
    // to them.
    const int stack = chipsForBridge(chipsOf(seat) + action.chips);
    if (!ai->bookTableAction(seat, folded, chipsForBridge(action.chips), action.allIn && !folded, stack)) {
        abortAI(user ? "menuAction" : "AIPlay");
        return;
    }
    if (auto current = ai->getCurrentPlayer())
        aiOnPlayer_ = *current;
}

void TexasHoldEmPro::updateAI() {
    auto* ai = bridge();
    if (aiAborting_ || !ai)
        return;
    const auto& board = boardSlots();
    bool ok = true;
    switch (turnNo()) {
        case kFlop: {
            std::array<std::string, 3> texts;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto text = cardText(board[k]);
                texts[k] = text + " " + text;
            }
            ok = ai->setFlop(texts);
            break;
        }
        case kTurn:
            ok = ai->setTurn(cardText(board[3]));
            break;
        case kRiver:
            ok = ai->setRiver(cardText(board[4]));
            break;
        default:
            return;
    }
    auto current = ok ? ai->getCurrentPlayer() : std::nullopt;
    if (!current) {
        abortAI("updateAI");
        return;
    }
    aiOnPlayer_ = *current;
}

void TexasHoldEmPro::gameOverForAI() {
    bridge_.reset();
}

void RegisterTexasHoldEmGames() {
    GameRegistry::registerClass<TexasHoldEm>("TexasHoldEm");
    GameRegistry::registerClass<TexasHoldEmPro>("TexasHoldEmPro");
}
