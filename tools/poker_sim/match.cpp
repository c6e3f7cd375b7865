/*
 * Plays matches by replaying seeded deals on fresh tables and averaging the results per deal.
 * match() spreads the deals over threads; playDeal() shuffles one deck and has playHand() play it
 * four times, with the players changing seats and the button moving. The only shared state written
 * by the workers is the result vector, where each deal has its own slot. The spread is taken over
 * deals and not hands, because the four plays of a deal share their cards.
 */
#include "match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "poker/ai/holdem_table.h"
#include "poker/ai/tth.h"
#include "poker/ai/tth_card.h"

namespace pokersim {

namespace {

using namespace mapoker;

class CallingStation : public Player {
  public:
    int choose_action(HoldemTable&) override { return 1; }
};

class RandomPlayer : public Player {
  public:
    // Drawing from the table's own source, which playHand() seeds, keeps this player repeatable.
    int choose_action(HoldemTable& table) override { return static_cast<int>(table.random().next() % 3); }
};

// One hand on a fresh table; returns seat 0's result in chips.
int playHand(const Contender& a, const Contender& b, int dealer, const std::vector<int>& cards,
             std::uint64_t seed) {
    RandomSource random(seed);
    HoldemTable table(2, random);
    table.addPlayer(a.make(), 1000);
    table.addPlayer(b.make(), 1000);
    table.setDealer(dealer);
    // Seat 0 holds cards 0 and 1, seat 1 cards 2 and 3, and the board is cards 4 to 8. Swapping
    // the players therefore swaps their hands and keeps the board.
    table.setPresetHands({HoleRecord{cardMask(cards[0]) | cardMask(cards[1]), true},
                          HoleRecord{cardMask(cards[2]) | cardMask(cards[3]), true}});
    table.presetFlop({cards[4], cards[5], cards[6]});
    table.presetTurn(cards[7]);
    table.presetRiver(cards[8]);
    table.doPreflop();
    table.finishPreflop();
    // A fold can end the hand on any street, so each later stage first checks that it is still
    // running.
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
        table.finishTurn();  // collects for a lone player
    }
    if (!table.handEnded())
        table.runShowdown();
    return table.chips(0) - 1000;
}

// Scrambles the bits so that neighbouring deal numbers get unrelated seeds.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Big blinds (10 chips) won by `a` per hand, averaged over the four plays of deal d.
double playDeal(const Contender& a, const Contender& b, std::uint64_t seed, int d) {
    const std::uint64_t s = mix(seed * 0x100000001b3ull + static_cast<std::uint64_t>(d));
    RandomSource dealer(s);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i;
    // A Fisher-Yates shuffle: position i swaps with one of the positions 0 to i.
    for (int i = 51; i > 0; --i)
        std::swap(deck[static_cast<std::size_t>(i)], deck[dealer.next() % static_cast<unsigned>(i + 1)]);
    double total = 0;
    for (int button = 0; button < 2; ++button) {
        total += playHand(a, b, button, deck, s + 101 * static_cast<std::uint64_t>(button));
        // Here b sits in seat 0 with the cards a just held, so its winnings count against a. If a
        // won 40 chips there and b wins 30, the pair adds 10.
        total -= playHand(b, a, button, deck, s + 101 * static_cast<std::uint64_t>(button) + 37);
    }
    return total / 4.0 / 10.0;
}

}  // namespace

Contender callingStation() {
    return {"always call", [] { return std::make_unique<CallingStation>(); }};
}

Contender randomPlayer() {
    return {"random", [] { return std::make_unique<RandomPlayer>(); }};
}

Contender strategy(std::string name, std::shared_ptr<const ParamSet> set) {
    // The factory shares ownership of the set, so it lives as long as the contender or a copy of
    // it.
    return {std::move(name), [set] { return std::make_unique<Tth>(set); }};
}

Result match(const Contender& a, const Contender& b, int hands, std::uint64_t seed, int threads) {
    // Rounds up to whole deals: 10 hands become 3 deals, or 12 hands. At least two are needed
    // because the variance divides by deals - 1.
    const int deals = std::max(2, (hands + 3) / 4);
    threads = std::clamp(threads, 1, 3);
    std::vector<double> perDeal(static_cast<std::size_t>(deals));
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            // Worker w takes deals w, w + threads and so on, so no slot is written twice and no
            // lock is needed. Each worker calls make() itself, so a contender's factory must allow
            // concurrent calls.
            for (int d = w; d < deals; d += threads)
                perDeal[static_cast<std::size_t>(d)] = playDeal(a, b, seed, d);
        });
    for (auto& t : workers)
        t.join();
    double sum = 0, sumSq = 0;
    // Summing in deal order after the join gives the same rounding for every thread count.
    for (double v : perDeal) {
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / deals;
    // Rounding can push the difference slightly below zero when all deals come out nearly equal;
    // the clamp keeps the square root valid.
    const double var = std::max(0.0, (sumSq - deals * mean * mean) / (deals - 1));
    return {mean * 1000, 1.96 * std::sqrt(var / deals) * 1000};
}

std::string formatResult(const Result& r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.0f ± %.0f", r.mbbPerHand, r.halfWidth95);
    return buf;
}

}  // namespace pokersim
