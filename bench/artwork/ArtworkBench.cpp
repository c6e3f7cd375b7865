// Cost of drawing each button artwork into a toolbar button's bitmap (88 x 44 points at 2x), as a
// button layer does on every redisplay: nothing but the palette is cached between calls.
#include <benchmark/benchmark.h>

#include "artwork/ArtworkCatalog.h"
#include "platform/graphics/GraphicsContext.h"

namespace {

void drawArtwork(benchmark::State& state, const ArtworkEntry* entry) {
    StyleKitMenu::setImageProvider([](std::string_view) { return platform::Image(); });
    auto ctx = platform::GraphicsContext::createBitmap(176, 88, 2);
    platform::pushCurrentContext(ctx.get());
    for (auto _ : state) {
        entry->draw({0, 0, 88, 44}, StyleKitResizingBehavior::AspectFit);
    }
    platform::popCurrentContext();
    StyleKitMenu::setImageProvider(nullptr);
}

const bool registered = [] {
    for (const auto& e : artworkCatalog()) {
        benchmark::RegisterBenchmark(e.name.c_str(), drawArtwork, &e)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
