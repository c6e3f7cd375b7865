// The tuner behind tuned_knobs.h. Run `poker_sim --tune --seed 27 --threads 3` to remake the
// knobs (then paste the printed rows into tuned_knobs.h and run `poker_sim --write-sets`).
//  1. Entries 2 and 3 keep the hand-written beginner knobs.
//  2. A middle set, then the top set (entry 8), are each searched from the knobs before them:
//     a coordinate search over the seven knobs, each candidate playing the knobs it started from,
//     the player who always calls and the random player, on the same deals for every candidate (so candidates
//     compare fairly); a step that does not help is halved. The score asks for all margins at
//     once: the smallest excess over the targets (the head-to-head margin counted double), plus
//     a twentieth of the margins' sum.
//  3. The ladder: entry 4 halfway between entry 3 and the middle set, entry 5 the middle set,
//     entries 6 and 7 a tenth and three tenths of the way from it to the top set.
//  The final table plays every entry against the one below, the player who always calls and the
//  random player, 100,000 hands each.

#include "tune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "match.h"
#include "param_gen.h"

namespace pokersim {

namespace {

using Vector = std::array<double, kKnobCount>;

constexpr Vector kLow = {0.0, 0.0, 0.0, -0.2, -0.3, -6.0, -6.0};
constexpr Vector kHigh = {1.0, 1.0, 2.0, 0.4, 0.4, 16.0, 10.0};
constexpr Vector kFirstStep = {0.2, 0.2, 0.4, 0.08, 0.08, 2.0, 2.0};
constexpr int kSearchHands = 30000;  // per match while searching
constexpr int kFinalHands = 100000;  // per match of the final table
constexpr int kSweeps = 5;

std::shared_ptr<const mapoker::ParamSet> setOf(int entry, const Vector& v) {
    return std::make_shared<const mapoker::ParamSet>(generateEntry(entry, knobsOf(v)));
}

// The hand-written knobs of entries 2..8 before tuning (loose-passive beginner to solid).
constexpr Vector kHandWritten[7] = {
    {0.0, 0.0, 1.0, 0, 0, 0, 0}, {0.12, 0.1, 1.0, 0, 0, 0, 0}, {0.35, 0.4, 1.0, 0, 0, 0, 0},
    {0.5, 0.6, 1.0, 0, 0, 0, 0}, {0.5, 0.8, 1.0, 0, 0, 0, 0},  {0.5, 0.9, 1.0, 0, 0, 0, 0},
    {0.5, 1.0, 1.0, 0, 0, 0, 0},
};

struct Targets {
    double station, random, below;
};
constexpr Targets kEntry4Targets = {200, 150, 30};
constexpr Targets kTopTargets = {480, 330, 60};

struct Score {
    double value;
    Result station, random, below;
};

Score score(int entry, const Targets& t, const Vector& v, const Vector& below, std::uint64_t seed,
            int threads) {
    const Contender c = strategy("candidate", setOf(entry, v));
    Score s;
    s.station = match(c, callingStation(), kSearchHands, seed, threads);
    s.random = match(c, randomPlayer(), kSearchHands, seed + 1, threads);
    s.below = match(c, strategy("below", setOf(entry - 1, below)), kSearchHands, seed + 2, threads);
    const double st = s.station.mbbPerHand, rn = s.random.mbbPerHand, be = s.below.mbbPerHand;
    s.value = std::min({st - t.station, rn - t.random, 2 * (be - t.below)}) + 0.05 * (st + rn + be);
    return s;
}

void printRow(const Vector& v) {
    std::printf("{%.3f, %.3f, %.3f, %.3f, %.3f, %.3f, %.3f},\n", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

// The knobs of `entry`, searched from those of the entry below.
Vector search(int entry, const Targets& targets, const Vector& below, std::uint64_t seed, int threads) {
    Vector best = below;
    Vector step = kFirstStep;
    Score bestScore = score(entry, targets, best, below, seed, threads);
    auto report = [&](const char* what) {
        std::printf("entry %d %s: vs always call %s, vs random %s, vs its start %s\n", entry, what,
                    formatResult(bestScore.station).c_str(), formatResult(bestScore.random).c_str(),
                    formatResult(bestScore.below).c_str());
        std::fflush(stdout);
    };
    report("start");
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (std::size_t k = 0; k < kKnobCount; ++k) {
            bool improved = false;
            for (double sign : {1.0, -1.0}) {
                Vector v = best;
                v[k] = std::clamp(v[k] + sign * step[k], kLow[k], kHigh[k]);
                if (v[k] == best[k])
                    continue;
                const Score s = score(entry, targets, v, below, seed, threads);
                if (s.value > bestScore.value) {
                    best = v;
                    bestScore = s;
                    improved = true;
                    break;
                }
            }
            if (!improved)
                step[k] /= 2;
        }
        char what[32];
        std::snprintf(what, sizeof what, "sweep %d", sweep);
        report(what);
    }
    return best;
}

Vector lerp(const Vector& a, const Vector& b, double t) {
    Vector out;
    for (std::size_t i = 0; i < kKnobCount; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

}  // namespace

int runTuning(std::uint64_t seed, int threads) {
    const Vector entry4 = search(4, kEntry4Targets, kHandWritten[1], seed + 4000, threads);
    const Vector top = search(8, kTopTargets, entry4, seed + 8000, threads);
    // Along the straight path from the searched entry-4 knobs to the top set, head-to-head
    // strength rises fast, flattens and even dips before the top: the middle entries sit early on
    // it, and the searched knobs' large step over entry 3 is split in two.
    const std::vector<Vector> ladder = {kHandWritten[0],
                                        kHandWritten[1],
                                        lerp(kHandWritten[1], entry4, 0.5),
                                        entry4,
                                        lerp(entry4, top, 0.1),
                                        lerp(entry4, top, 0.3),
                                        top};

    std::printf("\nknob rows for tuned_knobs.h (entries 2..8):\n");
    for (const Vector& v : ladder)
        printRow(v);

    std::printf("\n%d hands per match; mbb/hand won by the set (95%% interval)\n\n", kFinalHands);
    std::printf("| set | vs set below | vs always call | vs random |\n|---|---|---|---|\n");
    for (int i = 0; i < 7; ++i) {
        const Contender c = strategy("set", setOf(i + 2, ladder[static_cast<std::size_t>(i)]));
        std::string below = "—";
        if (i > 0)
            below = formatResult(
                match(c, strategy("below", setOf(i + 1, ladder[static_cast<std::size_t>(i - 1)])),
                      kFinalHands, seed + 300 + static_cast<std::uint64_t>(i), threads));
        const Result st =
            match(c, callingStation(), kFinalHands, seed + 400 + static_cast<std::uint64_t>(i), threads);
        const Result rn =
            match(c, randomPlayer(), kFinalHands, seed + 500 + static_cast<std::uint64_t>(i), threads);
        std::printf("| %d | %s | %s | %s |\n", i + 2, below.c_str(), formatResult(st).c_str(),
                    formatResult(rn).c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace pokersim
