#pragma once
// A layer that draws a path (fill, optional stroke) above its contents; as another layer's mask
// its path is the region that shows. The path is in the layer's bounds space.

#include <optional>

#include "platform/graphics/Path.h"
#include "platform/layers/Layer.h"

namespace platform {

class ShapeLayer : public Layer {
  public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }

    const Path& path() const { return path_; }
    void setPath(Path path) {
        path_ = std::move(path);
        noteChange();
    }
    // Black by default; none fills nothing.
    const std::optional<Color>& fillColor() const { return fillColor_; }
    void setFillColor(std::optional<Color> c) {
        fillColor_ = c;
        noteChange();
    }
    const std::optional<Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<Color> c) {
        strokeColor_ = c;
        noteChange();
    }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w) {
        lineWidth_ = w;
        noteChange();
    }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool on) {
        evenOdd_ = on;
        noteChange();
    }

    void renderContents(GraphicsContext& context, const LayerState& state) const override;
    // Adds the path, the colours, the fill rule and the whole line style (join, cap, miter limit,
    // dashes).
    void pictureSignature(Signature& signature, const LayerState& state) const override;
    // Adds the path with its stroke: half the line width, a miter join's spike up to the miter
    // limit, a square cap's corner.
    Rect drawnArea(const LayerState& state) const override;

  protected:
    const char* className() const override { return "ShapeLayer"; }

  private:
    Path path_;
    std::optional<Color> fillColor_ = Color::black();
    std::optional<Color> strokeColor_;
    double lineWidth_ = 1;
    bool evenOdd_ = false;
};

}  // namespace platform
