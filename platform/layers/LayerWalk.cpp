#include "platform/layers/LayerWalk.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/foundation/Sanitizers.h"
#include "platform/foundation/WorkSplit.h"

#ifdef VELMORA_ASAN
#include <sanitizer/asan_interface.h>
#define VELMORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELMORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELMORA_POISON(p, n) ((void)(p), (void)(n))
#define VELMORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Layer.h"
#include "platform/layers/ShapeLayer.h"

namespace platform {

// ---- Signature ---------------------------------------------------------------------------------

void Signature::number(double d) {
    word(std::bit_cast<uint64_t>(d == 0 ? 0.0 : d));
}

void Signature::rect(const Rect& r) {
    number(r.x());
    number(r.y());
    number(r.width());
    number(r.height());
}

void Signature::color(const std::optional<Color>& c) {
    word(c.has_value());
    if (c) {
        number(c->red);
        number(c->green);
        number(c->blue);
        number(c->alpha);
    }
}

void Signature::affine(const AffineTransform& t) {
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        number(v);
}

void Signature::transform(const Transform3D& t) {
    for (double v : {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34,
                     t.m41, t.m42, t.m43, t.m44})
        number(v);
}

void Signature::text(const std::string& s) {
    for (char c : s)
        word(static_cast<unsigned char>(c));
    word(s.size());
}

void Signature::state(const LayerState& s) {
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

// ---- Placement ---------------------------------------------------------------------------------

namespace {

// The screen-plane part of a 4x4 (orthographic projection: z is dropped).
AffineTransform flatten(const Transform3D& m) {
    return {m.m11, m.m12, m.m21, m.m22, m.m41, m.m42};
}

Point anchorIn(const LayerState& s) {
    return {s.bounds.x() + s.anchorPoint.x * s.bounds.width(),
            s.bounds.y() + s.anchorPoint.y * s.bounds.height()};
}

// No clip: a box far larger than any screen, still finite so intersections stay numbers.
constexpr Rect kEverywhere{-1e12, -1e12, 2e12, 2e12};

bool hasBorder(const LayerState& s) {
    return s.borderWidth > 0 && s.borderColor && s.borderColor->alpha > 0;
}

}  // namespace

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

// ---- The walk ----------------------------------------------------------------------------------

struct LayerWalk::Builder {
    LayerWalk& walk;
    double time;

    // What a sublayer takes from the items above it.
    struct Above {
        int parent = -1;
        AffineTransform toScreen;
        double sign = 1;         // -1: the layers above show their back
        uint64_t inherited = 0;  // the groups, clips and order above
        Rect clipBox = kEverywhere;
        int group = -1;
    };

    // Adds the item of `layer` and its sublayers' items; answers its subtree's box (empty when it
    // does not show).
    Rect visit(const std::shared_ptr<Layer>& shared, const Above& above, uint64_t order) {
        Layer& layer = *shared;
        if (layer.isHidden())
            return {};
        // Counted before the opacity check: a layer fading in from nothing animates already.
        if (layer.hasAnimations() || (layer.mask() && layer.mask()->hasAnimations()))
            walk.animating_ = true;
        LayerState s = layer.presentationState(time);
        if (!(s.opacity > 0))
            return {};
        AffineTransform local =
            compositorLocalTransform(s, above.parent >= 0 ? &walk.items_[above.parent].state : nullptr);
        double det = local.determinant();
        if (!(std::fabs(det) > 1e-12))
            return {};  // edge-on or not a number: nothing to see
        double sign = det < 0 ? -above.sign : above.sign;
        if (!layer.isDoubleSided() && sign < 0)
            return {};  // shows its back
        layer.displayIfNeeded();

        const int index = static_cast<int>(walk.items_.size());
        DrawItem item;
        item.layer = shared;
        item.local = local;
        item.toScreen = AffineTransform::concat(local, above.toScreen);
        item.parent = above.parent;
        item.group = s.opacity < 1 ? index : above.group;
        item.clipsToBounds = layer.masksToBounds();

        Signature own;
        own.word(above.inherited);
        own.word(order);
        own.affine(item.toScreen);
        layer.pictureSignature(own, s);
        // Group opacity, order and clips pass to the sublayers through what they inherit: a change
        // there changes how the whole subtree shows.
        Signature passed;
        passed.word(above.inherited);
        passed.word(order);
        passed.affine(item.toScreen);
        passed.number(s.opacity);
        passed.word(item.clipsToBounds);
        if (item.clipsToBounds) {
            passed.rect(s.bounds);
            passed.number(s.cornerRadius);
        }

        Rect clip = above.clipBox;
        if (const auto& mask = layer.mask()) {
            // The mask is placed in the layer's bounds space; a mask that does not show hides all.
            LayerState ms = mask->presentationState(time);
            AffineTransform mt = compositorLocalTransform(ms, nullptr);
            item.mask = mask;
            item.maskLocal = mt;
            item.maskHidesAll = mask->isHidden() || !(ms.opacity > 0) || std::fabs(mt.determinant()) < 1e-12;
            Signature m;
            m.word(item.maskHidesAll);
            if (item.maskHidesAll) {
                clip = {};
            } else {
                mask->pictureSignature(m, ms);
                m.affine(mt);
                Rect region = item.toScreen.applyToRect(mt.applyToRect(mask->drawnArea(ms)));
                clip = clip.intersection(region);
            }
            item.maskState = ms;
            own.word(m.value());
            passed.word(m.value());
        }
        item.clipBox = clip;
        const Rect drawn = layer.drawnArea(s);
        item.box =
            drawn.isEmpty() || clip.isEmpty() ? Rect{} : item.toScreen.applyToRect(drawn).intersection(clip);
        item.signature = own.value();
        item.state = std::move(s);
        walk.items_.push_back(std::move(item));

        Rect subtree = walk.items_[index].box;
        const auto& subs = layer.sublayers();
        if (!subs.empty()) {
            Above below;
            below.parent = index;
            below.toScreen = walk.items_[index].toScreen;
            below.sign = sign;
            below.inherited = passed.value();
            below.clipBox = clip;
            if (walk.items_[index].clipsToBounds)
                below.clipBox =
                    clip.intersection(below.toScreen.applyToRect(walk.items_[index].state.bounds));
            below.group = walk.items_[index].group;
            // Siblings by zPosition, then sublayer order; the list is a snapshot, so a layer that
            // changes the tree as it is displayed cannot pull it from under the walk.
            std::vector<std::shared_ptr<Layer>> sorted(subs.begin(), subs.end());
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& x, const auto& y) { return x->zPosition() < y->zPosition(); });
            for (size_t i = 0; i < sorted.size(); ++i)
                subtree = subtree.unionWith(visit(sorted[i], below, i));
        }
        DrawItem& done = walk.items_[index];
        done.end = static_cast<int>(walk.items_.size());
        done.subtreeBox = subtree;
        return subtree;
    }
};

namespace {

// The item list of the last walk that ended, emptied, kept for the next walk: a walk is made on
// every frame and every step that changed a layer, and a list of a few hundred items (about a
// kilobyte each) grown item by item costs a dozen reallocations and moves, and as one large block a
// fresh mapping of pages each time. While kept, its storage is poisoned for AddressSanitizer, so
// a pointer into an ended walk's items still reports as it did when the block was freed.
struct SpareItems {
    std::vector<DrawItem> items;
    size_t lastSize = 0;  // the size of the last walk made, to reserve for the next
};

// Never destroyed: a walk held by another static may end after this file's statics.
SpareItems& spareItems() {
    static auto* spare = new SpareItems;
    return *spare;
}

}  // namespace

LayerWalk::~LayerWalk() {
    // Emptied first: a layer this releases may end a walk of its own on the way.
    items_.clear();
    SpareItems& spare = spareItems();
    if (items_.capacity() <= spare.items.capacity())
        return;
    VELMORA_UNPOISON(spare.items.data(), spare.items.capacity() * sizeof(DrawItem));
    spare.items.swap(items_);
    VELMORA_POISON(spare.items.data(), spare.items.capacity() * sizeof(DrawItem));
}

std::shared_ptr<const LayerWalk> LayerWalk::make(Layer& root, double time) {
    auto walk = std::make_shared<LayerWalk>();
    SpareItems& spare = spareItems();
    if (spare.items.capacity() > 0) {
        VELMORA_UNPOISON(spare.items.data(), spare.items.capacity() * sizeof(DrawItem));
        walk->items_.swap(spare.items);
    }
    // Room for a tree a little larger than the last one.
    walk->items_.reserve(spare.lastSize + spare.lastSize / 4 + 16);
    walk->time_ = time;
    walk->serial_ = ++count_;
    std::shared_ptr<Layer> shared = root.sharedSelf();
    if (!shared) {
        // A root not owned by a shared pointer: held without owning for the walk's life.
        shared = std::shared_ptr<Layer>(std::shared_ptr<Layer>(), &root);
    }
    Builder{*walk, time}.visit(shared, {}, 0);
    spare.lastSize = walk->items_.size();
    return walk;
}

namespace {

// The last walk made, not owned: it lives while someone keeps it (the window's retained picture,
// the engine's overlay), so no layer outlives its tree in a cache.
struct KeptWalk {
    std::weak_ptr<Layer> root;
    const Layer* rootAddress = nullptr;
    uint64_t changeCount = 0;
    std::weak_ptr<const LayerWalk> walk;
};

KeptWalk& kept() {
    static KeptWalk k;
    return k;
}

}  // namespace

std::shared_ptr<const LayerWalk> LayerWalk::of(Layer& root, double time) {
    KeptWalk& k = kept();
    if (auto walk = k.walk.lock(); walk && k.rootAddress == &root && !k.root.expired() &&
                                   k.changeCount == Layer::changeCount() &&
                                   (!walk->isAnimating() || walk->time() == time))
        return walk;
    auto walk = make(root, time);
    // Counted after the walk: the layers it displayed changed on the way.
    k = {root.weak_from_this(), &root, Layer::changeCount(), walk};
    return walk;
}

void LayerWalk::forget() {
    kept() = {};
}

// ---- Drawing -----------------------------------------------------------------------------------

namespace {

// The layer's filters: "linear" (the default) is bilinear, "trilinear" the smooth high-quality
// scaling, "nearest" no interpolation; a picture shown smaller than its size uses the
// minification filter.
InterpolationQuality interpolationFor(const Layer& layer) {
    const std::string& filter = layer.minificationFilter();
    if (filter == "nearest")
        return InterpolationQuality::None;
    if (filter == "trilinear")
        return InterpolationQuality::High;
    return InterpolationQuality::Low;
}

Path boundsPath(const Rect& r, double radius) {
    return radius > 0 ? Path::roundedRect(r, radius) : Path::rect(r);
}

// Where the item's mask lets it show, in its bounds space (the mask must not hide all).
Path maskRegion(const DrawItem& item) {
    Path region;
    if (auto shape = dynamic_cast<const ShapeLayer*>(item.mask.get())) {
        region = shape->path();
        region.usesEvenOddFillRule = shape->usesEvenOddFillRule();
    } else {
        // A plain layer masks by its (rounded) bounds: the coverage of its picture is not used.
        region = boundsPath(item.maskState->bounds, item.maskState->cornerRadius);
    }
    region.applyTransform(item.maskLocal);
    return region;
}

FillRule fillRuleOf(const Path& path) {
    return path.usesEvenOddFillRule ? FillRule::EvenOdd : FillRule::NonZero;
}

void clipToMask(GraphicsContext& ctx, const DrawItem& item) {
    if (item.maskHidesAll) {
        ctx.clipToRect({0, 0, 0, 0});
        return;
    }
    const Path region = maskRegion(item);
    ctx.clipToPath(region, fillRuleOf(region));
}

// Everything of the item before its sublayers: its place, group, mask, background, clip and
// contents. `own`: its own drawing shows where it is wanted.
void enter(GraphicsContext& ctx, const DrawItem& item, bool own) {
    const LayerState& s = item.state;
    Layer& layer = *item.layer;
    ctx.save();
    ctx.concatCTM(item.local);
    if (item.opacityGroup()) {
        ctx.setAlpha(ctx.alpha() * s.opacity);
        ctx.beginTransparencyLayer();
    }
    if (item.mask)
        clipToMask(ctx, item);
    const Rect& b = s.bounds;
    if (own && s.backgroundColor && s.backgroundColor->alpha > 0) {
        ctx.setFillColor(*s.backgroundColor);
        if (s.cornerRadius > 0)
            ctx.fillPath(Path::roundedRect(b, s.cornerRadius));
        else
            ctx.fillRect(b);
    }
    if (item.clipsToBounds) {
        ctx.save();
        ctx.clipToPath(boundsPath(b, s.cornerRadius));
    }
    if (own) {
        if (!layer.contents().isNull())
            ctx.setInterpolationQuality(interpolationFor(layer));
        layer.renderContents(ctx, s);
    }
}

// Everything of the item after its sublayers: the border, over them, and the group's end.
void leave(GraphicsContext& ctx, const DrawItem& item, bool own) {
    const LayerState& s = item.state;
    if (item.clipsToBounds)
        ctx.restore();
    if (own && hasBorder(s)) {
        // The border lies inside the bounds, over the sublayers.
        double half = s.borderWidth / 2;
        LineStyle style;
        style.width = s.borderWidth;
        ctx.setStrokeColor(*s.borderColor);
        ctx.strokePath(boundsPath(s.bounds.insetBy(half, half), std::max(0.0, s.cornerRadius - half)), style);
    }
    if (item.opacityGroup())
        ctx.endTransparencyLayer();
    ctx.restore();
}

// The copies a drawing is due (LayerWalk::scaledCopiesDue), made on the workers in drawing order
// while the drawing goes on. The drawing waits only for the copy of the item it is at, making the
// next ones not yet taken meanwhile; each drawing then takes its copy from the picture, which
// answers it while it is held here. One copy alone is made where it is drawn.
class CopiesAhead {
  public:
    explicit CopiesAhead(std::vector<LayerWalk::DueCopy> due) : due_(std::move(due)) {
        if (due_.size() < 2)
            return;
        copies_.resize(due_.size());
        made_ = std::make_unique<std::atomic<bool>[]>(due_.size());
        for (size_t j = 0; j < due_.size(); ++j)
            made_[j] = false;
        // A part a copy: a worker looks at the queue between two (a split the drawing waits for
        // goes first).
        const int count = static_cast<int>(due_.size());
        if (workSplitThreads() > 1)
            workers_.emplace(count, count, [this](int, int) { makeNext(); });
    }
    ~CopiesAhead() {
        // The workers are done with this before it goes.
        workers_.reset();
    }
    CopiesAhead(const CopiesAhead&) = delete;
    CopiesAhead& operator=(const CopiesAhead&) = delete;

    // The copy item i is first drawn with made (at once where it has none due).
    void awaitItem(int i) {
        if (!made_)
            return;
        // Items come in drawing order, as the copies do.
        while (awaited_ < due_.size() && due_[awaited_].item < i)
            ++awaited_;
        if (awaited_ == due_.size() || due_[awaited_].item != i)
            return;
        const size_t j = awaited_;
        while (!made_[j].load(std::memory_order_acquire)) {
            if (makeNext())
                continue;
            std::unique_lock lock(mutex_);
            madeOne_.wait(lock, [&] { return made_[j].load(std::memory_order_acquire); });
        }
    }

  private:
    // Makes the next copy nobody has taken; false when none is left.
    bool makeNext() {
        const size_t j = next_.fetch_add(1);
        if (j >= due_.size())
            return false;
        const LayerWalk::DueCopy& d = due_[j];
        copies_[j] = d.picture.scaledTo(d.width, d.height);
        {
            std::lock_guard lock(mutex_);
            made_[j].store(true, std::memory_order_release);
        }
        madeOne_.notify_all();
        return true;
    }

    std::vector<LayerWalk::DueCopy> due_;
    std::vector<Image> copies_;
    std::unique_ptr<std::atomic<bool>[]> made_;
    std::atomic<size_t> next_{0};
    size_t awaited_ = 0;
    std::mutex mutex_;
    std::condition_variable madeOne_;
    std::optional<SplitInBackground> workers_;
};

bool meets(const Rect& box, const std::vector<Rect>& region, double margin) {
    if (box.isEmpty())
        return false;
    const Rect grown = box.insetBy(-margin, -margin);
    for (const Rect& r : region)
        if (!grown.intersection(r).isEmpty())
            return true;
    return false;
}

}  // namespace

void LayerWalk::draw(GraphicsContext& context, const std::vector<Rect>* region, double margin) const {
    CopiesAhead ahead(scaledCopiesDue(context, region, margin));
    struct Open {
        int index;
        bool own;
    };
    std::vector<Open> open;
    const int n = static_cast<int>(items_.size());
    for (int i = 0; i < n;) {
        while (!open.empty() && items_[open.back().index].end <= i) {
            leave(context, items_[open.back().index], open.back().own);
            open.pop_back();
        }
        const DrawItem& item = items_[i];
        // A subtree that draws nothing in the region changes none of its pixels: skipped whole.
        if (region && !meets(item.subtreeBox, *region, margin)) {
            i = item.end;
            continue;
        }
        const bool own = !region || meets(item.box, *region, margin);
        if (own)
            ahead.awaitItem(i);
        enter(context, item, own);
        open.push_back({i, own});
        ++i;
    }
    while (!open.empty()) {
        leave(context, items_[open.back().index], open.back().own);
        open.pop_back();
    }
}

std::vector<LayerWalk::DueCopy> LayerWalk::scaledCopiesDue(const GraphicsContext& context,
                                                           const std::vector<Rect>* region,
                                                           double margin) const {
    const AffineTransform base = context.ctm();
    const double scale = context.contentsScale();
    std::vector<DueCopy> due;
    std::set<std::tuple<const void*, int, int>> seen;
    for (size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        // The items draw() gives their own drawing: those meeting the region.
        if (region && !meets(item.box, *region, margin))
            continue;
        std::optional<Layer::DueCopy> copy =
            item.layer->scaledCopyDue(item.state, AffineTransform::concat(item.toScreen, base), scale);
        if (copy && seen.emplace(copy->picture.impl(), copy->width, copy->height).second)
            due.push_back({std::move(copy->picture), copy->width, copy->height, static_cast<int>(i)});
    }
    return due;
}

int LayerWalk::indexOf(const Layer& layer) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].layer.get() == &layer)
            return static_cast<int>(i);
    return -1;
}

const DrawItem* LayerWalk::itemOf(const Layer& layer) const {
    const int index = indexOf(layer);
    return index < 0 ? nullptr : &items_[static_cast<size_t>(index)];
}

bool LayerWalk::drawsAbove(const Layer& layer, const Rect& area) const {
    const DrawItem* at = itemOf(layer);
    if (at == nullptr)
        return false;
    for (auto it = items_.begin() + at->end; it != items_.end(); ++it)
        if (!it->box.intersection(area).isEmpty())
            return true;
    // The borders of the layers it lies in are drawn after it.
    for (int p = at->parent; p >= 0; p = items_[static_cast<size_t>(p)].parent) {
        const DrawItem& above = items_[static_cast<size_t>(p)];
        if (hasBorder(above.state) && !above.box.intersection(area).isEmpty())
            return true;
    }
    return false;
}

// ---- Hit testing -------------------------------------------------------------------------------

namespace {

// Whether the bounds, with corners rounded by `radius`, hold p (half-open on the max edges, as
// Rect::contains).
bool holds(const Rect& bounds, double radius, Point p) {
    if (!bounds.contains(p))
        return false;
    return !(radius > 0) || GraphicsContext::pathContains(boundsPath(bounds, radius), p);
}

// Whether the item's mask, or its clip to its bounds, keeps its drawing and its sublayers' from p
// (its bounds space): the same regions enter() clips to.
bool cutsAway(const DrawItem& item, Point p) {
    if (item.mask) {
        if (item.maskHidesAll)
            return true;
        const Path region = maskRegion(item);
        if (!GraphicsContext::pathContains(region, p, fillRuleOf(region)))
            return true;
    }
    return item.clipsToBounds && !holds(item.state.bounds, item.state.cornerRadius, p);
}

}  // namespace

std::shared_ptr<Layer> LayerWalk::hitTest(const Layer& layer, Point point) const {
    const int start = indexOf(layer);
    if (start < 0)
        return nullptr;
    const int parent = items_[static_cast<size_t>(start)].parent;
    const Point screen = parent >= 0 ? items_[static_cast<size_t>(parent)].toScreen.apply(point) : point;
    // The layers it lies in clip it as they clip its picture.
    for (int p = parent; p >= 0; p = items_[static_cast<size_t>(p)].parent) {
        const DrawItem& above = items_[static_cast<size_t>(p)];
        const std::optional<AffineTransform> toLocal = above.toScreen.inverted();
        if (!toLocal || cutsAway(above, toLocal->apply(screen)))
            return nullptr;
    }
    const int hit = frontmostAt(start, screen);
    return hit < 0 ? nullptr : items_[static_cast<size_t>(hit)].layer;
}

// Front to back is draw()'s order turned round: an item's border, then its sublayers (the last
// drawn first), then its own background and contents.
int LayerWalk::frontmostAt(int index, Point screen) const {
    const DrawItem& item = items_[static_cast<size_t>(index)];
    const std::optional<AffineTransform> toLocal = item.toScreen.inverted();
    if (!toLocal)
        return -1;
    const Point p = toLocal->apply(screen);
    if (cutsAway(item, p))
        return -1;
    const LayerState& s = item.state;
    // Its place is its bounds, painted or not: an empty pile still takes a drop.
    const bool inside = holds(s.bounds, item.clipsToBounds ? s.cornerRadius : 0, p);
    // A layer that refuses a point of its place refuses it for what it holds too (a lifted piece
    // lets the touch through to what lies under it, faces and all).
    if (inside && !item.layer->containsPoint(p))
        return -1;
    if (inside && hasBorder(s) &&
        !holds(s.bounds.insetBy(s.borderWidth, s.borderWidth), std::max(0.0, s.cornerRadius - s.borderWidth),
               p))
        return index;
    std::vector<int> sublayers;
    for (int sub = index + 1; sub < item.end; sub = items_[static_cast<size_t>(sub)].end)
        sublayers.push_back(sub);
    for (auto it = sublayers.rbegin(); it != sublayers.rend(); ++it)
        if (const int hit = frontmostAt(*it, screen); hit >= 0)
            return hit;
    return inside ? index : -1;
}

}  // namespace platform
