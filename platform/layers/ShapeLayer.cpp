#include "platform/layers/ShapeLayer.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

void ShapeLayer::renderContents(GraphicsContext& context, const LayerState& state) const {
    Layer::renderContents(context, state);
    if (path_.isEmpty()) {
        return;
    }
    FillRule rule = evenOdd_ ? FillRule::EvenOdd : FillRule::NonZero;
    if (fillColor_ && fillColor_->alpha > 0) {
        context.setFillColor(*fillColor_);
        context.fillPath(path_, rule);
    }
    if (strokeColor_ && strokeColor_->alpha > 0 && lineWidth_ > 0) {
        LineStyle style = path_.lineStyle();
        style.width = lineWidth_;
        context.setStrokeColor(*strokeColor_);
        context.strokePath(path_, style);
    }
}

}  // namespace platform
