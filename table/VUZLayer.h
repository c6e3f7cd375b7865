// Base of every table layer, the one-string text layer, the shared colours, the image
// helpers and the transaction helpers that all table code uses around layer moves.
// Built on the platform layer tree and drawing stand-ins. Main thread only. Layers are
// owned by shared_ptr; a layer owns its sublayers. A missing image resource draws nothing
// and is logged once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/layers/Layer.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

class Game;

class VUZLayer : public platform::Layer {
  public:
    VUZLayer();
    static std::shared_ptr<VUZLayer> make() { return std::make_shared<VUZLayer>(); }

    // A copy of the same class: the layer properties, then the class's own fields, then a copy
    // of every sublayer in order. (Holders are not copied: they register on creation.)
    std::shared_ptr<VUZLayer> copy() const;

    // "%@[(%g,%g)]": class name and position.
    virtual std::string description() const;
    virtual const char* className() const { return "VUZLayer"; }

    // One explicit linear animation of the key path, removed when it completes; the model
    // value is set to `to` at once. The completion runs with true when the animation has
    // finished and false when it was removed early (so a flight's bookkeeping always ends).
    void animateAndBlock(const std::string& keyPath, const platform::AnimationValue& from,
                         const platform::AnimationValue& to, double duration,
                         std::function<void(bool)> completion);
    // The animation last started with animateAndBlock, until it stops.
    bool hasCurrentAnimation() const { return curAnimation_ != nullptr; }

    // Whether `other` stands for this layer on the same table laid out afresh: a layer of the same
    // class (cards and menu bits answer more narrowly).
    virtual bool isLayoutTwinOf(const platform::Layer& other) const;

    // The layer key "Game": the game this table belongs to.
    void setGame(std::weak_ptr<Game> game) { game_ = std::move(game); }
    // The game of the first layer up the tree that holds one; asserts "Couldn't look up Game
    // from %@" and answers null when none does.
    std::shared_ptr<Game> game() const;
    std::shared_ptr<Game> gameIfAny() const;

  protected:
    // An empty instance of the receiver's class, and the copy of the class's own fields.
    virtual std::shared_ptr<VUZLayer> newInstance() const { return std::make_shared<VUZLayer>(); }
    virtual void copyFieldsFrom(const VUZLayer&) {}
    // After the sublayers are copied (a card finds its faces among them).
    virtual void didCopySublayers(const VUZLayer&) {}

  private:
    std::weak_ptr<Game> game_;
    std::shared_ptr<const platform::Animation> curAnimation_;
    // The completion of curAnimation_, shared with its stop handler: whichever runs it first
    // empties it, so it runs once.
    std::shared_ptr<std::function<void(bool)>> curCompletion_;
};

// The layer that the most recent animateAndBlock started on (kept alive until its animation
// stops or another layer starts one).
std::shared_ptr<VUZLayer> HeldAnimatingLayer();

class VUZTextLayer : public VUZLayer {
  public:
    // Autoresizing bits of the alignment mask.
    enum : int { kMinXMargin = 1, kWidthSizable = 2, kMaxXMargin = 4, kMinYMargin = 8, kHeightSizable = 16 };

    VUZTextLayer() : font_(platform::Font::system(12)) {}
    const char* className() const override { return "VUZTextLayer"; }

    // Makes, places and adds a text layer on top of the superlayer's sublayers.
    static std::shared_ptr<VUZTextLayer> textLayerInSuperlayer(
        const std::shared_ptr<platform::Layer>& superlayer, const std::string& text,
        const platform::Font& font, int alignment);
    static std::shared_ptr<VUZTextLayer> textLayerInSuperlayer(
        const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, double fontSize,
        int alignment);

    const std::string& string() const { return string_; }
    void setString(std::string s) {
        string_ = std::move(s);
        setNeedsDisplay();
    }
    const platform::Font& font() const { return font_; }
    void setFont(platform::Font font) { font_ = std::move(font); }
    platform::Color foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(platform::Color color) { foregroundColor_ = color; }
    // "left", "center" or "right".
    const std::string& alignmentMode() const { return alignmentMode_; }
    void setAlignmentMode(std::string mode) { alignmentMode_ = std::move(mode); }

    // The alignment mode for an autoresizing mask.
    static std::string alignmentModeFor(int mask);

    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<VUZTextLayer>(); }
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    std::string string_;
    platform::Font font_;
    platform::Color foregroundColor_ = platform::Color::black();
    std::string alignmentMode_ = "left";
};

// ---- Shared colours ---------------------------------------------------------------------------
platform::Color SharedBlackColor();
platform::Color SharedWhiteColor();
platform::Color SharedPanelColor();
platform::Color SharedHalfBlackColor();
platform::Color SharedQuarterBlackColor();
platform::Color SharedSlotColor();
platform::Color SharedSlotBorderColor();
platform::Color SharedSelectionColor();
platform::Color SharedRedColor();
platform::Color SharedBlueColor();
platform::Color SharedGreenColor();
platform::Color SharedYellowColor();
platform::Color MakeGrayColor(double white, double alpha);
platform::Color MakeRGBAColor(double red, double green, double blue, double alpha);

// ---- Images -----------------------------------------------------------------------------------
// The bundle image named by the last path component of name; null (logged once per name)
// when the bundle has no such image, and null (logged, with the file) when the file is there
// but cannot be read, until it changes. Its bytes are read at the first lookup and decoded when
// first drawn, so a bundle replaced later does not mix into pictures already looked up.
platform::Image GetCGImageNamed(const std::string& name);
// Forgets loaded images and the names already logged as missing (tests, bundle changes).
void ClearImageCache();
// The size a ScaleImageBy redraw gets (factor >= 4 is a length for the longer side).
platform::Size ScaledImageSize(int width, int height, double factor);
platform::Image ScaleImageBy(const platform::Image& image, double factor);

// ---- Transactions and helpers ------------------------------------------------------------------
void SuspendImplicitAnimations();
void ResumeImplicitAnimations();
// Moves the layer under the new superlayer at index (on top when negative) without
// animation and without moving it on screen.
void ReparentLayerInPlace(const std::shared_ptr<platform::Layer>& layer,
                          const std::shared_ptr<platform::Layer>& newSuperlayer, int index);
void DetachLayerInstantly(const std::shared_ptr<platform::Layer>& layer);
// Runs the main run loop for the given seconds.
void PumpRunLoopFor(double seconds);
bool IsBoardPortrait();

// ---- Laying a table out again -------------------------------------------------------------------
// The size and place of `from` onto `to` (bounds, anchor point, position, corner radius and those
// of the mask), then the same for each sublayer of `to` that has a twin among `from`'s. Transform,
// contents, visibility and every other state stay `to`'s own. Callers keep animations off.
void CopyLayerGeometry(platform::Layer& to, const platform::Layer& from);
// Calls pair(layer, twin) for each of `layers` that has a twin in `twins`: the first, in order,
// after the last twin paired (VUZLayer::isLayoutTwinOf; for plain layers the same class).
void PairLayoutTwins(const std::vector<std::shared_ptr<platform::Layer>>& layers,
                     const std::vector<std::shared_ptr<platform::Layer>>& twins,
                     const std::function<void(platform::Layer& layer, const platform::Layer& twin)>& pair);

// Rounds halves away from zero, as the layout formulas ask.
double RoundHalfAway(double x);

// Cover fitting: the image redrawn to cover the target and centre-cropped to it. The screen
// target is 1024 x 768 points at the screen scale (custom wallpapers); the card face target is
// 200 x 290 pixels (custom card backs). Null for a null image.
platform::Image FitImageToScreen(const platform::Image& image);
platform::Image FitImageToCardFace(const platform::Image& image);
// The pixel sizes those two fits make.
platform::PixelRect ScreenFitSize();
platform::PixelRect CardFaceFitSize();
// The crop rectangle of a cover fit of a w x h image onto W x H (the pixels kept).
platform::PixelRect CoverFitRect(int width, int height, int targetWidth, int targetHeight);
// width x height pixels: the image clipped to corners of the radius (at most half the shorter
// side), over one of the four "ip_rays%d.png" backgrounds when rays is set.
platform::Image MakeRoundedImage(const platform::Image& image, bool rays, double radius, double width,
                                 double height);
