// Card backs, the wild card, the key mark, the empty-slot and stock felts, the lock of the
// timed games' piles, the countdown clock's faces and digits, and the rays behind avatars.
#include <cmath>
#include <string>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"

namespace resgen {

namespace {

// Draws the pictures that lie on or around the card piles, plus the clock and the avatar rays,
// each from fixed coordinates. generateTableFelts is the way in: it calls one drawing function per
// file, and each of these makes its own canvas, paints from back to front, saves and returns
// whether that worked. No drawing state passes from one picture to the next, so the calls could
// run in another order. The card-sized pictures share the size and the outline below, and the
// plain empty places also share feltBase.
constexpr int kFeltW = 200;
constexpr int kFeltH = 290;
// Inset by one pixel so that a 2 pixel stroke centred on this outline, as drawBack uses, covers
// pixels 0 to 2 and is not cut off by the canvas edge.
const Rect kCard{1, 1, kFeltW - 2.0, kFeltH - 2.0};

// A back: white rim, a coloured field with a lattice and a medallion in the middle.
bool drawBack(const std::filesystem::path& file, const Color& field, const Color& accent, int pattern,
              uint64_t seed) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    const Path outer = Path::roundedRect(kCard, 16);
    ctx->setFillColor(Color::white());
    ctx->fillPath(outer);
    ctx->setStrokeColor(Color::gray(0.6));
    ctx->setLineWidth(2);
    ctx->strokePath(outer);
    const Rect inner = kCard.insetBy(10, 10);
    // The patterns below are drawn larger than the field on purpose; this clip cuts them to its
    // rounded shape and leaves the white rim clean.
    ctx->save();
    ctx->clipToPath(Path::roundedRect(inner, 9));
    fillLinear(*ctx, inner, mix(field, Color::white(), 0.12), mix(field, Color::black(), 0.25));
    // Used by patterns 0 and 1, which stroke their lines. The weave fills its bars and sets its
    // own colour.
    ctx->setStrokeColor(accent.withAlpha(0.45));
    ctx->setLineWidth(1.5);
    if (pattern == 0) {
        // Diamond lattice.
        Path lattice;
        // Each d starts two 45 degree lines at the top edge, one going right and one left. A line
        // going right can enter the card from as far out as -290 and one going left from as far as
        // 490, hence the range; a shorter one would leave corners without lattice.
        for (double d = -kFeltH; d < kFeltW + kFeltH; d += 16) {
            lattice.moveTo({d, 0});
            lattice.addLineTo({d + kFeltH, double(kFeltH)});
            lattice.moveTo({d, 0});
            lattice.addLineTo({d - kFeltH, double(kFeltH)});
        }
        ctx->strokePath(lattice);
    } else if (pattern == 1) {
        // Rings about the centre.
        for (double r = 8; r < 200; r += 12)
            ctx->strokePath(Path::ellipse({100 - r, 145 - r, 2 * r, 2 * r}));
        Path rays;
        for (int i = 0; i < 24; ++i) {
            const double a = i * M_PI / 12;
            rays.moveTo({100, 145});
            rays.addLineTo({100 + 220 * std::cos(a), 145 + 220 * std::sin(a)});
        }
        ctx->strokePath(rays);
    } else {
        // Basket weave.
        Rng rng(seed);
        for (int y = 0; y < kFeltH; y += 14) {
            for (int x = 0; x < kFeltW; x += 14) {
                // x and y are multiples of 14, so this alternates like a chessboard: lying bars of
                // 12 by 6 and standing bars of 6 by 12, each centred in its 14 pixel cell.
                const bool across = ((x + y) / 14) % 2 == 0;
                ctx->setFillColor(accent.withAlpha(0.18 + 0.08 * rng.uniform()));
                ctx->fillPath(Path::roundedRect(
                    across ? Rect(x + 1.0, y + 4.0, 12, 6) : Rect(x + 4.0, y + 1.0, 6, 12), 3));
            }
        }
    }
    // Laid while the clip still holds, so the grain covers field and pattern but not the white
    // rim.
    tileImage(*ctx, noiseTile(64, 0.08, seed), inner);
    ctx->restore();
    ctx->setStrokeColor(accent);
    ctx->setLineWidth(2);
    ctx->strokePath(Path::roundedRect(inner.insetBy(5, 5), 6));
    // Medallion.
    const Rect med{58, 103, 84, 84};
    ctx->setFillColor(mix(field, Color::black(), 0.2));
    ctx->fillEllipse(med);
    ctx->setStrokeColor(accent);
    ctx->setLineWidth(3);
    ctx->strokePath(Path::ellipse(med.insetBy(4, 4)));
    ctx->setFillColor(accent);
    ctx->fillPath(starPath({100, 147}, 26, 11, 8, 0));
    return save(*ctx, file);
}

bool drawWild(const std::filesystem::path& file) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    const Path outer = Path::roundedRect(kCard, 16);
    ctx->save();
    // The rays run 300 pixels from (100, 130), well past the card, and are trimmed to its rounded
    // corners here.
    ctx->clipToPath(outer);
    fillRadial(*ctx, kCard, {100, 130}, 190, Color::rgba(0.62, 0.30, 0.85), Color::rgba(0.18, 0.05, 0.35));
    Path rays;
    for (int i = 0; i < 16; ++i) {
        // Sixteen wedges start 22.5 degrees apart and are 11.25 degrees wide, so light and dark
        // strips are equally wide.
        const double a0 = i * M_PI / 8, a1 = a0 + M_PI / 16;
        rays.moveTo({100, 130});
        rays.addLineTo({100 + 300 * std::cos(a0), 130 + 300 * std::sin(a0)});
        rays.addLineTo({100 + 300 * std::cos(a1), 130 + 300 * std::sin(a1)});
        rays.close();
    }
    ctx->setFillColor(Color::rgba(1, 1, 1, 0.08));
    ctx->fillPath(rays);
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(0.95, 0.78, 0.25));
    ctx->setLineWidth(3);
    ctx->strokePath(Path::roundedRect(kCard.insetBy(2, 2), 14));
    // The shadow is for the star alone. It stays set on the context until cleared, and would
    // otherwise fall behind the lettering too.
    ctx->setShadow({0, 2}, 6, Color::rgba(0, 0, 0, 0.5));
    ctx->setFillColor(Color::rgba(1.0, 0.84, 0.28));
    ctx->fillPath(starPath({100, 125}, 62, 26));
    ctx->clearShadow();
    drawCentredText(*ctx, "WILD", {100, 225}, "LiberationSans-Bold", 44, Color::rgba(1.0, 0.92, 0.55));
    // The two points mirror each other through the card's centre: 28 + 172 = 200 and 34 + 256 =
    // 290.
    for (Point p : {Point{28, 34}, Point{172, 256}})
        drawCentredText(*ctx, "W", p, "LiberationSans-Bold", 34, Color::white());
    return save(*ctx, file);
}

// The key mark goes over a face: a gold badge with a key in the top right corner, where it
// stays visible on fanned piles.
bool drawKeyMark(const std::filesystem::path& file) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    // The badge's centre; the ring and the parts of the key are offsets from it, so the badge
    // moves as one.
    const Point c{164, 42};
    ctx->setShadow({0, 2}, 4, Color::rgba(0, 0, 0, 0.45));
    ctx->setFillColor(Color::rgba(0.98, 0.80, 0.22));
    ctx->fillEllipse({c.x - 28, c.y - 28, 56, 56});
    ctx->clearShadow();
    ctx->setStrokeColor(Color::rgba(0.55, 0.38, 0.05));
    ctx->setLineWidth(2.5);
    ctx->strokePath(Path::ellipse({c.x - 25, c.y - 25, 50, 50}));
    Path key;
    // The bow, the shaft and two teeth of unequal length. The shaft starts 2 pixels inside the bow
    // so that no gap shows between them.
    key.addEllipse({c.x - 18, c.y - 9, 18, 18});
    key.addRect({c.x - 2, c.y - 3, 22, 6});
    key.addRect({c.x + 10, c.y + 3, 4, 8});
    key.addRect({c.x + 16, c.y + 3, 4, 6});
    ctx->setFillColor(Color::rgba(0.40, 0.25, 0.02));
    ctx->fillPath(key);
    // The hole in the bow is not cut out but painted over in the badge's own gold, so the two
    // colours have to stay equal.
    ctx->setFillColor(Color::rgba(0.98, 0.80, 0.22));
    ctx->fillEllipse({c.x - 13, c.y - 4, 8, 8});
    // A faint gold rim around the whole card marks it from afar.
    ctx->setStrokeColor(Color::rgba(0.98, 0.80, 0.22, 0.8));
    ctx->setLineWidth(5);
    ctx->strokePath(Path::roundedRect(kCard.insetBy(2, 2), 14));
    return save(*ctx, file);
}

// An empty place on the table: a soft outline and a label or symbol, translucent so the
// slot colour under it shows.
void feltBase(GraphicsContext& ctx) {
    const Rect r = kCard.insetBy(6, 6);
    ctx.setFillColor(Color::rgba(0, 0, 0, 0.10));
    ctx.fillPath(Path::roundedRect(r, 12));
    ctx.setStrokeColor(Color::rgba(1, 1, 1, 0.45));
    ctx.setLineWidth(4);
    ctx.strokePath(Path::roundedRect(r, 12));
}

bool drawFeltLabel(const std::filesystem::path& file, const std::string& label) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    feltBase(*ctx);
    // Two characters need a smaller size to fit the same place; of the labels drawn here only "10"
    // has two.
    drawCentredText(*ctx, label, {100, 145}, "LiberationSans-Bold", label.size() > 1 ? 88 : 104,
                    Color::rgba(1, 1, 1, 0.5));
    return save(*ctx, file);
}

bool drawFeltAny(const std::filesystem::path& file) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    feltBase(*ctx);
    const Color c = Color::rgba(1, 1, 1, 0.28);
    ctx->setFillColor(c);
    ctx->fillPath(suitPath(Suit::Spades, {82, 86, 36, 40}));
    ctx->fillPath(suitPath(Suit::Hearts, {48, 126, 36, 40}));
    ctx->fillPath(suitPath(Suit::Diamonds, {116, 126, 36, 40}));
    ctx->fillPath(suitPath(Suit::Clubs, {82, 166, 36, 40}));
    return save(*ctx, file);
}

// Unlimited redeals: two chasing arrows.
bool drawFeltRecycle(const std::filesystem::path& file) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    feltBase(*ctx);
    const Color c = Color::rgba(1, 1, 1, 0.55);
    ctx->setStrokeColor(c);
    ctx->setFillColor(c);
    platform::LineStyle ls;
    ls.width = 12;
    ls.cap = platform::LineCap::Round;
    for (int i = 0; i < 2; ++i) {
        // Each arc leaves 0.35 radians free at both ends, so the gap between one arc's end and the
        // other's start is 0.7 * 48, about 34 pixels. The head reaches 18 pixels past the arc's
        // end and so stays clear of the next arc.
        const double a0 = M_PI * i + 0.35, a1 = a0 + M_PI - 0.7;
        Path arc;
        arc.addArc({100, 145}, 48, a0, a1, true);
        ctx->strokePath(arc, ls);
        const Point tip{100 + 48 * std::cos(a1), 145 + 48 * std::sin(a1)};
        const double t = a1 + M_PI / 2;  // direction of travel
        Path head;
        head.moveTo({tip.x + 18 * std::cos(t), tip.y + 18 * std::sin(t)});
        // The two rear corners lie 2.2 radians, about 126 degrees, either side of the direction of
        // travel, which puts them behind the tip.
        head.addLineTo({tip.x + 14 * std::cos(t + 2.2), tip.y + 14 * std::sin(t + 2.2)});
        head.addLineTo({tip.x + 14 * std::cos(t - 2.2), tip.y + 14 * std::sin(t - 2.2)});
        head.close();
        ctx->fillPath(head);
    }
    return save(*ctx, file);
}

bool drawLock(const std::filesystem::path& file) {
    auto ctx = makeCanvas(kFeltW, kFeltH);
    const Rect r = kCard.insetBy(6, 6);
    // Same outline as feltBase but with a much darker fill, 0.35 against 0.10, so a locked pile
    // stands out from an empty one.
    ctx->setFillColor(Color::rgba(0, 0, 0, 0.35));
    ctx->fillPath(Path::roundedRect(r, 12));
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.35));
    ctx->setLineWidth(4);
    ctx->strokePath(Path::roundedRect(r, 12));
    const Color metal = Color::rgba(0.95, 0.80, 0.35, 0.9);
    platform::LineStyle ls;
    ls.width = 12;
    Path shackle;
    shackle.moveTo({72, 140});
    shackle.addLineTo({72, 112});
    // Half a circle over the top, from (72, 112) to (128, 112). The legs run down to 140, 6 pixels
    // into the body that is filled after them, so the joint has no gap.
    shackle.addArc({100, 112}, 28, M_PI, 2 * M_PI, true);
    shackle.addLineTo({128, 140});
    ctx->setStrokeColor(metal);
    ctx->strokePath(shackle, ls);
    ctx->setFillColor(metal);
    ctx->fillPath(Path::roundedRect({56, 134, 88, 72}, 10));
    ctx->setFillColor(Color::rgba(0.25, 0.18, 0.05, 0.9));
    ctx->fillEllipse({92, 154, 16, 16});
    ctx->fillPath(Path::rect({96, 166, 8, 22}));
    return save(*ctx, file);
}

// Clock faces: 128 points at twice the pixels. The centre stays plain for the digits that
// the clock lays over it.
bool drawClockFace(const std::filesystem::path& file, const Color& rim, const Color& face, bool paused) {
    auto ctx = makeCanvas(256, 256);
    ctx->setShadow({0, 3}, 6, Color::rgba(0, 0, 0, 0.4));
    ctx->setFillColor(rim);
    ctx->fillEllipse({6, 6, 244, 244});
    ctx->clearShadow();
    ctx->save();
    ctx->clipToPath(Path::ellipse({20, 20, 216, 216}));
    fillRadial(*ctx, {20, 20, 216, 216}, {110, 96}, 150, mix(face, Color::white(), 0.35), face);
    ctx->restore();
    Path ticks;
    for (int i = 0; i < 60; ++i) {
        const double a = i * M_PI / 30;
        // Every fifth of the 60 ticks is 18 pixels long, the others 8. All end at radius 106, just
        // inside the face's radius of 108.
        const double r0 = i % 5 == 0 ? 88 : 98;
        ticks.moveTo({128 + r0 * std::cos(a), 128 + r0 * std::sin(a)});
        ticks.addLineTo({128 + 106 * std::cos(a), 128 + 106 * std::sin(a)});
    }
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.85));
    ctx->setLineWidth(3);
    ctx->strokePath(ticks);
    // A darker oval in the middle, so that white digits stand out on any face colour.
    ctx->setFillColor(Color::rgba(0, 0, 0, 0.25));
    ctx->fillEllipse({76, 92, 104, 72});
    if (paused) {
        ctx->setFillColor(Color::rgba(1, 1, 1, 0.9));
        // The bars end at y = 82, above the oval that starts at 92, so they do not meet the
        // digits.
        ctx->fillPath(Path::roundedRect({106, 42, 14, 40}, 3));
        ctx->fillPath(Path::roundedRect({136, 42, 14, 40}, 3));
    }
    return save(*ctx, file);
}

bool drawDigit(const std::filesystem::path& file, int digit) {
    auto ctx = makeCanvas(32, 48);
    // With no offset the shadow is an even dark halo, which keeps the white digit readable on
    // light ground.
    ctx->setShadow({0, 0}, 3, Color::rgba(0, 0, 0, 0.9));
    drawCentredText(*ctx, std::to_string(digit), {16, 24}, "LiberationSans-Bold", 40, Color::white());
    return save(*ctx, file);
}

bool drawRays(const std::filesystem::path& file, double hue) {
    auto ctx = makeCanvas(256, 256);
    const Rect all{0, 0, 256, 256};
    fillRadial(*ctx, all, {128, 128}, 190, hsv(hue, 0.45, 1.0), hsv(hue, 0.85, 0.55));
    Path rays;
    for (int i = 0; i < 18; ++i) {
        // Wedges of 10 degrees, 20 degrees apart. Their length of 200 passes the corners, 181
        // pixels from the centre, so no outer edge shows.
        const double a0 = i * M_PI / 9, a1 = a0 + M_PI / 18;
        rays.moveTo({128, 128});
        rays.addLineTo({128 + 200 * std::cos(a0), 128 + 200 * std::sin(a0)});
        rays.addLineTo({128 + 200 * std::cos(a1), 128 + 200 * std::sin(a1)});
        rays.close();
    }
    ctx->setFillColor(Color::rgba(1, 1, 1, 0.16));
    ctx->fillPath(rays);
    return save(*ctx, file);
}

}  // namespace

bool generateTableFelts(const std::filesystem::path& out) {
    // Each call stands before "&& ok": after a failure the remaining files are still drawn, and
    // the result stays false. With ok in front the calls after the first failure would be skipped.
    bool ok = true;
    const Color gold = Color::rgba(0.93, 0.78, 0.36);
    ok = drawBack(out / "clean_back.png", Color::rgba(0.74, 0.09, 0.14), Color::rgba(1, 0.9, 0.9), 0, 11) &&
         ok;
    ok = drawBack(out / "newcardback.png", Color::rgba(0.10, 0.22, 0.55), gold, 1, 12) && ok;
    ok = drawBack(out / "card5b.png", Color::rgba(0.08, 0.42, 0.26), Color::rgba(0.85, 1, 0.9), 2, 13) && ok;
    ok = drawWild(out / "wild.png") && ok;
    ok = drawKeyMark(out / "key.png") && ok;
    ok = drawFeltLabel(out / "felt_a.png", "A") && ok;
    ok = drawFeltLabel(out / "felt_j.png", "J") && ok;
    ok = drawFeltLabel(out / "felt_q.png", "Q") && ok;
    ok = drawFeltLabel(out / "felt_k.png", "K") && ok;
    // felt_N is both the empty place of rank N and the stock showing N redeals left.
    for (int n = 0; n <= 10; ++n)
        ok = drawFeltLabel(out / numbered("felt_", n, ".png"), std::to_string(n)) && ok;
    ok = drawFeltAny(out / "felt_02.png") && ok;
    ok = drawFeltRecycle(out / "felt_03.png") && ok;
    ok = drawLock(out / "lock.png") && ok;
    ok = drawClockFace(out / "ip_timer1.png", Color::rgba(0.10, 0.30, 0.16), Color::rgba(0.15, 0.62, 0.30),
                       false) &&
         ok;
    ok = drawClockFace(out / "ip_timer0.png", Color::rgba(0.40, 0.08, 0.06), Color::rgba(0.86, 0.30, 0.18),
                       false) &&
         ok;
    ok = drawClockFace(out / "ip_pause0.png", Color::rgba(0.18, 0.22, 0.30), Color::rgba(0.40, 0.48, 0.62),
                       true) &&
         ok;
    ok = drawClockFace(out / "ip_pause1.png", Color::rgba(0.25, 0.20, 0.35), Color::rgba(0.58, 0.46, 0.72),
                       true) &&
         ok;
    for (int d = 0; d <= 9; ++d)
        ok = drawDigit(out / numbered("n", d, ".png"), d) && ok;
    // One hue for each rays picture; the loop's count of 4 has to match this list.
    const double hues[] = {0.58, 0.33, 0.08, 0.78};
    for (int i = 0; i < 4; ++i)
        ok = drawRays(out / numbered("ip_rays", i + 1, ".png"), hues[i]) && ok;
    return ok;
}

}  // namespace resgen
