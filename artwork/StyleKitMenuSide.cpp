// Side menu buttons: resume and play, the maker's games, statistics, options and customize.
#include <algorithm>
#include <cmath>

#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

const Box kSideLabel{0, 45, 192, 43};

bool inEllipse(Pt p, const Box& b) {
    const double dx = (p.x - (b.x + b.w / 2)) / (b.w / 2), dy = (p.y - (b.y + b.h / 2)) / (b.h / 2);
    return dx * dx + dy * dy <= 1;
}

// The maker's emblem: a standing figure facing left, plates down its back, a raised limb holding
// a small object, two legs and an eye hole in the head.
Outline makerEmblem() {
    Outline o;
    auto diamond = [](const Box& b) {
        return Outline::polygon({{b.x + b.w / 2, b.y},
                                 {b.right(), b.y + b.h / 2},
                                 {b.x + b.w / 2, b.bottom()},
                                 {b.x, b.y + b.h / 2}});
    };
    o.append(diamond({97.25, 9.62, 6.86, 8.09}));
    o.append(Outline::polygon({{95.5, 6.41}, {97.4, 8.6}, {96.4, 10.15}, {94.55, 8.9}}));
    o.append(diamond({100.97, 17.21, 6, 7.41}));
    o.append(diamond({104.21, 23.91, 5.59, 6.95}));
    o.append(diamond({107.65, 31.07, 4.34, 4.78}));
    auto body = [](Pt p) {
        // Head, a narrow upright torso (so the back plates stand out along its back), and a tail
        // sweeping down to the right.
        if (inEllipse(p, {81.16, 1.17, 14, 10.5}) || inEllipse(p, {84, 8, 18, 38})) {
            return true;
        }
        if (p.y >= 34 && p.y <= 49.65 && p.x >= 92) {
            const double t = (p.y - 34) / 15.65;
            return p.x <= 100 + 24 * t && p.x >= 92 + 8 * t;
        }
        return false;
    };
    o.append(radialOutline({93, 28}, body, 40, 120).fittedTo({81.16, 1.17, 42.84, 48.48}));
    auto limb = [](Pt p) {
        if (inEllipse(p, {68, -0.04, 8, 8})) {
            return true;
        }
        // A bar from the object down to the shoulder.
        const Pt a{73, 5}, b{91, 19};
        const double vx = b.x - a.x, vy = b.y - a.y;
        double t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy);
        t = std::clamp(t, 0.0, 1.0);
        const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
        return dx * dx + dy * dy <= 2.6 * 2.6;
    };
    o.append(radialOutline({80, 10}, limb, 20, 96).fittedTo({68, -0.04, 24.3, 21.3}));
    o.append(Outline::ellipse({93.02, 45.33, 7.37, 6.39}));
    auto leg = [](Pt p) {
        if (inEllipse(p, {82.69, 47, 12, 7})) {
            return true;
        }
        return inEllipse(p, {86, 31.13, 13.29, 20});
    };
    o.append(radialOutline({91, 42}, leg, 20, 64).fittedTo({82.69, 31.13, 16.6, 22.87}));
    o.append(Outline::ellipse({85.19, 2.93, 0.74, 0.89}, false));
    return o;
}

// A round base with six tongues rising from it.
Outline flame() {
    Outline o;
    o.moveTo({112.89, 33.19});
    o.arcTo({93.5, 33.1}, 19.5, 17.9, 0, M_PI);
    o.curveTo({77.35, 24.27}, {74, 29}, {75.5, 26});
    o.curveTo({84.03, 16.1}, {81, 27}, {81.5, 20});
    o.curveTo({91.46, 0}, {87, 18}, {86, 6});
    o.curveTo({99.75, 6.07}, {95, 8}, {97, 10});
    o.curveTo({105.78, 18.33}, {101, 14}, {103, 18});
    o.curveTo({112.89, 33.19}, {107, 25}, {112, 28});
    o.close();
    return o.fittedTo({74, 0, 39, 51});
}

// Ring (outer edge anticlockwise, inner clockwise) with a solid check mark inside.
Outline ringWithCheck() {
    auto loop = [](Pt a, Pt b, Pt c, Pt d) {
        // Four quarter curves through the points, each tangent to the box of its two ends.
        const double k = 0.5523;
        Outline o;
        const Pt pts[5] = {a, b, c, d, a};
        o.moveTo(a);
        for (int i = 0; i < 4; ++i) {
            const Pt p = pts[i], q = pts[i + 1];
            // Corner of the quarter: the x of the point at a side, the y of the point at top/bottom.
            const bool pSide = std::fabs(p.y - (a.y + c.y) / 2) < std::fabs(p.x - (a.x + c.x) / 2);
            const Pt corner = pSide ? Pt{p.x, q.y} : Pt{q.x, p.y};
            o.curveTo(q, {p.x + (corner.x - p.x) * k, p.y + (corner.y - p.y) * k},
                      {q.x + (corner.x - q.x) * k, q.y + (corner.y - q.y) * k});
        }
        return o.close();
    };
    Outline o = loop({73, 22.46}, {95.84, 45}, {118.51, 22.46}, {95.72, -0.26});
    o.append(loop({95.72, 41.96}, {76.06, 22.4}, {95.84, 2.77}, {115.5, 22.22}));
    o.append(Outline::polygon(
        {{93.08, 37}, {111.56, 16.03}, {104.26, 9.55}, {92.66, 22.46}, {87.19, 18.25}, {80.12, 26.14}}));
    return o;
}

struct GearShape {
    Pt centre;
    int teeth;
    double firstTooth;  // degrees, y down
    double tipRx, tipRy, rootRx, rootRy;
    double tipHalf, rootHalf;  // half angles of a tooth at its tip and root, degrees
    Box hub;
};

// Gear outline anticlockwise on screen with its hub hole clockwise, so the hole stays open.
Outline gear(const GearShape& g) {
    Outline o;
    const double step = 360.0 / g.teeth;
    auto at = [&](double deg, double rx, double ry) {
        return Pt{g.centre.x + rx * std::cos(deg * kDeg), g.centre.y + ry * std::sin(deg * kDeg)};
    };
    for (int k = 0; k < g.teeth; ++k) {
        const double a = g.firstTooth + k * step;
        if (k == 0) {
            o.moveTo(at(a - g.rootHalf, g.rootRx, g.rootRy));
        }
        o.lineTo(at(a - g.tipHalf, g.tipRx, g.tipRy));
        o.arcTo(g.centre, g.tipRx, g.tipRy, (a - g.tipHalf) * kDeg, (a + g.tipHalf) * kDeg);
        o.lineTo(at(a + g.rootHalf, g.rootRx, g.rootRy));
        o.arcTo(g.centre, g.rootRx, g.rootRy, (a + g.rootHalf) * kDeg, (a + step - g.rootHalf) * kDeg);
    }
    o.close();
    Outline out = o.reversed();
    out.append(Outline::ellipse(g.hub, true));
    return out;
}

}  // namespace

void StyleKitMenu::drawResumeMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    drawFannedCards(f.ctx(), redealGreen(), bulbGFilement());
    toolbarLabel(f.ctx(), "resume", kSideLabel);
}

void StyleKitMenu::drawResumeMenu() {
    drawResumeMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawPlayMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    fill(ctx, Outline::roundedRect({78.42, -0.3, 33.21, 55.3}, 3.11, 3.27), {0.694, 0.302, 0.286, 1});
    fill(ctx, heartCurves({83, 15.76, 24.06, 23.18}), {0.12, 0, 0, 1});
    toolbarLabel(ctx, "play", kSideLabel);
}

void StyleKitMenu::drawPlayMenu() {
    drawPlayMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawJqtMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    toolbarLabel(f.ctx(), "jqt games", kSideLabel);
    fill(f.ctx(), makerEmblem(), {1, 0.149, 0, 1});
}

void StyleKitMenu::drawJqtMenu() {
    drawJqtMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawStatsMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    fill(f.ctx(), flame(), {0.999, 0.986, 0, 1});
    toolbarLabel(f.ctx(), "statistics", kSideLabel);
}

void StyleKitMenu::drawStatsMenu() {
    drawStatsMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawOptionsMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "options", kSideLabel);
    save(ctx);
    ctx.setAlpha(0.8);
    fill(ctx, ringWithCheck(), Color::lightGray());
    restore(ctx);
}

void StyleKitMenu::drawOptionsMenu() {
    drawOptionsMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawCustomizeMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color green{0.36, 0.56, 0.12, 1};
    toolbarLabel(ctx, "customize", kSideLabel);
    const double sx = 19.92 / 20.35;
    fill(ctx,
         gear({{91.93, 28.17}, 12, 0, 19.92, 20.35, 17.8 * sx, 17.8, 4.6, 8.2, {78.17, 14.12, 27.52, 28.1}}),
         green);
    fill(ctx, gear({{111.83, 8.32}, 6, -90, 8.8, 8.69, 7.1, 7.1, 8, 15.5, {106.98, 3.37, 9.7, 9.9}}), green);
}

void StyleKitMenu::drawCustomizeMenu() {
    drawCustomizeMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
