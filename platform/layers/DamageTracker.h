#pragma once
// Damage tracking for a layer tree shown on a screen that keeps its picture between frames (the
// desktop window): DamageTracker compares this frame's draw items (a LayerWalk) with the last
// frame's and answers the device-pixel rectangles that may differ; RetainedCompositor keeps one
// bitmap of the tree and draws the same items once, under one clip made of those rectangles.
// Nothing has to notify them: each item's signature sums up everything its pixels depend on.
// Main thread only.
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
class LayerWalk;

class DamageTracker {
  public:
    // Compares the walk's items with those of the previous walk for a width x height pixel target
    // at `scale` pixels per point and answers the rectangles whose picture may have changed,
    // clipped to the target, on whole groups of four columns, few and not overlapping much: an
    // item's old and new box where its signature or box changed, the old box of an item gone. The
    // first walk (and the first after reset, or on a new target) answers the whole target; the same
    // walk again answers nothing.
    std::vector<PixelRect> collect(const LayerWalk& walk, int width, int height, double scale);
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
    std::unordered_map<const Layer*, Record> records_;
    uint64_t pass_ = 0;
    bool whole_ = true;
    uint64_t walk_ = 0;  // serial of the walk last compared
    bool animating_ = false;
    int width_ = 0, height_ = 0;
    double scale_ = 0;
};

// Brings a bitmap that showed the walk's tree as last compared by a DamageTracker up to date
// with the walk, given the damage the tracker answered (pixel rectangles of the bitmap): the
// background is filled in them and the items that meet them drawn over it, under one clip.
void drawDamaged(GraphicsContext& bitmap, const LayerWalk& walk, const std::vector<PixelRect>& damage,
                 Color background);

// Memory of the caller's a RetainedCompositor may keep its picture in (the window's image, where
// nothing is drawn over the table): premultiplied ARGB32 words, rows `stride` bytes apart.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    int stride = 0;
};

class RetainedCompositor {
  public:
    RetainedCompositor();
    ~RetainedCompositor();
    // Brings the bitmap up to date with root at `time` for a view of `size` points at `scale`
    // (a new size or background redraws everything) and answers the pixel rectangles it redrew:
    // empty when nothing changed. The tree is walked once (LayerWalk::of: a walk made this frame
    // for the same tree is used again); the damaged rectangles are filled with the background,
    // then the items that meet them are drawn once, under one clip. A drawing that fails costs
    // itself only, logged with the layer it was drawing: the damage is drawn again (the whole
    // frame on a new bitmap when the old one cannot draw any more), never a blank frame after.
    // With `into`, the picture is kept in the caller's memory rather than a bitmap of its own (no
    // copy of it to make): drawn where it changed while the same memory (address and stride) is
    // given again, and whole, never reading what it held, when other memory or none is given (the
    // caller may have written it, moved it or let it go meanwhile). The caller keeps the memory
    // until the next update and lets nothing else write it meanwhile.
    std::vector<PixelRect> update(Layer& root, Size size, double scale, double time, Color background,
                                  const PixelTarget* into = nullptr);
    // The bitmap: premultiplied ARGB32 words, rows top-down, `stride` bytes apart; null before
    // the first update.
    const uint32_t* pixels() const;
    int stride() const;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // Whether the picture is kept in the caller's memory (update's `into`).
    bool keptInCallersMemory() const { return over_ != nullptr; }
    // The picture kept in the caller's memory, which must still hold it, copied into a bitmap of
    // the compositor's own: the next update without `into` draws only what changed, where it would
    // draw the picture whole. False where it is not kept there or the copy cannot be made (the next
    // update draws whole then, as before).
    bool keepInOwnMemory();
    // The next update redraws everything.
    void invalidate() { tracker_.reset(); }
    // Whether the picture may change with time alone (an animation runs in the tree).
    bool isAnimating() const { return tracker_.isAnimating(); }

  private:
    DamageTracker tracker_;
    std::unique_ptr<GraphicsContext> bitmap_;
    int width_ = 0, height_ = 0;
    double scale_ = 0;
    std::optional<Color> background_;
    // The caller's memory the bitmap draws on (null: its own), and its stride.
    uint32_t* over_ = nullptr;
    int overStride_ = 0;
    // This frame's walk, kept to the next: a look at the same unchanged tree (the engine's overlay
    // before the next frame) uses it again.
    std::shared_ptr<const LayerWalk> walk_;
};

}  // namespace platform
