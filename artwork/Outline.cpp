/*
 * Builds vector outlines as flat lists of move, line, curve and close segments, and measures, maps
 * and reverses them. The shape makers rest on a few primitives: ellipses and rounded rectangles on
 * arcTo, straight-sided shapes on polygon. Mapping and reversing return new outlines, while the
 * building calls change the outline in place and return it for chaining. A contour runs from one
 * Move to the next, and contour counting, reversal and nodeArea depend on that.
 */
#include "artwork/Outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stylekit {

// A positive angle turns the x axis towards the y axis: a quarter turn takes (1, 0) to (0, 1),
// which looks clockwise where y grows downwards.
Affine Affine::rotate(double r) {
    const double c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}

// Scales first, then shifts so the corners meet. From x 10, width 20 to x 0, width 40 the factor
// is 2 and the shift -20, so 10 goes to 0 and 30 to 40. A side of zero length keeps factor 1 to
// avoid dividing by zero.
Affine Affine::boxToBox(const Box& from, const Box& to) {
    const double sx = from.w != 0 ? to.w / from.w : 1;
    const double sy = from.h != 0 ? to.h / from.h : 1;
    return {sx, 0, 0, sy, to.x - from.x * sx, to.y - from.y * sy};
}

// The result applies this transform first and n second, so this one's shift is itself scaled and
// turned by n. The order matters.
Affine Affine::then(const Affine& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

Outline& Outline::moveTo(Pt p) {
    segs_.push_back({Op::Move, p, {}, {}});
    return *this;
}

Outline& Outline::lineTo(Pt p) {
    segs_.push_back({Op::Line, p, {}, {}});
    return *this;
}

Outline& Outline::curveTo(Pt end, Pt c1, Pt c2) {
    segs_.push_back({Op::Curve, end, c1, c2});
    return *this;
}

Outline& Outline::close() {
    segs_.push_back({Op::Close, {}, {}, {}});
    return *this;
}

Outline& Outline::append(const Outline& other) {
    segs_.insert(segs_.end(), other.segs_.begin(), other.segs_.end());
    return *this;
}

Outline Outline::polygon(std::initializer_list<Pt> pts) {
    return polygon(std::vector<Pt>(pts));
}

Outline Outline::polygon(const std::vector<Pt>& pts) {
    Outline o;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0) {
            o.moveTo(pts[i]);
        } else {
            o.lineTo(pts[i]);
        }
    }
    if (!pts.empty()) {
        o.close();
    }
    return o;
}

// Cuts each corner at a point on either edge and bridges the cut with a curve. Fewer than three
// points or a radius of 0 or less give the plain polygon.
Outline Outline::roundedPolygon(const std::vector<Pt>& pts, double radius) {
    const size_t n = pts.size();
    if (n < 3 || radius <= 0) {
        return polygon(pts);
    }
    auto toward = [](Pt from, Pt to, double d) {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        // The cut stops at half the edge so that neighbouring corners cannot cross: on an edge of
        // 12, radius 10 becomes 6 from both ends. Coinciding points have length 0 and stay where
        // they are.
        const double k = len > 0 ? std::min(d, len / 2) / len : 0;
        return Pt{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k};
    };
    Outline o;
    for (size_t i = 0; i < n; ++i) {
        const Pt v = pts[i], prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
        const Pt a = toward(v, prev, radius), b = toward(v, next, radius);
        if (i == 0) {
            o.moveTo(a);
        } else {
            o.lineTo(a);
        }
        // Control points lie 55% of the way to the corner, which comes close to a quarter circle
        // at a right angle.
        o.curveTo(b, {a.x + (v.x - a.x) * 0.55, a.y + (v.y - a.y) * 0.55},
                  {b.x + (v.x - b.x) * 0.55, b.y + (v.y - b.y) * 0.55});
    }
    return o.close();
}

Outline& Outline::arcTo(Pt c, double rx, double ry, double a0, double a1) {
    const double total = a1 - a0;
    // One curve covers at most a quarter turn. The small subtraction keeps rounding from turning a
    // full circle's 4 pieces into 5, and a zero sweep still gets one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(total) / (M_PI / 2) - 1e-9)));
    const double step = total / pieces;
    // For a quarter turn this is 4/3 * tan(22.5 degrees), about 0.552. A negative sweep makes it
    // negative, which points the tangents the other way without a separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double a) { return Pt{c.x + rx * std::cos(a), c.y + ry * std::sin(a)}; };
    const Pt start = at(a0);
    // An open contour is joined to the arc by a straight line, which is how roundedRect gets its
    // sides.
    if (segs_.empty() || segs_.back().op == Op::Close) {
        moveTo(start);
    } else {
        lineTo(start);
    }
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i, e = s + step;
        const Pt p0 = at(s), p3 = at(e);
        const Pt c1{p0.x - k * rx * std::sin(s), p0.y + k * ry * std::cos(s)};
        const Pt c2{p3.x + k * rx * std::sin(e), p3.y - k * ry * std::cos(e)};
        curveTo(p3, c1, c2);
    }
    return *this;
}

// Starts at the lowest y and sweeps a full turn either way. Under non-zero winding, an ellipse
// running against its surrounding contour cuts a hole in it.
Outline Outline::ellipse(const Box& b, bool clockwise) {
    Outline o;
    const Pt c{b.x + b.w / 2, b.y + b.h / 2};
    if (clockwise) {
        o.arcTo(c, b.w / 2, b.h / 2, -M_PI / 2, 1.5 * M_PI);
    } else {
        o.arcTo(c, b.w / 2, b.h / 2, -M_PI / 2, -2.5 * M_PI);
    }
    return o.close();
}

// The radii are used as given, so they should be at most half the box's sides; larger ones make
// the corner arcs overlap.
Outline Outline::roundedRect(const Box& b, double rx, double ry) {
    Outline o;
    o.arcTo({b.x + rx, b.y + ry}, rx, ry, M_PI, 1.5 * M_PI);
    o.arcTo({b.right() - rx, b.y + ry}, rx, ry, -M_PI / 2, 0);
    o.arcTo({b.right() - rx, b.bottom() - ry}, rx, ry, 0, M_PI / 2);
    o.arcTo({b.x + rx, b.bottom() - ry}, rx, ry, M_PI / 2, M_PI);
    return o.close();
}

// Each corner gives pieces + 1 points, both ends included, so 4 pieces make 20 points in all.
// pieces must be at least 1, since it divides the angle.
Outline Outline::roundedRectPolygon(const Box& b, double r, int pieces) {
    std::vector<Pt> pts;
    const Pt centres[4] = {{b.x + r, b.y + r},
                           {b.right() - r, b.y + r},
                           {b.right() - r, b.bottom() - r},
                           {b.x + r, b.bottom() - r}};
    for (int corner = 0; corner < 4; ++corner) {
        const double start = M_PI + corner * M_PI / 2;
        for (int i = 0; i <= pieces; ++i) {
            const double a = start + (M_PI / 2) * i / pieces;
            pts.push_back({centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)});
        }
    }
    return polygon(pts);
}

// Mapping the control points along with the ends is enough, since an affine map of a Bezier curve
// is the curve of its mapped points.
Outline Outline::transformed(const Affine& m) const {
    Outline o;
    o.segs_ = segs_;
    for (auto& s : o.segs_) {
        if (s.op == Op::Close) {
            continue;
        }
        s.p = m.apply(s.p);
        s.c1 = m.apply(s.c1);
        s.c2 = m.apply(s.c2);
    }
    return o;
}

Outline Outline::reversed() const {
    Outline out;
    size_t i = 0;
    while (i < segs_.size()) {
        if (segs_[i].op != Op::Move) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < segs_.size() && segs_[end].op != Op::Move) {
            ++end;
        }
        // Contour [i, end): walk it backwards.
        bool closed = segs_[end - 1].op == Op::Close;
        // Close carries no point of its own, so a closed contour's last node is one segment
        // earlier.
        size_t last = closed ? end - 2 : end - 1;
        out.moveTo(segs_[last].p);
        // Segment k runs from the node of k - 1 to its own, so going back ends at the earlier node
        // and swaps the controls. Move A, Line B, Curve C, Close becomes Move C, Curve B, Line A,
        // Close.
        for (size_t k = last; k > i; --k) {
            const Seg& s = segs_[k];
            const Pt prev = segs_[k - 1].p;
            if (s.op == Op::Curve) {
                out.curveTo(prev, s.c2, s.c1);
            } else {
                out.lineTo(prev);
            }
        }
        if (closed) {
            out.close();
        }
        i = end;
    }
    return out;
}

// Control points are included, so the box surely holds the curve but can be larger than it;
// extent() gives the tight one.
Box Outline::bounds() const {
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    auto add = [&](Pt p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const auto& s : segs_) {
        if (s.op == Op::Close) {
            continue;
        }
        add(s.p);
        if (s.op == Op::Curve) {
            add(s.c1);
            add(s.c2);
        }
    }
    if (x0 > x1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// The extremes of one cubic on one axis: its end values and the values where its derivative
// vanishes inside the segment.
void cubicExtremes(double p0, double c1, double c2, double p3, double& lo, double& hi) {
    auto at = [&](double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
    };
    auto take = [&](double t) {
        if (t > 0 && t < 1) {
            const double v = at(t);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    lo = std::min({lo, p0, p3});
    hi = std::max({hi, p0, p3});
    // B'(t) / 3 = a t^2 + b t + c.
    const double a = p3 - 3 * c2 + 3 * c1 - p0;
    const double b = 2 * (c2 - 2 * c1 + p0);
    const double c = c1 - p0;
    // Without a square term the derivative is a line with at most one root. For values 0, 100,
    // 100, 0, a is 0, b is -200 and c is 100, so t is 0.5 and the extreme 75, where bounds() would
    // say 100.
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12)
            take(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    // No real root means the curve never turns on this axis, so its ends are already the extremes.
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    take((-b + root) / (2 * a));
    take((-b - root) / (2 * a));
}

}  // namespace

Box Outline::extent() const {
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    Pt current{}, start{};
    for (const auto& s : segs_) {
        switch (s.op) {
            case Op::Move:
                start = current = s.p;
                x0 = std::min(x0, s.p.x);
                y0 = std::min(y0, s.p.y);
                x1 = std::max(x1, s.p.x);
                y1 = std::max(y1, s.p.y);
                break;
            case Op::Line:
                current = s.p;
                x0 = std::min(x0, s.p.x);
                y0 = std::min(y0, s.p.y);
                x1 = std::max(x1, s.p.x);
                y1 = std::max(y1, s.p.y);
                break;
            case Op::Curve:
                cubicExtremes(current.x, s.c1.x, s.c2.x, s.p.x, x0, x1);
                cubicExtremes(current.y, s.c1.y, s.c2.y, s.p.y, y0, y1);
                current = s.p;
                break;
            case Op::Close:
                // Closing returns the pen to the contour's start, which a curve added without a
                // new Move would begin from.
                current = start;
                break;
        }
    }
    if (x0 > x1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Uses the tight extent so that the drawn curve itself touches the box's edges; bounds() would
// leave a gap wherever control points stand outside the curve.
Outline Outline::fittedTo(const Box& box) const {
    return transformed(Affine::boxToBox(extent(), box));
}

int Outline::contourCount() const {
    return static_cast<int>(
        std::count_if(segs_.begin(), segs_.end(), [](const Seg& s) { return s.op == Op::Move; }));
}

// Applies the shoelace formula to the nodes of one contour, counted from 0, and ignores how curves
// bulge. The sign tells the direction: (0,0), (1,0), (1,1), (0,1) gives +1 and the reverse order
// -1. An index past the last contour gives 0.
double Outline::nodeArea(int contour) const {
    std::vector<Pt> pts;
    int seen = -1;
    for (const auto& s : segs_) {
        if (s.op == Op::Move) {
            ++seen;
        }
        if (seen == contour && s.op != Op::Close) {
            pts.push_back(s.p);
        }
        if (seen > contour) {
            break;
        }
    }
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Pt& p = pts[i];
        const Pt& q = pts[(i + 1) % pts.size()];
        area += p.x * q.y - q.x * p.y;
    }
    return area / 2;
}

Outline starInBox(const Box& b) {
    static constexpr Pt kUnit[10] = {{0.5, 0},    {0.6545, 0.329}, {1, 0.3817}, {0.75, 0.6383},
                                     {0.809, 1},  {0.5, 0.829},    {0.191, 1},  {0.25, 0.6383},
                                     {0, 0.3817}, {0.3455, 0.329}};
    std::vector<Pt> pts;
    for (const Pt& u : kUnit) {
        // Coordinates are rounded to hundredths: in a box at 0 of width 10, the unit x 0.6383
        // would become 6.38.
        pts.push_back({std::round((b.x + u.x * b.w) * 100) / 100, std::round((b.y + u.y * b.h) * 100) / 100});
    }
    return Outline::polygon(pts);
}

}  // namespace stylekit
