// Casino-style artwork: the table-select sign, the power-up letters and the game and pot banners.
#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

const Color kBlack{0, 0, 0, 1};
const Color kGold{0.918, 0.784, 0.259, 1};
const Color kStarRim{0.098, 0.098, 0.098, 1};

// The brightest stop sits at 0.52, just past the middle, so a letter shines across its waist and
// darkens towards top and bottom. The casino and pot words share it, so a change here recolours
// both.
platform::Gradient letterGradient() {
    return platform::Gradient(std::vector<platform::GradientStop>{
        {0, {0.84, 0.6, 0.2, 1}}, {0.52, {1, 1, 0.4, 1}}, {1, {0.88, 0.68, 0.24, 1}}});
}

platform::Gradient starGradient() {
    return gradient2({1, 1, 0.4, 1}, {1, 0.52, 0, 1});
}

// The centre star of the casino sign; the smaller stars are this shape scaled into their boxes.
Outline centreStar() {
    return Outline::polygon({{84.78, 5.52},
                             {88.21, 12.81},
                             {95.87, 13.98},
                             {90.33, 19.65},
                             {91.64, 27.67},
                             {84.78, 23.88},
                             {77.92, 27.67},
                             {79.23, 19.65},
                             {73.69, 13.98},
                             {81.35, 12.81}});
}

// The centre is the middle of the box, in the same absolute coordinates, and the radius is half
// the box's diagonal, so the gradient just reaches the corners. A box of 22.18 by 22.15 gives the
// root of 11.09² + 11.075², about 15.67. Moving or resizing a box means working out the others
// again.
struct StarPlace {
    Box box;
    Pt centre;
    double radius;
};

// Reads stars[0] to stars[count - 1], so count must not exceed the length of the table passed in.
void drawStars(GraphicsContext& ctx, const StarPlace* stars, int count, const platform::Gradient& g,
               const Stroke& rim) {
    const Outline base = centreStar();
    for (int i = 0; i < count; ++i) {
        // Fitting starts from the base shape each time, so scaling does not build up from star to
        // star. The first casino box is the base shape's own extent, so that star keeps its size
        // and place.
        const Outline star = base.fittedTo(stars[i].box);
        // The rim goes first because a stroke straddles the outline: the opaque fill then covers
        // its inner half and leaves the outer half showing.
        stroke(ctx, star, kStarRim, rim);
        radialFill(ctx, star, g, stars[i].centre, stars[i].radius);
    }
}

Outline casinoLetters() {
    Outline o;
    o.append(glyph('C', {29.03, 54.58, 16.42, 36.87}));
    o.append(glyph('A', {46.7, 55.16, 19.98, 35.71}));
    // The hole of the A, listed right, top, left: counter-clockwise on screen, against the
    // letters, so that the non-zero rule leaves it open.
    o.append(Outline::polygon({{57.46, 72.82}, {55.77, 61.83}, {54.02, 72.82}}));
    o.append(glyph('S', {67.94, 54.56, 16.53, 36.89}));
    o.append(glyph('I', {86.29, 55.16, 10.17, 35.71}));
    o.append(glyph('N', {98.89, 55.16, 21.63, 35.71}));
    o.append(glyph('O', {122.79, 54.58, 16.29, 36.87}));
    o.append(glyphCounter('O', {128.97, 64.4, 3.93, 16.95}));
    return o;
}

Outline powerLetters() {
    Outline o;
    o.append(glyph('P', {23, 5.86, 22.79, 35.62}, 2.5));
    o.append(glyphCounter('P', {32.07, 15.94, 4.68, 5.24}));
    o.append(glyph('O', {47.16, 5.86, 31.86, 35.62}, 2.5));
    o.append(glyphCounter('O', {56.2, 15.94, 13.75, 15.42}));
    o.append(glyph('W', {79.15, 5.86, 39.82, 35.61}, 2.5));
    o.append(glyph('E', {120.34, 5.86, 19.99, 35.62}, 2.5));
    o.append(glyph('R', {141.7, 5.86, 24.09, 35.62}, 2.5));
    o.append(glyph('U', {57.9, 47.39, 23.84, 35.61}, 2.5));
    o.append(glyph('P', {83.12, 47.39, 22.78, 35.61}, 2.5));
    o.append(glyphCounter('P', {92.19, 57.46, 4.67, 5.24}));
    o.append(glyph('S', {107.28, 47.39, 23.83, 35.61}, 2.5));
    return o;
}

Outline potLetters() {
    Outline o;
    o.append(glyph('P', {16.37, 25.31, 14.65, 16.4}));
    o.append(glyphCounter('P', {23.01, 29.5, 3.26, 3.34}));
    o.append(glyph('O', {32.65, 25.05, 13.69, 16.92}));
    o.append(glyphCounter('O', {37.84, 29.55, 3.31, 7.79}));
    o.append(glyph('T', {47.95, 25.31, 15.58, 16.4}));
    return o;
}

// A picture at 0.48 of its size, from `origin`, cut to `clip` (in the scaled space).
void scaledPicture(GraphicsContext& ctx, const platform::Image& picture, Pt origin, const Box& clip) {
    // Translating before scaling keeps the origin in design units; the other way round, {10, 33}
    // would land at {4.8, 15.84}. A clip of 312 by 167 covers 149.76 by 80.16 of the design. The
    // restore keeps the scale away from the letters and stars drawn next.
    save(ctx);
    ctx.translate(origin.x, origin.y);
    ctx.scale(0.48, 0.48);
    image(ctx, picture, platform::Path::rect(rect(clip)), {clip.x, clip.y});
    restore(ctx);
}

const Color kStripGrey{0.196, 0.196, 0.196, 0.44};

}  // namespace

// All coordinates below belong to a 172 by 120 design. A frame that tests false ends the call
// before the context is fetched or the image looked up.
void StyleKitMenu::drawSelectMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 172, 120);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient letters = letterGradient();
    const platform::Gradient stars = starGradient();
    const platform::Image picture = imageNamed("casino_Image.png");

    const Outline emblem = casinoEmblem();
    stroke(ctx, emblem, kBlack, {4.72, 10, true, 235.98, 47.2});
    stroke(ctx, emblem, kGold, {3.77, 10, true, 188.79, 37.76});
    stroke(ctx, emblem, kBlack, {0.94, 10, true, 47.2, 9.44});
    scaledPicture(ctx, picture, {10, 33}, {0, 0, 312, 167});

    const Outline word = casinoLetters();
    stroke(ctx, word, kBlack, {0.94, 10, true, 47.2, 9.44});
    // Equal x values make the gradient vertical. It runs from the top to the bottom of the S, the
    // tallest letter: 54.56 to 54.56 + 36.89 = 91.45.
    linearFill(ctx, word, letters, {140.53, 54.56}, {140.53, 91.45}, true);

    static constexpr StarPlace kStars[] = {
        {{73.69, 5.52, 22.18, 22.15}, {84.78, 16.59}, 15.67},
        {{97.45, 16.14, 16.89, 16.86}, {105.9, 24.57}, 11.93},
        {{53.94, 16.14, 16.89, 16.86}, {62.38, 24.57}, 11.93},
        {{123.98, 20.43, 12.6, 12.57}, {130.28, 26.71}, 8.9},
        {{33.08, 20.43, 12.6, 12.57}, {39.38, 26.71}, 8.9},
    };
    drawStars(ctx, kStars, 5, stars, {0.94, 10, true, 47.2, 9.44});
}

void StyleKitMenu::drawSelectMenu() {
    drawSelectMenuWithFrame({0, 0, 172, 120}, Behavior::Stretch);
}

void StyleKitMenu::drawPowerupMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient g = gradient2({1, 0.28, 0.48, 1}, {0.96, 0, 0.28, 1});
    // One gradient spans both rows of letters: they cover about 142.8 by 77.1, and half that
    // diagonal is close to the radius.
    radialFill(ctx, powerLetters(), g, {94.51, 44.43}, 81.19);
}

void StyleKitMenu::drawPowerupMenu() {
    drawPowerupMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawGameBannerWithFrame(const Rect& frame, Behavior resizing, StyleKitText bannerText) {
    DrawingFrame f(frame, resizing, 480, 56);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Image icon = imageNamed("ca_icon.png");
    const platform::Path strip = platform::Path::roundedRect({5, 3, 469, 47}, 4);
    ctx.setFillColor(kStripGrey);
    ctx.fillPath(strip);
    strokePath(ctx, strip, {0.904, 0, 0, 0.498}, {.width = 2, .bevel = true});
    image(ctx, icon, platform::Path::rect({6, 5, 44, 44}), {6, 5});
    // The text box starts at x 50, where the icon ends (6 + 44), so the text is centred in the
    // room beside the icon and not on the strip.
    label(ctx, bannerText, "Arial-BoldMT", 24, Color::white(), Align::Centre, {50, 9, 406, 34});
}

void StyleKitMenu::drawGameBannerWithBannerText(StyleKitText bannerText) {
    drawGameBannerWithFrame({0, 0, 480, 56}, Behavior::Stretch, bannerText);
}

void StyleKitMenu::drawPotBannerWithFrame(const Rect& frame, Behavior resizing, StyleKitText potText) {
    DrawingFrame f(frame, resizing, 400, 56);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient letters = letterGradient();
    const platform::Gradient stars = starGradient();
    const platform::Image picture = imageNamed("pool_Image.png");

    const platform::Path strip = platform::Path::roundedRect({5, 3, 386, 49}, 4);
    ctx.setFillColor(kStripGrey);
    ctx.fillPath(strip);
    strokePath(ctx, strip, {1, 0, 0, 0.494}, {.width = 2, .bevel = true});
    label(ctx, potText, "Arial-BoldMT", 37, Color::white(), Align::Centre, {91, 3, 287, 49});

    // The casino emblem in small: x' = 5 + 0.4597 (x - 10), y' = 15.3 + 0.4589 (y - 33).
    const Outline emblem = casinoEmblem().transformed(
        Affine::translate(-10, -33).then(Affine::scale(0.4597, 0.4589)).then(Affine::translate(5, 15.3)));
    // The transform scales the outline's points, not the pen, so the casino sign's widths are
    // scaled by hand: 4.72 * 0.4597 is 2.17.
    stroke(ctx, emblem, kBlack, {2.17, 9.98, true, 108.53, 21.71});
    stroke(ctx, emblem, kGold, {1.73, 9.98, true, 86.82, 17.36});
    stroke(ctx, emblem, kBlack, {0.43, 9.98, true, 21.71, 4.34});
    scaledPicture(ctx, picture, {5, 15.3}, {0, 0, 144, 77});

    const Outline word = potLetters();
    stroke(ctx, word, kBlack, {0.41, 9.98, true, 20.3, 4.06});
    linearFill(ctx, word, letters, {63.91, 25.05}, {63.91, 41.97}, true);

    // The casino stars under the emblem's mapping, but about 1.1 further right: 5 + 0.4597 (73.69
    // - 10) is 34.28, against 35.39 here, while y needs no shift.
    static constexpr StarPlace kStars[] = {
        {{35.39, 2.69, 10.2, 10.16}, {40.49, 7.77}, 7.2},  {{46.31, 7.56, 7.76, 7.74}, {50.19, 11.43}, 5.48},
        {{26.31, 7.56, 7.76, 7.74}, {30.19, 11.43}, 5.48}, {{58.48, 9.53, 5.79, 5.77}, {61.38, 12.41}, 4.09},
        {{16.73, 9.53, 5.79, 5.77}, {19.63, 12.41}, 4.09},
    };
    drawStars(ctx, kStars, 5, stars, {0.5, 9.98, true, 24.81, 4.96});
}

void StyleKitMenu::drawPotBannerWithPotText(StyleKitText potText) {
    drawPotBannerWithFrame({0, 0, 400, 56}, Behavior::Stretch, potText);
}
