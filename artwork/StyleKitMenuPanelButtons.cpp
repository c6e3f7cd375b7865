// Button faces drawn by the panel artwork: reset challenge, about, scale and the two panels of
// winnable deals (redeal and play).
#include <cmath>

#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// --- Reset challenge: three stars in relief, each five stacked polygons.
struct StarLook {
    // One tilt serves all five polygons, so the layers of a star stay parallel. The table in
    // drawResetChallengeWithFrame fills this struct by position, so a field moved or added here
    // has to move there too.
    double tilt;
    Box body, face, rim, inset, highlight;
    Color bodyColor, faceColor, rimColor, insetColor, highlightColor;
};

// The order of the fills makes the relief: body at the back, then face, rim and inset, each
// painted over the one before.
void drawReliefStar(GraphicsContext& ctx, const StarLook& s) {
    fill(ctx, tiltedStar(s.body, s.tilt), s.bodyColor);
    fill(ctx, tiltedStar(s.face, s.tilt), s.faceColor);
    fill(ctx, tiltedStar(s.rim, s.tilt), s.rimColor);
    fill(ctx, tiltedStar(s.inset, s.tilt), s.insetColor);
    // The saved state keeps the 0.2 alpha from reaching the next star. Inside the caller's group
    // at 0.7 the highlight ends up at 0.2 * 0.7 = 0.14 strength.
    save(ctx);
    ctx.setAlpha(0.2);
    fill(ctx, tiltedStar(s.highlight, s.tilt), s.highlightColor);
    restore(ctx);
}

// --- Winnable-deal panels.

// The word "winnable" in heavy lower-case letters whose bottoms sag toward the middle, in word
// coordinates; each letter fitted to its own box, counters reversed so they stay open.
Outline winnableWord() {
    Outline o;
    auto roundBox = [](const Box& b, double r) { return Outline::roundedRect(b, r, r); };
    // The w is a zigzag band squeezed into its box, so these points give its shape and not its
    // final size.
    o.append(band({{6, 2}, {19, 40}, {36.5, 8}, {54, 40}, {67, 2}}, 12).fittedTo({0, 15.05, 73.13, 44.35}));
    o.append(roundBox({81.88, 16.56, 12.7, 45.26}, 6));
    // The dot shares the x and width of the stem of the i. It ends at 0.49 + 10.89 = 11.38 and the
    // stem starts at 16.56, which keeps them apart.
    o.append(Outline::ellipse({81.88, 0.49, 12.7, 10.89}));
    // Both n's use this shape, given as fractions of the box. A leg takes 0.28 of the width: for
    // the first n 0.28 * 45.29 = 12.7, as wide as the stem of the i.
    auto arch = [](const Box& b) {
        std::vector<Pt> pts{{0, 0},       {0.7, 0},     {1, 0.3},  {1, 1}, {0.72, 1},
                            {0.72, 0.36}, {0.28, 0.36}, {0.28, 1}, {0, 1}};
        for (Pt& p : pts) {
            p = {b.x + p.x * b.w, b.y + p.y * b.h};
        }
        return Outline::roundedPolygon(pts, 5);
    };
    o.append(arch({107.34, 17.01, 45.29, 48.78}));
    o.append(arch({164.92, 18.07, 45.29, 51.66}));
    // a: a top bar running into the right stem, and a bowl with its counter.
    const Box a{220.12, 17.85, 48.78, 49.74};
    o.append(Outline::roundedRect({a.x + 0.08 * a.w, a.y, 0.92 * a.w, 0.26 * a.h}, 6, 6));
    o.append(Outline::roundedRect({a.x + 0.7 * a.w, a.y, 0.3 * a.w, a.h}, 6, 6));
    o.append(Outline::roundedRect({a.x, a.y + 0.4 * a.h, 0.85 * a.w, 0.6 * a.h}, 14, 14));
    // The counter has to stay clear of the stem: it ends at 232.88 + 21.27 = 254.15 and the stem
    // starts at 220.12 + 0.7 * 48.78 = 254.27. Where bowl and stem overlap, one reversed contour
    // would cancel just one of them and the hole would close.
    o.append(Outline::ellipse({232.88, 42.31, 21.27, 16.99}, false));
    // b: the stem ends where the counter begins, so no part of the counter is filled twice over.
    o.append(roundBox({277.98, 0, 12.2, 64.3}, 6));
    o.append(Outline::roundedRect({277.98, 19.3, 49.67, 45}, 20, 20));
    o.append(Outline::ellipse({290.59, 25.34, 24.3, 28.87}, false));
    o.append(roundBox({336.58, 0, 12.71, 60.27}, 6));
    // e: a closed upper bowl over an open lower one.
    const Box e{360.04, 15.29, 48.32, 42.15};
    // The notch from 0.58 to 0.76 opens the lower bowl to the right. It starts at 15.29 + 0.58 *
    // 42.15 = 39.74 and the counter ends at 33.52, which leaves a crossbar about 6.2 thick.
    std::vector<Pt> ePts{{0.15, 0}, {0.85, 0}, {1, 0.15}, {1, 0.58}, {0.35, 0.58}, {0.35, 0.76},
                         {1, 0.76}, {1, 0.9},  {0.85, 1}, {0.15, 1}, {0, 0.85},    {0, 0.15}};
    for (Pt& p : ePts) {
        p = {e.x + p.x * e.w, e.y + p.y * e.h};
    }
    o.append(Outline::roundedPolygon(ePts, 6));
    o.append(Outline::ellipse({373.03, 22.5, 23.04, 11.02}, false));
    return o;
}

void drawWinnablePanel(const platform::Rect& frame, StyleKitResizingBehavior resizing, std::string_view text,
                       const Color& redealColor, const Color& redealTwo) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient word = gradient2({1, 0.68, 0.04, 1}, {1, 0.44, 0.04, 1});
    toolbarLabel(ctx, text, kToolbarLabelBox);

    Outline right = tiltedCard({106.24, 17.23}, 19.5, 30, 1.8, 21, {92.24, 0.47, 28, 33.52});
    // The heart is built around the origin, so it turns about its own centre by the card's 21
    // degrees before it moves to the card's centre. Reversed, it is a hole in the card that shows
    // what lies beneath, not a second colour.
    right.append(heartPolygon({-6.5, -6, 13, 12})
                     .transformed(Affine::rotate(21 * kDeg).then(Affine::translate(106.24, 17.23)))
                     .fittedTo({100.4, 10.04, 13.71, 13.07})
                     .reversed());
    fill(ctx, right, redealTwo);
    // Painted second, the left card covers the right one where their boxes overlap, from 92.24 to
    // 69 + 28.04 = 97.04. The club ends at 89.65 and the heart starts at 100.4, so neither hole
    // falls in that strip.
    Outline left = tiltedCard({83.02, 17.23}, 19.5, 30, 1.8, -21, {69, 0.47, 28.04, 33.53});
    left.append(clubPolygon({-6, -6.5, 12, 13})
                    .transformed(Affine::rotate(-21 * kDeg).then(Affine::translate(83.02, 17.23)))
                    .fittedTo({76.88, 10.67, 12.77, 13.99})
                    .reversed());
    fill(ctx, left, redealColor);
    toolbarLabel(ctx, text, kToolbarLabelBox);

    save(ctx);
    // A word point (x, y) lands at (13 + 0.4x, 29.14 + 0.4y). The e ends at 408.36, so the word
    // ends at 176.34 on the 192 wide canvas.
    ctx.translate(13, 29.14);
    ctx.scale(0.4, 0.4);
    const Outline letters = winnableWord();
    Stroke edge;
    edge.width = 1;
    edge.miterLimit = 9.99;
    edge.round = true;
    edge.dash = 224.39;
    edge.phase = 10;
    // The stroke has to come first: it also traces edges inside a letter, such as the stem of the
    // a within its bowl, and the fill then hides them.
    stroke(ctx, letters, {0, 0, 0, 1}, edge);
    // The fill covers the inner half of the stroke, leaving a thin black edge.
    radialFill(ctx, letters, word, {204.18, 34.86}, 119.32);
    restore(ctx);
}

}  // namespace

void StyleKitMenu::drawResetChallengeWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 260, 112);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    // The label takes the canvas from 76 down to 112. The lowest star box ends at 30.13 + 45.51 =
    // 75.64, just above it.
    label(ctx, "reset challenge", "Arial-BoldMT", 34, Color::lightGray(), Align::Centre, {0, 76, 260, 36});
    const StarLook stars[3] = {
        {-13.4,
         {59.2, 30.13, 45.07, 45.51},
         {59.2, 26.74, 44.21, 45.5},
         {66.98, 34.94, 30.13, 30.44},
         {65.83, 34.15, 30.11, 30.46},
         {70.44, 38.01, 23.51, 23.35},
         bulbRColor(),
         {1, 0, 0.32, 1},
         {1, 0.149, 0, 1},
         {0.694, 0.302, 0.286, 1},
         {0.68, 0.04, 0.08, 1}},
        {0,
         {97.94, 5.52, 64.62, 62.95},
         {98.01, 0.45, 64.55, 62.95},
         {108.37, 12.7, 43.7, 42.34},
         {109.09, 12.05, 42.29, 41.49},
         {113.26, 17.29, 33.9, 32.65},
         bulbGColor(),
         {0.56, 0.92, 0.2, 1},
         bulbGFilement(),
         {0.56, 0.92, 0.2, 1},
         bulbGColor()},
        {13.2,
         {156.46, 27.9, 45.07, 46.44},
         {157.32, 24.43, 44.21, 46.44},
         {163.62, 32.81, 30.13, 31.05},
         {164.78, 31.85, 30.12, 31.46},
         {166.78, 35.94, 23.51, 23.83},
         {0.2, 0.6, 0.76, 1},
         {0.28, 0.96, 1, 1},
         {0.24, 0.6, 1, 1},
         {0.48, 0.84, 0.88, 1},
         {0.28, 0.96, 1, 1}},
    };
    // Composited once at 0.7, so the layers of a star do not show through one another.
    group(ctx, 0.7, [&] {
        for (const StarLook& s : stars) {
            drawReliefStar(ctx, s);
        }
    });
}

void StyleKitMenu::drawResetChallenge() {
    drawResetChallengeWithFrame({0, 0, 260, 112}, Behavior::Stretch);
}

void StyleKitMenu::drawAboutMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    toolbarLabel(f.ctx(), "about", kToolbarLabelBox);
    Outline mark = questionHook();
    mark.append(Outline::ellipse({88.72, 38.47, 13.44, 11.53}));
    fill(f.ctx(), mark, redealRed());
}

void StyleKitMenu::drawAboutMenu() {
    drawAboutMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawIp_scaleWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color heartColor{0.12, 0, 0, 1};
    const Box card{0, 0, 33.21, 55.3};
    auto cardAt = [&](double x, double y) {
        return Outline::roundedRect({x + card.x, y + card.y, card.w, card.h}, 3.11, 3.27);
    };
    fill(ctx, cardAt(62.42, -0.3), {0.2, 0.6, 0.76, 1});
    fill(ctx, heartCurves({67, 15.76, 24.06, 23.18}), heartColor);
    toolbarLabel(ctx, "scale", {19, 61, 152, 27});
    // The small pair is the large one at 0.7, so corners and lobes keep their shape.
    save(ctx);
    // The translation comes before the scale, so 106.42 is in canvas units; the other way round
    // the card would start at 0.7 * 106.42 = 74.49.
    ctx.translate(106.42, 9.7);
    ctx.scale(0.7, 0.7);
    fill(ctx, cardAt(0, 0), {0.24, 0.6, 1, 1});
    restore(ctx);
    // The heart starts again from the canvas state. Without the restore above, the two scales
    // would multiply to 0.49.
    save(ctx);
    ctx.translate(110, 21.76);
    ctx.scale(0.7, 0.7);
    fill(ctx, heartCurves({0, 0, 24.06, 23.17}), heartColor);
    restore(ctx);
}

void StyleKitMenu::drawIp_scale() {
    drawIp_scaleWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawSolitaireWinRedealMenuWithFrame(const Rect& frame, Behavior resizing,
                                                       const Color& redealColor, const Color& redealTwo) {
    drawWinnablePanel(frame, resizing, "redeal", redealColor, redealTwo);
}

void StyleKitMenu::drawSolitaireWinRedealMenuWithRedealColorRedealTwo(const Color& redealColor,
                                                                      const Color& redealTwo) {
    drawSolitaireWinRedealMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch, redealColor, redealTwo);
}

void StyleKitMenu::drawSolitairePlayWinWithFrame(const Rect& frame, Behavior resizing,
                                                 const Color& redealColor, const Color& redealTwo) {
    drawWinnablePanel(frame, resizing, "play", redealColor, redealTwo);
}

void StyleKitMenu::drawSolitairePlayWinWithRedealColorRedealTwo(const Color& redealColor,
                                                                const Color& redealTwo) {
    drawSolitairePlayWinWithFrame({0, 0, 192, 88}, Behavior::Stretch, redealColor, redealTwo);
}
