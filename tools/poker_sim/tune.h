// The tuner that makes the knobs of entries 2..8 (tuned_knobs.h): see tune.cpp.
#pragma once

#include <cstdint>

namespace pokersim {

// Runs the seeded search and prints the knob rows for tuned_knobs.h and the resulting matches.
int runTuning(std::uint64_t seed, int threads);

}  // namespace pokersim
