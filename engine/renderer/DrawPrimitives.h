// DrawPrimitives: immediate line drawing in one colour, outside the render queues, for use
// inside a custom command's callback (the current matrices are those of the node drawing,
// and no array buffer is bound there). Process-wide; GL thread only.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"

namespace engine::DrawPrimitives {

// Takes the uniform-colour program on first use; free() lets it go (the next draw takes it
// again).
void lazyInit();
void free();

// A closed polygon draws a line loop, an open one a line strip, of the points in client
// memory. One draw call and numberOfPoints vertices are counted on the host's renderer.
void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon);

void setDrawColor4F(float r, float g, float b, float a);
Color4F getDrawColor();

}  // namespace engine::DrawPrimitives
