// poker_sim: seeded heads-up fixed-limit matches between the Tth parameter sets, a player who
// always calls and a uniformly random player, on the AI's own table engine (see match.h). Prints
// milli-big-blinds won per hand by the first player with the 95% interval.
//   poker_sim [--hands N] [--seed S] [--sets DIR] [--threads T]   the strength table of the sets in DIR
//   poker_sim --matrix [--hands N] [--sets DIR]                   every set against every other
//   poker_sim --write-sets DIR                                    write the generated sets 2..8 into DIR
//   poker_sim --tune [--seed S] [--threads T]                     remake the knobs (tune.cpp)
// T is at most 3.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "match.h"
#include "param_gen.h"
#include "tune.h"

namespace {

using namespace mapoker;
using namespace pokersim;

// Returns the process exit status. The first failure ends the loop, and sets already renamed into
// place stay there.
int writeSets(const std::string& dir) {
    for (int e = 2; e <= 8; ++e) {
        const std::string path = dir + "/" + paramSetFileName(e);
        // The text goes to a temporary name first, so a write that is seen to fail leaves the set
        // file of that entry as it was.
        const std::string tmp = path + ".tmp";
        {
            // The stream lives in its own block so that it is flushed and closed before the rename
            // below.
            std::ofstream out(tmp);
            out << "# Tth parameter set, catalogue entry " << e << " (written by poker_sim --write-sets)\n";
            out << generateEntry(e).toText();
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
    std::printf("wrote sets 2..8 to %s\n", dir.c_str());
    return 0;
}

}  // namespace

// Options are all read before anything runs, so their order doesn't matter. If several modes are
// given, --write-sets wins over --tune, and --tune over --matrix. Wrong usage exits with 2.
int main(int argc, char** argv) {
    int hands = 100000;
    int threads = 1;
    std::uint64_t seed = 1;
    std::string setsDir = POKER_SIM_DEFAULT_SETS;
    std::string writeDir;
    bool matrix = false, tune = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Fetches the argument after the current option and moves i onto it, so the loop doesn't
        // take the value for an option. An option at the end of the line without its value ends
        // the program.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--hands") {
            // Eight hands are two deals of four, the fewest from which match() can estimate a
            // spread. Text that isn't a number reads as 0 and so also becomes 8.
            hands = std::max(8, std::atoi(value().c_str()));
        } else if (arg == "--seed") {
            seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (arg == "--sets") {
            setsDir = value();
        } else if (arg == "--threads") {
            threads = std::atoi(value().c_str());
            if (threads < 1 || threads > 3) {
                std::fprintf(stderr, "--threads takes 1 to 3\n");
                return 2;
            }
        } else if (arg == "--matrix") {
            matrix = true;
        } else if (arg == "--tune") {
            tune = true;
        } else if (arg == "--write-sets") {
            writeDir = value();
        } else {
            std::fprintf(stderr,
                         "usage: poker_sim [--hands N] [--seed S] [--sets DIR] [--threads T] [--matrix] | "
                         "--write-sets DIR | --tune [--seed S] [--threads T]\n");
            return 2;
        }
    }
    // Writing and tuning are handled before the catalogue is loaded, so --write-sets works on a
    // folder that has no set files yet.
    if (!writeDir.empty())
        return writeSets(writeDir);
    if (tune)
        return runTuning(seed, threads);

    auto& catalogue = ParamCatalogue::instance();
    // Seven is the count of entries 2..8. With fewer loaded there would be gaps in the table, so
    // the run stops here.
    if (catalogue.loadFolder(setsDir) != 7) {
        std::fprintf(stderr, "could not load the seven parameter sets from %s\n", setsDir.c_str());
        return 1;
    }
    std::vector<Contender> levels;
    // levels[i] holds entry i + 2, in ascending order, which the "set below" column relies on.
    for (int e = 2; e <= 8; ++e)
        levels.push_back(strategy("set " + std::to_string(e), catalogue.entry(e)));

    if (matrix) {
        std::printf("%d hands per match, seed %llu; mbb/hand won by the row set (95%% interval)\n\n", hands,
                    static_cast<unsigned long long>(seed));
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
                // Each ordered pair gets a seed of its own: with seed 1, row index 2 against
                // column index 5 uses 1 + 2000 + 5 = 2006. The mirrored cell uses other deals, so
                // the two are separate estimates and not exact negatives of each other.
                const Result r = match(levels[i], levels[j], hands, seed + 1000 * i + j, threads);
                std::printf(" %s |", formatResult(r).c_str());
            }
            std::printf("\n");
            // A row can take long to play; flushing shows it as soon as it is done, also when the
            // output goes to a file or pipe.
            std::fflush(stdout);
        }
        return 0;
    }
    std::printf("%d hands per match, seed %llu; mbb/hand won by the set (95%% interval)\n\n", hands,
                static_cast<unsigned long long>(seed));
    std::printf("| set | vs set below | vs always call | vs random |\n|---|---|---|---|\n");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        std::string below = "—";
        // The first set has no set below it and keeps the dash.
        if (i > 0)
            below = formatResult(match(levels[i], levels[i - 1], hands, seed + i, threads));
        // The offsets 100 and 200 keep the three matches of a row on different seeds: for i = 3
        // and seed 1 they are 4, 104 and 204. A rerun with the same seed repeats each of them.
        const Result st = match(levels[i], callingStation(), hands, seed + 100 + i, threads);
        const Result rn = match(levels[i], randomPlayer(), hands, seed + 200 + i, threads);
        std::printf("| %s | %s | %s | %s |\n", levels[i].name.c_str(), below.c_str(),
                    formatResult(st).c_str(), formatResult(rn).c_str());
        std::fflush(stdout);
    }
    return 0;
}
