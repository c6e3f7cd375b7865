#pragma once
// Damage tracking for a layer tree shown on a screen that keeps its picture between frames (the
// desktop window): DamageTracker compares what each layer would draw with what it drew at the
// previous look and answers the device-pixel rectangles that may differ; RetainedCompositor keeps
// one bitmap of the tree and redraws only those rectangles. Nothing has to notify them: a layer's
// drawn state (presentation values at the time, contents, placement on screen, drawing order,
// group opacity, mask, shape) is summed up in a signature on each look. Main thread only.
//
//   platform::RetainedCompositor screen;
//   auto damage = screen.update(*root->layer(), {1024, 768}, 1, RunLoop::main().now(), Color{0, 0, 0, 1});
//   for (auto& r : damage) upload(screen.pixels(), screen.stride(), r);   // empty: nothing changed

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class GraphicsContext;
class Layer;

class DamageTracker {
  public:
    // Walks root at `time` (marked layers are displayed first, as the compositor does) for a
    // width x height pixel target at `scale` pixels per point and answers the rectangles whose
    // picture may have changed since the previous walk, clipped to the target, few and not
    // overlapping much. The first walk (and the first after reset) answers the whole target.
    std::vector<PixelRect> collect(Layer& root, int width, int height, double scale, double time);
    // Forgets what was seen: the next walk damages everything.
    void reset();
    // Whether a layer seen by the last walk had animations: the picture may change with time
    // alone, so the next frame is due at the frame rate.
    bool isAnimating() const { return animating_; }

  private:
    struct Record {
        uint64_t signature = 0;
        Rect box;  // device pixels
        uint64_t pass = 0;
    };
    struct Walk;
    std::unordered_map<const Layer*, Record> records_;
    uint64_t pass_ = 0;
    bool whole_ = true;
    const Layer* root_ = nullptr;
    bool animating_ = false;
    uint64_t changeCount_ = 0;
    int width_ = 0, height_ = 0;
    double scale_ = 0;
};

class RetainedCompositor {
  public:
    RetainedCompositor();
    ~RetainedCompositor();
    // Brings the bitmap up to date with root at `time` for a view of `size` points at `scale`
    // (a new size redraws everything) and answers the pixel rectangles it redrew: empty when
    // nothing changed. Each redrawn rectangle is filled with the background first.
    std::vector<PixelRect> update(Layer& root, Size size, double scale, double time, Color background);
    // The bitmap: premultiplied ARGB32 words, rows top-down, `stride` bytes apart; null before
    // the first update.
    const uint32_t* pixels() const;
    int stride() const;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The next update redraws everything.
    void invalidate() { tracker_.reset(); }
    // Whether the picture may change with time alone (an animation runs in the tree).
    bool isAnimating() const { return tracker_.isAnimating(); }

  private:
    DamageTracker tracker_;
    std::unique_ptr<GraphicsContext> bitmap_;
    int width_ = 0, height_ = 0;
    double scale_ = 0;
};

}  // namespace platform
