// Builds the Tth parameter sets of catalogue entries 2..8 from a few skill knobs: pre-flop
// thresholds from a hand score, post-flop codes from a strength per classification row.
// Used by poker_sim to write resources/poker/tth_set_<N>.txt and to try variants while tuning.
#pragma once

#include "poker/ai/tth_params.h"

namespace pokersim {

struct Knobs {
    double skill = 1.0;         // post-flop: 0 loose-passive .. 1 tight-aggressive
    double preflopSkill = 1.0;  // the same for the pre-flop tables
    double aggression = 1.0;    // scales how readily strong hands bet and raise
};

Knobs knobsForEntry(int entry);
mapoker::ParamSet generateParamSet(const Knobs& knobs, bool neverRaisePairs);
mapoker::ParamSet generateEntry(int entry);

}  // namespace pokersim
