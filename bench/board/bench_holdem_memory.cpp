// Memory of the hold'em table over many hands, in one process: Texas Hold'em (game 71) on the
// phone at the table's eight seats, every hand played to its end as a player who checks and calls
// plays it (the next hand dealt as the last one ends; out of money, Lady Luck's offer taken), on
// the board's virtual clock. A measure of memory, not of time: one iteration, and the figures are
// counters.
//   BM_HoldEmMemory/<hands>: the heap in use (malloc's arena and its mapped blocks) and the
//     resident memory at hand 50 and at the last hand, and their growth a hand between the two;
//     with what a hand could leave behind at the last deal: the layers in the window's tree, the
//     speech bubbles on the table and the table's turn list. A line every 50 hands goes to stdout.
// Goal: no growth a hand beyond noise (a few hundred bytes); before the fix, about 136 KB a hand.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/board/BenchApp.h"
#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/BoardControllerPoker.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "poker/TableLayers.h"
#include "poker/TexasHoldEm.h"
#include "table/Bit.h"

namespace {

double heapBytes() {
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// VmRSS of this process, in bytes (0 where /proc does not say).
double residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024;
    return 0;
}

int layersUnder(const platform::Layer& layer) {
    int count = 1;
    for (const auto& sub : layer.sublayers())
        count += layersUnder(*sub);
    return count;
}

struct Sample {
    double heap = 0, resident = 0;
    int layers = 0, bubbles = 0;
    size_t turns = 0;
};

struct HoldEmHands : bench::BenchApp {
    HoldEmHands() : BenchApp("holdem-memory", platform::DeviceProfile::phone()) {
        if (!launch())
            return;
        platform::Launch::firstFrameShown();
        platform::RunLoop::main().advance(3);
        board().startGameNumber(kTexasHoldEmGame);
        platform::RunLoop::main().advance(3);
        holdem = std::dynamic_pointer_cast<TexasHoldEm>(board().game());
        if (!holdem)
            error = "the hold'em table did not start";
    }
    BoardController& board() { return *delegate->controller(); }
    void tap(int tag) {
        auto bit = std::make_shared<MenuBit>();
        bit->setTag(tag);
        board().menuController()->respondToMenuBit(bit);
    }
    // Out of money: the alert's first offer (Lady Luck's help) taken; it stands first on the alert
    // (Cancel, where there is one, stands last).
    void answerAlert() {
        if (board().poker().shownAlert && board().alert())
            board().alert()->dismissWithClickedButtonIndex(0, false);
    }
    Sample sample() {
        Sample s;
        s.heap = heapBytes();
        s.resident = residentBytes();
        s.layers = layersUnder(*delegate->window()->layer());
        if (auto table = board().getTableLayer())
            for (const auto& layer : table->sublayers())
                s.bubbles += dynamic_cast<SpeechBubble*>(layer.get()) != nullptr;
        s.turns = holdem->turns().size();
        return s;
    }
    // Plays until `hands` hands are dealt; samples at each deal (before it) every `every` hands.
    bool play(int hands, int every, Sample& at50, Sample& last) {
        auto& loop = platform::RunLoop::main();
        int dealt = 0;
        for (long step = 0; dealt < hands && step < 400L * hands; ++step) {
            answerAlert();
            if (board().game() != holdem) {
                error = "the table was left";
                return false;
            }
            if (holdem->waitingOnHuman()) {
                for (int code : {TexasHoldEm::kCheck, TexasHoldEm::kCall, TexasHoldEm::kAllIn,
                                 TexasHoldEm::kRaiseAllIn, TexasHoldEm::kFold})
                    if (holdem->actionIsVisible(code)) {
                        tap(code);
                        break;
                    }
            } else if (dealt == 0 || holdem->turnNo() == TexasHoldEm::kHandOver) {
                // Two seconds after the hand's end: what the hand showed for a while has gone.
                loop.advance(2);
                if (dealt > 0 && dealt % every == 0) {
                    last = sample();
                    if (dealt == 50)
                        at50 = last;
                    std::printf(
                        "hand %4d: heap %.2f MB, resident %.2f MB, layers %d, bubbles %d, turns %zu\n", dealt,
                        last.heap / 1e6, last.resident / 1e6, last.layers, last.bubbles, last.turns);
                    std::fflush(stdout);
                }
                tap(TexasHoldEm::kNextHand);
                ++dealt;
            }
            loop.advance(0.5);
        }
        if (dealt < hands)
            error = "the hands did not go on";
        return dealt == hands;
    }
    std::shared_ptr<TexasHoldEm> holdem;
};

void BM_HoldEmMemory(benchmark::State& state) {
    const int hands = static_cast<int>(state.range(0));
    for (auto _ : state) {
        HoldEmHands table;
        Sample at50, last;
        if (!table.error.empty() || !table.play(hands + 1, 50, at50, last)) {
            state.SkipWithError(table.error.c_str());
            return;
        }
        const double span = std::max(1, hands - 50);
        state.counters["heap_mb_50"] = at50.heap / 1e6;
        state.counters["heap_mb_last"] = last.heap / 1e6;
        state.counters["heap_bytes_a_hand"] = (last.heap - at50.heap) / span;
        state.counters["rss_mb_50"] = at50.resident / 1e6;
        state.counters["rss_mb_last"] = last.resident / 1e6;
        state.counters["rss_bytes_a_hand"] = (last.resident - at50.resident) / span;
        state.counters["layers_50"] = at50.layers;
        state.counters["layers_last"] = last.layers;
        state.counters["bubbles_last"] = last.bubbles;
        state.counters["turns_last"] = static_cast<double>(last.turns);
    }
}
BENCHMARK(BM_HoldEmMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
