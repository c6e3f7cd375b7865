#pragma once
// LayerWalk: a layer tree as it shows at a time, walked once into a flat list of draw items in
// drawing order. It holds the one copy of the rules of what shows and where (hidden layers,
// opacity, back faces, masks, clipping to bounds, zPosition then sublayer order): the compositor
// draws the list, the damage tracker compares it with the previous one, hit tests find in it the
// layer drawn under a point, and the engine's overlay asks it where its frame shows and what is
// drawn above it. Main thread only. Units: points of the root's superlayer space (the space the
// compositor draws the root into).
//
//   auto walk = platform::LayerWalk::of(*root, RunLoop::main().now());   // cached while unchanged
//   walk->draw(context);                        // what Compositor::render does
//   bool over = walk->drawsAbove(*frameLayer, area);
//   auto hit = walk->hitTest(*root, {405, 310});  // what Layer::hitTest answers

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/layers/LayerState.h"

namespace platform {

class GraphicsContext;
class Layer;

// FNV-1a over the values a drawing depends on; equal signatures stand for equal pictures.
class Signature {
  public:
    void word(uint64_t w) {
        value_ ^= w;
        value_ *= 1099511628211ull;
    }
    void number(double d);
    void rect(const Rect& r);
    void color(const std::optional<Color>& c);
    void affine(const AffineTransform& t);
    void transform(const Transform3D& t);
    void text(const std::string& s);
    void state(const LayerState& s);
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 1469598103934665603ull;
};

// One layer's part of the picture. Its own drawing (background, contents, border) shows inside
// `box`; its sublayers' items follow it up to `end`.
struct DrawItem {
    std::shared_ptr<Layer> layer;  // retained: drawing calls out to the layer
    LayerState state;              // presentation values at the walk's time
    AffineTransform local;         // its bounds space to its superlayer's bounds space
    AffineTransform toScreen;      // its bounds space to the walk's space
    int parent = -1;               // the superlayer's item
    int end = 0;                   // one past the last item of its sublayers
    int group = -1;                // the innermost item drawn as an opacity group (itself or above)
    Rect clipBox;                  // what the clips above it and its mask let show, screen box
    bool clipsToBounds = false;    // its contents and sublayers are clipped to its bounds
    // The mask as it shows (placed in the layer's bounds space); hides everything when not shown.
    std::shared_ptr<Layer> mask;
    std::optional<LayerState> maskState;
    AffineTransform maskLocal;
    bool maskHidesAll = false;
    uint64_t signature = 0;  // its own picture, place, order, groups and clips
    Rect box;                // where its own drawing may show (empty: nowhere)
    Rect subtreeBox;         // box and every sublayer's box
    bool opacityGroup() const { return state.opacity < 1; }
};

class LayerWalk {
  public:
    LayerWalk() = default;
    LayerWalk(const LayerWalk&) = default;
    LayerWalk& operator=(const LayerWalk&) = default;
    // Hands its list's storage to the next walk (see make()).
    ~LayerWalk();

    // The walk of root at `time`. Marked layers are displayed on the way. The last walk made is
    // answered again, while someone still holds it, for the same root when no layer changed since
    // (Layer::changeCount) and, if a layer in it was animating, at the same time.
    static std::shared_ptr<const LayerWalk> of(Layer& root, double time);
    // A fresh walk, never answered by of().
    static std::shared_ptr<const LayerWalk> make(Layer& root, double time);
    // Forgets the last walk (tests).
    static void forget();
    // Walks made in this process.
    static uint64_t count() { return count_; }

    const std::vector<DrawItem>& items() const { return items_; }
    double time() const { return time_; }
    // Whether a layer seen had animations: the picture may change with time alone.
    bool isAnimating() const { return animating_; }
    // Unique for each walk made.
    uint64_t serial() const { return serial_; }

    // Draws the items into the context's current user space (the walk's space). With a region,
    // only the items whose box, grown by `margin`, meets one of its rectangles are drawn; the
    // others change no pixel inside it.
    void draw(GraphicsContext& context, const std::vector<Rect>* region = nullptr, double margin = 0) const;
    // The copies of pictures that draw() with the same context, region and margin would scale
    // (Layer::scaledCopyDue), each picture at a size once, in drawing order, with the item each is
    // first drawn at. Where there are several (a new size's first frame scales every card), draw()
    // has them made on the workers while it draws, and waits only for the one it is at.
    struct DueCopy {
        Image picture;
        int width = 0, height = 0;
        int item = 0;
    };
    std::vector<DueCopy> scaledCopiesDue(const GraphicsContext& context,
                                         const std::vector<Rect>* region = nullptr, double margin = 0) const;

    // Whether an item drawn after `layer` and its sublayers (an ancestor's border included) may
    // draw inside `area`. False when the layer does not show.
    bool drawsAbove(const Layer& layer, const Rect& area) const;

    // The layer's item; null when it does not show.
    const DrawItem* itemOf(const Layer& layer) const;

    // Hit testing: the front-most of `layer` and its sublayers drawn at `point` (in the layer's
    // superlayer space; the walk's space for the root), by the order, clips and masks that draw
    // them. A layer is drawn where its bounds lie, painted there or not, and answers for that
    // place through Layer::containsPoint: refusing a point, it refuses it for its sublayers too.
    // Null when nothing there takes it.
    std::shared_ptr<Layer> hitTest(const Layer& layer, Point point) const;

  private:
    struct Builder;
    int indexOf(const Layer& layer) const;
    int frontmostAt(int index, Point screen) const;
    std::vector<DrawItem> items_;
    double time_ = 0;
    bool animating_ = false;
    uint64_t serial_ = 0;
    static inline uint64_t count_ = 0;
};

// How the compositor places a layer: its bounds space to its superlayer's bounds space (the
// screen-plane part of the 3D transform; perspective terms are ignored).
AffineTransform compositorLocalTransform(const LayerState& state, const LayerState* parent);

}  // namespace platform
