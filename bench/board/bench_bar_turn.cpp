// The hold'em table on the tablet turned to its other side (the same size), as the board does it,
// and the pictures the turn marked drawn:
//   BM_HoldEmTurn: the turn and its drawing.
//   BM_HoldEmBarBuiltAgain (the reference): the bar taken off and built again at the same size and
//   drawn, which every turn did when it rebuilt the bar.
// Run one iteration under callgrind (--toggle-collect='*turnAndDraw*' or '*rebuildAndDraw*') for
// the instructions of one.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/board/BenchApp.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/LayerWalk.h"
#include "table/Game.h"

namespace {

// The application on the tablet on its side, at the hold'em table; the data folder goes with it.
struct HoldEmBoard : bench::BenchApp {
    HoldEmBoard() : BenchApp("bar-turn", tabletOnItsSide()) {
        if (!launch())
            return;
        platform::Launch::firstFrameShown();
        platform::RunLoop::main().advance(3);
        board().startGameNumber(kTexasHoldEmGame);
        platform::RunLoop::main().advance(3);
        if (!board().game() || board().game()->className() != getMenuGameName(kTexasHoldEmGame))
            error = "the hold'em table did not start";
        else
            draw();
    }
    static platform::DeviceProfile tabletOnItsSide() {
        auto tablet = platform::DeviceProfile::tablet();
        tablet.orientation = platform::Orientation::LandscapeLeft;
        return tablet;
    }
    BoardController& board() { return *delegate->controller(); }
    // What is marked is drawn (the frame's pictures, without compositing them).
    void draw() {
        if (auto table = board().getTableLayer())
            platform::LayerWalk::make(*table->rootLayer(), platform::RunLoop::main().now());
    }
};

[[gnu::noinline]] bool turnAndDraw(HoldEmBoard& board) {
    const auto other = platform::DeviceProfile::current().orientation == platform::Orientation::LandscapeLeft
                           ? platform::Orientation::LandscapeRight
                           : platform::Orientation::LandscapeLeft;
    const bool turned = board.board().turnDevice(other) == BoardController::DeviceTurn::Turned;
    board.draw();
    return turned;
}

[[gnu::noinline]] void rebuildAndDraw(HoldEmBoard& board) {
    board.board().removePokerMenuBar();
    board.board().addPokerMenuBar(true);
    board.draw();
}

template <class Body>
void onHoldEm(benchmark::State& state, Body body) {
    HoldEmBoard board;
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!body(board)) {
            state.SkipWithError("the device does not turn");
            return;
        }
        state.PauseTiming();
        platform::RunLoop::main().advance(1);
        state.ResumeTiming();
    }
}

void BM_HoldEmTurn(benchmark::State& state) {
    onHoldEm(state, [](HoldEmBoard& board) { return turnAndDraw(board); });
}

void BM_HoldEmBarBuiltAgain(benchmark::State& state) {
    onHoldEm(state, [](HoldEmBoard& board) {
        rebuildAndDraw(board);
        return true;
    });
}

BENCHMARK(BM_HoldEmTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoldEmBarBuiltAgain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
