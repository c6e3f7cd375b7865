// Drawing helpers shared by the resource generators: a seeded noise source, suit shapes,
// centred text and bitmap output. Everything goes through platform/graphics, so the
// generators never touch the drawing library directly. Output is deterministic: no clock,
// no process-dependent randomness; the same build writes the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/GraphicsContext.h"

namespace resgen {

using platform::Color;
using platform::GraphicsContext;
using platform::Path;
using platform::Point;
using platform::Rect;

// Small, fast and fully reproducible (splitmix64); never seeded from time.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // Uniform in [0, 1).
    double uniform();
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int intIn(int lo, int hi);  // closed range

  private:
    uint64_t state_;
};

enum class Suit { Clubs = 0, Diamonds = 1, Hearts = 2, Spades = 3 };

// A suit symbol filling the box `r` (aspect kept by the caller), in user space.
Path suitPath(Suit suit, const Rect& r);

Color mix(const Color& a, const Color& b, double t);
Color hsv(double hue, double saturation, double value, double alpha = 1);

// A bitmap context at 1 pixel per point.
std::unique_ptr<GraphicsContext> makeCanvas(int width, int height);

// Text with its capital letters centred on `center` (cap height estimated from the font
// size, which is close enough for the faces we use).
void drawCentredText(GraphicsContext& ctx, std::string_view text, Point center, std::string_view fontName,
                     double size, const Color& color);
// Text in a box, top aligned, wrapping.
void drawTextBox(GraphicsContext& ctx, std::string_view text, const Rect& box, std::string_view fontName,
                 double size, const Color& color, platform::TextAlignment alignment);

// A premultiplied noise tile: grey speckle of the given strength (alpha 0..1), for
// felts and paper. Seeded, so the tile is the same on every build.
platform::Image noiseTile(int size, double strength, uint64_t seed);
// Covers `r` with copies of the tile.
void tileImage(GraphicsContext& ctx, const platform::Image& tile, const Rect& r);

void fillLinear(GraphicsContext& ctx, const Rect& r, const Color& top, const Color& bottom);
void fillRadial(GraphicsContext& ctx, const Rect& r, Point center, double radius, const Color& inner,
                const Color& outer);
// A five-pointed star (or n-pointed with `points`).
Path starPath(Point center, double outer, double inner, int points = 5, double rotation = 0);

// prefix + n + suffix ("felt_" 3 ".png"). Built by appending: gcc 12 at -O3 warns falsely
// (-Wrestrict) on chains of string operator+.
std::string numbered(std::string_view prefix, int n, std::string_view suffix);

// Writes PNG or JPEG by the file's extension; false with a message on failure.
bool save(const GraphicsContext& ctx, const std::filesystem::path& path);
bool saveImage(const platform::Image& image, const std::filesystem::path& path);

}  // namespace resgen
