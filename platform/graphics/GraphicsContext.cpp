#include "platform/graphics/GraphicsContext.h"

namespace platform {

struct GraphicsContext::Impl {
    int width = 0;
    int height = 0;
    double scale = 1;
    LineStyle lineStyle;
};

std::optional<BlendMode> blendModeFromCode(int) {
    return std::nullopt;
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmap(int w, int h, double s) {
    auto impl = std::make_unique<Impl>();
    impl->width = w;
    impl->height = h;
    impl->scale = s;
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
}
GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GraphicsContext::~GraphicsContext() = default;
int GraphicsContext::pixelWidth() const {
    return impl_->width;
}
int GraphicsContext::pixelHeight() const {
    return impl_->height;
}
double GraphicsContext::contentsScale() const {
    return impl_->scale;
}
Size GraphicsContext::size() const {
    return {impl_->width / impl_->scale, impl_->height / impl_->scale};
}
void GraphicsContext::save() {}
void GraphicsContext::restore() {}
void GraphicsContext::concatCTM(const AffineTransform&) {}
void GraphicsContext::translate(double, double) {}
void GraphicsContext::scale(double, double) {}
void GraphicsContext::rotate(double) {}
AffineTransform GraphicsContext::ctm() const {
    return {};
}
void GraphicsContext::clipToRect(const Rect&) {}
void GraphicsContext::clipToPath(const Path&, FillRule) {}
Rect GraphicsContext::clipBoundingBox() const {
    return {};
}
void GraphicsContext::setAlpha(double) {}
double GraphicsContext::alpha() const {
    return 1;
}
void GraphicsContext::setBlendMode(BlendMode) {}
BlendMode GraphicsContext::blendMode() const {
    return BlendMode::Normal;
}
void GraphicsContext::setShadow(Size, double, std::optional<Color>) {}
void GraphicsContext::setShadow(Size, double) {}
void GraphicsContext::beginTransparencyLayer() {}
void GraphicsContext::endTransparencyLayer() {}
void GraphicsContext::setFillColor(const Color&) {}
void GraphicsContext::setStrokeColor(const Color&) {}
Color GraphicsContext::fillColor() const {
    return Color::black();
}
Color GraphicsContext::strokeColor() const {
    return Color::black();
}
void GraphicsContext::setLineWidth(double) {}
void GraphicsContext::setMiterLimit(double) {}
void GraphicsContext::setLineCap(LineCap) {}
void GraphicsContext::setLineJoin(LineJoin) {}
void GraphicsContext::setLineDash(std::vector<double>, double) {}
void GraphicsContext::setLineStyle(const LineStyle&) {}
const LineStyle& GraphicsContext::lineStyle() const {
    return impl_->lineStyle;
}
void GraphicsContext::setShouldAntialias(bool) {}
void GraphicsContext::setInterpolationQuality(InterpolationQuality) {}
void GraphicsContext::fillRect(const Rect&) {}
void GraphicsContext::fillPath(const Path&, FillRule) {}
void GraphicsContext::fillEllipse(const Rect&) {}
void GraphicsContext::strokePath(const Path&) {}
void GraphicsContext::strokePath(const Path&, const LineStyle&) {}
void GraphicsContext::strokeRect(const Rect&) {}
void GraphicsContext::clearRect(const Rect&) {}
void GraphicsContext::drawLinearGradient(const Gradient&, Point, Point, unsigned) {}
void GraphicsContext::drawRadialGradient(const Gradient&, Point, double, Point, double, unsigned) {}
void GraphicsContext::drawImage(const Image&, const Rect&) {}
void GraphicsContext::drawImageFlipped(const Image&, const Rect&) {}
void GraphicsContext::drawText(std::string_view, const Rect&, const TextAttributes&) {}
Image GraphicsContext::makeImage() const {
    return {};
}
Color GraphicsContext::pixelAt(int, int) const {
    return Color::clear();
}
bool GraphicsContext::writePNG(const std::string&) const {
    return false;
}

namespace {
thread_local std::vector<GraphicsContext*> contextStack;
}

void pushCurrentContext(GraphicsContext* context) {
    contextStack.push_back(context);
}
void popCurrentContext() {
    if (!contextStack.empty()) {
        contextStack.pop_back();
    }
}
GraphicsContext* currentContext() {
    return contextStack.empty() ? nullptr : contextStack.back();
}

}  // namespace platform
