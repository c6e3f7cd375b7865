// The layout space of the table: layouts are designed 1024 x 768 (4:3) and centred on the board.
// From the board's width w and height h: design width W = h x 4 / 3, margin (w - W) / 2, x scale
// W / 1024, y scale h / 768, held class-wide in single precision, computed once at start-up.
// Points, y down.
#pragma once

#include "platform/graphics/Geometry.h"

struct LayoutScale {
    static float margin;
    static float xScale;
    static float yScale;
    static void compute(double boardWidth, double boardHeight);
    static void reset();
};

// n halved toward zero and doubled again.
inline int EvenInt(double n) {
    return static_cast<int>(n / 2) * 2;
}
platform::Point ScaledLayoutPoint(double x, double y);
platform::Point ScaledLayoutPointFlipped(double x, double y, double height);
platform::Rect ScaledLayoutRect(double x, double y, double w, double h);
