// A drag frame: the application launched on the device (a fresh data folder, the built bundle, the
// empty backend, the default game), a face-up card held by a touch and moved in a circle, one step
// per frame, and the window's retained picture of the table brought up to date at the device's
// scale after each step, as the desktop window does. The touch's step is not timed.
//   BM_DragFrame/<device>: the retained picture's update (damage found, damaged area redrawn).
//   BM_FullFrame/<device> (the reference): the same frames composited whole into a fresh picture.
//   BM_DragFrameUnkept/2: BM_DragFrame with no copies kept of the pictures shown enlarged.
//   BM_WindowPictureFrame/<device>: the whole picture as the software window asks for it
//   (Compositor::renderImage over a background, made from the last one); differing_px: its
//   pixels that differ from the fresh composite's, over all frames (0: the same picture).
// Counters: walks (of the layer tree per frame), damaged_kpx (thousands of pixels redrawn per
// frame), layers (in the tree), kept_mb (the copies kept of pictures shown enlarged, at the end).
// CPU times are the process's, every thread's: the pool that resamples pictures in bands works
// beside the main thread.
// The devices are the phone (375 x 667 @2) and the tablet (768 x 1024 @2), held upright, and the
// tablet on its side in a 2880 x 2160 window at one pixel a point (as the desktop window shows it
// on a 3840 x 2160 screen), where every card and the wallpaper are pictures shown enlarged.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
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
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/DamageTracker.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/Transaction.h"
#include "platform/services/Analytics.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ObjectStore.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "table/BitHolder.h"
#include "table/Card.h"
#include "table/CardGame.h"
#include "table/Game.h"
#include "table/VUZAudioController.h"

namespace {

namespace fs = std::filesystem;
using platform::Point;

constexpr double kFrame = 1.0 / 60;

// The application on one device, launched once per benchmark; the data folder goes with it.
struct Board : bench::BenchApp {
    std::unique_ptr<platform::TouchFeeder> touches;
    int touch = -1;
    Point held;
    int step = 0;

    explicit Board(int64_t kind) : BenchApp("drag", deviceFor(kind)) {
        if (!launch())
            return;
        platform::Launch::firstFrameShown();   // what the launch put off runs, as in a host
        platform::RunLoop::main().advance(3);  // the deal's animations end
        auto card = topFaceUpCard();
        if (!card) {
            error = "no face-up card to drag";
            return;
        }
        touches = std::make_unique<platform::TouchFeeder>(delegate->window());
        touches->setStepInterval(kFrame);
        touch = touches->begin(held);
        for (int i = 0; i < 6; ++i)
            next();  // the card lifts and follows
    }
    ~Board() {
        if (touches && touch >= 0)
            touches->end(touch);
        touches.reset();
    }

    // 0: the phone, 1: the tablet, 2: the tablet on its side at 2880 x 2160, one pixel a point.
    static platform::DeviceProfile deviceFor(int64_t kind) {
        if (kind == 0)
            return platform::DeviceProfile::phone();
        auto device = platform::DeviceProfile::tablet();
        if (kind == 2) {
            device.orientation = platform::Orientation::LandscapeLeft;
            device.scale = 1;
            device.setBoundsSize(2880, 2160);
        }
        return device;
    }
    static const char* label(int64_t kind) {
        return kind == 0 ? "phone" : kind == 1 ? "tablet" : "tablet 2880";
    }

    platform::View& window() { return *delegate->window(); }
    platform::Layer& root() { return *window().layer(); }
    platform::Size size() { return window().bounds().size; }
    double scale() const { return platform::DeviceProfile::current().scale; }

    // A face-up card that is topmost where its centre lies (the top of a pile), in window points.
    std::shared_ptr<Card> topFaceUpCard() {
        std::shared_ptr<Card> found;
        std::function<void(const std::shared_ptr<platform::Layer>&)> visit = [&](const auto& layer) {
            for (const auto& sub : layer->sublayers()) {
                if (found)
                    return;
                if (auto card = std::dynamic_pointer_cast<Card>(sub); card && card->faceUp()) {
                    const platform::Rect b = card->bounds();
                    const Point centre = card->convertPointToLayer({b.midX(), b.midY()}, nullptr);
                    auto hit = root().hitTest(centre);
                    if (hit && (hit == card || hit->isDescendantOf(card.get()))) {
                        found = card;
                        held = centre;
                        return;
                    }
                }
                visit(sub);
            }
        };
        visit(window().layer());
        return found;
    }

    // The touch one step further round a circle of 40 points about where it took the card.
    void next() {
        ++step;
        const double turn = step * 0.15;
        touches->move(touch, {held.x + 40 * std::sin(turn), held.y - 40 + 40 * std::cos(turn)});
    }
};

int layerCount(const platform::Layer& layer) {
    int n = 1;
    for (const auto& sub : layer.sublayers())
        n += layerCount(*sub);
    return n;
}

// The whole tree composited into a new bitmap over black.
platform::Image freshPicture(Board& board) {
    const platform::Size size = board.size();
    auto bitmap = platform::GraphicsContext::createBitmap(
        static_cast<int>(std::ceil(size.width * board.scale())),
        static_cast<int>(std::ceil(size.height * board.scale())), board.scale());
    bitmap->setFillColor(platform::Color{0, 0, 0, 1});
    bitmap->fillRect({0, 0, size.width, size.height});
    platform::Compositor::render(board.root(), *bitmap, platform::RunLoop::main().now());
    return bitmap->takeImage();
}

double differingPixels(const platform::Image& a, const platform::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return static_cast<double>(
            std::max(a.pixelWidth() * a.pixelHeight(), b.pixelWidth() * b.pixelHeight()));
    double n = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        const uint32_t* p = a.data() + static_cast<size_t>(y) * a.stride() / 4;
        const uint32_t* q = b.data() + static_cast<size_t>(y) * b.stride() / 4;
        for (int x = 0; x < a.pixelWidth(); ++x)
            n += p[x] != q[x];
    }
    return n;
}

void BM_DragFrame(benchmark::State& state) {
    Board board(state.range(0));
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    platform::RetainedCompositor screen;
    const auto now = [] { return platform::RunLoop::main().now(); };
    const platform::Color black{0, 0, 0, 1};
    screen.update(board.root(), board.size(), board.scale(), now(), black);
    double pixels = 0, frames = 0;
    const uint64_t walked = platform::LayerWalk::count();
    for (auto _ : state) {
        state.PauseTiming();
        board.next();
        state.ResumeTiming();
        auto damage = screen.update(board.root(), board.size(), board.scale(), now(), black);
        for (const auto& r : damage)
            pixels += static_cast<double>(r.width) * r.height;
        ++frames;
    }
    state.counters["walks"] = static_cast<double>(platform::LayerWalk::count() - walked) / frames;
    state.counters["damaged_kpx"] = pixels / frames / 1000;
    state.counters["layers"] = layerCount(board.root());
    state.counters["kept_mb"] = static_cast<double>(platform::Layer::keptCopiesBytes()) / (1 << 20);
    state.SetLabel(Board::label(state.range(0)));
}
BENCHMARK(BM_DragFrame)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The reference for the pictures shown enlarged: the same frames with no copies of them kept, each
// resampled for what each frame redraws of it.
void BM_DragFrameUnkept(benchmark::State& state) {
    platform::Layer::setKeptCopiesBound(0);
    BM_DragFrame(state);
    platform::Layer::setKeptCopiesBound(64u << 20);
}
BENCHMARK(BM_DragFrameUnkept)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state) {
    Board board(state.range(0));
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    double frames = 0;
    const uint64_t walked = platform::LayerWalk::count();
    for (auto _ : state) {
        state.PauseTiming();
        board.next();
        state.ResumeTiming();
        ++frames;
        auto picture = freshPicture(board);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["walks"] = static_cast<double>(platform::LayerWalk::count() - walked) / frames;
    state.counters["layers"] = layerCount(board.root());
    state.SetLabel(Board::label(state.range(0)));
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// What the software window asks for each frame: the whole picture at the device's scale over black
// (Compositor::renderImage), let go before the next.
void BM_WindowPictureFrame(benchmark::State& state) {
    Board board(state.range(0));
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    platform::Compositor::forget();
    double differing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board.next();
        state.ResumeTiming();
        auto picture =
            platform::Compositor::renderImage(board.root(), board.size(), board.scale(),
                                              platform::RunLoop::main().now(), platform::Color{0, 0, 0, 1});
        benchmark::DoNotOptimize(picture);
        state.PauseTiming();
        differing += differingPixels(picture, freshPicture(board));
        state.ResumeTiming();
    }
    platform::Compositor::forget();
    state.counters["differing_px"] = differing;
    state.SetLabel(Board::label(state.range(0)));
}
BENCHMARK(BM_WindowPictureFrame)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
