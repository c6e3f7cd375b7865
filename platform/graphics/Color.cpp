/*
 * Clamps a colour one component at a time, and looks up the current context on each set call to
 * pass it the colour as it stands, unclamped.
 */
#include "platform/graphics/Color.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/GraphicsInternal.h"

namespace platform {

using graphics_detail::clampUnit;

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
