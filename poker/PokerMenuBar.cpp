#include "poker/PokerMenuBar.h"

#include "poker/PokerBank.h"
#include "poker/PokerGame.h"

void PokerMenuBarState::build(int spins, int seats, int maxPlayers) {
    *this = PokerMenuBarState{};
    slot.visible = badge.visible = spins != 0;
    if (seats == maxPlayers)
        addSeat.visible = false;
    else if (seats == PokerGame::minPlayers())
        removeSeat.visible = false;
    rules.visible = true;
}

void PokerMenuBarState::update(PokerGame& game, PokerBank& bank, int spins, int tableNumber) {
    auto visible = [&](int tag) { return game.actionIsVisible(tag); };
    auto me = bank.myUInfo();
    const bool shortStack = me && me->useBuyIn && me->buyIn < game.bigBlind();
    bool rebuyArmed = false;
    dealNeedsRedraw = false;
    // The rebuy picture shows while step 9 finds it now, not because it once did: a bar built
    // afresh for the same state shows the same.
    dealShowsRebuyPicture = false;

    // 1. Deal state.
    const bool dealState = visible(kDeal);
    if (dealState) {
        gameStarted = false;
        deal.visible = addSeat.visible = removeSeat.visible = leave.visible = true;
        rules.visible = false;
        const int tag = shortStack ? kRebuy : game.ableToRedeal() ? kDeal : kNoAction;
        if (tag != deal.tag) {
            deal.tag = tag;
            dealNeedsRedraw = true;
        }
    } else {
        // No deal outside the deal state (a deal would start a new hand over the one in play),
        // whether the user plays this hand or not; the rebuy of step 9 may show the button.
        deal.visible = false;
        rules.visible = true;
        rebuyArmed = shortStack;
    }
    // 2. Next hand.
    if (visible(kNextHand)) {
        gameStarted = false;
        nextHand.visible = slot.visible = badge.visible = rules.visible = true;
        addSeat.visible = removeSeat.visible = true;
        leave.visible = false;
    } else {
        nextHand.visible = false;
        if (!dealState) {
            // A hand in play: the seats stay as they are until it ends, as after its deal.
            rules.visible = true;
            addSeat.visible = removeSeat.visible = leave.visible = false;
        }
    }
    // 3. Raise.
    if (visible(kRaise))
        raise = {true, kRaise};
    else if (visible(kRaiseAllIn))
        raise = {true, kRaiseAllIn};
    else
        raise.visible = false;
    // 4. Bet.
    if (visible(kBetAll)) {
        bet = {true, kBetAll};
        rebuyArmed = false;
    } else if (visible(kBet)) {
        bet = {true, kBet};
    } else {
        bet.visible = false;
    }
    // 5. Call.
    call.visible = visible(kCall);
    // 6. Check and all in: any offered action means no rebuy. All in is offered only against a
    // bet, check only without one: a bar showing check shows no all in (left over from an earlier
    // state it would lie over check and take its tap).
    if (visible(kCheck)) {
        check.visible = true;
        allIn.visible = false;
        rebuyArmed = false;
    } else {
        check.visible = false;
        allIn.visible = visible(kAllIn);
        if (allIn.visible || call.visible)
            rebuyArmed = false;
    }
    // 7. Fold.
    fold.visible = visible(kFold) && !check.visible;
    // 8. Pot and slot machine.
    potShown = !(game.attractMode() || visible(kNextHand));
    if (potShown)
        game.showPotLabel();
    else
        game.hidePotLabel();
    slot.visible = badge.visible = spins != 0;
    // 9. Rebuy. A short user is seated, so the bank, not the chips, must cover the buy-in.
    if (rebuyArmed && me && me->money() >= PokerGame::buyInForTable(tableNumber)) {
        deal = {true, kRebuy};
        dealShowsRebuyPicture = true;
    }
}

void PokerMenuBarState::hidePokerGameUI() {
    call.visible = bet.visible = fold.visible = check.visible = allIn.visible = raise.visible = false;
}
