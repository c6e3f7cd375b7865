// Colour gradients: stops of colour at locations 0..1, drawn linear or radial through the
// clip of a GraphicsContext.
#pragma once

#include <vector>

#include "platform/graphics/Color.h"

namespace platform {

struct GradientStop {
    double location = 0;
    Color color;
};

// Bit flags for drawing a gradient; 3 paints the whole clip, 0 only between the ends.
enum GradientDrawingOptions : unsigned {
    kGradientDrawsBeforeStart = 1,
    kGradientDrawsAfterEnd = 2,
    kGradientExtendBoth = 3,
};

class Gradient {
  public:
    Gradient() = default;
    // Stops are sorted by location; locations outside 0..1 are clamped.
    explicit Gradient(std::vector<GradientStop> stops);
    // Colours spread evenly from 0 to 1 when `locations` is empty, else paired by index
    // (extra entries of the longer list are ignored).
    Gradient(const std::vector<Color>& colors, const std::vector<double>& locations);

    const std::vector<GradientStop>& stops() const { return stops_; }
    bool isEmpty() const { return stops_.empty(); }

  private:
    std::vector<GradientStop> stops_;
};

}  // namespace platform
