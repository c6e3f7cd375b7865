/*
 * Turns font names and sizes into Pango font descriptions with known ascent and descent, and uses
 * them to lay out and measure text. A PostScript name is resolved to an installed face through a
 * table of substitutes and then fontconfig; the system fonts skip that step, and both paths end in
 * makeFont. Text goes through createTextLayout, which measureText also uses, so both see the same
 * line breaks. Resolved names and per-face metrics are cached for the whole process behind
 * mutexes, while the Pango context belongs to one thread.
 */
#include "platform/graphics/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/graphics/GraphicsInternal.h"

namespace platform {

// The description allocated in makeFont is owned here. The Impl is held by shared_ptr, so it is
// freed when the last holder goes.
Font::Impl::~Impl() {
    if (description != nullptr) {
        pango_font_description_free(description);
    }
}

namespace graphics_detail {

// Takes a printf format without prefix or line end; both are added here.
void logError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("[graphics] ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

}  // namespace graphics_detail

namespace {

constexpr const char* kSystemFamily = "Liberation Sans";

// One Pango context per thread, with unhinted metrics and unrounded glyph positions so
// a layout measured here is the layout drawn at any scale.
class TextRuntime {
  public:
    TextRuntime() {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        // The default map belongs to Pango and is not released here, but the context made from it
        // is ours and is unreferenced in the destructor.
        context_ = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        // Pango keeps its own copy of the options, so these can go at once.
        cairo_font_options_destroy(options);
        // At 72 dots per inch a point equals one unit, so point sizes and absolute sizes agree.
        pango_cairo_context_set_resolution(context_, 72);
        pango_context_set_round_glyph_positions(context_, FALSE);
    }
    ~TextRuntime() { g_object_unref(context_); }
    // A copy would unreference the same context twice.
    TextRuntime(const TextRuntime&) = delete;
    TextRuntime& operator=(const TextRuntime&) = delete;

    PangoContext* context() const { return context_; }

    // Created on a thread's first use and destroyed when that thread ends. A Pango context must
    // not be used by two threads at once, so do not pass this one, or layouts made from it, to
    // another.
    static TextRuntime& forThisThread() {
        thread_local TextRuntime runtime;
        return runtime;
    }

  private:
    PangoContext* context_ = nullptr;
};

// What a name resolves to: enough to build a description at any size. The four fields together are
// also the key of the metrics cache in makeFont.
struct FaceChoice {
    std::string family;
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
};

struct KnownName {
    const char* postScriptName;
    // Families tried in order; the first installed one is used.
    std::vector<const char*> families;
    PangoWeight weight;
    PangoStyle style;
    PangoStretch stretch;
};

// The faces the artwork names, mapped to metric-compatible or look-alike free faces.
const std::vector<KnownName>& knownNames() {
    static const std::vector<KnownName> names = {
        {"ArialMT",
         {"Liberation Sans", "Arimo"},
         PANGO_WEIGHT_NORMAL,
         PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"Arial-BoldMT",
         {"Liberation Sans", "Arimo"},
         PANGO_WEIGHT_BOLD,
         PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"Arial-ItalicMT",
         {"Liberation Sans", "Arimo"},
         PANGO_WEIGHT_NORMAL,
         PANGO_STYLE_ITALIC,
         PANGO_STRETCH_NORMAL},
        {"Arial-BoldItalicMT",
         {"Liberation Sans", "Arimo"},
         PANGO_WEIGHT_BOLD,
         PANGO_STYLE_ITALIC,
         PANGO_STRETCH_NORMAL},
        {"Helvetica", {"Liberation Sans"}, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"Helvetica-Bold", {"Liberation Sans"}, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"HelveticaNeue", {"Liberation Sans"}, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
        {"HelveticaNeue-Bold",
         {"Liberation Sans"},
         PANGO_WEIGHT_BOLD,
         PANGO_STYLE_NORMAL,
         PANGO_STRETCH_NORMAL},
        {"Futura-CondensedExtraBold",
         {"Liberation Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"},
         PANGO_WEIGHT_ULTRABOLD,
         PANGO_STYLE_NORMAL,
         PANGO_STRETCH_CONDENSED},
    };
    return names;
}

// FcFontList returns only fonts that really match the pattern, unlike FcFontMatch, which would
// offer the nearest substitute and make each family look installed. The null argument means the
// current fontconfig configuration.
bool familyInstalled(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set != nullptr && set->nfont > 0;
    if (set != nullptr) {
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// The tests run upwards, so a width between two named steps falls to one of them: 80 lies above
// condensed (75) and below normal (100) and becomes semi-condensed, and 101 becomes semi-expanded.
// Only exactly 100 is normal.
PangoStretch stretchFromFontconfig(int width) {
    if (width <= FC_WIDTH_ULTRACONDENSED)
        return PANGO_STRETCH_ULTRA_CONDENSED;
    if (width <= FC_WIDTH_EXTRACONDENSED)
        return PANGO_STRETCH_EXTRA_CONDENSED;
    if (width <= FC_WIDTH_CONDENSED)
        return PANGO_STRETCH_CONDENSED;
    if (width < FC_WIDTH_NORMAL)
        return PANGO_STRETCH_SEMI_CONDENSED;
    if (width == FC_WIDTH_NORMAL)
        return PANGO_STRETCH_NORMAL;
    if (width <= FC_WIDTH_SEMIEXPANDED)
        return PANGO_STRETCH_SEMI_EXPANDED;
    if (width <= FC_WIDTH_EXPANDED)
        return PANGO_STRETCH_EXPANDED;
    if (width <= FC_WIDTH_EXTRAEXPANDED)
        return PANGO_STRETCH_EXTRA_EXPANDED;
    return PANGO_STRETCH_ULTRA_EXPANDED;
}

// Any installed face by its PostScript name.
std::optional<FaceChoice> lookUpPostScriptName(const std::string& name) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    // The listed fonts carry only the properties named here. Dropping one would leave its default
    // in place below without any error.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<FaceChoice> choice;
    if (set != nullptr && set->nfont > 0) {
        // If several fonts share the name, the first one listed is taken.
        FcPattern* font = set->fonts[0];
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
            FaceChoice c;
            // The string belongs to the font set, so it is copied before the set is destroyed.
            c.family = reinterpret_cast<const char*>(family);
            // These defaults stand when a property is absent or is not a plain number, because
            // FcPatternGetInteger then leaves its argument alone.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            // Fontconfig and Pango count weights on different scales: regular is 80 in fontconfig
            // and 400 in Pango, bold 200 and 700.
            c.weight = static_cast<PangoWeight>(FcWeightToOpenType(weight));
            c.style = slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                      : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                  : PANGO_STYLE_NORMAL;
            c.stretch = stretchFromFontconfig(width);
            choice = c;
        }
    }
    if (set != nullptr) {
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return choice;
}

std::optional<FaceChoice> resolveName(const std::string& name) {
    // Names resolve the same way all run long; fontconfig lookups are slow enough to keep.
    static std::mutex mutex;
    static std::map<std::string, std::optional<FaceChoice>, std::less<>> cache;
    // Held through the lookups as well, so two threads asking for the same new name do not both
    // search.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    std::optional<FaceChoice> choice;
    // The table wins over a font that really bears the name: ArialMT gives Liberation Sans when
    // that is installed, even if Arial is there too.
    for (const KnownName& known : knownNames()) {
        if (name != known.postScriptName) {
            continue;
        }
        for (const char* family : known.families) {
            if (familyInstalled(family)) {
                // Weight, style and stretch come from the table, not from the installed family, so
                // Futura-CondensedExtraBold asks for ultra-bold condensed in whichever family was
                // found.
                choice = FaceChoice{family, known.weight, known.style, known.stretch};
                break;
            }
        }
        // The name was found, so the search ends even if none of its families is installed; the
        // PostScript lookup below then gets its turn.
        break;
    }
    if (!choice) {
        choice = lookUpPostScriptName(name);
    }
    if (!choice) {
        graphics_detail::logError("no installed font for \"%s\"", name.c_str());
    }
    // Failures are stored too, so a missing font is logged once per name and one installed later
    // is not noticed during this run.
    cache.emplace(name, choice);
    return choice;
}

// Builds the shared Impl for a face that is already resolved. The size must be finite, positive
// and no more than kMaxPointSize; callers check or replace it first.
Font makeFont(const std::string& name, const FaceChoice& face, double size) {
    auto impl = std::make_shared<Font::Impl>();
    impl->name = name;
    impl->family = face.family;
    impl->size = size;
    // Semi-bold (600) and heavier count as bold.
    impl->bold = face.weight >= PANGO_WEIGHT_SEMIBOLD;
    impl->description = pango_font_description_new();
    pango_font_description_set_family(impl->description, face.family.c_str());
    pango_font_description_set_weight(impl->description, face.weight);
    pango_font_description_set_style(impl->description, face.style);
    pango_font_description_set_stretch(impl->description, face.stretch);
    // Pango measures in 1/1024 units, so size 12 is stored as 12288.
    pango_font_description_set_absolute_size(impl->description, size * PANGO_SCALE);
    // Unhinted metrics grow linearly with the size, so one lookup per face serves all
    // sizes; the artwork makes its fonts anew on every draw.
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, int, int>, std::pair<double, double>> perPoint;
    std::lock_guard<std::mutex> lock(mutex);
    // Name and size are left out on purpose: ArialMT and Helvetica share one entry when both
    // resolve to regular Liberation Sans.
    const auto key = std::make_tuple(face.family, static_cast<int>(face.weight), static_cast<int>(face.style),
                                     static_cast<int>(face.stretch));
    auto it = perPoint.find(key);
    if (it == perPoint.end()) {
        // Pango reports metrics as whole units, so a large probe keeps the rounding error tiny. An
        // ascent of 921600 units divided by 1000 * 1024 gives 0.9 per point, hence 18 at size 20.
        constexpr double kProbeSize = 1000;
        // The probe is a copy, so the size already set in the font's own description stays as it
        // is.
        PangoFontDescription* probe = pango_font_description_copy(impl->description);
        pango_font_description_set_absolute_size(probe, kProbeSize * PANGO_SCALE);
        PangoFontMetrics* metrics =
            pango_context_get_metrics(TextRuntime::forThisThread().context(), probe, nullptr);
        const double ascent = pango_font_metrics_get_ascent(metrics) / (kProbeSize * PANGO_SCALE);
        const double descent = pango_font_metrics_get_descent(metrics) / (kProbeSize * PANGO_SCALE);
        pango_font_metrics_unref(metrics);
        pango_font_description_free(probe);
        it = perPoint.emplace(key, std::make_pair(ascent, descent)).first;
    }
    impl->ascender = it->second.first * size;
    // Stored as a negative distance below the baseline: 0.2 per point at size 20 gives -4.
    impl->descender = -it->second.second * size;
    return Font(std::move(impl));
}

// Sizes above this are taken as mistakes, like non-positive ones (Pango's sizes are ints
// of 1/1024 point and would overflow).
constexpr double kMaxPointSize = 10000;

// Replaces an unusable size with 12: 0, -3, NaN and 20000 all become 12, while 10000 is kept.
double usableSize(double size) {
    return (std::isfinite(size) && size > 0 && size <= kMaxPointSize) ? size : 12.0;
}

// Rebuilds the face from a finished font, so withSize needs no name lookup. It always holds a
// value, which is why withSize dereferences it unchecked.
std::optional<FaceChoice> choiceOf(const Font::Impl& impl) {
    FaceChoice c;
    c.family = impl.family;
    c.weight = pango_font_description_get_weight(impl.description);
    c.style = pango_font_description_get_style(impl.description);
    c.stretch = pango_font_description_get_stretch(impl.description);
    return c;
}

}  // namespace

std::optional<Font> Font::withName(std::string_view postScriptName, double pointSize) {
    // A bad size is refused here, not replaced by 12 as in the system fonts and withSize, and it
    // is refused before any lookup.
    if (!std::isfinite(pointSize) || pointSize <= 0 || pointSize > kMaxPointSize) {
        return std::nullopt;
    }
    // The view may lack a closing zero byte, which fontconfig needs, hence the copy.
    const std::string name(postScriptName);
    const std::optional<FaceChoice> face = resolveName(name);
    if (!face) {
        return std::nullopt;
    }
    return makeFont(name, *face, pointSize);
}

Font Font::system(double pointSize) {
    // The name is only a label that name() reports; it never goes through resolveName.
    return makeFont("system",
                    FaceChoice{kSystemFamily, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
                    usableSize(pointSize));
}

Font Font::boldSystem(double pointSize) {
    return makeFont("system-bold",
                    FaceChoice{kSystemFamily, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL},
                    usableSize(pointSize));
}

const std::string& Font::name() const {
    return impl_->name;
}
const std::string& Font::familyName() const {
    return impl_->family;
}
double Font::pointSize() const {
    return impl_->size;
}
bool Font::isBold() const {
    return impl_->bold;
}
double Font::ascender() const {
    return impl_->ascender;
}
double Font::descender() const {
    return impl_->descender;
}
double Font::lineHeight() const {
    // The descender is stored negative, so subtracting adds the two parts: 18 - (-4) = 22.
    return impl_->ascender - impl_->descender;
}

Font Font::withSize(double pointSize) const {
    return makeFont(impl_->name, *choiceOf(*impl_), usableSize(pointSize));
}

namespace graphics_detail {

// The caller owns the returned layout and must release it with g_object_unref. xOffset must not be
// null; it receives how far to shift the layout from the left edge of the box.
PangoLayout* createTextLayout(std::string_view utf8, const TextAttributes& attributes, double boxWidth,
                              double* xOffset) {
    PangoLayout* layout = pango_layout_new(TextRuntime::forThisThread().context());
    pango_layout_set_font_description(layout, attributes.font.impl()->description);
    // Pango refuses text that is not UTF-8; show it with replacement characters instead.
    const gchar* end = nullptr;
    if (g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), &end)) {
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    } else {
        // This returns a new zero-terminated string, so the length is given as -1 and the string
        // is freed once the layout has its copy.
        gchar* valid = g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    // The share of the spare width that goes to the left of an unwrapped block: 0, a half or all
    // of it.
    double factor = 0;
    switch (attributes.alignment) {
        case TextAlignment::Left:
            break;
        case TextAlignment::Center:
            alignment = PANGO_ALIGN_CENTER;
            factor = 0.5;
            break;
        case TextAlignment::Right:
            alignment = PANGO_ALIGN_RIGHT;
            factor = 1;
            break;
    }
    pango_layout_set_alignment(layout, alignment);
    // Without a finite, positive width there is nothing to wrap or align against, so the text is
    // treated like clipped text and breaks only at its own line ends.
    const bool wraps = attributes.lineBreak != LineBreakMode::Clip && std::isfinite(boxWidth) && boxWidth > 0;
    *xOffset = 0;
    if (wraps) {
        pango_layout_set_wrap(
            layout, attributes.lineBreak == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        // With the box width set, Pango aligns the lines itself and the offset stays 0. A width of
        // 100.5 becomes 102912 units.
        pango_layout_set_width(layout, static_cast<int>(std::lround(boxWidth * PANGO_SCALE)));
    } else {
        // Unwrapped lines are aligned among themselves inside the widest one, and that
        // block is aligned in the box (overhanging on both sides when centred).
        PangoRectangle logical;
        // Measured before a width is set, so this is the natural width of the widest line.
        pango_layout_get_extents(layout, nullptr, &logical);
        if (logical.width > 0) {
            // A little slack so rounding never breaks a line that fitted.
            const int layoutWidth = logical.width + PANGO_SCALE / 16;
            pango_layout_set_width(layout, layoutWidth);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // A 40-point block is 40.0625 wide with the slack. Centred in a box of 100 it moves
            // right by 29.96875; in a box of 30 it moves by -5.03125 and so overhangs on the left
            // too.
            if (std::isfinite(boxWidth) && boxWidth > 0) {
                *xOffset = (boxWidth - layoutWidth / static_cast<double>(PANGO_SCALE)) * factor;
            }
        }
    }
    return layout;
}

// Clears the font map behind the calling thread's context. The caches in resolveName and makeFont
// are left as they are. The type check is needed because only fontconfig-based maps have this
// call.
void forgetFonts() {
    PangoFontMap* map = pango_context_get_font_map(TextRuntime::forThisThread().context());
    if (PANGO_IS_FC_FONT_MAP(map)) {
        pango_fc_font_map_cache_clear(PANGO_FC_FONT_MAP(map));
    }
}

// Converts a premultiplied pixel to straight components by dividing by alpha. For 0x80400000 alpha
// is 128 and red 64, giving red 0.5 and alpha 128/255. Zero alpha is answered first, as it would
// divide by zero.
Color colorFromARGB32(uint32_t v) {
    const double a = (v >> 24) & 0xff;
    if (a == 0) {
        return Color::clear();
    }
    return {((v >> 16) & 0xff) / a, ((v >> 8) & 0xff) / a, (v & 0xff) / a, a / 255.0};
}

}  // namespace graphics_detail

Size measureText(std::string_view utf8, const TextAttributes& attributes, double width) {
    // Empty text has no height either, not that of one line.
    if (utf8.empty()) {
        return {};
    }
    // Needed only for the call; the size does not depend on where the block sits in the box.
    double xOffset = 0;
    PangoLayout* layout = graphics_detail::createTextLayout(utf8, attributes, width, &xOffset);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {logical.width / static_cast<double>(PANGO_SCALE),
            logical.height / static_cast<double>(PANGO_SCALE)};
}

// Lays the text out in full on each call, so a caller that needs both width and height should call
// measureText once.
double measureTextHeight(std::string_view utf8, const TextAttributes& attributes, double width) {
    return measureText(utf8, attributes, width).height;
}

}  // namespace platform
