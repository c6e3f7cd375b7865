#include "platform/layers/Compositor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"

namespace platform {

namespace {

// The screen-plane part of a 4x4 (orthographic projection: z is dropped).
AffineTransform flatten(const Transform3D& m) {
    return {m.m11, m.m12, m.m21, m.m22, m.m41, m.m42};
}

Point anchorIn(const LayerState& s) {
    return {s.bounds.x() + s.anchorPoint.x * s.bounds.width(),
            s.bounds.y() + s.anchorPoint.y * s.bounds.height()};
}

}  // namespace

// Bounds space of a layer to its superlayer's bounds space.
AffineTransform compositorLocalTransform(const LayerState& s, const LayerState* parent) {
    Point a = anchorIn(s);
    AffineTransform t = AffineTransform::makeTranslation(-a.x, -a.y);
    if (!s.transform.isIdentity()) {
        t = AffineTransform::concat(t, flatten(s.transform));
    }
    t = AffineTransform::concat(t, AffineTransform::makeTranslation(s.position.x, s.position.y));
    if (parent != nullptr && !parent->sublayerTransform.isIdentity()) {
        Point pa = anchorIn(*parent);
        t = AffineTransform::concat(t, AffineTransform::makeTranslation(-pa.x, -pa.y));
        t = AffineTransform::concat(t, flatten(parent->sublayerTransform));
        t = AffineTransform::concat(t, AffineTransform::makeTranslation(pa.x, pa.y));
    }
    return t;
}

namespace {

AffineTransform localTransform(const LayerState& s, const LayerState* parent) {
    return compositorLocalTransform(s, parent);
}

// The layer's filters: "linear" (the default) is bilinear, "trilinear" the smooth high-quality
// scaling, "nearest" no interpolation; a picture shown smaller than its size uses the
// minification filter.
InterpolationQuality interpolationFor(const Layer& layer) {
    const std::string& filter = layer.minificationFilter();
    if (filter == "nearest") {
        return InterpolationQuality::None;
    }
    if (filter == "trilinear") {
        return InterpolationQuality::High;
    }
    return InterpolationQuality::Low;
}

Path boundsPath(const Rect& r, double radius) {
    return radius > 0 ? Path::roundedRect(r, radius) : Path::rect(r);
}

void clipToMask(GraphicsContext& ctx, const Layer& mask, double time) {
    LayerState ms = mask.presentationState(time);
    AffineTransform t = localTransform(ms, nullptr);
    if (mask.isHidden() || !(ms.opacity > 0) || std::fabs(t.determinant()) < 1e-12) {
        ctx.clipToRect({0, 0, 0, 0});
        return;
    }
    Path region;
    if (auto shape = dynamic_cast<const ShapeLayer*>(&mask)) {
        region = shape->path();
        region.usesEvenOddFillRule = shape->usesEvenOddFillRule();
    } else {
        // A plain layer masks by its (rounded) bounds: the coverage of its picture is not used.
        region = boundsPath(ms.bounds, ms.cornerRadius);
    }
    region.applyTransform(t);
    ctx.clipToPath(region, region.usesEvenOddFillRule ? FillRule::EvenOdd : FillRule::NonZero);
}

void drawLayer(Layer& layer, const LayerState* parent, GraphicsContext& ctx, double time, double parentSign) {
    if (layer.isHidden()) {
        return;
    }
    LayerState s = layer.presentationState(time);
    if (!(s.opacity > 0)) {
        return;
    }
    AffineTransform local = localTransform(s, parent);
    double det = local.determinant();
    if (!(std::fabs(det) > 1e-12)) {
        return;  // edge-on or not a number: nothing to see
    }
    double sign = det < 0 ? -parentSign : parentSign;
    if (!layer.isDoubleSided() && sign < 0) {
        return;  // shows its back
    }
    layer.displayIfNeeded();

    ctx.save();
    ctx.concatCTM(local);
    bool group = s.opacity < 1;
    if (group) {
        ctx.setAlpha(ctx.alpha() * s.opacity);
        ctx.beginTransparencyLayer();
    }
    if (layer.mask()) {
        clipToMask(ctx, *layer.mask(), time);
    }
    const Rect& b = s.bounds;
    if (s.backgroundColor && s.backgroundColor->alpha > 0) {
        ctx.setFillColor(*s.backgroundColor);
        if (s.cornerRadius > 0) {
            ctx.fillPath(Path::roundedRect(b, s.cornerRadius));
        } else {
            ctx.fillRect(b);
        }
    }
    bool clip = layer.masksToBounds();
    if (clip) {
        ctx.save();
        ctx.clipToPath(boundsPath(b, s.cornerRadius));
    }
    if (!layer.contents().isNull()) {
        ctx.setInterpolationQuality(interpolationFor(layer));
    }
    layer.renderContents(ctx, s);
    const auto& subs = layer.sublayers();
    if (!subs.empty()) {
        std::vector<Layer*> order;
        order.reserve(subs.size());
        for (const auto& sub : subs) {
            order.push_back(sub.get());
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const Layer* x, const Layer* y) { return x->zPosition() < y->zPosition(); });
        for (Layer* sub : order) {
            drawLayer(*sub, &s, ctx, time, sign);
        }
    }
    if (clip) {
        ctx.restore();
    }
    if (s.borderWidth > 0 && s.borderColor && s.borderColor->alpha > 0) {
        // The border lies inside the bounds, over the sublayers.
        double half = s.borderWidth / 2;
        LineStyle style;
        style.width = s.borderWidth;
        ctx.setStrokeColor(*s.borderColor);
        ctx.strokePath(boundsPath(b.insetBy(half, half), std::max(0.0, s.cornerRadius - half)), style);
    }
    if (group) {
        ctx.endTransparencyLayer();
    }
    ctx.restore();
}

}  // namespace

void Compositor::render(Layer& root, GraphicsContext& context, double time) {
    drawLayer(root, nullptr, context, time, 1);
}

Image Compositor::renderImage(Layer& root, Size size, double scale, double time,
                              std::optional<Color> background) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        scale = 1;
    }
    int w = static_cast<int>(std::ceil(size.width * scale));
    int h = static_cast<int>(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0) {
        return {};
    }
    auto context = GraphicsContext::createBitmap(w, h, scale);
    if (background) {
        context->setFillColor(*background);
        context->fillRect({0, 0, size.width, size.height});
    }
    render(root, *context, time);
    return context->takeImage();
}

bool Compositor::writePNG(Layer& root, Size size, double scale, const std::string& path,
                          std::optional<Color> background) {
    Image image = renderImage(root, size, scale, RunLoop::main().now(), background);
    if (image.isNull()) {
        logLine("layers", "nothing to write to %s: empty snapshot size", path.c_str());
        return false;
    }
    return image.writePNG(path);
}

}  // namespace platform
