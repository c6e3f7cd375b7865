// The state of the hold'em table's menu bar: which buttons show (by opacity or by hiding)
// and which tag the multi-purpose buttons carry, worked out from the table game's answers
// after every change of the hand, and from nothing else: a state built afresh and updated shows
// what one updated all along shows. The board controller draws the buttons from this state.
// Main thread only.
#pragma once

#include <cstdint>

class PokerBank;
class PokerGame;

struct PokerMenuButton {
    bool visible = true;  // opacity 1 or 0 (slot machine, badge and seat buttons: hidden or not)
    int tag = 0;
};

struct PokerMenuBarState {
    // Menu tags of the bar.
    static constexpr int kRules = 3, kSlot = 72, kAddSeat = 66, kRemoveSeat = 67, kNextHand = 69, kDeal = 73,
                         kRebuy = 65, kNoAction = 78, kFold = 58, kCall = 57, kBet = 62, kBetAll = 63,
                         kCheck = 60, kAllIn = 64, kRaise = 59, kRaiseAllIn = 61, kLeave = 75;

    PokerMenuButton rules{true, kRules};
    PokerMenuButton slot{true, kSlot};
    PokerMenuButton badge{true, 0};
    PokerMenuButton addSeat{true, kAddSeat};
    PokerMenuButton removeSeat{true, kRemoveSeat};
    PokerMenuButton nextHand{true, kNextHand};
    PokerMenuButton deal{true, kDeal};
    PokerMenuButton fold{true, kFold};
    PokerMenuButton call{true, kCall};
    PokerMenuButton bet{true, kBet};
    PokerMenuButton check{true, kCheck};
    PokerMenuButton allIn{true, kAllIn};
    PokerMenuButton raise{true, kRaise};
    PokerMenuButton leave{true, kLeave};
    bool potShown = false;
    // The deal button shows the picture "ip_rebuy.png" (the rebuy of step 9 of update, during a
    // hand) rather than the artwork of its tag.
    bool dealShowsRebuyPicture = false;
    bool dealNeedsRedraw = false;
    bool gameStarted = false;

    // A new bar: slot machine hidden without spins, the add-seat button hidden at the most
    // seats or else the remove-seat button at four; then update().
    void build(int spins, int seats, int maxPlayers);
    // The buttons the game allows now; spins is the slot machine's total, tableNumber the
    // current table (for the rebuy check).
    void update(PokerGame& game, PokerBank& bank, int spins, int tableNumber);
    // Before a poker action: the action buttons go.
    void hidePokerGameUI();
};
