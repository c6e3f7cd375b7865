// The batch player's run as both programs make it (batch_player, velmora --batch): the games
// played, each game's report printed, and with a pool folder every replayed win added to its pool
// file as it comes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "autoplay/BatchPlayer.h"
#include "autoplay/WinnablePool.h"

int runBatchPlayer(BatchOptions options) {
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
        const std::filesystem::path file = options.poolDir + name;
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
    if (!options.poolDir.empty()) {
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
