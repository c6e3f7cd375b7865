// Small helpers for the poker AI tests: card shorthands, a scripted seat that records what the
// table tells it, and synthetic parameter sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "poker/ai/holdem_table.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_misc.h"
#include "poker/ai/tth_params.h"
#include "poker/ai/tth_player.h"

namespace pokerai_test {

inline int card(const char* text) {
    return mapoker::parseCardText(text);
}

inline mapoker::HoleRecord hole(const char* a, const char* b) {
    return mapoker::HoleRecord{mapoker::cardMask(card(a)) | mapoker::cardMask(card(b)), true};
}

// Answers from a script (then `fallback`), and records every notice.
class Scripted : public mapoker::Player {
  public:
    explicit Scripted(std::vector<int> script = {}, int fallback = 1)
        : script_(std::move(script)), fallback_(fallback) {}
    int choose_action(mapoker::HoldemTable&) override {
        ++asked;
        if (next_ < script_.size())
            return script_[next_++];
        return fallback_;
    }
    void start_hand(mapoker::HoldemTable&, int s) override { seat = s; }
    void flop_dealt(mapoker::HoldemTable&) override { log += "F"; }
    void turn_dealt(mapoker::HoldemTable&) override { log += "T"; }
    void river_dealt(mapoker::HoldemTable&) override { log += "R"; }
    void note_action_before(mapoker::HoldemTable&, int s, int a) override {
        log += "b" + std::to_string(s) + std::to_string(a);
    }
    void end_hand(mapoker::HoldemTable&) override { log += "E"; }

    int seat = -1;
    int asked = 0;
    std::string log;

  private:
    std::vector<int> script_;
    std::size_t next_ = 0;
    int fallback_;
};

// A set where every pre-flop call and raise triple is the same and every post-flop code is `code`.
inline std::shared_ptr<mapoker::ParamSet> uniformSet(mapoker::PreflopTriple call,
                                                     mapoker::PreflopTriple raise, const char* code = "P0") {
    auto set = std::make_shared<mapoker::ParamSet>();
    for (int sec = 0; sec < mapoker::kPreflopSections; ++sec)
        for (int sit = 0; sit < 6; ++sit)
            for (int seat = 0; seat < 7; ++seat) {
                set->setPreflop(sec, sit, seat, false, call);
                set->setPreflop(sec, sit, seat, true, raise);
            }
    for (int kind = 0; kind < mapoker::kBoardKinds; ++kind)
        for (int row = 1; row <= mapoker::ParamSet::rowsOf(kind); ++row)
            for (int k = 0; k < 9; ++k)
                set->setCode(kind, row, k, mapoker::parse_bv(code));
    return set;
}

}  // namespace pokerai_test
