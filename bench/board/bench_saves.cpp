// Saving and restoring a long game: Double Klondike (game 63, seed 5) on the tablet, grown by taps
// on its stock through the board (each tap a turn, as a player's), measured at 150 turns (an
// ordinary game), 20,000 and 80,000 (past what a launch reads: the writer leaves out the oldest
// turns, about 71,500 and on).
//   BM_SavedBytes/<turns>: the saved game's file as the board writes it: bytes_per_turn, against
//     before_bytes_per_turn, the same game as an earlier build archived it (one object a turn, its
//     board whole, a dictionary a turn for its card size). Goal: about 100 bytes a turn or less.
//   BM_SaveAfterPlay/<turns>: the main thread's part of the save a few seconds after play (the
//     statistics, the settings and the game's file handed to the save thread) with those seconds of
//     the board's clock: the CPU column; the writes finish outside the timing. BM_ClockAlone/<turns>
//     is the same seconds without the save, so the save costs the difference.
//   BM_SaveAfterPlaySlowDisk/<turns>: the same with every fsync of the save thread 50 ms long (the
//     atomic writer's seam), in wall time: the main thread does not wait for the disk, so it costs
//     what BM_SaveAfterPlay does.
//   BM_Restore/<turns>: the file read back as a launch reads it (header, archive, the game and every
//     turn's board); BM_RestoreBefore/<turns>, the earlier form of the same game, for reference
//     (refused past 4 MB: about 3,900 turns of this game).
// VELMORA_SAVES_KEEP=DIR keeps, for a launch measured from outside, DIR/after-<turns> (a data folder
// with the settings and the game's file) and DIR/before-<turns> (the game inside the settings, as an
// earlier build kept it, where it fits).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/board/BenchApp.h"
#include "board/SavedGameFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/SaveQueue.h"
#include "table/Card.h"
#include "table/Deck.h"
#include "table/Stack.h"

namespace {

namespace fs = std::filesystem;

// The game as an earlier build archived it: the root stands for the game (its class's name), each
// turn and player an object that refers back to it, as their own archiving did.
struct BeforePlayer : platform::Archivable {
    std::shared_ptr<const platform::Archivable> root;
    std::string name;
    std::string archiveClassName() const override { return "Player"; }
    void encode(platform::ArchiveWriter& w) const override {
        w.encodeObject("game", root);
        w.encodeString("name", name);
    }
    bool decode(platform::ArchiveReader&) override { return false; }
};
struct BeforeTurn : platform::Archivable {
    std::shared_ptr<const platform::Archivable> root, player;
    std::shared_ptr<Turn> turn;
    std::string archiveClassName() const override { return "Turn"; }
    void encode(platform::ArchiveWriter& w) const override {
        w.encodeObject("game", root);
        w.encodeObject("player", player);
        w.encodeInt32("status", turn->status());
        w.encodeString("move", turn->move());
        w.encodeString("boardState", turn->boardState());
        if (turn->date())
            w.encodeDate("date", platform::PlistDate{*turn->date()});
        w.encodeString("comment", turn->comment());
        w.encodeInt32("score", turn->score());
    }
    bool decode(platform::ArchiveReader&) override { return false; }
};
struct BeforeRoot : platform::Archivable {
    std::shared_ptr<CardGame> game;
    std::vector<std::shared_ptr<BeforePlayer>> players;
    std::vector<std::shared_ptr<BeforeTurn>> turns;
    std::string archiveClassName() const override { return game->className(); }
    void encode(platform::ArchiveWriter& w) const override {
        w.encodeObjectArray("players", players);
        w.encodeObjectArray("turns", turns);
        w.encodeInt32("realNumberOfMoves", game->realNumberOfMoves());
        w.encodeInt32("redeals", game->redeals());
        platform::PlistValue::Array sizes;
        const auto& kept = game->keptCardSizes();
        for (size_t t = 0; t < kept.size(); ++t) {
            if (!kept[t])
                continue;
            platform::PlistValue::Dictionary entry;
            entry["turn"] = platform::PlistValue(static_cast<long long>(t));
            entry["board"] = platform::PlistValue(static_cast<long long>(kept[t]->board));
            entry["quarters"] = platform::PlistValue(static_cast<long long>(kept[t]->choice.allowance * 4));
            entry["room"] = platform::PlistValue(kept[t]->choice.room);
            entry["width"] = platform::PlistValue(kept[t]->width);
            entry["height"] = platform::PlistValue(kept[t]->height);
            sizes.emplace_back(std::move(entry));
        }
        if (!sizes.empty())
            w.encodeValue("cardSizes", platform::PlistValue(std::move(sizes)));
    }
    bool decode(platform::ArchiveReader&) override { return false; }
};

std::vector<uint8_t> archivedAsBefore(const std::shared_ptr<CardGame>& game) {
    auto root = std::make_shared<BeforeRoot>();
    root->game = game;
    std::map<const Player*, std::shared_ptr<BeforePlayer>> players;
    for (const auto& p : game->players()) {
        auto before = std::make_shared<BeforePlayer>();
        before->root = root;
        before->name = p->name();
        players[p.get()] = before;
        root->players.push_back(before);
    }
    for (const auto& t : game->turns()) {
        auto before = std::make_shared<BeforeTurn>();
        before->root = root;
        before->turn = t;
        if (auto p = t->player())
            before->player = players[p.get()];
        root->turns.push_back(before);
    }
    auto bytes = platform::archiveObject(root);
    // The objects refer to the root: the cycle is let go.
    for (auto& p : root->players)
        p->root.reset();
    for (auto& t : root->turns)
        t->root.reset();
    return bytes;
}

// One application for the whole program, its game grown turn by turn as the benchmarks ask.
struct Grown : bench::BenchApp {
    Grown() : BenchApp("saves", platform::DeviceProfile::tablet()) {
        platform::ShuffleSource::shared().seed(5);
        if (!launch())
            return;
        platform::Launch::firstFrameShown();
        platform::RunLoop::main().advance(3);
        board().startGameNumber(63);
        platform::RunLoop::main().advance(3);
        if (!game() || game()->className() != "DoubleKlondikeGame")
            error = "Double Klondike did not start";
    }
    BoardController& board() { return *delegate->controller(); }
    std::shared_ptr<CardGame> game() { return std::dynamic_pointer_cast<CardGame>(board().game()); }

    std::shared_ptr<BitHolder> stock() {
        for (int i = 0; i < BitHolder::getNumberBits(); ++i)
            if (auto h = BitHolder::getUndoBitFor(i); h && h->tag() == HolderTagStock)
                return h;
        return nullptr;
    }
    // Taps the stock until the game has `turns` turns (a tap on the empty stock turns the waste over).
    bool growTo(size_t turns) {
        auto& loop = platform::RunLoop::main();
        for (int stuck = 0; game()->turns().size() < turns && stuck < 10;) {
            auto holder = stock();
            if (!holder)
                return false;
            const size_t before = game()->turns().size();
            std::shared_ptr<Card> top;
            if (auto* deck = holder->asDeck(); deck && !deck->cards().empty())
                top = deck->cards().back();
            if (!top) {
                game()->actionForEmptyHolder(holder);
            } else if (auto piece = holder->canDragBit(top)) {
                holder->cancelDragBit(piece);
                game()->clickedBit(piece);
            }
            for (int i = 0; i < 20 && cardMoveAnimating(); ++i)
                loop.advance(0.25);
            loop.advance(0.05);
            stuck = game()->turns().size() > before ? 0 : stuck + 1;
        }
        // The save after play that the taps set going, done.
        loop.advance(BoardController::kSaveAfterPlaySeconds);
        platform::SaveQueue::shared().waitUntilDone();
        return game()->turns().size() >= turns;
    }
};

Grown& grown() {
    static Grown* app = new Grown;  // for the whole program; its folder goes with the process
    return *app;
}

bool ready(benchmark::State& state) {
    auto& app = grown();
    if (!app.error.empty()) {
        state.SkipWithError(app.error.c_str());
        return false;
    }
    if (!app.growTo(static_cast<size_t>(state.range(0)))) {
        state.SkipWithError("the game did not grow");
        return false;
    }
    return true;
}

void keep(const std::string& name, const std::string& gameFile, const std::vector<uint8_t>* inSettings) {
    const char* keepDir = std::getenv("VELMORA_SAVES_KEEP");
    if (!keepDir || !*keepDir)
        return;
    auto& app = grown();
    const fs::path to = fs::path(keepDir) / name;
    fs::create_directories(to);
    app.board().writeStats();
    std::error_code ignored;
    fs::copy_file(platform::Paths::shared().preferencesFile(), to / "Preferences.plist",
                  fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(platform::Paths::shared().dataDir() / "backend.sqlite", to / "backend.sqlite",
                  fs::copy_options::overwrite_existing, ignored);
    if (inSettings) {
        platform::Preferences prefs(to / "Preferences.plist");
        prefs.load();
        prefs.setData("currentGame", *inSettings);
        (void)prefs.synchronize();
    } else if (!gameFile.empty()) {
        (void)platform::writeFileAtomically(to / "currentGame.archive", gameFile);
    }
}

void BM_SavedBytes(benchmark::State& state) {
    if (!ready(state))
        return;
    auto& app = grown();
    std::string file;
    for (auto _ : state)
        file = savedgame::encode(63, app.game());
    const auto before = archivedAsBefore(app.game());
    const double turns = static_cast<double>(app.game()->turns().size());
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["bytes_per_turn"] = static_cast<double>(file.size()) / turns;
    state.counters["before_bytes"] = static_cast<double>(before.size());
    state.counters["before_bytes_per_turn"] = static_cast<double>(before.size()) / turns;
    keep("after-" + std::to_string(state.range(0)), file, nullptr);
    if (before.size() <= platform::kMaxArchiveBytes)
        keep("before-" + std::to_string(state.range(0)), {}, &before);
}

// Every fsync of an atomic write 50 ms long while it lives (a slow card or a busy disk).
struct SlowDisk {
    SlowDisk() {
        platform::FileWriteCalls calls;
        calls.fsync = [](int fd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return ::fsync(fd);
        };
        platform::setFileWriteCalls(std::move(calls));
    }
    ~SlowDisk() { platform::setFileWriteCalls({}); }
};

void BM_SaveAfterPlaySlowDisk(benchmark::State& state) {
    if (!ready(state))
        return;
    auto& app = grown();
    auto& loop = platform::RunLoop::main();
    SlowDisk slow;
    for (auto _ : state) {
        app.board().saveGameSoon();
        loop.advance(BoardController::kSaveAfterPlaySeconds);
        state.PauseTiming();
        platform::SaveQueue::shared().waitUntilDone();
        state.ResumeTiming();
    }
}

void BM_SaveAfterPlay(benchmark::State& state) {
    if (!ready(state))
        return;
    auto& app = grown();
    auto& loop = platform::RunLoop::main();
    for (auto _ : state) {
        app.board().saveGameSoon();
        loop.advance(BoardController::kSaveAfterPlaySeconds);
        state.PauseTiming();
        platform::SaveQueue::shared().waitUntilDone();
        state.ResumeTiming();
    }
}

// The reference for BM_SaveAfterPlay: the same seconds of the board's clock without a save.
void BM_ClockAlone(benchmark::State& state) {
    if (!ready(state))
        return;
    auto& loop = platform::RunLoop::main();
    for (auto _ : state)
        loop.advance(BoardController::kSaveAfterPlaySeconds);
}

void BM_Restore(benchmark::State& state) {
    if (!ready(state))
        return;
    const std::string file = savedgame::encode(63, grown().game());
    for (auto _ : state) {
        auto contents = savedgame::decode(file, nullptr);
        auto game = contents ? std::dynamic_pointer_cast<Game>(platform::unarchiveObject(contents->archive))
                             : nullptr;
        if (!game || game->turns().size() != grown().game()->turns().size()) {
            state.SkipWithError("not restored");
            return;
        }
        benchmark::DoNotOptimize(game);
    }
}

void BM_RestoreBefore(benchmark::State& state) {
    if (!ready(state))
        return;
    const auto before = archivedAsBefore(grown().game());
    for (auto _ : state) {
        std::string error;
        auto game = std::dynamic_pointer_cast<Game>(platform::unarchiveObject(before, &error));
        if (!game) {
            state.SkipWithError(("refused: " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(game);
    }
}

// The game grows between the two sizes, so each runs all its benchmarks before the next.
BENCHMARK(BM_SavedBytes)->Arg(150)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlay)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockAlone)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlaySlowDisk)->Arg(150)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBefore)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedBytes)->Arg(3500)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreBefore)->Arg(3500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedBytes)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlay)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockAlone)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlaySlowDisk)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedBytes)->Arg(80000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlay)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockAlone)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterPlaySlowDisk)->Arg(80000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
