// Behaviour-code reader of the strategy's post-flop tables.
#pragma once

#include <optional>
#include <string_view>

#include "poker/ai/tth_types.h"

namespace mapoker {

// Reads a two-character behaviour code: "X1" 9, "x1" 10, "X2" 11, "x2" 12, "CR" 13, "CA" 14,
// "CC" 15, "CX" 16, "DR" 17, "HU" 18, "PN" 19, "BN" 20, "RN" 21, "bn" 22, "rn" 23; "-" and any
// second character is no code; otherwise a letter (P b B r R s S a A = kinds 0..8) and a number.
// A text that is not one of these is refused (nullopt), never a crash.
std::optional<BehaviourCode> tryParseBv(std::string_view text);

// The same for trusted data: a malformed text is a failed check.
BehaviourCode parse_bv(std::string_view text);

// Text form of a code ("A3", "X1", "--").
std::string bvText(BehaviourCode code);

}  // namespace mapoker
