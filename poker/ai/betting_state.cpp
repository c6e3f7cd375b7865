/*
 * Runs the betting of one hand as a state machine whose stage_ decides what an action means.
 * setLimits must come before startHand, which reads the big blind and the heads-up flag. Each
 * betting action moves chips and asks nextToAct who follows; when nobody does, endBettingRound
 * returns any uncalled part and advances the stage. flopDealt and cardDealt open the next street
 * through beginRound. The hand ends with stage 9, either by showing or mucking seat by seat
 * through applyAction, or at once through showHands.
 */
#include "poker/ai/betting_state.h"

#include <algorithm>

#include "poker/ai/tth_card.h"
#include "poker/ai/tth_card_mask.h"

namespace mapoker {

void BettingState::setLimits(int smallBlind, int bigBlind, int smallBetUnit, int bigBetUnit, bool headsUp) {
    smallBlind_ = smallBlind;
    bigBlind_ = bigBlind;
    smallBetUnit_ = smallBetUnit;
    bigBetUnit_ = bigBetUnit;
    headsUp_ = headsUp;
    stage_ = 0;
}

void BettingState::startHand(std::span<const int> chips, std::span<const bool> allIn, int dealer,
                             std::span<const int> blinds, std::span<const HoleRecord> holes, int numBlinds) {
    const int n = static_cast<int>(holes.size());
    MAPOKER_CHECK(n >= 2 && n <= kMaxSeats);
    MAPOKER_CHECK(chips.size() >= holes.size() && allIn.size() >= holes.size() &&
                  blinds.size() >= holes.size());
    MAPOKER_CHECK(dealer >= 0 && dealer < n);
    dealer_ = dealer;
    n_ = n;
    numBlinds_ = numBlinds;
    for (auto& list : actions_)
        list.clear();
    board_.fill(-1);
    pot_ = 0;
    status_.fill(kOut);
    roundBet_.fill(0);
    chipsLeft_.fill(0);
    invested_.fill(0);
    winnings_.fill(0);
    blindPosted_.fill(0);
    holes_.fill(HoleRecord{});
    for (int s = 0; s < n; ++s) {
        holes_[s] = holes[s];
        chipsLeft_[s] = std::max(0, chips[s]);
        status_[s] = kActive;
    }
    betLevel_ = 0;
    // Each seat gets a blind entry, even for 0 chips. The entries go into stage 0's list, so the
    // blinds don't count as having acted pre-flop and the big blind still gets its turn when
    // everyone just calls.
    for (int s = 0; s < n; ++s) {
        // A blind larger than the stack puts the seat all-in for what it has.
        int blind = std::clamp(blinds[s], 0, chipsLeft_[s]);
        blindPosted_[s] = blind;
        actions_[0].push_back(ActionEntry{static_cast<std::int8_t>(s), false, kBlind, blind});
        pot_ += blind;
        roundBet_[s] += blind;
        invested_[s] += blind;
        chipsLeft_[s] -= blind;
        status_[s] = (allIn[s] || chipsLeft_[s] == 0) ? kAllIn : kActive;
    }
    // The level is the full big blind even when the seat posting it was too short to cover it, so
    // the others still have to call the whole amount.
    betLevel_ = bigBlind_;
    stage_ = 1;
    // With 6 seats, dealer 4 and 2 blinds, the first to act is (4 + 2 + 1) % 6 = seat 1, the one
    // after the big blind. Heads-up the dealer opens.
    seatToAct_ = headsUp_ ? dealer_ : (dealer_ + numBlinds_ + 1) % n_;
    // The first seat may be unable to act (all-in on its blind).
    if (status_[seatToAct_] != kActive) {
        int next = nextToAct();
        if (next >= 0)
            seatToAct_ = next;
    }
}

// Scans the other seats in order after seatToAct_ and returns the first that still owes chips or
// has matched the bet without acting on this stage. -1 means that the betting round is complete.
// The starting seat itself is not examined, so callers first set seatToAct_ to the seat that just
// acted, or to the dealer for a new street.
int BettingState::nextToAct() const {
    if (n_ <= 0)
        return -1;
    const bool severalActive = activeCount() > 1;
    const int from = seatToAct_ >= 0 ? seatToAct_ : n_ - 1;
    const auto& list = actions_[stage_];
    for (int i = 1; i < n_; ++i) {
        int s = (from + i) % n_;
        if (status_[s] != kActive)
            continue;
        if (roundBet_[s] < betLevel_)
            return s;
        // A matched seat gets a turn only if another active seat could answer its bet. A lone
        // active seat facing all-in players is asked only when it owes chips.
        if (roundBet_[s] == betLevel_ && severalActive) {
            bool acted =
                std::any_of(list.begin(), list.end(), [s](const ActionEntry& e) { return e.seat == s; });
            if (!acted)
                return s;
        }
    }
    return -1;
}

// The entry is stored before the action is carried out, because nextToAct reads the same list to
// see who has acted. At stage 10 any action hands the whole pot to the given seat and ends the
// hand.
void BettingState::applyAction(int seat, int kind, int amount) {
    MAPOKER_CHECK(seat >= 0 && seat < n_);
    MAPOKER_CHECK(stage_ >= 0 && stage_ <= 10);
    auto& list = actions_[stage_];
    list.push_back(ActionEntry{static_cast<std::int8_t>(seat), false, kind, amount});
    if (stage_ <= 7) {
        bettingAction(seat, kind, amount, list.back());
    } else if (stage_ == 10) {
        winnings_[seat] = pot_;
        stage_ = 9;
    } else {
        if (seatToAct_ < 0)
            return;
        // At the showdown the status change applies to seatToAct_; the seat argument only labels
        // the history entry. Once no seat is left to show or muck, the pots are split.
        if (kind == kMuck || kind == kMuck2)
            status_[seatToAct_] = kOut;
        if (kind == kShow)
            status_[seatToAct_] = kShowing;
        for (int i = 1; i <= n_; ++i) {
            int s = (seatToAct_ + i) % n_;
            if (status_[s] != kOut && status_[s] != kShowing) {
                seatToAct_ = s;
                return;
            }
        }
        splitPots();
        stage_ = 9;
    }
}

void BettingState::bettingAction(int seat, int kind, int amount, ActionEntry& entry) {
    if (kind == kPutIn || kind == kPutInAllIn) {
        // Chips can't go below zero: putting in the whole stack is an all-in.
        amount = std::clamp(amount, 0, chipsLeft_[seat]);
        // The history keeps the clamped amount, so callsThisStage sees what was really paid.
        entry.amount = amount;
        pot_ += amount;
        roundBet_[seat] += amount;
        invested_[seat] += amount;
        chipsLeft_[seat] -= amount;
        if (kind == kPutInAllIn || chipsLeft_[seat] == 0)
            status_[seat] = kAllIn;
        // The amount is what goes in now, not the new total. With 10 already in, a level of 20 and
        // an amount of 30, the seat reaches 40: a raise, and the new level. An all-in below the
        // level leaves the level unchanged.
        if (roundBet_[seat] > betLevel_) {
            entry.raised = true;
            betLevel_ = roundBet_[seat];
        }
    } else if (kind == kFold) {
        status_[seat] = kOut;
    }
    seatToAct_ = seat;
    int next = nextToAct();
    if (next >= 0) {
        seatToAct_ = next;
        return;
    }
    endBettingRound();
}

void BettingState::endBettingRound() {
    int live = 0, holding = 0, top = -1;
    for (int s = 0; s < n_; ++s) {
        if (status_[s] == kOut)
            continue;
        ++live;
        if (roundBet_[s] == betLevel_) {
            ++holding;
            top = s;
        }
    }
    // Contributions of 100, 60 and 60 with only the 100 at the top level give m = 60, so 40 goes
    // back and the pot drops from 220 to 180. Folded seats count towards m, since their chips also
    // match part of the bet.
    if (holding == 1) {
        // The part of the top bet nobody matched goes back to its owner.
        int m = 0;
        for (int s = 0; s < n_; ++s) {
            if (s != top)
                m = std::max(m, invested_[s]);
        }
        int back = invested_[top] - m;
        if (back > 0) {
            pot_ -= back;
            betLevel_ -= back;
            roundBet_[top] -= back;
            invested_[top] -= back;
            chipsLeft_[top] += back;
        }
    }
    // The pot is not paid here: stage 10 waits for one more applyAction, or for showHands.
    if (live == 1) {
        stage_ = 10;
        for (int s = 0; s < n_; ++s) {
            if (status_[s] != kOut)
                seatToAct_ = s;
        }
        return;
    }
    ++stage_;
    if (stage_ != 8) {
        seatToAct_ = dealer_;
        seatToAct_ = nextToAct();
        return;
    }
    // Showdown order: the last live raiser of the latest street shows first.
    for (int st : {7, 5, 3, 1}) {
        const auto& list = actions_[st];
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->raised && status_[it->seat] != kOut) {
                seatToAct_ = it->seat;
                return;
            }
        }
    }
    // Without a raise by a live seat on any street, the first live seat to have acted on the river
    // shows first.
    for (const auto& e : actions_[7]) {
        if (status_[e.seat] != kOut) {
            seatToAct_ = e.seat;
            return;
        }
    }
}

void BettingState::setAllIn(int seat) {
    MAPOKER_CHECK(seat >= 0 && seat < n_);
    if (status_[seat] != kActive)
        return;
    status_[seat] = kAllIn;
    if (seat != seatToAct_)
        return;
    int next = nextToAct();
    if (next >= 0) {
        seatToAct_ = next;
    } else if (stage_ == 1 || stage_ == 3 || stage_ == 5 || stage_ == 7) {
        // Nobody else has to act: the round is over rather than waiting on an all-in seat.
        endBettingRound();
    }
}

// Overwrites only the stack count; status, pot and contributions stay as they are.
void BettingState::setChipsLeft(int seat, int chips) {
    MAPOKER_CHECK(seat >= 0 && seat < n_ && chips >= 0);
    chipsLeft_[seat] = chips;
}

void BettingState::beginRound() {
    int cannotAct = 0;
    for (int s = 0; s < n_; ++s) {
        if (status_[s] < kActive)
            ++cannotAct;
    }
    // With at most one seat able to bet, the street is skipped: 3 becomes 4, 5 becomes 6 and 7
    // becomes 8. With 3 seats, one folded and one all-in, cannotAct is 2 and the rest of the board
    // is dealt without betting.
    if (cannotAct >= n_ - 1) {
        ++stage_;
        return;
    }
    roundBet_.fill(0);
    betLevel_ = 0;
    seatToAct_ = dealer_;
    seatToAct_ = nextToAct();
}

void BettingState::flopDealt(const std::array<int, 3>& cards) {
    for (int i = 0; i < 3; ++i)
        board_[i] = cards[i];
    stage_ = 3;
    beginRound();
}

void BettingState::cardDealt(int card, int which) {
    if (which == 0) {
        board_[3] = card;
        stage_ = 5;
    } else {
        board_[4] = card;
        stage_ = 7;
    }
    beginRound();
}

// Turns up the known hands of all live seats together and finishes the hand. Outside stage 8 no
// hands are compared, and the highest-numbered live seat takes the pot.
void BettingState::showHands(std::span<const HoleRecord> holes) {
    for (int s = 0; s < n_ && s < static_cast<int>(holes.size()); ++s) {
        if (status_[s] != kOut && holes[s].known) {
            status_[s] = kShowing;
            holes_[s] = holes[s];
        }
    }
    if (stage_ == 8) {
        splitPots();
    } else {
        winnings_.fill(0);
        for (int s = n_ - 1; s >= 0; --s) {
            if (status_[s] != kOut) {
                winnings_[s] = pot_;
                break;
            }
        }
    }
    stage_ = 9;
}

void BettingState::splitPots() {
    CardMask board = 0;
    for (int c : board_) {
        if (cardKnown(c))
            board |= cardMask(c);
    }
    std::array<HandValue, kMaxSeats> value{};
    for (int s = 0; s < n_; ++s) {
        // Folded or unshown seats are valued at 0 but their chips still fill the layers.
        value[s] = (status_[s] == kShowing && holes_[s].known) ? evalN(holes_[s].mask | board, 7) : 0;
    }
    winnings_.fill(0);
    std::array<int, kMaxSeats> remaining = invested_;
    // Layer by layer from the smallest contribution: every seat still contributing pays f into
    // the layer, and the best hand among them takes it. Integer shares; the odd chips of a split
    // go to the first winner after the dealer, so the total is conserved and the result is
    // the same on every run.
    for (;;) {
        // Contributions of 30, 80 and 80 make a layer of 3 x 30 = 90 open to all three, then one
        // of 2 x 50 = 100 for the two larger. Each pass brings at least one seat to zero, so the
        // loop ends.
        int f = 0;
        for (int s = 0; s < n_; ++s) {
            if (remaining[s] > 0 && (f == 0 || remaining[s] < f))
                f = remaining[s];
        }
        if (f == 0)
            break;
        int contributors = 0;
        HandValue best = 0;
        for (int s = 0; s < n_; ++s) {
            if (remaining[s] > 0) {
                ++contributors;
                best = std::max(best, value[s]);
            }
        }
        int winners[kMaxSeats] = {};
        int w = 0;
        // Starting after the dealer puts the receiver of the odd chips in winners[0]: a layer of
        // 25 shared by two pays 13 and 12.
        for (int i = 1; i <= n_; ++i) {
            int s = (dealer_ + i) % n_;
            if (remaining[s] > 0 && value[s] == best)
                winners[w++] = s;
        }
        int layer = f * contributors;
        for (int i = 0; i < w; ++i)
            winnings_[winners[i]] += layer / w;
        if (w > 0)
            winnings_[winners[0]] += layer % w;
        for (int s = 0; s < n_; ++s) {
            if (remaining[s] > 0)
                remaining[s] -= f;
        }
    }
}

// May exceed the seat's stack; bettingAction clamps what is actually paid.
int BettingState::amountToCall() const {
    if (seatToAct_ < 0 || seatToAct_ >= n_)
        return 0;
    return betLevel_ - roundBet_[seatToAct_];
}

int BettingState::roundClass() const {
    switch (stage_) {
        case 1:
        case 2:
            return 0;
        case 3:
        case 4:
            return 1;
        case 5:
        case 6:
            return 2;
        case 7:
        case 8:
            return 3;
        default:
            return -1;
    }
}

// The -1 outside the four streets makes raiseAllowed false for any bet level from 0 up.
int BettingState::betUnit() const {
    int rc = roundClass();
    if (rc == 0 || rc == 1)
        return smallBetUnit_;
    if (rc == 2 || rc == 3)
        return bigBetUnit_;
    return -1;
}

int BettingState::liveCount() const {
    return static_cast<int>(
        std::count_if(status_.begin(), status_.begin() + n_, [](int st) { return st != kOut; }));
}

int BettingState::activeCount() const {
    return static_cast<int>(std::count(status_.begin(), status_.begin() + n_, static_cast<int>(kActive)));
}

// Blind posters still count here pre-flop, as their blinds are stage 0 entries.
int BettingState::activeYetToAct() const {
    int count = 0;
    for (int s = 0; s < n_; ++s) {
        if (status_[s] == kActive && actionsOfSeat(s, stage_) == 0)
            ++count;
    }
    return count;
}

// An opening bet counts as a raise, since it lifts the level above 0; the blinds do not.
int BettingState::raisesThisStage() const {
    const auto& list = actions_[stage_];
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const ActionEntry& e) { return e.raised; }));
}

// Checks are left out by the amount, and calls entered as kPutInAllIn by the kind.
int BettingState::callsThisStage() const {
    const auto& list = actions_[stage_];
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const ActionEntry& e) {
        return e.kind == kPutIn && e.amount > 0 && !e.raised;
    }));
}

int BettingState::actionsOfSeat(int seat, int stage) const {
    if (stage < 0 || stage > 10)
        return 0;
    const auto& list = actions_[stage];
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [seat](const ActionEntry& e) { return e.seat == seat; }));
}

// Stops at the first -1, so the board has to be filled from the left.
int BettingState::boardCount() const {
    int count = 0;
    while (count < 5 && board_[count] != -1)
        ++count;
    return count;
}

std::array<int, kMaxSeats> BettingState::liveSeats() const {
    std::array<int, kMaxSeats> live{};
    for (int s = 0; s < n_; ++s)
        live[s] = status_[s] != kOut ? 1 : 0;
    return live;
}

// Meaningful once the pots are paid; before that winnings are 0 and each seat shows only its loss.
// Winnings are not added to chipsLeft_.
std::array<int, kMaxSeats> BettingState::netResults() const {
    std::array<int, kMaxSeats> net{};
    for (int s = 0; s < n_; ++s)
        net[s] = winnings_[s] - invested_[s];
    return net;
}

}  // namespace mapoker
