#include "platform/layers/DamageTracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"

namespace platform {

namespace {

// FNV-1a over the words of the values that decide a layer's pixels.
struct Hasher {
    uint64_t value = 1469598103934665603ull;
    void word(uint64_t w) {
        value ^= w;
        value *= 1099511628211ull;
    }
    void number(double d) { word(std::bit_cast<uint64_t>(d == 0 ? 0.0 : d)); }
    void pointer(const void* p) { word(reinterpret_cast<uintptr_t>(p)); }
    void rect(const Rect& r) {
        number(r.x());
        number(r.y());
        number(r.width());
        number(r.height());
    }
    void color(const std::optional<Color>& c) {
        word(c.has_value());
        if (c) {
            number(c->red);
            number(c->green);
            number(c->blue);
            number(c->alpha);
        }
    }
    void transform(const Transform3D& t) {
        for (double v : {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34,
                         t.m41, t.m42, t.m43, t.m44})
            number(v);
    }
    void affine(const AffineTransform& t) {
        for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
            number(v);
    }
    void text(const std::string& s) {
        for (char c : s)
            word(static_cast<unsigned char>(c));
        word(s.size());
    }
    void state(const LayerState& s) {
        rect(s.bounds);
        number(s.position.x);
        number(s.position.y);
        number(s.anchorPoint.x);
        number(s.anchorPoint.y);
        number(s.zPosition);
        transform(s.transform);
        transform(s.sublayerTransform);
        number(s.opacity);
        color(s.backgroundColor);
        color(s.borderColor);
        number(s.borderWidth);
        number(s.cornerRadius);
    }
    // What a layer draws by itself, in its bounds space (not where it is).
    void ownPicture(const Layer& layer, const LayerState& s) {
        state(s);
        word(layer.isDoubleSided());
        word(layer.masksToBounds());
        word(layer.edgeAntialiasingMask());
        pointer(layer.contents().impl());
        rect(layer.contentsRect());
        text(layer.minificationFilter());
        text(layer.magnificationFilter());
        if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) {
            for (const auto& e : shape->path().elements()) {
                word(static_cast<uint64_t>(e.type));
                for (const Point& p : e.points) {
                    number(p.x);
                    number(p.y);
                }
            }
            color(shape->fillColor());
            color(shape->strokeColor());
            number(shape->lineWidth());
            word(shape->usesEvenOddFillRule());
        }
    }
};

// The box a layer may draw into, in its bounds space: its bounds, and for a shape its path with
// the stroke around it.
Rect drawnArea(const Layer& layer, const LayerState& s) {
    Rect area = s.bounds.standardized();
    if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && !shape->path().isEmpty()) {
        double pad = std::max(shape->lineWidth(), shape->path().lineStyle().width) * 2 + 1;
        Rect path = shape->path().bounds().standardized();
        area = area.isEmpty() ? path.insetBy(-pad, -pad) : area.unionWith(path.insetBy(-pad, -pad));
    }
    return area;
}

double area(const PixelRect& r) {
    return static_cast<double>(r.width) * r.height;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Joins rectangles whose union wastes little; many small ones become their bounding box.
std::vector<PixelRect> merged(std::vector<PixelRect> rects) {
    constexpr size_t kMaxRects = 16;
    bool joined = true;
    while (joined && rects.size() > 1) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i)
            for (size_t j = i + 1; j < rects.size() && !joined; ++j) {
                PixelRect u = unite(rects[i], rects[j]);
                if (area(u) <= (area(rects[i]) + area(rects[j])) * 1.25 + 4096) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
    }
    if (rects.size() > kMaxRects) {
        PixelRect all = rects.front();
        for (const auto& r : rects)
            all = unite(all, r);
        rects.assign(1, all);
    }
    return rects;
}

}  // namespace

struct DamageTracker::Walk {
    DamageTracker& tracker;
    double time;
    double scale;
    std::vector<Rect> damage;  // device pixels
    bool animating = false;

    void damageBox(const Rect& box) {
        if (!box.isEmpty())
            damage.push_back(box);
    }

    // Mirrors the compositor's walk: what it skips draws nothing and is not recorded (a layer
    // seen before and skipped now damages its old box when the walk ends).
    void visit(Layer& layer, const LayerState* parent, const AffineTransform& parentToScreen,
               double parentSign, uint64_t parentSignature, int order) {
        if (layer.isHidden())
            return;
        // Counted before the opacity check: a layer fading in from nothing animates already.
        if (layer.hasAnimations() || (layer.mask() && layer.mask()->hasAnimations()))
            animating = true;
        LayerState s = layer.presentationState(time);
        if (!(s.opacity > 0))
            return;
        AffineTransform local = compositorLocalTransform(s, parent);
        double det = local.determinant();
        if (!(std::fabs(det) > 1e-12))
            return;
        double sign = det < 0 ? -parentSign : parentSign;
        if (!layer.isDoubleSided() && sign < 0)
            return;
        layer.displayIfNeeded();
        AffineTransform toScreen = AffineTransform::concat(local, parentToScreen);

        Hasher h;
        h.word(parentSignature);
        h.word(static_cast<uint64_t>(order));
        h.affine(toScreen);
        h.ownPicture(layer, s);
        if (const auto& mask = layer.mask()) {
            LayerState ms = mask->presentationState(time);
            h.ownPicture(*mask, ms);
        }
        // Group opacity, drawing order and clipping pass to the sublayers through the signature
        // they inherit: a change there changes how the whole subtree shows.
        Hasher inherited;
        inherited.word(parentSignature);
        inherited.word(static_cast<uint64_t>(order));
        inherited.number(s.opacity);
        inherited.word(layer.masksToBounds());
        if (layer.masksToBounds()) {
            inherited.rect(s.bounds);
            inherited.number(s.cornerRadius);
        }
        if (layer.mask())
            inherited.word(h.value);

        Rect box =
            AffineTransform::makeScale(scale, scale).applyToRect(toScreen.applyToRect(drawnArea(layer, s)));
        box = box.insetBy(-2, -2);
        Record& record = tracker.records_[&layer];
        if (record.pass == 0 || record.signature != h.value || record.box != box) {
            if (record.pass != 0)
                damageBox(record.box);
            damageBox(box);
        }
        record.signature = h.value;
        record.box = box;
        record.pass = tracker.pass_;

        const auto& subs = layer.sublayers();
        if (subs.empty())
            return;
        std::vector<Layer*> sorted;
        sorted.reserve(subs.size());
        for (const auto& sub : subs)
            sorted.push_back(sub.get());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Layer* x, const Layer* y) { return x->zPosition() < y->zPosition(); });
        for (size_t i = 0; i < sorted.size(); ++i)
            visit(*sorted[i], &s, toScreen, sign, inherited.value, static_cast<int>(i));
    }
};

std::vector<PixelRect> DamageTracker::collect(Layer& root, int width, int height, double scale, double time) {
    if (width <= 0 || height <= 0)
        return {};
    if (width != width_ || height != height_ || scale != scale_) {
        width_ = width;
        height_ = height;
        scale_ = scale;
        whole_ = true;
    }
    // No layer changed and none was animating: the tree shows as it did, without a look at it.
    if (!whole_ && &root == root_ && !animating_ && Layer::changeCount() == changeCount_)
        return {};
    ++pass_;
    Walk walk{*this, time, scale, {}};
    walk.visit(root, nullptr, AffineTransform::identity(), 1, 0, 0);
    root_ = &root;
    animating_ = walk.animating;
    changeCount_ = Layer::changeCount();
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.pass != pass_) {
            walk.damageBox(it->second.box);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    if (whole_) {
        whole_ = false;
        return {PixelRect{0, 0, width, height}};
    }
    std::vector<PixelRect> rects;
    const Rect target{0, 0, static_cast<double>(width), static_cast<double>(height)};
    for (const Rect& box : walk.damage) {
        Rect clipped = box.intersection(target);
        if (clipped.isEmpty() || !std::isfinite(clipped.x()) || !std::isfinite(clipped.width()))
            continue;
        int x0 = static_cast<int>(std::floor(clipped.minX())),
            y0 = static_cast<int>(std::floor(clipped.minY()));
        int x1 = static_cast<int>(std::ceil(clipped.maxX())),
            y1 = static_cast<int>(std::ceil(clipped.maxY()));
        if (x1 > x0 && y1 > y0)
            rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return merged(std::move(rects));
}

void DamageTracker::reset() {
    records_.clear();
    root_ = nullptr;
    whole_ = true;
}

RetainedCompositor::RetainedCompositor() = default;
RetainedCompositor::~RetainedCompositor() = default;

std::vector<PixelRect> RetainedCompositor::update(Layer& root, Size size, double scale, double time,
                                                  Color background) {
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    int w = static_cast<int>(std::ceil(size.width * scale));
    int h = static_cast<int>(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0)
        return {};
    if (!bitmap_ || w != width_ || h != height_ || scale != scale_) {
        bitmap_ = GraphicsContext::createBitmap(w, h, scale);
        width_ = w;
        height_ = h;
        scale_ = scale;
        tracker_.reset();
    }
    std::vector<PixelRect> damage = tracker_.collect(root, w, h, scale, time);
    for (const PixelRect& r : damage) {
        // In points, on whole pixels: the redrawn pixels are exactly those a full redraw makes.
        Rect clip{r.x / scale, r.y / scale, r.width / scale, r.height / scale};
        bitmap_->save();
        bitmap_->clipToRect(clip);
        bitmap_->clearRect(clip);
        bitmap_->setFillColor(background);
        bitmap_->fillRect(clip);
        Compositor::render(root, *bitmap_, time);
        bitmap_->restore();
    }
    return damage;
}

const uint32_t* RetainedCompositor::pixels() const {
    return bitmap_ ? bitmap_->bitmapPixels() : nullptr;
}

int RetainedCompositor::stride() const {
    return bitmap_ ? bitmap_->bitmapStride() : 0;
}

}  // namespace platform
