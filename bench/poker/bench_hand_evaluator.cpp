// Five-to-seven-card evaluation (items per second = hands per second), one core.
// Goals: 400 M random seven-card hands/s through the table's interface (EvaluateSevenCards, called
// out of line) and 1,000 M/s through the shared core on the AI's pre-built 64-bit masks. References
// in the same run: the brute-force best of the 21 five-card subsets, a raw loop that only reads the
// same masks, and one that only sums their suits' rank-set keys. The enumeration benchmark visits
// all 133,784,560 seven-card hands once and fails unless every category count equals the known
// total. The table build is measured too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "poker/PokerHandEvaluator.h"
#include "poker/ai/hand_rank_core.h"
#include "poker/ai/tth_card_mask.h"

namespace {

constexpr std::size_t kHands = 1 << 16;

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

// The same hands as AI masks: rank r, suit s at bit 16 x (3 - s) + r (the suit order does not
// change a class).
std::vector<std::uint64_t> seededMasks(std::size_t count) {
    const auto hands = seededHands(count);
    std::vector<std::uint64_t> masks(count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < 7; ++j) {
            const int id = hands[7 * i + j];
            masks[i] |= std::uint64_t{1} << (16 * (3 - id % 4) + id / 4);
        }
    return masks;
}

void setHands(benchmark::State& state, std::size_t perIteration) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(perIteration));
}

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
    setHands(state, kHands);
}

void BM_CoreSevenCardMasks(benchmark::State& state) {
    const handrank::Tables& t = handrank::tables();
    const auto masks = seededMasks(kHands);
    for (auto _ : state) {
        int sum = 0;
        for (std::uint64_t m : masks)
            sum += handrank::classOfMask<7>(t, m);
        benchmark::DoNotOptimize(sum);
    }
    setHands(state, kHands);
}

void BM_AiEvalSevenCards(benchmark::State& state) {
    const auto masks = seededMasks(kHands);
    (void)mapoker::evalN(masks[0], 7);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint64_t m : masks)
            sum += mapoker::evalN(m, 7);
        benchmark::DoNotOptimize(sum);
    }
    setHands(state, kHands);
}

// Reference: the loop over the same masks with no evaluation at all.
void BM_ReferenceReadMasks(benchmark::State& state) {
    const auto masks = seededMasks(kHands);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint64_t m : masks) {
            benchmark::DoNotOptimize(m);
            sum += m;
        }
        benchmark::DoNotOptimize(sum);
    }
    setHands(state, kHands);
}

// Reference: only the first half of the mask evaluation, the sum of the four suits' rank-set keys,
// which shows what the class lookup after it costs.
void BM_ReferenceSuitKeySums(benchmark::State& state) {
    const handrank::Tables& t = handrank::tables();
    const auto masks = seededMasks(kHands);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint64_t m : masks) {
            const auto low = static_cast<std::uint32_t>(m), high = static_cast<std::uint32_t>(m >> 32);
            sum += t.rankSetKey[low & 0xffffu] + t.rankSetKey[low >> 16] + t.rankSetKey[high & 0xffffu] +
                   t.rankSetKey[high >> 16];
        }
        benchmark::DoNotOptimize(sum);
    }
    setHands(state, kHands);
}

// Reference: the best of the 21 five-card subsets through the five-card evaluator.
void BM_ReferenceBestOf21(benchmark::State& state) {
    PrepareHandEvaluator();
    const auto hands = seededHands(kHands);
    for (auto _ : state) {
        int sum = 0;
        for (std::size_t i = 0; i < hands.size(); i += 7) {
            const int* h = &hands[i];
            int best = 7463;
            for (int a = 0; a < 7; ++a)
                for (int b = a + 1; b < 7; ++b) {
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
    setHands(state, kHands);
}

// Every seven-card hand once through the table's interface; the category counts must equal the
// known totals (royal flushes counted apart from the other straight flushes).
void BM_EnumerateAllSevenCardHands(benchmark::State& state) {
    PrepareHandEvaluator();
    constexpr std::array<std::int64_t, 10> kKnown = {23294460, 58627800, 31433400, 6461620, 6180020,
                                                     4047644,  3473184,  224848,   37260,   4324};
    for (auto _ : state) {
        std::array<std::int64_t, 7463> perClass{};
        for (int a = 0; a < 46; ++a)
            for (int b = a + 1; b < 47; ++b)
                for (int c = b + 1; c < 48; ++c)
                    for (int d = c + 1; d < 49; ++d)
                        for (int e = d + 1; e < 50; ++e)
                            for (int f = e + 1; f < 51; ++f)
                                for (int g = f + 1; g < 52; ++g)
                                    ++perClass[static_cast<std::size_t>(
                                        EvaluateSevenCards(a, b, c, d, e, f, g))];
        std::array<std::int64_t, 10> counts{};
        for (int v = 1; v <= 7462; ++v)
            counts[static_cast<std::size_t>(CategoryOfHandClass(v))] += perClass[static_cast<std::size_t>(v)];
        if (counts != kKnown) {
            state.SkipWithError("category counts differ from the known totals");
            return;
        }
        state.counters["all_categories_match"] = 1;
    }
    setHands(state, 133784560);
}

// Building the shared tables from nothing (what the first evaluation of a run pays), and their size.
void BM_BuildTables(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto built = handrank::buildTablesForMeasurement();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        bytes = sizeof *built;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["table_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_TableSevenCards);
BENCHMARK(BM_CoreSevenCardMasks);
BENCHMARK(BM_AiEvalSevenCards);
BENCHMARK(BM_ReferenceReadMasks);
BENCHMARK(BM_ReferenceSuitKeySums);
BENCHMARK(BM_ReferenceBestOf21);
BENCHMARK(BM_EnumerateAllSevenCardHands)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
