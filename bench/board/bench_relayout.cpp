// Laying a running game out again: the application launched on the phone on its side (a fresh data
// folder, the built bundle, the empty backend), a game started, and its table laid out again.
//   BM_TurnThereAndBack/<game>: the device turned upright and back, as the board does it (the bar
//   built again, the game laid out for each shape): two relayouts an iteration.
//   BM_RelayoutForPiles/<game>: the relayout a change of the piles asks for (the running game laid
//   out again at its size, its pieces gliding there).
//   BM_FreshSetUp/<game> (the reference): a game of the class set up and dealt on a table of the
//   same size beside it, in one transaction, which any relayout measures its places on.
//   BM_PileCheck/<game>: what every ended turn asks: the card size the calm rule keeps or takes
//   for the piles on the table.
// The games are the largest: Spider (104 cards in ten columns), Mrs. Mop (104 in thirteen), Yukon
// and Klondike; and Solitaire Minute Two, whose key cards' faces are drawn for their size.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/board/BenchApp.h"
#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/LayoutScale.h"
#include "board/MenuSceneBridge.h"
#include "board/SignedPreferences.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "table/BitHolder.h"
#include "table/CardGame.h"
#include "table/Game.h"
#include "table/VUZAudioController.h"
#include "table/VUZLayer.h"

namespace {

namespace fs = std::filesystem;

// The application on the phone on its side with the game started; the data folder goes with it.
struct Board : bench::BenchApp {
    explicit Board(int game) : BenchApp("relayout", phoneOnItsSide()) {
        if (!launch())
            return;
        platform::Launch::firstFrameShown();
        platform::RunLoop::main().advance(3);
        auto& board = *delegate->controller();
        const auto before = board.game();
        board.startGameNumber(game);
        if (board.game() == before)
            board.messageBoxResponse(kAbandonGameTag);
        platform::RunLoop::main().advance(3);
        if (!cardGame())
            error = "the game did not start";
    }
    static platform::DeviceProfile phoneOnItsSide() {
        auto phone = platform::DeviceProfile::phone();
        phone.orientation = platform::Orientation::LandscapeLeft;
        return phone;
    }
    BoardController& board() { return *delegate->controller(); }
    std::shared_ptr<CardGame> cardGame() { return std::dynamic_pointer_cast<CardGame>(board().game()); }
};

// Runs `body` once per iteration on a board of the game named by the benchmark's argument; between
// iterations, untimed, a second passes on the board's clock (what the relayout set going runs).
template <class Body>
void onBoard(benchmark::State& state, Body body) {
    const int game = static_cast<int>(state.range(0));
    state.SetLabel(getHumanGameName(game));
    Board board(game);
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    for (auto _ : state) {
        body(board);
        state.PauseTiming();
        platform::RunLoop::main().advance(1);
        state.ResumeTiming();
    }
}

void BM_TurnThereAndBack(benchmark::State& state) {
    onBoard(state, [&](Board& board) {
        if (board.board().turnDevice(platform::Orientation::Portrait) !=
                BoardController::DeviceTurn::Turned ||
            board.board().turnDevice(platform::Orientation::LandscapeLeft) !=
                BoardController::DeviceTurn::Turned)
            state.SkipWithError("the device does not turn");
    });
}

void BM_RelayoutForPiles(benchmark::State& state) {
    onBoard(state, [](Board& board) { benchmark::DoNotOptimize(board.cardGame()->layOutTableAgain(true)); });
}

void BM_FreshSetUp(benchmark::State& state) {
    onBoard(state, [](Board& board) {
        auto running = board.cardGame();
        const auto draws = platform::RandomSource::shared();
        const auto shuffles = platform::ShuffleSource::shared();
        const ScratchHolderRegistry scratch;
        const platform::TransactionScope quiet(true);
        auto game = GameRegistry::create(running->className());
        auto table = VUZLayer::make();
        table->setFrame(running->table()->frame());
        game->initNewGameWithTable(table);
        // Its pending steps (a pile's fitting) go with it, as a relayout's twin's do.
        for (const auto& holder : BitHolder::registeredHolders())
            if (holder)
                platform::RunLoop::main().cancelAllPerforms(holder.get());
        game->stopGame();
        platform::RandomSource::shared() = draws;
        platform::ShuffleSource::shared() = shuffles;
    });
}

void BM_PileCheck(benchmark::State& state) {
    onBoard(state, [](Board& board) {
        auto game = board.cardGame();
        benchmark::DoNotOptimize(game->cardSizeFor(game->sizedPileLengths(), game->cardSizeChoice(), true));
    });
}

// Spider 4 Suit, Mrs. Mop, Yukon, Klondike 3 Card, Solitaire Minute Two.
#define VELMORA_RELAYOUT_GAMES ->Arg(12)->Arg(23)->Arg(34)->Arg(0)->Arg(81)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_TurnThereAndBack) VELMORA_RELAYOUT_GAMES;
BENCHMARK(BM_RelayoutForPiles) VELMORA_RELAYOUT_GAMES;
BENCHMARK(BM_FreshSetUp) VELMORA_RELAYOUT_GAMES;
BENCHMARK(BM_PileCheck)->Arg(12)->Arg(23)->Arg(34)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
