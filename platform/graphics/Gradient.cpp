/*
 * Normalises gradient stops, with paired colour and location lists delegating to the stops
 * constructor so both get the same clamping and sorting.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <cmath>

namespace platform {

Gradient::Gradient(std::vector<GradientStop> stops) : stops_(std::move(stops)) {
    for (GradientStop& s : stops_) {
        // Clamping would let NaN through, and NaN breaks the ordering the sort requires.
        s.location = std::isnan(s.location) ? 0.0 : std::clamp(s.location, 0.0, 1.0);
    }
    // Stable, so stops sharing a location keep their given order.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const GradientStop& l, const GradientStop& r) { return l.location < r.location; });
}

namespace {

std::vector<GradientStop> pairStops(const std::vector<Color>& colors, const std::vector<double>& locations) {
    std::vector<GradientStop> stops;
    if (locations.empty()) {
        const size_t n = colors.size();
        for (size_t i = 0; i < n; ++i) {
            // A lone colour sits at 0, avoiding 0 / 0; three colours land at 0, 0.5 and 1.
            stops.push_back({n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1), colors[i]});
        }
        return stops;
    }
    const size_t n = std::min(colors.size(), locations.size());
    for (size_t i = 0; i < n; ++i) {
        stops.push_back({locations[i], colors[i]});
    }
    return stops;
}

}  // namespace

Gradient::Gradient(const std::vector<Color>& colors, const std::vector<double>& locations)
    : Gradient(pairStops(colors, locations)) {}

}  // namespace platform
