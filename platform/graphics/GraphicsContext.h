// 2D drawing into bitmaps (Cairo and Pango underneath, hidden here): state, transforms,
// clips, colours, paths, gradients, alpha, blend modes, shadows, transparency layers,
// images and text. Units are points, origin top left, y down; a context is made at a pixel
// size with a contents scale (pixels per point). Shadows are in points of the bitmap, not
// of the current transform. Not thread-safe: one context per thread at a time.
//
// Usage:
//   auto ctx = platform::GraphicsContext::createBitmap(200, 100, 2.0);   // 100 x 50 points
//   ctx->setFillColor(platform::Color::rgba(1, 0, 0));
//   ctx->fillRect({10, 10, 30, 20});
//   platform::pushCurrentContext(ctx.get());      // for Path::fill(), Color::setFill() ...
//   platform::Path::roundedRect({50, 10, 40, 30}, 6).fill();
//   platform::popCurrentContext();
//   platform::Image snapshot = ctx->makeImage();    // or ctx->writePNG("out.png")
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace platform {

// Values as the artwork code numbers them (3 overlay, 19 source out). Copy, SourceIn,
// SourceOut, DestinationIn and DestinationAtop act on the whole clip, as Cairo's do:
// outside the drawn shape the source counts as clear.
enum class BlendMode {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    Clear = 16,
    Copy = 17,
    SourceIn = 18,
    SourceOut = 19,
    SourceAtop = 20,
    DestinationOver = 21,
    DestinationIn = 22,
    DestinationOut = 23,
    DestinationAtop = 24,
    Xor = 25,
    PlusLighter = 27,
};

// Nullopt for a number that names no supported mode.
std::optional<BlendMode> blendModeFromCode(int code);

enum class InterpolationQuality { None, Low, High };

class GraphicsContext {
  public:
    // A bitmap of pixelWidth x pixelHeight, transparent, with a transform mapping points
    // to pixels by `contentsScale`. A zero or negative size (or one over 16384 a side)
    // gives a context that accepts every call and draws nothing; a scale that is not
    // positive and finite becomes 1.
    static std::unique_ptr<GraphicsContext> createBitmap(int pixelWidth, int pixelHeight,
                                                         double contentsScale = 1);
    // A bitmap holding the image's pixels, at its size and scale, to draw on further (nothing is
    // cleared). When `image` was the last holder of its pixels they are taken over without a copy
    // (the image is then null); otherwise they are copied. A null image gives an empty context.
    static std::unique_ptr<GraphicsContext> createBitmap(Image&& image);
    // The same as createBitmap(pixelWidth, pixelHeight, contentsScale), transparent, but drawn on
    // the pixels of `previous` when it was the last holder of pixels of exactly that size: a
    // picture redrawn at an unchanged size then costs no new buffer. `previous` is null afterwards
    // either way.
    static std::unique_ptr<GraphicsContext> createBitmapReusing(Image&& previous, int pixelWidth,
                                                                int pixelHeight, double contentsScale = 1);
    // A bitmap drawn on the caller's memory as it is (nothing cleared): pixelWidth x pixelHeight
    // premultiplied ARGB32 words, rows `stride` bytes apart (a multiple of 4, at least the width's),
    // which the caller keeps for the context's life. takeImage() answers a copy. Memory it cannot
    // draw on gives a context that accepts every call and draws nothing, with a log line.
    static std::unique_ptr<GraphicsContext> createBitmapOver(uint32_t* pixels, int pixelWidth,
                                                             int pixelHeight, int stride,
                                                             double contentsScale = 1);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    int pixelWidth() const;
    int pixelHeight() const;
    double contentsScale() const;
    // The bitmap's size in points.
    Size size() const;

    // --- State. save/restore nest and cover transform, clip, alpha, shadow, blend mode,
    // colours, line style and interpolation. A restore without a save is ignored.
    void save();
    void restore();

    // --- Transform (user space to points). A transform that squashes the plane (zero
    // determinant) makes every drawing call draw nothing until it is restored away.
    void concatCTM(const AffineTransform& t);
    void translate(double tx, double ty);
    void scale(double sx, double sy);
    void rotate(double radians);
    AffineTransform ctm() const;

    // --- Clip, intersected with the current one.
    void clipToRect(const Rect& r);
    void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);
    // The clip's bounding box in user space (the whole bitmap when nothing clips).
    Rect clipBoundingBox() const;
    // Whether a fill of the path by `rule` (so a clip to it) covers the point; path and point in
    // the same space. A path with a coordinate that is not finite covers nothing.
    static bool pathContains(const Path& path, Point p, FillRule rule = FillRule::NonZero);

    // --- Effects.
    // Multiplies everything drawn, 0..1.
    void setAlpha(double alpha);
    double alpha() const;
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    // Offset and blur in points of the bitmap, unaffected by the transform; y down.
    // No colour (or a clear one) turns shadows off.
    void setShadow(Size offset, double blur, std::optional<Color> color);
    // The default shadow colour: black at a third.
    void setShadow(Size offset, double blur);
    void clearShadow() { setShadow({0, 0}, 0, std::nullopt); }
    // Everything drawn until the matching end is collected at alpha 1 with no shadow and
    // normal blending, then composited as one picture with the alpha, shadow and blend
    // mode in force at begin. Clips and state set inside end with the layer. Layers nest.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // --- Colours and line style.
    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const;
    Color strokeColor() const;
    void setLineWidth(double w);
    void setMiterLimit(double m);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setLineDash(std::vector<double> dashes, double phase);
    void setLineStyle(const LineStyle& style);
    const LineStyle& lineStyle() const;
    void setShouldAntialias(bool on);
    void setInterpolationQuality(InterpolationQuality q);

    // --- Drawing.
    void fillRect(const Rect& r);
    void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
    void fillEllipse(const Rect& r);
    // With the context's line style, or with the given one.
    void strokePath(const Path& path);
    void strokePath(const Path& path, const LineStyle& style);
    void strokeRect(const Rect& r);
    // Makes the pixels under r transparent (ignores alpha, shadow and blend mode).
    void clearRect(const Rect& r);
    // Paint the whole clip with the gradient; see GradientDrawingOptions for the extends.
    void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options);
    // The image stretched into r with its top row at r's top (upright in this y-down
    // space). A null image draws nothing.
    void drawImage(const Image& image, const Rect& r);
    // The other convention: the image's top row at r's max y, as when the caller has
    // flipped the space itself (scale 1, -1) to show the picture upright.
    void drawImageFlipped(const Image& image, const Rect& r);
    // Text laid out at r's width from r's top, clipped to r. Text whose glyphs the transform makes
    // larger than 32767 device pixels per em is refused as a failed call.
    void drawText(std::string_view utf8, const Rect& r, const TextAttributes& attributes);

    // --- Failures. A call that leaves Cairo in an error state (a picture or a group too large
    // for it, a transform or a font size it cannot use, memory it cannot get) loses only its own
    // drawing: the failure is logged with the call and its sizes, counted, and the context goes on
    // over the same pixels with the saves, clips and transparency layers in force made again (what
    // an unfinished transparency layer held is lost with it). A context that cannot be made again
    // stops drawing: failed() then answers true.
    int failureCount() const;
    // The last failure as logged, and where it was drawing (device pixels; empty when unknown).
    const std::string& lastFailure() const;
    Rect lastFailureBox() const;
    bool failed() const;
    // Puts the Cairo context in an error state, as a failing call does (tests).
    void injectFailureForTesting();
    // Shows text under a transform past the glyph limit, bypassing drawText's check, as a text
    // call that fails inside the libraries does (tests).
    void injectTextFailureForTesting();

    // --- Reading the bitmap back.
    // A copy of the pixels (scale = contentsScale); null for an empty context. Drawing
    // inside a transparency layer that has not ended yet is not in it.
    Image makeImage() const;
    // The bitmap itself as the image, without a copy: the context is finished and draws
    // nothing afterwards (its size reads 0). Null for an empty context.
    Image takeImage();
    // Straight RGBA of one pixel (device pixels, y down); transparent outside.
    Color pixelAt(int x, int y) const;
    bool writePNG(const std::string& path) const;
    // The bitmap itself, without a copy: premultiplied ARGB32 words, rows top-down,
    // bitmapStride() bytes apart (pending drawing finished first); null for an empty context.
    // Valid until the context goes.
    const uint32_t* bitmapPixels() const;
    int bitmapStride() const;

    struct Impl;
    Impl* impl() { return impl_.get(); }

  private:
    explicit GraphicsContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The current-context stack of this thread, for code that draws "into the current
// context" (Path::fill, Color::setFill ...). The caller keeps the context alive while it
// is on the stack. Popping an empty stack does nothing.
void pushCurrentContext(GraphicsContext* context);
void popCurrentContext();
GraphicsContext* currentContext();

}  // namespace platform
