/*
 * Turns shapes into one flat list of move, line, cubic and close elements, so whatever reads a
 * path has four kinds to handle. Rectangles, ellipses, arcs and quadratic curves are all reduced
 * to calls of the basic pen methods, while append() copies finished elements. The current point
 * and the subpath's start are kept beside the list and must change with it, since later segments
 * and close() start from them. Drawing and clipping hand the whole path to the current context.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Control-point distance for a quarter circle made of one cubic curve.
constexpr double kQuarterCircleKappa = 0.5522847498307936;

}  // namespace

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& rect, double cornerRadius) {
    const Rect r = rect.standardized();
    // A radius that is not finite counts as 0 and gives a plain rectangle. A 100 by 40 rectangle
    // with radius 30 gets min(30, 50, 20) = 20.
    double radius =
        std::min({std::isfinite(cornerRadius) ? cornerRadius : 0.0, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        return Path::rect(r);
    }
    Path p;
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    constexpr double kHalfPi = std::numbers::pi / 2;
    // Only the corners are spelled out: addArc() joins the current point to each arc's start,
    // which draws the straight edges between them. The last arc ends back at this point.
    p.moveTo({x0 + radius, y0});
    p.addArc({x1 - radius, y0 + radius}, radius, -kHalfPi, 0, true);
    p.addArc({x1 - radius, y1 - radius}, radius, 0, kHalfPi, true);
    p.addArc({x0 + radius, y1 - radius}, radius, kHalfPi, std::numbers::pi, true);
    p.addArc({x0 + radius, y0 + radius}, radius, std::numbers::pi, 3 * kHalfPi, true);
    p.close();
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({ElementType::MoveTo, {p, {}, {}}});
    currentPoint_ = p;
    subpathStart_ = p;
    hasCurrentPoint_ = true;
}

void Path::addLineTo(Point p) {
    if (!hasCurrentPoint_) {
        moveTo(p);
        return;
    }
    elements_.push_back({ElementType::LineTo, {p, {}, {}}});
    currentPoint_ = p;
}

void Path::addCurveTo(Point end, Point control1, Point control2) {
    // With no current point the curve starts at its own first control point.
    if (!hasCurrentPoint_) {
        moveTo(control1);
    }
    elements_.push_back({ElementType::CurveTo, {control1, control2, end}});
    currentPoint_ = end;
}

void Path::addQuadCurveTo(Point end, Point control) {
    if (!hasCurrentPoint_) {
        moveTo(control);
    }
    const Point p0 = currentPoint_;
    // The same curve as a cubic: each control lies two thirds of the way from its end to the
    // quadratic's control. From (0,0) to (6,0) with control (3,3) they are (2,2) and (4,2).
    const Point c1{p0.x + 2.0 / 3 * (control.x - p0.x), p0.y + 2.0 / 3 * (control.y - p0.y)};
    const Point c2{end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y)};
    addCurveTo(end, c1, c2);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // Tested before anything is added, so a refused arc leaves the elements and the current point
    // as they were.
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle) ||
        !std::isfinite(center.x) || !std::isfinite(center.y)) {
        return;
    }
    radius = std::fabs(radius);
    // y is down, so a growing angle turns clockwise on screen.
    double sweep = endAngle - startAngle;
    // Lets a full turn that rounding left slightly short still count as full.
    constexpr double kEpsilon = 1e-9;
    if (clockwise) {
        if (sweep >= kTwoPi - kEpsilon) {
            sweep = kTwoPi;
        } else if (sweep < 0) {
            // A sweep against the asked direction is wrapped into it: clockwise from 0 to -π/2
            // becomes 3π/2, the long way round.
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep < 0) {
                sweep += kTwoPi;
            }
        }
    } else {
        if (sweep <= -kTwoPi + kEpsilon) {
            sweep = -kTwoPi;
        } else if (sweep > 0) {
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep > 0) {
                sweep -= kTwoPi;
            }
        }
    }
    const Point start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    if (hasCurrentPoint_) {
        addLineTo(start);
    } else {
        moveTo(start);
    }
    if (sweep == 0 || radius == 0) {
        return;
    }
    // One cubic spans at most a quarter turn: a sweep of 2 radians takes two. The small
    // subtraction keeps rounding from adding a segment to an exact quarter, and the minimum of 1
    // keeps the division below valid for tiny sweeps.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // Control distance in radii, about 0.5523 for a quarter turn. It takes the sign of the step,
    // so the controls also point the right way counterclockwise.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a0 = startAngle;
    for (int i = 0; i < segments; ++i) {
        // The last segment ends at the full sweep itself, not at a sum of rounded steps.
        const double a1 = (i == segments - 1) ? startAngle + sweep : a0 + step;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const Point p1{center.x + radius * (c0 - k * s0), center.y + radius * (s0 + k * c0)};
        const Point p2{center.x + radius * (c1 + k * s1), center.y + radius * (s1 - k * c1)};
        const Point p3{center.x + radius * c1, center.y + radius * s1};
        addCurveTo(p3, p1, p2);
        a0 = a1;
    }
}

void Path::close() {
    if (!hasCurrentPoint_) {
        return;
    }
    elements_.push_back({ElementType::Close, {}});
    // The current point remains set after closing, so a line added next starts from the subpath's
    // start without a new move.
    currentPoint_ = subpathStart_;
}

void Path::addRect(const Rect& rect) {
    const Rect r = rect.standardized();
    // Corners run clockwise on screen, as in addEllipse() and roundedRect(); the direction matters
    // to the non-zero fill rule when shapes overlap in one path.
    moveTo({r.minX(), r.minY()});
    addLineTo({r.maxX(), r.minY()});
    addLineTo({r.maxX(), r.maxY()});
    addLineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipse(const Rect& rect) {
    const Rect r = rect.standardized();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double cx = r.minX() + rx, cy = r.minY() + ry;
    const double kx = rx * kQuarterCircleKappa, ky = ry * kQuarterCircleKappa;
    moveTo({cx + rx, cy});
    addCurveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    addCurveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    addCurveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    addCurveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    close();
}

void Path::append(const Path& other) {
    for (const Element& e : other.elements_) {
        elements_.push_back(e);
    }
    // Later segments carry on from the appended path's end. Its line style and fill rule are not
    // taken over, and an empty path changes nothing.
    if (other.hasCurrentPoint_) {
        currentPoint_ = other.currentPoint_;
        subpathStart_ = other.subpathStart_;
        hasCurrentPoint_ = true;
    }
}

void Path::applyTransform(const AffineTransform& t) {
    for (Element& e : elements_) {
        for (Point& p : e.points) {
            p = t.apply(p);
        }
    }
    // The pen moves with the elements, or the next segment would start from the old place. The
    // line width and dashes keep their values.
    currentPoint_ = t.apply(currentPoint_);
    subpathStart_ = t.apply(subpathStart_);
}

// A cubic stays within the hull of its four points, so the box encloses the curve but may be
// larger: from (0,0) to (10,0) with controls (0,10) and (10,10) the curve reaches y = 7.5, the box
// 10.
Rect Path::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        // The first point sets both corners, so the origin is not drawn into the box.
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const Element& e : elements_) {
        switch (e.type) {
            case ElementType::MoveTo:
            case ElementType::LineTo:
                add(e.points[0]);
                break;
            case ElementType::CurveTo:
                add(e.points[0]);
                add(e.points[1]);
                add(e.points[2]);
                break;
            // The point slots of a close are unused and must not stretch the box.
            case ElementType::Close:
                break;
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

void Path::setLineDash(std::vector<double> dashes, double phase) {
    lineStyle_.dashes = std::move(dashes);
    lineStyle_.dashPhase = phase;
}

void Path::fill() const {
    if (GraphicsContext* ctx = currentContext()) {
        ctx->fillPath(*this, usesEvenOddFillRule ? FillRule::EvenOdd : FillRule::NonZero);
    }
}

void Path::stroke() const {
    if (GraphicsContext* ctx = currentContext()) {
        ctx->strokePath(*this, lineStyle_);
    }
}

// Uses the same rule as fill(), so the clip follows the area a fill would cover.
void Path::addClip() const {
    if (GraphicsContext* ctx = currentContext()) {
        ctx->clipToPath(*this, usesEvenOddFillRule ? FillRule::EvenOdd : FillRule::NonZero);
    }
}

}  // namespace platform
