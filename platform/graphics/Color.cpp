#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

namespace {

double clampUnit(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

}  // namespace

Color Color::clamped() const {
    return {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
}

void Color::setFill() const {
    if (GraphicsContext* ctx = currentContext()) {
        ctx->setFillColor(*this);
    }
}

void Color::setStroke() const {
    if (GraphicsContext* ctx = currentContext()) {
        ctx->setStrokeColor(*this);
    }
}

}  // namespace platform
