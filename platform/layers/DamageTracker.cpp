#include "platform/layers/DamageTracker.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "platform/foundation/Assert.h"
#include "platform/foundation/WorkSplit.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"

namespace platform {

namespace {

constexpr int kColumnGroup = 4;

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

// The front-most layer whose drawing covers the middle of `box` (device pixels), as a log names
// it; "" when none does or the box is empty.
std::string layerDrawnAt(const LayerWalk& walk, const Rect& box, double scale) {
    if (box.isEmpty() || !(scale > 0))
        return "";
    const Point middle{(box.x() + box.width() / 2) / scale, (box.y() + box.height() / 2) / scale};
    const DrawItem* found = nullptr;
    for (const DrawItem& item : walk.items())
        if (item.box.contains(middle))
            found = &item;
    if (found == nullptr)
        return "";
    const Layer& layer = *found->layer;
    // The layer's class as the compiler names it, for the log.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(layer).name(), nullptr, nullptr, &status);
    const std::string kind = status == 0 && demangled != nullptr ? demangled : typeid(layer).name();
    std::free(demangled);
    char text[256];
    std::snprintf(text, sizeof text, "%s%s%s at %g, %g, %g x %g points", kind.c_str(),
                  layer.name().empty() ? "" : " ", layer.name().c_str(), found->box.x(), found->box.y(),
                  found->box.width(), found->box.height());
    return text;
}

// Memory a picture is about to be drawn on whole, first touched in bands of rows on the work
// split's threads where it is large: the window's image at a new size, or a new bitmap of the
// compositor's own, is memory whose pages the kernel gives and zeroes at their first touch (6,000-8,000
// at 3840 x 2160), which the drawing would otherwise take one at a time on one thread. What it held
// is drawn over.
void touchInParallel(uint32_t* pixels, int width, int height, int stride) {
    constexpr size_t kSplitBytes = size_t{8} << 20;
    constexpr size_t kPage = 4096;
    if (static_cast<size_t>(stride) * height < kSplitBytes)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(pixels);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    splitWork(height, workSplitThreads(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            unsigned char* row = bytes + static_cast<size_t>(y) * stride;
            // A byte of each page the row meets (its first, and every page's start after it).
            const auto at = reinterpret_cast<uintptr_t>(row);
            row[0] = 0;
            for (uintptr_t page = (at / kPage + 1) * kPage; page < at + rowBytes; page += kPage)
                row[page - at] = 0;
        }
    });
}

}  // namespace

std::vector<PixelRect> DamageTracker::collect(const LayerWalk& walk, int width, int height, double scale) {
    if (width <= 0 || height <= 0)
        return {};
    if (width != width_ || height != height_ || scale != scale_) {
        width_ = width;
        height_ = height;
        scale_ = scale;
        whole_ = true;
    }
    // The walk last compared: nothing changed since.
    if (!whole_ && walk.serial() == walk_)
        return {};
    walk_ = walk.serial();
    animating_ = walk.isAnimating();
    ++pass_;
    std::vector<Rect> damage;  // device pixels
    auto damageBox = [&damage](const Rect& box) {
        if (!box.isEmpty())
            damage.push_back(box);
    };
    const AffineTransform toPixels = AffineTransform::makeScale(scale, scale);
    for (const DrawItem& item : walk.items()) {
        // Two pixels more for antialiased edges.
        const Rect box = item.box.isEmpty() ? Rect{} : toPixels.applyToRect(item.box).insetBy(-2, -2);
        Record& record = records_[item.layer.get()];
        if (record.pass == 0 || record.signature != item.signature || record.box != box) {
            if (record.pass != 0)
                damageBox(record.box);
            damageBox(box);
        }
        record.signature = item.signature;
        record.box = box;
        record.pass = pass_;
    }
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.pass != pass_) {
            damageBox(it->second.box);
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
    for (const Rect& box : damage) {
        Rect clipped = box.intersection(target);
        if (clipped.isEmpty() || !std::isfinite(clipped.x()) || !std::isfinite(clipped.width()))
            continue;
        // Columns on whole groups of kColumnGroup: pixman composites a row's pixels in groups of
        // four (16 bytes) from an aligned address and one at a time before and after, rounding
        // the two ways differently by a step; a damaged row that starts or ends where a whole
        // picture's row does not would show such a step at its edges.
        int x0 = static_cast<int>(std::floor(clipped.minX())) / kColumnGroup * kColumnGroup,
            y0 = static_cast<int>(std::floor(clipped.minY()));
        int x1 = std::min(width, (static_cast<int>(std::ceil(clipped.maxX())) + kColumnGroup - 1) /
                                     kColumnGroup * kColumnGroup),
            y1 = static_cast<int>(std::ceil(clipped.maxY()));
        if (x1 > x0 && y1 > y0)
            rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return merged(std::move(rects));
}

void DamageTracker::reset() {
    records_.clear();
    walk_ = 0;
    whole_ = true;
}

RetainedCompositor::RetainedCompositor() = default;
RetainedCompositor::~RetainedCompositor() = default;

std::vector<PixelRect> RetainedCompositor::update(Layer& root, Size size, double scale, double time,
                                                  Color background, const PixelTarget* into) {
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    int w = static_cast<int>(std::ceil(size.width * scale));
    int h = static_cast<int>(std::ceil(size.height * scale));
    if (w <= 0 || h <= 0)
        return {};
    uint32_t* const over = into && into->pixels && into->stride >= w * 4 ? into->pixels : nullptr;
    const int overStride = over ? into->stride : 0;
    // A bitmap whose context could not be made again after a failure is made anew; one on other
    // memory than the caller's now (or on the caller's, now none) too, drawn whole.
    if (!bitmap_ || w != width_ || h != height_ || scale != scale_ || bitmap_->failed() || over != over_ ||
        overStride != overStride_) {
        bitmap_.reset();
        if (over) {
            touchInParallel(over, w, h, overStride);
            bitmap_ = GraphicsContext::createBitmapOver(over, w, h, overStride, scale);
        } else {
            bitmap_ = GraphicsContext::createBitmap(w, h, scale);
            if (const uint32_t* own = bitmap_->bitmapPixels())
                touchInParallel(const_cast<uint32_t*>(own), w, h, bitmap_->bitmapStride());
        }
        over_ = over;
        overStride_ = overStride;
        width_ = w;
        height_ = h;
        scale_ = scale;
        tracker_.reset();
    }
    if (background != background_) {
        background_ = background;
        tracker_.reset();
    }
    walk_ = LayerWalk::of(root, time);
    const LayerWalk& walk = *walk_;
    std::vector<PixelRect> damage = tracker_.collect(walk, w, h, scale);
    if (damage.empty())
        return damage;
    const int failures = bitmap_->failureCount();
    drawDamaged(*bitmap_, walk, damage, background);
    if (bitmap_->failureCount() != failures || bitmap_->failed()) {
        // A drawing of this frame failed. The context went on without it, but a transparency
        // layer open at the time lost what it held: the damage is drawn once more (the whole
        // frame on a new bitmap when the old one's context could not be made again), and a
        // drawing that fails again is all that is left out.
        const std::string layer = layerDrawnAt(walk, bitmap_->lastFailureBox(), scale);
        logLine("layers", "a drawing of the frame failed%s%s (%s); drawn again",
                layer.empty() ? "" : ", drawing ", layer.c_str(), bitmap_->lastFailure().c_str());
        if (bitmap_->failed()) {
            // A bitmap of its own from now on: the caller's memory is drawn whole by the next update
            // that gives it.
            bitmap_ = GraphicsContext::createBitmap(w, h, scale);
            over_ = nullptr;
            overStride_ = 0;
            damage.assign(1, PixelRect{0, 0, w, h});
        }
        drawDamaged(*bitmap_, walk, damage, background);
    }
    return damage;
}

void drawDamaged(GraphicsContext& bitmap, const LayerWalk& walk, const std::vector<PixelRect>& damage,
                 Color background) {
    const double scale = bitmap.contentsScale();
    // In points, on whole pixels: one clip made of every damaged rectangle, the background filled
    // in it, then the items that meet it drawn once.
    std::vector<Rect> region;
    Path clip;
    for (const PixelRect& r : damage) {
        region.push_back({r.x / scale, r.y / scale, r.width / scale, r.height / scale});
        clip.addRect(region.back());
    }
    const Rect whole{0, 0, bitmap.pixelWidth() / scale, bitmap.pixelHeight() / scale};
    bitmap.save();
    bitmap.clipToPath(clip);
    // The background put in place of what was there in one pass over the pixels, not a clear and
    // a fill (two over a new size's whole picture, 33 MB at 3840 x 2160): on a clip of whole
    // pixels a copy of the colour leaves what the colour over a clear does.
    bitmap.setBlendMode(BlendMode::Copy);
    bitmap.setFillColor(background);
    bitmap.fillRect(whole);
    bitmap.setBlendMode(BlendMode::Normal);
    walk.draw(bitmap, &region, 2 / scale);
    bitmap.restore();
}

bool RetainedCompositor::keepInOwnMemory() {
    if (!over_ || !bitmap_ || bitmap_->failed())
        return false;
    auto copy = Image::fromARGB32(width_, height_, over_, overStride_, scale_);
    if (!copy)
        return false;
    auto own = GraphicsContext::createBitmap(std::move(*copy));
    if (own->failed() || own->pixelWidth() != width_)
        return false;
    bitmap_ = std::move(own);
    over_ = nullptr;
    overStride_ = 0;
    return true;
}

const uint32_t* RetainedCompositor::pixels() const {
    return bitmap_ ? bitmap_->bitmapPixels() : nullptr;
}

int RetainedCompositor::stride() const {
    return bitmap_ ? bitmap_->bitmapStride() : 0;
}

}  // namespace platform
