// Vector paths in user space: subpaths of lines and cubic curves, built like a pen moves.
// A Path is a plain value (no drawing library inside); fill() and stroke() draw it into
// the current context with the path's own line style.
#pragma once

#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

enum class FillRule { NonZero, EvenOdd };

// Numbering of caps and joins as the drawing code of the artwork gives them.
enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

struct LineStyle {
    double width = 1;
    double miterLimit = 10;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    // Alternating dash and gap lengths in user units; empty draws a solid line.
    std::vector<double> dashes;
    double dashPhase = 0;

    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

class Path {
  public:
    enum class ElementType { MoveTo, LineTo, CurveTo, Close };
    struct Element {
        ElementType type;
        // MoveTo/LineTo: points[0]. CurveTo: control 1, control 2, end. Close: none.
        Point points[3];
    };

    Path() = default;

    static Path rect(const Rect& r);
    // Circular corners; the radius is clamped to half the shorter side, so a square with
    // a radius of half its side is a circle.
    static Path roundedRect(const Rect& r, double cornerRadius);
    static Path ellipse(const Rect& r);

    void moveTo(Point p);
    // Without a current point a line starts the subpath at p.
    void addLineTo(Point p);
    // Cubic curve; the end point comes first, as the artwork code writes it.
    void addCurveTo(Point end, Point control1, Point control2);
    void addQuadCurveTo(Point end, Point control);
    // Circular arc around `center`. Angles in radians from +x towards +y (y down, so a
    // growing angle turns clockwise on screen); `clockwise` picks the direction of travel.
    // With a current point a straight line joins it to the arc's start; a sweep of a full
    // turn or more draws one full circle.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void append(const Path& other);
    void applyTransform(const AffineTransform& t);

    bool isEmpty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return hasCurrentPoint_; }
    Point currentPoint() const { return currentPoint_; }
    // Bounds of all points including curve control points; empty rect for an empty path.
    Rect bounds() const;
    const std::vector<Element>& elements() const { return elements_; }

    // Style used by stroke(); the context's own line style is separate.
    LineStyle& lineStyle() { return lineStyle_; }
    const LineStyle& lineStyle() const { return lineStyle_; }
    void setLineWidth(double w) { lineStyle_.width = w; }
    void setMiterLimit(double m) { lineStyle_.miterLimit = m; }
    void setLineCap(LineCap c) { lineStyle_.cap = c; }
    void setLineJoin(LineJoin j) { lineStyle_.join = j; }
    void setLineDash(std::vector<double> dashes, double phase);
    bool usesEvenOddFillRule = false;

    // Draw into the current context (nothing when there is none): fill with its fill
    // colour by usesEvenOddFillRule, stroke with its stroke colour and this path's style.
    void fill() const;
    void stroke() const;
    // Intersect the current context's clip with this path.
    void addClip() const;

  private:
    std::vector<Element> elements_;
    Point currentPoint_;
    Point subpathStart_;
    bool hasCurrentPoint_ = false;
    LineStyle lineStyle_;
};

}  // namespace platform
