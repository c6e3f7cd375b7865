// poker_sim: plays seeded heads-up fixed-limit matches between the Tth parameter sets, a calling
// station and a random player through the AI's own table engine, and prints big blinds won per
// 100 hands. Each deal is played twice with the seats swapped, which cancels most card luck.
//   poker_sim [--hands N] [--seed S] [--sets DIR]     measure the sets in DIR
//   poker_sim --matrix [--hands N] [--sets DIR]       every set against every other
//   poker_sim --ring [--hands N] [--sets DIR]         all sets together at one 7-seat table
//   poker_sim --write-sets DIR                        write the generated sets 2..8 into DIR
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "param_gen.h"
#include "poker/ai/holdem_table.h"
#include "poker/ai/tth.h"
#include "poker/ai/tth_card.h"

namespace {

using namespace mapoker;

class CallingStation : public Player {
  public:
    int choose_action(HoldemTable&) override { return 1; }
};

class RandomPlayer : public Player {
  public:
    int choose_action(HoldemTable& table) override { return static_cast<int>(table.random().next() % 3); }
};

struct Contender {
    std::string name;
    std::function<std::unique_ptr<Player>()> make;
};

// One hand on a fresh table; returns seat 0's result in chips.
int playHand(const Contender& a, const Contender& b, int dealer, const std::vector<int>& cards,
             std::uint64_t seed) {
    RandomSource random(seed);
    HoldemTable table(2, random);
    table.addPlayer(a.make(), 1000);
    table.addPlayer(b.make(), 1000);
    table.setDealer(dealer);
    table.setPresetHands({HoleRecord{cardMask(cards[0]) | cardMask(cards[1]), true},
                          HoleRecord{cardMask(cards[2]) | cardMask(cards[3]), true}});
    table.presetFlop({cards[4], cards[5], cards[6]});
    table.presetTurn(cards[7]);
    table.presetRiver(cards[8]);
    table.doPreflop();
    table.finishPreflop();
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

struct Result {
    double bbPer100;
    double stdError;
};

// `a` against `b` over `deals` deals, each played from both seats and with both dealers.
Result match(const Contender& a, const Contender& b, int deals, std::uint64_t seed) {
    RandomSource dealer(seed);
    double sum = 0, sumSq = 0;
    std::vector<int> deck(52);
    for (int d = 0; d < deals; ++d) {
        for (int i = 0; i < 52; ++i)
            deck[i] = i;
        for (int i = 51; i > 0; --i)
            std::swap(deck[i], deck[dealer.next() % (i + 1)]);
        const std::uint64_t s = seed * 7919 + static_cast<std::uint64_t>(d);
        // a plays each deal from both seats (the other holds the other hand), and the button alternates.
        double total = 0;
        for (int button = 0; button < 2; ++button) {
            total += playHand(a, b, button, deck, s + 101 * button);
            total -= playHand(b, a, button, deck, s + 101 * button + 37);
        }
        const double perHand = total / 4.0 / 10.0;  // big blinds per hand
        sum += perHand;
        sumSq += perHand * perHand;
    }
    const double mean = sum / deals;
    const double var = sumSq / deals - mean * mean;
    return {mean * 100, std::sqrt(var / deals) * 100};
}

// All seven sets at one 7-seat table; seats rotate every hand so each set sits everywhere.
// Returns each set's big blinds per 100 hands.
std::vector<double> ring(const std::vector<Contender>& sets, int hands, std::uint64_t seed) {
    const int n = static_cast<int>(sets.size());
    std::vector<double> won(n, 0.0);
    for (int h = 0; h < hands; ++h) {
        RandomSource random(seed * 104729 + static_cast<std::uint64_t>(h));
        HoldemTable table(n, random);
        const int shift = h % n;
        for (int s = 0; s < n; ++s)
            table.addPlayer(sets[(s + shift) % n].make(), 1000);
        table.setDealer((h / n) % n);
        table.doPreflop();
        table.finishPreflop();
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
        for (int s = 0; s < n; ++s)
            won[(s + shift) % n] += table.chips(s) - 1000;
    }
    for (double& w : won)
        w = w / 10.0 / hands * 100.0;
    return won;
}

}  // namespace

int main(int argc, char** argv) {
    int deals = 20000;
    std::uint64_t seed = 1;
    std::string setsDir = POKER_SIM_DEFAULT_SETS;
    std::string writeDir;
    bool matrix = false;
    bool ringMode = false;
    std::vector<double> skills, preflopSkills;  // tuning overrides for --write-sets, one per entry 2..8
    auto parseList = [](const std::string& text) {
        std::vector<double> out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t comma = text.find(',', pos);
            out.push_back(std::atof(text.substr(pos, comma - pos).c_str()));
            pos = comma == std::string::npos ? text.size() : comma + 1;
        }
        return out;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--hands") {
            deals = std::max(1, std::atoi(value().c_str()) / 4);
        } else if (arg == "--seed") {
            seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (arg == "--sets") {
            setsDir = value();
        } else if (arg == "--skills") {
            skills = parseList(value());
        } else if (arg == "--preflop-skills") {
            preflopSkills = parseList(value());
        } else if (arg == "--ring") {
            ringMode = true;
        } else if (arg == "--matrix") {
            matrix = true;
        } else if (arg == "--write-sets") {
            writeDir = value();
        } else {
            std::fprintf(stderr, "usage: poker_sim [--hands N] [--seed S] [--sets DIR] | --write-sets DIR\n");
            return 2;
        }
    }
    if (!writeDir.empty()) {
        for (int e = 2; e <= 8; ++e) {
            const std::string path = writeDir + "/" + paramSetFileName(e);
            const std::string tmp = path + ".tmp";
            {
                std::ofstream out(tmp);
                out << "# Tth parameter set, catalogue entry " << e
                    << " (written by poker_sim --write-sets)\n";
                pokersim::Knobs knobs = pokersim::knobsForEntry(e);
                if (skills.size() == 7)
                    knobs.skill = skills[e - 2];
                if (preflopSkills.size() == 7)
                    knobs.preflopSkill = preflopSkills[e - 2];
                out << pokersim::generateParamSet(knobs, e == 2).toText();
                if (!out) {
                    std::fprintf(stderr, "cannot write %s\n", tmp.c_str());
                    return 1;
                }
            }
            if (std::rename(tmp.c_str(), path.c_str()) != 0) {
                std::fprintf(stderr, "cannot rename %s\n", tmp.c_str());
                return 1;
            }
        }
        std::printf("wrote sets 2..8 to %s\n", writeDir.c_str());
        return 0;
    }

    auto& catalogue = ParamCatalogue::instance();
    if (catalogue.loadFolder(setsDir) != 7) {
        std::fprintf(stderr, "could not load the seven parameter sets from %s\n", setsDir.c_str());
        return 1;
    }
    std::vector<Contender> levels;
    for (int e = 2; e <= 8; ++e) {
        auto set = catalogue.entry(e);
        levels.push_back({"set " + std::to_string(e), [set] { return std::make_unique<Tth>(set); }});
    }
    Contender station{"calling station", [] { return std::make_unique<CallingStation>(); }};
    Contender randomPlayer{"random", [] { return std::make_unique<RandomPlayer>(); }};

    if (ringMode) {
        auto won = ring(levels, deals * 4, seed);
        std::printf("| set | bb/100 at a 7-seat table of all sets |\n|---|---|\n");
        for (std::size_t i = 0; i < levels.size(); ++i)
            std::printf("| %s | %+.1f |\n", levels[i].name.c_str(), won[i]);
        return 0;
    }
    if (matrix) {
        // Every set against every other: the row set's winnings.
        std::printf("| row vs column |");
        for (auto& l : levels)
            std::printf(" %s |", l.name.c_str());
        std::printf("\n|---|");
        for (std::size_t i = 0; i < levels.size(); ++i)
            std::printf("---|");
        std::printf("\n");
        for (std::size_t i = 0; i < levels.size(); ++i) {
            std::printf("| %s |", levels[i].name.c_str());
            for (std::size_t j = 0; j < levels.size(); ++j) {
                if (i == j) {
                    std::printf(" — |");
                    continue;
                }
                Result r = match(levels[i], levels[j], deals, seed + 1000 * i + j);
                std::printf(" %+.1f |", r.bbPer100);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        return 0;
    }
    std::printf(
        "%d hands per match, seed %llu; big blinds won per 100 hands by the first (± standard error)\n\n",
        deals * 4, static_cast<unsigned long long>(seed));
    std::printf("| set | vs set below | vs calling station | vs random |\n|---|---|---|---|\n");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::string below = "—";
        if (i > 0) {
            Result r = match(levels[i], levels[i - 1], deals, seed + i);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%+.1f ± %.1f", r.bbPer100, r.stdError);
            below = buf;
        }
        Result st = match(levels[i], station, deals, seed + 100 + i);
        Result rn = match(levels[i], randomPlayer, deals, seed + 200 + i);
        std::printf("| %s | %s | %+.1f ± %.1f | %+.1f ± %.1f |\n", levels[i].name.c_str(), below.c_str(),
                    st.bbPer100, st.stdError, rn.bbPer100, rn.stdError);
        std::fflush(stdout);
    }
    return 0;
}
