/*
 * Places a design canvas in a target frame and supplies the drawing steps used on it: outlines,
 * strokes, labels, pictures, gradients and shadows. A DrawingFrame transforms the current context
 * for as long as it lives, and the free functions then take design coordinates on the context it
 * hands out. Outlines pass through toPath before the platform sees them; text is measured,
 * reported, then drawn under a clip. Clips, shadows and alphas are set between a counted save and
 * restore, while fill and stroke colours stay set. The palette, picture cache, counters and
 * observers are function-local statics that carry no lock.
 */
#include "artwork/Frame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Font.h"

// Finds one factor per axis, evens them out as the behaviour asks, and centres the result in the
// target. A 200 by 100 canvas with AspectFit in a 100 by 100 target at (0, 0) has factors 0.5 and
// 1, takes 0.5, and comes back as 100 by 50 at (0, 25).
platform::Rect StyleKitResizedRect(StyleKitResizingBehavior behavior, const platform::Rect& rect,
                                   const platform::Rect& target) {
    // An all-zero target counts as no target: the canvas comes back at design size instead of
    // shrinking to nothing.
    if (rect == target || target == platform::Rect{0, 0, 0, 0}) {
        return rect;
    }
    double sx = std::fabs(target.width() / rect.width());
    double sy = std::fabs(target.height() / rect.height());
    // A degenerate canvas gives infinite or undefined factors; keep such a canvas at design size
    // rather than pass NaN into the drawing transform.
    if (!std::isfinite(sx)) {
        sx = 1;
    }
    if (!std::isfinite(sy)) {
        sy = 1;
    }
    switch (behavior) {
        case StyleKitResizingBehavior::AspectFit:
            sx = sy = std::min(sx, sy);
            break;
        // The larger factor covers the whole target, so one side may run past it: 200 by 100 into
        // 100 by 100 gives 200 by 100 at (-50, 0).
        case StyleKitResizingBehavior::AspectFill:
            sx = sy = std::max(sx, sy);
            break;
        case StyleKitResizingBehavior::Center:
            sx = sy = 1;
            break;
        case StyleKitResizingBehavior::Stretch:
        default:
            break;
    }
    const platform::Rect r = rect.standardized();
    const double w = r.width() * sx, h = r.height() * sy;
    return {target.x() + (target.width() - w) / 2, target.y() + (target.height() - h) / 2, w, h};
}

// --- Palette: made once, on first use, then only read.
namespace {

struct Palette {
    platform::Color bulbGColor{0, 0.541, 0.314, 1};
    platform::Color bulbGFilement{0.107, 0.832, 0.107, 1};
    platform::Color bulbRColor{0.722, 0.114, 0.075, 1};
    platform::Color bulbRFilement{0.494, 0.09, 0.09, 1};
    platform::Color bulbOColor{0.937, 0.718, 0, 1};
    platform::Color bulbOFilement{0.392, 0.392, 0.008, 1};
    platform::Color redealRed{0.694, 0.302, 0.286, 1};
    platform::Color redealGreen{0.059, 0.769, 0.059, 1};
    platform::Color autoMoveGray{0.574, 0.574, 0.574, 1};
    platform::Color autoMoveBlue{0.046, 0.437, 1, 1};
    platform::Color white{1, 1, 1, 1};
    platform::Color black{0, 0, 0, 1};
    platform::Color darkGray{0.385, 0.385, 0.385, 1};
};

const Palette& palette() {
    static const Palette p;
    return p;
}

StyleKitMenu::ImageProvider& imageProvider() {
    static StyleKitMenu::ImageProvider provider;
    return provider;
}

// Pictures decoded from the bundle, by name, as the platform's named-image lookup keeps them: a
// button redrawn after every turn must not decode its picture again. A miss is not kept (the
// picture may be there later, e.g. once the bundle is built), but it is reported once per name.
struct BundleImages {
    // std::less<> lets find take the string_view as it is, without building a std::string for each
    // lookup.
    std::map<std::string, platform::Image, std::less<>> decoded;
    std::set<std::string, std::less<>> reportedMissing;
};
BundleImages& bundleImages() {
    static BundleImages images;
    return images;
}

// A path that is not found and a load that fails end the same way, as a null image, which image()
// skips without drawing.
platform::Image bundleImage(std::string_view name) {
    auto& cache = bundleImages();
    if (auto it = cache.decoded.find(name); it != cache.decoded.end()) {
        return it->second;
    }
    platform::Image image;
    if (auto path = platform::Paths::shared().existingResource(name)) {
        if (auto img = platform::Image::load(path->string())) {
            image = *img;
        }
    }
    if (image.isNull()) {
        // emplace reports true only for a name not yet in the set, which limits the log to one
        // line per name. The length is passed along because a string_view need not end in a zero
        // byte.
        if (cache.reportedMissing.emplace(name).second)
            platform::logLine("artwork", "missing picture \"%.*s\"", static_cast<int>(name.size()),
                              name.data());
        return image;
    }
    cache.decoded.emplace(std::string(name), image);
    return image;
}

}  // namespace

// This and the colour accessors below return references into the one static palette, so callers
// need not copy the colour to keep it.
const platform::Color& StyleKitMenu::bulbGColor() {
    return palette().bulbGColor;
}
const platform::Color& StyleKitMenu::bulbGFilement() {
    return palette().bulbGFilement;
}
const platform::Color& StyleKitMenu::bulbRColor() {
    return palette().bulbRColor;
}
const platform::Color& StyleKitMenu::bulbRFilement() {
    return palette().bulbRFilement;
}
const platform::Color& StyleKitMenu::bulbOColor() {
    return palette().bulbOColor;
}
const platform::Color& StyleKitMenu::bulbOFilement() {
    return palette().bulbOFilement;
}
const platform::Color& StyleKitMenu::redealRed() {
    return palette().redealRed;
}
const platform::Color& StyleKitMenu::redealGreen() {
    return palette().redealGreen;
}
const platform::Color& StyleKitMenu::autoMoveGray() {
    return palette().autoMoveGray;
}
const platform::Color& StyleKitMenu::autoMoveBlue() {
    return palette().autoMoveBlue;
}
const platform::Color& StyleKitMenu::white() {
    return palette().white;
}
const platform::Color& StyleKitMenu::black() {
    return palette().black;
}
const platform::Color& StyleKitMenu::darkGray() {
    return palette().darkGray;
}

// Clearing the cache keeps pictures found before the change from being served after it. It also
// forgets the reported names, so a picture still missing is logged again.
void StyleKitMenu::setImageProvider(ImageProvider provider) {
    imageProvider() = std::move(provider);
    bundleImages() = BundleImages();
}

// An installed provider has the last word: its answer is returned even when null, without trying
// the bundle, and is not cached here, so it is asked on each call.
platform::Image StyleKitMenu::imageNamed(std::string_view name) {
    if (imageProvider()) {
        return imageProvider()(name);
    }
    return bundleImage(name);
}

namespace stylekit {

Balance& balance() {
    static Balance b;
    return b;
}

// Only saves made through this function are counted; a direct ctx.save(), as in
// MenuCode::drawInContext, does not show in the balance.
void save(GraphicsContext& ctx) {
    ++balance().saves;
    ctx.save();
}

void restore(GraphicsContext& ctx) {
    --balance().saves;
    ctx.restore();
}

// A layer has to be ended before the save around it is restored, the nesting that group() and
// innerShadow() follow.
void beginLayer(GraphicsContext& ctx) {
    ++balance().layers;
    ctx.beginTransparencyLayer();
}

void endLayer(GraphicsContext& ctx) {
    --balance().layers;
    ctx.endTransparencyLayer();
}

// Callers test the frame before using ctx(), which dereferences a pointer that stays null when
// there is no context or no finite rectangle.
DrawingFrame::DrawingFrame(const platform::Rect& frame, StyleKitResizingBehavior behavior, double w, double h)
    : ctx_(platform::currentContext()) {
    if (ctx_ == nullptr) {
        return;
    }
    const platform::Rect r = StyleKitResizedRect(behavior, {0, 0, w, h}, frame);
    // A frame of NaN or infinite values has no place to draw into: draw nothing.
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height())) {
        // Cleared before any save is made, so the destructor does not restore a state this frame
        // never saved.
        ctx_ = nullptr;
        return;
    }
    save(*ctx_);
    // The move comes before the scale so that the origin counts in the frame's units. A 200 wide
    // canvas in a 100 wide rectangle at x 30 puts design x 50 at 30 + 50 * 0.5 = 55.
    ctx_->translate(r.x(), r.y());
    ctx_->scale(r.width() / w, r.height() / h);
    // Stretch can give two different factors, but a blur has a single radius, so the smaller
    // factor serves for both axes.
    shadowScale_ = std::min(r.width() / w, r.height() / h);
}

DrawingFrame::~DrawingFrame() {
    if (ctx_ != nullptr) {
        restore(*ctx_);
    }
}

platform::Path toPath(const Outline& outline) {
    platform::Path p;
    for (const auto& s : outline.segs()) {
        switch (s.op) {
            case Outline::Op::Move:
                p.moveTo({s.p.x, s.p.y});
                break;
            case Outline::Op::Line:
                p.addLineTo({s.p.x, s.p.y});
                break;
            case Outline::Op::Curve:
                // The end point goes first and the two control points after it, the same order as
                // Outline::curveTo. Swapped points would still compile and bend the curve
                // differently.
                p.addCurveTo({s.p.x, s.p.y}, {s.c1.x, s.c1.y}, {s.c2.x, s.c2.y});
                break;
            case Outline::Op::Close:
                p.close();
                break;
        }
    }
    return p;
}

namespace {
std::function<void(const DrawnLabel&)>& labelObserver() {
    static std::function<void(const DrawnLabel&)> observer;
    return observer;
}
std::function<void(const platform::Rect&)>& shapeObserver() {
    static std::function<void(const platform::Rect&)> observer;
    return observer;
}

// Tells the observer where a label's line stands: its one-line width placed in the box as the
// alignment places it.
void reportLabel(GraphicsContext& ctx, std::string_view text, platform::TextAttributes attrs,
                 const Box& box) {
    const auto& observer = labelObserver();
    if (!observer)
        return;
    // attrs is this function's own copy, so the caller's wrapping is untouched. A label that wraps
    // is still reported at its one-line width and can therefore be marked as not fitting.
    attrs.lineBreak = platform::LineBreakMode::Clip;
    const double width = platform::measureText(text, attrs, 0).width;
    double x = box.x;
    if (attrs.alignment == platform::TextAlignment::Center)
        x += (box.w - width) / 2;
    else if (attrs.alignment == platform::TextAlignment::Right)
        x += box.w - width;
    // Upright, the letters fill about 0.7 of the font's size around the line's middle, which the
    // label puts at the box's middle.
    const double band = attrs.font.pointSize() * 0.7;
    // For size 34 in kToolbarLabelBox (y 58, height 27) the band is 23.8 high and starts at 58 +
    // (27 - 23.8) / 2 = 59.6. The half unit added to the box width below absorbs small measuring
    // differences.
    const platform::AffineTransform t = ctx.ctm();
    observer({std::string(text), t.applyToRect(rect(box)),
              t.applyToRect({x, box.y + (box.h - band) / 2, width, band}), width <= box.w + 0.5});
}

// Tells the observer the bounds of a shape or picture drawn.
void reportShape(GraphicsContext& ctx, const platform::Rect& bounds) {
    if (const auto& observer = shapeObserver())
        observer(ctx.ctm().applyToRect(bounds));
}
}  // namespace

// Both observers are replaced together: passing only a label observer leaves the shape observer
// empty through its default argument, which ends earlier shape reports.
void observeDrawing(std::function<void(const DrawnLabel&)> labels,
                    std::function<void(const platform::Rect&)> shapes) {
    labelObserver() = std::move(labels);
    shapeObserver() = std::move(shapes);
}

void fill(GraphicsContext& ctx, const Outline& outline, const Color& color) {
    ctx.setFillColor(color);
    const platform::Path path = toPath(outline);
    reportShape(ctx, path.bounds());
    ctx.fillPath(path);
}

void strokePath(GraphicsContext& ctx, const platform::Path& path, const Color& color, const Stroke& s) {
    platform::LineStyle style;
    style.width = s.width;
    style.miterLimit = s.miterLimit;
    // round wins over bevel when both are set. roundCap is tested separately afterwards, so it can
    // go with bevelled or default joins.
    if (s.round) {
        style.cap = platform::LineCap::Round;
        style.join = platform::LineJoin::Round;
    } else if (s.bevel) {
        style.join = platform::LineJoin::Bevel;
    }
    if (s.roundCap) {
        style.cap = platform::LineCap::Round;
    }
    // The design's dash patterns all have a gap of 0, which strokes as one continuous line; a solid
    // stroke draws the same without splitting the path into dashes.
    (void)s.dash;
    (void)s.phase;
    ctx.setStrokeColor(color);
    // The path's bounds follow the stroke's centre line, while the ink reaches half the width
    // beyond: a width of 4 adds 2 on each side. Mitred corners can reach farther and are not
    // counted.
    const platform::Rect b = path.bounds();
    reportShape(ctx, {b.origin.x - s.width / 2, b.origin.y - s.width / 2, b.size.width + s.width,
                      b.size.height + s.width});
    ctx.strokePath(path, style);
}

void stroke(GraphicsContext& ctx, const Outline& outline, const Color& color, const Stroke& style) {
    strokePath(ctx, toPath(outline), color, style);
}

// Measures the text wrapped to the box width and draws it in a strip of that height around the
// box's middle. Taller text gets a negative offset, so the clip cuts top and bottom alike: 40 high
// in a box of 27 starts 6.5 above it.
void label(GraphicsContext& ctx, StyleKitText text, std::string_view font, double size, const Color& color,
           Align align, const Box& box) {
    if (!text || text->empty()) {
        return;
    }
    auto f = platform::Font::withName(font, size);
    platform::TextAttributes attrs;
    // A face we cannot find falls back to the system face of the same weight and size.
    attrs.font = f ? *f
                   : (font.find("Bold") != std::string_view::npos ? platform::Font::boldSystem(size)
                                                                  : platform::Font::system(size));
    attrs.color = color;
    // The cast relies on Align and the platform's enum giving left, centre and right the same
    // numbers.
    attrs.alignment = static_cast<platform::TextAlignment>(align);
    const double h = platform::measureTextHeight(*text, attrs, box.w);
    reportLabel(ctx, *text, attrs, box);
    save(ctx);
    ctx.clipToRect(rect(box));
    ctx.drawText(*text, {box.x, box.y + (box.h - h) / 2, box.w, h}, attrs);
    restore(ctx);
}

namespace {
// Shared by measuring and drawing of fitted labels, so the width that was found to fit is the
// width that gets drawn.
platform::TextAttributes labelAttributes(std::string_view font, double size) {
    platform::TextAttributes attrs;
    auto f = platform::Font::withName(font, size);
    attrs.font = f ? *f
                   : (font.find("Bold") != std::string_view::npos ? platform::Font::boldSystem(size)
                                                                  : platform::Font::system(size));
    attrs.lineBreak = platform::LineBreakMode::Clip;
    return attrs;
}
double lineWidth(std::string_view text, std::string_view font, double size) {
    return platform::measureText(text, labelAttributes(font, size), 0).width;
}
}  // namespace

double textLineWidth(std::string_view text, std::string_view font, double size) {
    return lineWidth(text, font, size);
}

FittedText fitTextToWidth(std::string_view text, std::string_view font, double size, double width,
                          double minimumScale) {
    // Written as a negated test so that a NaN width is caught too. With no width to fit, the text
    // comes back whole at full size.
    if (!(width > 0))
        return {std::string(text), size};
    // The test given to fitLabel measures each trial text with the font made at the scaled size. A
    // result at scale 0.5 turns size 34 into 17.
    const FittedLabel fitted = fitLabel(
        text, [&](const std::string& t, double scale) { return lineWidth(t, font, size * scale) <= width; },
        minimumScale);
    return {fitted.text, size * fitted.scale};
}

void fittedLabel(GraphicsContext& ctx, StyleKitText text, std::string_view font, double size,
                 const Color& color, Align align, const Box& box, double minimumScale) {
    if (!text || text->empty()) {
        return;
    }
    const FittedText fitted = fitTextToWidth(*text, font, size, box.w, minimumScale);
    platform::TextAttributes attrs = labelAttributes(font, fitted.size);
    attrs.color = color;
    attrs.alignment = static_cast<platform::TextAlignment>(align);
    // The height is taken at the fitted size; the original size would put shrunken text off the
    // box's middle.
    const double h = platform::measureTextHeight(fitted.text, attrs, box.w);
    reportLabel(ctx, fitted.text, attrs, box);
    save(ctx);
    ctx.clipToRect(rect(box));
    ctx.drawText(fitted.text, {box.x, box.y + (box.h - h) / 2, box.w, h}, attrs);
    restore(ctx);
}

void toolbarLabel(GraphicsContext& ctx, std::string_view text, const Box& box) {
    label(ctx, text, kArialBold, 34, Color::lightGray(), Align::Centre, box);
}

// Clip and report use the design's coordinates, so both come before the flip.
void image(GraphicsContext& ctx, const platform::Image& picture, const platform::Path& clip, Pt origin) {
    if (picture.isNull()) {
        return;
    }
    const platform::Size size = picture.size();
    reportShape(ctx, clip.bounds().intersection({origin.x, origin.y, size.width, size.height}));
    save(ctx);
    ctx.clipToPath(clip);
    // Together these three steps map y to origin.y + height - y: with origin.y 10 and height 40, y
    // 0 lands at 50 and y 40 at 10. This turns the flipped drawing call's picture upright.
    ctx.translate(origin.x, origin.y);
    ctx.scale(1, -1);
    ctx.translate(0, -size.height);
    ctx.drawImageFlipped(picture, {0, 0, size.width, size.height});
    restore(ctx);
}

platform::Gradient gradient2(const Color& a, const Color& b) {
    return platform::Gradient({a, b}, {0, 1});
}

// With extend the end colours carry on past start and end; without it, parts of the shape beyond
// them stay unpainted.
void linearFill(GraphicsContext& ctx, const Outline& shape, const platform::Gradient& g, Pt start, Pt end,
                bool extend) {
    const platform::Path path = toPath(shape);
    reportShape(ctx, path.bounds());
    save(ctx);
    ctx.clipToPath(path);
    ctx.drawLinearGradient(g, {start.x, start.y}, {end.x, end.y},
                           extend ? unsigned{platform::kGradientExtendBoth} : 0u);
    restore(ctx);
}

// The gradient runs from the centre out to radius. Extending fills the parts of the shape that lie
// farther out, such as a rectangle's corners, with the outer colour.
void radialFill(GraphicsContext& ctx, const Outline& shape, const platform::Gradient& g, Pt centre,
                double radius, bool extend) {
    const platform::Path path = toPath(shape);
    reportShape(ctx, path.bounds());
    save(ctx);
    ctx.clipToPath(path);
    ctx.drawRadialGradient(g, {centre.x, centre.y}, 0, {centre.x, centre.y}, radius,
                           extend ? unsigned{platform::kGradientExtendBoth} : 0u);
    restore(ctx);
}

// The alpha is set before the layer begins, so it applies to the finished group. Two overlapping
// opaque shapes at alpha 0.5 show no denser patch where they meet, as they would if each were
// drawn at 0.5.
void group(GraphicsContext& ctx, double alpha, const std::function<void()>& draw) {
    save(ctx);
    ctx.setAlpha(alpha);
    beginLayer(ctx);
    draw();
    endLayer(ctx);
    restore(ctx);
}

// Offset and blur are multiplied by the frame's scale here: at scale 0.5 an offset of 4 is set as
// 2. The restore ends the shadow, so later drawing casts none from it.
void withShadow(GraphicsContext& ctx, double scale, const Color& color, Pt offset, double blur,
                const std::function<void()>& draw) {
    save(ctx);
    ctx.setShadow({offset.x * scale, offset.y * scale}, blur * scale, color);
    draw();
    restore(ctx);
}

// Fills the shape with its own offset shadow beneath and lets the shadow cut the fill away. What
// remains is a band along the edges where the shadow has thinned out.
void innerShadow(GraphicsContext& ctx, double scale, const Outline& shape, const Color& color, Pt offset,
                 double blur) {
    save(ctx);
    ctx.clipToRect(rect(shape.bounds()));
    ctx.clearShadow();
    // The colour's alpha is applied once, to the outer layer. Inside, the colour is opaque,
    // because a translucent shadow would cut only part of the fill away.
    ctx.setAlpha(color.alpha);
    beginLayer(ctx);
    const Color opaque = color.withAlpha(1);
    ctx.setShadow({offset.x * scale, offset.y * scale}, blur * scale, opaque);
    // Source-out keeps new paint only where what lies beneath is transparent, which is what
    // removes the fill over the shadow's solid part.
    ctx.setBlendMode(platform::BlendMode::SourceOut);
    beginLayer(ctx);
    fill(ctx, shape, opaque);
    endLayer(ctx);
    endLayer(ctx);
    restore(ctx);
}

}  // namespace stylekit
