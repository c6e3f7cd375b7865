// batch_player: plays many seeded deals of the solitaire games headless and reports per game
// the wins and any fault. With --pool it adds every replayed win to a winnable-deal pool (one
// text file per game, whose deals stay). Exit status 1 when any game shows a fault, 2 for bad options or
// output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "tools/batch_player/BatchPlayer.h"
#include "tools/batch_player/WinnablePool.h"

namespace {
void usage() {
    std::fprintf(
        stderr,
        "usage: batch_player [--games N,N,...] [--first-seed S] [--deals N] [--max-moves N] [--verbose]\n"
        "                    [--search N] [--solve N] [--deal-seconds N] [--wins N] [--seconds N]\n"
        "                    [--pool DIR]\n"
        "  plays N deals (seeds S, S+1, ...) of each game (default: every solitaire game)\n"
        "  --search N   tries up to N moves per deal, stepping back from dead ends\n"
        "  --solve N    a solver searches up to N boards per deal (a multiple of N for games\n"
        "               searched on a copy of their table), for at most --deal-seconds N seconds\n"
        "               (default 20), in place of the player's play\n"
        "  --wins N     stops a game after N wins; --seconds N after N seconds\n"
        "  --pool DIR   adds each game's replayed wins to DIR/winnableNN.txt (deals already there\n"
        "               stay)\n");
}

bool parseCount(const char* text, long long low, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!text[0] || *end || v < low)
        return false;
    out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    BatchOptions options;
    std::string poolDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        long long value = 0;
        if (arg == "--games" && hasValue) {
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ',')) {
                if (!parseCount(item.c_str(), 0, value)) {
                    usage();
                    return 2;
                }
                options.games.push_back(static_cast<int>(value));
            }
        } else if (arg == "--first-seed" && hasValue && parseCount(argv[i + 1], 0, value)) {
            options.firstSeed = static_cast<std::uint64_t>(value);
            ++i;
        } else if (arg == "--deals" && hasValue && parseCount(argv[i + 1], 1, value)) {
            options.deals = static_cast<int>(value);
            ++i;
        } else if (arg == "--max-moves" && hasValue && parseCount(argv[i + 1], 1, value)) {
            options.maxMoves = static_cast<int>(value);
            ++i;
        } else if (arg == "--search" && hasValue && parseCount(argv[i + 1], 0, value)) {
            options.searchBudget = static_cast<int>(value);
            ++i;
        } else if (arg == "--solve" && hasValue && parseCount(argv[i + 1], 0, value)) {
            options.solveExpansions = static_cast<int>(value);
            ++i;
        } else if (arg == "--deal-seconds" && hasValue && parseCount(argv[i + 1], 1, value)) {
            options.solveSeconds = static_cast<double>(value);
            ++i;
        } else if (arg == "--wins" && hasValue && parseCount(argv[i + 1], 0, value)) {
            options.wantWins = static_cast<int>(value);
            ++i;
        } else if (arg == "--seconds" && hasValue && parseCount(argv[i + 1], 0, value)) {
            options.secondsPerGame = static_cast<double>(value);
            ++i;
        } else if (arg == "--pool" && hasValue) {
            poolDir = argv[++i];
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            usage();
            return 2;
        }
    }
    std::map<int, std::vector<WonDeal>> pools;
    std::map<int, std::optional<std::string>> originals;  // each pool file as the run found it
    bool written = true;
    // The run's name and the saving step live as long as the run: the callbacks below use them.
    const std::string how = options.solveExpansions > 0 ? "solver " + std::to_string(options.solveExpansions)
                            : options.searchBudget > 0  ? "search " + std::to_string(options.searchBudget)
                                                        : "hint play";
    // The pool is merged again from the file as the run found it after every win, so a run
    // stopped half-way keeps its wins and the file names the run once.
    auto save = [&](int number, const std::string& className, int deals) {
        char name[32];
        std::snprintf(name, sizeof name, "/winnable%02d.txt", number);
        const std::filesystem::path file = poolDir + name;
        if (!originals.count(number)) {
            std::ifstream in(file, std::ios::binary);
            originals[number] =
                in ? std::optional<std::string>(std::string(std::istreambuf_iterator<char>(in), {}))
                   : std::nullopt;
        }
        if (const auto& original = originals[number]) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << *original;
        } else {
            // A file this run made is made again, so its header names the run once.
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
        const std::string run =
            std::to_string(deals) + " deals from seed " + std::to_string(options.firstSeed) + ", " + how;
        std::string error;
        if (!mergePool(file, className, run, pools[number], &error)) {
            std::fprintf(stderr, "[batch] %s left as it is: %s\n", file.c_str(), error.c_str());
            written = false;
        }
    };
    if (!poolDir.empty()) {
        options.onWin = [&](const WonDeal& deal) {
            pools[deal.number].push_back(deal);
            save(deal.number, deal.className, static_cast<int>(deal.seed - options.firstSeed + 1));
        };
        options.onGameDone = [&](const GameReport& report) {
            save(report.number, report.className, report.deals);
        };
    }
    bool clean = true;
    for (const auto& report : runBatch(options)) {
        std::printf("%s\n", formatReport(report).c_str());
        clean = clean && report.clean();
    }
    if (!written)
        return 2;
    return clean ? 0 : 1;
}
