// The harder hold'em table (game 72): the computer seats decide through the poker AI. One AI
// bridge per hand mirrors the hand (seats, chips, dealer, hole and board cards, and every action
// as the table took it); when the bridge fails, the rest of the hand is played by the built-in
// rules, with a log line. Starts at the table number the board stored, with four table-choice
// buttons. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "poker/TexasHoldEm.h"

class vlsPokerAI;

class TexasHoldEmPro : public TexasHoldEm {
  public:
    TexasHoldEmPro();
    ~TexasHoldEmPro() override;

    bool isPro() const override { return true; }
    double thinkingDelayLow() const override { return 0.1; }
    double thinkingDelayHigh() const override { return 0.25; }

    void setUPAI() override;
    void AIPlay() override;
    void actionTaken(int seat, const TakenAction& action) override;
    void updateAI() override;
    void gameOverForAI() override;

    // The bridge of the current hand (null before the first hand, after the showdown, or when
    // none could be built).
    vlsPokerAI* bridge() const;
    bool aiAborting() const { return aiAborting_; }
    int aiOnPlayer() const { return aiOnPlayer_; }
    // The street as the bridge numbers it: 1, 3, 5, 7 from pre-flop to river, else -1.
    int streetCode() const;
    // Seats dealt into the current bridge hand.
    bool playsBridgeHand(int seat) const;
    // The table's action for the AI's choice (0 fold, 1 check or call, 2 raise) of a seat facing
    // toCall after `raises` bets this round; ableToRaise: chips for more than a full raise,
    // ableToFullRaise: for a full raise.
    static int codeForChoice(int choice, std::int64_t toCall, int raises, bool ableToRaise,
                             bool ableToFullRaise);

  private:
    struct Bridge;
    // Marks the hand as played by the built-in rules from now on (logged once).
    void abortAI(const char* what);
    std::unique_ptr<Bridge> bridge_;
};
