/*
 * Paints a path over what the base layer draws, and reports the inputs of that painting as a
 * signature and its extent as a rectangle. Each method runs the base version first, then adds the
 * path's share. The test for a visible stroke stands in both the painting and the rectangle, so
 * the two must change together or a stroke could fall outside the reported area.
 */
#include "platform/layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/LayerWalk.h"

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
        // A copy, so the layer's width replaces the path's own while the cap, join and dashes
        // carry over.
        LineStyle style = path_.lineStyle();
        style.width = lineWidth_;
        context.setStrokeColor(*strokeColor_);
        context.strokePath(path_, style);
    }
}

void ShapeLayer::pictureSignature(Signature& sig, const LayerState& state) const {
    Layer::pictureSignature(sig, state);
    for (const auto& e : path_.elements()) {
        sig.word(static_cast<uint64_t>(e.type));
        for (const Point& p : e.points) {
            sig.number(p.x);
            sig.number(p.y);
        }
    }
    sig.color(fillColor_);
    sig.color(strokeColor_);
    sig.number(lineWidth_);
    sig.word(evenOdd_);
    // The style's own width is left out, since strokes are drawn with lineWidth_.
    const LineStyle& style = path_.lineStyle();
    sig.number(style.miterLimit);
    sig.word(static_cast<uint64_t>(style.cap));
    sig.word(static_cast<uint64_t>(style.join));
    for (double d : style.dashes) {
        sig.number(d);
    }
    sig.word(style.dashes.size());
    sig.number(style.dashPhase);
}

Rect ShapeLayer::drawnArea(const LayerState& state) const {
    Rect area = Layer::drawnArea(state);
    if (path_.isEmpty()) {
        return area;
    }
    const LineStyle& style = path_.lineStyle();
    double reach = 0;
    if (strokeColor_ && strokeColor_->alpha > 0 && lineWidth_ > 0) {
        // With width 4 and a miter limit of 10 the reach is 2 * 10 = 20, so the box grows by 21 on
        // each side.
        double factor = 1;
        if (style.join == LineJoin::Miter) {
            factor = std::max(factor, style.miterLimit);
        }
        if (style.cap == LineCap::Square) {
            factor = std::max(factor, std::sqrt(2.0));
        }
        // Bounded, so a limit out of reason still gives a finite box (the whole screen).
        reach = std::min(lineWidth_ / 2 * factor, 1e7);
    }
    // A point more for the antialiased edge.
    Rect path = path_.bounds().standardized().insetBy(-reach - 1, -reach - 1);
    return area.isEmpty() ? path : area.unionWith(path);
}

}  // namespace platform
