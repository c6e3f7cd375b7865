// Speed of the poker AI's hot paths: seven-card evaluation, the two-card lookup, and one whole
// heads-up hand between two strategies on the AI's own table.
#include <benchmark/benchmark.h>

#include <vector>

#include "poker/ai/holdem_table.h"
#include "poker/ai/tth.h"
#include "poker/ai/tth_card.h"
#include "poker/ai/tth_card_mask.h"
#include "poker/ai/tth_hole.h"

namespace {

using namespace mapoker;

// Each hand starts from an empty mask and ORs in random cards until it holds enough distinct ones:
// a card drawn twice sets a bit that is already set, so countCards stays put and the loop draws
// again. The fixed seed gives every run the same hands.
std::vector<CardMask> randomHands(int cards, int count) {
    RandomSource random(5);
    std::vector<CardMask> hands;
    for (int i = 0; i < count; ++i) {
        CardMask m = 0;
        while (countCards(m) < cards)
            m |= cardMask(static_cast<int>(random.next() % 52));
        hands.push_back(m);
    }
    return hands;
}

void BM_EvalSevenCards(benchmark::State& state) {
    auto hands = randomHands(7, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask 4095 wraps the index without a division, which works because 4096 hands were
        // made and 4096 is a power of two: after index 4095 comes 0 again.
        benchmark::DoNotOptimize(evalN(hands[i++ & 4095], 7));
    }
}
BENCHMARK(BM_EvalSevenCards);

void BM_HoleClassIndex(benchmark::State& state) {
    auto hands = randomHands(2, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(holeClassIndex(HoleRecord{hands[i++ & 4095], true}));
    }
}
BENCHMARK(BM_HoleClassIndex);

// A middling parameter set: calls most hands, raises good ones, calls one bet after the flop.
std::shared_ptr<const ParamSet> benchSet() {
    auto set = std::make_shared<ParamSet>();
    for (int sec = 0; sec < kPreflopSections; ++sec)
        for (int sit = 0; sit < 6; ++sit)
            for (int seat = 0; seat < 7; ++seat) {
                set->setPreflop(sec, sit, seat, false, {100, 6, 6});
                set->setPreflop(sec, sit, seat, true, {50, 10, 12});
            }
    // Rows count from 1 here, so the upper bound rowsOf(kind) is itself a valid row.
    for (int kind = 0; kind < kBoardKinds; ++kind)
        for (int row = 1; row <= ParamSet::rowsOf(kind); ++row)
            for (int k = 0; k < 9; ++k)
                set->setCode(kind, row, k, BehaviourCode{0, 1});
    return set;
}

// The parameter set is built once outside the loop, but each iteration pays for a new table and
// two new players. The random source is shared across iterations, so successive hands carry on its
// sequence instead of repeating one deal.
void BM_HeadsUpHand(benchmark::State& state) {
    auto set = benchSet();
    RandomSource random(9);
    int dealer = 0;
    for (auto _ : state) {
        HoldemTable table(2, random);
        table.addPlayer(std::make_unique<Tth>(set), 1000);
        table.addPlayer(std::make_unique<Tth>(set), 1000);
        // The flip happens before use, so seat 1 deals the first hand, seat 0 the second, and so
        // on.
        table.setDealer(dealer ^= 1);
        table.doPreflop();
        table.finishPreflop();
        // A hand can end in any betting round, so every later street and the showdown first ask
        // whether it is still running.
        if (!table.handEnded()) {
            table.dealFlop();
            table.finishFlop();
        }
        if (!table.handEnded()) {
            table.dealTurn();
            table.playStage(5);
            table.finishTurn();
        }
        if (!table.handEnded()) {
            table.dealRiver();
            table.playStage(7);
            table.finishTurn();
        }
        if (!table.handEnded())
            table.runShowdown();
        benchmark::DoNotOptimize(table.chips(0));
    }
}
BENCHMARK(BM_HeadsUpHand);

}  // namespace
