// Builds the Tth parameter sets of catalogue entries 2..8 from a few skill knobs: pre-flop
// thresholds from a hand score, post-flop codes from a strength per classification row.
// Used by poker_sim to write resources/poker/tth_set_<N>.txt and to try variants while tuning.
#pragma once

#include <array>

#include "poker/ai/tth_params.h"

namespace pokersim {

struct Knobs {
    double skill = 1.0;         // post-flop: 0 loose-passive .. 1 tight-aggressive
    double preflopSkill = 1.0;  // the same for the pre-flop tables
    double aggression = 1.0;    // scales how readily strong hands bet and raise
    // Tuned shifts of the strength a hand needs (positive: weaker hands qualify).
    double betShift = 0.0;      // post-flop bet, raise and cap
    double callShift = 0.0;     // post-flop calling down
    double preflopRaise = 0.0;  // pre-flop raise requirement (hand-score points)
    double preflopCall = 0.0;   // pre-flop call requirement (hand-score points)
};

inline constexpr int kKnobCount = 7;
// The knobs as a vector (skill, preflopSkill, aggression, betShift, callShift, preflopRaise,
// preflopCall) for the tuner, and back.
std::array<double, kKnobCount> knobVector(const Knobs& k);
Knobs knobsOf(const std::array<double, kKnobCount>& v);

// The knobs of catalogue entries 2..8 (the tuner's output, tools/poker_sim/tuned_knobs.h).
Knobs knobsForEntry(int entry);
mapoker::ParamSet generateParamSet(const Knobs& knobs, bool neverRaisePairs);
// Entry `entry`'s set: its knobs, entry 2 never raising pairs, entry 3 with the rows its
// description fixes.
mapoker::ParamSet generateEntry(int entry);
mapoker::ParamSet generateEntry(int entry, const Knobs& knobs);

}  // namespace pokersim
