// The drawing frame every artwork runs inside, and the shared procedures for labels, images,
// shadows, group opacity and gradient fills. Internal to the artwork; tests read the balance
// counters to check that each artwork leaves save/restore and layers as it found them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "artwork/Outline.h"
#include "artwork/StyleKitMenu.h"
#include "artwork/TextFit.h"
#include "platform/graphics/GraphicsContext.h"

namespace stylekit {

using platform::Color;
using platform::GraphicsContext;

// Open saves and transparency layers made through this module (for tests).
struct Balance {
    int saves = 0;
    int layers = 0;
};
Balance& balance();

void save(GraphicsContext& ctx);
void restore(GraphicsContext& ctx);
void beginLayer(GraphicsContext& ctx);
void endLayer(GraphicsContext& ctx);

// Saves the current context, maps the canvas (0, 0, w, h) into the frame; restores on exit.
class DrawingFrame {
  public:
    DrawingFrame(const platform::Rect& frame, StyleKitResizingBehavior behavior, double w, double h);
    ~DrawingFrame();
    DrawingFrame(const DrawingFrame&) = delete;
    DrawingFrame& operator=(const DrawingFrame&) = delete;

    // False when there is no current context; then nothing is drawn.
    explicit operator bool() const { return ctx_ != nullptr; }
    GraphicsContext& ctx() { return *ctx_; }
    double shadowScale() const { return shadowScale_; }

  private:
    GraphicsContext* ctx_;
    double shadowScale_ = 1;
};

platform::Path toPath(const Outline& outline);

inline platform::Rect rect(const Box& b) {
    return {b.x, b.y, b.w, b.h};
}

void fill(GraphicsContext& ctx, const Outline& outline, const Color& color);

struct Stroke {
    double width = 1;
    double miterLimit = 10;
    bool round = false;  // round caps and joins
    double dash = 0;     // dash length of a (dash, 0) pattern: solid; kept to follow the design's numbers
    double phase = 0;
    bool bevel = false;
    bool roundCap = false;  // round caps with the joins chosen above
};
void stroke(GraphicsContext& ctx, const Outline& outline, const Color& color, const Stroke& style);
void strokePath(GraphicsContext& ctx, const platform::Path& path, const Color& color, const Stroke& style);

// Label procedure: text wrapped to the box width, centred vertically in the box, cut by the box.
enum class Align { Left = 0, Centre = 1, Right = 2 };
void label(GraphicsContext& ctx, StyleKitText text, std::string_view font, double size, const Color& color,
           Align align, const Box& box);
// The same on one line that fits the box's width as a platform label fitted to its width does: the
// font shrinks down to minimumScale of its size, then the text is cut short with an ellipsis.
void fittedLabel(GraphicsContext& ctx, StyleKitText text, std::string_view font, double size,
                 const Color& color, Align align, const Box& box, double minimumScale = 0.5);
// The text and size such a label draws (for layouts and tests).
struct FittedText {
    std::string text;
    double size = 0;
};
FittedText fitTextToWidth(std::string_view text, std::string_view font, double size, double width,
                          double minimumScale = 0.5);
// The width of one line of text as a label draws it.
double textLineWidth(std::string_view text, std::string_view font, double size);
// What a label drew, in the points of the context it drew into (its box and shapes mapped through
// the current transform), for layout checks: the text's box, the extent of its letters (the line's
// width as aligned in the box, the letters' height around its middle) and whether the line fits
// the box's width whole.
struct DrawnLabel {
    std::string text;
    platform::Rect box;
    platform::Rect line;
    bool fits = true;
};
// While set, every label (and the bounds of every filled shape) is reported as drawn. Tests only;
// main thread. Empty functions stop the reports.
void observeDrawing(std::function<void(const DrawnLabel&)> labels,
                    std::function<void(const platform::Rect&)> shapes = {});
// The bold face of most of the artwork's words.
inline constexpr std::string_view kArialBold = "Arial-BoldMT";
// The toolbar word: Arial-BoldMT 34, light grey, centred; on a toolbar button it sits in
// kToolbarLabelBox, under the button's emblem.
void toolbarLabel(GraphicsContext& ctx, std::string_view text, const Box& box);
inline constexpr Box kToolbarLabelBox{19, 58, 152, 27};

// Image procedure: clip, move to the origin, draw the picture upright at its own size.
void image(GraphicsContext& ctx, const platform::Image& picture, const platform::Path& clip, Pt origin);

// Gradient fills: clip to the shape, paint the gradient, restore.
platform::Gradient gradient2(const Color& a, const Color& b);
void linearFill(GraphicsContext& ctx, const Outline& shape, const platform::Gradient& g, Pt start, Pt end,
                bool extend);
void radialFill(GraphicsContext& ctx, const Outline& shape, const platform::Gradient& g, Pt centre,
                double radius, bool extend = true);

// Group opacity: the group is composited once at alpha a.
void group(GraphicsContext& ctx, double alpha, const std::function<void()>& draw);

// Outer shadow around `draw` (offset and blur in design units, scaled by the frame).
void withShadow(GraphicsContext& ctx, double shadowScale, const Color& color, Pt offset, double blur,
                const std::function<void()>& draw);
// Shadow inside the shape along its edges.
void innerShadow(GraphicsContext& ctx, double shadowScale, const Outline& shape, const Color& color,
                 Pt offset, double blur);

// The two fanned cards with a club and a heart cut out (redeal and resume buttons).
void drawFannedCards(GraphicsContext& ctx, const Color& left, const Color& right);

}  // namespace stylekit
