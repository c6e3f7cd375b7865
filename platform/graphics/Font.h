// Fonts by PostScript name (resolved through fontconfig to installed faces) and the text
// attributes used to measure and draw strings. Sizes are in points; metrics are unhinted,
// so a layout is the same at every contents scale. Safe from any thread: each thread
// lays text out with its own Pango context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Font {
  public:
    // By PostScript name: "ArialMT" and "Arial-BoldMT" (and the italic forms) map to
    // Liberation Sans, "Helvetica*" likewise, "Futura-CondensedExtraBold" to a condensed
    // bold sans; any other name is looked up as a PostScript name of an installed face.
    // Nullopt when nothing matches or the size is not positive and finite.
    static std::optional<Font> withName(std::string_view postScriptName, double pointSize);
    // The system font (a sans serif face); sizes that are not positive become 12.
    static Font system(double pointSize);
    static Font boldSystem(double pointSize);

    // The name asked for, or the system font's name.
    const std::string& name() const;
    // The installed family drawn with, e.g. "Liberation Sans".
    const std::string& familyName() const;
    double pointSize() const;
    bool isBold() const;
    // Above the baseline, positive.
    double ascender() const;
    // Below the baseline, negative.
    double descender() const;
    // ascender - descender.
    double lineHeight() const;

    Font withSize(double pointSize) const;

    struct Impl;
    // For the drawing code of this module.
    const Impl* impl() const { return impl_.get(); }
    explicit Font(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  private:
    std::shared_ptr<const Impl> impl_;
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

enum class LineBreakMode {
    // Break at word boundaries; a word wider than the box breaks between characters.
    WordWrap,
    // Break between any characters.
    CharWrap,
    // One line per paragraph, no wrapping; what does not fit is cut by the rect.
    Clip,
};

struct TextAttributes {
    TextAttributes() = default;
    explicit TextAttributes(Font f, std::optional<Color> c = std::nullopt,
                            TextAlignment a = TextAlignment::Left,
                            LineBreakMode mode = LineBreakMode::WordWrap)
        : font(std::move(f)), color(c), alignment(a), lineBreak(mode) {}

    Font font = Font::system(12);
    // Unset: the context's fill colour.
    std::optional<Color> color;
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
};

// Size of the text laid out at `width` (the box width; the height is unbounded). The
// width of the result is that of the widest line. A non-positive or infinite width lays
// each paragraph out on one line.
Size measureText(std::string_view utf8, const TextAttributes& attributes, double width);
// Shortcut for the height only, which is what the label drawing needs.
double measureTextHeight(std::string_view utf8, const TextAttributes& attributes, double width);

}  // namespace platform
