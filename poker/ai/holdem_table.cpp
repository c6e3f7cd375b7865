/*
 * Runs a hand by passing each event through two parties, the betting state and the players.
 * doPreflop builds the deck, hole classes and blinds; turns then reach book, either from a
 * player's own answer through decide or from outside amounts through bookTableAction. The deal
 * methods check the number of board cards, so flop, turn and river must come in that order after
 * doPreflop. The betting state holds stage, amounts and the seat to act, while chips_ keeps the
 * stacks from before the hand until endHand adds the net results.
 */
#include "poker/ai/holdem_table.h"

#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"

namespace mapoker {

// Keeps a reference to the random source, which must therefore outlive the table.
HoldemTable::HoldemTable(int seats, RandomSource& random)
    : presetHands_(static_cast<std::size_t>(seats)),
      seats_(static_cast<std::size_t>(seats)),
      chips_(static_cast<std::size_t>(seats), 0),
      n_(seats),
      holeClass_(static_cast<std::size_t>(seats), 0),
      random_(random) {
    MAPOKER_CHECK(seats >= 2 && seats <= kMaxSeats);
}

// Seats fill from 0 upward, so the order of the calls fixes the seat numbers.
void HoldemTable::addPlayer(std::unique_ptr<Player> player, int chips) {
    for (int s = 0; s < n_; ++s) {
        if (!seats_[s]) {
            seats_[s] = std::move(player);
            chips_[s] = chips;
            return;
        }
    }
}

int HoldemTable::seatedCount() const {
    int count = 0;
    for (const auto& p : seats_)
        count += p ? 1 : 0;
    return count;
}

void HoldemTable::setDealer(int seat) {
    MAPOKER_CHECK(seat >= 0 && seat < n_);
    dealer_ = seat;
}

void HoldemTable::presetFlop(const std::array<int, 3>& cards) {
    for (int c : cards)
        MAPOKER_CHECK(cardKnown(c));
    presetFlop_ = cards;
    flopPreset_ = true;
    // This matters for a flop preset after the deal, so that later draws miss these cards. For a
    // preset made earlier, doPreflop refills the deck and takes the cards out itself.
    for (int c : cards)
        deck_ &= ~cardMask(c);
}

void HoldemTable::presetTurn(int card) {
    MAPOKER_CHECK(cardKnown(card));
    presetTurn_ = card;
    turnPreset_ = true;
    deck_ &= ~cardMask(card);
}

void HoldemTable::presetRiver(int card) {
    MAPOKER_CHECK(cardKnown(card));
    presetRiver_ = card;
    riverPreset_ = true;
    deck_ &= ~cardMask(card);
}

void HoldemTable::setPresetHands(std::vector<HoleRecord> hands) {
    // A shorter list is padded with default records, so doPreflop can index a record for every
    // seat.
    hands.resize(static_cast<std::size_t>(n_));
    presetHands_ = std::move(hands);
}

// Removes the returned card from the deck. The number of random values used varies with the
// misses, so what is already dealt also shifts the later random sequence. An empty deck is refused
// because the loop below would never end.
int HoldemTable::drawCard() {
    // Uniform over the 52 cards, repeated until the card is still in the deck.
    MAPOKER_CHECK(deck_ != 0);
    for (;;) {
        int i = static_cast<int>(random_.next() % 52);
        MAPOKER_CHECK(i >= 0 && i < 52);
        if (deck_ & cardMask(i)) {
            deck_ &= ~cardMask(i);
            return i;
        }
    }
}

// Needs every seat filled, since later steps call each player without a null check. Cards are
// settled first, then the betting starts, and the players hear of the hand last, when stage,
// blinds and holes can already be read from the table.
void HoldemTable::doPreflop() {
    for (int s = 0; s < n_; ++s)
        MAPOKER_CHECK(seats_[s] != nullptr);
    deck_ = kFullDeck;
    auto takeOut = [this](int card) {
        // A preset card named twice would be dealt twice: refuse it.
        MAPOKER_CHECK(cardKnown(card) && (deck_ & cardMask(card)));
        deck_ &= ~cardMask(card);
    };
    // Every preset card leaves the deck before the first random draw; otherwise a seat could draw
    // a card that is meant for the board or for a later seat.
    if (flopPreset_) {
        for (int c : presetFlop_)
            takeOut(c);
    }
    if (turnPreset_)
        takeOut(presetTurn_);
    if (riverPreset_)
        takeOut(presetRiver_);
    for (int s = 0; s < n_; ++s) {
        if (presetHands_[s].known) {
            holeClass_[s] = holeClassIndex(presetHands_[s]);
            takeOut(cardOfMask(presetHands_[s].mask, false));
            takeOut(cardOfMask(presetHands_[s].mask, true));
        }
    }
    for (int s = 0; s < n_; ++s) {
        if (!presetHands_[s].known) {
            int a = drawCard();
            int b = drawCard();
            holeClass_[s] = holeClassOfCards(a, b);
        }
    }
    boardCount_ = 0;
    board_.fill(-1);
    ended_ = false;
    dealt_ = true;
    betting_.setLimits(smallBlind_, bigBlind_, smallBetUnit_, bigBetUnit_, n_ == 2);

    std::array<bool, kMaxSeats> allIn{};
    std::vector<int> blinds(static_cast<std::size_t>(n_), 0);
    // With two seats the dealer posts the small blind. With more, the next two seats post,
    // wrapping round: with 6 seats and dealer 5, seat 0 posts the small blind and seat 1 the big
    // one.
    if (n_ == 2) {
        blinds[dealer_] = smallBlind_;
        blinds[(dealer_ + 1) % 2] = bigBlind_;
    } else {
        blinds[(dealer_ + 1) % n_] = smallBlind_;
        blinds[(dealer_ + 2) % n_] = bigBlind_;
    }
    std::vector<HoleRecord> holes(static_cast<std::size_t>(n_));
    for (int s = 0; s < n_; ++s)
        holes[s] = holeCatalogue()[holeClass_[s]];
    betting_.startHand(chips_, std::span<const bool>(allIn.data(), static_cast<std::size_t>(n_)), dealer_,
                       blinds, holes, 2);
    for (int s = 0; s < n_; ++s)
        seats_[s]->start_hand(*this, s);
}

// Asks the player, adjusts the answer to the betting and books it. With a bet unit of 10, a raise
// at level 40 becomes a call; below that, a raise facing 10 puts in 20. The returned action is the
// adjusted one. An answer outside 0..2 is booked as kNoAction with amount 0.
int HoldemTable::decide(int seat, bool foldToCheckForAll) {
    MAPOKER_CHECK(seat >= 0 && seat < n_ && seats_[seat] != nullptr);
    int action = seats_[seat]->choose_action(*this);
    // Four bet units is the cap of a round: a raise beyond it is a call.
    if (action == 2 && betting_.betLevel() >= 4 * betting_.betUnit())
        action = 1;
    const int toCall = betting_.amountToCall();
    int kind = kNoAction;
    int amount = 0;
    if (action == 2) {
        kind = kPutIn;
        amount = toCall + betting_.betUnit();
    } else if (action == 1) {
        kind = kPutIn;
        amount = toCall;
    } else if (action == 0) {
        // A fold with nothing to call turns into a check. Seat 0 is the exception: its fold stands
        // unless foldToCheckForAll is set, as it is when playStage finishes a round.
        if (toCall > 0 || (seat == 0 && !foldToCheckForAll)) {
            kind = kFold;
        } else {
            kind = kPutIn;
            action = 1;
        }
    }
    book(seat, action, kind, amount);
    return action;
}

// Players hear of the action twice, so they can read the betting both as it was when the action
// was chosen and as it is afterwards. Moving applyAction would break one of the two views.
void HoldemTable::book(int seat, int action, int kind, int amount) {
    for (int s = 0; s < n_; ++s)
        seats_[s]->note_action_before(*this, seat, action);
    betting_.applyAction(betting_.seatToAct(), kind, amount);
    for (int s = 0; s < n_; ++s)
        seats_[s]->note_action_after(*this, seat, action);
}

// Returns the player's raw answer, without the raise cap or the change from fold to check that
// decide applies. The betting does not advance until an action is booked.
int HoldemTable::chooseAction(int seat) {
    MAPOKER_CHECK(seat == betting_.seatToAct() && seats_[seat] != nullptr);
    return seats_[seat]->choose_action(*this);
}

void HoldemTable::bookTableAction(int seat, bool folded, int chips, bool allIn, int stack) {
    MAPOKER_CHECK(seat == betting_.seatToAct());
    if (folded) {
        book(seat, 0, kFold, 0);
        return;
    }
    MAPOKER_CHECK(chips >= 0 && chips <= stack);
    betting_.setChipsLeft(seat, stack);
    // The action told to the players comes from the amount alone. Facing 20, putting in 20 or a
    // short 15 counts as 1, and 50 counts as 2.
    const int action = chips > betting_.amountToCall() ? 2 : 1;
    book(seat, action, allIn ? kPutInAllIn : kPutIn, chips);
}

// Stored here and handed to the betting by doPreflop, so a later call does not change the hand in
// progress. Both bet units get the same value.
void HoldemTable::setLimits(int smallBlind, int bigBlind, int betUnit) {
    MAPOKER_CHECK(smallBlind > 0 && smallBlind <= bigBlind && betUnit > 0);
    smallBlind_ = smallBlind;
    bigBlind_ = bigBlind;
    smallBetUnit_ = betUnit;
    bigBetUnit_ = betUnit;
}

void HoldemTable::playTurn(int seat) {
    // Only the seat to act can decide; anything else is a caller's mistake the bridge reports.
    MAPOKER_CHECK(seat == betting_.seatToAct());
    decide(seat, false);
}

void HoldemTable::playStage(int stage) {
    // Every decision adds an entry, so a round ends within a bounded number of turns;
    // the cap only guards against a broken strategy answer looping forever.
    for (int guard = 0; betting_.stage() == stage && guard < 1000; ++guard) {
        int seat = betting_.seatToAct();
        if (seat < 0)
            break;
        decide(seat, true);
    }
}

// Plays out what is left of the given round; stage 0 skips that step. If the betting then stands
// at stage 10, the seat to act mucks and the hand is paid out here, which makes a later
// runShowdown return at once.
void HoldemTable::finishStage(int stage) {
    if (stage > 0)
        playStage(stage);
    if (betting_.stage() == 10) {
        betting_.applyAction(betting_.seatToAct(), kMuck, 0);
        endHand();
    }
}

void HoldemTable::finishPreflop() {
    finishStage(1);
}
void HoldemTable::finishFlop() {
    finishStage(3);
}
void HoldemTable::finishTurn() {
    finishStage(0);
}

void HoldemTable::dealFlop() {
    // deck_ is 0 until doPreflop fills it, so this also refuses a flop before the deal.
    MAPOKER_CHECK(boardCount_ == 0 && deck_ != 0);
    if (flopPreset_) {
        for (int i = 0; i < 3; ++i)
            board_[i] = presetFlop_[i];
        boardCount_ = 3;
    } else {
        for (int i = 0; i < 3; ++i)
            board_[boardCount_++] = drawCard();
    }
    // The betting learns the board before the players do, so a player's callback finds both up to
    // date. The turn and river keep the same order.
    betting_.flopDealt({board_[0], board_[1], board_[2]});
    for (auto& p : seats_)
        p->flop_dealt(*this);
}

void HoldemTable::dealTurn() {
    MAPOKER_CHECK(boardCount_ == 3);
    if (turnPreset_) {
        board_[3] = presetTurn_;
        ++boardCount_;
    } else {
        board_[boardCount_++] = drawCard();
    }
    betting_.cardDealt(board_[3], 0);
    for (auto& p : seats_)
        p->turn_dealt(*this);
}

void HoldemTable::dealRiver() {
    MAPOKER_CHECK(boardCount_ == 4);
    if (riverPreset_) {
        board_[4] = presetRiver_;
        ++boardCount_;
    } else {
        board_[boardCount_++] = drawCard();
    }
    betting_.cardDealt(board_[4], 1);
    for (auto& p : seats_)
        p->river_dealt(*this);
}

void HoldemTable::setAllIn(int seat) {
    MAPOKER_CHECK(seat >= 0 && seat < n_);
    betting_.setAllIn(seat);
}

void HoldemTable::runShowdown() {
    // Before the first deal the seats may still be empty: there is nothing to show.
    MAPOKER_CHECK(dealt_);
    if (ended_)
        return;
    // Seats that are out keep a default record, so their hole cards are not passed to the betting.
    std::vector<HoleRecord> shown(static_cast<std::size_t>(n_));
    for (int s = 0; s < n_; ++s) {
        if (betting_.status(s) != kOut)
            shown[s] = holeCatalogue()[holeClass_[s]];
    }
    betting_.showHands(shown);
    endHand();
}

void HoldemTable::endHand() {
    if (ended_)
        return;
    // Set before the callbacks, so a repeated or nested call returns early and the net results are
    // added to chips_ once. The players' end_hand runs before that addition and still sees the old
    // stacks.
    ended_ = true;
    for (auto& p : seats_)
        p->end_hand(*this);
    auto net = betting_.netResults();
    for (int s = 0; s < n_; ++s)
        chips_[s] += net[s];
}

}  // namespace mapoker
