// The hold'em table: the players' actions, which buttons the user sees, the built-in computer
// play and the showdown.
#include <algorithm>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Animation.h"
#include "poker/PokerBank.h"
#include "poker/PokerPayout.h"
#include "poker/TableLayers.h"
#include "poker/TexasHoldEm.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/VUZLayer.h"

namespace {

// Relies on the betting codes being contiguous, 57 (call) to 64 (all-in). kBust is 68 and so falls
// outside, which is why applyNetworkAction admits it by name.
bool isBetting(int code) {
    return code >= TexasHoldEm::kCall && code <= TexasHoldEm::kAllIn;
}

// Null for a missing slot, an empty one or a top card that is not a PlayingCard, so callers need
// just one test.
std::shared_ptr<PlayingCard> cardIn(const std::shared_ptr<CardHolder>& slot) {
    return slot ? std::dynamic_pointer_cast<PlayingCard>(slot->topCard()) : nullptr;
}

std::string infoValue(const UserInfo* record, const char* key) {
    if (!record)
        return {};
    // A missing key reads the same as a missing record: an empty string, which infoNumber turns
    // into 0.
    auto it = record->info.find(key);
    return it == record->info.end() ? std::string() : it->second;
}

// A number from a seat record's text; 0 when missing or not a number.
double infoNumber(const UserInfo* record, const char* key) {
    const auto text = infoValue(record, key);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod leaves `end` at the start when it converts nothing. Text that merely begins with a
    // number counts for that number: "12abc" gives 12.
    return end == text.c_str() ? 0 : v;
}

}  // namespace

const char* TexasHoldEm::handName(int category) {
    return PokerHandName(category);
}

// ---- Speech bubbles ---------------------------------------------------------------------------

std::shared_ptr<platform::Layer> TexasHoldEm::makeBubble(int seat) {
    const auto p = seatCardPoint(seat);
    auto bubble = SpeechBubble::speechBubbleInSuperLayer(table(), SpeechBubble::kPlaceholder, {0, 0, 110, 52},
                                                         {p.x - 50, p.y - 10});
    if (bubble) {
        std::shared_ptr<platform::Layer> layer = bubble;
        // Bubbles that are already gone are dropped here, so the list holds no more than those
        // still shown plus the new one. The entries are weak and keep no bubble alive.
        std::erase_if(bubbles_, [](const ShownBubble& b) { return !b.layer.lock(); });
        bubbles_.push_back({layer, seat});
        // The bubble's own step, not the table's: the table cancels all of its steps at each deal
        // (stopGame), and a bubble whose hiding was cancelled stayed on the table for good, one
        // more layer and its picture kept every hand.
        platform::RunLoop::main().perform(layer, "bubbleHide", {}, 1.0,
                                          [raw = layer.get()] { raw->removeFromSuperlayer(); });
    }
    return bubble;
}

void TexasHoldEm::setBubbleText(const std::shared_ptr<platform::Layer>& layer, const std::string& text) {
    // A null layer, as makeBubble returns when no bubble was made, or a layer of another kind is
    // ignored, so callers pass the result on unchecked.
    if (auto bubble = std::dynamic_pointer_cast<SpeechBubble>(layer))
        bubble->setChat(text);
}

// The cards go under the deck, and empty slots are skipped, so a seat whose cards are already gone
// is left as it is.
void TexasHoldEm::moveHoleCardsToDeck(int seat) {
    for (int k = 0; k < 2; ++k)
        if (auto slot = holeSlot(seat, k))
            if (auto card = slot->removeCard())
                deck_->addCardAtBottom(card);
}

void TexasHoldEm::bustSeat(int seat) {
    auto& host = HoldEmHost::get();
    host.setUserCardStatus("BUST!", udidOfSeat(seat));
    moveHoleCardsToDeck(seat);
    playSFX("Fold", 0);
    waitingOnHuman_ = false;
    // Marks the seat dead and counts it as having acted without moving chips. This has to come
    // before nextRound, which must find the seat out of the hand.
    takeBettingAction(seat, kBust, 0);
    nextRound();
}

// ---- The betting step -------------------------------------------------------------------------

TexasHoldEm::TakenAction TexasHoldEm::takeBettingAction(int seat, int code, std::int64_t betAmount) {
    // Works in a fixed order: read what is owed and held, decide the wanted amount, cut it to the
    // chips, take it, then update the counts. For example, owing 20 with a minimum bet of 10 and
    // 25 chips, a raise wants 30, is cut to 25 and becomes an all-in. As 25 is more than 20, the
    // other seats must act again, but raises_ stays as it was.
    const auto i = clampSeat(seat);
    const std::int64_t toCall = std::max<std::int64_t>(toCallFor(seat), 0);
    // The seats other than this one that can still act: after a raise all of them act again.
    const int others = activePlayerCount(1) - (canAct(seat) ? 1 : 0);
    // The table playing for show takes no money, so nothing it bets is cut to the chips.
    const bool counted = !attractMode();
    // The chips before the bet. chipsOf is asked again after chipBet to see whether the seat is
    // now empty.
    const std::int64_t chips = chipsOf(seat);
    TakenAction done;
    done.code = code;
    std::int64_t wanted = 0;
    switch (code) {
        case kCall:
            wanted = toCall;
            break;
        case kRaise:
            wanted = toCall + minBet_;
            break;
        case kBet:
        case kBetAllIn:
            wanted = std::max<std::int64_t>(betAmount, 0);
            break;
        case kRaiseAllIn:
        case kAllIn:
            wanted = chips;
            // Nothing left to go all in with: a check, or out of the hand when facing a bet.
            if (counted && chips == 0)
                done.code = toCall > 0 ? kBust : kCheck;
            break;
        default:
            break;
    }
    // Only a call or a raise is renamed to an all-in here. A bet cut to the chips keeps its code,
    // and its all-in mark comes from the chips left afterwards.
    if (counted && wanted > chips) {
        // What the seat cannot pay in full it pays with all it has.
        wanted = chips;
        if (code == kCall || code == kRaise)
            done.code = kAllIn;
    }
    // Tested on done.code, after the renaming above, so a raise that turned into an all-in for
    // less no longer counts as a raise here.
    const bool raising = done.code == kRaise || done.code == kBet || done.code == kBetAllIn;
    // done.chips is filled in only when chipBet reports the money as taken. After a refusal it
    // stays 0, so the action cannot count as a raise and the turn is simply used up.
    if (done.code == kFold || done.code == kBust)
        deadPlayer_[i] = true;
    else if (wanted > 0 && chipBet(seat, wanted, raising ? 1 : 0))
        done.chips = wanted;
    // Decided by the amount and not by the button: facing 20, an all-in of 30 reopens the betting,
    // while one of 15 only uses up the seat's turn.
    done.raised = done.chips > toCall;
    if (done.raised) {
        // The new level to match is the seat's whole bet as chipBet left it, not just the chips
        // added now.
        bet_ = playerBet(seat);
        // Full raises count towards the round's four bets; an all-in for less does not.
        if (raising)
            ++raises_;
        // The seat itself is left out of `others`, so the round ends once each remaining seat has
        // answered. With no other seat able to act this is 0 and the round is over at once.
        playersToBet_ = others;
    } else {
        --playersToBet_;
    }
    const bool out = done.code == kFold || done.code == kBust;
    const bool allInCode = done.code == kAllIn || done.code == kRaiseAllIn || done.code == kBetAllIn;
    // With real chips the test is what is left, so a plain call that uses the last chip is an
    // all-in too. In show play no chips are taken, and the action code has to decide.
    done.allIn = !out && (counted ? chipsOf(seat) == 0 : allInCode);
    if (done.allIn)
        allInPot_[i] = true;
    // The only seat that can still act has nothing to decide when it owes nothing.
    if (playersToBet_ > 0 && activePlayerCount(1) == 1)
        for (int s = 0; s < seatCount() && s < kMaxSeats; ++s)
            if (canAct(s) && toCallFor(s) <= 0)
                playersToBet_ = 0;
    // Comes after all the counts and marks are updated, so an override sees the table as the
    // action left it, with the turn not yet passed on.
    actionTaken(seat, done);
    return done;
}

void TexasHoldEm::postBlind(int seat, std::int64_t amount) {
    // The chips are looked at only if the blind was taken, so a refused blind does not mark the
    // seat. Unlike takeBettingAction, this leaves raises_ and playersToBet_ alone.
    if (chipBet(seat, amount, 0) && !attractMode() && chipsOf(seat) == 0)
        allInPot_[clampSeat(seat)] = true;
}

std::string TexasHoldEm::actionText(const TakenAction& action) const {
    const auto cash = [](std::int64_t amount) { return HoldEmHost::get().cashString(amount); };
    // Works from the action as taken, so a raise cut to 25 chips reads "ALL IN" with 25. The
    // default covers kAllIn and kRaiseAllIn, while kBetAllIn reads as a bet.
    switch (action.code) {
        case kCall:
            return "Call " + cash(action.chips);
        case kFold:
            return "Fold";
        case kRaise:
            return "Raise " + cash(action.chips);
        case kCheck:
            return "Check";
        case kBet:
        case kBetAllIn:
            return "Bet " + cash(action.chips);
        case kBust:
            return "BUST!!";
        default:
            return "ALL IN " + cash(action.chips);
    }
}

// ---- The user's buttons ---------------------------------------------------------------------

void TexasHoldEm::menuAction(int code) {
    auto& host = HoldEmHost::get();
    // The one gate for the user's presses. It has to run before waitingOnHuman_ is cleared below,
    // because actionIsVisible answers false for the betting buttons without that flag.
    if (!userMayAct(code))
        return;
    const int seat = localPlayerNum_;

    if (code == kRaise && noLimitGame_) {
        // A no-limit raise only builds the bet up, a bet at a time up to the chips on the table.
        hideCall();
        // Owing 20 with a minimum bet of 10 and 45 chips, successive presses give 30, 40 and then
        // 45, the cap. The turn does not pass and no chips move; the amount is booked when the bet
        // button is pressed. While raiseBet_ is not 0, actionIsVisible offers the bet in place of
        // call and check.
        raiseBet_ = std::min((raiseBet_ != 0 ? raiseBet_ : toCallFor(seat)) + minBet_, userBank());
        showMarkersForUser();
        host.updateCanPlayPoker();
        playSFX("Chip Throw " + std::to_string(RandomIntBetweenNoRepeat(1, 3)), 0);
        return;
    }

    if (code == kAddSeat || code == kRemoveSeat) {
        // Cancelled steps do not run and so cannot lower pushCount_ themselves. The count is
        // therefore cleared together with them.
        platform::RunLoop::main().cancelAllPerforms(this);
        pushCount_ = 0;
        stopAllTimers();
        return;
    }

    if (code == kRebuy) {
        // Bought in again during the user's turn, the user goes on with the new chips.
        auto* b = host.bank();
        if (b && b->rebuyin(host.myID(), blinds())) {
            // Returning from this branch leaves waitingOnHuman_ set, so a rebuy does not use up
            // the user's turn. The markers are worked out again because the new chips can change
            // which buttons are offered.
            if (turnNo_ == kHandOver)
                anyBustPlayers();
            else if (waitingOnHuman_ && isUserSeat(seat))
                showMarkersForUser();
            host.updateCanPlayPoker();
        }
        return;
    }

    // From here a second betting press is refused by userMayAct until the user's turn comes round
    // again.
    waitingOnHuman_ = false;
    const auto udid = udidOfSeat(seat);
    host.hideTimerOnUserCard(udid);
    auto bubble = makeBubble(seat);
    if (!isBetting(code))
        return;
    if (code == kCall || code == kCheck || code == kFold)
        hideRaise();
    if (code == kRaise || code == kFold)
        hideCall();
    // Only the two bet codes use the amount built up in raiseBet_. For the others
    // takeBettingAction works out the chips itself.
    const auto done = takeBettingAction(seat, code, code == kBet || code == kBetAllIn ? raiseBet_ : 0);
    // Switches on what was taken, not on the button pressed: a raise that ended as an all-in
    // counts under kStatAllIn.
    switch (done.code) {
        case kCall:
            host.incStat(kStatCall);
            break;
        case kFold:
        case kBust:
            // The user's cards stay on the table, dimmed.
            for (int k = 0; k < 2; ++k)
                if (auto card = cardIn(holeSlot(seat, k)))
                    card->setOpacity(0.5);
            host.incStat(kStatFold);
            host.incStat(kStatLost);
            // The seat is already marked dead by takeBettingAction, so a count of 1 means that
            // this fold ended the contest.
            if (activePlayerCount(0) == 1)
                showBanner("Fold");
            break;
        case kRaise:
        case kBet:
            host.incStat(kStatRaise);
            break;
        case kCheck:
            host.incStat(kStatCheck);
            break;
        default:
            host.incStat(kStatAllIn);
            break;
    }
    const auto status = actionText(done);
    host.setUserCardStatus(status, udid);
    setBubbleText(bubble, status);
    // Last, because it moves the game on; the status and the bubble text belong to the action just
    // taken.
    nextRound();
}

bool TexasHoldEm::userMayAct(int code) {
    // Between-hand buttons work at any time; the seat buttons too, because the table is about
    // to be replaced and its pending steps must not run on it.
    if (code == kRebuy || code == kNextHand || code == kAddSeat || code == kRemoveSeat)
        return true;
    // Outside the user's own turn each remaining code is refused, including those that are not
    // betting actions.
    if (!waitingOnHuman_ || !isUserSeat(localPlayerNum_))
        return false;
    // A betting action the bar does not offer (a call beyond the chips on the table, a raise
    // after four bets) is refused rather than booked.
    return !isBetting(code) || actionIsVisible(code);
}

// ---- The computer seats' actions -------------------------------------------------------------

void TexasHoldEm::networkActionRecieved(int code, const std::string& udid, std::int64_t amount) {
    const bool betweenHands = code == kRebuy || code == kNextHand;
    // Keeps a computer seat's action from being applied while the user is to act, since
    // applyNetworkAction acts for localPlayerNum_. Show play is let through because the computer
    // then plays the user's seat too.
    if (!attractMode() && !betweenHands && isUserSeat(localPlayerNum_))
        return;
    if (!udid.empty() && !betweenHands && !attractMode() && positionForUDID(udid) != localPlayerNum_) {
        // Not that seat's turn (yet): looked at again a tenth of a second later, as a step of its
        // own rather than by turning the run loop inside this handling, and dropped if it still
        // is not. The seat buttons' cancelling of the table's steps drops it too.
        auto self = shared_from_this();
        platform::RunLoop::main().perform(self, "networkActionRecieved", udid, 0.1,
                                          [this, self, code, udid, amount] {
                                              // Applies the action directly instead of calling
                                              // networkActionRecieved again, so an action is put
                                              // off once at most and cannot repeat every tenth of
                                              // a second.
                                              if (positionForUDID(udid) == localPlayerNum_)
                                                  applyNetworkAction(code, udid, amount);
                                          });
        return;
    }
    applyNetworkAction(code, udid, amount);
}

void TexasHoldEm::applyNetworkAction(int code, const std::string& udid, std::int64_t amount) {
    auto& host = HoldEmHost::get();
    const int seat = localPlayerNum_;
    const std::string id = udid.empty() ? udidOfSeat(seat) : udid;
    // A rebuy can come from a seat that is not to act, so the bubble follows the udid. The betting
    // below uses `seat`, the seat to act.
    const int bubbleSeat = udid.empty() ? seat : positionForUDID(udid);
    host.hideTimerOnUserCard(id);
    auto bubble = makeBubble(bubbleSeat);
    if (code == kRebuy) {
        if (auto* b = host.bank())
            b->fakeRebuyin(id, blinds());
        if (turnNo_ == kHandOver)
            anyBustPlayers();
        host.updateCanPlayPoker();
        return;
    }
    if (code == kNextHand) {
        if (turnNo_ == kHandOver || host.gameState() == 2)
            host.redealHand();
        return;
    }
    // A bust is accepted here although isBetting excludes it, because a computer seat may report
    // one.
    if (!isBetting(code) && code != kBust)
        return;

    const auto done = takeBettingAction(seat, code, amount);
    switch (done.code) {
        case kCall:
            playSFX("Click 1", 0);
            break;
        case kFold:
        case kBust:
            // Unlike the user's cards, which stay on the table dimmed, a computer seat's cards
            // leave it.
            moveHoleCardsToDeck(seat);
            playSFX("Fold", 0);
            break;
        case kRaise:
        case kBet:
            playSFX("Ting", 0);
            break;
        case kCheck:
            playSFX("Click 2", 0);
            break;
        default:
            playSFX("All In", 0);
            break;
    }
    const auto status = actionText(done);
    host.setUserCardStatus(status, id);
    setBubbleText(bubble, done.code == kBust ? "BUST!" : status);
    nextRound();
    if (done.code == kFold && activePlayerCount(0) == 1)
        showBanner("Fold");
}

// ---- Which buttons the user sees --------------------------------------------------------------

bool TexasHoldEm::actionIsVisible(int code) {
    // The order of the tests matters. The play and seat buttons are settled first, then a table
    // that is waiting to start or playing for show hides everything else, then next hand is
    // answered, and only then does the user's turn come in.
    if (code == kPlayHand)
        return readyToPlay_ || attractMode();
    if (code == kAddSeat || code == kRemoveSeat)
        return attractMode() || turnNo_ == kHandOver || readyToPlay_;
    if (readyToPlay_ || attractMode())
        return false;
    if (code == kNextHand)
        return turnNo_ == kHandOver;
    if (!isUserSeat(localPlayerNum_) || !waitingOnHuman_)
        return false;
    const int seat = positionForPlayer(HoldEmHost::get().myIDNumber());
    const std::int64_t bank = userBank();
    const std::int64_t toCall = toCallFor(seat);
    const bool over = turnNo_ == kHandOver;
    switch (code) {
        case kCall:
            // Strictly less than the bank: with 100 chips a bet of 99 can be called, while one of
            // 100 is offered as kAllIn instead.
            return raiseBet_ == 0 && !over && playersToBet_ != 0 && toCall > 0 && toCall < bank;
        case kCheck:
            return raiseBet_ == 0 && !over && playersToBet_ != 0 && toCall == 0;
        case kRaise:
            // Each round allows a bet and three raises (the blind is the first bet pre-flop).
            return raises_ < 4 && turnNo_ <= 4 && activePlayerCount(1) >= 2 && bank > toCall + minBet_;
        // Takes over where the raise stops. Owing 20 with a minimum bet of 10, the raise needs 31
        // chips or more, 21 to 30 offer this button, and 1 to 20 leave only kAllIn.
        case kRaiseAllIn:
            // The test for bank > 0 lets a seat without chips through to the next line, which
            // offers it this button. takeBettingAction then turns the press into a check, or into
            // a bust when a bet is faced.
            if (raises_ >= 4 || turnNo_ > 4 || (bank > 0 && bank <= toCall))
                return false;
            return bank <= toCall + minBet_;
        case kBet:
            return !over && playersToBet_ != 0 && raiseBet_ != 0;
        case kBetAllIn:
            // kBet is offered as well at this point. This one is added once the built-up bet has
            // reached all the user's chips.
            return !over && raiseBet_ != 0 && raiseBet_ == bank;
        case kAllIn:
            if (over || playersToBet_ == 0 || toCall <= 0)
                return false;
            return bank > 0 && bank <= toCall;
        default:
            // Reached by the fold among others: open from the pre-flop to the river, whether or
            // not anything is owed.
            return turnNo_ < 4;
    }
}

void TexasHoldEm::showMarkersForUser() {
    std::int64_t call = 0;
    std::int64_t raise = 0;
    const int seat = positionForPlayer(HoldEmHost::get().myIDNumber());
    const std::int64_t toCall = toCallFor(seat);
    const std::int64_t bank = userBank();
    // The first match wins: a bet being built up, then a full call, then the chips left when they
    // do not exceed what is owed.
    if (actionIsVisible(kBet))
        call = raiseBet_;
    else if (actionIsVisible(kCall))
        call = toCall;
    else if (actionIsVisible(kAllIn))
        call = bank;
    // Every all-in button shows the raise amount: while one is offered that amount is the chips
    // it puts in. A no-limit bet being built up shows the step each press of the raise adds.
    const bool allInOnly = actionIsVisible(kAllIn);
    // Tested before the plain raise: once the built-up bet equals the bank, the marker shows that
    // whole amount and no longer the step of minBet_.
    if (actionIsVisible(kBetAllIn))
        raise = raiseBet_;
    else if (raiseBet_ != 0 && actionIsVisible(kRaise))
        raise = minBet_;
    else if (allInOnly || actionIsVisible(kRaiseAllIn))
        raise = bank;
    else if (actionIsVisible(kRaise))
        raise = toCall + minBet_;
    if (call > 0)
        showCallMarkerFor(call);
    else
        hideCall();
    // Owing 20 with 15 chips, both amounts are 15 and only the call marker is drawn. The other
    // branch also runs when there is no raise to offer, and then records 0.
    if (raise > 0 && !allInOnly) {
        showRaiseMarkerFor(raise);
    } else {
        // The all-in in place of the call: its chips already stand on the call marker, so the
        // amount is only recorded for the button.
        raiseMarker_.hide(callm1_);
        setMarkers(currentCallMarker(), raise);
        HoldEmHost::get().newCallRaiseAmounts();
    }
}

// ---- Built-in computer play -----------------------------------------------------------------

bool TexasHoldEm::takeTicket() {
    // The ticket packs seat, street and hand into one number: seat 3 on street 2 of hand 5 is 3 +
    // 32 + 1280 = 1315. A step left over from another turn, street or hand therefore does not
    // match, as long as seat and street stay below 16.
    if (playersToBet_ == 0 || turnNo_ == kHandOver ||
        check_ != localPlayerNum_ + 16 * turnNo_ + 256 * gameID_) {
        --pushCount_;
        return false;
    }
    // No valid ticket is negative, so a second step carrying the same number fails. On success the
    // caller lowers pushCount_ itself, as AIPlay does.
    check_ = -1;
    return true;
}

void TexasHoldEm::AIPlay() {
    if (!takeTicket())
        return;
    const int seat = localPlayerNum_;
    const int code = builtInDecision(seat, [] { return RandomFloatBetween(0, 1); });
    // Lowered before the action, which runs on into nextRound, so that this finished step is no
    // longer counted as pending there.
    --pushCount_;
    // An amount of 0 is enough because builtInDecision does not return either of the bet codes,
    // the only ones that use it.
    networkActionRecieved(code, udidOfSeat(seat), 0);
}

int TexasHoldEm::builtInDecision(int seat, const std::function<float()>& foldDraw) {
    const auto udid = udidOfSeat(seat);
    const auto record = recordOfSeat(seat);
    const double bluff = infoNumber(record.get(), "bluff");
    const double money = infoNumber(record.get(), "money");

    std::vector<std::shared_ptr<PlayingCard>> boardCards;
    for (const auto& slot : board_) {
        // Stops at the first empty slot, which relies on the board being filled from slot 0
        // upwards.
        auto card = cardIn(slot);
        if (!card)
            break;
        boardCards.push_back(card);
    }
    auto sortedBoard = boardCards;
    SortForPokerEvaluation(sortedBoard);
    // The score of the board alone. Compared with `vf` it tells whether the hole cards add
    // anything to what everyone shares.
    const int vb = evaluateHandForPlayer(sortedBoard, nullptr);
    auto hand = boardCards;
    for (int k = 0; k < 2; ++k)
        if (auto card = cardIn(holeSlot(seat, k)))
            hand.push_back(card);
    SortForPokerEvaluation(hand);
    const int vf = evaluateHandForPlayer(hand, nullptr);
    // Has to be read after the second evaluation: rankings() is taken here as belonging to the
    // full hand, not to the board alone.
    const int category = rankings()[0];

    const std::int64_t toCall = toCallFor(seat);
    const bool facing = toCall > 0;
    // Asks for one chip more than ableToFullRaise: owing 20 with a minimum bet of 10, the amounts
    // are 31 and 30. Below, this stricter test also decides between calling or checking and giving
    // up the hand or going all in.
    const bool ableToRaise = gameGoodForAmount(toCall + minBet_ + 1, udid);
    const bool ableToFullRaise = gameGoodForAmount(toCall + minBet_, udid);

    // Category 0 is a hand without a pair. With a bluff value of 0.4 and money of 500 the
    // threshold is 0.2, so a draw of 0.2 or less folds to a bet. The draw is not used up when
    // nothing is owed.
    if (category == 0) {
        if (facing && foldDraw && foldDraw() <= HoldEmBluffThreshold(bluff, money))
            return kFold;
        if (facing && ableToRaise)
            return kCall;
        return ableToRaise ? kCheck : kFold;
    }
    // Raises only when the hole cards improve on the board, so a pair lying on the board is not
    // enough by itself. The limit matches the four raises the user is held to.
    if (raises_ <= 3 && vf > vb && ableToFullRaise)
        return kRaise;
    if (facing && ableToRaise)
        return kCall;
    return ableToRaise ? kCheck : kAllIn;
}

// ---- Showdown ---------------------------------------------------------------------------------

void TexasHoldEm::forceShowdown() {
    // Used when the remaining cards can be dealt without further betting: live hands are turned
    // up, the empty board slots are filled by delayed steps, and decideWinner follows.
    const int n = seatCount();
    for (int seat = 0; seat < n && seat < kMaxSeats; ++seat) {
        if (isDead(seat))
            continue;
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(seat, k)))
                card->setFaceUp(true);
    }
    // Kept by value so that a delayed deal can tell whether another hand has started in the
    // meantime.
    const int hand = gameID_;
    auto dealLater = [&](int slot, double delay) {
        schedule("dealCardTo", delay, [this, hand, slot] {
            // Lowered before the checks, so a step that turns out to be stale still leaves the
            // count of pending steps.
            --pushCount_;
            auto holder = board_[static_cast<std::size_t>(slot)];
            if (hand == gameID_ && holder && !holder->topCard())
                dealCardTo(holder);
        });
    };
    // The cards come 0.2 s apart and the decision 0.7 s after the last one: five cards end at 1.0
    // and are decided at 1.7, two end at 0.4 and are decided at 1.1.
    switch (turnNo_) {
        case kPreFlop:
            for (int k = 0; k < 5; ++k)
                dealLater(k, 0.2 * (k + 1));
            scheduleDecideWinner(1.7);
            break;
        case kFlop:
            dealLater(3, 0.2);
            dealLater(4, 0.4);
            scheduleDecideWinner(1.1);
            break;
        case kTurn:
            dealLater(4, 0.2);
            scheduleDecideWinner(0.9);
            break;
        default:
            scheduleDecideWinner(0.7);
            break;
    }
    // Set only after the switch has read the street. From here on takeTicket refuses any computer
    // decision still pending.
    turnNo_ = kHandOver;
}

std::array<std::int64_t, PokerGame::kMaxSeats> TexasHoldEm::payWinnings(
    const std::array<int, kMaxSeats>& scores) {
    std::array<std::int64_t, kMaxSeats> winnings{};
    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    PayoutInput input;
    std::int64_t total = 0;
    for (int seat = 0; seat < n; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        // Seats that folded are listed too, marked as not live: their stakes belong in the pot
        // although they cannot win it.
        input.seats.push_back({totalPlayerBet_[i], isLive(seat), scores[i]});
        total += totalPlayerBet_[i];
    }
    // The odd chip of a split goes to the first tied winner after the dealer.
    input.oddChipSeat = n > 0 ? (currentDealer_ + 1) % n : 0;
    // Rebuilt from the stakes, so the label shows exactly the sum handed to ComputePayout.
    pot_ = total;
    showPotLabel();
    const auto result = ComputePayout(input);
    // A refusal is only logged. The amounts in the result are copied below in either case.
    if (!result.ok)
        platform::logLine("poker", "payout refused (%s); stakes returned", result.error.c_str());
    for (int seat = 0; seat < n && seat < static_cast<int>(result.winnings.size()); ++seat)
        winnings[static_cast<std::size_t>(seat)] = result.winnings[static_cast<std::size_t>(seat)];
    return winnings;
}

void TexasHoldEm::wiggleCard(const std::shared_ptr<Card>& card) {
    if (!card)
        return;
    // Only the animation turns the card; its own transform is not changed.
    platform::BasicAnimation rock("transform");
    rock.setToValue(card->transform().rotated(0.2, 0, 0, 1));
    rock.setDuration(0.4);
    rock.setRepeatCount(300);
    rock.setAutoreverses(true);
    card->addAnimation(rock, "wiggle");
    // Tag 1 marks the card as already rocking. antiWiggleCardForPlayer reads it to pick the other
    // card.
    card->setGameTag(1);
}

void TexasHoldEm::antiWiggleCardForPlayer(int seat, int pokerRank) {
    auto a = cardIn(holeSlot(seat, 0));
    auto b = cardIn(holeSlot(seat, 1));
    if (!a || !b)
        return;
    // A card that is not yet rocking is preferred. If both or neither are free the higher rank is
    // taken, and on equal ranks the first card.
    const bool aFree = a->gameTag() != 1;
    const bool bFree = b->gameTag() != 1;
    std::shared_ptr<PlayingCard> chosen;
    if (aFree != bFree)
        chosen = aFree ? a : b;
    else
        chosen = b->pokerRank() > a->pokerRank() ? b : a;
    if (chosen->gameTag() != 1 && chosen->pokerRank() >= pokerRank) {
        platform::BasicAnimation rock("transform");
        rock.setToValue(chosen->transform().rotated(-0.1, 0, 0, 1));
        rock.setDuration(0.5);
        rock.setRepeatCount(300);
        rock.setAutoreverses(true);
        chosen->addAnimation(rock, "wiggle");
        chosen->setGameTag(1);
    }
    // The second pass uses -1, which any rank passes and which ends the recursion. Against a
    // loser's 9, a winner with a free 9 and 4 rocks the 9 first and then the 4. With a jack and a
    // 4 only the jack rocks, since it already beats the 9. With a 7 and a 4 the first pass rocks
    // nothing and the second rocks the 7.
    if (pokerRank != -1 && pokerRank >= chosen->pokerRank())
        antiWiggleCardForPlayer(seat, -1);
}

void TexasHoldEm::decideWinner() {
    auto& host = HoldEmHost::get();
    auto* bank = host.bank();
    showPotLabel();
    hideCall();
    hideRaise();
    stopAllTimers();
    clearPush();
    const int n = std::min(seatCount(), static_cast<int>(kMaxSeats));
    // Done before any scoring or counting, so a seat that has left can neither win nor make the
    // hand look contested.
    for (int seat = 0; seat < n; ++seat)
        if (leftTable_[static_cast<std::size_t>(seat)])
            deadPlayer_[static_cast<std::size_t>(seat)] = true;

    std::array<int, kMaxSeats> scores{};
    std::array<std::array<int, 6>, kMaxSeats> ranks{};
    std::array<std::array<unsigned char, 7>, kMaxSeats> marks{};
    std::array<std::vector<std::shared_ptr<PlayingCard>>, kMaxSeats> cards;
    int best = 0;
    for (int seat = 0; seat < n; ++seat) {
        if (!isLive(seat))
            continue;
        const auto i = static_cast<std::size_t>(seat);
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(seat, k)))
                cards[i].push_back(card);
        for (const auto& slot : board_)
            if (auto card = cardIn(slot))
                cards[i].push_back(card);
        SortForPokerEvaluation(cards[i]);
        // The marks line up with the cards in their sorted order, so cards[i] must keep that order
        // until the marked cards are rocked below.
        scores[i] = evaluateHandForPlayer(cards[i], marks[i].data());
        // Copied at once, because the next seat's evaluation replaces what rankings() returns.
        ranks[i] = rankings();
        best = std::max(best, scores[i]);
    }
    const int userSeat = positionForPlayer(host.myIDNumber());
    localPlayerNum_ = userSeat >= 0 ? userSeat : 0;
    const int live = activePlayerCount(0);

    std::vector<int> winners;
    int winningCategory = -1;
    bool userWon = false;
    for (int seat = 0; seat < n; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        if (isLive(seat))
            host.setUserCardStatus(handName(ranks[i][0]), udidOfSeat(seat));
        // Cards are shown only when at least two hands are compared. A seat that won because the
        // others folded does not have its cards turned up here.
        if (live >= 2) {
            for (int k = 0; k < 2; ++k) {
                if (auto slot = holeSlot(seat, k)) {
                    slot->setHidden(false);
                    if (auto card = cardIn(slot))
                        card->setFaceUp(true);
                }
            }
        }
        // Equal best scores all count as winners, and the list stays in seat order. A tied user
        // counts as having won.
        if (isLive(seat) && scores[i] == best) {
            winners.push_back(seat);
            winningCategory = ranks[i][0];
            if (seat == userSeat)
                userWon = true;
            if (live >= 2)
                for (std::size_t k = 0; k < cards[i].size() && k < 7; ++k)
                    if (marks[i][k])
                        wiggleCard(cards[i][k]);
        }
    }

    if (!attractMode()) {
        // A win without a showdown has its own statistic. Otherwise the category is added to the
        // base, so category 2 counts under 27 + 2 = 29.
        if (live == 1 && userWon)
            host.incStat(kStatWonByFolds);
        else if (userWon && winningCategory >= 0)
            host.incStat(kStatWonWith + winningCategory);
    }

    // The winner's kicker rocks gently when a loser tied on the made hand.
    for (int loser = 0; loser < n; ++loser) {
        const auto li = static_cast<std::size_t>(loser);
        if (!isLive(loser) || std::find(winners.begin(), winners.end(), loser) != winners.end() ||
            ranks[li][0] != winningCategory)
            continue;
        // The loser's higher hole card is the rank the winner's card is measured against.
        int kicker = 0;
        for (int k = 0; k < 2; ++k)
            if (auto card = cardIn(holeSlot(loser, k)))
                kicker = std::max(kicker, card->pokerRank());
        for (int winner : winners) {
            const auto wi = static_cast<std::size_t>(winner);
            const int e = winningCategory;
            const bool sameFirst = ranks[li][1] == ranks[wi][1];
            // Categories 0, 1, 3 and 7 need only the first rank to match, while category 2 needs
            // the second as well. Other categories get no kicker rocking.
            if (e <= 7 && (((e == 0 || e == 1 || e == 3 || e == 7) && sameFirst) ||
                           (e == 2 && sameFirst && ranks[li][2] == ranks[wi][2])))
                antiWiggleCardForPlayer(winner, kicker);
        }
    }

    if (winningCategory >= 0 && live > 1)
        showBanner(handName(winningCategory));
    playSFX(userWon ? "Crowd Win" : "Crowd Lose", 0);
    // Show play takes no money, so it pays out nothing and leaves the statistics alone.
    if (!attractMode()) {
        host.incStat(userWon ? kStatWon : kStatLost);
        // Goes by seat and not by the winners list: with uneven all-ins a seat without the best
        // score can still be paid.
        const auto paid = payWinnings(scores);
        for (int seat = 0; seat < n; ++seat) {
            const auto w = paid[static_cast<std::size_t>(seat)];
            if (w <= 0)
                continue;
            const auto udid = udidOfSeat(seat);
            if (bank)
                bank->addToScore(w, udid, true);
            host.setUserCardStatus("MONEY!", udid);
            // Added to what the seat already had recorded, and it is this sum that showWinnings
            // gets below.
            winnings_[static_cast<std::size_t>(seat)] += w;
            winChips(w, seat);
        }
        // After the payments, so that the best hands end with this text in place of "MONEY!".
        // Other paid seats keep theirs.
        for (int seat : winners)
            host.setUserCardStatus(winners.size() == 1 ? "WINNER!" : "TIED!", udidOfSeat(seat));
        // A separate loop, so every payment is credited to the bank before handOver is called for
        // the first seat.
        for (int seat = 0; seat < n; ++seat) {
            const auto udid = udidOfSeat(seat);
            host.showWinnings(udid, winnings_[static_cast<std::size_t>(seat)]);
            if (bank)
                bank->handOver(udid);
        }
    }
    if (!networkGame_ && !attractMode() && bank) {
        // Starts at 1 because seat 0 is the user's. A tie counts as a win for each tied computer
        // seat.
        for (int seat = 1; seat < n; ++seat) {
            const bool won = std::find(winners.begin(), winners.end(), seat) != winners.end();
            bank->aiWins(won ? 1 : -1, udidOfSeat(seat));
        }
    }
    if (!attractMode()) {
        host.updateServer(UDIDForPlayer(host.myIDNumber()));
        gameOverForAI();
    }
    --pushCount_;
    if (attractMode()) {
        // The table playing for show deals itself the next hand a second later. Otherwise the next
        // hand waits for a button.
        schedule("resetHand", 1.0, [this] {
            --pushCount_;
            resetHand();
        });
    } else {
        host.writeStats();
        host.updateCanPlayPoker();
    }
    // A bet built up but not placed must not reach the next hand, where it would hide the call and
    // check buttons.
    raiseBet_ = 0;
    host.setRedealPressed(false);
}
