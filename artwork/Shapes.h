// Free outlines shared by several button artworks (suits, letters, ring arrows, stars, the casino
// emblem), built in design units and fitted to the boxes the artwork gives them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "artwork/Outline.h"

namespace stylekit {

// A polygon tracing the boundary of a region seen from `centre`: along each of `samples` rays the
// farthest point inside the region (searched up to `maxRadius`). Extra angles (radians, y down)
// are sampled as well, so sharp tips land on a node. Clockwise on screen.
Outline radialOutline(Pt centre, const std::function<bool(Pt)>& inside, double maxRadius, int samples,
                      const std::vector<double>& extraAngles = {});

// Card suits fitted to their boxes, clockwise on screen. `smooth` hearts are built of curves; the
// others are fine polygons.
Outline heartCurves(const Box& box);
Outline heartPolygon(const Box& box, int samples = 140);
Outline clubPolygon(const Box& box, int samples = 180);
Outline spadePolygon(const Box& box, int samples = 120);

// A five-pointed star tilted by `tiltDegrees` (top point leaning right for positive values),
// fitted to the box. Ten nodes, clockwise.
Outline tiltedStar(const Box& box, double tiltDegrees);

// A heavy capital letter (one of "ABCDEILMNOPRSTUWY!") fitted to its box, clockwise; counters are
// not included (callers place them in their own boxes, reversed).
// `cornerRadius` rounds the letter's corners (design units).
Outline glyph(char letter, const Box& box, double cornerRadius = 0);
// The counter (hole) of P, A, O, R, D or B in its box, counter-clockwise so it stays open.
Outline glyphCounter(char letter, const Box& box);

// A thick ring band about `centre` between radii `inner` and `outer` (each may be elliptic via
// the x and y pair), from angle `tailAngle` to `headAngle` (radians, y down; the band runs in the
// direction of increasing angle when headAngle > tailAngle), ending in an arrowhead through the
// given points: from the outer end to `headOuter`, `tip`, `headInner`, then back along the inner
// edge. Closed with a straight edge across the tail.
struct RingArrow {
    Pt centre;
    double outerRx, outerRy, innerRx, innerRy;
    double tailAngle, headAngle;
    std::vector<Pt> head;  // points from the outer edge round the arrowhead to the inner edge
};
Outline ringArrow(const RingArrow& shape);

// The casino emblem: three overlapping circles with four pointed tips, as straight edges. Traced
// on first use and kept (it is fixed data).
const Outline& casinoEmblem();

// The hook of a question mark (rules and about buttons), fitted to its box; the dot is separate.
Outline questionHook();

// A card: a rounded rectangle w x h turned by `degrees` (clockwise on screen) about `centre`,
// fitted to `box`.
Outline tiltedCard(Pt centre, double w, double h, double radius, double degrees, const Box& box);

// A band of the given width along a centre line, cut square at its start; with a head, it ends in
// an arrowhead of `headLength` pointing along `headDir` and `headWidth` across its base.
Outline band(const std::vector<Pt>& line, double width, double headLength = 0, Pt headDir = {},
             double headWidth = 0);

// Outlines that artworks paint by clipping a turned rectangle to them, on the canvas (so tests can
// check the rectangle covers them): the rebuy-in arrows (0 the blue one, 1 the green one) and the
// auto-move jigsaw piece turned into place.
Outline rebuyInArrow(int which);
Outline autoMovePiece();

}  // namespace stylekit
