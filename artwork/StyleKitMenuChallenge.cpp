// The daily-challenge button: three stars in relief over "challenge"; member n shows n gold stars
// from the left and the rest in grey, dimmed as one group.
#include "artwork/Frame.h"
#include "artwork/Shapes.h"

using namespace stylekit;

namespace {

// One star of the row, as boxes in the 192 by 88 design that share one tilt. drawStar paints from
// the bottom up: body, face, rim, inset, highlight. It builds the body from the face and the
// sweep, so those two set how deep the relief looks.
struct StarPlacement {
    double tilt;
    Box face;
    Box body;
    // How far the body is shifted from the face. The side stars sweep down and towards the middle
    // star: 0.73 to the right for the grey left one, 0.73 to the left for the grey right one.
    Pt sweep;
    bool hasRim;
    // About as large as the inset but slightly lower, so a thin light edge shows beneath it: 10.35
    // against 9.7 leaves 0.65 on the grey middle star.
    Box rim;
    Box inset;
    Box highlight;
    Pt gradientCentre;  // gold stars only
    double gradientRadius;
};

// Each star in its place; the gold ones are the grey ones of their place scaled by 1.0316.
const StarPlacement kGreyMiddleA{0,
                                 {68.98, 0.4, 54.82, 51.14},
                                 {68.91, 4.52, 54.89, 51.14},
                                 {-0.07, 4.12},
                                 true,
                                 {77.77, 10.35, 37.12, 34.4},
                                 {77.78, 9.7, 37.12, 34.4},
                                 {81.92, 14.08, 28.8, 26.53},
                                 {},
                                 0};
// kGreyMiddleA moved one unit left in every box, with the same sweep, for use beside the gold left
// star. A change of shape belongs in both.
const StarPlacement kGreyMiddleB{0,
                                 {67.98, 0.4, 54.82, 51.14},
                                 {67.91, 4.52, 54.89, 51.14},
                                 {-0.07, 4.12},
                                 true,
                                 {76.77, 10.35, 37.12, 34.4},
                                 {76.78, 9.7, 37.12, 34.4},
                                 {80.92, 14.08, 28.8, 26.53},
                                 {},
                                 0};
const StarPlacement kGreyRight{13.9,
                               {119.55, 18.8, 37.15, 36.89},
                               {118.82, 21.55, 37.88, 36.89},
                               {-0.73, 2.75},
                               true,
                               {124.84, 25.45, 25.32, 24.67},
                               {124.96, 25.02, 25.31, 24.67},
                               {127.5, 27.94, 19.75, 18.93},
                               {},
                               0};
// The grey left star has no rim; its inset sits where the rim would, unshifted.
const StarPlacement kGreyLeft{
    -13.9, {34.2, 20.74, 37.15, 36.9},   {34.2, 23.5, 37.88, 36.89},   {0.73, 2.75}, false,
    {},    {40.74, 27.39, 25.32, 24.68}, {43.65, 29.89, 19.75, 18.93}, {},           0};
const StarPlacement kGoldLeft{-13.9,
                              {33.2, 19.74, 38.32, 38.06},
                              {33.2, 22.58, 39.07, 38.06},
                              {0.75, 2.84},
                              true,
                              {39.95, 26.6, 26.11, 25.46},
                              {39.83, 26.15, 26.11, 25.46},
                              {42.94, 29.17, 20.38, 19.53},
                              {53.49, 40.5},
                              23.12};
const StarPlacement kGoldMiddle{0,
                                {67, -1.55, 56.56, 52.77},
                                {66.94, 2.7, 56.62, 52.77},
                                {-0.07, 4.25},
                                true,
                                {76.08, 8.72, 38.29, 35.49},
                                {76.09, 8.05, 38.29, 35.49},
                                {80.36, 12.57, 29.7, 27.37},
                                {95.96, 29.18},
                                33.46};
const StarPlacement kGoldRight{13.9,
                               {119.21, 18.43, 38.32, 38.07},
                               {118.46, 21.27, 39.07, 38.07},
                               {-0.75, 2.84},
                               true,
                               {124.67, 25.3, 26.11, 25.45},
                               {124.78, 24.85, 26.12, 25.46},
                               {127.41, 27.87, 20.38, 19.53},
                               {137.24, 39.2},
                               23.12};

struct StarColours {
    Color body, face, rim, inset;
};
const StarColours kGrey{
    {0.702, 0.702, 0.702, 1}, {0.902, 0.902, 0.902, 1}, {0.949, 0.949, 0.949, 1}, {0.6, 0.6, 0.6, 1}};
// The inset colour stays empty because drawStar fills a gold inset with the gradient instead.
const StarColours kGoldColours{{0.839, 0.573, 0, 1}, {0.988, 0.804, 0.129, 1}, {0.988, 0.875, 0.129, 1}, {}};

// The face moved by the sweep, joined to the face along its lower edges (from the side points
// down), so a band as deep as the sweep shows under the face. Every piece runs clockwise, so the
// non-zero rule unites them.
Outline sweptBody(const Outline& face, Pt sweep) {
    std::vector<Pt> pts;
    for (const auto& seg : face.segs()) {
        if (seg.op != Outline::Op::Close) {
            pts.push_back(seg.p);
        }
    }
    Outline body = face.transformed(Affine::translate(sweep.x, sweep.y));
    // The joining below relies on the ten corners of a star. An outline with another number of
    // points gets just the shifted copy, without the joining pieces.
    if (pts.size() != 10) {
        return body;
    }
    // Six edges, 2-3 up to 7-8, lead from one side point round the bottom to the other. The
    // highest index read is 8, within the ten points.
    for (size_t i = 2; i < 8; ++i) {
        const Pt p = pts[i], q = pts[i + 1];
        Outline quad =
            Outline::polygon({p, q, {q.x + sweep.x, q.y + sweep.y}, {p.x + sweep.x, p.y + sweep.y}});
        // A quad wound against the shifted face would cancel it where they overlap and leave a
        // hole, so a negative area is turned round first. An edge from {10, 0} to {0, 0} with a
        // sweep of {0, 4} is such a case.
        body.append(quad.nodeArea() < 0 ? quad.reversed() : quad);
    }
    return body;
}

// gold is null for a grey star.
void drawStar(GraphicsContext& ctx, const StarPlacement& s, const platform::Gradient* gold) {
    const StarColours& c = gold ? kGoldColours : kGrey;
    const Outline face = tiltedStar(s.face, s.tilt);
    // The body reaches under the face, so it must be painted first; the face then leaves only the
    // swept band in view.
    fill(ctx, sweptBody(face, s.sweep), c.body);
    fill(ctx, face, c.face);
    if (s.hasRim) {
        fill(ctx, tiltedStar(s.rim, s.tilt), c.rim);
    }
    const Outline inset = tiltedStar(s.inset, s.tilt);
    const Outline highlight = tiltedStar(s.highlight, s.tilt);
    // A grey star is painted at full strength here, since greyGroup fades the finished group.
    if (gold == nullptr) {
        fill(ctx, inset, c.inset);
        fill(ctx, highlight, c.face);
        return;
    }
    radialFill(ctx, inset, *gold, s.gradientCentre, s.gradientRadius);
    // Without the save and restore, the alpha of 0.2 would carry over to the stars drawn later in
    // the same context.
    save(ctx);
    ctx.setAlpha(0.2);
    fill(ctx, highlight, c.face);
    restore(ctx);
}

void greyGroup(GraphicsContext& ctx, std::initializer_list<const StarPlacement*> stars) {
    // Neighbouring stars can overlap: the left body reaches x 34.2 + 37.88 = 72.08, while the
    // middle one starts at 68.91. Fading them as one keeps a lower star from showing through an
    // upper one. Stars later in the list lie on top.
    group(ctx, 0.6, [&] {
        for (const StarPlacement* s : stars) {
            drawStar(ctx, *s, nullptr);
        }
    });
}

void challengeLabel(GraphicsContext& ctx) {
    toolbarLabel(ctx, "challenge", {0, 52, 192, 36});
}

platform::Gradient goldGradient() {
    return gradient2({0.994, 0.702, 0.036, 1}, {0.545, 0.209, 0.011, 1});
}

}  // namespace

void StyleKitMenu::drawChallengeMenu_0WithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    // The middle star comes first, so both side stars lie over its edges.
    greyGroup(f.ctx(), {&kGreyMiddleA, &kGreyRight, &kGreyLeft});
    challengeLabel(f.ctx());
}

void StyleKitMenu::drawChallengeMenu_0() {
    drawChallengeMenu_0WithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawChallengeMenu_1WithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = goldGradient();
    greyGroup(f.ctx(), {&kGreyMiddleB, &kGreyRight});
    // The word goes over the grey stars but under the gold one, whose body reaches down to 22.58 +
    // 38.06 = 60.64, past the label box's top at 52.
    challengeLabel(f.ctx());
    drawStar(f.ctx(), kGoldLeft, &gold);
}

void StyleKitMenu::drawChallengeMenu_1() {
    drawChallengeMenu_1WithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawChallengeMenu_2WithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = goldGradient();
    // Still a group, though it holds one star, so the grey is dimmed by the same 0.6 as in the
    // other members.
    greyGroup(f.ctx(), {&kGreyRight});
    challengeLabel(f.ctx());
    drawStar(f.ctx(), kGoldLeft, &gold);
    drawStar(f.ctx(), kGoldMiddle, &gold);
}

void StyleKitMenu::drawChallengeMenu_2() {
    drawChallengeMenu_2WithFrame({0, 0, 192, 88}, Behavior::Stretch);
}

void StyleKitMenu::drawChallengeMenu_3WithFrame(const Rect& frame, Behavior resizing) {
    DrawingFrame f(frame, resizing, 192, 88);
    if (!f) {
        return;
    }
    const platform::Gradient gold = goldGradient();
    challengeLabel(f.ctx());
    // Painted from left to right, so where two stars meet, the right-hand one lies on top.
    drawStar(f.ctx(), kGoldLeft, &gold);
    drawStar(f.ctx(), kGoldMiddle, &gold);
    drawStar(f.ctx(), kGoldRight, &gold);
}

void StyleKitMenu::drawChallengeMenu_3() {
    drawChallengeMenu_3WithFrame({0, 0, 192, 88}, Behavior::Stretch);
}
