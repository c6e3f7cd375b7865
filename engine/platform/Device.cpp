/*
 * Works out the screen's DPI, draws text into RGBA bitmaps and passes accelerometer readings on as
 * events. For text, renderText validates the input, picks an installed font, measures the text or
 * shrinks it to its box, draws outline and fill into a bitmap context and copies the pixels out.
 * Accelerometer settings go through Device to a single AccelerometerDispatcher, which turns a
 * reading to match the screen orientation, stores it and dispatches it only while enabled and
 * given an event dispatcher. The DPI is cached until resetDPI.
 */
#include "engine/platform/Device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/core/EventDispatcher.h"
#include "engine/platform/TextRenderHelpers.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace engine {

namespace {

// Negative means not worked out yet. Threads that race on the first call each compute the value
// and store it, so no lock is needed.
std::atomic<int> gDpi{-1};

// Font names the menus use, mapped to the PostScript names of installed faces.
struct FontAlias {
    std::string_view name;
    std::string_view postScript;
};
// Looked up by the name without folder or extension, so entries must be written that way; the
// comparison is case-sensitive.
constexpr FontAlias kFontAliases[] = {
    {"Marker Felt", "DejaVuSans-Bold"},
    {"MarkerFelt-Thin", "DejaVuSans"},
    {"MarkerFelt-Wide", "DejaVuSans-Bold"},
    {"Thonburi", "DejaVuSans"},
    {"Thonburi-Bold", "DejaVuSans-Bold"},
    {"Arial", "ArialMT"},
    {"Arial Bold", "Arial-BoldMT"},
    {"Times New Roman", "LiberationSerif"},
    {"TimesNewRomanPSMT", "LiberationSerif"},
    {"Courier", "LiberationMono"},
    {"Courier New", "LiberationMono"},
    {"Georgia", "DejaVuSerif"},
    {"Verdana", "DejaVuSans"},
};

// The last path component without its extension: "fonts/Marker Felt.ttf" names "Marker Felt".
std::string fontNameOf(const std::string& name) {
    // The folder is cut first so that a dot in it is not taken for an extension: "v1.2/Arial"
    // gives "Arial". A dot in first place is kept, and a name ending in a slash gives an empty
    // stem.
    std::string stem = name;
    const auto slash = stem.find_last_of('/');
    if (slash != std::string::npos) {
        stem = stem.substr(slash + 1);
    }
    const auto dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        stem = stem.substr(0, dot);
    }
    return stem;
}

// Tries the alias, then the name itself, then the system font, so some font is always returned. An
// alias whose face can't be found does not end the search.
platform::Font fontFor(const std::string& name, double size) {
    const std::string stem = fontNameOf(name);
    for (const FontAlias& alias : kFontAliases) {
        if (alias.name == stem) {
            if (auto font = platform::Font::withName(alias.postScript, size)) {
                return *font;
            }
        }
    }
    if (!stem.empty()) {
        if (auto font = platform::Font::withName(stem, size)) {
            return *font;
        }
    }
    return platform::Font::system(size);
}

// Accepts only well-formed UTF-8. The lead byte gives the number of continuation bytes and the top
// bits of the code point, and each continuation byte adds six more: E2 82 AC goes 0x2, 0x82,
// 0x20AC. An empty string is valid.
bool validUtf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        int extra;
        std::uint32_t cp;
        if (*s < 0x80) {
            ++s;
            continue;
        } else if ((*s & 0xE0) == 0xC0) {
            extra = 1, cp = *s & 0x1F;
        } else if ((*s & 0xF0) == 0xE0) {
            extra = 2, cp = *s & 0x0F;
        } else if ((*s & 0xF8) == 0xF0) {
            extra = 3, cp = *s & 0x07;
        } else {
            return false;
        }
        ++s;
        for (int i = 0; i < extra; ++i, ++s) {
            // The terminating zero fails this test as well, so a sequence cut short at the end of
            // the text is refused before anything past the terminator is read.
            if ((*s & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (*s & 0x3F);
        }
        // Smallest code point allowed for each count of extra bytes, which refuses overlong forms:
        // C0 80 decodes to 0, below 0x80. Surrogates and values above 0x10FFFF are refused too.
        static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

platform::Size measure(const char* text, const platform::TextAttributes& attributes, double width) {
    return platform::measureText(text, attributes, width > 0 ? width : 0);
}

// Lowers the font size until the text fits the box (a 0 side takes what was measured). Always
// ends: the size drops by one each round and stops at 0, also for text that never measures.
platform::Size shrinkToFit(const char* text, platform::TextAttributes& attributes, double boxW, double boxH,
                           bool wrap, int& size) {
    // One above the real size, because the loop lowers it before measuring, so the original size
    // is tried first. The measured size starts one larger than the box to make sure the loop is
    // entered.
    size = static_cast<int>(attributes.font.pointSize()) + 1;
    platform::Size measured{boxW + 1, boxH + 1};
    while (measured.width > boxW || measured.height > boxH) {
        do {
            --size;
            if (size <= 0) {
                break;
            }
            attributes.font = attributes.font.withSize(size);
            // Zero in either direction is not taken as a fit; the inner loop goes on to the next
            // smaller size. The attributes keep the last font tried, which is the one later used
            // for drawing.
            measured = measure(text, attributes, wrap ? boxW : 0);
        } while (measured.width == 0 || measured.height == 0);
        // Nothing fitted. The returned measurement is then of no use, and callers must check that
        // size is above 0, as renderText does.
        if (size <= 0) {
            break;
        }
        // An open side takes the first measurement as its limit, so only the other side forces
        // shrinking. With a box of 100 by 0 and text of 120 by 24 at size 20, the height limit
        // becomes 24 and the size drops until the width is at most 100.
        if (boxW == 0) {
            boxW = measured.width;
        }
        if (boxH == 0) {
            boxH = measured.height;
        }
    }
    return measured;
}

}  // namespace

int Device::getDPI() {
    int dpi = gDpi.load();
    if (dpi < 0) {
        const platform::DeviceProfile& profile = platform::DeviceProfile::current();
        // A profile without a positive scale counts as 1. A phone with scale 2 gives 2 * 163 =
        // 326.
        const double scale = profile.scale > 0 ? profile.scale : 1;
        const double base = profile.idiom == platform::Idiom::Tablet  ? 132
                            : profile.idiom == platform::Idiom::Phone ? 163
                                                                      : 160;
        dpi = static_cast<int>(scale * base);
        gDpi = dpi;
    }
    return dpi;
}

void Device::resetDPI() {
    gDpi = -1;
}

void Device::setAccelerometerEnabled(bool enabled) {
    AccelerometerDispatcher::getInstance()->setAccelerometerEnabled(enabled);
}

void Device::setAccelerometerInterval(float seconds) {
    AccelerometerDispatcher::getInstance()->setAccelerometerInterval(seconds);
}

// The same rendering for callers that need only the pixels; the null layout skips the report on
// placement.
Data Device::getTextureDataForText(const char* text, const TextRenderStyle& style, int align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    return renderText(text, style, align, width, height, hasPremultipliedAlpha, nullptr);
}

// Returns tightly packed, premultiplied RGBA rows, or empty Data when the input is refused or a
// step fails. The output arguments and the layout are written only on success, so after empty Data
// they still hold what the caller put there.
Data Device::renderText(const char* text, const TextRenderStyle& style, int align, int& width, int& height,
                        bool& hasPremultipliedAlpha, Layout* layout) {
    if (text == nullptr || !validUtf8(text) || style.fontSize <= 0) {
        return Data();
    }
    platform::TextAttributes attributes(fontFor(style.fontName, style.fontSize));
    // The vertical alignment sits in the second hex digit of align: 0x31 gives 3.
    const int vertical = (align >> 4) & 0x0F;
    const ParagraphStyle paragraph = makeWrappingParagraphStyle(style.enableWrap, style.overflow);
    attributes.lineBreak = paragraph.lineBreak;
    attributes.alignment = textAlignmentForAlign(align);
    attributes.color = platform::Color::rgba(style.fontFillColor.r / 255.0, style.fontFillColor.g / 255.0,
                                             style.fontFillColor.b / 255.0, style.fontAlpha / 255.0);

    // Box sizes as unsigned integers; 0 means unbounded. Negative or absurd sizes are refused.
    if (!(style.dimensions.width >= 0 && style.dimensions.height >= 0 && style.dimensions.width <= 16384 &&
          style.dimensions.height <= 16384)) {
        return Data();
    }
    // Fractions are cut off, so a side of 0.5 becomes 0 and counts as unbounded. The range check
    // above is written as a negated "all hold" so that NaN is refused before this cast.
    const double boxW = static_cast<unsigned>(style.dimensions.width);
    const double boxH = static_cast<unsigned>(style.dimensions.height);

    int fontSize = style.fontSize;
    platform::Size textSize;
    // Mode 2 shrinks the font to the box. Mode 1 leaves the height free, and the width too when
    // wrapping is off, so the text may be larger than its bitmap. Any other mode measures within
    // the box width and cuts the height to the box.
    if (style.overflow == 2) {
        textSize = shrinkToFit(text, attributes, boxW, boxH, style.enableWrap, fontSize);
    } else {
        double constrainW = boxW;
        double constrainH = boxH;
        if (style.overflow == 1) {
            constrainH = 0;
            if (!style.enableWrap) {
                constrainW = 0;
            }
        }
        textSize = measure(text, attributes, constrainW);
        if (constrainH > 0) {
            textSize.height = std::min(textSize.height, constrainH);
        }
    }
    const int textW = static_cast<int>(std::ceil(textSize.width));
    const int textH = static_cast<int>(std::ceil(textSize.height));
    if (textW <= 0 || textH <= 0 || fontSize <= 0) {
        return Data();
    }
    const int bitmapW = boxW != 0 ? static_cast<int>(boxW) : textW;
    const int bitmapH = boxH != 0 ? static_cast<int>(boxH) : textH;
    // The box was checked earlier, but an open side takes the size of the text, which can still be
    // too long.
    if (bitmapW > 16384 || bitmapH > 16384) {
        return Data();
    }
    const float x = horizontalTextStart(align, Size(static_cast<float>(textW), static_cast<float>(textH)),
                                        Size(static_cast<float>(bitmapW), static_cast<float>(bitmapH)));
    // Text taller than the bitmap gets a negative start: with heights of 50 and 30, bottom
    // alignment gives -20 and middle -10, so the overflow falls outside the bitmap. Other vertical
    // values start at the top.
    float y = 0;
    if (vertical == TextAlign::kBottom) {
        y = static_cast<float>(bitmapH - textH);
    } else if (vertical == TextAlign::kMiddle) {
        y = static_cast<float>(bitmapH - textH) / 2;
    }

    auto context = platform::GraphicsContext::createBitmap(bitmapW, bitmapH, 1.0);
    // The copy below reads bitmapW pixels from each row, so a context of another width can't be
    // used.
    if (!context || context->pixelWidth() != bitmapW) {
        return Data();
    }
    // One rectangle serves fill and outline. It has the size of the measured text, not of the
    // bitmap, since x and y already hold the alignment.
    const platform::Rect rect{x, y, static_cast<double>(textW), static_cast<double>(textH)};
    float strokeWidthPercent = 0;
    context->beginTransparencyLayer();
    if (style.stroke.strokeEnabled && style.stroke.strokeSize > 0) {
        // Stroke width as a percentage of the (possibly shrunk) font size. The graphics layer draws
        // no outlined text, so the outline is the text drawn around the fill, half the width away.
        strokeWidthPercent = style.stroke.strokeSize / static_cast<float>(fontSize) * 100;
        platform::TextAttributes strokeAttributes = attributes;
        strokeAttributes.color =
            platform::Color::rgba(style.stroke.strokeColor.r / 255.0, style.stroke.strokeColor.g / 255.0,
                                  style.stroke.strokeColor.b / 255.0, style.stroke.strokeAlpha / 255.0);
        const double d = style.stroke.strokeSize / 2;
        static constexpr int kDirections[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
        // The eight shifted copies must be drawn before the fill, which then covers their inner
        // part and leaves only the rim showing.
        for (const auto& dir : kDirections) {
            const platform::Rect moved{rect.x() + dir[0] * d, rect.y() + dir[1] * d, rect.width(),
                                       rect.height()};
            context->drawText(text, moved, strokeAttributes);
        }
    }
    context->drawText(text, rect, attributes);
    context->endTransparencyLayer();

    const platform::Image picture = context->makeImage();
    if (picture.isNull()) {
        return Data();
    }
    const std::size_t bytes = std::size_t(bitmapW) * bitmapH * 4;
    auto* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (out == nullptr) {
        return Data();
    }
    // Premultiplied ARGB words to R, G, B, A bytes.
    const std::uint32_t* pixels = picture.data();
    // The stride is in bytes and becomes a count of 32-bit words. Source rows are stepped by it
    // because they may be padded, while the output rows are exactly bitmapW pixels long.
    const int stride = picture.stride() / 4;
    for (int row = 0; row < bitmapH; ++row) {
        for (int col = 0; col < bitmapW; ++col) {
            // The word 0x80402010 is written as 40 20 10 80: the alpha moves from the top byte to
            // the end. Shifting the value rather than copying bytes makes the result independent
            // of the machine's byte order.
            const std::uint32_t p = pixels[std::size_t(row) * stride + col];
            unsigned char* d = out + (std::size_t(row) * bitmapW + col) * 4;
            d[0] = static_cast<unsigned char>(p >> 16);
            d[1] = static_cast<unsigned char>(p >> 8);
            d[2] = static_cast<unsigned char>(p);
            d[3] = static_cast<unsigned char>(p >> 24);
        }
    }
    if (layout != nullptr) {
        *layout = Layout{x,
                         y,
                         static_cast<float>(textW),
                         static_cast<float>(textH),
                         fontSize,
                         strokeWidthPercent,
                         attributes.font.familyName()};
    }
    width = bitmapW;
    height = bitmapH;
    hasPremultipliedAlpha = true;
    Data data;
    // The malloc buffer is handed to the Data here and is not freed in this function.
    data.fastSet(out, static_cast<std::int64_t>(bytes));
    return data;
}

namespace {
AccelerometerDispatcher* gAccelerometer = nullptr;
}

AccelerometerDispatcher* AccelerometerDispatcher::getInstance() {
    if (gAccelerometer == nullptr) {
        gAccelerometer = new AccelerometerDispatcher;
    }
    return gAccelerometer;
}

// Also fine when no instance was made, as deleting null does nothing. The next getInstance makes a
// new object, which needs its event dispatcher set again.
void AccelerometerDispatcher::destroyInstance() {
    delete gAccelerometer;
    gAccelerometer = nullptr;
}

// Releases the reference held on the event dispatcher.
AccelerometerDispatcher::~AccelerometerDispatcher() {
    setEventDispatcher(nullptr);
}

// Zero, negative, infinite and NaN intervals are ignored and the previous one stays in force.
void AccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    if (seconds > 0 && std::isfinite(seconds))
        interval_ = seconds;
}

// Holds one reference to the current dispatcher. Setting the same one again returns early, so the
// count stays balanced; null only lets go of the old one.
void AccelerometerDispatcher::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == dispatcher_)
        return;
    if (dispatcher)
        dispatcher->retain();
    if (dispatcher_)
        dispatcher_->release();
    dispatcher_ = dispatcher;
}

// Translates the device's current orientation into the codes 1 to 4 used by the overload below,
// which does the work.
Acceleration AccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    int orientation = 1;
    switch (platform::DeviceProfile::current().orientation) {
        case platform::Orientation::Portrait:
            orientation = 1;
            break;
        case platform::Orientation::PortraitUpsideDown:
            orientation = 2;
            break;
        case platform::Orientation::LandscapeRight:
            orientation = 3;
            break;
        case platform::Orientation::LandscapeLeft:
            orientation = 4;
            break;
    }
    return accelerometer(x, y, z, timestamp, orientation);
}

Acceleration AccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp,
                                                    int orientation) {
    acceleration_ = Acceleration{x, y, z, timestamp};
    const double ax = x, ay = y;
    switch (orientation) {
        case 2:
            acceleration_.x = -ay;
            acceleration_.y = -ax;
            break;
        case 3:
            acceleration_.x = -ay;
            acceleration_.y = ax;
            break;
        case 4:
            acceleration_.x = ay;
            acceleration_.y = -ax;
            break;
        default:
            break;
    }
    if (enabled_ && dispatcher_ != nullptr) {
        // A heap event, and the dispatcher kept for the whole dispatch: a listener may keep the
        // event or switch the accelerometer off (or replace the dispatcher) while it runs.
        EventDispatcher* dispatcher = dispatcher_;
        dispatcher->retain();
        auto* event = new EventAcceleration(acceleration_);
        dispatcher->dispatchEvent(event);
        event->release();
        dispatcher->release();
    }
    return acceleration_;
}

}  // namespace engine
