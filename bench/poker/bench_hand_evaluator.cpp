// Seven-card evaluation: the table evaluator against the brute-force best of the 21 five-card
// subsets, over the same seeded hands in the same run. Items per second = hands per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "poker/PokerHandEvaluator.h"

namespace {

std::vector<int> seededHands(std::size_t count) {
    std::mt19937 rng(7);
    std::vector<int> deck(52), hands;
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i;
    for (std::size_t n = 0; n < count; ++n) {
        std::shuffle(deck.begin(), deck.end(), rng);
        hands.insert(hands.end(), deck.begin(), deck.begin() + 7);
    }
    return hands;
}

constexpr std::size_t kHands = 1 << 16;

void BM_TableSevenCards(benchmark::State& state) {
    PrepareHandEvaluator();
    const auto hands = seededHands(kHands);
    for (auto _ : state) {
        int sum = 0;
        for (std::size_t i = 0; i < hands.size(); i += 7) {
            const int* h = &hands[i];
            sum += EvaluateSevenCards(h[0], h[1], h[2], h[3], h[4], h[5], h[6]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kHands));
}

void BM_BruteForceBestOf21(benchmark::State& state) {
    PrepareHandEvaluator();
    const auto hands = seededHands(kHands);
    for (auto _ : state) {
        int sum = 0;
        for (std::size_t i = 0; i < hands.size(); i += 7) {
            const int* h = &hands[i];
            int best = 7463;
            for (int a = 0; a < 7; ++a)
                for (int b = a + 1; b < 7; ++b) {
                    // The five cards other than a and b.
                    int five[5], k = 0;
                    for (int j = 0; j < 7; ++j)
                        if (j != a && j != b)
                            five[k++] = h[j];
                    best = std::min(best, EvaluateFiveCards(five[0], five[1], five[2], five[3], five[4]));
                }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kHands));
}

}  // namespace

BENCHMARK(BM_TableSevenCards);
BENCHMARK(BM_BruteForceBestOf21);
BENCHMARK_MAIN();
