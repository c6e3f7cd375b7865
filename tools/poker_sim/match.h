// Seeded heads-up fixed-limit matches on the AI's own table engine, with duplicate deals: every
// deal is played four times (both seats, both buttons), which cancels most card luck. Results are
// milli-big-blinds per hand for the first player with the 95% interval of the mean over deals.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "poker/ai/tth_params.h"
#include "poker/ai/tth_player.h"

namespace pokersim {

struct Contender {
    std::string name;
    std::function<std::unique_ptr<mapoker::Player>()> make;
};

Contender callingStation();  // always checks or calls
Contender randomPlayer();    // fold, call and raise one third each
Contender strategy(std::string name, std::shared_ptr<const mapoker::ParamSet> set);

struct Result {
    double mbbPerHand = 0;
    double halfWidth95 = 0;  // the 95% interval is mbbPerHand +- halfWidth95
    double low() const { return mbbPerHand - halfWidth95; }
};

// `a` against `b` over `hands` hands (rounded up to whole deals of four); deal d's cards and the
// table's draws depend only on (seed, d), so results do not depend on `threads` (1..3).
Result match(const Contender& a, const Contender& b, int hands, std::uint64_t seed, int threads);

std::string formatResult(const Result& r);

}  // namespace pokersim
