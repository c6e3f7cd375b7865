#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/foundation/Sanitizers.h"
#include "platform/graphics/GraphicsInternal.h"
#include "platform/graphics/ShadowBlur.h"

#ifdef VELMORA_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace graphics_detail {

struct ShadowState {
    Size offset;
    double blur = 0;
    Color color = Color::clear();
    bool on = false;
};

struct GState {
    // User space to points; the bitmap's contents scale is applied on top.
    AffineTransform ctm;
    // Set once the transform squashes the plane; cleared only by restoring.
    bool singular = false;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    ShadowState shadow;
    Color fill = Color::black();
    Color stroke = Color::black();
    LineStyle line;
    bool antialias = true;
    InterpolationQuality interpolation = InterpolationQuality::High;
};

struct LayerRecord {
    GState stateAtBegin;
    size_t saveDepthAtBegin = 0;
};

// What the Cairo context holds beyond the drawing state, in the order it was set, so a context
// made again after a failure holds the same: each save, each transparency layer's group, each
// clip (its path in the user space of `matrix`). A restore or a layer's end takes off its part.
struct JournalEntry {
    enum class Kind { Save, Group, Clip };
    Kind kind = Kind::Save;
    Path clip;
    cairo_matrix_t matrix{};
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
};

}  // namespace graphics_detail

using graphics_detail::clampUnit;
using graphics_detail::GState;
using graphics_detail::JournalEntry;
using graphics_detail::LayerRecord;
using graphics_detail::ShadowState;

namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const Rect& r) {
    return finite(r.origin) && std::isfinite(r.size.width) && std::isfinite(r.size.height);
}

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::ColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case BlendMode::ColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case BlendMode::SoftLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case BlendMode::HardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case BlendMode::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case BlendMode::Exclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case BlendMode::Hue:
            return CAIRO_OPERATOR_HSL_HUE;
        case BlendMode::Saturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case BlendMode::Color:
            return CAIRO_OPERATOR_HSL_COLOR;
        case BlendMode::Luminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case BlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case BlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::SourceOut:
            return CAIRO_OPERATOR_OUT;
        case BlendMode::SourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case BlendMode::DestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case BlendMode::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::DestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case BlendMode::Xor:
            return CAIRO_OPERATOR_XOR;
        case BlendMode::PlusLighter:
            return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

void setSourceColor(cairo_t* cr, const Color& color, double alpha) {
    const Color c = color.clamped();
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * clampUnit(alpha));
}

// A dash pattern Cairo accepts (it stops drawing for good on a bad one), or none.
std::vector<double> usableDashes(const std::vector<double>& dashes) {
    double total = 0;
    for (double d : dashes) {
        if (!std::isfinite(d) || d < 0) {
            return {};
        }
        total += d;
    }
    return total > 0 ? dashes : std::vector<double>{};
}

// Makes the path Cairo's current path; false (and no path) when a coordinate is not finite.
bool emitPathTo(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.type) {
            case Path::ElementType::MoveTo:
                if (!finite(e.points[0])) {
                    cairo_new_path(cr);
                    return false;
                }
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case Path::ElementType::LineTo:
                if (!finite(e.points[0])) {
                    cairo_new_path(cr);
                    return false;
                }
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                break;
            case Path::ElementType::CurveTo:
                if (!finite(e.points[0]) || !finite(e.points[1]) || !finite(e.points[2])) {
                    cairo_new_path(cr);
                    return false;
                }
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                break;
            case Path::ElementType::Close:
                cairo_close_path(cr);
                break;
        }
    }
    return true;
}

void setFontOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// A context that fails on every frame must not fill the log: the first failures are logged, then
// one line says the rest are only counted.
constexpr int kMaxFailuresLogged = 20;
std::atomic<int> failuresLogged{0};

// The largest size, in device pixels per em, at which text is drawn: half of what FreeType takes,
// so the rounding and the skew of a transform stay well inside it.
constexpr double kMaxGlyphPixels = 32767;

// How much a matrix stretches a length at most (its largest singular value); a glyph's em under
// it is at most this many times its size.
double largestStretch(const cairo_matrix_t& m) {
    const double sum = m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy;
    const double det = m.xx * m.yy - m.xy * m.yx;
    return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
}

}  // namespace

std::optional<BlendMode> blendModeFromCode(int code) {
    if (code < 0 || code > 27 || code == 26) {
        return std::nullopt;
    }
    return static_cast<BlendMode>(code);
}

struct GraphicsContext::Impl {
    int width = 0;
    int height = 0;
    double scale = 1;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // The bitmap's pixels (rows packed), drawn by Cairo in place; takeImage() hands them on.
    PixelBuffer backing;
    // Or the caller's memory (createBitmapOver), rows `externalStride` bytes apart.
    unsigned char* external = nullptr;
    int externalStride = 0;
    GState state;
    std::vector<GState> saved;
    std::vector<LayerRecord> layers;
    std::vector<JournalEntry> journal;
    int failures = 0;
    std::string lastFailure;
    Rect lastFailureBox;
    // The context could not be made again after a failure: nothing more is drawn.
    bool stopped = false;

    ~Impl() {
        // Unfinished layers hold groups on the Cairo context; dropping it frees them.
        if (cr != nullptr) {
            cairo_destroy(cr);
        }
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }

    bool alive() {
        if (cr == nullptr) {
            return false;
        }
        // A failure no drawing call noticed (a state change Cairo refused).
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            return recover("an earlier call", {}, 0, 0);
        }
        return true;
    }

    bool canDraw() { return alive() && !state.singular; }

    // After each drawing call: a call that left Cairo in an error state loses its own drawing
    // only (see recover).
    void settle(const char* call, const Rect& device, int pictureWidth = 0, int pictureHeight = 0) {
        if (cr != nullptr && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            recover(call, device, pictureWidth, pictureHeight);
        }
    }

    // Logs and counts the failure, then makes the Cairo context again over the same pixels with
    // the journal's saves, groups and clips; false (and nothing drawn from then on) when it
    // cannot be made.
    bool recover(const char* call, const Rect& device, int pictureWidth, int pictureHeight) {
        return fail(call, cairo_status_to_string(cairo_status(cr)), device, pictureWidth, pictureHeight,
                    [this] { return remake(); });
    }

    // A call refused before it reached Cairo (what it asks would put a library in error): counted
    // and logged as a failure; the context is untouched.
    void refuse(const char* call, const char* reason, const Rect& device) {
        fail(call, reason, device, 0, 0, [] { return true; });
    }

    // Counts, describes and logs one failed call; `mend` makes the context usable again and
    // answers whether it could.
    template <class Mend>
    bool fail(const char* call, const char* reason, const Rect& device, int pictureWidth, int pictureHeight,
              Mend mend) {
        ++failures;
        const AffineTransform& t = state.ctm;
        char text[512];
        char picture[64] = "";
        if (pictureWidth > 0 || pictureHeight > 0) {
            std::snprintf(picture, sizeof picture, " of a %d x %d picture", pictureWidth, pictureHeight);
        }
        char where[128] = "";
        if (!device.isEmpty()) {
            std::snprintf(where, sizeof where, "at %g, %g, %g x %g pixels of ", device.x(), device.y(),
                          device.width(), device.height());
        }
        std::snprintf(text, sizeof text,
                      "%s%s failed: %s (%sa %d x %d bitmap; transform [%g %g %g %g %g %g]; %zu saves, %zu "
                      "transparency layers)",
                      call, picture, reason, where, width, height, t.a, t.b, t.c, t.d, t.tx, t.ty,
                      saved.size(), layers.size());
        lastFailure = text;
        lastFailureBox = device;
        const bool ok = mend();
        const int logged = failuresLogged.fetch_add(1);
        if (logged < kMaxFailuresLogged) {
            graphics_detail::logError(
                "%s; %s", text, ok ? "that drawing is skipped" : "drawing stopped: no context can be made");
        } else if (logged == kMaxFailuresLogged) {
            graphics_detail::logError("further drawing failures are counted, not logged");
        }
        return ok;
    }

    bool remake() {
        if (cr != nullptr) {
            // Groups of unfinished layers go with it.
            cairo_destroy(cr);
            cr = nullptr;
        }
        if (surface != nullptr && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
        if (surface == nullptr && (!backing.empty() || external != nullptr)) {
            surface = external != nullptr ? cairo_image_surface_create_for_data(external, CAIRO_FORMAT_ARGB32,
                                                                                width, height, externalStride)
                                          : cairo_image_surface_create_for_data(
                                                reinterpret_cast<unsigned char*>(backing.data()),
                                                CAIRO_FORMAT_ARGB32, width, height, width * 4);
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(surface);
                surface = nullptr;
            }
        }
        if (surface != nullptr) {
            cr = cairo_create(surface);
        }
        if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            if (cr != nullptr) {
                cairo_destroy(cr);
                cr = nullptr;
            }
            stopped = true;
            return false;
        }
        setFontOptions(cr);
        // The journal's saves are those of `saved`, in order: each is made under the state it
        // kept.
        size_t level = 0;
        for (const JournalEntry& e : journal) {
            switch (e.kind) {
                case JournalEntry::Kind::Save:
                    if (level < saved.size()) {
                        applyState(saved[level]);
                    }
                    ++level;
                    cairo_save(cr);
                    break;
                case JournalEntry::Kind::Group:
                    cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
                    break;
                case JournalEntry::Kind::Clip:
                    cairo_set_matrix(cr, &e.matrix);
                    if (!emitPathTo(cr, e.clip)) {
                        cairo_new_path(cr);
                    }
                    cairo_set_fill_rule(cr, e.rule);
                    cairo_clip(cr);
                    break;
            }
        }
        applyState(state);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cr = nullptr;
            stopped = true;
            return false;
        }
        return true;
    }

    void applyState(GState& s) {
        cairo_set_antialias(cr, s.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        applyMatrix(s);
    }

    // Takes the journal back to before its last entry of that kind.
    void unwindJournal(JournalEntry::Kind kind) {
        while (!journal.empty()) {
            const JournalEntry::Kind last = journal.back().kind;
            journal.pop_back();
            if (last == kind) {
                return;
            }
        }
    }

    void journalClip(Path path, cairo_fill_rule_t rule) {
        JournalEntry e;
        e.kind = JournalEntry::Kind::Clip;
        e.clip = std::move(path);
        cairo_get_matrix(cr, &e.matrix);
        e.rule = rule;
        journal.push_back(std::move(e));
    }

    void applyMatrix() { applyMatrix(state); }

    void applyMatrix(GState& s) {
        if (cr == nullptr || s.singular) {
            return;
        }
        const AffineTransform m = AffineTransform::concat(s.ctm, AffineTransform::makeScale(scale, scale));
        if (!m.isInvertible()) {
            // Cairo would fail the whole context on a singular matrix; we draw nothing
            // instead until a restore brings a usable transform back.
            s.singular = true;
            return;
        }
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_set_matrix(cr, &cm);
    }

    // False (and no path) when a coordinate is not finite.
    bool emitPath(const Path& path) { return emitPathTo(cr, path); }

    void applyLineStyle(const LineStyle& style) {
        cairo_set_line_width(cr, std::isfinite(style.width) ? std::max(0.0, style.width) : 1.0);
        cairo_set_miter_limit(cr, std::isfinite(style.miterLimit) ? std::max(1.0, style.miterLimit) : 10.0);
        switch (style.cap) {
            case LineCap::Butt:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                break;
            case LineCap::Round:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                break;
            case LineCap::Square:
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                break;
        }
        switch (style.join) {
            case LineJoin::Miter:
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                break;
            case LineJoin::Round:
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                break;
            case LineJoin::Bevel:
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
                break;
        }
        const std::vector<double> dashes = usableDashes(style.dashes);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()),
                       std::isfinite(style.dashPhase) ? style.dashPhase : 0.0);
    }

    // Device-pixel box of a user-space rectangle under the current matrix.
    Rect userToDevice(double x0, double y0, double x1, double y1) {
        double xs[4] = {x0, x1, x0, x1};
        double ys[4] = {y0, y0, y1, y1};
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(cr, &xs[i], &ys[i]);
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }

    void clipToDeviceRect(const Rect& device) {
        cairo_matrix_t saved;
        cairo_get_matrix(cr, &saved);
        cairo_identity_matrix(cr);
        // The caller may have left its own path behind; it must not join the clip.
        cairo_new_path(cr);
        const double x0 = std::floor(device.minX()) - 1, y0 = std::floor(device.minY()) - 1;
        const double x1 = std::ceil(device.maxX()) + 1, y1 = std::ceil(device.maxY()) + 1;
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_set_matrix(cr, &saved);
    }

    // The blurred alpha of a group, in the shadow colour, at the shadow offset. Offset and
    // blur are in points of the bitmap, so they scale with the contents scale only.
    void paintShadow(cairo_pattern_t* group, const GState& st) {
        cairo_surface_t* groupSurface = nullptr;
        if (cairo_pattern_get_surface(group, &groupSurface) != CAIRO_STATUS_SUCCESS ||
            groupSurface == nullptr) {
            return;
        }
        cairo_surface_t* image = cairo_surface_map_to_image(groupSurface, nullptr);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_unmap_image(groupSurface, image);
            return;
        }
        double devX = 0, devY = 0;
        cairo_surface_get_device_offset(groupSurface, &devX, &devY);
        const int w = cairo_image_surface_get_width(image);
        const int h = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        ShadowMask mask;
        if (data != nullptr && cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
            // A blur beyond this spreads a shadow so thin it no longer shows; the cap keeps
            // a wild value from asking for a mask of gigabytes.
            constexpr double kMaxBlurPixels = 256;
            mask = makeShadowMask(data, w, h, stride, std::min(st.shadow.blur * scale, kMaxBlurPixels));
        }
        cairo_surface_unmap_image(groupSurface, image);
        if (mask.width == 0) {
            return;
        }
        cairo_surface_t* maskSurface = cairo_image_surface_create_for_data(
            mask.alpha.data(), CAIRO_FORMAT_A8, mask.width, mask.height, mask.stride);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, cairoOperator(st.blend));
        setSourceColor(cr, st.shadow.color, st.alpha);
        // The group's pixel (0, 0) sits at device (-devX, -devY).
        // Offsets far past any bitmap side are held there, where they still miss it.
        constexpr double kFarAway = 1 << 20;
        const double x =
            -devX + mask.originX + std::clamp(st.shadow.offset.width * scale, -kFarAway, kFarAway);
        const double y =
            -devY + mask.originY + std::clamp(st.shadow.offset.height * scale, -kFarAway, kFarAway);
        cairo_mask_surface(cr, maskSurface, x, y);
        cairo_restore(cr);
        cairo_surface_destroy(maskSurface);
    }

    void compositeGroup(cairo_pattern_t* group, const GState& st) {
        if (st.shadow.on) {
            paintShadow(group, st);
        }
        cairo_save(cr);
        cairo_set_operator(cr, cairoOperator(st.blend));
        cairo_set_source(cr, group);
        cairo_paint_with_alpha(cr, clampUnit(st.alpha));
        cairo_restore(cr);
    }

    // Runs `paint(alpha)` with the blend mode, alpha and shadow of the state. Without a
    // shadow the operation draws straight through; with one it is collected in a group
    // (limited to `deviceBounds` when given) whose alpha casts the shadow.
    void draw(const std::function<void(double alpha)>& paint, const std::optional<Rect>& deviceBounds) {
        if (!st().shadow.on) {
            cairo_set_operator(cr, cairoOperator(st().blend));
            paint(clampUnit(st().alpha));
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            return;
        }
        cairo_save(cr);
        if (deviceBounds && finite(*deviceBounds)) {
            clipToDeviceRect(*deviceBounds);
        }
        cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        paint(1.0);
        cairo_pattern_t* group = cairo_pop_group(cr);
        cairo_restore(cr);
        compositeGroup(group, st());
        cairo_pattern_destroy(group);
    }

    const GState& st() const { return state; }

    Color pixel(int x, int y) {
        if (surface == nullptr || x < 0 || y < 0 || x >= width || y >= height) {
            return Color::clear();
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        uint32_t v;
        std::memcpy(&v, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        return graphics_detail::colorFromARGB32(v);
    }
};

namespace {

// Wraps `backing` (pixelWidth x pixelHeight ARGB32 words, or empty when it could not be had) in a
// Cairo surface and context; `clear` paints it transparent first.
std::unique_ptr<GraphicsContext::Impl> bitmapOver(PixelBuffer&& backing, int pixelWidth, int pixelHeight,
                                                  double scale, bool clear) {
    auto impl = std::make_unique<GraphicsContext::Impl>();
    impl->scale = scale;
    cairo_surface_t* surface = nullptr;
    if (!backing.empty()) {
        impl->backing = std::move(backing);
        // An ARGB32 row is always 4-byte aligned: the stride is the width * 4.
        surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(impl->backing.data()),
                                                CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4);
    }
    if (surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        impl->surface = surface;
        impl->cr = cairo_create(surface);
        if (clear) {
            // Cleared by a paint, not by hand: Cairo then knows the surface is clear, as it knows
            // a bitmap it allocated itself, and draws the first shapes on it the same way (the
            // same pixels, to the last bit).
            cairo_set_operator(impl->cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(impl->cr);
            cairo_set_operator(impl->cr, CAIRO_OPERATOR_OVER);
        }
        impl->width = pixelWidth;
        impl->height = pixelHeight;
        setFontOptions(impl->cr);
        impl->applyMatrix();
    } else {
        graphics_detail::logError("cannot make a bitmap of %d x %d pixels", pixelWidth, pixelHeight);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        impl->backing = PixelBuffer();
    }
    return impl;
}

}  // namespace

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmap(int pixelWidth, int pixelHeight,
                                                               double contentsScale) {
    const double scale = (std::isfinite(contentsScale) && contentsScale > 0) ? contentsScale : 1.0;
    if (pixelWidth > kMaxBitmapSide || pixelHeight > kMaxBitmapSide) {
        graphics_detail::logError("bitmap of %d x %d pixels refused", pixelWidth, pixelHeight);
    } else if (pixelWidth > 0 && pixelHeight > 0) {
        // Our own buffer, so the finished bitmap can become an image without a copy. A buffer the
        // machine cannot give is refused like a surface Cairo cannot make.
        PixelBuffer backing;
        try {
            backing.resize(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight));
        } catch (const std::bad_alloc&) {
            backing = PixelBuffer();
        }
        return std::unique_ptr<GraphicsContext>(
            new GraphicsContext(bitmapOver(std::move(backing), pixelWidth, pixelHeight, scale, true)));
    }
    auto impl = std::make_unique<Impl>();
    impl->scale = scale;
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmap(Image&& image) {
    std::shared_ptr<const Image::Impl> held = std::move(image.impl_);
    if (!held || held->width <= 0 || held->height <= 0)
        return createBitmap(0, 0);
    const int w = held->width, h = held->height;
    PixelBuffer backing;
    if (held.use_count() == 1 && !held->deferred_) {
        // No one else can see these pixels any more: drawing on them changes no image anyone
        // holds. The fence orders the last holder's reads before these writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        backing = std::move(held->pixels);
    } else {
        const PixelBuffer& pixels = held->px();
        try {
            backing.assign(pixels.begin(), pixels.end());
        } catch (const std::bad_alloc&) {
            backing = PixelBuffer();
        }
    }
    const double scale = held->scale;
    held.reset();
    if (backing.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        backing = PixelBuffer();
    return std::unique_ptr<GraphicsContext>(
        new GraphicsContext(bitmapOver(std::move(backing), w, h, scale, false)));
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmapReusing(Image&& previous, int pixelWidth,
                                                                      int pixelHeight, double contentsScale) {
    std::shared_ptr<const Image::Impl> held = std::move(previous.impl_);
    if (!held || held.use_count() != 1 || held->deferred_ || held->width != pixelWidth ||
        held->height != pixelHeight || pixelWidth > kMaxBitmapSide || pixelHeight > kMaxBitmapSide ||
        held->pixels.size() != static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight)) {
        held.reset();
        return createBitmap(pixelWidth, pixelHeight, contentsScale);
    }
    // No one else can see these pixels any more (as in createBitmap(Image&&)); the paint in
    // bitmapOver clears them, so what is drawn is what a fresh bitmap would show.
    std::atomic_thread_fence(std::memory_order_acquire);
    PixelBuffer backing = std::move(held->pixels);
    held.reset();
    const double scale = (std::isfinite(contentsScale) && contentsScale > 0) ? contentsScale : 1.0;
    return std::unique_ptr<GraphicsContext>(
        new GraphicsContext(bitmapOver(std::move(backing), pixelWidth, pixelHeight, scale, true)));
}

std::unique_ptr<GraphicsContext> GraphicsContext::createBitmapOver(uint32_t* pixels, int pixelWidth,
                                                                   int pixelHeight, int stride,
                                                                   double contentsScale) {
    const double scale = (std::isfinite(contentsScale) && contentsScale > 0) ? contentsScale : 1.0;
    auto impl = std::make_unique<Impl>();
    impl->scale = scale;
    if (pixels == nullptr || pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > kMaxBitmapSide ||
        pixelHeight > kMaxBitmapSide || stride < pixelWidth * 4 || stride % 4 != 0) {
        graphics_detail::logError("bitmap of %d x %d pixels over memory refused", pixelWidth, pixelHeight);
        return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        graphics_detail::logError("cannot make a bitmap of %d x %d pixels over memory", pixelWidth,
                                  pixelHeight);
        cairo_surface_destroy(surface);
        return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
    }
    impl->external = reinterpret_cast<unsigned char*>(pixels);
    impl->externalStride = stride;
    impl->surface = surface;
    impl->cr = cairo_create(surface);
    impl->width = pixelWidth;
    impl->height = pixelHeight;
    setFontOptions(impl->cr);
    impl->applyMatrix();
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(std::move(impl)));
}

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GraphicsContext::~GraphicsContext() = default;

int GraphicsContext::pixelWidth() const {
    return impl_->width;
}
int GraphicsContext::pixelHeight() const {
    return impl_->height;
}
double GraphicsContext::contentsScale() const {
    return impl_->scale;
}
Size GraphicsContext::size() const {
    return {impl_->width / impl_->scale, impl_->height / impl_->scale};
}

void GraphicsContext::save() {
    impl_->saved.push_back(impl_->state);
    impl_->journal.push_back({});
    if (impl_->cr != nullptr) {
        cairo_save(impl_->cr);
    }
}

void GraphicsContext::restore() {
    // A restore may not reach below the state saved when the innermost layer began.
    const size_t floor = impl_->layers.empty() ? 0 : impl_->layers.back().saveDepthAtBegin;
    if (impl_->saved.size() <= floor) {
        return;
    }
    impl_->state = impl_->saved.back();
    impl_->saved.pop_back();
    impl_->unwindJournal(JournalEntry::Kind::Save);
    if (impl_->cr != nullptr) {
        cairo_restore(impl_->cr);
    }
}

void GraphicsContext::concatCTM(const AffineTransform& t) {
    impl_->state.ctm = AffineTransform::concat(t, impl_->state.ctm);
    if (!t.isInvertible()) {
        impl_->state.singular = true;
    }
    impl_->applyMatrix();
}

void GraphicsContext::translate(double tx, double ty) {
    concatCTM(AffineTransform::makeTranslation(tx, ty));
}
void GraphicsContext::scale(double sx, double sy) {
    concatCTM(AffineTransform::makeScale(sx, sy));
}
void GraphicsContext::rotate(double radians) {
    concatCTM(AffineTransform::makeRotation(radians));
}
AffineTransform GraphicsContext::ctm() const {
    return impl_->state.ctm;
}

void GraphicsContext::clipToRect(const Rect& r) {
    if (!impl_->canDraw() || !finite(r)) {
        return;
    }
    const Rect s = r.standardized();
    cairo_new_path(impl_->cr);
    cairo_rectangle(impl_->cr, s.x(), s.y(), s.width(), s.height());
    cairo_clip(impl_->cr);
    impl_->journalClip(Path::rect(s), CAIRO_FILL_RULE_WINDING);
    impl_->settle("clip", {});
}

void GraphicsContext::clipToPath(const Path& path, FillRule rule) {
    if (!impl_->canDraw()) {
        return;
    }
    cairo_t* cr = impl_->cr;
    if (!impl_->emitPath(path)) {
        // A path we cannot place clips everything away, as an empty one does.
        cairo_new_path(cr);
    }
    const cairo_fill_rule_t cairoRule =
        rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    cairo_set_fill_rule(cr, cairoRule);
    cairo_clip(cr);
    impl_->journalClip(path, cairoRule);
    impl_->settle("clip", {});
}

bool GraphicsContext::pathContains(const Path& path, Point p, FillRule rule) {
    if (!finite(p)) {
        return false;
    }
    // Cairo's own test of what a fill (and so a clip) to the path covers; the scratch surface is
    // never drawn on.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    bool inside = false;
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && emitPathTo(cr, path)) {
        cairo_set_fill_rule(cr,
                            rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        inside = cairo_in_fill(cr, p.x, p.y);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return inside;
}

Rect GraphicsContext::clipBoundingBox() const {
    if (!impl_->canDraw()) {
        return {};
    }
    double x0, y0, x1, y1;
    cairo_clip_extents(impl_->cr, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void GraphicsContext::setAlpha(double alpha) {
    impl_->state.alpha = clampUnit(alpha);
}
double GraphicsContext::alpha() const {
    return impl_->state.alpha;
}
void GraphicsContext::setBlendMode(BlendMode mode) {
    impl_->state.blend = mode;
}
BlendMode GraphicsContext::blendMode() const {
    return impl_->state.blend;
}

void GraphicsContext::setShadow(Size offset, double blur, std::optional<Color> color) {
    ShadowState& s = impl_->state.shadow;
    s.offset = {std::isfinite(offset.width) ? offset.width : 0,
                std::isfinite(offset.height) ? offset.height : 0};
    s.blur = std::isfinite(blur) ? std::max(0.0, blur) : 0.0;
    s.color = color ? color->clamped() : Color::clear();
    s.on = color.has_value() && s.color.alpha > 0;
}

void GraphicsContext::setShadow(Size offset, double blur) {
    setShadow(offset, blur, Color::gray(0, 1.0 / 3));
}

void GraphicsContext::beginTransparencyLayer() {
    Impl& d = *impl_;
    d.layers.push_back({d.state, d.saved.size()});
    JournalEntry group;
    group.kind = JournalEntry::Kind::Group;
    d.journal.push_back(std::move(group));
    if (d.cr != nullptr) {
        cairo_push_group_with_content(d.cr, CAIRO_CONTENT_COLOR_ALPHA);
    }
    d.state.alpha = 1;
    d.state.blend = BlendMode::Normal;
    d.state.shadow = {};
}

void GraphicsContext::endTransparencyLayer() {
    Impl& d = *impl_;
    if (d.layers.empty()) {
        return;
    }
    const LayerRecord record = d.layers.back();
    // Saves left open inside the layer end with it.
    while (d.saved.size() > record.saveDepthAtBegin) {
        d.saved.pop_back();
        d.unwindJournal(JournalEntry::Kind::Save);
        if (d.cr != nullptr) {
            cairo_restore(d.cr);
        }
    }
    d.layers.pop_back();
    d.unwindJournal(JournalEntry::Kind::Group);
    d.state = record.stateAtBegin;
    if (d.cr == nullptr) {
        return;
    }
    // Popping drops every clip set inside the layer, so the composite (and its shadow)
    // is cut only by the clip in force at begin.
    cairo_pattern_t* group = cairo_pop_group(d.cr);
    if (d.canDraw()) {
        d.compositeGroup(group, d.state);
    }
    cairo_pattern_destroy(group);
    d.settle("transparency layer", {});
}

void GraphicsContext::setFillColor(const Color& c) {
    impl_->state.fill = c.clamped();
}
void GraphicsContext::setStrokeColor(const Color& c) {
    impl_->state.stroke = c.clamped();
}
Color GraphicsContext::fillColor() const {
    return impl_->state.fill;
}
Color GraphicsContext::strokeColor() const {
    return impl_->state.stroke;
}
void GraphicsContext::setLineWidth(double w) {
    impl_->state.line.width = w;
}
void GraphicsContext::setMiterLimit(double m) {
    impl_->state.line.miterLimit = m;
}
void GraphicsContext::setLineCap(LineCap cap) {
    impl_->state.line.cap = cap;
}
void GraphicsContext::setLineJoin(LineJoin join) {
    impl_->state.line.join = join;
}
void GraphicsContext::setLineDash(std::vector<double> dashes, double phase) {
    impl_->state.line.dashes = std::move(dashes);
    impl_->state.line.dashPhase = phase;
}
void GraphicsContext::setLineStyle(const LineStyle& style) {
    impl_->state.line = style;
}
const LineStyle& GraphicsContext::lineStyle() const {
    return impl_->state.line;
}

void GraphicsContext::setShouldAntialias(bool on) {
    impl_->state.antialias = on;
    if (impl_->cr != nullptr) {
        cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
}

void GraphicsContext::setInterpolationQuality(InterpolationQuality q) {
    impl_->state.interpolation = q;
}

void GraphicsContext::fillRect(const Rect& r) {
    fillPath(Path::rect(r));
}

void GraphicsContext::fillPath(const Path& path, FillRule rule) {
    Impl& d = *impl_;
    if (!d.canDraw() || path.isEmpty()) {
        return;
    }
    cairo_t* cr = d.cr;
    if (!d.emitPath(path)) {
        return;
    }
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    const Rect bounds = d.userToDevice(x0, y0, x1, y1);
    const Color color = d.state.fill;
    d.draw(
        [&](double alpha) {
            d.emitPath(path);
            cairo_set_fill_rule(
                cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            setSourceColor(cr, color, alpha);
            cairo_fill(cr);
        },
        bounds);
    d.settle("fill", bounds);
}

void GraphicsContext::fillEllipse(const Rect& r) {
    fillPath(Path::ellipse(r));
}

void GraphicsContext::strokePath(const Path& path) {
    strokePath(path, impl_->state.line);
}

void GraphicsContext::strokePath(const Path& path, const LineStyle& style) {
    Impl& d = *impl_;
    if (!d.canDraw() || path.isEmpty()) {
        return;
    }
    cairo_t* cr = d.cr;
    if (!d.emitPath(path)) {
        return;
    }
    cairo_save(cr);
    d.applyLineStyle(style);
    double x0, y0, x1, y1;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    const Rect bounds = d.userToDevice(x0, y0, x1, y1);
    const Color color = d.state.stroke;
    d.draw(
        [&](double alpha) {
            d.emitPath(path);
            setSourceColor(cr, color, alpha);
            cairo_stroke(cr);
        },
        bounds);
    cairo_restore(cr);
    d.settle("stroke", bounds);
}

void GraphicsContext::strokeRect(const Rect& r) {
    strokePath(Path::rect(r));
}

void GraphicsContext::clearRect(const Rect& r) {
    Impl& d = *impl_;
    if (!d.canDraw() || !finite(r)) {
        return;
    }
    const Rect s = r.standardized();
    cairo_save(d.cr);
    cairo_set_operator(d.cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(d.cr);
    cairo_rectangle(d.cr, s.x(), s.y(), s.width(), s.height());
    cairo_fill(d.cr);
    cairo_restore(d.cr);
    d.settle("clear", {});
}

namespace {

// Cairo extends a gradient at both ends or at neither; one end alone is made by a stop
// of clear colour just past the other end, which then pads with nothing.
cairo_pattern_t* makeGradientPattern(cairo_pattern_t* pattern, const Gradient& g, unsigned options) {
    const bool before = (options & kGradientDrawsBeforeStart) != 0;
    const bool after = (options & kGradientDrawsAfterEnd) != 0;
    if (!before && after) {
        cairo_pattern_add_color_stop_rgba(pattern, 0, 0, 0, 0, 0);
    }
    for (const GradientStop& s : g.stops()) {
        const Color c = s.color.clamped();
        cairo_pattern_add_color_stop_rgba(pattern, s.location, c.red, c.green, c.blue, c.alpha);
    }
    if (before && !after) {
        cairo_pattern_add_color_stop_rgba(pattern, 1, 0, 0, 0, 0);
    }
    cairo_pattern_set_extend(pattern, (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return pattern;
}

}  // namespace

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
    Impl& d = *impl_;
    if (!d.canDraw() || g.isEmpty() || !finite(start) || !finite(end)) {
        return;
    }
    cairo_pattern_t* pattern =
        makeGradientPattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), g, options);
    d.draw(
        [&](double alpha) {
            cairo_set_source(d.cr, pattern);
            cairo_paint_with_alpha(d.cr, alpha);
        },
        std::nullopt);
    cairo_pattern_destroy(pattern);
    d.settle("gradient", {});
}

void GraphicsContext::drawRadialGradient(const Gradient& g, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, unsigned options) {
    Impl& d = *impl_;
    if (!d.canDraw() || g.isEmpty() || !finite(startCenter) || !finite(endCenter) ||
        !std::isfinite(startRadius) || !std::isfinite(endRadius)) {
        return;
    }
    cairo_pattern_t* pattern =
        makeGradientPattern(cairo_pattern_create_radial(startCenter.x, startCenter.y, std::fabs(startRadius),
                                                        endCenter.x, endCenter.y, std::fabs(endRadius)),
                            g, options);
    d.draw(
        [&](double alpha) {
            cairo_set_source(d.cr, pattern);
            cairo_paint_with_alpha(d.cr, alpha);
        },
        std::nullopt);
    cairo_pattern_destroy(pattern);
    d.settle("gradient", {});
}

namespace {

cairo_filter_t cairoFilter(InterpolationQuality q) {
    switch (q) {
        case InterpolationQuality::None:
            return CAIRO_FILTER_NEAREST;
        case InterpolationQuality::Low:
            return CAIRO_FILTER_BILINEAR;
        case InterpolationQuality::High:
            return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

}  // namespace

static void drawImageInto(GraphicsContext::Impl& d, const Image& image, const Rect& r, bool flipped) {
    if (!d.canDraw() || image.isNull() || !finite(r) || r.isEmpty()) {
        return;
    }
    const Image::Impl* img = image.impl();
    // For a smooth picture drawn at under half its pixel size, start from a halved copy
    // (kept with the image) so the filter only has to bridge a factor of two or less.
    std::shared_ptr<const Image::Impl> reduced;
    if (d.state.interpolation == InterpolationQuality::High) {
        double wx = r.width(), wy = 0, hx = 0, hy = r.height();
        cairo_user_to_device_distance(d.cr, &wx, &wy);
        cairo_user_to_device_distance(d.cr, &hx, &hy);
        const double factor = std::max(std::hypot(wx, wy) / img->width, std::hypot(hx, hy) / img->height);
        if (factor > 0 && factor < 0.5) {
            const int level = std::min(16, static_cast<int>(std::floor(std::log2(1 / factor))));
            reduced = img->reduced(level);
            if (reduced != nullptr) {
                img = reduced.get();
            }
        }
    }
    // Cairo only reads a source surface; the pixels stay const in practice.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img->px().data())), CAIRO_FORMAT_ARGB32,
        img->width, img->height, img->width * 4);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    // User point to image pixel; the signs of r's size mirror the picture as they should.
    const double sx = img->width / r.width();
    const double sy = img->height / r.height();
    cairo_matrix_t m;
    if (flipped) {
        cairo_matrix_init(&m, sx, 0, 0, -sy, -r.x() * sx, (r.y() + r.height()) * sy);
    } else {
        cairo_matrix_init(&m, sx, 0, 0, sy, -r.x() * sx, -r.y() * sy);
    }
    cairo_pattern_set_matrix(pattern, &m);
    // Pad rather than fade the edges, then cut them by the rect: crisp sides when scaled.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, cairoFilter(d.state.interpolation));
    const Rect s = r.standardized();
    const Rect bounds = d.userToDevice(s.minX(), s.minY(), s.maxX(), s.maxY());
    cairo_t* cr = d.cr;
    d.draw(
        [&](double alpha) {
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, s.x(), s.y(), s.width(), s.height());
            cairo_clip(cr);
            cairo_set_source(cr, pattern);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        },
        bounds);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(source);
    d.settle("image", bounds, img->width, img->height);
}

void GraphicsContext::drawImage(const Image& image, const Rect& r) {
    drawImageInto(*impl_, image, r, false);
}

void GraphicsContext::drawImageFlipped(const Image& image, const Rect& r) {
    drawImageInto(*impl_, image, r, true);
}

static void showText(GraphicsContext::Impl& d, std::string_view utf8, const Rect& box, const Rect& bounds,
                     const TextAttributes& attributes) {
    double xOffset = 0;
    PangoLayout* layout = graphics_detail::createTextLayout(utf8, attributes, box.width(), &xOffset);
    if (layout == nullptr) {
        return;
    }
    const Color color = attributes.color ? attributes.color->clamped() : d.state.fill;
    cairo_t* cr = d.cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cr);
    d.draw(
        [&](double alpha) {
            cairo_new_path(cr);
            cairo_move_to(cr, box.x() + xOffset, box.y());
            setSourceColor(cr, color, alpha);
            pango_cairo_show_layout(cr, layout);
        },
        bounds);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        // A text call that failed anyway may have left a font face in error; fonts are made
        // afresh so that only this call is lost.
        graphics_detail::forgetFonts();
    }
    cairo_restore(cr);
    g_object_unref(layout);
    d.settle("text", bounds);
}

void GraphicsContext::drawText(std::string_view utf8, const Rect& r, const TextAttributes& attributes) {
    Impl& d = *impl_;
    if (!d.canDraw() || utf8.empty() || !finite(r)) {
        return;
    }
    const Rect box = r.standardized();
    cairo_t* cr = d.cr;
    const Rect bounds = d.userToDevice(box.minX(), box.minY(), box.maxX(), box.maxY());
    // FreeType sizes a glyph up to 65535 pixels per em; a call past that fails in Cairo, which then
    // keeps the font's face in error for good, so every later text in that face fails, in any
    // context. Such text is refused here, before any library sees it.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double em = attributes.font.pointSize() * largestStretch(m);
    if (!(em <= kMaxGlyphPixels)) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "glyphs of %.4g pixels, over the %g pixels text may take", em,
                      kMaxGlyphPixels);
        d.refuse("text", reason, bounds);
        return;
    }
    showText(d, utf8, box, bounds, attributes);
}

const uint32_t* GraphicsContext::bitmapPixels() const {
    Impl& d = *impl_;
    if (d.surface == nullptr) {
        return nullptr;
    }
    cairo_surface_flush(d.surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(d.surface));
}

int GraphicsContext::bitmapStride() const {
    return impl_->surface ? cairo_image_surface_get_stride(impl_->surface) : 0;
}

Image GraphicsContext::makeImage() const {
    Impl& d = *impl_;
    if (d.surface == nullptr) {
        return {};
    }
    cairo_surface_flush(d.surface);
    auto img = std::make_shared<Image::Impl>();
    img->width = d.width;
    img->height = d.height;
    img->scale = d.scale;
    img->pixels.resize(static_cast<size_t>(d.width) * d.height);
    const unsigned char* data = cairo_image_surface_get_data(d.surface);
    const int stride = cairo_image_surface_get_stride(d.surface);
    for (int y = 0; y < d.height; ++y) {
        std::memcpy(img->pixels.data() + static_cast<size_t>(y) * d.width,
                    data + static_cast<size_t>(y) * stride, static_cast<size_t>(d.width) * 4);
    }
    return Image(std::move(img));
}

Image GraphicsContext::takeImage() {
    Impl& d = *impl_;
    if (d.surface == nullptr) {
        return {};
    }
    // The caller's memory stays the caller's: a copy of it.
    if (d.external != nullptr) {
        return makeImage();
    }
    cairo_surface_flush(d.surface);
    // Unfinished transparency layers hold groups on the Cairo context; they go with it.
    d.layers.clear();
    d.journal.clear();
    cairo_destroy(d.cr);
    d.cr = nullptr;
    cairo_surface_finish(d.surface);
    cairo_surface_destroy(d.surface);
    d.surface = nullptr;
    auto img = std::make_shared<Image::Impl>();
    img->width = d.width;
    img->height = d.height;
    img->scale = d.scale;
    img->pixels = std::move(d.backing);
    d.backing = PixelBuffer();
    d.width = d.height = 0;
    return Image(std::move(img));
}

int GraphicsContext::failureCount() const {
    return impl_->failures;
}

const std::string& GraphicsContext::lastFailure() const {
    return impl_->lastFailure;
}

Rect GraphicsContext::lastFailureBox() const {
    return impl_->lastFailureBox;
}

bool GraphicsContext::failed() const {
    return impl_->stopped;
}

void GraphicsContext::injectFailureForTesting() {
    Impl& d = *impl_;
    if (d.cr == nullptr) {
        return;
    }
    // Cairo refuses a singular matrix by putting the whole context in an error state.
    cairo_matrix_t singular;
    cairo_matrix_init(&singular, 0, 0, 0, 0, 0, 0);
    cairo_set_matrix(d.cr, &singular);
    d.settle("a test's call", {});
}

void GraphicsContext::injectTextFailureForTesting() {
    Impl& d = *impl_;
    if (!d.canDraw()) {
        return;
    }
    // Text under a transform past the glyph limit, shown without the check drawText makes.
    const AffineTransform kept = d.state.ctm;
    d.state.ctm = AffineTransform::concat(AffineTransform::makeScale(1e4, 1e4), kept);
    d.applyMatrix();
#ifdef VELMORA_ASAN
    // Cairo does not free the scaled font it was making when FreeType refuses its size: the
    // library's leak on its error path, kept out of this program's report.
    __lsan_disable();
#endif
    showText(d, "Text", {0, 0, 10, 10}, {}, TextAttributes(Font::system(12)));
#ifdef VELMORA_ASAN
    __lsan_enable();
#endif
    d.state.ctm = kept;
    d.applyMatrix();
}

Color GraphicsContext::pixelAt(int x, int y) const {
    return impl_->pixel(x, y);
}

bool GraphicsContext::writePNG(const std::string& path) const {
    const Image image = makeImage();
    if (image.isNull()) {
        graphics_detail::logError("nothing to write to %s: the bitmap is empty", path.c_str());
        return false;
    }
    return image.writePNG(path);
}

namespace {
thread_local std::vector<GraphicsContext*> currentContexts;
}  // namespace

void pushCurrentContext(GraphicsContext* context) {
    currentContexts.push_back(context);
}

void popCurrentContext() {
    if (!currentContexts.empty()) {
        currentContexts.pop_back();
    }
}

GraphicsContext* currentContext() {
    return currentContexts.empty() ? nullptr : currentContexts.back();
}

}  // namespace platform
