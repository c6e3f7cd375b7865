// The Tth strategy of the computer seats: pre-flop draws from the parameter set's probability
// tables, post-flop board/draw/made-hand classification looked up in the set's behaviour codes,
// draws weighed against pot odds. Tth_advisor picks its set by the number of seats each hand.
// Reads the table's betting state; draws from the table's RandomSource.
#pragma once

#include <memory>

#include "poker/ai/tth_params.h"
#include "poker/ai/tth_player.h"
#include "poker/ai/tth_types.h"

namespace mapoker {

class BettingState;

struct PreflopOdds {
    double fold = 0, call = 0, raise = 0;
};

// The post-flop analysis of one street, kept for the seat's later actions in that street.
struct TthAnalysis {
    int flags = 0;  // bit 0 draw 1, bit 1 draw 2
    int boardKind = 0;
    int positionClass = 0;
    int opponents = 0;
    int street = 0;
    BehaviourCode draw1Code;
    int draw1Outs = 0;
    double draw1Probability = 0;
    int draw1Row = 0;
    BehaviourCode draw2Code;
    int draw2Outs = 0;
    double draw2Probability = 0;
    int draw2Row = 0;
    BehaviourCode madeCode;
    int madeRow = 0;
};

class Tth : public Player {
  public:
    explicit Tth(std::shared_ptr<const ParamSet> params = nullptr) : params_(std::move(params)) {}

    void start_hand(HoldemTable& table, int seat) override;
    int choose_action(HoldemTable& table) override;
    void note_action_before(HoldemTable& table, int seat, int action) override;

    void setParams(std::shared_ptr<const ParamSet> params) { params_ = std::move(params); }
    const ParamSet* params() const { return params_.get(); }
    void resetTracking() {
        trackedSeat_ = -1;
        passive_ = false;
    }
    int trackedSeat() const { return trackedSeat_; }
    bool passive() const { return passive_; }
    const TthAnalysis& analysis() const { return analysis_; }

    // The pre-flop probabilities for `seat` holding `hole` in the current betting state.
    PreflopOdds preflopOdds(const BettingState& betting, int seat, const HoleRecord& hole) const;
    // Runs the post-flop analysis for `seat` holding `hole` (no decision).
    void analyse(const BettingState& betting, int seat, const HoleRecord& hole);
    // The answer of one behaviour code for `seat` in the current betting state.
    int answerOf(BehaviourCode code, const BettingState& betting, int seat) const;

  private:
    int preflop(HoldemTable& table, int seat);
    int postflop(const BettingState& betting, int seat) const;
    bool checkRaiseTest(const BettingState& betting, int seat) const;

    std::shared_ptr<const ParamSet> params_;
    int trackedSeat_ = -1;
    bool passive_ = false;
    TthAnalysis analysis_;
};

class Tth_advisor : public Player {
  public:
    void start_hand(HoldemTable& table, int seat) override;
    int choose_action(HoldemTable& table) override { return tth_.choose_action(table); }
    void note_action_before(HoldemTable& table, int seat, int action) override {
        tth_.note_action_before(table, seat, action);
    }
    void spare_hook() override {}
    const Tth& held() const { return tth_; }
    // Catalogue entry for a hand of `seats` seats: 2..6 seats entries 3..7, more seats entry 8.
    static int entryForSeats(int seats);

  private:
    Tth tth_;
};

}  // namespace mapoker
