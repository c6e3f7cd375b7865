/*
 * Builds the closed shapes that the button artworks share, by two routes. Some are written out as
 * nodes, arcs or curves, while the club, the spade, the polygon heart and the casino emblem are
 * given as a yes/no test on a point, whose edge radialOutline finds ray by ray. Many builders work
 * in a convenient space of their own and let fittedTo stretch the result onto the target box as
 * the last step, so the proportions inside a builder matter but its scale does not. Solid shapes
 * run clockwise on screen and letter counters the other way, which is what keeps the holes open
 * under the non-zero rule.
 */
#include "artwork/Shapes.h"

#include <algorithm>
#include <cmath>

namespace stylekit {

namespace {

double deg(double d) {
    return d * M_PI / 180;
}

// Compares squared distances, which avoids a square root; a point exactly on the circle counts as
// inside.
bool inCircle(Pt p, Pt c, double r) {
    return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) <= r * r;
}

// The classic heart curve, point down, in a space where it spans about x -1.14..1.14,
// y -1.25..1 (y down).
bool inHeartCurve(double x, double y) {
    const double yy = -y;
    const double a = x * x + yy * yy - 1;
    return a * a * a - x * x * yy * yy * yy <= 0;
}

}  // namespace

// Keeps one distance per ray, so only the outermost edge is traced: hollows hidden behind a
// farther part, and holes, do not appear. The region should be visible from the centre for the
// polygon to follow it faithfully.
Outline radialOutline(Pt centre, const std::function<bool(Pt)>& inside, double maxRadius, int samples,
                      const std::vector<double>& extraAngles) {
    std::vector<double> angles;
    for (int i = 0; i < samples; ++i) {
        angles.push_back(-M_PI / 2 + 2 * M_PI * i / samples);
    }
    // Extra angles are brought into the samples' own range, from -pi/2 up to but not including
    // 3pi/2, so that sorting puts them in ray order; -pi, for example, becomes pi. Left outside
    // that range, a node would join the polygon out of turn and make its edges cross.
    for (double a : extraAngles) {
        double n = a;
        while (n < -M_PI / 2) {
            n += 2 * M_PI;
        }
        while (n >= 1.5 * M_PI) {
            n -= 2 * M_PI;
        }
        angles.push_back(n);
    }
    std::sort(angles.begin(), angles.end());
    // An extra angle that is already sampled would give a repeated node.
    angles.erase(std::unique(angles.begin(), angles.end(), [](double a, double b) { return b - a < 1e-9; }),
                 angles.end());
    std::vector<Pt> pts;
    const int steps = 160;
    for (double a : angles) {
        const double dx = std::cos(a), dy = std::sin(a);
        double lo = 0, hi = -1;
        // Walks inward from maxRadius in 160 equal steps and stops at the first hit, which
        // brackets the edge between that step and the next one out. A part thinner along the ray
        // than maxRadius / 160 can slip between two steps.
        for (int s = steps; s >= 0; --s) {
            const double r = maxRadius * s / steps;
            if (inside({centre.x + dx * r, centre.y + dy * r})) {
                lo = r;
                hi = maxRadius * (s + 1) / steps;
                break;
            }
        }
        // The ray met nothing inside, not even at the centre, so it adds no node and its
        // neighbours are joined directly.
        if (hi < 0) {
            continue;
        }
        // Halves the bracket 24 times, keeping lo inside and hi outside. With maxRadius 80 the
        // bracket starts 0.5 wide and ends near 0.00000003.
        for (int it = 0; it < 24; ++it) {
            const double mid = (lo + hi) / 2;
            if (inside({centre.x + dx * mid, centre.y + dy * mid})) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        pts.push_back({centre.x + dx * lo, centre.y + dy * lo});
    }
    return Outline::polygon(pts);
}

// Needs no fitting: the curves meet the box's left, right and top edges at nodes whose control
// points lie along those edges, and the point is the node at (0.5, 1), so the drawn shape fills
// the box as it stands.
Outline heartCurves(const Box& b) {
    // Nodes as a fraction of the box: right side, lower shoulders around the point, left side,
    // the two lobes and the notch between them.
    auto p = [&](double u, double v) { return Pt{b.x + u * b.w, b.y + v * b.h}; };
    Outline o;
    o.moveTo(p(1, 0.265));
    o.curveTo(p(0.534, 0.957), p(1, 0.55), p(0.72, 0.8));
    o.curveTo(p(0.5, 1), p(0.52, 0.972), p(0.51, 0.99));
    o.curveTo(p(0.466, 0.957), p(0.49, 0.99), p(0.48, 0.972));
    o.curveTo(p(0, 0.265), p(0.28, 0.8), p(0, 0.55));
    o.curveTo(p(0.263, 0), p(0, 0.09), p(0.12, 0));
    o.curveTo(p(0.5, 0.156), p(0.4, 0), p(0.48, 0.07));
    o.curveTo(p(0.737, 0), p(0.52, 0.07), p(0.6, 0));
    o.curveTo(p(1, 0.265), p(0.88, 0), p(1, 0.09));
    return o.close();
}

Outline heartPolygon(const Box& b, int samples) {
    auto inside = [](Pt p) { return inHeartCurve(p.x, p.y); };
    // The extra angles look straight down at the point and straight up at the notch. With 140
    // samples ray 70 already points down, but an odd count would miss the point and blunt it.
    return radialOutline({0, -0.1}, inside, 2, samples, {M_PI / 2, -M_PI / 2}).fittedTo(b);
}

Outline clubPolygon(const Box& b, int samples) {
    // Three lobes round a centre, and a stem that flares to a flat foot.
    auto inside = [](Pt p) {
        if (inCircle(p, {0.5, 0.25}, 0.25) || inCircle(p, {0.24, 0.57}, 0.24) ||
            inCircle(p, {0.76, 0.57}, 0.24)) {
            return true;
        }
        if (p.y >= 0.4 && p.y <= 1) {
            // Half the stem's width grows with the square of the depth: 0.06 at y 0.4, 0.10 at y
            // 0.7 and 0.22 at the foot. The slow start gives the flare its curve.
            const double half = 0.06 + 0.16 * std::pow((p.y - 0.4) / 0.6, 2.0);
            return std::fabs(p.x - 0.5) <= half;
        }
        return false;
    };
    return radialOutline({0.5, 0.5}, inside, 1, samples).fittedTo(b);
}

Outline spadePolygon(const Box& b, int samples) {
    // An upturned heart with a flared stem.
    auto inside = [](Pt p) {
        // Negating y turns the heart over, so its point is at y -1 and its lobes are at the
        // bottom, where the stem, starting at y 0.3, overlaps them and runs on to y 1.5.
        if (inHeartCurve(p.x, -p.y)) {
            return true;
        }
        if (p.y >= 0.3 && p.y <= 1.5) {
            const double half = 0.08 + 0.3 * std::pow((p.y - 0.3) / 1.2, 2.0);
            return std::fabs(p.x) <= half;
        }
        return false;
    };
    return radialOutline({0, 0.2}, inside, 2, samples, {-M_PI / 2}).fittedTo(b);
}

Outline tiltedStar(const Box& b, double tiltDegrees) {
    std::vector<Pt> pts;
    for (int i = 0; i < 10; ++i) {
        // Even nodes are tips and odd ones inner corners; 0.382 is close to the ratio of a regular
        // star, whose edges line up across the points. Fitting to a box of other proportions
        // stretches the star after it has been tilted.
        const double r = (i % 2 == 0) ? 1.0 : 0.382;
        const double a = deg(-90 + 36 * i + tiltDegrees);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return Outline::polygon(pts).fittedTo(b);
}

namespace {

// Corners of a letter in a unit square, clockwise on screen and reaching all four sides, so glyph
// can scale them straight into the box without fitting. Letters with counters list only their
// outer edge, '!' only its bar, and an unlisted character becomes a solid rectangle.
std::vector<Pt> glyphPoints(char c) {
    switch (c) {
        case 'A':
            return {{0.33, 0}, {0.67, 0}, {1, 1}, {0.66, 1}, {0.6, 0.78}, {0.4, 0.78}, {0.34, 1}, {0, 1}};
        case 'C':
            return {{0.3, 0},     {1, 0},    {1, 0.28}, {0.44, 0.28}, {0.42, 0.3}, {0.42, 0.7},
                    {0.44, 0.72}, {1, 0.72}, {1, 1},    {0.3, 1},     {0, 0.75},   {0, 0.25}};
        case 'B':
            return {{0, 0},    {0.74, 0}, {1, 0.12}, {1, 0.38}, {0.88, 0.5},
                    {1, 0.62}, {1, 0.88}, {0.74, 1}, {0, 1}};
        case 'D':
            return {{0, 0}, {0.68, 0}, {1, 0.24}, {1, 0.76}, {0.68, 1}, {0, 1}};
        case 'M':
            return {{0, 0},    {0.3, 0},    {0.5, 0.42}, {0.7, 0},    {1, 0},    {1, 1},
                    {0.72, 1}, {0.72, 0.5}, {0.5, 0.86}, {0.28, 0.5}, {0.28, 1}, {0, 1}};
        case 'E':
            return {{0, 0},      {1, 0},       {1, 0.24},    {0.42, 0.24}, {0.42, 0.39}, {0.9, 0.39},
                    {0.9, 0.61}, {0.42, 0.61}, {0.42, 0.76}, {1, 0.76},    {1, 1},       {0, 1}};
        case 'I':
            return {{0, 0}, {1, 0}, {1, 0.15}, {0.72, 0.15}, {0.72, 0.85}, {1, 0.85},
                    {1, 1}, {0, 1}, {0, 0.85}, {0.28, 0.85}, {0.28, 0.15}, {0, 0.15}};
        case 'L':
            return {{0, 0}, {0.44, 0}, {0.44, 0.74}, {1, 0.74}, {1, 1}, {0, 1}};
        case 'N':
            return {{0, 0}, {0.3, 0}, {0.7, 0.56}, {0.7, 0}, {1, 0},
                    {1, 1}, {0.7, 1}, {0.3, 0.44}, {0.3, 1}, {0, 1}};
        case 'O':
            return {};  // built of curves below
        case 'P':
            return {{0, 0}, {0.72, 0}, {1, 0.14}, {1, 0.48}, {0.72, 0.62}, {0.42, 0.62}, {0.42, 1}, {0, 1}};
        case 'R':
            return {{0, 0},    {0.72, 0},    {1, 0.14},    {1, 0.46}, {0.8, 0.58}, {1, 1},
                    {0.58, 1}, {0.44, 0.64}, {0.42, 0.64}, {0.42, 1}, {0, 1}};
        case 'S':
            return {{0.15, 0},   {1, 0},       {1, 0.22}, {0.4, 0.22}, {0.4, 0.39}, {0.85, 0.39},
                    {1, 0.53},   {1, 0.86},    {0.85, 1}, {0, 1},      {0, 0.78},   {0.6, 0.78},
                    {0.6, 0.61}, {0.15, 0.61}, {0, 0.47}, {0, 0.14}};
        case 'T':
            return {{0, 0}, {1, 0}, {1, 0.25}, {0.68, 0.25}, {0.68, 1}, {0.32, 1}, {0.32, 0.25}, {0, 0.25}};
        case 'U':
            return {{0, 0}, {0.38, 0}, {0.38, 0.72}, {0.62, 0.72}, {0.62, 0},
                    {1, 0}, {1, 0.82}, {0.82, 1},    {0.18, 1},    {0, 0.82}};
        case 'W':
            return {{0, 0}, {0.22, 0}, {0.3, 0.58}, {0.4, 0.14}, {0.6, 0.14}, {0.7, 0.58}, {0.78, 0},
                    {1, 0}, {0.85, 1}, {0.62, 1},   {0.5, 0.52}, {0.38, 1},   {0.15, 1}};
        case 'Y':
            return {{0, 0},       {0.36, 0}, {0.5, 0.34}, {0.64, 0},   {1, 0},
                    {0.68, 0.56}, {0.68, 1}, {0.32, 1},   {0.32, 0.56}};
        case '!':
            return {{0, 0}, {1, 0}, {0.72, 1}, {0.28, 1}};
        default:
            return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    }
}

}  // namespace

// Rounding comes after scaling, so cornerRadius stays in design units and is not stretched with
// the letter. 'O' takes its corners from the box instead and ignores cornerRadius.
Outline glyph(char c, const Box& b, double cornerRadius) {
    if (c == 'O') {
        return Outline::roundedRect(b, b.w * 0.45, b.h * 0.3);
    }
    std::vector<Pt> pts = glyphPoints(c);
    for (Pt& p : pts) {
        p = {b.x + p.x * b.w, b.y + p.y * b.h};
    }
    return Outline::roundedPolygon(pts, cornerRadius);
}

Outline glyphCounter(char c, const Box& b) {
    switch (c) {
        case 'A':
            // Listed from bottom right over the top to bottom left, this triangle already runs
            // counter-clockwise, so unlike the other counters it is not reversed.
            return Outline::polygon({{b.right(), b.bottom()}, {b.x + b.w / 2, b.y}, {b.x, b.bottom()}});
        case 'O':
            return Outline::roundedRect(b, b.w * 0.45, b.h * 0.2).reversed();
        default:
            return Outline::polygon(
                       {{b.x, b.y}, {b.right(), b.y}, {b.right(), b.bottom()}, {b.x, b.bottom()}})
                .reversed();
    }
}

Outline ringArrow(const RingArrow& s) {
    Outline o;
    o.arcTo(s.centre, s.outerRx, s.outerRy, s.tailAngle, s.headAngle);
    for (const Pt& p : s.head) {
        o.lineTo(p);
    }
    Outline inner;
    // The angles are swapped so that the inner edge runs back from the head to the tail, making
    // one contour round the band.
    inner.arcTo(s.centre, s.innerRx, s.innerRy, s.headAngle, s.tailAngle);
    // Continue the contour along the inner edge (drop the inner arc's own move).
    for (const auto& seg : inner.segs()) {
        if (seg.op == Outline::Op::Move) {
            // The inner arc's starting move becomes a line from the last head point; copied as a
            // move it would start a second contour and split the band.
            o.lineTo(seg.p);
        } else if (seg.op == Outline::Op::Curve) {
            o.curveTo(seg.p, seg.c1, seg.c2);
        }
    }
    return o.close();
}

namespace {

Outline traceCasinoEmblem() {
    const Pt left{46.72, 73}, mid{84.32, 73}, right{122.6, 73};
    // Each tip lists its sharp end first, which the extra angles below rely on. The two base
    // corners lie just inside the circles, so the tips join them without a gap.
    const std::vector<std::vector<Pt>> tips = {
        {{10, 73}, {17.51, 69.25}, {17.51, 76.75}},
        {{159.56, 73}, {151.8, 76.85}, {151.8, 69.15}},
        {{84.32, 33}, {92.81, 41.47}, {75.83, 41.47}},
        {{84.32, 113.01}, {75.83, 104.53}, {92.81, 104.53}},
    };
    auto inTriangle = [](Pt p, const std::vector<Pt>& t) {
        auto side = [](Pt a, Pt b, Pt q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
        const double d1 = side(t[0], t[1], p), d2 = side(t[1], t[2], p), d3 = side(t[2], t[0], p);
        // The point is inside when the three side tests do not disagree in sign, so the triangle
        // may be listed in either direction and its edges count as inside.
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    auto inside = [&](Pt p) {
        if (inCircle(p, left, 29.5) || inCircle(p, mid, 32.8) || inCircle(p, right, 29.5)) {
            return true;
        }
        for (const auto& t : tips) {
            if (inTriangle(p, t)) {
                return true;
            }
        }
        return false;
    };
    std::vector<double> extra;
    for (const auto& t : tips) {
        extra.push_back(std::atan2(t[0].y - mid.y, t[0].x - mid.x));
    }
    // The farthest tip lies 75.24 from the middle centre, so a search radius of 80 reaches them
    // all; a tip moved beyond that would be cut off.
    Outline o = radialOutline(mid, inside, 80, 256, extra);
    return o.fittedTo({10, 33, 149.56, 80.01});
}

}  // namespace

// Tracing the emblem takes a few milliseconds; the outline never changes, so it is traced once.
const Outline& casinoEmblem() {
    static const Outline emblem = traceCasinoEmblem();
    return emblem;
}

// Question mark hook: a thick arc over the top running into a short stem.
Outline questionHook() {
    const Pt c{95, 13};
    Outline o;
    // The end is given as 405 degrees rather than 45 so that the angle increases through 270, the
    // top. From 168 to 45 the arc would run backwards underneath.
    o.arcTo(c, 16, 13, 168 * (M_PI / 180),
            405 * (M_PI / 180));  // outer edge: left, over the top, down the right
    o.lineTo({100.5, 34.8}).lineTo({90.5, 34.8}).lineTo({90.5, 26});
    o.arcTo(c, 7.5, 6.5, 60 * (M_PI / 180), -160 * (M_PI / 180));  // inner edge back over the top
    o.close();
    return o.fittedTo({79, 0.19, 32, 34.62});
}

// A card of the redeal and resume buttons: a rounded rectangle turned about its centre, with its
// suit sign cut out of it.
Outline tiltedCard(Pt centre, double w, double h, double radius, double degrees, const Box& box) {
    // The rectangle is built about the origin, so it turns about its own middle; moving it first
    // would swing it round the origin instead. The later fit sets the final position and size.
    Outline card =
        Outline::roundedRectPolygon({-w / 2, -h / 2, w, h}, radius, 8)
            .transformed(Affine::rotate(degrees * (M_PI / 180)).then(Affine::translate(centre.x, centre.y)));
    return card.fittedTo(box);
}

// A band of the given width along a centre line, cut square at its start; with a head, it ends in
// an arrowhead of `headLength` pointing along `headDir` and `headWidth` across its base.
Outline band(const std::vector<Pt>& line, double width, double headLength, Pt headDir, double headWidth) {
    const size_t n = line.size();
    std::vector<Pt> left, right;
    for (size_t i = 0; i < n; ++i) {
        // Miter normal: the mean of the normals of the segments meeting here.
        double nx = 0, ny = 0;
        // An inner point takes the segments before and after it. An end point takes its single
        // segment twice, which the division by the summed length evens out.
        for (size_t j : {i == 0 ? i : i - 1, i + 1 < n ? i : i - 1}) {
            const double dx = line[j + 1].x - line[j].x, dy = line[j + 1].y - line[j].y;
            const double len = std::hypot(dx, dy);
            nx += -dy / len;
            ny += dx / len;
        }
        const double len = std::hypot(nx, ny);
        nx /= len;
        ny /= len;
        // The offset stays at width / 2 even at a bend, so the band narrows there: with width 10,
        // a right-angled corner lies about 3.5 from each segment's line instead of 5.
        left.push_back({line[i].x + nx * width / 2, line[i].y + ny * width / 2});
        right.push_back({line[i].x - nx * width / 2, line[i].y - ny * width / 2});
    }
    std::vector<Pt> pts(left.begin(), left.end());
    // The head's base sits at the line's last point and the tip lies beyond it. Ending at (100,
    // 50) and pointing right, with length 20 and width 30, it adds (100, 65), (120, 50) and (100,
    // 35). With a head, headDir must not be zero.
    if (headLength > 0) {
        const Pt end = line.back();
        const double hl = std::hypot(headDir.x, headDir.y);
        const Pt d{headDir.x / hl, headDir.y / hl};
        const Pt nrm{-d.y, d.x};
        pts.push_back({end.x + nrm.x * headWidth / 2, end.y + nrm.y * headWidth / 2});
        pts.push_back({end.x + d.x * headLength, end.y + d.y * headLength});
        pts.push_back({end.x - nrm.x * headWidth / 2, end.y - nrm.y * headWidth / 2});
    }
    // The second side is added backwards so the contour returns to the start; in forward order the
    // two sides would cross.
    pts.insert(pts.end(), right.rbegin(), right.rend());
    Outline o = Outline::polygon(pts);
    // For a line running right, the first side lies below it on screen, so the contour comes out
    // counter-clockwise with a negative area and is reversed to match the other solid shapes.
    return o.nodeArea() < 0 ? o.reversed() : o;
}

}  // namespace stylekit
