// Device services of the engine on Linux: the screen density (from the platform's device profile),
// the accelerometer switch (the host feeds samples from a sensor or a script while it is on), and
// text rendered into a premultiplied RGBA bitmap through platform/graphics (Pango and Cairo live
// there). Text rendering keeps no shared state and runs on any thread; the rest is main-thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Data.h"
#include "engine/core/Event.h"
#include "engine/core/Size.h"

namespace engine {

class EventDispatcher;

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0;
    float shadowOpacity = 0;
};

struct FontStroke {
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B(0, 0, 0);
    std::uint8_t strokeAlpha = 255;
    float strokeSize = 0;
};

// A text as the platform renders it. Sizes in pixels of the bitmap (the caller scales points).
struct TextRenderStyle {
    std::string fontName;
    int fontSize = 12;
    TextHAlignment alignment = TextHAlignment::CENTER;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    Size dimensions;  // 0 = unbounded
    Color3B fontFillColor = Color3B(255, 255, 255);
    std::uint8_t fontAlpha = 255;
    FontShadow shadow;  // not drawn on this platform
    FontStroke stroke;
    bool enableWrap = true;
    int overflow = 0;  // 1 clamp, 2 shrink, other values none
};

// Alignment code of getTextureDataForText: low nibble horizontal (1 left, 2 right, 3 centre), high
// nibble vertical (1 top, 2 bottom, 3 centre).
struct TextAlign {
    static constexpr int kLeft = 1, kRight = 2, kCenter = 3;
    static constexpr int kTop = 1, kBottom = 2, kMiddle = 3;
    static constexpr int make(int horizontal, int vertical) { return (vertical << 4) | horizontal; }
};

class Device {
  public:
    // Screen scale x 132 (tablet), 163 (phone) or 160 (other idioms), computed once.
    static int getDPI();
    // Forgets the cached density (tests change the device profile).
    static void resetDPI();

    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float seconds);

    // Premultiplied RGBA bytes (R, G, B, A) of `text` drawn in `style`, width x height x 4. An empty
    // Data on any failure, with the outputs untouched.
    static Data getTextureDataForText(const char* text, const TextRenderStyle& style, int align, int& width,
                                      int& height, bool& hasPremultipliedAlpha);

    // What the last rendering measured, for tests: the text rectangle inside the bitmap, the font
    // size after any shrinking and the stroke width (percent of the font size) it drew with.
    struct Layout {
        float textX = 0, textY = 0, textWidth = 0, textHeight = 0;
        int fontSize = 0;
        float strokeWidthPercent = 0;
        std::string family;
    };
    static Data renderText(const char* text, const TextRenderStyle& style, int align, int& width, int& height,
                           bool& hasPremultipliedAlpha, Layout* layout);
};

// The motion-sensor dispatcher: one instance. The host reads the switch and the interval (it
// samples its sensor while enabled, at most once per interval) and feeds samples through
// accelerometer(); each becomes a heap acceleration event of the event dispatcher set here (the
// director sets its own at start-up). The dispatcher is retained, so a director that goes first
// leaves no dangling pointer. Main thread only.
class AccelerometerDispatcher {
  public:
    static AccelerometerDispatcher* getInstance();
    static void destroyInstance();
    ~AccelerometerDispatcher();

    void setAccelerometerEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Seconds between samples; values that are not positive and finite are ignored.
    void setAccelerometerInterval(float seconds);
    double interval() const { return interval_; }
    // Where the events go (retained); null drops them.
    void setEventDispatcher(EventDispatcher* dispatcher);
    EventDispatcher* eventDispatcher() const { return dispatcher_; }

    // One sample in device axes; remapped by the interface orientation (1 portrait, 2 upside down,
    // 3 landscape right, 4 landscape left; others leave the axes as they are) and dispatched while
    // enabled. Returns the sample as dispatched.
    Acceleration accelerometer(double x, double y, double z, double timestamp, int orientation);
    // The same with the orientation of the current device profile.
    Acceleration accelerometer(double x, double y, double z, double timestamp);

  private:
    bool enabled_ = false;
    double interval_ = 0.02;
    EventDispatcher* dispatcher_ = nullptr;
    Acceleration acceleration_;
};

}  // namespace engine
