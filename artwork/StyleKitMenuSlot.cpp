// Artwork the poker redeal place can show instead of redeal (rebuy in, alert), and the slot button.
#include <cmath>
#include <vector>

#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// A band arrow along a ring whose outer and inner edges have centres of their own: from the
// straight tail cut (outer end to inner end, exactly where the design puts it, so the band ends
// on the edge of the rectangle that paints it) along the outer edge to the arrowhead, round the
// head, and back along the inner edge.
Outline chaseArrow(Pt outerCentre, double outerR, Pt innerCentre, double innerR, Pt tailOuter, Pt tailInner,
                   double headAngle, const std::vector<Pt>& head) {
    Outline o;
    o.moveTo(tailOuter);
    o.arcTo(outerCentre, outerR, outerR, angleOf(outerCentre, tailOuter), headAngle);
    for (const Pt& p : head) {
        o.lineTo(p);
    }
    // The inner edge runs back the way the outer one came (the head angle is given on the same
    // turn as the tail's, so the arc sweeps less than a full turn).
    o.arcTo(innerCentre, innerR, innerR, headAngle, angleOf(innerCentre, tailInner));
    o.lineTo(tailInner);
    return o.close();
}

// Upper arrow: from the tail at the lower right, up the right side and over the top to a head
// pointing left.
Outline blueArrow() {
    return chaseArrow({94.94, 32.7}, 24.76, {95.09, 32.52}, 14.2, {117.38, 43.04}, {108.33, 37.66},
                      -100 * kDeg, {{86.98, 0.27}, {77.05, 17.01}, {93.95, 27.06}});
}

// Lower arrow: from the tail at the upper left, down the left side and under the bottom to a head
// pointing right.
Outline greenArrow() {
    return chaseArrow({95.35, 30.24}, 24.76, {95.19, 30.4}, 14.21, {73.77, 18.19}, {82.37, 24.26},
                      81 * kDeg - 2 * M_PI, {{100.76, 63.2}, {111.95, 47.28}, {95.89, 35.95}});
}

// Paints a band arrow: clip to it, then fill a turned rectangle that covers it.
void paintArrow(GraphicsContext& ctx, const Outline& arrow, Pt at, double radians, const Color& color) {
    save(ctx);
    beginLayer(ctx);
    ctx.clipToPath(toPath(arrow));
    save(ctx);
    ctx.translate(at.x, at.y);
    ctx.rotate(radians);
    ctx.setFillColor(color);
    ctx.fillRect({-23.98, -11.1, 47.95, 22.2});
    restore(ctx);
    endLayer(ctx);
    restore(ctx);
}

// Warning triangle with curved corners, the exclamation mark cut out of it.
Outline warningSign() {
    Outline tri;
    tri.moveTo({76.52, 56});
    tri.curveTo({67.1, 44.4}, {66, 56}, {62.5, 52});
    tri.lineTo({91.2, 4.96});
    tri.curveTo({99.77, 4.96}, {93.5, 1.2}, {97.47, 1.2});
    tri.lineTo({123.9, 44.4});
    tri.curveTo({116.85, 56}, {128.5, 52}, {125, 56});
    tri.close();
    Outline bar;
    bar.moveTo({89.75, 17.25});
    bar.curveTo({95.805, 11.2}, {89.75, 13.9}, {92.5, 11.2});
    bar.curveTo({101.86, 17.25}, {99.1, 11.2}, {101.86, 13.9});
    bar.lineTo({96.8, 38.88}).lineTo({94.8, 38.88}).close();
    Outline o = bar.reversed();
    o.append(Outline::ellipse({90.94, 41.44, 9.17, 9.2}, false));
    o.append(tri.fittedTo({64, 0.32, 62.97, 55.68}));
    return o;
}

// The slot-machine seven in the first reel's place.
Outline seven() {
    Outline o;
    o.moveTo({65.42, 18.47});
    o.curveTo({52.47, 66.82}, {59.5, 30}, {52.5, 50});
    o.lineTo({37.2, 66.82});
    o.curveTo({55.22, 30.58}, {38, 50}, {47, 37});
    o.lineTo({55, 30.32});
    o.curveTo({39.51, 37.71}, {49, 28.6}, {41, 30.5});
    o.lineTo({31.02, 37.71}).lineTo({31.02, 18.47}).lineTo({39.51, 18.47}).lineTo({39.51, 21.52});
    o.curveTo({45.7, 17.82}, {41.5, 19.3}, {43.5, 17.82});
    o.curveTo({56.4, 20.51}, {49, 17.82}, {53, 20.51});
    o.curveTo({59.34, 18.47}, {58, 20.51}, {58.8, 19.3});
    o.lineTo({65.42, 18.47});
    return o.close();
}

}  // namespace

Outline stylekit::rebuyInArrow(int which) {
    return which == 0 ? blueArrow() : greenArrow();
}

void StyleKitMenu::drawMenuRebuyInWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "rebuy in", {19, 52, 152, 36});
    paintArrow(ctx, blueArrow(), {102.45, 21.25}, 0.5366887, autoMoveBlue());
    paintArrow(ctx, greenArrow(), {87, 41.1}, 0.6143559, redealGreen());
}

void StyleKitMenu::drawMenuRebuyIn() {
    drawMenuRebuyInWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawMenuAlertWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "alert", {19, 58, 152, 27});
    fill(ctx, warningSign(), bulbRColor());
}

void StyleKitMenu::drawMenuAlert() {
    drawMenuAlertWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawSlotMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color rim{0, 0, 0, 1};
    const Color silver{0.76, 0.8, 0.84, 1};
    const platform::Gradient reel(
        std::vector<platform::GradientStop>{{0, silver}, {0.5, Color::white()}, {1, silver}});
    const platform::Gradient sevenGradient = gradient2({1, 0, 0.04, 1}, {0.96, 0.52, 0.12, 1});
    const platform::Image picture = imageNamed("image5.png");
    const Stroke thin{0.64, 10, false, 31.97, 6.39};

    const platform::Path plate = platform::Path::roundedRect({20.47, 2.42, 150.65, 81.05}, 7.6);
    strokePath(ctx, plate, rim, thin);
    ctx.setFillColor(white());
    ctx.fillPath(plate);

    struct Reel {
        Box rim, face;
        Pt gradStart, gradEnd, picture, sevenOffset;
    };
    static constexpr Reel kReels[] = {
        {{26.38, 9.17, 43.65, 67.55},
         {26.38, 9.17, 43.65, 67.55},
         {70.04, 76.75},
         {70.04, 9.19},
         {23.36, 10.49},
         {0, 0}},
        {{73.97, 9.17, 43.65, 67.55},
         {73.97, 9.17, 43.65, 67.55},
         {117.64, 76.75},
         {117.64, 9.19},
         {70.96, 7.74},
         {47.6, -2.75}},
        {{121.38, 9.17, 43.65, 67.55},
         {121.38, 9.22, 43.65, 67.55},
         {165, 76.75},
         {165, 9.19},
         {118.32, 7.74},
         {94.97, 2.25}},
    };
    const Outline base = seven();
    for (const Reel& r : kReels) {
        strokePath(ctx, platform::Path::rect(rect(r.rim)), rim, thin);
        save(ctx);
        ctx.clipToRect(rect(r.face));
        ctx.drawLinearGradient(reel, {r.gradStart.x, r.gradStart.y}, {r.gradEnd.x, r.gradEnd.y},
                               platform::kGradientExtendBoth);
        restore(ctx);

        save(ctx);
        ctx.translate(r.picture.x, r.picture.y);
        ctx.scale(0.48, 0.48);
        image(ctx, picture, platform::Path::rect({0, 0, 103, 133}), {0, 0});
        restore(ctx);

        const Outline s = base.transformed(Affine::translate(r.sevenOffset.x, r.sevenOffset.y));
        stroke(ctx, s, rim, {4.04, 10.01, true, 201.76, 40.35});
        const Box b = s.bounds();
        linearFill(ctx, s, sevenGradient, {b.right(), b.bottom()}, {b.right(), b.y}, true);
    }
}

void StyleKitMenu::drawSlotMenu() {
    drawSlotMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
