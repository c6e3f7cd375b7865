// The touch-script parser in both dialects (headless, and the window's with its own steps), then
// the headless runner on a small view tree: any bytes must parse or be refused with a line number,
// a refused script has no steps, and every step's numbers keep to the language's limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

namespace {

void check(const platform::ParsedTouchScript& parsed) {
    if (parsed.error) {
        if (parsed.error->line < 1 || parsed.error->message.empty() || !parsed.steps.empty())
            std::abort();
        return;
    }
    for (const auto& step : parsed.steps) {
        for (double v : {step.a, step.b, step.c, step.d, step.seconds})
            if (!std::isfinite(v) || std::fabs(v) > 100000)
                std::abort();
        if (step.steps < 1 || step.steps > 10000 || step.finger < 0 || step.finger > 1000 || step.line < 1)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    platform::TouchScriptHost headless;
    headless.snapshots = headless.accelerometer = headless.orientation = true;
    platform::TouchScriptHost window = headless;
    window.windowSteps = true;
    check(platform::parseTouchScript(script, headless));
    check(platform::parseTouchScript(script, window));
    check(platform::parseTouchScript(script, {}));

    // Played headless on a virtual clock: the fingers' bookkeeping and the waits.
    platform::ScopedVirtualClock clock;
    auto root = platform::View::make({0, 0, 320, 480});
    root->addSubview(platform::View::make({10, 10, 100, 100}));
    platform::TouchFeeder feeder(root);
    (void)platform::runTouchScript(
        feeder, script, [](const std::string&) { return true; }, [](double, double, double) {},
        [](platform::Orientation) { return true; });
    feeder.cancelAll();
    return 0;
}
