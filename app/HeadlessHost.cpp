#include "app/HeadlessHost.h"

#include <cstdio>

#include "board/BoardController.h"
#include "board/VLSAppDelegate.h"
#include "engine/host/EngineOverlay.h"
#include "engine/scene/Director.h"
#include "engine/scene/GEDirectorCaller.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

namespace {

// Every layer of the tree under `layer`, itself included (a piece left behind shows as one more).
int countLayers(const platform::Layer& layer) {
    int count = 1;
    for (const auto& sub : layer.sublayers())
        count += countLayers(*sub);
    return count;
}

// What an engine frame drawn costs the script budget on top of the step that drew it, in events:
// an open menu drawn every frame took about 28 ms of processor time a frame in the test build.
// Headless, only snapshots draw (each listed at a thousand), so this guards against frames drawn
// where nobody looks.
constexpr long kDrawnFrameCost = 50;

long engineFramesDrawnCost() {
    const engine::Director* director = engine::Director::getInstanceIfAny();
    return director ? static_cast<long>(director->getDrawnFrames()) * kDrawnFrameCost : 0;
}

}  // namespace

bool HeadlessHost::play() {
    platform::RunLoop::main().useVirtualClock();
    // Nobody sees the engine's frames between snapshots: drawing each (an open menu animates all
    // the time) cost more than a second of processor time per second of a script's wait.
    engine::Director::setDrawsOnDemand(true);
    // Nor does the engine's display link tick while its loop is stopped (no menu up): sixty idle
    // passes a second made a day's wait at the table cost about 40 s of processor time.
    engine::GEDirectorCaller::sharedDirectorCaller()->setSleepsWhenIdle(true);
    launch(false, nullptr);
    showFirstFrame();
    openRequestedPicker();
    feeder_ = std::make_unique<platform::TouchFeeder>(delegate_->window());
    budget_ = std::make_unique<platform::TouchScriptBudget>(engineFramesDrawnCost);
    if (!scriptText_.empty())
        playScript(scriptText_, options_.script);
    if (!options_.playWin.empty() && status_ == 0) {
        // With a second script the clock stops at the win, so the script meets the win screens
        // as they start to fade in.
        if (!playStoredWin(!thenText_.empty()))
            status_ = 1;
        else if (!thenText_.empty())
            playScript(thenText_, options_.thenScript);
    }
    // --seconds is a wait at the end of the scripts, charged to their budget; the second a run
    // takes when it is not given is not.
    if (!options_.seconds) {
        platform::RunLoop::main().advance(1);
    } else if (auto over = budget_->wait(static_cast<double>(*options_.seconds),
                                         "--seconds " + std::to_string(*options_.seconds))) {
        std::fprintf(stderr, "velmora: %s\n", over->c_str());
        status_ = 2;
    }
    if (!options_.pickImage.empty()) {
        // A picture that could not be read or stored is reported in an alert and changes nothing.
        const bool stored = !controller_->alertIsUp() &&
                            (options_.pickFor == "wallpaper" ? controller_->getWallpaperChoice() == 10
                                                             : controller_->getCardBack() == 1);
        if (!stored) {
            std::fprintf(stderr, "velmora: the picture %s was not stored\n", options_.pickImage.c_str());
            status_ = 1;
        }
    }
    return true;
}

void HeadlessHost::playScript(const std::string& text, const std::string& path) {
    auto& window = delegate_->window();
    auto snapshot = [&](const std::string& label) { return scriptSnapshot(label, *window); };
    auto turn = [&](platform::Orientation orientation) {
        turnFromScript(*controller_, orientation);
        return true;
    };
    if (auto error =
            platform::runTouchScript(*feeder_, text, snapshot, feedAccelerometer, turn, budget_.get())) {
        std::fprintf(stderr, "velmora: %s:%d: %s\n", path.c_str(), error->line, error->message.c_str());
        status_ = 2;
    }
}

void HeadlessHost::printStateDetails() {
    printOptionsInForce();
    std::printf("layers: %d\n", countLayers(*delegate_->window()->layer()));
}

// The message of the day, while its alert is still up (a first start shows it).
void HeadlessHost::printBeforeSnapshot() {
    if (controller_->alertIsUp() && !controller_->messageOfTheDay().empty())
        std::printf("message of the day: %s\n", controller_->messageOfTheDay().c_str());
}

// The launch's first frame: the table as launched, composited as a snapshot would be (nothing is
// written). What the launch put off (Launch::afterFirstFrame) follows it on the run loop's next
// turns, as it follows the window's first present.
void HeadlessHost::showFirstFrame() {
    auto& window = *delegate_->window();
    const platform::Image image = platform::Compositor::renderImage(*window.layer(), window.bounds().size,
                                                                    platform::DeviceProfile::current().scale,
                                                                    platform::RunLoop::main().now());
    if (image.isNull())
        platform::logLine("host", "the first frame is empty: the window has no size");
    platform::Launch::firstFrameShown();
}

// Draws the window's layer tree at the device's scale and writes it as PNG; false with a log line
// on failure.
bool HeadlessHost::writeSnapshot(const std::string& path) {
    auto& window = *delegate_->window();
    // The engine's frame as it stands, for the picture to read back.
    if (engine::EngineOverlay* overlay = engine::EngineOverlay::shared(); overlay && overlay->isShown())
        if (engine::Director* director = engine::Director::getInstanceIfAny())
            director->drawFrameNow();
    const double scale = platform::DeviceProfile::current().scale;
    platform::Image image = platform::Compositor::renderImage(*window.layer(), window.bounds().size, scale,
                                                              platform::RunLoop::main().now());
    if (image.isNull()) {
        platform::logLine("host", "nothing to write to %s: empty snapshot size", path.c_str());
        return false;
    }
    return image.writePNG(path, platform::Image::PngEncoding::Fast);
}
