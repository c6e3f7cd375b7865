// Costs of the drawing operations the artwork leans on: a shadowed group, a gradient
// through a clip, a label, and pictures scaled into card-sized rects.
#include <benchmark/benchmark.h>

#include "platform/graphics/GraphicsContext.h"

namespace platform {
namespace {

// A 192 x 88 point button at scale 2, drawn the way the artwork draws one.
void drawButton(GraphicsContext& ctx, const Font& font) {
    const Rect frame{4, 4, 184, 70};
    const Path body = Path::roundedRect(frame, 12);
    // The shadow is set inside its own save and restore, so it doesn't carry over to the gradient
    // and label drawn next. Setting it before the layer begins applies it to the finished group
    // rather than to each fill inside.
    ctx.save();
    ctx.setShadow({0, 4}, 6, Color::black().withAlpha(0.6));
    ctx.beginTransparencyLayer();
    ctx.setFillColor(Color::rgba(0.1, 0.3, 0.6));
    ctx.fillPath(body);
    ctx.endTransparencyLayer();
    ctx.restore();
    ctx.save();
    ctx.clipToPath(body);
    // The gradient's ends match the frame's top at 4 and bottom at 4 + 70 = 74, so the full colour
    // range spans the button.
    ctx.drawLinearGradient(Gradient({Color::rgba(0.4, 0.7, 1), Color::rgba(0.05, 0.15, 0.4)}, {}), {0, 4},
                           {0, 74}, kGradientExtendBoth);
    ctx.restore();
    const TextAttributes attrs(font, Color::white(), TextAlignment::Center);
    // The measured height centres the label vertically: a height of 30 would put its top at 4 +
    // (70 - 30) / 2 = 24.
    const double h = measureTextHeight("PLAY", attrs, frame.width());
    ctx.save();
    ctx.clipToRect(frame);
    ctx.drawText("PLAY", {frame.x(), frame.y() + (frame.height() - h) / 2, frame.width(), h}, attrs);
    ctx.restore();
}

void BM_ButtonArtwork(benchmark::State& state) {
    // 384 x 176 pixels at scale 2 give 192 x 88 points, the area cleared on each pass.
    auto ctx = GraphicsContext::createBitmap(384, 176, 2);
    const Font font = *Font::withName("Futura-CondensedExtraBold", 26);
    for (auto _ : state) {
        // Without clearing, the translucent shadow would build up from pass to pass. The clear is
        // part of the measured time.
        ctx->clearRect({0, 0, 192, 88});
        drawButton(*ctx, font);
    }
}
BENCHMARK(BM_ButtonArtwork)->Unit(benchmark::kMicrosecond);

void BM_ShadowedFill(benchmark::State& state) {
    auto ctx = GraphicsContext::createBitmap(400, 400, 2);
    // The argument is the blur. The shadow stays set for every fill in the loop, and at 0 it keeps
    // its offset and colour.
    ctx->setShadow({0, 3}, static_cast<double>(state.range(0)), Color::black().withAlpha(0.5));
    ctx->setFillColor(Color::rgba(0.2, 0.5, 0.2));
    const Path shape = Path::roundedRect({20, 20, 120, 80}, 10);
    for (auto _ : state) {
        ctx->fillPath(shape);
    }
}
BENCHMARK(BM_ShadowedFill)->Arg(0)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_CardImages(benchmark::State& state) {
    // 60 card faces of 200 x 290 pixels drawn at 50 x 72.5 points on a 1024 x 768 table.
    auto face = GraphicsContext::createBitmap(200, 290);
    face->setFillColor(Color::white());
    face->fillPath(Path::roundedRect({0, 0, 200, 290}, 12));
    // The picture is made once, outside the loop, so the timing covers drawing it and not building
    // it.
    const Image image = face->makeImage();
    auto table = GraphicsContext::createBitmap(1024, 768, 1);
    table->setInterpolationQuality(state.range(0) != 0 ? InterpolationQuality::High
                                                       : InterpolationQuality::Low);
    for (auto _ : state) {
        table->clearRect({0, 0, 1024, 768});
        for (int i = 0; i < 60; ++i) {
            // Twelve columns by five rows: card 59 lands in column 11, row 4, at (900, 580), and
            // ends at (950, 652.5), inside the table. The steps of 80 and 140 exceed the card's
            // size, so no cards overlap.
            table->drawImage(image, {20.0 + (i % 12) * 80, 20.0 + (i / 12) * 140, 50, 72.5});
        }
    }
}
BENCHMARK(BM_CardImages)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MeasureLabel(benchmark::State& state) {
    // The font lookup happens before the loop and isn't timed.
    const TextAttributes attrs(*Font::withName("Arial-BoldMT", 14), Color::black(), TextAlignment::Center);
    for (auto _ : state) {
        benchmark::DoNotOptimize(measureTextHeight("Winnable deals: play again", attrs, 120));
    }
}
BENCHMARK(BM_MeasureLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
