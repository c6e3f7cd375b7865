// Draws a small button-like scene with every kind of operation and writes it beside the
// build for a look by eye (build/snapshots/graphics_scene.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "PixelProbe.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {
namespace {

TEST(GraphicsSnapshotTest, SceneDrawsAndWritesAPNG) {
    // The bitmap is 384 by 176 pixels at scale 2, so drawing below is in points on a 192 by 88
    // canvas, while the probes at the end read pixels.
    auto ctx = GraphicsContext::createBitmap(192 * 2, 88 * 2, 2);
    // Calls such as setFill, fill, addClip and stroke name no context, so they need this one to be
    // current until the pop.
    pushCurrentContext(ctx.get());
    const Rect frame{4, 4, 184, 70};
    const Path body = Path::roundedRect(frame, 12);

    ctx->save();
    // Set before the layer opens, so the shadow falls from the finished layer; the restore keeps
    // it off the later drawing.
    ctx->setShadow({0, 4}, 6, Color::black().withAlpha(0.6));
    ctx->beginTransparencyLayer();
    Color::rgba(0.1, 0.3, 0.6).setFill();
    body.fill();
    ctx->endTransparencyLayer();
    ctx->restore();

    ctx->save();
    body.addClip();
    ctx->drawLinearGradient(Gradient({{0, Color::rgba(0.4, 0.7, 1)},
                                      {0.5, Color::rgba(0.2, 0.4, 0.8)},
                                      {1, Color::rgba(0.05, 0.15, 0.4)}}),
                            {0, frame.minY()}, {0, frame.maxY()}, kGradientExtendBoth);
    ctx->restore();

    ctx->save();
    ctx->setBlendMode(BlendMode::Overlay);
    ctx->drawRadialGradient(Gradient({Color::white().withAlpha(0.8), Color::white().withAlpha(0)}, {}),
                            {40, 20}, 0, {40, 20}, 50, 0);
    ctx->restore();

    // body is const, so the line width and dash go on a copy.
    Path outline = body;
    outline.setLineWidth(2);
    outline.setLineDash({6, 3}, 0);
    Color::white().setStroke();
    outline.stroke();

    const auto font = Font::withName("Futura-CondensedExtraBold", 26);
    ASSERT_TRUE(font.has_value());
    const TextAttributes attrs(*font, Color::white(), TextAlignment::Center);
    const Rect label{frame.minX(), frame.minY(), frame.width(), frame.height()};
    // The alignment centres the text only across the box; the measured height centres it
    // downwards. A height of 30 would put the top at 4 + (70 - 30) / 2 = 24.
    const double h = measureTextHeight("PLAY", attrs, label.width());
    ctx->save();
    ctx->setShadow({1, 1}, 1);
    ctx->drawText("PLAY", {label.x(), label.y() + (label.height() - h) / 2, label.width(), h}, attrs);
    ctx->restore();
    popCurrentContext();

    EXPECT_PIXEL_TOL(*ctx, 6, 170, Color::clear(), 0.05);  // outside the button, past its shadow
    EXPECT_GT(ctx->pixelAt(192, 155).alpha, 0.2);          // shadow under the bottom edge
    // Point (30, 70) lies below the label, inside the outline and about 51 points from the centre
    // of the 50 point glow, so the linear gradient alone decides it: near (0.07, 0.18, 0.45)
    // there, within the tolerance.
    EXPECT_PIXEL_TOL(*ctx, 60, 140, Color::rgba(0.1, 0.24, 0.55), 0.15);

    const std::filesystem::path dir = std::filesystem::path(VELMORA_BUNDLE_DIR).parent_path() / "snapshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(ctx->writePNG((dir / "graphics_scene.png").string()));
}

}  // namespace
}  // namespace platform
