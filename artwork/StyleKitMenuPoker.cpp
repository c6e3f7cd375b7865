// Poker action buttons (call, raise, all in, fold, redeal, check, bet) and the poker table
// buttons (leave table, add and remove a computer player).
#include <cmath>

#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// The points are in the coordinates of the 176 high canvas, where the arrow stands between the
// amount box and the label. The offset is added to every point, so the shape itself does not
// change.
Outline upArrow(double dx, double dy) {
    return Outline::polygon({{72.27, 88.26},
                             {93.45, 111.28},
                             {82.14, 111.36},
                             {82.14, 141.18},
                             {62.13, 141.18},
                             {62.13, 111.5},
                             {50.82, 111.57}})
        .transformed(Affine::translate(dx, dy));
}

// Two up arrows side by side, the raise and bet icon; dy moves it up for the short canvas.
Outline twinArrows(double dy) {
    // The step of 45.67 leaves a narrow gap between the heads: the first ends at 93.45 and the
    // second starts at 50.82 + 45.67 = 96.49. Both arrows share one outline, so a single gradient
    // runs across the pair.
    Outline o = upArrow(0, dy);
    o.append(upArrow(45.67, dy));
    return o;
}

// The framed amount of the tall buttons: box, gold frame and the text.
void amountBox(GraphicsContext& ctx, const platform::Gradient& g, StyleKitText amount) {
    const platform::Path box = platform::Path::roundedRect({19, 8, 152, 72}, 10);
    // The gradient is not a path fill, so the clip gives it the rounded corners. It has to be
    // dropped before the frame is stroked, because half of the stroke lies outside the box and
    // would be cut off.
    save(ctx);
    ctx.clipToPath(box);
    // The gradient runs from the top edge at 8 to the bottom edge at 8 + 72 = 80, so its end
    // points must move with the box.
    ctx.drawLinearGradient(g, {95, 8}, {95, 80}, 0);
    restore(ctx);
    strokePath(ctx, box, {0.988, 0.875, 0.129, 1}, {4});
    // The text box has the same middle as the frame, 15 + 58 / 2 = 44 and 8 + 72 / 2 = 44, which
    // keeps the two aligned when both are changed together.
    label(ctx, amount, "Arial-BoldMT", 40, Color::white(), Align::Centre, {19, 15, 152, 58});
}

// These colours are used in pairs as gradient ends: orange and amber for raise, bet and leave
// table, the reds for all in and fold, the greens for the call amount and the front arrow of all
// in. Changing one recolours all the buttons of its pair.
const Color kOrange{1, 0.44, 0.04, 1};
const Color kAmber{1, 0.68, 0.04, 1};
const Color kDarkRed{0.12, 0, 0, 1};
const Color kRed{0.88, 0.12, 0.2, 1};
const Color kDarkGreen{0.2, 0.36, 0.08, 1};
const Color kMidGreen{0.44, 0.68, 0.16, 1};

}  // namespace

void StyleKitMenu::drawCallMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText callNumber) {
    DrawingFrame f(frame, resizing, 192, 176);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Color green{0.36, 0.56, 0.12, 1};
    const Color lightGreen{0.56, 0.92, 0.2, 1};
    const platform::Gradient icon = gradient2(green, lightGreen);
    const platform::Gradient box = gradient2(kDarkGreen, kMidGreen);

    const Outline arrow = Outline::polygon({{95.88, 87.69},
                                            {119.47, 110.89},
                                            {106.88, 110.96},
                                            {106.88, 141},
                                            {84.59, 141},
                                            {84.59, 111.1},
                                            {72, 111.17}});
    // The gradient starts at the tip's height, so the darker green is at the top and the lighter
    // one toward the foot of the shaft.
    linearFill(ctx, arrow, icon, {119.47, 87.69}, {105.52, 148.44}, true);
    toolbarLabel(ctx, "call", {20, 149, 152, 27});
    amountBox(ctx, box, callNumber);
}

void StyleKitMenu::drawCallMenuWithCallNumber(StyleKitText callNumber) {
    drawCallMenuWithFrame({0, 0, 192, 176}, Behavior::Stretch, callNumber);
}

void StyleKitMenu::drawRaiseMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText raiseNumber) {
    DrawingFrame f(frame, resizing, 192, 176);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "raise", {19, 146, 152, 27});
    // Icon and amount box take the same two colours in opposite order: the box goes from amber
    // down to orange, and the arrows go on from orange down to amber.
    linearFill(ctx, twinArrows(0), gradient2(kOrange, kAmber), {139.11, 88.27}, {135.36, 147.51}, true);
    amountBox(ctx, gradient2(kAmber, kOrange), raiseNumber);
}

void StyleKitMenu::drawRaiseMenuWithRaiseNumber(StyleKitText raiseNumber) {
    drawRaiseMenuWithFrame({0, 0, 192, 176}, Behavior::Stretch, raiseNumber);
}

void StyleKitMenu::drawAllInMenuWithFrame(const Rect& frame, Behavior resizing, StyleKitText allinNumber) {
    DrawingFrame f(frame, resizing, 192, 176);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient back = gradient2(kDarkRed, kRed);
    toolbarLabel(ctx, "all in", {19, 146, 152, 27});
    // Both arrows point right, and this one is the front arrow moved by 76.9 - 53.67 = 23.23. It
    // has to be painted first, so that the front arrow covers its tail.
    const Outline backArrow = Outline::polygon({{109.92, 87.69},
                                                {135.91, 112.31},
                                                {110.24, 136.62},
                                                {110.15, 123.64},
                                                {76.9, 123.64},
                                                {76.9, 100.67},
                                                {110, 100.67}});
    linearFill(ctx, backArrow, back, {76.9, 136.62}, {76.9, 87.69}, true);
    // These points run the opposite way round to those of the back arrow. That does no harm while
    // each is filled alone; in one shared outline the two directions would cancel where the arrows
    // overlap and leave a hole.
    const Outline frontArrow = Outline::polygon({{53.67, 123.64},
                                                 {86.92, 123.64},
                                                 {87.01, 136.62},
                                                 {112.68, 112.31},
                                                 {86.69, 87.69},
                                                 {86.77, 100.67},
                                                 {53.67, 100.67}});
    linearFill(ctx, frontArrow, gradient2(kDarkGreen, kMidGreen), {53.67, 136.62}, {53.67, 87.69}, true);
    amountBox(ctx, back, allinNumber);
}

void StyleKitMenu::drawAllInMenuWithAllinNumber(StyleKitText allinNumber) {
    drawAllInMenuWithFrame({0, 0, 192, 176}, Behavior::Stretch, allinNumber);
}

void StyleKitMenu::drawFoldMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const Outline arrow = Outline::polygon({{106.38, 0.02},
                                            {106.38, 29.18},
                                            {118.79, 29.1},
                                            {95.25, 52},
                                            {72, 29.38},
                                            {84.41, 29.31},
                                            {84.41, 0.02}});
    // The gradient starts at the tip's height, 52, and runs upward, so the arrow is darkest where
    // it points.
    linearFill(ctx, arrow, gradient2(kDarkRed, kRed), {72, 52}, {77.05, -3.57}, true);
    toolbarLabel(ctx, "fold", {19, 58, 152, 27});
}

void StyleKitMenu::drawFoldMenu() {
    drawFoldMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawRedealMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "redeal", {19, 58, 152, 27});
    // A ring open at the lower right, running over the top and down the left into a right-angled
    // head whose long side lies along the ring's radius.
    RingArrow ring{{95, 24.6}, 23.71, 25.01, 13.4, 14.1, 46 * kDeg, -225 * kDeg, {}};
    // The ring ends at -225 degrees, the same direction as 135, which is the lower left as y grows
    // downward. Its outer edge ends near (95 - 0.707 * 23.71, 24.6 + 0.707 * 25.01) = (78.2,
    // 42.3), almost on the line from the first head point to the last. A change to the angle or
    // radii therefore needs new head points.
    ring.head = {{71.32, 49.66}, {91.29, 49.66}, {91.29, 29.19}};
    const Outline arrow = ringArrow(ring);
    // The gradient spans the whole icon, from the foot of the head at 49.66 up to the top of the
    // ring at 24.6 - 25.01 = -0.41.
    linearFill(ctx, arrow, gradient2({0.28, 0, 0.56, 1}, {0.72, 0.52, 0.88, 1}), {70.33, 49.66},
               {70.33, -0.41}, true);
}

void StyleKitMenu::drawRedealMenu() {
    drawRedealMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawCheckMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "check", {19, 58, 152, 27});
    // One outline with a head at each end, clockwise from the top of the right head; the tips are
    // at x 160.31 and 30.1.
    const Outline arrow = Outline::polygon({{129.19, -0.25},
                                            {160.31, 25.08},
                                            {129.57, 50.1},
                                            {129.47, 36.74},
                                            {61.12, 36.74},
                                            {61.22, 50.1},
                                            {30.1, 24.77},
                                            {60.84, -0.25},
                                            {60.94, 13.11},
                                            {129.29, 13.1}});
    linearFill(ctx, arrow, gradient2({0.24, 0.6, 1, 1}, {0.28, 0.96, 1, 1}), {30.1, 50.1}, {30.1, -0.25},
               true);
}

void StyleKitMenu::drawCheckMenu() {
    drawCheckMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawBetMenuWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "bet", {19, 58, 152, 27});
    // This canvas lacks the 88 units that hold the amount on the raise button, so the arrows move
    // up by 88. The gradient points are raise's moved by the same amount, 88.27 - 88 = 0.27 and
    // 147.51 - 88 = 59.51, and must change along with dy.
    linearFill(ctx, twinArrows(-88), gradient2(kOrange, kAmber), {139.11, 0.27}, {135.36, 59.51}, true);
}

void StyleKitMenu::drawBetMenu() {
    drawBetMenuWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawLeaveTableWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    const platform::Gradient g = gradient2(kOrange, kAmber);
    toolbarLabel(ctx, "leave table", {0, 58, 192, 27});
    Outline arrow;
    arrow.moveTo({87.95, 17.83}).lineTo({100.37, 22.07});
    // curveTo takes the end point first and the two control points after it. This curve runs from
    // (100.37, 22.07) to (76.9, 28.06), bending by way of (92, 26.5) and (84, 28.3).
    arrow.curveTo({76.9, 28.06}, {92, 26.5}, {84, 28.3});
    arrow.curveTo({59.99, 25.77}, {70, 27.8}, {64, 26.5});
    arrow.lineTo({59.99, 57.88});
    arrow.curveTo({64.08, 57.99}, {61, 57.95}, {62.5, 57.99});
    arrow.curveTo({120.83, 33.5}, {90, 57.99}, {110, 50});
    // The head closes the outline: its lower corner, the tip at the upper right, then back to the
    // starting point.
    arrow.lineTo({129.29, 41.33}).lineTo({132.02, 0.31}).lineTo({87.95, 17.83}).close();
    linearFill(ctx, arrow, g, {132.02, 0.31}, {132.02, 57.99}, true);
}

void StyleKitMenu::drawLeaveTable() {
    drawLeaveTableWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawAddPlayerWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    toolbarLabel(ctx, "ai player", {0, 53, 192, 35});
    Outline plus;
    plus.moveTo({88.25, 19.39}).lineTo({88.25, 8.32});
    // Each arm ends in two quarter circles. Here the radius is 8.32 - 0.14 = 8.18, and the control
    // points lie about 0.55 of that from the curve's ends: 8.32 - 0.55 * 8.18 = 3.8. A new arm
    // width needs new control points, or the ends lose their roundness.
    plus.curveTo({96.43, 0.14}, {88.25, 3.8}, {91.9, 0.14});
    plus.curveTo({104.77, 8.32}, {100.95, 0.14}, {104.77, 3.8});
    plus.lineTo({104.77, 19.39}).lineTo({115.68, 19.39});
    plus.curveTo({123.86, 27.57}, {120.2, 19.39}, {123.86, 23.05});
    plus.curveTo({115.68, 35.75}, {123.86, 32.09}, {120.2, 35.75});
    plus.lineTo({104.77, 35.75}).lineTo({104.77, 46.66});
    plus.curveTo({96.43, 55}, {104.77, 51.2}, {100.95, 55});
    plus.curveTo({88.25, 46.66}, {91.9, 55}, {88.25, 51.2});
    plus.lineTo({88.25, 35.75}).lineTo({77.34, 35.75});
    plus.curveTo({69, 27.57}, {72.8, 35.75}, {69, 32.09});
    plus.curveTo({77.34, 19.39}, {69, 23.05}, {72.8, 19.39});
    plus.close();
    // The reset challenge button uses this same palette colour for its middle star, so a change to
    // it shows in both places.
    fill(ctx, plus, bulbGFilement());
}

void StyleKitMenu::drawAddPlayer() {
    drawAddPlayerWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawRemovePlayerWithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    auto& ctx = f.ctx();
    // The label is the same as on the add button, so the sign and its colour are what tell the two
    // apart.
    toolbarLabel(ctx, "ai player", {0, 53, 192, 35});
    Outline minus;
    // The bar spans x 69 to 123.86 and starts at 19.38, nearly matching the crossbar of the plus,
    // so the two signs sit at the same height on their buttons.
    minus.moveTo({76.55, 19.38}).lineTo({116.15, 19.38});
    minus.curveTo({123.86, 27.59}, {120.4, 19.38}, {123.86, 23.1});
    minus.curveTo({115.55, 36}, {123.86, 32.2}, {120.2, 36});
    minus.lineTo({77.13, 36});
    minus.curveTo({69, 27.59}, {72.6, 36}, {69, 32.2});
    minus.curveTo({76.55, 19.38}, {69, 23.1}, {72.3, 19.38});
    minus.close();
    fill(ctx, minus, bulbRColor());
}

void StyleKitMenu::drawRemovePlayer() {
    drawRemovePlayerWithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
