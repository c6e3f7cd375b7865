// One hand of fixed-limit hold'em among 2..10 seats for the poker AI: deals what was not preset,
// posts blinds, asks the seat to act, tells every seat about every action and card, and pays
// out at the end. Owns its seats; draws cards from the RandomSource it is given (kept by caller).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "poker/ai/betting_state.h"
#include "poker/ai/tth_player.h"
#include "poker/ai/tth_types.h"

namespace mapoker {

class HoldemTable {
  public:
    HoldemTable(int seats, RandomSource& random);

    void addPlayer(std::unique_ptr<Player> player, int chips);
    void setDealer(int seat);
    void presetFlop(const std::array<int, 3>& cards);
    void presetTurn(int card);
    void presetRiver(int card);
    void setPresetHands(std::vector<HoleRecord> hands);

    void doPreflop();
    void playTurn(int seat);
    // The choice of the seat to act (0 fold, 1 check or call, 2 bet or raise), asked and not booked.
    int chooseAction(int seat);
    // Books for the seat to act what the real table did, in the table's own amounts: a fold
    // (with or without a bet to face), or `chips` put in (0 a check; more than the call a raise,
    // however much more, past the round's cap too). allIn leaves the seat all-in after it, as the
    // table's seat is. `stack` is what the seat had before it at the table, which is the truth
    // about its chips (a rebuy during the hand adds to them, an uncalled bet stays in the real
    // pot until the showdown); chips beyond it are refused.
    void bookTableAction(int seat, bool folded, int chips, bool allIn, int stack);
    // The real table's blinds and bet unit (on every street); before doPreflop.
    void setLimits(int smallBlind, int bigBlind, int betUnit);
    void playStage(int stage);
    void finishPreflop();
    void finishFlop();
    void finishTurn();
    void dealFlop();
    void dealTurn();
    void dealRiver();
    void setAllIn(int seat);
    void runShowdown();
    void endHand();

    int stage() const { return betting_.stage(); }
    int currentPlayer() const { return betting_.seatToAct(); }
    const BettingState& betting() const { return betting_; }
    BettingState& betting() { return betting_; }
    int seatCount() const { return n_; }
    int seatedCount() const;
    int dealer() const { return dealer_; }
    int chips(int seat) const { return chips_.at(seat); }
    int holeClass(int seat) const { return holeClass_.at(seat); }
    Player* player(int seat) { return seats_.at(seat).get(); }
    RandomSource& random() { return random_; }
    const std::array<int, 5>& board() const { return board_; }
    bool handEnded() const { return ended_; }

  private:
    int drawCard();
    int decide(int seat, bool foldToCheckForAll);
    // Tells every seat about the action and applies it to the betting.
    void book(int seat, int action, int kind, int amount);
    void finishStage(int stage);

    BettingState betting_;
    std::vector<HoleRecord> presetHands_;
    std::array<int, 3> presetFlop_{-1, -1, -1};
    int presetTurn_ = -1, presetRiver_ = -1;
    bool flopPreset_ = false, turnPreset_ = false, riverPreset_ = false;
    std::vector<std::unique_ptr<Player>> seats_;
    std::vector<int> chips_;
    int n_;
    int smallBlind_ = 5, bigBlind_ = 10, smallBetUnit_ = 10, bigBetUnit_ = 10;
    CardMask deck_ = 0;
    std::vector<int> holeClass_;
    int dealer_ = 0;
    std::array<int, 5> board_{-1, -1, -1, -1, -1};
    int boardCount_ = 0;
    bool ended_ = false;
    bool dealt_ = false;  // a hand has been dealt; until then the seats may still be empty
    RandomSource& random_;
};

}  // namespace mapoker
