// A resize of the screen to its frame, headless: the application launched on the tablet held
// sideways at one pixel per point (as the desktop window shows it), the screen resized as the
// window's resize handler does (BoardController::screenDidChangeSize) and the window's picture of
// the table brought up to date at the new size (a RetainedCompositor, as SdlWindow::present does),
// against a launch at the same size up to its first frame. Times are the process's CPU, every
// thread's (the pool that resamples pictures in bands works beside the main thread).
//   BM_ResizeToFrame/<W>: from the tablet's 1024 x 768 to W x (W * 3 / 4) points and its frame;
//     the way back between iterations is not timed.
//   BM_LaunchToFrame/<W> (the reference): the launch at W x (W * 3 / 4) to its first frame.
// The sizes: 1440 (the largest tablet table a 1920 x 1080 screen shows), 2048, and 2880 (a 3840 x
// 2160 screen's). Goal: a resize at most 300 ms at every size on a quiet machine; ratio
// (BM_ResizeToFrame's counter) sets it against the launch at its size: resize / launch.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/board/BenchApp.h"
#include "board/BoardController.h"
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
#include "platform/graphics/Image.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/Layer.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/View.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Game.h"
#include "table/VUZAudioController.h"

namespace {

namespace fs = std::filesystem;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

const platform::Color kBlack{0, 0, 0, 1};

// The application launched on the tablet held sideways, its screen `size` points at one pixel a
// point, on a fresh data folder with an empty backend and the default game, and the window's
// picture of it. The pictures' scaled copies are kept in a folder of the benchmark's, as the host
// keeps them.
struct Board : bench::BenchApp {
    platform::RetainedCompositor screen;
    double launchSeconds = 0;  // main thread, to the first frame

    explicit Board(platform::Size size) : BenchApp("resize", tabletOnItsSide(size)) {
        if (!error.empty())
            return;
        platform::Image::setScaledCopyFolder((dir / "pictures").string());
        const double start = processCpuSeconds();
        if (!launch())
            return;
        frame();
        launchSeconds = processCpuSeconds() - start;
        platform::Launch::firstFrameShown();   // what the launch put off runs, as in a host
        platform::RunLoop::main().advance(3);  // the deal's animations end
        frame();
    }
    ~Board() { platform::Image::setScaledCopyFolder(""); }
    static platform::DeviceProfile tabletOnItsSide(platform::Size size) {
        auto device = platform::DeviceProfile::tablet();
        device.orientation = platform::Orientation::LandscapeLeft;
        device.scale = 1;
        device.setBoundsSize(size.width, size.height);
        return device;
    }

    platform::View& window() { return *delegate->window(); }

    // The window's frame: its picture brought up to date at the screen's size, one pixel a point.
    void frame() {
        screen.update(*window().layer(), window().bounds().size, 1, platform::RunLoop::main().now(), kBlack);
    }

    // The screen takes the size, as the window's resize handler has it, and its frame is drawn.
    bool resize(platform::Size size) {
        if (!delegate->controller()->screenDidChangeSize(size))
            return false;
        frame();
        return true;
    }
};

platform::Size sizeFor(int64_t width) {
    return {static_cast<double>(width), static_cast<double>(width * 3 / 4)};
}

// The launch's main-thread seconds at each size, measured by BM_LaunchToFrame, for the ratio.
std::map<int64_t, double>& launchSeconds() {
    static std::map<int64_t, double> seconds;
    return seconds;
}

void BM_LaunchToFrame(benchmark::State& state) {
    // The program's first launch pays what every later one finds made (fonts, the pictures' first
    // decode): made once here, not timed.
    static const bool warmed = [] {
        Board warm(sizeFor(1024));
        return warm.error.empty();
    }();
    (void)warmed;
    double total = 0, n = 0;
    for (auto _ : state) {
        Board board(sizeFor(state.range(0)));
        if (!board.error.empty()) {
            state.SkipWithError(board.error.c_str());
            return;
        }
        state.SetIterationTime(board.launchSeconds);
        total += board.launchSeconds;
        ++n;
    }
    launchSeconds()[state.range(0)] = total / n;
}

void BM_ResizeToFrame(benchmark::State& state) {
    const platform::Size base{1024, 768}, size = sizeFor(state.range(0));
    Board board(base);
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    double total = 0, n = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        if (!board.resize(size)) {
            state.SkipWithError("the table refused the size");
            return;
        }
        const double seconds = processCpuSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
        ++n;
        // Settled, and back to the tablet's own size (not timed).
        platform::RunLoop::main().advance(1);
        board.resize(base);
        platform::RunLoop::main().advance(1);
    }
    const auto launch = launchSeconds().find(state.range(0));
    if (launch != launchSeconds().end() && launch->second > 0)
        state.counters["ratio"] = total / n / launch->second;
}

// The launches first, so the resizes can be set against them.
BENCHMARK(BM_LaunchToFrame)
    ->Arg(1440)
    ->Arg(2048)
    ->Arg(2880)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeToFrame)
    ->Arg(1440)
    ->Arg(2048)
    ->Arg(2880)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
