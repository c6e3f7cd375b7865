#include "platform/layers/Layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/TransactionInternal.h"

namespace platform {

namespace detail {

struct AnimationRecord {
    std::string key;
    std::shared_ptr<Animation> animation;
    double beginTime = 0;
    std::vector<std::shared_ptr<TransactionGroup>> groups;
    bool stopped = false;
};

}  // namespace detail

namespace {

constexpr const char* kEndSelector = "layerAnimationEnd";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void notifyStop(const std::shared_ptr<detail::AnimationRecord>& record, bool finished) {
    const Animation& animation = *record->animation;
    if (auto delegate = animation.delegate()) {
        delegate->animationDidStop(animation, finished);
    }
    if (animation.stopHandler()) {
        animation.stopHandler()(animation, finished);
    }
    auto groups = std::move(record->groups);
    record->groups.clear();
    for (auto& group : groups) {
        group->animationEnded();
    }
}

Rect boxAround(const Point (&pts)[4]) {
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Point& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

Layer::Layer() : alive_(std::make_shared<Layer*>(this)) {
    detail::noteChange();
}

Layer::~Layer() {
    uncountKeptCopy();
    *alive_ = nullptr;
    for (auto& sub : sublayers_) {
        sub->superlayer_ = nullptr;
    }
    // A layer that goes away takes its animations with it: transactions waiting for them must
    // not wait for ever. Delegates are not told (the layer may be the delegate).
    if (!animations_.empty()) {
        RunLoop& loop = RunLoop::main();
        for (auto& record : animations_) {
            if (record->stopped) {
                continue;
            }
            record->stopped = true;
            loop.cancelPerforms(record.get(), kEndSelector, {});
            if (!record->groups.empty()) {
                loop.nextTurn([groups = std::move(record->groups)] {
                    for (auto& g : groups) {
                        g->animationEnded();
                    }
                });
            }
        }
    }
}

// ---- Tree -------------------------------------------------------------------------------------

bool Layer::acceptsSublayer(const Layer* layer) const {
    if (layer == nullptr) {
        logLine("layers", "refused to add a null sublayer");
        return false;
    }
    if (layer == this || isDescendantOf(layer)) {
        logLine("layers", "refused to add %s inside itself", layer->description().c_str());
        return false;
    }
    return true;
}

void Layer::insertAt(std::shared_ptr<Layer> layer, int index) {
    noteChange();
    if (layer->superlayer_ != nullptr) {
        layer->removeFromSuperlayer();
    }
    index = std::clamp(index, 0, static_cast<int>(sublayers_.size()));
    if (layer->attachGeneration_ == UINT64_MAX) {
        layer->attachGeneration_ = detail::commitGeneration();
    }
    layer->superlayer_ = this;
    sublayers_.insert(sublayers_.begin() + index, std::move(layer));
    detail::noteChange();
}

bool Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!acceptsSublayer(layer.get())) {
        return false;
    }
    // Moving a sublayer to the top of the same superlayer: after its removal the count is one less.
    insertAt(std::move(layer), std::numeric_limits<int>::max());
    return true;
}

bool Layer::insertSublayer(std::shared_ptr<Layer> layer, int index) {
    if (!acceptsSublayer(layer.get())) {
        return false;
    }
    insertAt(std::move(layer), index);
    return true;
}

bool Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!acceptsSublayer(layer.get())) {
        return false;
    }
    if (layer->superlayer_ == this) {
        layer->removeFromSuperlayer();
    }
    int index = indexOfSublayer(sibling);
    insertAt(std::move(layer), index < 0 ? 0 : index);
    return true;
}

bool Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
    if (!acceptsSublayer(layer.get())) {
        return false;
    }
    if (layer->superlayer_ == this) {
        layer->removeFromSuperlayer();
    }
    int index = indexOfSublayer(sibling);
    insertAt(std::move(layer), index < 0 ? std::numeric_limits<int>::max() : index + 1);
    return true;
}

void Layer::removeFromSuperlayer() {
    noteChange();
    Layer* parent = superlayer_;
    if (parent == nullptr) {
        return;
    }
    auto keep = weak_from_this().lock();  // the superlayer may hold the last reference
    auto& siblings = parent->sublayers_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& s) { return s.get() == this; });
    superlayer_ = nullptr;
    if (it != siblings.end()) {
        siblings.erase(it);
    }
    detail::noteChange();
}

int Layer::indexOfSublayer(const Layer* layer) const {
    for (size_t i = 0; i < sublayers_.size(); ++i) {
        if (sublayers_[i].get() == layer) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Layer::isDescendantOf(const Layer* ancestor) const {
    for (const Layer* l = superlayer_; l != nullptr; l = l->superlayer_) {
        if (l == ancestor) {
            return true;
        }
    }
    return false;
}

Layer* Layer::rootLayer() {
    Layer* l = this;
    while (l->superlayer_ != nullptr) {
        l = l->superlayer_;
    }
    return l;
}

// ---- Model changes ----------------------------------------------------------------------------

bool Layer::shouldAnimateImplicitly(std::string_view) const {
    return superlayer_ != nullptr && attachGeneration_ < detail::commitGeneration();
}

void Layer::changeModel(std::string_view actionKey, const LayerState& next) {
    noteChange();
    AnimationValue before, after;
    readKeyPath(model_, actionKey, before);
    readKeyPath(next, actionKey, after);
    if (before == after) {
        model_ = next;
        return;
    }
    detail::noteChange();
    bool animate = !Transaction::disableActions() && Transaction::animationDuration() > 0 &&
                   shouldAnimateImplicitly(actionKey);
    AnimationValue from;
    if (animate) {
        readKeyPath(presentationState(), actionKey, from);
    }
    bool sizeChanged = !(next.bounds.size == model_.bounds.size);
    model_ = next;
    if (sizeChanged && needsDisplayOnBoundsChange_) {
        setNeedsDisplay();
    }
    if (animate) {
        BasicAnimation action{std::string(actionKey)};
        action.setFromValue(from);
        action.setDuration(Transaction::animationDuration());
        action.setTimingFunction(Transaction::timingFunction());
        addAnimation(action, std::string(actionKey));
    }
}

void Layer::setBounds(const Rect& bounds) {
    LayerState next = model_;
    next.bounds = bounds;
    changeModel("bounds", next);
}

void Layer::setPosition(const Point& position) {
    LayerState next = model_;
    next.position = position;
    changeModel("position", next);
}

void Layer::setAnchorPoint(const Point& anchor) {
    LayerState next = model_;
    next.anchorPoint = anchor;
    changeModel("anchorPoint", next);
}

void Layer::setZPosition(double z) {
    LayerState next = model_;
    next.zPosition = z;
    changeModel("zPosition", next);
}

void Layer::setTransform(const Transform3D& t) {
    LayerState next = model_;
    next.transform = t;
    changeModel("transform", next);
}

void Layer::setSublayerTransform(const Transform3D& t) {
    LayerState next = model_;
    next.sublayerTransform = t;
    changeModel("sublayerTransform", next);
}

void Layer::setOpacity(double opacity) {
    LayerState next = model_;
    next.opacity = opacity;
    changeModel("opacity", next);
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    LayerState next = model_;
    next.backgroundColor = color;
    changeModel("backgroundColor", next);
}

void Layer::setBorderColor(std::optional<Color> color) {
    LayerState next = model_;
    next.borderColor = color;
    changeModel("borderColor", next);
}

void Layer::setBorderWidth(double width) {
    LayerState next = model_;
    next.borderWidth = width;
    changeModel("borderWidth", next);
}

void Layer::setCornerRadius(double radius) {
    LayerState next = model_;
    next.cornerRadius = radius;
    changeModel("cornerRadius", next);
}

void Layer::setHidden(bool hidden) {
    noteChange();
    detail::noteChange();
    hidden_ = hidden;
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    noteChange();
    if (mask.get() == this) {
        logLine("layers", "refused to make a layer its own mask");
        return;
    }
    detail::noteChange();
    mask_ = std::move(mask);
}

void Layer::setContents(Image image) {
    if (image.impl() != contents_.impl()) {
        contentsGeneration_ = ++lastContentsGeneration_;
    }
    contents_ = std::move(image);
    noteChange();
}

void Layer::setContentsScale(double scale) {
    if (std::isfinite(scale) && scale > 0) {
        contentsScale_ = scale;
        noteChange();
    }
}

Rect Layer::frame() const {
    const Rect& b = model_.bounds;
    Point corners[4] = {convertToSuperlayer({b.minX(), b.minY()}), convertToSuperlayer({b.maxX(), b.minY()}),
                        convertToSuperlayer({b.minX(), b.maxY()}), convertToSuperlayer({b.maxX(), b.maxY()})};
    return boxAround(corners);
}

void Layer::setFrame(const Rect& frame) {
    Rect f = frame.standardized();
    LayerState next = model_;
    next.bounds.size = f.size;
    changeModel("bounds", next);
    next.position = {f.x() + model_.anchorPoint.x * f.width(), f.y() + model_.anchorPoint.y * f.height()};
    changeModel("position", next);
}

AnimationValue Layer::valueForKeyPath(std::string_view keyPath) const {
    AnimationValue v;
    readKeyPath(model_, keyPath, v);
    return v;
}

bool Layer::setValueForKeyPath(std::string_view keyPath, const AnimationValue& value) {
    std::string_view actionKey = actionKeyForKeyPath(keyPath);
    LayerState next = model_;
    if (actionKey.empty() || !writeKeyPath(next, keyPath, value)) {
        logLine("layers", "no settable value at key path \"%.*s\"", static_cast<int>(keyPath.size()),
                keyPath.data());
        return false;
    }
    changeModel(actionKey, next);
    return true;
}

void Layer::setAttachment(const std::string& key, std::shared_ptr<void> value) {
    if (value) {
        attachments_[key] = std::move(value);
    } else {
        attachments_.erase(key);
    }
}

std::shared_ptr<void> Layer::attachment(const std::string& key) const {
    auto it = attachments_.find(key);
    return it == attachments_.end() ? nullptr : it->second;
}

void Layer::copyPropertiesFrom(const Layer& o) {
    noteChange();
    detail::noteChange();
    model_ = o.model_;
    hidden_ = o.hidden_;
    doubleSided_ = o.doubleSided_;
    masksToBounds_ = o.masksToBounds_;
    contents_ = o.contents_;
    contentsGeneration_ = o.contentsGeneration_;
    contentsGravity_ = o.contentsGravity_;
    contentsRect_ = o.contentsRect_;
    contentsScale_ = o.contentsScale_;
    minificationFilter_ = o.minificationFilter_;
    magnificationFilter_ = o.magnificationFilter_;
    name_ = o.name_;
    opaque_ = o.opaque_;
    needsDisplayOnBoundsChange_ = o.needsDisplayOnBoundsChange_;
    edgeAntialiasingMask_ = o.edgeAntialiasingMask_;
}

// ---- Points -----------------------------------------------------------------------------------

Point Layer::convertToSuperlayer(Point p) const {
    return compositorLocalTransform(model_, superlayer_ != nullptr ? &superlayer_->model_ : nullptr).apply(p);
}

Point Layer::convertFromSuperlayer(Point p) const {
    const std::optional<AffineTransform> back =
        compositorLocalTransform(model_, superlayer_ != nullptr ? &superlayer_->model_ : nullptr).inverted();
    return back ? back->apply(p) : Point{kNaN, kNaN};
}

Point Layer::toWorld(Point p) const {
    for (const Layer* l = this; l != nullptr; l = l->superlayer_) {
        p = l->convertToSuperlayer(p);
    }
    return p;
}

Point Layer::fromWorld(Point p) const {
    std::vector<const Layer*> chain;
    for (const Layer* l = this; l != nullptr; l = l->superlayer_) {
        chain.push_back(l);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = (*it)->convertFromSuperlayer(p);
    }
    return p;
}

Point Layer::convertPointFromLayer(Point p, const Layer* from) const {
    if (from == this) {
        return p;
    }
    return fromWorld(from != nullptr ? from->toWorld(p) : p);
}

Point Layer::convertPointToLayer(Point p, const Layer* to) const {
    if (to == this) {
        return p;
    }
    Point world = toWorld(p);
    return to != nullptr ? to->fromWorld(world) : world;
}

Rect Layer::convertRectFromLayer(const Rect& r, const Layer* from) const {
    Point pts[4] = {
        convertPointFromLayer({r.minX(), r.minY()}, from), convertPointFromLayer({r.maxX(), r.minY()}, from),
        convertPointFromLayer({r.minX(), r.maxY()}, from), convertPointFromLayer({r.maxX(), r.maxY()}, from)};
    return boxAround(pts);
}

Rect Layer::convertRectToLayer(const Rect& r, const Layer* to) const {
    Point pts[4] = {
        convertPointToLayer({r.minX(), r.minY()}, to), convertPointToLayer({r.maxX(), r.minY()}, to),
        convertPointToLayer({r.minX(), r.maxY()}, to), convertPointToLayer({r.maxX(), r.maxY()}, to)};
    return boxAround(pts);
}

bool Layer::containsPoint(Point p) const {
    return model_.bounds.contains(p);
}

std::shared_ptr<Layer> Layer::hitTest(Point p) {
    // Touches go to what is drawn: the walk the compositor draws from answers.
    return LayerWalk::of(*rootLayer(), RunLoop::main().now())->hitTest(*this, p);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Layer::setNeedsDisplay() {
    noteChange();
    needsDisplay_ = true;
    if (auto self = sharedSelf()) {
        detail::requestDisplay(self);
    }
}

void Layer::displayIfNeeded() {
    if (needsDisplay_) {
        needsDisplay_ = false;
        display();
    }
}

void Layer::display() {
    noteChange();
    const Rect& b = model_.bounds;
    int w = static_cast<int>(std::ceil(std::fabs(b.width()) * contentsScale_));
    int h = static_cast<int>(std::ceil(std::fabs(b.height()) * contentsScale_));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        setContents(Image());
        return;
    }
    // Redrawn at the same size, the last picture's pixels are drawn over again (cleared first)
    // when nothing else holds them: no new buffer per redraw.
    auto context = GraphicsContext::createBitmapReusing(std::move(contents_), w, h, contentsScale_);
    context->translate(-b.minX(), -b.minY());
    drawInContext(*context);
    setContents(context->takeImage());
}

void Layer::drawInContext(GraphicsContext&) {}

namespace {

// A context's user space to its pixels, at `scale` pixels a point.
AffineTransform deviceOf(const AffineTransform& ctm, double scale) {
    return AffineTransform::concat(ctm, AffineTransform::makeScale(scale, scale));
}

// A picture shown upright with the "nearest" filter is drawn once over the whole pixels it
// covers, then copied one to one. Sampled in place, each row of a redrawn rectangle steps through
// the picture from the rectangle's own first pixel, and a pixel on a texel's edge may take the
// texel on its other side than when the whole picture was drawn: a seam along the rectangle's
// edge until drawn again. False where this does not apply (turned, empty or huge).
bool drawNearestOnPixelGrid(GraphicsContext& context, const Image& picture, const Rect& b) {
    const double scale = context.contentsScale();
    const AffineTransform device = deviceOf(context.ctm(), scale);
    if (device.b != 0 || device.c != 0)
        return false;
    const Point p0 = device.apply(b.origin), p1 = device.apply({b.maxX(), b.maxY()});
    const double x0 = std::floor(std::min(p0.x, p1.x)), y0 = std::floor(std::min(p0.y, p1.y));
    const double x1 = std::ceil(std::max(p0.x, p1.x)), y1 = std::ceil(std::max(p0.y, p1.y));
    if (!(x1 - x0 >= 1 && y1 - y0 >= 1 && x1 - x0 <= 16384 && y1 - y0 <= 16384))
        return false;
    auto grid = GraphicsContext::createBitmap(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), 1);
    if (!grid)
        return false;
    grid->concatCTM(AffineTransform::concat(device, AffineTransform::makeTranslation(-x0, -y0)));
    grid->setInterpolationQuality(InterpolationQuality::None);
    grid->drawImage(picture, b);
    const auto toPoints = context.ctm().inverted();
    if (!toPoints)
        return false;
    context.save();
    context.concatCTM(*toPoints);
    context.drawImage(grid->takeImage(), {x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale});
    context.restore();
    return true;
}

// The copies layers keep of pictures they show enlarged, least recently drawn first: at most
// kKeptCopiesBytes together unless set otherwise (the oldest let go), none larger than
// kLargestKeptCopyBytes. A card in a 2880 x 2160 window takes about a quarter of a megabyte, so
// the cards a drag passes all fit, and so does a wallpaper drawn there again (25 MB; 33 MB at
// 3840 x 2160, the largest screen a window is shown on here): a drag over it copies its pixels
// rather than resampling them every frame. A larger one stays drawn in stripes.
constexpr size_t kKeptCopiesBytes = 64u << 20;
constexpr size_t kLargestKeptCopyBytes = 40u << 20;

struct KeptCopies {
    std::list<const Layer*> order;
    size_t bytes = 0;
    size_t bound = kKeptCopiesBytes;
};

// Never destroyed: layers held by other statics may end after this file's statics.
KeptCopies& keptCopies() {
    static auto* kept = new KeptCopies;
    return *kept;
}

// Whether a point of the bounds space lands on a pixel's corner.
bool placedOnPixelGrid(const AffineTransform& device, Point origin) {
    const Point at = device.apply(origin);
    return std::fabs(at.x - std::round(at.x)) < 1e-6 && std::fabs(at.y - std::round(at.y)) < 1e-6;
}

// A picture shown enlarged at a whole pixel size from a place on the pixel grid, drawn in stripes
// resampled for the pixels the clip leaves: the same pixels its copy at that size would give,
// without the copy (a table's wallpaper at 2880 x 2160 is 25 MB, which a resize's first frame
// faulted in whole). False, drawing nothing, off the grid: there a copy is interpolated again
// between pixels as it is drawn, and a stripe would be too, against its own edge.
bool drawEnlargedInParts(GraphicsContext& context, const Image& picture, const Rect& b,
                         const AffineTransform& device, int pw, int ph) {
    if (!placedOnPixelGrid(device, b.origin))
        return false;
    const Point origin = device.apply(b.origin);
    const double ox = std::round(origin.x), oy = std::round(origin.y);
    const Rect clip = context.clipBoundingBox();
    const Point c0 = device.apply(clip.origin), c1 = device.apply({clip.maxX(), clip.maxY()});
    const double left = std::max(0.0, std::floor(std::min(c0.x, c1.x) - ox)),
                 right = std::min(static_cast<double>(pw), std::ceil(std::max(c0.x, c1.x) - ox)),
                 top = std::max(0.0, std::floor(std::min(c0.y, c1.y) - oy)),
                 bottom = std::min(static_cast<double>(ph), std::ceil(std::max(c0.y, c1.y) - oy));
    if (!(right > left && bottom > top))
        return true;  // none of it shows
    // Stripes of about 2 MB (a card in one): the buffer each takes comes back to the heap for the
    // next, and each stripe's setting up (the taps, a source row resampled at its edge) is paid
    // about a dozen times for a whole wallpaper at 2880, not seventy.
    constexpr int kStripeBytes = 2 << 20;
    const int x0 = static_cast<int>(left), x1 = static_cast<int>(right);
    const int stripeRows = std::max(32, kStripeBytes / (4 * (x1 - x0)));
    const int y0 = static_cast<int>(top), y1 = static_cast<int>(bottom);
    const double perX = b.width() / pw, perY = b.height() / ph;  // points of a picture pixel
    for (int y = y0; y < y1; y += stripeRows) {
        const int rows = std::min(stripeRows, y1 - y);
        const Image part = picture.scaledPart(pw, ph, {x0, y, x1 - x0, rows});
        if (part.isNull())
            return y != y0;  // nothing drawn yet: drawn the other way
        context.drawImage(part, {b.x() + x0 * perX, b.y() + y * perY, (x1 - x0) * perX, rows * perY});
    }
    return true;
}

// How a gravity places a picture in the bounds: scaled to them (stretched, fitted whole or filling
// them), or at its own size; then its spare room (or overflow) shared out by `alongX` and `alongY`
// (0: at the left / top edge, 0.5: centred, 1: at the right / bottom edge). Points are y down, so
// "top" is the edge a viewer sees at the top.
enum class GravityScale { Stretch, Fit, Fill, Natural };
struct GravityRule {
    std::string_view name;
    GravityScale scale;
    double alongX, alongY;
};
constexpr GravityRule kGravities[] = {
    {"resize", GravityScale::Stretch, 0.5, 0.5},
    {"resizeAspect", GravityScale::Fit, 0.5, 0.5},
    {"resizeAspectFill", GravityScale::Fill, 0.5, 0.5},
    {"center", GravityScale::Natural, 0.5, 0.5},
    {"top", GravityScale::Natural, 0.5, 0},
    {"bottom", GravityScale::Natural, 0.5, 1},
    {"left", GravityScale::Natural, 0, 0.5},
    {"right", GravityScale::Natural, 1, 0.5},
    {"topLeft", GravityScale::Natural, 0, 0},
    {"topRight", GravityScale::Natural, 1, 0},
    {"bottomLeft", GravityScale::Natural, 0, 1},
    {"bottomRight", GravityScale::Natural, 1, 1},
};

// An unknown name stretches, as "resize" does.
const GravityRule& gravityRule(std::string_view name) {
    for (const GravityRule& rule : kGravities)
        if (rule.name == name)
            return rule;
    return kGravities[0];
}

// Where a picture of pixelW x pixelH pixels (at `perPoint` pixels a point) shows in the bounds `b`
// by its gravity, in the bounds' space. Drawn upright onto the device's pixels (`device`: the
// bounds' space to device pixels), its size and its offset in the bounds are whole pixels where the
// bounds' size is, so a picture placed on the pixel grid stays on it (and is copied there one to
// one, or scaled once) and a picture cut at both ends loses the same to a pixel at each.
Rect placeByGravity(const GravityRule& rule, const Rect& b, int pixelW, int pixelH, double perPoint,
                    const AffineTransform& device) {
    if (rule.scale == GravityScale::Stretch)
        return b;
    const bool upright = device.b == 0 && device.c == 0 && device.a > 0 && device.d > 0;
    // Lengths in device pixels when upright, else in points.
    const double unitX = upright ? device.a : 1, unitY = upright ? device.d : 1;
    const double boundsW = std::fabs(b.width()) * unitX, boundsH = std::fabs(b.height()) * unitY;
    double w = 0, h = 0;
    if (rule.scale == GravityScale::Natural) {
        w = pixelW / perPoint * unitX;
        h = pixelH / perPoint * unitY;
    } else {
        const double fx = boundsW / pixelW, fy = boundsH / pixelH;
        const double f = rule.scale == GravityScale::Fit ? std::min(fx, fy) : std::max(fx, fy);
        w = pixelW * f;
        h = pixelH * f;
    }
    double dx = (boundsW - w) * rule.alongX, dy = (boundsH - h) * rule.alongY;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (upright && whole(boundsW)) {
        w = std::max(1.0, std::round(w));
        dx = std::round((boundsW - w) * rule.alongX);
    }
    if (upright && whole(boundsH)) {
        h = std::max(1.0, std::round(h));
        dy = std::round((boundsH - h) * rule.alongY);
    }
    const Rect box = b.standardized();
    return {box.x() + dx / unitX, box.y() + dy / unitY, w / unitX, h / unitY};
}

}  // namespace

void Layer::renderContents(GraphicsContext& context, const LayerState& state) const {
    if (contents_.isNull()) {
        return;
    }
    const Rect& cr = contentsRect_;
    const bool whole = cr == Rect{0, 0, 1, 1};
    Image part;
    if (!whole) {
        const int pw = contents_.pixelWidth(), ph = contents_.pixelHeight();
        part = contents_.cropped(
            {static_cast<int>(std::floor(cr.x() * pw)), static_cast<int>(std::floor(cr.y() * ph)),
             static_cast<int>(std::ceil(cr.width() * pw)), static_cast<int>(std::ceil(cr.height() * ph))});
        if (part.isNull())
            return;
    }
    const Image& picture = whole ? contents_ : part;
    const Rect& b = state.bounds;
    const AffineTransform device = deviceOf(context.ctm(), context.contentsScale());
    const Rect shown = placeByGravity(gravityRule(contentsGravity_), b, picture.pixelWidth(),
                                      picture.pixelHeight(), contentsScale_, device);
    // The picture never shows outside the bounds: what a gravity puts past them is cut.
    const Rect box = b.standardized();
    constexpr double kSlack = 1e-9;
    const bool cut = shown.minX() < box.minX() - kSlack || shown.minY() < box.minY() - kSlack ||
                     shown.maxX() > box.maxX() + kSlack || shown.maxY() > box.maxY() + kSlack;
    if (cut) {
        context.save();
        context.clipToRect(box);
    }
    if (whole)
        drawWholeContents(context, shown, device);
    else
        context.drawImage(part, shown);
    if (cut)
        context.restore();
}

Layer::WholeDraw Layer::wholeDrawOf(const Rect& b, const AffineTransform& device) const {
    WholeDraw how;
    const double w = b.width() * device.a, h = b.height() * device.d;
    const int pw = static_cast<int>(std::lround(w)), ph = static_cast<int>(std::lround(h));
    const bool upright = device.b == 0 && device.c == 0 && w > 0 && h > 0 && std::fabs(w - pw) < 1e-6 &&
                         std::fabs(h - ph) < 1e-6 && minificationFilter_ != "nearest";
    if (!upright || (pw == contents_.pixelWidth() && ph == contents_.pixelHeight()))
        return how;
    how.scaled = true;
    how.width = pw;
    how.height = ph;
    how.enlarged = pw >= contents_.pixelWidth() && ph >= contents_.pixelHeight();
    how.copied = scaledGeneration_ == contentsGeneration_ && scaledContents_.pixelWidth() == pw &&
                 scaledContents_.pixelHeight() == ph && !scaledContents_.isNull();
    if (how.enlarged && !how.copied) {
        // The first time at a size the stripes resample what the clip shows (a resize's frame
        // faults in no copy of every picture); drawn there again, a picture small enough keeps a
        // copy, which every later frame copies one to one: the same pixels either way.
        const bool again =
            stripedGeneration_ == contentsGeneration_ && stripedWidth_ == pw && stripedHeight_ == ph;
        const size_t bytes = static_cast<size_t>(pw) * ph * 4;
        how.inParts = !again || bytes > std::min(kLargestKeptCopyBytes, keptCopies().bound);
    }
    return how;
}

std::optional<Layer::DueCopy> Layer::scaledCopyDue(const LayerState& state, const AffineTransform& ctm,
                                                   double scale) const {
    if (contents_.isNull() || contentsRect_ != Rect{0, 0, 1, 1})
        return std::nullopt;
    const AffineTransform device = deviceOf(ctm, scale);
    const Rect shown = placeByGravity(gravityRule(contentsGravity_), state.bounds, contents_.pixelWidth(),
                                      contents_.pixelHeight(), contentsScale_, device);
    const WholeDraw how = wholeDrawOf(shown, device);
    // Stripes need no copy, where they apply.
    if (!how.scaled || how.copied || (how.inParts && placedOnPixelGrid(device, shown.origin)))
        return std::nullopt;
    return DueCopy{contents_, how.width, how.height};
}

void Layer::drawWholeContents(GraphicsContext& context, const Rect& b, const AffineTransform& device) const {
    if (minificationFilter_ == "nearest" && drawNearestOnPixelGrid(context, contents_, b))
        return;
    const WholeDraw how = wholeDrawOf(b, device);
    if (!how.scaled) {
        context.drawImage(contents_, b);
        return;
    }
    const int pw = how.width, ph = how.height;
    if (how.inParts) {
        stripedGeneration_ = contentsGeneration_;
        stripedWidth_ = pw;
        stripedHeight_ = ph;
        if (drawEnlargedInParts(context, contents_, b, device, pw, ph)) {
            keepScaledCopy({}, false);
            return;
        }
    }
    // Otherwise one path for a picture shown upright at a whole pixel size, the first time as
    // every time after: the copy scaled to that size, so a pixel drawn again later is the pixel
    // drawn first.
    if (!how.copied) {
        keepScaledCopy(contents_.scaledTo(pw, ph), how.enlarged);
        scaledGeneration_ = contentsGeneration_;
    } else if (keptCopyBytes_ > 0) {
        // Drawn now: the last of the kept copies to go.
        keptCopies().order.splice(keptCopies().order.end(), keptCopies().order, keptCopyAt_);
    }
    if (!scaledContents_.isNull()) {
        // One to one: at the place on the pixel grid nearest its own (under half a pixel away), not
        // interpolated again between pixels, which blurs it and costs a filtered composite (a new
        // size's first frame draws every card so).
        const Point at = device.apply(b.origin);
        context.drawImage(scaledContents_,
                          {b.x() + (std::round(at.x) - at.x) / device.a,
                           b.y() + (std::round(at.y) - at.y) / device.d, b.width(), b.height()});
        return;
    }
    context.drawImage(contents_, b);
}

void Layer::keepScaledCopy(Image copy, bool enlarged) const {
    uncountKeptCopy();
    scaledContents_ = std::move(copy);
    const size_t bytes =
        static_cast<size_t>(scaledContents_.pixelWidth()) * scaledContents_.pixelHeight() * 4;
    // A larger copy (a picture enlarged off the pixel grid, where stripes do not apply) is not
    // counted: it is kept as a reduced picture's copy is, while it shows.
    if (!enlarged || bytes == 0 || bytes > kLargestKeptCopyBytes)
        return;
    KeptCopies& kept = keptCopies();
    keptCopyAt_ = kept.order.insert(kept.order.end(), this);
    keptCopyBytes_ = bytes;
    kept.bytes += bytes;
    while (kept.bytes > kept.bound && kept.order.front() != this) {
        const Layer* oldest = kept.order.front();
        oldest->uncountKeptCopy();
        oldest->scaledContents_ = {};
    }
}

size_t Layer::keptCopiesBytes() {
    return keptCopies().bytes;
}

void Layer::setKeptCopiesBound(size_t bytes) {
    keptCopies().bound = bytes;
}

void Layer::uncountKeptCopy() const {
    if (keptCopyBytes_ == 0)
        return;
    KeptCopies& kept = keptCopies();
    kept.order.erase(keptCopyAt_);
    kept.bytes -= keptCopyBytes_;
    keptCopyBytes_ = 0;
}

void Layer::pictureSignature(Signature& sig, const LayerState& state) const {
    sig.state(state);
    sig.word(doubleSided_);
    sig.word(masksToBounds_);
    sig.word(edgeAntialiasingMask_);
    sig.word(contentsGeneration_);
    sig.rect(contentsRect_);
    sig.text(contentsGravity_);
    sig.number(contentsScale_);
    sig.text(minificationFilter_);
    sig.text(magnificationFilter_);
}

Rect Layer::drawnArea(const LayerState& state) const {
    return state.bounds.standardized();
}

// ---- Animations -------------------------------------------------------------------------------

void Layer::addAnimation(const Animation& animation, const std::string& key) {
    noteChange();
    RunLoop& loop = RunLoop::main();
    double now = loop.now();
    auto copy = animation.clone();
    copy->resolve(presentationState(now));
    std::string k = key.empty() ? "__animation" + std::to_string(++nextAnimationKey_) : key;
    removeAnimationForKey(k);

    auto record = std::make_shared<detail::AnimationRecord>();
    record->key = k;
    record->animation = copy;
    record->beginTime = now;
    record->groups = detail::openGroups();
    for (auto& g : record->groups) {
        ++g->pending;
    }
    animations_.push_back(record);

    double total = copy->activeDuration();
    if (std::isfinite(total)) {
        std::weak_ptr<Layer*> alive = alive_;
        std::weak_ptr<detail::AnimationRecord> weakRecord = record;
        loop.perform(record, kEndSelector, {}, std::max(total, 0.0), [alive, weakRecord] {
            auto layer = alive.lock();
            auto rec = weakRecord.lock();
            if (layer && *layer && rec) {
                (*layer)->animationFinished(rec.get());
            }
        });
    }
}

void Layer::animationFinished(detail::AnimationRecord* raw) {
    noteChange();
    auto it =
        std::find_if(animations_.begin(), animations_.end(), [raw](const auto& r) { return r.get() == raw; });
    if (it == animations_.end() || (*it)->stopped) {
        return;
    }
    auto record = *it;
    record->stopped = true;
    if (record->animation->isRemovedOnCompletion()) {
        animations_.erase(it);
    }
    notifyStop(record, true);
}

void Layer::stopRecord(const std::shared_ptr<detail::AnimationRecord>& record) {
    noteChange();
    if (record->stopped) {
        return;
    }
    record->stopped = true;
    RunLoop& loop = RunLoop::main();
    loop.cancelPerforms(record.get(), kEndSelector, {});
    loop.nextTurn([record] { notifyStop(record, false); });
}

std::shared_ptr<const Animation> Layer::animationForKey(const std::string& key) const {
    for (const auto& r : animations_) {
        if (r->key == key) {
            return r->animation;
        }
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : animations_) {
        keys.push_back(r->key);
    }
    return keys;
}

void Layer::removeAnimationForKey(const std::string& key) {
    auto it =
        std::find_if(animations_.begin(), animations_.end(), [&key](const auto& r) { return r->key == key; });
    if (it == animations_.end()) {
        return;
    }
    auto record = *it;
    animations_.erase(it);
    stopRecord(record);
}

void Layer::removeAllAnimations() {
    auto removed = std::move(animations_);
    animations_.clear();
    for (auto& r : removed) {
        stopRecord(r);
    }
}

LayerState Layer::presentationState() const {
    return presentationState(RunLoop::main().now());
}

LayerState Layer::presentationState(double time) const {
    LayerState state = model_;
    for (const auto& r : animations_) {
        r->animation->apply(state, model_, time - r->beginTime);
    }
    return state;
}

std::string Layer::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s[(%g,%g)]", className(), model_.position.x, model_.position.y);
    return buffer;
}

}  // namespace platform
