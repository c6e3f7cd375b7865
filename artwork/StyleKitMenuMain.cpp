// Main menu button (four suit tiles over "menu") and the poker play button (PLAY! under stars).
#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// Only x varies, so the four tiles share size and height; steps of 39.42 to 39.6 leave a little
// over 6 between them.
Outline tile(double x) {
    return Outline::roundedRect({x, -0.3, 33.21, 55.3}, 3.11, 3.27);
}

// Diamond with concave sides; each point is flattened to a short straight edge.
Outline concaveDiamond() {
    // curveTo takes the end point first, then the two control points, which are pulled in towards
    // the middle to hollow the side. The coordinates are absolute and centred on the last tile, at
    // 137.44 + 33.21 / 2 = 154.045, so the two must move together.
    Outline o;
    o.moveTo({153.93, 15.25}).lineTo({154.16, 15.25});
    o.curveTo({165.57, 27.23}, {157, 20.5}, {161, 24.5});
    o.lineTo({165.57, 27.47});
    o.curveTo({154.16, 39.45}, {161, 30.2}, {157, 34.2});
    o.lineTo({153.93, 39.45});
    o.curveTo({142.52, 27.47}, {151.1, 34.2}, {147.1, 30.2});
    o.lineTo({142.52, 27.23});
    o.curveTo({153.93, 15.25}, {147.1, 24.5}, {151.1, 20.5});
    return o.close();
}

// PLAY! as one compound outline: letters clockwise, counters reversed.
Outline playLetters() {
    Outline o;
    const double top = 34.06, h = 50.44;
    const Box p{18.5, top, 30.15, h};
    o.append(glyph('P', p));
    // Counters are placed as fractions of their letter's box, so they follow it when it changes:
    // here x is 18.5 + 0.42 * 30.15, about 31.16.
    o.append(glyphCounter('P', {p.x + 0.42 * p.w, top + 0.16 * h, 0.32 * p.w, 0.3 * h}));
    o.append(glyph('L', {51.68, top, 29.98, h}));
    const Box a{83.74, top, 34.56, h};
    o.append(glyph('A', a));
    o.append(glyphCounter('A', {a.x + 0.41 * a.w, top + 0.3 * h, 0.18 * a.w, 0.32 * h}));
    o.append(glyph('Y', {119.89, top, 33.18, h}));
    o.append(glyph('!', {159.02, 34.06, 10.16, 36.25}));
    // The dot ends at 74.41 + 10.09 = 84.5, level with the foot of the letters at 34.06 + 50.44.
    o.append(Outline::ellipse({159.02, 74.41, 10.16, 10.09}));
    return o;
}

}  // namespace

void StyleKitMenu::drawMainMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color darkGrey{0.267, 0.267, 0.267, 1};
    const Color lightGrey{0.812, 0.812, 0.812, 1};
    const Color red{0.694, 0.302, 0.286, 1};
    const Color paleGrey{0.812, 0.812, 0.812, 0.803};

    toolbarLabel(ctx, "menu", {19, 58, 152, 27});
    fill(ctx, tile(19), darkGrey);
    // Each suit is painted after its tile and centred on it: 24.46 + 22.29 / 2 and 19 + 33.21 / 2
    // both give about 35.6.
    fill(ctx, clubPolygon({24.46, 14.84, 22.29, 25.02}, 96), lightGrey);
    fill(ctx, tile(58.42), red);
    // paleGrey is partly transparent, so the red tile tints the heart, and likewise the diamond.
    fill(ctx, heartCurves({63, 15.76, 24.06, 23.18}), paleGrey);
    fill(ctx, tile(98.02), darkGrey);
    fill(ctx, spadePolygon({103.79, 14.49, 21.67, 25.73}, 96), lightGrey);
    fill(ctx, tile(137.44), red);
    fill(ctx, concaveDiamond(), paleGrey);
}

void StyleKitMenu::drawMainMenu() {
    drawMainMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawMenuPlayWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color red{0.88, 0.12, 0.2, 1};
    const Color black{0, 0, 0, 1};
    const Color paleYellow{1, 1, 0.4, 1};
    const Color nearBlack{0.098, 0.098, 0.098, 1};
    const Color orange{1, 0.52, 0, 1};
    const Color darkRed{0.68, 0.04, 0.08, 1};
    const platform::Gradient letters = gradient2(red, darkRed);
    const platform::Gradient stars = gradient2(paleYellow, orange);

    const Outline word = playLetters();
    // Stroked before the fill, which hides the inner half of the line and leaves 1.46 of black
    // round the letters.
    stroke(ctx, word, black, {2.92, 10.02, true, 145.95, 29.19});
    radialFill(ctx, word, letters, {98.21, 78.94}, 91.5);

    // The centre is the middle of the box and the radius half its diagonal, so 22.2 by 22.22 gives
    // 15.7; change them together.
    struct Star {
        Box box;
        Pt centre;
        double radius;
    };
    static constexpr Star kStars[] = {
        {{85.32, 2.11, 22.2, 22.22}, {96.42, 13.22}, 15.7},
        {{109.1, 12.76, 16.9, 16.92}, {117.55, 21.22}, 11.96},
        {{65.56, 12.76, 16.9, 16.92}, {74.01, 21.22}, 11.96},
        {{135.59, 17.06, 12.61, 12.62}, {141.89, 23.37}, 8.92},
        {{44.71, 17.06, 12.6, 12.62}, {51.01, 23.37}, 8.92},
    };
    for (const Star& s : kStars) {
        const Outline star = starInBox(s.box);
        stroke(ctx, star, nearBlack, {1.08, 10.02, true, 53.94, 10.79});
        radialFill(ctx, star, stars, s.centre, s.radius);
    }
}

void StyleKitMenu::drawMenuPlay() {
    drawMenuPlayWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
