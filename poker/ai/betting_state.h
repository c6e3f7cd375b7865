// Fixed-limit hold'em betting rules for up to 10 seats: stages, bets, the action history per
// stage, the seat to act, uncalled bets, showdown order and the side pots. Seats are indices.
// Depends on the card masks and the hand evaluator. Chips are whole units (the table's money).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "poker/ai/tth_types.h"

namespace mapoker {

inline constexpr int kMaxSeats = 10;

enum SeatStatus : int { kOut = 0, kAllIn = 1, kActive = 2, kShowing = 3 };

enum ActionKind : int {
    kNoAction = 0,
    kBlind = 1,
    kFold = 2,
    kPutIn = 3,  // check (0), call, bet or raise
    kPutInAllIn = 4,
    kShow = 5,
    kMuck = 6,  // also hands an uncontested pot to the last player
    kMuck2 = 7,
};

// Stages 0 blinds, 1 pre-flop betting, 2 over, 3 flop, 4, 5 turn, 6, 7 river, 8 showdown,
// 9 hand over, 10 only one player left.
struct ActionEntry {
    std::int8_t seat = 0;
    bool raised = false;
    int kind = 0;
    int amount = 0;
};

class BettingState {
  public:
    void setLimits(int smallBlind, int bigBlind, int smallBetUnit, int bigBetUnit, bool headsUp);
    // n is holes.size() (2..10); the other spans hold at least n entries.
    void startHand(std::span<const int> chips, std::span<const bool> allIn, int dealer,
                   std::span<const int> blinds, std::span<const HoleRecord> holes, int numBlinds);
    void applyAction(int seat, int kind, int amount);
    void setAllIn(int seat);
    // The seat's chips as the real table counts them (not negative).
    void setChipsLeft(int seat, int chips);
    void flopDealt(const std::array<int, 3>& cards);
    void cardDealt(int card, int which);
    void showHands(std::span<const HoleRecord> holes);

    int stage() const { return stage_; }
    int seatToAct() const { return seatToAct_; }
    int pot() const { return pot_; }
    int betLevel() const { return betLevel_; }
    int dealer() const { return dealer_; }
    int seatCount() const { return n_; }
    bool headsUp() const { return headsUp_; }
    int smallBlind() const { return smallBlind_; }
    int bigBlind() const { return bigBlind_; }
    int status(int seat) const { return status_.at(seat); }
    int roundBet(int seat) const { return roundBet_.at(seat); }
    int chipsLeft(int seat) const { return chipsLeft_.at(seat); }
    int invested(int seat) const { return invested_.at(seat); }
    int winnings(int seat) const { return winnings_.at(seat); }
    int blindPosted(int seat) const { return blindPosted_.at(seat); }
    const HoleRecord& holeCards(int seat) const { return holes_.at(seat); }
    const std::vector<ActionEntry>& actions(int stage) const { return actions_.at(stage); }

    int amountToCall() const;
    int betUnit() const;
    int roundClass() const;
    bool raiseAllowed() const { return betLevel_ < 4 * betUnit(); }
    int liveCount() const;
    int activeCount() const;
    int activeYetToAct() const;
    int raisesThisStage() const;
    int callsThisStage() const;
    int actionsOfSeat(int seat, int stage) const;
    const std::array<int, 5>& boardCards() const { return board_; }
    int boardCount() const;
    std::array<int, kMaxSeats> liveSeats() const;
    std::array<int, kMaxSeats> netResults() const;

  private:
    int nextToAct() const;
    void bettingAction(int seat, int kind, int amount, ActionEntry& entry);
    void endBettingRound();
    void beginRound();
    void splitPots();

    int smallBlind_ = 0, bigBlind_ = 0, smallBetUnit_ = 0, bigBetUnit_ = 0;
    bool headsUp_ = false;
    int numBlinds_ = 2;
    int dealer_ = 0;
    int n_ = 0;
    std::array<int, kMaxSeats> blindPosted_{};
    std::array<HoleRecord, kMaxSeats> holes_{};
    std::array<std::vector<ActionEntry>, 11> actions_{};
    std::array<int, kMaxSeats> invested_{};
    int stage_ = 0;
    int pot_ = 0;
    int seatToAct_ = -1;
    int betLevel_ = 0;
    std::array<int, 5> board_{-1, -1, -1, -1, -1};
    std::array<int, kMaxSeats> roundBet_{};
    std::array<int, kMaxSeats> chipsLeft_{};
    std::array<int, kMaxSeats> status_{};
    std::array<int, kMaxSeats> winnings_{};
};

}  // namespace mapoker
