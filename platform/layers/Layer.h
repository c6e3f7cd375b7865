#pragma once
// Layer: a node of the layer tree (geometry, appearance, contents, animations), drawn by the
// Compositor. Builds on platform/graphics (images, drawing) and the main RunLoop (the clock).
// Ownership: layers live in std::shared_ptr (make them with std::make_shared or Layer::make);
// a layer owns its sublayers and its mask, the superlayer link does not own. Main thread only.
// Units: points, y down; angles in radians; times in seconds on RunLoop::main()'s clock.
//
//   auto table = platform::Layer::make();
//   table->setFrame({0, 0, 1024, 768});
//   auto card = platform::Layer::make();
//   card->setBounds({0, 0, 100, 150});
//   card->setPosition({200, 300});            // anchor point (0.5, 0.5): the centre sits there
//   card->setContents(*platform::Image::load("7.png"));
//   table->addSublayer(card);                 // or insertSublayer(card, 0)
//   card->setPosition({400, 300});            // animated (0.25 s) once the tree was committed
//   { platform::TransactionScope quiet(true); card->setZPosition(20); }   // not animated
//   auto fly = platform::BasicAnimation::make("position");
//   fly->setFromValue(platform::Point{400, 300}); fly->setToValue(platform::Point{10, 10});
//   fly->setDuration(0.2); fly->setDelegate(myDelegate);
//   card->addAnimation(*fly, "fly");          // a copy runs; animationForKey("fly") answers it
//   auto hit = table->hitTest({405, 310});    // point in table's superlayer coordinates
//   Point p = card->convertPointFromLayer({1, 2}, table.get());
//   platform::Image snapshot = platform::Compositor::renderImage(*table, {1024, 768}, 1, now);

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/layers/Animation.h"
#include "platform/layers/LayerState.h"
#include "platform/layers/Transform3D.h"

namespace platform {

class GraphicsContext;
class Signature;

namespace detail {
struct AnimationRecord;
}

// Bits of edgeAntialiasingMask.
enum EdgeAntialiasing : unsigned {
    kEdgeLeft = 1,
    kEdgeRight = 2,
    kEdgeBottom = 4,
    kEdgeTop = 8,
    kEdgeAll = 15,
};

class Layer : public std::enable_shared_from_this<Layer> {
  public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    // ---- Tree ------------------------------------------------------------------------------
    Layer* superlayer() const { return superlayer_; }
    // In drawing order, bottom first (zPosition sorts siblings on top of that).
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // Adds on top; a layer that has a superlayer is moved. Adding null, the layer itself or one
    // of its ancestors is refused (false, with a log line): it would make a cycle.
    bool addSublayer(std::shared_ptr<Layer> layer);
    // The index is clamped into 0..count.
    bool insertSublayer(std::shared_ptr<Layer> layer, int index);
    bool insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    bool insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    // -1 when the layer is not a direct sublayer.
    int indexOfSublayer(const Layer* layer) const;
    bool isDescendantOf(const Layer* ancestor) const;
    // The topmost ancestor (this layer when it has no superlayer).
    Layer* rootLayer();
    std::shared_ptr<Layer> sharedSelf() { return weak_from_this().lock(); }

    // ---- Geometry --------------------------------------------------------------------------
    const Rect& bounds() const { return model_.bounds; }
    void setBounds(const Rect& bounds);
    const Point& position() const { return model_.position; }
    void setPosition(const Point& position);
    // Unit coordinates in the bounds of the point that sits at position and about which the
    // transform turns.
    const Point& anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(const Point& anchor);
    double zPosition() const { return model_.zPosition; }
    void setZPosition(double z);
    const Transform3D& transform() const { return model_.transform; }
    void setTransform(const Transform3D& t);
    // Applied to the sublayers, about this layer's anchor point.
    const Transform3D& sublayerTransform() const { return model_.sublayerTransform; }
    void setSublayerTransform(const Transform3D& t);
    // The bounds as the superlayer sees them (the box around the transformed corners). Setting
    // it sets position and bounds size as for an identity transform.
    Rect frame() const;
    void setFrame(const Rect& frame);

    // Key-path access to the animatable properties (see LayerState.h): the model value, and a
    // model change that animates like a property setter. False for an unknown key path.
    AnimationValue valueForKeyPath(std::string_view keyPath) const;
    bool setValueForKeyPath(std::string_view keyPath, const AnimationValue& value);

    // ---- Appearance ------------------------------------------------------------------------
    double opacity() const { return model_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // A layer that is not double-sided is not drawn (with its sublayers) when it shows its back.
    bool isDoubleSided() const { return doubleSided_; }
    void setDoubleSided(bool on) {
        doubleSided_ = on;
        noteChange();
    }
    const std::optional<Color>& backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    const std::optional<Color>& borderColor() const { return model_.borderColor; }
    void setBorderColor(std::optional<Color> color);
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool on) {
        masksToBounds_ = on;
        noteChange();
    }
    // Its alpha (for a ShapeLayer: its path) limits where this layer and its sublayers show.
    // The mask is owned by this layer and is not part of the tree.
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);

    // The picture drawn in the bounds, placed by contentsGravity; a null image shows nothing.
    const Image& contents() const { return contents_; }
    void setContents(Image image);
    // Names the picture the contents are: a new number whenever they become another picture,
    // never given to another picture (an address can be).
    uint64_t contentsGeneration() const { return contentsGeneration_; }
    // Pixels per point of the bitmap display() draws, and of the contents where a gravity shows
    // them at their own size.
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double scale);
    // The unit rectangle of the contents that is shown (whole picture by default).
    const Rect& contentsRect() const { return contentsRect_; }
    void setContentsRect(const Rect& r) {
        contentsRect_ = r;
        noteChange();
    }
    // How the contents are placed in the bounds, by name: "resize" (the default) stretches them to
    // the bounds; "resizeAspect" shows them whole, shape kept, centred; "resizeAspectFill" fills
    // the bounds, shape kept, centred and cut evenly at the two ends that overflow. The others show
    // them at their own size (pixels / contentsScale): "center", and at an edge or corner "top",
    // "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight", named as the
    // viewer sees them (y down: "top" is the edge with the smallest y). Nothing shows outside the
    // bounds. An unknown name stretches.
    const std::string& contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(std::string g) {
        contentsGravity_ = std::move(g);
        noteChange();
    }
    const std::string& minificationFilter() const { return minificationFilter_; }
    void setMinificationFilter(std::string f) {
        minificationFilter_ = std::move(f);
        noteChange();
    }
    const std::string& magnificationFilter() const { return magnificationFilter_; }
    void setMagnificationFilter(std::string f) {
        magnificationFilter_ = std::move(f);
        noteChange();
    }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }
    unsigned edgeAntialiasingMask() const { return edgeAntialiasingMask_; }
    void setEdgeAntialiasingMask(unsigned mask) {
        edgeAntialiasingMask_ = mask;
        noteChange();
    }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool on) { needsDisplayOnBoundsChange_ = on; }

    // Values attached by key (the game a table belongs to); the layer keeps them alive.
    void setAttachment(const std::string& key, std::shared_ptr<void> value);
    std::shared_ptr<void> attachment(const std::string& key) const;

    // Copies every model property above (not the tree, animations or attachments) from other;
    // what a copy of a layer starts with.
    void copyPropertiesFrom(const Layer& other);

    // ---- Points and hit testing -------------------------------------------------------------
    // Between this layer's bounds space and its superlayer's (through position, anchor point,
    // bounds origin, transform and the superlayer's sublayerTransform), as the compositor places
    // the model values (compositorLocalTransform: perspective terms are ignored). A transform that
    // shows the layer edge-on cannot be undone: the answer then has NaN coordinates.
    Point convertToSuperlayer(Point p) const;
    Point convertFromSuperlayer(Point p) const;
    // Between any two layers of a tree; null stands for the space the root layer sits in.
    Point convertPointFromLayer(Point p, const Layer* from) const;
    Point convertPointToLayer(Point p, const Layer* to) const;
    Rect convertRectFromLayer(const Rect& r, const Layer* from) const;
    Rect convertRectToLayer(const Rect& r, const Layer* to) const;
    // p in this layer's bounds space; the default: the bounds hold it. Hit tests ask it of the
    // points of its bounds only: answering false there refuses the point for every sublayer too.
    virtual bool containsPoint(Point p) const;
    // The front-most of this layer and its sublayers drawn under p (in the superlayer's space)
    // at the run loop's time: what the compositor shows there, by the walk that draws it
    // (LayerWalk::hitTest), so hidden, transparent, back-facing, masked and clipped-away layers
    // are passed over and a layer in flight is hit where it shows. A layer counts where its
    // bounds lie, painted there or not. Null when nothing is hit.
    std::shared_ptr<Layer> hitTest(Point p);

    // ---- Drawing -----------------------------------------------------------------------------
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // display() when marked. The compositor and each outermost commit call it.
    void displayIfNeeded();
    // Draws drawInContext() into a bitmap of the bounds size times contentsScale and makes it
    // the contents.
    virtual void display();
    // Space: the bounds (origin at bounds.origin), points; the default draws nothing.
    virtual void drawInContext(GraphicsContext& context);
    // What the compositor draws between background and sublayers, in the bounds space: the
    // contents by default. Subclasses with their own picture (shape layers) override it.
    virtual void renderContents(GraphicsContext& context, const LayerState& state) const;
    // Everything the layer's own drawing depends on besides where it is: the state, the contents
    // (by generation), their part and filters, the clipping flags. A subclass that draws more adds
    // what that depends on.
    virtual void pictureSignature(Signature& signature, const LayerState& state) const;
    // Where the layer's own drawing may cover, in its bounds space: its bounds. A subclass that
    // draws outside them answers more.
    virtual Rect drawnArea(const LayerState& state) const;
    // The copy of the contents at a pixel size that drawing them in `state` through `ctm` (the
    // bounds space to a context's user space, at `scale` pixels a point) would scale now with
    // Image::scaledTo; none where that drawing scales none (the contents drawn as they are, in
    // stripes, or from the copy it keeps). A compositor makes the copies a frame is due beforehand,
    // several at a time (a new size's first frame scales every card), and holds them while it
    // draws: each drawing then takes its copy from the picture.
    struct DueCopy {
        Image picture;
        int width = 0, height = 0;
    };
    std::optional<DueCopy> scaledCopyDue(const LayerState& state, const AffineTransform& ctm,
                                         double scale) const;

    // ---- Animations ---------------------------------------------------------------------------
    // Runs a copy from now; an animation already under that key is removed (its stop reported
    // as not finished). An empty key gets a unique one.
    void addAnimation(const Animation& animation, const std::string& key);
    std::shared_ptr<const Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // The stop of a removed animation is reported (not finished) on a later turn.
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();

    // The model values, and the values shown at a time (model with running animations applied).
    const LayerState& modelState() const { return model_; }
    LayerState presentationState() const;
    LayerState presentationState(double time) const;

    // Whether a model change of this key (an action key such as "position", "transform")
    // animates implicitly when actions are enabled. By default: when the layer is in a tree and
    // has been since a commit (a layer put in a tree for the first time takes the values set in
    // the same transaction without animation: it has not been shown yet).
    virtual bool shouldAnimateImplicitly(std::string_view key) const;

    // "Layer[(x,y)]"-style text for logs.
    virtual std::string description() const;

    // ---- Change count ----------------------------------------------------------------------------
    // Grows with every change of any layer that can change a picture (model values, tree, contents,
    // display, animations added or ended); a screen that kept its picture and saw no animation
    // running needs no look at its tree while it stays the same.
    static uint64_t changeCount() { return changeCount_; }
    bool hasAnimations() const { return !animations_.empty(); }

    // ---- Kept copies -----------------------------------------------------------------------------
    // The memory of the copies layers keep of pictures shown enlarged (drawn again at the same size,
    // a picture is copied from its copy rather than resampled), and its bound: past it the least
    // recently drawn copies are let go. 64 MB unless set (tests, benchmarks); 0 keeps none.
    static size_t keptCopiesBytes();
    static void setKeptCopiesBound(size_t bytes);

  protected:
    // Class name for description().
    virtual const char* className() const { return "Layer"; }
    static void noteChange() { ++changeCount_; }

  private:
    friend struct detail::AnimationRecord;
    void insertAt(std::shared_ptr<Layer> layer, int index);
    bool acceptsSublayer(const Layer* layer) const;
    // Every model change of an animatable property goes through here: it notes the change
    // with the transaction and adds the implicit animation when actions allow it.
    void changeModel(std::string_view actionKey, const LayerState& next);
    Point toWorld(Point p) const;
    Point fromWorld(Point p) const;
    void animationFinished(detail::AnimationRecord* record);
    // The whole contents drawn into `shown` (their place by the gravity, bounds space); `device`
    // maps that space to the context's pixels.
    void drawWholeContents(GraphicsContext& context, const Rect& shown, const AffineTransform& device) const;
    // How drawWholeContents draws them there: as they are, or (`scaled`) through a copy at a whole
    // pixel size, the copy kept from before or made now, an enlarged one in stripes the first time.
    struct WholeDraw {
        bool scaled = false;
        int width = 0, height = 0;
        bool enlarged = false;  // the copy is larger than the picture both ways
        bool copied = false;    // the copy kept from an earlier drawing
        bool inParts = false;   // stripes first, where the picture lies on the pixel grid
    };
    WholeDraw wholeDrawOf(const Rect& shown, const AffineTransform& device) const;
    // scaledContents_ becomes `copy`, counted among the kept enlarged copies (or not), the least
    // recently drawn of them let go while they hold more than their bound.
    void keepScaledCopy(Image copy, bool enlarged) const;
    // Takes the copy out of the count of kept copies (the pixels stay).
    void uncountKeptCopy() const;
    void stopRecord(const std::shared_ptr<detail::AnimationRecord>& record);

    LayerState model_;
    Layer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::shared_ptr<Layer> mask_;
    bool hidden_ = false;
    bool doubleSided_ = true;
    bool masksToBounds_ = false;
    bool opaque_ = false;
    bool needsDisplay_ = false;
    bool needsDisplayOnBoundsChange_ = false;
    unsigned edgeAntialiasingMask_ = kEdgeAll;
    Image contents_;
    double contentsScale_ = 1;
    Rect contentsRect_{0, 0, 1, 1};
    std::string contentsGravity_ = "resize";
    std::string minificationFilter_ = "linear";
    std::string magnificationFilter_ = "linear";
    std::string name_;
    std::map<std::string, std::shared_ptr<void>, std::less<>> attachments_;
    std::vector<std::shared_ptr<detail::AnimationRecord>> animations_;
    uint64_t nextAnimationKey_ = 0;
    // The commit generation when the layer first got a superlayer (none yet: the maximum).
    uint64_t attachGeneration_ = UINT64_MAX;
    uint64_t contentsGeneration_ = 0;
    static inline uint64_t lastContentsGeneration_ = 0;
    // The contents scaled to the pixel size they last showed at (made by the image's good filter)
    // and the generation they were made from: a still picture is copied 1:1 instead of filtered on
    // every frame.
    mutable Image scaledContents_;
    mutable uint64_t scaledGeneration_ = 0;
    // An enlarged picture is drawn in stripes for what the clip shows the first time at a size, and
    // from a kept copy when drawn there again (a card a drag passes over or carries): the size and
    // generation of that first time, and the copy's place among the kept copies (Layer.cpp), whose
    // memory is bounded. keptCopyBytes_ 0: none kept.
    mutable uint64_t stripedGeneration_ = 0;
    mutable int stripedWidth_ = 0, stripedHeight_ = 0;
    mutable size_t keptCopyBytes_ = 0;
    mutable std::list<const Layer*>::iterator keptCopyAt_;
    // Lets delayed work find out whether this layer still exists.
    std::shared_ptr<Layer*> alive_;
    static inline uint64_t changeCount_ = 0;
};

}  // namespace platform
