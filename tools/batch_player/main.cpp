// batch_player: plays many seeded deals of the solitaire games headless and reports per game
// the wins and any fault. With --pool it adds every replayed win to a winnable-deal pool (one
// text file per game, whose deals stay). Its options are read by the same code as velmora --batch
// (autoplay/BatchOptions). Exit status 1 when any game shows a fault, 2 for bad options or output.
#include <cstdio>
#include <span>
#include <utility>

#include "autoplay/BatchOptions.h"
#include "autoplay/BatchPlayer.h"

int main(int argc, char** argv) {
    BatchOptions options;
    if (auto problem =
            parseBatchOptions(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0), options)) {
        std::fprintf(stderr, "batch_player: %s\nusage: batch_player [options]\n%s\n", problem->c_str(),
                     batchOptionsHelp());
        return 2;
    }
    return runBatchPlayer(std::move(options));
}
