// batch_player: plays many seeded deals of the solitaire games headless and reports per game
// the wins and any fault. Exit status 1 when any game shows a fault, 2 for bad options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tools/batch_player/BatchPlayer.h"

namespace {
void usage() {
    std::fprintf(
        stderr,
        "usage: batch_player [--games N,N,...] [--first-seed S] [--deals N] [--max-moves N] [--verbose]\n"
        "  plays N deals (seeds S, S+1, ...) of each game (default: every solitaire game)\n");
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
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            usage();
            return 2;
        }
    }
    bool clean = true;
    for (const auto& report : runBatch(options)) {
        std::printf("%s\n", formatReport(report).c_str());
        clean = clean && report.clean();
    }
    return clean ? 0 : 1;
}
