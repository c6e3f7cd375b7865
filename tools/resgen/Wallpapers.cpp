// Wallpapers (1920 x 1080, drawn as simple vector scenes with gradients and grain) and the
// small previews the wallpaper pickers show. The movie wallpapers have no video here: their
// preview pictures ("moon.png", "water.jpg", "fireflies.jpg", "holidays.jpg") are full-size
// scenes, because the movie player stand-in shows the preview in place of the movie.
#include <cmath>
#include <functional>
#include <string>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

namespace {

// The scenes mix fractions of these sizes with literal pixel positions, such as the diner in
// cityScene, so a new size would move some shapes and leave others behind.
constexpr int kWallW = 1920;
constexpr int kWallH = 1080;
const Rect kAll{0, 0, double(kWallW), double(kWallH)};

using Scene = std::function<void(GraphicsContext&)>;

// Tiles one 256 pixel noise image over the canvas. The scenes call it after their shapes so that
// the noise lies on top of them.
void grain(GraphicsContext& ctx, double strength, uint64_t seed) {
    tileImage(ctx, noiseTile(256, strength, seed), kAll);
}

// Darkens the rim with a black gradient that ends 1190 pixels from the centre and stays clear for
// the first 55 percent, about 655 pixels. The middle of the top edge, 540 away, is untouched,
// while a corner, about 1101 away, gets some 83 percent of strength.
void vignette(GraphicsContext& ctx, double strength) {
    ctx.drawRadialGradient(
        platform::Gradient({Color::rgba(0, 0, 0, 0), Color::rgba(0, 0, 0, strength)}, {0.55, 1.0}),
        {kWallW / 2.0, kWallH / 2.0}, 0, {kWallW / 2.0, kWallH / 2.0}, kWallW * 0.62,
        platform::kGradientExtendBoth);
}

void feltScene(GraphicsContext& ctx) {
    fillRadial(ctx, kAll, {kWallW / 2.0, kWallH * 0.45}, kWallW * 0.7, Color::rgba(0.14, 0.52, 0.28),
               Color::rgba(0.03, 0.25, 0.12));
    grain(ctx, 0.16, 21);
    vignette(ctx, 0.45);
}

void woodScene(GraphicsContext& ctx) {
    fillLinear(ctx, kAll, Color::rgba(0.50, 0.30, 0.16), Color::rgba(0.36, 0.20, 0.10));
    // The seed is fixed and the draws form one sequence, so adding, removing or reordering a draw
    // changes what is painted after it.
    Rng rng(22);
    // Planks with wavy grain lines.
    for (int plank = 0; plank < 6; ++plank) {
        const double y0 = plank * kWallH / 6.0;
        ctx.setFillColor(Color::rgba(0, 0, 0, 0.05 + 0.05 * rng.uniform()));
        ctx.fillRect({0, y0, double(kWallW), kWallH / 6.0});
        for (int line = 0; line < 26; ++line) {
            Path p;
            // A line's base lies 4 to 176 pixels below the plank's top and swings by up to 10, so
            // some waves cross a seam. One wave is about 1050 to 3140 pixels long, which keeps the
            // grain nearly flat.
            const double base = y0 + rng.range(4, kWallH / 6.0 - 4);
            const double amp = rng.range(2, 10), freq = rng.range(0.002, 0.006), phase = rng.range(0, 6.28);
            p.moveTo({0, base});
            // 1920 is a multiple of 40, so the last point falls exactly on the right edge.
            for (int x = 0; x <= kWallW; x += 40)
                p.addLineTo({double(x), base + amp * std::sin(x * freq + phase)});
            ctx.setStrokeColor(Color::rgba(0.2, 0.1, 0.04, rng.range(0.08, 0.25)));
            ctx.setLineWidth(rng.range(1, 3));
            ctx.strokePath(p);
        }
        ctx.setFillColor(Color::rgba(0.15, 0.07, 0.02, 0.6));
        ctx.fillRect({0, y0, double(kWallW), 3});
    }
    grain(ctx, 0.12, 23);
    vignette(ctx, 0.35);
}

void cityScene(GraphicsContext& ctx) {
    fillLinear(ctx, kAll, Color::rgba(0.03, 0.05, 0.14), Color::rgba(0.12, 0.16, 0.30));
    Rng rng(24);
    for (int i = 0; i < 140; ++i) {
        const double r = rng.range(0.8, 2.2);
        ctx.setFillColor(Color::rgba(1, 1, 0.9, rng.range(0.3, 0.9)));
        // C++ evaluates a braced list from left to right, so x is drawn before y with any
        // compiler. The buildings painted next hide the stars behind them.
        ctx.fillEllipse({rng.range(0, kWallW), rng.range(0, kWallH * 0.45), r, r});
    }
    // Buildings with lit windows.
    double x = -20;
    // The first building starts off the left edge, and the last may run past the right one. Each
    // step is at least 124 pixels, so the loop ends.
    while (x < kWallW) {
        const double w = rng.range(120, 260), h = rng.range(300, 760);
        const Rect b{x, kWallH - h, w, h};
        ctx.setFillColor(Color::rgba(0.05, 0.06, 0.10));
        ctx.fillRect(b);
        for (double wy = b.y() + 24; wy < kWallH - 40; wy += 34) {
            for (double wx = b.x() + 16; wx < b.maxX() - 24; wx += 30) {
                // About a third of the windows are lit. Brightness is drawn only for those, so
                // changing 0.35 also shifts the sequence that shapes the following buildings.
                if (rng.uniform() < 0.35) {
                    ctx.setFillColor(Color::rgba(1.0, 0.82, 0.45, rng.range(0.5, 0.95)));
                    ctx.fillRect({wx, wy, 14, 18});
                }
            }
        }
        x += w + rng.range(4, 30);
    }
    // The corner diner: a long lit window at street level.
    ctx.setFillColor(Color::rgba(0.08, 0.09, 0.10));
    // The diner is painted over the finished skyline, and its own parts go from back to front:
    // wall, glass, band, figures, counter.
    ctx.fillRect({520, 690, 900, 390});
    fillLinear(ctx, {560, 800, 820, 190}, Color::rgba(1.0, 0.92, 0.62), Color::rgba(0.85, 0.70, 0.35));
    ctx.setFillColor(Color::rgba(0.55, 0.18, 0.10));
    ctx.fillRect({520, 730, 900, 40});
    ctx.setFillColor(Color::rgba(0.1, 0.1, 0.1, 0.85));
    for (double px : {700.0, 860.0, 1010.0, 1200.0}) {
        ctx.fillEllipse({px, 870, 40, 44});
        // The body starts 9 pixels above the bottom of the head, so the two join. The counter
        // painted later hides it from y 960 to 990.
        ctx.fillPath(Path::roundedRect({px - 10, 905, 60, 90}, 14));
    }
    ctx.setFillColor(Color::rgba(0.35, 0.20, 0.10));
    ctx.fillRect({560, 960, 820, 30});
    grain(ctx, 0.08, 25);
    vignette(ctx, 0.4);
}

void oceanScene(GraphicsContext& ctx) {
    const double horizon = kWallH * 0.55;
    fillLinear(ctx, {0, 0, double(kWallW), horizon}, Color::rgba(0.35, 0.62, 0.90),
               Color::rgba(0.95, 0.85, 0.72));
    // The glow is centred 80 pixels above the horizon, as is the sun disc: its top is 150 above
    // and its radius 70.
    fillRadial(ctx, {0, 0, double(kWallW), horizon}, {kWallW * 0.7, horizon - 80}, 500,
               Color::rgba(1, 0.95, 0.7, 0.9), Color::rgba(1, 0.9, 0.7, 0));
    ctx.setFillColor(Color::rgba(1, 0.97, 0.85));
    ctx.fillEllipse({kWallW * 0.7 - 70, horizon - 150, 140, 140});
    fillLinear(ctx, {0, horizon, double(kWallW), kWallH - horizon}, Color::rgba(0.12, 0.42, 0.62),
               Color::rgba(0.02, 0.18, 0.32));
    Rng rng(26);
    for (int i = 0; i < 260; ++i) {
        // The power of 1.6 crowds the ripples towards the horizon, while length and thickness grow
        // away from it, which gives depth. A draw of 0.5 becomes 0.33, so y is 594 + 160 = 754,
        // with a length of 68 and a line width of 1.8.
        const double y = horizon + std::pow(rng.uniform(), 1.6) * (kWallH - horizon);
        const double len = 20 + (y - horizon) * 0.3;
        const double x = rng.range(-50, kWallW);
        ctx.setStrokeColor(Color::rgba(1, 1, 1, rng.range(0.08, 0.3)));
        ctx.setLineWidth(1 + (y - horizon) / 200);
        Path p;
        p.moveTo({x, y});
        // The end point comes first, then the control point; 4 pixels up there lifts the curve's
        // middle by 2.
        p.addQuadCurveTo({x + len, y}, {x + len / 2, y - 4});
        ctx.strokePath(p);
    }
    grain(ctx, 0.06, 27);
}

// Builds one cloud from nine flat ellipses of 55 percent white. Where two overlap, the cover rises
// to 1 - 0.45 * 0.45 = 0.80, so the crowded middle looks denser than the rim. It advances the
// caller's Rng, which gives the next cloud another shape.
void cloud(GraphicsContext& ctx, Rng& rng, double cx, double cy, double scale) {
    for (int i = 0; i < 9; ++i) {
        const double r = scale * rng.range(50, 110);
        const double x = cx + scale * rng.range(-160, 160), y = cy + scale * rng.range(-30, 30);
        ctx.setFillColor(Color::rgba(1, 1, 1, 0.55));
        ctx.fillEllipse({x - r, y - r * 0.7, 2 * r, 1.4 * r});
    }
}

void skyScene(GraphicsContext& ctx) {
    fillLinear(ctx, kAll, Color::rgba(0.18, 0.45, 0.85), Color::rgba(0.70, 0.86, 0.98));
    Rng rng(28);
    for (int i = 0; i < 9; ++i) {
        // One draw per statement: the order of a call's arguments is up to the compiler.
        const double x = rng.range(0, kWallW), y = rng.range(120, kWallH * 0.8), size = rng.range(0.6, 1.4);
        cloud(ctx, rng, x, y, size);
    }
    grain(ctx, 0.04, 29);
}

void sunflowerScene(GraphicsContext& ctx) {
    fillLinear(ctx, {0, 0, double(kWallW), kWallH * 0.5}, Color::rgba(0.25, 0.55, 0.92),
               Color::rgba(0.75, 0.88, 0.98));
    fillLinear(ctx, {0, kWallH * 0.5, double(kWallW), kWallH * 0.5}, Color::rgba(0.35, 0.55, 0.15),
               Color::rgba(0.15, 0.35, 0.08));
    Rng rng(30);
    for (int row = 0; row < 5; ++row) {
        // The square term widens the gaps towards the viewer: rows 0 to 2 lie at y 562, 632 and
        // 782, while s grows from 0.35 to 0.99. Going from back to front lets nearer flowers cover
        // farther ones.
        const double y = kWallH * 0.52 + row * row * 40 + row * 30;
        const double s = 0.35 + row * 0.32;
        for (double x = rng.range(-40, 40); x < kWallW + 60; x += 150 * s + rng.range(0, 30)) {
            const Point c{x, y + rng.range(-10, 10)};
            ctx.setStrokeColor(Color::rgba(0.18, 0.40, 0.10));
            ctx.setLineWidth(8 * s);
            Path stem;
            stem.moveTo(c);
            stem.addLineTo({c.x, double(kWallH)});
            ctx.strokePath(stem);
            for (int k = 0; k < 14; ++k) {
                const double a = k * M_PI / 7;
                ctx.save();
                // Moving the origin before rotating turns the petal around the flower's centre.
                // Both changes add up on the context, so save and restore must enclose each petal.
                ctx.translate(c.x, c.y);
                ctx.rotate(a);
                ctx.setFillColor(Color::rgba(1.0, 0.78 + 0.1 * std::sin(k), 0.12));
                // The petal runs from 10 * s to 56 * s along the turned axis. The disc of radius
                // 20 * s painted afterwards hides its inner end.
                ctx.fillEllipse({10 * s, -9 * s, 46 * s, 18 * s});
                ctx.restore();
            }
            ctx.setFillColor(Color::rgba(0.35, 0.20, 0.08));
            ctx.fillEllipse({c.x - 20 * s, c.y - 20 * s, 40 * s, 40 * s});
        }
    }
    grain(ctx, 0.06, 31);
}

void moonScene(GraphicsContext& ctx) {
    const double horizon = kWallH * 0.6;
    fillLinear(ctx, {0, 0, double(kWallW), horizon}, Color::rgba(0.02, 0.03, 0.10),
               Color::rgba(0.10, 0.14, 0.32));
    Rng rng(32);
    for (int i = 0; i < 220; ++i) {
        const double r = rng.range(0.8, 2.4);
        ctx.setFillColor(Color::rgba(1, 1, 1, rng.range(0.3, 0.95)));
        ctx.fillEllipse({rng.range(0, kWallW), rng.range(0, horizon - 40), r, r});
    }
    fillRadial(ctx, {0, 0, double(kWallW), horizon}, {kWallW * 0.3, 260}, 260,
               Color::rgba(0.9, 0.92, 1.0, 0.35), Color::rgba(0.9, 0.92, 1, 0));
    ctx.setFillColor(Color::rgba(0.97, 0.96, 0.88));
    ctx.fillEllipse({kWallW * 0.3 - 70, 190, 140, 140});
    // The water ends at 0.60 + 0.22 = 0.82 of the height, the lowest point of the sand's upper
    // edge, so no gap opens between them.
    fillLinear(ctx, {0, horizon, double(kWallW), kWallH * 0.22}, Color::rgba(0.05, 0.08, 0.22),
               Color::rgba(0.02, 0.04, 0.12));
    // Moonlight on the water.
    for (int i = 0; i < 60; ++i) {
        // The strips run from y 654 to 866, widening while alpha falls from 0.5 to 0.087. With
        // this fade, alpha would turn negative after 72 strips.
        const double y = horizon + 6 + i * 3.6;
        const double w = 30 + i * 2.2 + rng.range(0, 40);
        ctx.setFillColor(Color::rgba(0.95, 0.95, 0.85, 0.5 - i * 0.007));
        ctx.fillRect({kWallW * 0.3 - w / 2 + rng.range(-20, 20), y, w, 1.6});
    }
    // The beach.
    Path sand;
    sand.moveTo({0, kWallH * 0.82});
    sand.addCurveTo({double(kWallW), kWallH * 0.78}, {kWallW * 0.3, kWallH * 0.76},
                    {kWallW * 0.7, kWallH * 0.86});
    sand.addLineTo({double(kWallW), double(kWallH)});
    sand.addLineTo({0, double(kWallH)});
    sand.close();
    ctx.save();
    // The clip gives the gradient the beach's curved outline, and restore lifts it again. The
    // rectangle starts at 0.76, the highest control point, which the curve cannot rise above.
    ctx.clipToPath(sand);
    fillLinear(ctx, {0, kWallH * 0.76, double(kWallW), kWallH * 0.24}, Color::rgba(0.30, 0.28, 0.32),
               Color::rgba(0.14, 0.12, 0.16));
    ctx.restore();
}

void forestScene(GraphicsContext& ctx, bool night) {
    const double horizon = kWallH * 0.58;
    if (night) {
        fillLinear(ctx, kAll, Color::rgba(0.02, 0.05, 0.08), Color::rgba(0.05, 0.14, 0.14));
    } else {
        fillLinear(ctx, {0, 0, double(kWallW), horizon}, Color::rgba(0.55, 0.78, 0.95),
                   Color::rgba(0.88, 0.94, 0.90));
    }
    Rng rng(night ? 34 : 33);
    for (int layer = 0; layer < 3; ++layer) {
        // By day the layers darken towards the viewer: 0.45, 0.33, 0.21. At night they grow
        // lighter, from 0.04 to 0.10.
        const double shade = night ? 0.04 + layer * 0.03 : 0.45 - layer * 0.12;
        for (double x = rng.range(-80, 0); x < kWallW + 80; x += rng.range(50, 110)) {
            // Nearer layers are up to 1.5 times taller and stand 30 pixels lower each, so the last
            // base meets the top of the lower rectangle at horizon + 60.
            const double h = rng.range(260, 520) * (1 + layer * 0.25);
            const double w = h * 0.32;
            const double base = horizon + layer * 30;
            Path tree;
            tree.moveTo({x, base - h});
            tree.addLineTo({x + w / 2, base});
            tree.addLineTo({x - w / 2, base});
            tree.close();
            ctx.setFillColor(Color::rgba(shade * 0.5, shade * 1.1 + 0.05, shade * 0.7, 1));
            ctx.fillPath(tree);
        }
    }
    // Water or meadow below the trees.
    const Rect lower{0, horizon + 60, double(kWallW), kWallH - horizon - 60};
    if (night) {
        fillLinear(ctx, lower, Color::rgba(0.03, 0.08, 0.06), Color::rgba(0.01, 0.03, 0.02));
        for (int i = 0; i < 90; ++i) {
            const Point p{rng.range(0, kWallW), rng.range(kWallH * 0.2, kWallH * 0.95)};
            const double r = rng.range(10, 26);
            // The colour reaches alpha 0 at radius r, where the circle touches its box, so no
            // square edge shows.
            fillRadial(ctx, {p.x - r, p.y - r, 2 * r, 2 * r}, p, r, Color::rgba(0.95, 1.0, 0.45, 0.9),
                       Color::rgba(0.8, 1.0, 0.3, 0));
        }
    } else {
        fillLinear(ctx, lower, Color::rgba(0.30, 0.55, 0.62), Color::rgba(0.10, 0.30, 0.40));
        for (int i = 0; i < 120; ++i) {
            const double y = rng.range(lower.y() + 6, kWallH);
            ctx.setFillColor(Color::rgba(1, 1, 1, rng.range(0.05, 0.22)));
            ctx.fillRect({rng.range(0, kWallW), y, rng.range(40, 180), 2});
        }
    }
    grain(ctx, 0.06, night ? 35 : 36);
}

void holidayScene(GraphicsContext& ctx) {
    fillRadial(ctx, kAll, {kWallW / 2.0, kWallH / 2.0}, kWallW * 0.7, Color::rgba(0.55, 0.06, 0.10),
               Color::rgba(0.18, 0.02, 0.05));
    Rng rng(37);
    // A garland of lights across the top.
    Path wire;
    wire.moveTo({0, 60});
    // Each of the six swags is 320 pixels wide. With ends at 60 and the control point at 180, a
    // quadratic curve dips halfway, to 120.
    for (int i = 0; i < 6; ++i)
        wire.addQuadCurveTo({(i + 1) * kWallW / 6.0, 60}, {(i + 0.5) * kWallW / 6.0, 180});
    ctx.setStrokeColor(Color::rgba(0.1, 0.25, 0.1));
    ctx.setLineWidth(5);
    ctx.strokePath(wire);
    const Color bulbs[] = {Color::rgba(1, 0.85, 0.3), Color::rgba(0.3, 0.9, 0.4), Color::rgba(0.4, 0.7, 1.0),
                           Color::rgba(1, 0.4, 0.5)};
    for (int i = 0; i < 48; ++i) {
        // Spreads the 48 bulbs evenly, eight to a swag: the whole part of t picks the swag and f
        // the place within it.
        const double t = (i + 0.5) / 48 * 6;
        const double seg = std::floor(t), f = t - seg;
        // This is the wire's own curve written out, so the bulbs hang on it and must change along
        // with it. For i = 4, t is 0.5625, which gives x = 180 and y = 60 + 240 * 0.5625 * 0.4375
        // = 119.
        const Point p{(seg + f) * kWallW / 6.0, 60 + 4 * f * (1 - f) * 60};
        const Color c = bulbs[i % 4];
        fillRadial(ctx, {p.x - 40, p.y - 20, 80, 80}, {p.x, p.y + 18}, 36, c.withAlpha(0.6), c.withAlpha(0));
        ctx.setFillColor(c);
        ctx.fillEllipse({p.x - 8, p.y + 8, 16, 22});
    }
    for (int i = 0; i < 70; ++i) {
        // Starting at 240 keeps the flakes clear of the garland: the largest radius, 22, reaches
        // up to 218, and the bulbs' glow ends above 180.
        const Point p{rng.range(0, kWallW), rng.range(240, kWallH)};
        const double r = rng.range(6, 22);
        ctx.setFillColor(Color::rgba(1, 1, 1, rng.range(0.25, 0.8)));
        ctx.fillPath(starPath(p, r, r * 0.35, 6, rng.range(0, 1)));
    }
    grain(ctx, 0.05, 38);
}

// A preview is the middle of the scene at the picker's 4:3 shape.
platform::Image previewOf(const platform::Image& full, int w, int h) {
    // The multiplication must come first in integer arithmetic: 1080 * 176 / 132 = 1440, while 176
    // / 132 alone is 1. The crop then starts at (1920 - 1440) / 2 = 240. The target must not be
    // wider in shape than the scene, or that offset turns negative.
    const int cropW = full.pixelHeight() * w / h;
    return full.cropped({(full.pixelWidth() - cropW) / 2, 0, cropW, full.pixelHeight()}).scaledTo(w, h);
}

bool customPreview(const std::filesystem::path& file, int w, int h) {
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillLinear(*ctx, r, Color::rgba(0.30, 0.34, 0.42), Color::rgba(0.16, 0.18, 0.24));
    // Lengths are multiples of s, which is 1 at 176 x 132 and 2 at 352 x 264, so both sizes
    // generateWallpapers asks for show the same symbol.
    const double s = std::min(w, h) / 132.0;
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.85));
    ctx->setLineWidth(4 * s);
    ctx->strokePath(Path::roundedRect({w / 2.0 - 44 * s, h / 2.0 - 32 * s, 88 * s, 64 * s}, 8 * s));
    Path hills;
    hills.moveTo({w / 2.0 - 40 * s, h / 2.0 + 28 * s});
    hills.addLineTo({w / 2.0 - 12 * s, h / 2.0 - 4 * s});
    hills.addLineTo({w / 2.0 + 6 * s, h / 2.0 + 14 * s});
    hills.addLineTo({w / 2.0 + 20 * s, h / 2.0 + 2 * s});
    hills.addLineTo({w / 2.0 + 40 * s, h / 2.0 + 28 * s});
    hills.close();
    ctx->setFillColor(Color::rgba(1, 1, 1, 0.7));
    ctx->fillPath(hills);
    ctx->fillEllipse({w / 2.0 + 14 * s, h / 2.0 - 22 * s, 14 * s, 14 * s});
    ctx->setFillColor(Color::rgba(0.35, 0.75, 1.0));
    // The disc's centre, at 30 + 15 and 14 + 15, is the point the plus is centred on. It is
    // painted late to cover the frame's lower right corner.
    ctx->fillEllipse({w / 2.0 + 30 * s, h / 2.0 + 14 * s, 30 * s, 30 * s});
    drawCentredText(*ctx, "+", {w / 2.0 + 45 * s, h / 2.0 + 29 * s}, "LiberationSans-Bold", 26 * s,
                    Color::white());
    return save(*ctx, file);
}

}  // namespace

bool generateWallpapers(const std::filesystem::path& out) {
    struct Entry {
        const char* file;
        Scene scene;
        const char* preview;  // nullptr: no side-menu preview
    };
    const Entry entries[] = {
        {"feltboard.jpg", feltScene, "wp_feltboard.jpg"},
        {"background_01.jpg", woodScene, "wp_background_01.jpg"},
        {"nighthawks.jpg", cityScene, "wp_nighthawks.jpg"},
        {"ocean1080.jpg", oceanScene, nullptr},
        {"summersky1080.jpg", skyScene, nullptr},
        {"sunflowers1080.jpg", sunflowerScene, nullptr},
        {"moon.png", moonScene, "wp_moon.png"},
        {"water.jpg", [](GraphicsContext& c) { forestScene(c, false); }, "wp_water.jpg"},
        {"fireflies.jpg", [](GraphicsContext& c) { forestScene(c, true); }, "wp_fireflies.png"},
        {"holidays.jpg", holidayScene, nullptr},
    };
    bool ok = true;
    for (const Entry& e : entries) {
        // A new canvas for each entry keeps colours, clips and line widths of one scene out of the
        // next.
        auto ctx = makeCanvas(kWallW, kWallH);
        e.scene(*ctx);
        const platform::Image full = ctx->makeImage();
        // The save stands left of && so that it still runs after an earlier failure. One failed
        // file makes the result false but does not stop the rest.
        ok = saveImage(full, out / e.file) && ok;
        if (e.preview)
            ok = saveImage(previewOf(full, 176, 132), out / e.preview) && ok;
    }
    ok = customPreview(out / "wp_custom.png", 176, 132) && ok;
    ok = customPreview(out / "custom.png", 352, 264) && ok;
    return ok;
}

}  // namespace resgen
