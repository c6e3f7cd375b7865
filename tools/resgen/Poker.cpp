// Poker pictures: chips of every denomination, the two table felts and the table-choice
// buttons, computer players' avatars and the default avatar, the player cells' boards,
// badges and blind markers, and the pictures the vector artwork draws by name. Pictures
// that the artwork draws "at their own size" are made at exactly the size of their clip.
#include <cmath>
#include <string>

#include "tools/resgen/Canvas.h"
#include "tools/resgen/Families.h"
#include "tools/resgen/Widgets.h"

namespace resgen {

namespace {

// Every measure but the shadow is a fraction of `r`, so one routine serves the 60-pixel
// denomination chips and the 20-pixel ones used as decoration. The layers go from the outside in:
// body, edge inserts, dashed ring, label disc, text and last the sheen, each painted over the one
// before. An empty `label` gives a plain chip.
void drawChip(GraphicsContext& ctx, Point c, double r, const Color& base, const Color& edge,
              const std::string& label) {
    // The shadow's offset and blur are fixed pixels and do not shrink with `r`. It is cleared
    // right after the body is filled, or every insert, ring and letter would cast one of its own.
    ctx.setShadow({0, 2}, 3, Color::rgba(0, 0, 0, 0.45));
    ctx.setFillColor(base);
    ctx.fillEllipse({c.x - r, c.y - r, 2 * r, 2 * r});
    ctx.clearShadow();
    // Edge inserts, evenly round the rim (the table turns chips at random).
    ctx.setFillColor(edge);
    for (int i = 0; i < 8; ++i) {
        // Each turn of the loop starts from the saved transform, so the angles do not add up.
        // Insert `i` sits at `i` times 45 degrees, and eight of them close the circle. The
        // rectangle is described at the top of a chip centred on the origin, which is why the
        // translation has to come before the rotation.
        ctx.save();
        ctx.translate(c.x, c.y);
        ctx.rotate(i * M_PI / 4);
        ctx.fillPath(Path::roundedRect({-r * 0.13, -r, r * 0.26, r * 0.24}, r * 0.04));
        ctx.restore();
    }
    ctx.setStrokeColor(edge.withAlpha(0.9));
    ctx.setLineWidth(r * 0.05);
    // The dashed ring at 0.68 r runs in the band between the inner ends of the inserts (0.76 r)
    // and the label disc (0.55 r). The dash pattern stays in the context until it is reset, so it
    // is emptied before the disc's solid outline is stroked below.
    ctx.setLineDash({r * 0.12, r * 0.08}, 0);
    ctx.strokePath(Path::ellipse({c.x - r * 0.68, c.y - r * 0.68, r * 1.36, r * 1.36}));
    ctx.setLineDash({}, 0);
    ctx.setFillColor(mix(base, Color::white(), 0.75));
    ctx.fillEllipse({c.x - r * 0.55, c.y - r * 0.55, r * 1.1, r * 1.1});
    ctx.setStrokeColor(mix(base, Color::black(), 0.3));
    ctx.setLineWidth(r * 0.03);
    ctx.strokePath(Path::ellipse({c.x - r * 0.55, c.y - r * 0.55, r * 1.1, r * 1.1}));
    // Longer labels get smaller type so that they stay within the disc. At a radius of 60, "5" and
    // "1K" are set at 33.6, "500" at 26.4 and "100K" at 20.4. A label of five or more characters
    // would still use the last size.
    const double size = label.size() <= 2 ? r * 0.56 : label.size() == 3 ? r * 0.44 : r * 0.34;
    drawCentredText(ctx, label, c, "LiberationSans-Bold", size, mix(base, Color::black(), 0.35));
    // A soft sheen across the top.
    ctx.save();
    // The gradient rectangle covers just the upper half of the chip and reaches zero alpha at the
    // centre line, so no seam shows there. The clip keeps its corners from spilling outside the
    // round edge.
    ctx.clipToPath(Path::ellipse({c.x - r, c.y - r, 2 * r, 2 * r}));
    fillLinear(ctx, {c.x - r, c.y - r, 2 * r, r}, Color::rgba(1, 1, 1, 0.22), Color::rgba(1, 1, 1, 0));
    ctx.restore();
}

bool chip(const std::filesystem::path& out, const std::string& name, const std::string& label,
          const Color& base, const Color& edge) {
    // A radius of 60 in a 128-pixel square leaves a few pixels for the shadow. The centre is one
    // pixel above the middle because the shadow falls downwards: the chip ends at row 123 and five
    // rows remain under it.
    auto ctx = makeCanvas(128, 128);
    drawChip(*ctx, {64, 63}, 60, base, edge, label);
    return save(*ctx, out / name);
}

// The table is built as nested shapes with fully rounded ends: the wooden rail, the felt inside
// it, then a gold line on the felt. `seed` decides the felt's noise, so the two tables get
// different grain while each one repeats exactly from run to run.
bool table(const std::filesystem::path& file, const Color& felt, const std::string& mark, uint64_t seed) {
    const int w = 960, h = 640;
    auto ctx = makeCanvas(w, h);
    const Rect rail{8, 8, w - 16.0, h - 20.0};
    ctx->setShadow({0, 8}, 14, Color::rgba(0, 0, 0, 0.6));
    ctx->setFillColor(Color::rgba(0.35, 0.18, 0.08));
    // The rail is filled twice. This flat fill exists to cast the shadow, which has to happen
    // without a clip, since a clip to the rail would cut away the part that falls outside it. The
    // wood gradient then covers the flat brown.
    ctx->fillPath(Path::roundedRect(rail, rail.height() / 2));
    ctx->clearShadow();
    ctx->save();
    ctx->clipToPath(Path::roundedRect(rail, rail.height() / 2));
    fillLinear(*ctx, rail, Color::rgba(0.55, 0.30, 0.14), Color::rgba(0.25, 0.12, 0.05));
    ctx->restore();
    const Rect inner = rail.insetBy(44, 44);
    const Path feltPath = Path::roundedRect(inner, inner.height() / 2);
    ctx->save();
    ctx->clipToPath(feltPath);
    fillRadial(*ctx, inner, {inner.midX(), inner.midY() - 40}, inner.width() * 0.6,
               mix(felt, Color::white(), 0.18), mix(felt, Color::black(), 0.35));
    // The noise has to be laid while the felt's clip is still in force, because the tiles fill the
    // whole rectangle, including the corners that belong to the rail.
    tileImage(*ctx, noiseTile(128, 0.14, seed), inner);
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(0.95, 0.80, 0.40, 0.8));
    ctx->setLineWidth(3);
    ctx->strokePath(Path::roundedRect(inner.insetBy(22, 22), (inner.height() - 44) / 2));
    ctx->setStrokeColor(Color::rgba(0, 0, 0, 0.5));
    ctx->setLineWidth(4);
    // Stroked after the clip is gone, so that both halves of the 4-pixel line survive: two pixels
    // on the wood and two on the felt.
    ctx->strokePath(feltPath);
    drawCentredText(*ctx, mark, {w / 2.0, h * 0.36}, "LiberationSerif-Bold", 42, Color::rgba(1, 1, 1, 0.16));
    return save(*ctx, file);
}

bool tableChoice(const std::filesystem::path& file, int n) {
    auto ctx = makeCanvas(200, 290);
    const Rect r{4, 4, 192, 282};
    const Color colours[] = {Color::rgba(0.10, 0.45, 0.22), Color::rgba(0.12, 0.30, 0.62),
                             Color::rgba(0.50, 0.14, 0.55), Color::rgba(0.10, 0.10, 0.12)};
    // `n` must be at least 1, as zero would index before the array. Values above 4 start again at
    // the first colour, so table 5 would look like table 1 apart from its number and stars.
    const Color c = colours[(n - 1) % 4];
    ctx->save();
    ctx->clipToPath(Path::roundedRect(r, 16));
    fillLinear(*ctx, r, mix(c, Color::white(), 0.2), mix(c, Color::black(), 0.3));
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(0.95, 0.8, 0.4));
    ctx->setLineWidth(4);
    ctx->strokePath(Path::roundedRect(r.insetBy(4, 4), 12));
    drawCentredText(*ctx, "TABLE", {100, 46}, "LiberationSans-Bold", 30, Color::white());
    drawCentredText(*ctx, std::to_string(n), {100, 110}, "LiberationSans-Bold", 80, Color::rgba(1, 0.9, 0.5));
    for (int i = 0; i < n; ++i) {
        ctx->setFillColor(Color::rgba(1, 0.85, 0.3));
        // The row of stars is centred on x = 100 for any count. With `n` = 4 the offsets are -1.5,
        // -0.5, 0.5 and 1.5 times 40, giving centres at 40, 80, 120 and 160. With `n` = 1 the
        // single star sits at 100.
        ctx->fillPath(starPath({100 + (i - (n - 1) / 2.0) * 40, 176}, 16, 7));
    }
    const Color chipColours[] = {Color::rgba(0.8, 0.1, 0.1), Color::rgba(0.1, 0.3, 0.8),
                                 Color::rgba(0.1, 0.1, 0.1)};
    for (int i = 0; i < 3; ++i)
        drawChip(*ctx, {60 + i * 40.0, 236}, 20, chipColours[i], Color::white(), "");
    return save(*ctx, file);
}

// A head-and-shoulders portrait on a clear background, varied by the seed: skin, hair,
// clothes, glasses, beard.
bool avatar(const std::filesystem::path& file, uint64_t seed, bool silhouette) {
    auto ctx = makeCanvas(256, 256);
    // The portrait depends on the order in which numbers are drawn from this generator, and the
    // number discarded below counts as part of that order. Adding, removing or moving a draw
    // changes every later feature of the seeded faces.
    Rng rng(seed);
    // The background stays clear: the seat record draws the picture over one of the rays
    // pictures, which must show around the head.
    if (!silhouette)
        rng.next();
    const Color skins[] = {Color::rgba(0.98, 0.84, 0.72), Color::rgba(0.90, 0.72, 0.56),
                           Color::rgba(0.76, 0.55, 0.38), Color::rgba(0.55, 0.36, 0.22),
                           Color::rgba(0.40, 0.26, 0.16)};
    const Color hairs[] = {Color::rgba(0.12, 0.08, 0.05), Color::rgba(0.40, 0.24, 0.10),
                           Color::rgba(0.85, 0.68, 0.30), Color::rgba(0.60, 0.20, 0.08),
                           Color::rgba(0.75, 0.75, 0.75), Color::rgba(0.20, 0.20, 0.22)};
    // The bounds given to `intIn` match the last index of each array, so a colour added to either
    // one needs its bound changed too. A silhouette draws no numbers at all: skin, hair and shirt
    // share one pale tone and merge into a single figure, and the seed has no effect on it.
    const Color skin = silhouette ? Color::rgba(0.80, 0.83, 0.88) : skins[rng.intIn(0, 4)];
    const Color hair = silhouette ? Color::rgba(0.80, 0.83, 0.88) : hairs[rng.intIn(0, 5)];
    const Color shirt = silhouette ? Color::rgba(0.80, 0.83, 0.88) : hsv(rng.uniform(), 0.6, 0.7);
    const int hairStyle = silhouette ? 0 : rng.intIn(0, 3);
    // Shoulders.
    ctx->setFillColor(shirt);
    // The shoulders run on to row 316, far below the 256-pixel canvas. With a radius of 60 the
    // lower corners begin to curve exactly at row 256, so the visible part has straight sides down
    // to the bottom edge.
    ctx->fillPath(Path::roundedRect({40, 196, 176, 120}, 60));
    ctx->setFillColor(skin);
    ctx->fillPath(Path::rect({108, 160, 40, 44}));
    // This must be painted before the face, which then covers the middle of it. Style 2 also gets
    // the fringe further down, because that is drawn for every style except the cap.
    if (hairStyle == 2) {
        // Long hair falls behind the head.
        ctx->setFillColor(hair);
        ctx->fillPath(Path::roundedRect({74, 70, 108, 150}, 40));
    }
    ctx->setFillColor(skin);
    ctx->fillEllipse({82, 62, 92, 112});
    ctx->fillEllipse({74, 112, 16, 24});
    ctx->fillEllipse({166, 112, 16, 24});
    ctx->setFillColor(hair);
    if (hairStyle != 3) {
        // The outline goes over the crown from temple to temple and comes back along the hairline.
        // On the centre line the outer curve peaks at row 58, just above the head's top at 62, and
        // the hairline reaches row 95, well clear of the eyes at 114.
        Path top;
        top.moveTo({80, 112});
        top.addCurveTo({176, 112}, {76, 40}, {180, 40});
        top.addQuadCurveTo({80, 112}, {128, 78});
        top.close();
        ctx->fillPath(top);
    } else {
        // A cap.
        ctx->setFillColor(hsv(rng.uniform(), 0.7, 0.6));
        ctx->fillPath(Path::roundedRect({80, 56, 96, 40}, 20));
        ctx->fillPath(Path::roundedRect({120, 84, 76, 12}, 6));
    }
    if (!silhouette) {
        const Color eye = Color::rgba(0.1, 0.1, 0.12);
        ctx->setFillColor(eye);
        ctx->fillEllipse({106, 114, 10, 12});
        ctx->fillEllipse({140, 114, 10, 12});
        ctx->setStrokeColor(mix(skin, Color::black(), 0.45));
        ctx->setLineWidth(3);
        Path mouth;
        mouth.moveTo({112, 148});
        // The curve passes halfway between its end points and its control point. The control lies
        // between rows 154 and 162 and the ends at 148, so the middle dips by 3 to 7 pixels and
        // every face smiles a little.
        mouth.addQuadCurveTo({144, 148}, {128, 158 + rng.range(-4, 4)});
        ctx->strokePath(mouth);
        // The chance is drawn whether or not glasses follow, and drawing them uses no further
        // numbers, so the beard's chance below does not depend on the outcome here. Each lens is
        // centred on its eye horizontally, at x = 111 and x = 145.
        if (rng.uniform() < 0.3) {
            ctx->setStrokeColor(Color::rgba(0.1, 0.1, 0.1));
            ctx->setLineWidth(3);
            ctx->strokePath(Path::ellipse({98, 106, 26, 22}));
            ctx->strokePath(Path::ellipse({132, 106, 26, 22}));
        }
        if (rng.uniform() < 0.25) {
            ctx->setFillColor(hair.withAlpha(0.9));
            // A crescent from cheek to cheek. On the centre line it spans rows 146 to 172.5, so it
            // stops just short of the chin at 174. It is painted last and therefore lies over the
            // mouth.
            Path beard;
            beard.moveTo({88, 132});
            beard.addCurveTo({168, 132}, {92, 186}, {164, 186});
            beard.addQuadCurveTo({88, 132}, {128, 160});
            beard.close();
            ctx->fillPath(beard);
        }
    }
    return save(*ctx, file);
}

bool woodBoard(const std::filesystem::path& file) {
    const int w = 263, h = 154;
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillLinear(*ctx, r, Color::rgba(0.62, 0.40, 0.20), Color::rgba(0.42, 0.25, 0.11));
    Rng rng(51);
    for (int i = 0; i < 40; ++i) {
        Path p;
        // The three values are drawn in the order written, which C++ guarantees for separate
        // declarators. `f` is in radians per pixel: 0.02 gives a wave about 314 pixels long, 0.05
        // one of about 126. Adding `i` to the phase below keeps neighbouring grain lines from
        // waving in step.
        const double y = rng.range(0, h), amp = rng.range(1, 4), f = rng.range(0.02, 0.05);
        p.moveTo({0, y});
        for (int x = 0; x <= w; x += 8)
            p.addLineTo({double(x), y + amp * std::sin(x * f + i)});
        ctx->setStrokeColor(Color::rgba(0.25, 0.12, 0.04, rng.range(0.1, 0.3)));
        ctx->setLineWidth(rng.range(0.8, 2));
        ctx->strokePath(p);
    }
    tileImage(*ctx, noiseTile(64, 0.1, 52), r);
    return save(*ctx, file);
}

bool circuitBoard(const std::filesystem::path& file) {
    const int w = 263, h = 154;
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillLinear(*ctx, r, Color::rgba(0.05, 0.35, 0.22), Color::rgba(0.02, 0.20, 0.12));
    Rng rng(53);
    ctx->setStrokeColor(Color::rgba(0.55, 0.85, 0.45, 0.55));
    ctx->setLineWidth(2);
    for (int i = 0; i < 30; ++i) {
        Path p;
        // Starting points snap to a 10-pixel grid (137 becomes 140), and every step below is a
        // multiple of 10 as well, so the traces share that grid. The braces matter: they fix the
        // order of the two draws, x first, then y.
        Point q{std::round(rng.range(0, w) / 10) * 10, std::round(rng.range(0, h) / 10) * 10};
        p.moveTo(q);
        for (int k = 0; k < 3; ++k) {
            const double len = rng.intIn(2, 6) * 10.0;
            switch (rng.intIn(0, 3)) {
                case 0:
                    q.x += len;
                    break;
                case 1:
                    q.x -= len;
                    break;
                // The diagonal moves the full length on both axes, so it is about 1.4 times as
                // long as a straight step. Going down happens just in this case, always together
                // with a move to the right.
                case 2:
                    q.y += len;
                    q.x += len;
                    break;
                default:
                    q.y -= len;
                    break;
            }
            p.addLineTo(q);
        }
        ctx->strokePath(p);
        // `q` now holds the end of the trace, where the solder pad goes. The loop changes the fill
        // colour alone, so the stroke settings made before it hold for all thirty traces.
        ctx->setFillColor(Color::rgba(0.85, 0.75, 0.35, 0.8));
        ctx->fillEllipse({q.x - 3, q.y - 3, 6, 6});
    }
    for (int i = 0; i < 4; ++i) {
        ctx->setFillColor(Color::rgba(0.08, 0.08, 0.1, 0.9));
        // The limits keep each 36 by 24 block inside the board: x is at most 213, so its right
        // edge is at most 249 of 263, and y is at most 114, so its bottom is at most 138 of 154.
        ctx->fillRect({rng.range(10, w - 50), rng.range(10, h - 40), 36, 24});
    }
    return save(*ctx, file);
}

bool badge(const std::filesystem::path& file, int w, int h, const Color& color) {
    auto ctx = makeCanvas(w, h);
    // The one-pixel inset leaves room for the outer half of the 2-pixel outline. The radius is
    // half the height of the inset shape, which makes a pill: a 192 by 48 badge gets a 190 by 46
    // shape with radius 23.
    const Rect r{1, 1, w - 2.0, h - 2.0};
    const Path p = Path::roundedRect(r, h / 2.0 - 1);
    ctx->save();
    ctx->clipToPath(p);
    fillLinear(*ctx, r, mix(color, Color::white(), 0.25), mix(color, Color::black(), 0.3));
    ctx->restore();
    ctx->setStrokeColor(Color::rgba(1, 1, 1, 0.6));
    ctx->setLineWidth(2);
    ctx->strokePath(p);
    return save(*ctx, file);
}

bool marker(const std::filesystem::path& file, const std::string& letter, const Color& color,
            const Color& text) {
    auto ctx = makeCanvas(32, 32);
    ctx->setFillColor(color);
    ctx->fillEllipse({1, 1, 30, 30});
    ctx->setStrokeColor(Color::rgba(0, 0, 0, 0.5));
    ctx->setLineWidth(1.5);
    ctx->strokePath(Path::ellipse({1.5, 1.5, 29, 29}));
    drawCentredText(*ctx, letter, {16, 16}, "LiberationSans-Bold", 18, text);
    return save(*ctx, file);
}

bool casinoPicture(const std::filesystem::path& file, int w, int h, bool cards) {
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillRadial(*ctx, r, {w / 2.0, h / 2.0}, w * 0.7, Color::rgba(0.16, 0.55, 0.30),
               Color::rgba(0.03, 0.22, 0.10));
    // The scale is 1 at a height of 167 and about 0.46 at 77. Card, pip and chip sizes are
    // multiplied by it, while the anchor points are fractions of the canvas, so both pictures keep
    // the same layout.
    const double s = h / 167.0;
    if (cards) {
        for (int i = 0; i < 3; ++i) {
            ctx->save();
            // The cards fan out round a point near the bottom of the picture. Each is described as
            // lying above that point and turned by -0.35, 0 or 0.35 radians, about 20 degrees
            // either way. Later cards overlap earlier ones, with the diamond on top.
            ctx->translate(w * 0.38, h * 0.95);
            ctx->rotate((i - 1) * 0.35);
            const Rect card{-34 * s, -130 * s, 68 * s, 98 * s};
            ctx->setShadow({0, 2}, 3, Color::rgba(0, 0, 0, 0.4));
            ctx->setFillColor(Color::white());
            ctx->fillPath(Path::roundedRect(card, 6 * s));
            ctx->clearShadow();
            const Suit suit = i == 0 ? Suit::Spades : i == 1 ? Suit::Hearts : Suit::Diamonds;
            ctx->setFillColor(i == 0 ? Color::rgba(0.08, 0.08, 0.1) : Color::rgba(0.8, 0.07, 0.13));
            ctx->fillPath(suitPath(suit, {-16 * s, -100 * s, 32 * s, 36 * s}));
            ctx->restore();
        }
    }
    const Color chips[] = {Color::rgba(0.8, 0.1, 0.1), Color::rgba(0.1, 0.3, 0.8), Color::rgba(0.1, 0.1, 0.1),
                           Color::rgba(0.9, 0.7, 0.1)};
    for (int i = 0; i < 4; ++i) {
        // The stacks hold 3, 4, 5 and 6 chips. Each is drawn from the bottom up, so that a higher
        // chip covers the one beneath and leaves a 9-pixel rim showing at full scale.
        for (int k = 0; k < 3 + i; ++k) {
            drawChip(*ctx, {w * (cards ? 0.66 : 0.22) + i * 26 * s, h * 0.78 - k * 9 * s}, 20 * s, chips[i],
                     Color::white(), "");
        }
    }
    return save(*ctx, file);
}

bool speechBubble(const std::filesystem::path& file) {
    auto ctx = makeCanvas(200, 177);
    // Body and tail belong to one path, so a single fill casts a single shadow. Filled separately,
    // the tail would drop its shadow onto the body. The tail starts at row 130, six rows inside
    // the body, to leave no gap at the joint.
    Path bubble = Path::roundedRect({6, 6, 188, 130}, 30);
    bubble.moveTo({60, 130});
    bubble.addLineTo({40, 172});
    bubble.addLineTo({96, 130});
    bubble.close();
    ctx->setShadow({0, 3}, 5, Color::rgba(0, 0, 0, 0.4));
    ctx->setFillColor(Color::white());
    ctx->fillPath(bubble);
    ctx->clearShadow();
    return save(*ctx, file);
}

bool winHeader(const std::filesystem::path& file) {
    const int w = 632, h = 256;
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillRadial(*ctx, r, {w / 2.0, h * 0.6}, w * 0.6, Color::rgba(0.98, 0.78, 0.25),
               Color::rgba(0.70, 0.30, 0.05));
    Path rays;
    for (int i = 0; i < 24; ++i) {
        // Each ray is 7.5 degrees wide and a new one starts every 15 degrees, so light and gap are
        // equal. A length of 700 reaches past the picture's edges in every direction, the farthest
        // corner being about 351 pixels from the centre.
        const double a0 = i * M_PI / 12, a1 = a0 + M_PI / 24;
        rays.moveTo({w / 2.0, h * 0.6});
        rays.addLineTo({w / 2.0 + 700 * std::cos(a0), h * 0.6 + 700 * std::sin(a0)});
        rays.addLineTo({w / 2.0 + 700 * std::cos(a1), h * 0.6 + 700 * std::sin(a1)});
        rays.close();
    }
    ctx->setFillColor(Color::rgba(1, 1, 1, 0.15));
    ctx->fillPath(rays);
    // The banner writes "Final Score" and the score over the lower half (rows 130 to 225 of
    // this picture): keep a dark plate there so the white text reads, the headline above it.
    ctx->setFillColor(Color::rgba(0.25, 0.08, 0.0, 0.45));
    ctx->fillPath(Path::roundedRect({170, 124, 292, 104}, 18));
    ctx->setShadow({0, 3}, 5, Color::rgba(0, 0, 0, 0.5));
    drawCentredText(*ctx, "YOU WIN!", {w / 2.0, 78}, "LiberationSans-Bold", 60, Color::white());
    // The headline's shadow has not been cleared, so the stars cast it too.
    ctx->setFillColor(Color::rgba(1, 0.95, 0.6));
    for (int i = 0; i < 5; ++i)
        ctx->fillPath(starPath({w / 2.0 + (i - 2) * 56.0, 26}, 14, 6));
    return save(*ctx, file);
}

bool scoreBoard(const std::filesystem::path& file) {
    const int w = 510, h = 236;
    auto ctx = makeCanvas(w, h);
    const Rect r{0, 0, double(w), double(h)};
    fillLinear(*ctx, r, Color::rgba(0.10, 0.16, 0.30), Color::rgba(0.03, 0.06, 0.14));
    // Stripes behind the banner's seven rows (their boxes start 36, 61, 86, 118, 143, 168 and
    // 193 pixels down this picture).
    int row = 0;
    for (double top : {36.0, 61.0, 86.0, 118.0, 143.0, 168.0, 193.0}) {
        // `row` advances as it is read: rows 0, 2, 4 and 6 get the stronger alpha 0.09, the others
        // 0.04. It counts rows and ignores position, so the wider step from 86 to 118 does not
        // upset the alternation.
        ctx->setFillColor(Color::rgba(1, 1, 1, row++ % 2 ? 0.04 : 0.09));
        ctx->fillPath(Path::roundedRect({10, top + 5, 490, 24}, 6));
    }
    return save(*ctx, file);
}

}  // namespace

// In each `ok = f(...) && ok` the call stands on the left, so it runs even after an earlier
// failure. One picture that cannot be written does not stop the rest, yet the result stays false.
// Turned round, the first failure would skip everything after it.
bool generatePoker(const std::filesystem::path& out) {
    bool ok = true;
    struct Chip {
        const char* name;
        const char* label;
        Color base, edge;
    };
    const Color white = Color::white();
    const Chip chips[] = {
        {"ip_chip_1.png", "1", Color::rgba(0.92, 0.92, 0.90), Color::rgba(0.20, 0.35, 0.75)},
        {"ip_chip_5.png", "5", Color::rgba(0.80, 0.10, 0.12), white},
        {"ip_chip_10.png", "10", Color::rgba(0.12, 0.32, 0.78), white},
        {"ip_chip_20.png", "20", Color::rgba(0.90, 0.80, 0.20), Color::rgba(0.25, 0.25, 0.25)},
        {"ip_chip_50.png", "50", Color::rgba(0.95, 0.50, 0.10), white},
        {"ip_chip_100.png", "100", Color::rgba(0.12, 0.12, 0.14), white},
        {"ip_chip_500.png", "500", Color::rgba(0.50, 0.16, 0.62), white},
        {"ip_chip_1000.png", "1K", Color::rgba(0.92, 0.72, 0.18), Color::rgba(0.45, 0.28, 0.05)},
        {"ip_chip_2000.png", "2K", Color::rgba(0.95, 0.45, 0.65), white},
        {"ip_chip_5000.png", "5K", Color::rgba(0.50, 0.22, 0.10), Color::rgba(0.95, 0.85, 0.55)},
        {"ip_chip_10000.png", "10K", Color::rgba(0.40, 0.75, 0.92), Color::rgba(0.05, 0.25, 0.45)},
        {"ip_chip_50000.png", "50K", Color::rgba(0.10, 0.55, 0.50), white},
        {"ip_chip_100k.png", "100K", Color::rgba(0.72, 0.74, 0.78), Color::rgba(0.20, 0.20, 0.25)},
        {"ip_chip_500k.png", "500K", Color::rgba(0.05, 0.40, 0.15), Color::rgba(0.95, 0.85, 0.40)},
        {"ip_chip_1m.png", "1M", Color::rgba(0.98, 0.82, 0.25), Color::rgba(0.62, 0.08, 0.10)},
    };
    for (const Chip& c : chips)
        ok = chip(out, c.name, c.label, c.base, c.edge) && ok;

    ok = table(out / "table.png", Color::rgba(0.10, 0.50, 0.25), "VELMORA", 61) && ok;
    ok = table(out / "table_pro.png", Color::rgba(0.14, 0.24, 0.55), "VELMORA PRO", 62) && ok;
    for (int n = 1; n <= 4; ++n)
        ok = tableChoice(out / numbered("t", n, ".png"), n) && ok;

    // The seeds 701 to 716 are the avatars' identities: a changed offset would give every numbered
    // player a new face.
    for (int i = 1; i <= 16; ++i)
        ok = avatar(out / numbered("vl", i, ".png"), 700 + i, false) && ok;
    ok = avatar(out / "ip_default2.png", 699, true) && ok;

    ok = woodBoard(out / "ip_woodback.png") && ok;
    ok = circuitBoard(out / "ip_circuit.png") && ok;
    ok = badge(out / "ip_greengame.png", 192, 48, Color::rgba(0.12, 0.62, 0.25)) && ok;
    ok = badge(out / "ip_redgame.png", 192, 48, Color::rgba(0.78, 0.12, 0.12)) && ok;
    ok = marker(out / "ip_d.png", "D", Color::white(), Color::rgba(0.1, 0.1, 0.1)) && ok;
    ok = marker(out / "ip_b.png", "B", Color::rgba(0.15, 0.35, 0.85), Color::white()) && ok;
    ok = marker(out / "ip_s.png", "S", Color::rgba(0.98, 0.80, 0.20), Color::rgba(0.2, 0.15, 0.0)) && ok;
    ok = iconButton(out / "ip_rebuy.png", 176, 88, "Rebuy", Icon::Coin, Color::rgba(0.78, 0.55, 0.10)) && ok;

    ok = casinoPicture(out / "casino_Image.png", 312, 167, true) && ok;
    ok = casinoPicture(out / "pool_Image.png", 144, 77, false) && ok;
    {
        auto ctx = makeCanvas(44, 44);
        drawChip(*ctx, {22, 22}, 20, Color::rgba(0.80, 0.10, 0.12), Color::white(), "");
        ok = save(*ctx, out / "ca_icon.png") && ok;
    }
    {
        // The slot button shows this on each of its three little reels.
        auto ctx = makeCanvas(103, 133);
        fillLinear(*ctx, {0, 0, 103, 133}, Color::rgba(1, 1, 0.96), Color::rgba(0.88, 0.86, 0.80));
        ctx->setShadow({0, 2}, 2, Color::rgba(0, 0, 0, 0.4));
        drawCentredText(*ctx, "7", {51.5, 66}, "LiberationSerif-Bold", 100, Color::rgba(0.85, 0.08, 0.10));
        ok = save(*ctx, out / "image5.png") && ok;
    }
    ok = speechBubble(out / "speechBubble.png") && ok;
    ok = winHeader(out / "win_02.png") && ok;
    ok = scoreBoard(out / "scores.png") && ok;
    {
        // The win-screen buttons clip this to a rounded rectangle of radius 8.
        auto ctx = makeCanvas(144, 72);
        fillLinear(*ctx, {0, 0, 144, 72}, Color::rgba(0.98, 0.74, 0.22), Color::rgba(0.78, 0.45, 0.06));
        // The gloss is a second, translucent layer over the top 30 of the 72 rows, so it has to
        // follow the base gradient.
        fillLinear(*ctx, {0, 0, 144, 30}, Color::rgba(1, 1, 1, 0.3), Color::rgba(1, 1, 1, 0.05));
        ok = save(*ctx, out / "winimages.png") && ok;
    }
    return ok;
}

}  // namespace resgen
