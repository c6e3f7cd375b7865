/*
 * Computes the rectangle and affine transform operations, each returning a new value. The min and
 * max accessors absorb negative sizes, and containment, intersection, union and bounding boxes
 * build on them, so either sign works there. The translated, scaled and rotated forms all go
 * through concat with the new step first, and inverted asks isInvertible before dividing by the
 * determinant.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

double Rect::minX() const {
    return std::min(origin.x, origin.x + size.width);
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}

Rect Rect::standardized() const {
    return {minX(), minY(), maxX() - minX(), maxY() - minY()};
}

bool Rect::contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

Rect Rect::intersection(const Rect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that only touch count as apart: spans 0..10 and 10..20 give x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
    // An empty operand is left out, so its position does not stretch the result.
    if (isEmpty()) {
        return other.standardized();
    }
    if (other.isEmpty()) {
        return standardized();
    }
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
    // Standardised first, so a positive inset shrinks a negative width too: x 10, width -10 inset
    // by 2 gives x 2, width 6.
    Rect r = standardized();
    return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
}

Rect Rect::offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

AffineTransform AffineTransform::makeRotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// Order matters: moving by 10 and then scaling by 2 gives tx = 20, the reverse gives 10.
AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const {
    return concat(makeTranslation(x, y), *this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const {
    return concat(makeScale(sx, sy), *this);
}

AffineTransform AffineTransform::rotated(double radians) const {
    return concat(makeRotation(radians), *this);
}

bool AffineTransform::isInvertible() const {
    const double det = determinant();
    // The determinant leaves out the translation, so tx and ty need their own check.
    if (!std::isfinite(det) || !std::isfinite(tx) || !std::isfinite(ty)) {
        return false;
    }
    // Relative to the size of the entries, so a tiny but regular scale stays invertible.
    const double norm = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
    // Scaling both axes by 0.001 passes, as det and norm squared are both 1e-6; scaling by 1 and
    // 1e-13 does not.
    return norm > 0 && std::fabs(det) > 1e-12 * norm * norm;
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    if (!isInvertible()) {
        return std::nullopt;
    }
    const double det = determinant();
    AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
    // Uses the already inverted a to d. For scale 2 and tx 10, r.a is 0.5 and r.tx is -5, so 16
    // maps back to 3.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    const Rect s = r.standardized();
    // Any corner can become an extreme: a quarter turn takes a 10 x 20 rectangle at the origin to
    // about x -20..0, y 0..10.
    const Point corners[4] = {apply({s.minX(), s.minY()}), apply({s.maxX(), s.minY()}),
                              apply({s.minX(), s.maxY()}), apply({s.maxX(), s.maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace platform
