// Solitaire toolbar buttons: restart, rules, hint, redeal, auto-move, undo and shuffle.
#include <algorithm>
#include <cmath>

#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// Restart: a ring open at the top, tail at the upper left, head at the upper right.
Outline restartArrow() {
    const Pt c{94.865, 27.1};
    RingArrow r{c, 27.865, 27.9, 16.055, 15.87, 0, 0, {}};
    r.tailAngle = angleOf(c, {75.14, 6.55});              // about -134 degrees
    r.headAngle = angleOf(c, {114.79, 6.72}) - 2 * M_PI;  // anticlockwise on screen, through the bottom
    r.head = {{114.79, 6.72}, {121.62, -0.22}, {121.63, -0.24},
              {99.45, -0.24}, {99.45, 22.32},  {106.48, 15.33}};
    return ringArrow(r);
}

// Undo: the mirror of restart, tail at the upper right, head at the upper left.
Outline undoArrow() {
    const Pt c{95.235, 27.1};
    RingArrow r{c, 27.235, 27.9, 15.675, 15.87, 0, 0, {}};
    r.tailAngle = angleOf(c, {114.52, 6.55});
    r.headAngle = angleOf(c, {75.8, 6.72}) + 2 * M_PI;  // clockwise on screen, through the bottom
    r.head = {{75.8, 6.72}, {69.08, -0.27}, {90.79, -0.27}, {90.79, 22.32}, {83.92, 15.33}};
    return ringArrow(r);
}

// The bulb's glass: a globe narrowing into a neck.
Outline glass() {
    auto inside = [](Pt p) {
        const double dx = (p.x - 95.2) / 15.195, dy = (p.y - 15.64) / 15.91;
        if (dx * dx + dy * dy <= 1) {
            return true;
        }
        if (p.y >= 22 && p.y <= 39.77) {
            const double t = (p.y - 26.89) / (39.77 - 26.89);
            const double half = p.y < 26.89 ? 12 : 10.76 - t * 2.66;
            return std::fabs(p.x - 95.2) <= half;
        }
        return false;
    };
    return radialOutline({95.2, 20}, inside, 30, 72, {M_PI / 2}).fittedTo({80, -0.28, 30.39, 40.05});
}

// The crescent inside the left edge of the glass.
Outline crescent(const Outline& glassOutline) {
    // Left half of the glass, top to bottom (the radial outline runs clockwise from the top).
    std::vector<Pt> left;
    for (const auto& s : glassOutline.segs()) {
        if (s.op != Outline::Op::Close && s.p.x <= 95.2) {
            left.push_back(s.p);
        }
    }
    std::sort(left.begin(), left.end(), [](Pt a, Pt b) { return a.y < b.y; });
    std::vector<Pt> pts;
    for (const Pt& p : left) {
        pts.push_back({p.x + 1.93, p.y});
    }
    const double y0 = left.empty() ? 0 : left.front().y, y1 = left.empty() ? 1 : left.back().y;
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        const double t = (it->y - y0) / (y1 - y0);
        pts.push_back({it->x + 1.93 + 2.45 * std::sin(M_PI * t), it->y});
    }
    return Outline::polygon(pts).fittedTo({81.93, -0.28, 15.19, 40.05});
}

// The screw base: four ridges each side, narrowing downwards, and a curved bottom.
Outline screwBase() {
    const double ridgeY[4] = {37.94, 41.3, 44.5, 47.7};
    const double rightX[4] = {103.29, 102.56, 102.01, 101.45};
    Outline o;
    o.moveTo({87.1, 37.94}).lineTo({103.29, 37.94});
    for (int i = 0; i < 4; ++i) {
        const double next = i < 3 ? ridgeY[i + 1] : 49.2;
        const double notchX = rightX[i] - 0.7;
        o.curveTo({notchX, (ridgeY[i] + next) / 2 + 0.6}, {rightX[i] + 0.5, ridgeY[i] + 0.8},
                  {notchX + 0.2, ridgeY[i] + 1.2});
        if (i < 3) {
            o.curveTo({rightX[i + 1], next}, {notchX - 0.2, next - 0.6}, {rightX[i + 1], next - 0.5});
        }
    }
    o.curveTo({95.18, 50.27}, {99.5, 49.8}, {97.5, 50.27});
    o.curveTo({190.38 - 100.01, 49.24}, {92.9, 50.27}, {90.9, 49.8});
    for (int i = 3; i >= 0; --i) {
        const double lx = 190.39 - rightX[i];
        const double next = i < 3 ? ridgeY[i + 1] : 49.2;
        const double notchX = lx + 0.7;
        if (i < 3) {
            o.curveTo({notchX, (ridgeY[i] + next) / 2 + 0.6}, {190.39 - rightX[i + 1], next - 0.5},
                      {notchX + 0.2, next - 0.6});
        }
        o.curveTo({lx, ridgeY[i]}, {notchX - 0.2, ridgeY[i] + 1.2}, {lx - 0.5, ridgeY[i] + 0.8});
    }
    o.close();
    return o.fittedTo({87.1, 37.94, 16.19, 12.33});
}

Outline wedge(Pt rightTop, Pt rightBottom, Pt left) {
    Outline o;
    o.moveTo(rightTop);
    o.curveTo(rightBottom, {rightTop.x - 0.3, rightTop.y + 0.9}, {rightBottom.x + 0.8, rightBottom.y - 0.4});
    o.lineTo(left);
    return o.close();
}

// Wire with two loops, a bar and two legs; the eyes of the loops run the other way.
Outline filament() {
    Outline o;
    o.append(Outline::ellipse({85.11, 12.12, 7.54, 7.92}));
    o.append(Outline::ellipse({97.75, 12.12, 7.53, 7.92}));
    o.append(Outline::polygon({{92.0, 18.63}, {98.4, 18.63}, {98.4, 20.04}, {92.0, 20.04}}));
    o.append(Outline::polygon({{91.41, 20.04}, {92.68, 20.04}, {94.47, 37.82}, {93.22, 37.96}}));
    o.append(Outline::polygon({{97.72, 20.04}, {98.97, 20.04}, {97.18, 37.96}, {95.94, 37.82}}));
    auto eye = [](const Box& b) {
        Outline e;
        e.moveTo({b.x, b.bottom()});
        e.arcTo({b.x + b.w / 2, b.bottom()}, b.w / 2, b.h, M_PI, 2 * M_PI);
        e.close();
        return e.reversed();
    };
    o.append(eye({86.46, 13.54, 4.84, 5.09}));
    o.append(eye({99.09, 13.54, 4.85, 5.09}));
    return o;
}

// Jigsaw piece in its own frame, fitted to the rectangle the colour is painted in (touching its
// four sides). The top tab sits a little right of the middle and the lower corners are rounded
// so that, turned into place, the piece spans the design's box on the canvas, its top tab
// reaching just above the canvas.
Outline jigsawPiece() {
    Outline o;
    o.moveTo({-16.85, -13.27}).lineTo({-1.8, -13.27});
    o.arcTo({2.4, -19.7}, 6.4, 6.4, 130 * kDeg, 410 * kDeg);
    o.lineTo({6.6, -13.27}).lineTo({17.29, -13.27}).lineTo({17.29, -3.5});
    o.arcTo({22.0, 2.5}, 6.2, 6.2, 230 * kDeg, 490 * kDeg);
    o.lineTo({17.29, 8.5}).lineTo({17.29, 21}).curveTo({12.29, 26}, {17.29, 23.8}, {15.1, 26});
    o.lineTo({4.2, 26});
    o.arcTo({0, 18}, 6, 6, 45 * kDeg, -225 * kDeg);
    o.lineTo({-4.2, 26}).lineTo({-9.85, 26}).curveTo({-16.85, 19}, {-13.7, 26}, {-16.85, 22.9});
    o.lineTo({-16.85, 10.0});
    o.arcTo({-22.0, 4.0}, 6.2, 6.2, 50 * kDeg, 310 * kDeg);
    o.lineTo({-16.85, -2.0});
    o.close();
    return o.fittedTo({-28.23, -26.05, 56.45, 52.1});
}

// Three bent arrows chasing one another clockwise round a triangle, each a tail and a head, each
// piece fitted to its box.
Outline recyclingSign() {
    Outline o;
    o.append(band({{97.5, 4.5}, {103, 3.5}, {108, 8}}, 8, 9, {0.484, 0.875}, 17)
                 .fittedTo({96.12, 0.06, 21.28, 17.7}));
    o.append(band({{79, 17}, {90, 5.5}, {95, 4}}, 8).fittedTo({75.57, 0.06, 24.19, 19.32}));
    o.append(band({{72, 45}, {77, 36}}, 8, 9, {0.5, -0.866}, 17).fittedTo({65, 19.97, 21.27, 25.65}));
    o.append(band({{109, 21}, {118, 36}}, 8).fittedTo({106.69, 18.27, 18.31, 19.09}));
    o.append(band({{91, 48}, {80, 48}, {76, 44}}, 8).fittedTo({74.83, 38.69, 17.22, 14.08}));
    o.append(
        band({{118, 37}, {119, 46}, {113, 49}}, 8, 9, {-1, 0}, 17).fittedTo({96.78, 33.46, 25.21, 24.54}));
    return o;
}

}  // namespace

void StyleKitMenu::drawMenuRestartWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "restart", kToolbarLabelBox);
    const platform::Gradient g = gradient2({1, 0.44, 0.04, 1}, {1, 0.68, 0.04, 1});
    linearFill(ctx, restartArrow(), g, {122.78, 55}, {122.78, -0.27}, true);
}

void StyleKitMenu::drawMenuRestart() {
    drawMenuRestartWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawRulesMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "rules", kToolbarLabelBox);
    Outline mark = questionHook();
    mark.append(Outline::ellipse({88.72, 38.47, 13.44, 11.53}));
    fill(ctx, mark, redealRed());
}

void StyleKitMenu::drawRulesMenu() {
    drawRulesMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawHintMenuWithFrame(const Rect& frame, Behavior resizing, const Color& bulbYColor,
                                         const Color& bulbYFilement) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color highlight{1, 1, 1, 0.247};
    toolbarLabel(ctx, "hint", kToolbarLabelBox);

    save(ctx);
    beginLayer(ctx);
    const Outline globe = glass();
    fill(ctx, globe, bulbYColor);
    save(ctx);
    ctx.setBlendMode(platform::BlendMode::Overlay);
    fill(ctx, globe, highlight);
    restore(ctx);
    save(ctx);
    ctx.setBlendMode(platform::BlendMode::Overlay);
    fill(ctx, crescent(globe), highlight);
    restore(ctx);

    fill(ctx, screwBase(), bulbYColor);
    fill(ctx, wedge({103.25, 37.99}, {101.05, 39.78}, {89.57, 41.29}), bulbYFilement);
    fill(ctx, wedge({102.56, 41.29}, {100.6, 42.96}, {89.53, 44.48}), bulbYFilement);
    fill(ctx, wedge({102.01, 44.53}, {100.16, 46.15}, {89.57, 47.66}), bulbYFilement);
    fill(ctx, Outline::ellipse({93.37, 49.15, 3.65, 1.12}), bulbYFilement);
    fill(ctx, filament(), bulbYFilement);
    endLayer(ctx);
    restore(ctx);
}

void StyleKitMenu::drawHintMenuWithBulbYColorBulbYFilement(const Color& bulbYColor,
                                                           const Color& bulbYFilement) {
    drawHintMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch, bulbYColor, bulbYFilement);
}

namespace stylekit {

// The two fanned cards with a heart and a club cut out; shared with the resume button.
void drawFannedCards(GraphicsContext& ctx, const Color& left, const Color& right) {
    Outline rightCard = tiltedCard({114.22, 29.24}, 32.23, 51.25, 3.05, 20, {91.21, 0.48, 46.03, 57.51});
    const Outline heart = heartPolygon({0, 0, 23.3, 21.5}, 140);
    rightCard.append(heart
                         .transformed(Affine::translate(-11.65, -10.75)
                                          .then(Affine::rotate(20 * kDeg))
                                          .then(Affine::translate(115.6, 28.2)))
                         .fittedTo({104.63, 16.89, 22.53, 22.43})
                         .reversed());
    fill(ctx, rightCard, right);

    Outline leftCard = tiltedCard({76.05, 29.23}, 32.23, 51.25, 3.05, -20, {53, 0.47, 46.1, 57.53});
    const Outline club = clubPolygon({0, 0, 21.6, 23.2}, 180);
    leftCard.append(club.transformed(Affine::translate(-10.8, -11.6)
                                         .then(Affine::rotate(-20 * kDeg))
                                         .then(Affine::translate(76.4, 30)))
                        .fittedTo({65.96, 17.97, 20.99, 24})
                        .reversed());
    fill(ctx, leftCard, left);
}

}  // namespace stylekit

void StyleKitMenu::drawSolitaireRedealMenuWithFrame(const Rect& frame, Behavior resizing,
                                                    const Color& redealColor, const Color& redealTwo) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "redeal", kToolbarLabelBox);
    drawFannedCards(ctx, redealColor, redealTwo);
}

void StyleKitMenu::drawSolitaireRedealMenuWithRedealColorRedealTwo(const Color& redealColor,
                                                                   const Color& redealTwo) {
    drawSolitaireRedealMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch, redealColor, redealTwo);
}

// The piece turned into place by the same turn as the rectangle that paints it, and not fitted
// again afterwards: a second fit would stretch it unevenly out of that rectangle.
Outline stylekit::autoMovePiece() {
    return jigsawPiece().transformed(Affine::rotate(-36.2 * kDeg).then(Affine::translate(92.15, 23.3)));
}

void StyleKitMenu::drawAutoMenuWithFrame(const Rect& frame, Behavior resizing, const Color& autoMoveColor) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "auto", kToolbarLabelBox);
    const Outline piece = autoMovePiece();
    save(ctx);
    beginLayer(ctx);
    ctx.clipToPath(toPath(piece));
    save(ctx);
    ctx.translate(92.15, 23.3);
    ctx.rotate(-36.2 * kDeg);
    save(ctx);
    ctx.setAlpha(0.8);
    ctx.setFillColor(autoMoveColor);
    ctx.fillRect({-28.23, -26.05, 56.45, 52.1});
    restore(ctx);
    restore(ctx);
    endLayer(ctx);
    restore(ctx);
}

void StyleKitMenu::drawAutoMenuWithAutoMoveColor(const Color& autoMoveColor) {
    drawAutoMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch, autoMoveColor);
}

void StyleKitMenu::drawUndoMenuWithFrame(const Rect& frame, Behavior resizing, const Color& undoColor) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "undo", kToolbarLabelBox);
    save(ctx);
    ctx.setAlpha(0.8);
    fill(ctx, undoArrow(), undoColor);
    restore(ctx);
}

void StyleKitMenu::drawUndoMenuWithUndoColor(const Color& undoColor) {
    drawUndoMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch, undoColor);
}

void StyleKitMenu::drawMenuShuffleWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient g = gradient2({1, 0.68, 0.04, 1}, {1, 0.44, 0.04, 1});
    toolbarLabel(ctx, "shuffle", kToolbarLabelBox);
    radialFill(ctx, recyclingSign(), g, {95, 28.96}, 55.49);
}

void StyleKitMenu::drawMenuShuffle() {
    drawMenuShuffleWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
