/*
 * Builds suit and star shapes, colours, textures and text for the generators and writes finished
 * bitmaps to disk. A caller gets a context from makeCanvas, passes it to the fill, tile and text
 * functions, and ends with save, which hands the context's image to saveImage. Shapes come back as
 * paths for the caller to fill or stroke. Nothing is kept between calls: the only running state is
 * the counter inside an Rng, and noiseTile starts a new one from its seed. Here y grows downwards.
 */
#include "tools/resgen/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace resgen {

// The state is a plain counter stepped by an odd constant, wrapping at 64 bits; the mixing works
// on a copy. The sequence therefore depends only on the seed and the number of calls made so far.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, as many as a double holds exactly, and the factor is 2^-53. The
// largest result is 1 - 2^-53, so 1.0 is never returned.
double Rng::uniform() {
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// Needs lo <= hi. For 3 and 7 the span is 5, the remainder 0..4 and the result 3..7.
int Rng::intIn(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

namespace {

Point at(const Rect& r, double fx, double fy) {
    return {r.x() + fx * r.width(), r.y() + fy * r.height()};
}

// A spade's or club's flared stem, from the body's foot to the base line.
void addStem(Path& p, const Rect& r) {
    // Curve calls take the end point first, then the control points. The stem starts at 0.62,
    // above the spade body's lower notch at 0.66, so the two overlap and leave no gap.
    p.moveTo(at(r, 0.47, 0.62));
    p.addQuadCurveTo(at(r, 0.28, 1.0), at(r, 0.46, 0.92));
    p.addLineTo(at(r, 0.72, 1.0));
    p.addQuadCurveTo(at(r, 0.53, 0.62), at(r, 0.54, 0.92));
    p.close();
}

}  // namespace

Path suitPath(Suit suit, const Rect& r) {
    Path p;
    switch (suit) {
        case Suit::Hearts:
            // Runs from the notch down the left lobe to the tip and back up the right. The halves
            // mirror about x = 0.5 (0.42 pairs with 0.58), so change control points in pairs.
            p.moveTo(at(r, 0.5, 0.24));
            p.addCurveTo(at(r, 0.0, 0.30), at(r, 0.40, 0.0), at(r, 0.0, 0.0));
            p.addCurveTo(at(r, 0.5, 1.0), at(r, 0.0, 0.62), at(r, 0.42, 0.80));
            p.addCurveTo(at(r, 1.0, 0.30), at(r, 0.58, 0.80), at(r, 1.0, 0.62));
            p.addCurveTo(at(r, 0.5, 0.24), at(r, 1.0, 0.0), at(r, 0.60, 0.0));
            p.close();
            break;
        case Suit::Diamonds:
            p.moveTo(at(r, 0.5, 0.0));
            // Each control point lies nearer the centre than the straight edge would, which makes
            // the four sides curve inwards.
            p.addQuadCurveTo(at(r, 0.90, 0.5), at(r, 0.68, 0.30));
            p.addQuadCurveTo(at(r, 0.5, 1.0), at(r, 0.68, 0.70));
            p.addQuadCurveTo(at(r, 0.10, 0.5), at(r, 0.32, 0.70));
            p.addQuadCurveTo(at(r, 0.5, 0.0), at(r, 0.32, 0.30));
            p.close();
            break;
        case Suit::Spades:
            p.moveTo(at(r, 0.5, 0.0));
            p.addCurveTo(at(r, 0.0, 0.58), at(r, 0.38, 0.18), at(r, 0.0, 0.34));
            p.addCurveTo(at(r, 0.5, 0.66), at(r, 0.0, 0.84), at(r, 0.36, 0.86));
            p.addCurveTo(at(r, 1.0, 0.58), at(r, 0.64, 0.86), at(r, 1.0, 0.84));
            p.addCurveTo(at(r, 0.5, 0.0), at(r, 1.0, 0.34), at(r, 0.62, 0.18));
            p.close();
            addStem(p, r);
            break;
        case Suit::Clubs: {
            const double rad = 0.225;
            for (auto [cx, cy] : {std::pair{0.5, 0.24}, std::pair{0.25, 0.56}, std::pair{0.75, 0.56}}) {
                p.addEllipse({r.x() + (cx - rad) * r.width(), r.y() + (cy - rad) * r.height(),
                              2 * rad * r.width(), 2 * rad * r.height()});
            }
            // The two lower discs end at 0.475 and begin at 0.525, so they do not touch; this
            // ellipse fills the gap between them and reaches down to the stem's top.
            p.addEllipse(
                {r.x() + 0.36 * r.width(), r.y() + 0.34 * r.height(), 0.28 * r.width(), 0.3 * r.height()});
            addStem(p, r);
            break;
        }
    }
    return p;
}

Color mix(const Color& a, const Color& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
            a.alpha + (b.alpha - a.alpha) * t};
}

Color hsv(double hue, double s, double v, double alpha) {
    // fmod keeps the sign of its input, so 1 is added and the remainder taken again. A hue of
    // -0.25 becomes 0.75, then 4.5: sector 4, halfway through.
    hue = std::fmod(std::fmod(hue, 1.0) + 1.0, 1.0) * 6;
    const int i = static_cast<int>(hue);
    const double f = hue - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

std::unique_ptr<GraphicsContext> makeCanvas(int width, int height) {
    auto ctx = GraphicsContext::createBitmap(width, height, 1.0);
    ctx->setInterpolationQuality(platform::InterpolationQuality::High);
    return ctx;
}

namespace {

platform::Font fontNamed(std::string_view name, double size) {
    // An unknown face name falls back to the bold system font, so the text is still drawn, though
    // with other letter shapes.
    if (auto f = platform::Font::withName(name, size))
        return *f;
    return platform::Font::boldSystem(size);
}

// Cap height over point size of the faces used here (sans and serif are within a few
// per cent of each other).
constexpr double kCapHeight = 0.72;

}  // namespace

void drawCentredText(GraphicsContext& ctx, std::string_view text, Point center, std::string_view fontName,
                     double size, const Color& color) {
    platform::TextAttributes attrs(fontNamed(fontName, size), color, platform::TextAlignment::Center,
                                   platform::LineBreakMode::Clip);
    const platform::Size s = platform::measureText(text, attrs, 0);
    const double width = s.width + size;  // room for overhangs
    // Puts the baseline half a cap height below the centre, then goes up by the ascender to find
    // the box top. At size 50 the baseline is 18 below the centre and capitals reach 18 above it.
    const double top = center.y - attrs.font.ascender() + kCapHeight * size / 2;
    ctx.drawText(text, {center.x - width / 2, top, width, s.height + 2}, attrs);
}

void drawTextBox(GraphicsContext& ctx, std::string_view text, const Rect& box, std::string_view fontName,
                 double size, const Color& color, platform::TextAlignment alignment) {
    platform::TextAttributes attrs(fontNamed(fontName, size), color, alignment,
                                   platform::LineBreakMode::WordWrap);
    ctx.drawText(text, box, attrs);
}

platform::Image noiseTile(int size, double strength, uint64_t seed) {
    Rng rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    for (auto& p : px) {
        // Light and dark speckle around mid grey; premultiplied.
        const double a = strength * rng.uniform();
        const double v = rng.uniform() < 0.5 ? 0.0 : 1.0;
        // Strength must stay within 0..1, or the alpha would spill out of its byte. The colour is
        // either 0 or equal to alpha, as premultiplied pixels need: a = 0.05 gives 13, so
        // 0x0D000000 or 0x0D0D0D0D.
        const auto A = static_cast<uint32_t>(std::lround(a * 255));
        const auto C = static_cast<uint32_t>(std::lround(a * v * 255));
        p = (A << 24) | (C << 16) | (C << 8) | C;
    }
    auto img = platform::Image::fromARGB32(size, size, px.data());
    return img ? *img : platform::Image();
}

void tileImage(GraphicsContext& ctx, const platform::Image& tile, const Rect& r) {
    const int w = tile.pixelWidth(), h = tile.pixelHeight();
    // A zero step would keep the loops below from ever ending.
    if (w <= 0 || h <= 0)
        return;
    ctx.save();
    // Copies start at the top left of `r` and may run past its far edges; the clip trims them.
    ctx.clipToRect(r);
    for (double y = r.y(); y < r.maxY(); y += h) {
        for (double x = r.x(); x < r.maxX(); x += w)
            ctx.drawImage(tile, {x, y, double(w), double(h)});
    }
    ctx.restore();
}

void fillLinear(GraphicsContext& ctx, const Rect& r, const Color& top, const Color& bottom) {
    ctx.save();
    ctx.clipToRect(r);
    ctx.drawLinearGradient(platform::Gradient({top, bottom}, {}), {r.x(), r.y()}, {r.x(), r.maxY()},
                           platform::kGradientExtendBoth);
    ctx.restore();
}

void fillRadial(GraphicsContext& ctx, const Rect& r, Point center, double radius, const Color& inner,
                const Color& outer) {
    ctx.save();
    ctx.clipToRect(r);
    ctx.drawRadialGradient(platform::Gradient({inner, outer}, {}), center, 0, center, radius,
                           platform::kGradientExtendBoth);
    ctx.restore();
}

Path starPath(Point c, double outer, double inner, int points, double rotation) {
    Path p;
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up and alternates outer and inner corners. Five points give ten corners,
        // 36 degrees apart.
        const double a = rotation - M_PI / 2 + i * M_PI / points;
        const double rad = i % 2 == 0 ? outer : inner;
        const Point q{c.x + rad * std::cos(a), c.y + rad * std::sin(a)};
        if (i == 0) {
            p.moveTo(q);
        } else {
            p.addLineTo(q);
        }
    }
    p.close();
    return p;
}

std::string numbered(std::string_view prefix, int n, std::string_view suffix) {
    std::string s(prefix);
    s.append(std::to_string(n));
    s.append(suffix);
    return s;
}

// Only the exact extension .jpg selects JPEG; other names get PNG. The file is opened, and so
// emptied, before the encoded bytes are checked.
bool saveImage(const platform::Image& image, const std::filesystem::path& path) {
    // Build outputs need no fsync or rename: a failed build step is rerun as a whole.
    const std::vector<uint8_t> bytes = path.extension() == ".jpg" ? image.encodeJPEG(0.9) : image.encodePNG();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!bytes.empty() && out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered data, so a write that fails only at that stage still shows in the
    // test below.
    out.close();
    if (bytes.empty() || !out) {
        std::fprintf(stderr, "resgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool save(const GraphicsContext& ctx, const std::filesystem::path& path) {
    return saveImage(ctx.makeImage(), path);
}

}  // namespace resgen
