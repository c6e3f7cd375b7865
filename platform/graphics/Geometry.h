// 2D geometry shared by the drawing stand-in and its users: points, sizes, rectangles and
// affine transforms, all double, in points, origin top left, y down. Plain values, no
// dependencies; the transform follows the usual row-vector form x' = a*x + c*y + tx.
#pragma once

#include <optional>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    friend bool operator==(const Rect&, const Rect&) = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // The min/max/mid accessors work on the standardised rectangle, so a negative width
    // or height behaves as its absolute size.
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }

    // Width and height made non-negative, keeping the covered area.
    Rect standardized() const;
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open on the max edges, like hit testing expects.
    bool contains(Point p) const;
    // An empty rectangle at the origin when the two do not overlap.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeRotation(double radians);

    // `first` applied to a point, then `second`.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& second);

    // The operations below change the space the transform maps from: translated(tx, ty)
    // first moves a point by (tx, ty), then applies this transform.
    AffineTransform translated(double tx, double ty) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double radians) const;

    bool isIdentity() const { return *this == AffineTransform{}; }
    double determinant() const { return a * d - b * c; }
    // A transform whose determinant is (nearly) zero squashes the plane to a line or a point.
    bool isInvertible() const;
    std::optional<AffineTransform> inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Size as a vector: no translation.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The smallest upright rectangle holding the transformed corners.
    Rect applyToRect(const Rect& r) const;
};

}  // namespace platform
