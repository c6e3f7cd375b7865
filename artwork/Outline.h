// Outlines of the button artwork held as plain data in design units (origin top left, y down),
// with the small geometry the artwork needs to build them: fitting to boxes, rotating, reversing
// (a reversed contour is a hole under the non-zero rule). Turned into graphics paths only when
// drawn, so the shapes can be checked without a drawing context.
#pragma once

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace stylekit {

struct Pt {
    double x = 0;
    double y = 0;
};

// One degree in radians: the designs give their angles in degrees.
inline constexpr double kDeg = std::numbers::pi / 180;

// The direction of `p` seen from `c`, in radians (y down, so clockwise on screen).
inline double angleOf(Pt c, Pt p) {
    return std::atan2(p.y - c.y, p.x - c.x);
}

struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
};

// Row-vector affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Pt apply(Pt p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotate(double radians);  // positive turns clockwise on screen (y down)
    // Map box `from` onto box `to`.
    static Affine boxToBox(const Box& from, const Box& to);
    Affine then(const Affine& next) const;  // this first, then next
};

class Outline {
  public:
    enum class Op { Move, Line, Curve, Close };
    struct Seg {
        Op op;
        Pt p;       // end point (unused for Close)
        Pt c1, c2;  // control points of a curve
    };

    Outline& moveTo(Pt p);
    Outline& lineTo(Pt p);
    Outline& curveTo(Pt end, Pt c1, Pt c2);  // cubic, end point first as the artwork lists them
    Outline& close();
    // Appends every contour of another outline.
    Outline& append(const Outline& other);

    // A closed polygon through the points.
    static Outline polygon(std::initializer_list<Pt> pts);
    static Outline polygon(const std::vector<Pt>& pts);
    // The closed polygon with each corner rounded by a curve that starts `radius` before it (at most
    // half of each side), staying inside the polygon's hull.
    static Outline roundedPolygon(const std::vector<Pt>& pts, double radius);
    // A closed ellipse inscribed in the box, four curves; clockwise on screen unless reversed.
    static Outline ellipse(const Box& box, bool clockwise = true);
    // Rectangle with quarter-ellipse corners (rx across, ry down), clockwise on screen.
    static Outline roundedRect(const Box& box, double rx, double ry);
    // Same shape as a polygon whose corners are `pieces` straight edges each.
    static Outline roundedRectPolygon(const Box& box, double radius, int pieces);
    // An elliptic arc from angle a0 to a1 (radians, measured clockwise on screen from +x), as
    // cubic pieces of at most a quarter turn, continuing the current contour (line to its start).
    Outline& arcTo(Pt centre, double rx, double ry, double a0, double a1);

    Outline transformed(const Affine& m) const;
    // Every contour traced the other way round.
    Outline reversed() const;
    // The outline mapped so the drawn shape's true extremes fill `box` exactly (the boxes the
    // artwork gives are the shapes' extremes; fitting the control points instead would shrink
    // every curved shape inside its box).
    Outline fittedTo(const Box& box) const;

    // Bounds of all points and control points.
    Box bounds() const;
    // Bounds of the drawn shape: nodes and the extremes of every curve.
    Box extent() const;
    // Signed area of the polygon through the nodes (control points ignored); positive when the
    // first contour runs clockwise on screen.
    double nodeArea(int contour = 0) const;
    int contourCount() const;

    const std::vector<Seg>& segs() const { return segs_; }
    bool empty() const { return segs_.empty(); }

  private:
    std::vector<Seg> segs_;
};

// Ten-point five-pointed star fitted to its box by the unit template the artwork uses
// (top point first, clockwise), each point rounded to two decimals.
Outline starInBox(const Box& box);

}  // namespace stylekit
