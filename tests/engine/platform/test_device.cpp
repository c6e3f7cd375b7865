// Device services: density by idiom and scale, text rendered to bitmaps (sizes, alignment offsets,
// font names, shrink-to-fit, stroke width, refusals) and the accelerometer's axis remapping.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/platform/Device.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

using engine::Device;
using engine::TextAlign;
using engine::TextRenderStyle;

// The current profile and the computed density are both shared by the whole process, so both are
// reset here. Otherwise a later test would see this one's device.
class DeviceDensity : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::DeviceProfile::reset();
        Device::resetDPI();
    }
};

// The expected values are a base density times the scale: 132 x 2 = 264 for a tablet, 163 x 3 =
// 489 and 163 x 2 = 326 for a phone, and 160 x 1 for an unspecified idiom.
TEST_F(DeviceDensity, ScaleTimesTheIdiomDensityComputedOnce) {
    struct Case {
        platform::Idiom idiom;
        double scale;
        int dpi;
    };
    const Case cases[] = {{platform::Idiom::Tablet, 2, 264},
                          {platform::Idiom::Phone, 3, 489},
                          {platform::Idiom::Phone, 2, 326},
                          {platform::Idiom::Unspecified, 1, 160}};
    for (const Case& c : cases) {
        platform::DeviceProfile profile;
        profile.idiom = c.idiom;
        profile.scale = c.scale;
        platform::DeviceProfile::setCurrent(profile);
        // getDPI keeps its first answer, so without this reset every case after the first would
        // read 264.
        Device::resetDPI();
        EXPECT_EQ(Device::getDPI(), c.dpi);
    }
    // The profile changes but resetDPI is left out on purpose, so the answer is still the last
    // case's 160.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    EXPECT_EQ(Device::getDPI(), 160) << "cached until reset";
}

// Gathers everything renderText hands back. Width and height start at -1, a size no bitmap can
// have, so an output that was not written can be told from a real one.
struct Rendered {
    engine::Data data;
    int width = -1, height = -1;
    bool premultiplied = false;
    Device::Layout layout;
};

Rendered render(const char* text, const TextRenderStyle& style, int align) {
    Rendered r;
    r.data = Device::renderText(text, style, align, r.width, r.height, r.premultiplied, &r.layout);
    return r;
}

// The default width and height of 0 mean no box: the bitmap then takes the size of the text.
TextRenderStyle style(const std::string& font, int size, float w = 0, float h = 0) {
    TextRenderStyle s;
    s.fontName = font;
    s.fontSize = size;
    s.dimensions = engine::Size(w, h);
    return s;
}

TEST(DeviceText, UnboundedBitmapIsTheRoundedTextSize) {
    const Rendered r =
        render("Klondike", style("Helvetica", 20), TextAlign::make(TextAlign::kCenter, TextAlign::kTop));
    ASSERT_FALSE(r.data.isNull());
    EXPECT_EQ(r.width, static_cast<int>(r.layout.textWidth));
    EXPECT_EQ(r.height, static_cast<int>(r.layout.textHeight));
    EXPECT_EQ(r.layout.textX, 0);
    EXPECT_EQ(r.layout.textY, 0);
    // Glyph sizes depend on the installed face, so width and height are checked against ranges
    // rather than exact numbers.
    EXPECT_GT(r.width, 40);
    EXPECT_LT(r.width, 120);
    EXPECT_GE(r.height, 20);
    EXPECT_LE(r.height, 30);
    // Four bytes per pixel and no padding between rows. The width is widened to 64 bits before
    // multiplying so that the product is not computed in int.
    EXPECT_EQ(r.data.getSize(), int64_t(r.width) * r.height * 4);
    EXPECT_TRUE(r.premultiplied);
    // White text: every pixel premultiplied (colour never above alpha), and some ink drawn.
    int inked = 0;
    for (int64_t i = 0; i < r.data.getSize(); i += 4) {
        const unsigned char* p = r.data.getBytes() + i;
        ASSERT_LE(p[0], p[3]);
        inked += p[3] > 128;
    }
    EXPECT_GT(inked, 20);
}

// In a 200 x 100 box the free space is the box minus the text: all of it goes before the text for
// right or bottom, half of it for centre or middle, and none for left or top.
TEST(DeviceText, AlignmentOffsetsInsideABox) {
    struct Case {
        int h, v;
        bool rightX, bottomY, centreX, centreY;
    };
    const Case cases[] = {
        {TextAlign::kRight, TextAlign::kBottom, true, true, false, false},
        {TextAlign::kCenter, TextAlign::kMiddle, false, false, true, true},
        {TextAlign::kLeft, TextAlign::kTop, false, false, false, false},
    };
    for (const Case& c : cases) {
        const Rendered r = render("Play", style("Helvetica", 18, 200, 100), TextAlign::make(c.h, c.v));
        ASSERT_FALSE(r.data.isNull());
        EXPECT_EQ(r.width, 200);
        EXPECT_EQ(r.height, 100);
        // With neither flag set, as for left and top, the expected offset falls through to 0.
        const float expectX = c.rightX    ? 200 - r.layout.textWidth
                              : c.centreX ? (200 - r.layout.textWidth) / 2
                                          : 0;
        const float expectY = c.bottomY   ? 100 - r.layout.textHeight
                              : c.centreY ? (100 - r.layout.textHeight) / 2
                                          : 0;
        EXPECT_FLOAT_EQ(r.layout.textX, expectX) << c.h << "/" << c.v;
        EXPECT_FLOAT_EQ(r.layout.textY, expectY) << c.h << "/" << c.v;
    }
    // Bottom right: the ink sits in the bottom-right corner, nothing in the top-left quarter.
    const Rendered r = render("Play", style("Helvetica", 18, 200, 100),
                              TextAlign::make(TextAlign::kRight, TextAlign::kBottom));
    // Adds up the alpha bytes of the first 100 columns in the first 50 rows. Alpha is the fourth
    // byte of a pixel and cannot be negative, so a sum of 0 means that no pixel there is inked.
    int topLeft = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x)
            topLeft += r.data.getBytes()[(y * 200 + x) * 4 + 3];
    }
    EXPECT_EQ(topLeft, 0);
}

// The expected family is the face that stands in for the requested one. The first two cases show
// that a folder and a .ttf ending make no difference to the name looked up.
TEST(DeviceText, FontNamesMapToInstalledFaces) {
    struct Case {
        const char* name;
        const char* family;
    };
    const Case cases[] = {
        {"fonts/Marker Felt.ttf", "DejaVu Sans"},
        {"Marker Felt", "DejaVu Sans"},
        {"Thonburi", "DejaVu Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        const Rendered r = render("Aa", style(c.name, 16), 0x11);
        ASSERT_FALSE(r.data.isNull()) << c.name;
        EXPECT_EQ(r.layout.family, c.family) << c.name;
    }
    // Which face an unknown name ends up with depends on the system, so the test asks merely that
    // there is one.
    const Rendered unknown = render("Aa", style("No Such Font", 16), 0x11);
    ASSERT_FALSE(unknown.data.isNull());
    EXPECT_FALSE(unknown.layout.family.empty()) << "falls back to the system font";
}

TEST(DeviceText, ShrinkToFitLowersTheSizeAndAlwaysEnds) {
    TextRenderStyle shrink = style("Helvetica", 40, 60, 20);
    // Overflow 2 turns shrinking on: the size goes down from 40 until the text fits the 60 x 20
    // box.
    shrink.overflow = 2;
    const Rendered small = render("A rather long title", shrink, 0x11);
    ASSERT_FALSE(small.data.isNull());
    EXPECT_LT(small.layout.fontSize, 40);
    EXPECT_LE(small.layout.textWidth, 60);
    EXPECT_LE(small.layout.textHeight, 20);

    // A text that fits keeps the style's size (the first step lowers size + 1 to it).
    TextRenderStyle roomy = style("Helvetica", 12, 300, 100);
    roomy.overflow = 2;
    EXPECT_EQ(render("Hi", roomy, 0x11).layout.fontSize, 12);

    // An empty text never measures: the loop ends and the rendering fails.
    EXPECT_TRUE(render("", shrink, 0x11).data.isNull());
    // A box too small for any size ends too.
    TextRenderStyle tiny = style("Helvetica", 30, 1, 1);
    tiny.overflow = 2;
    // No result is checked, because the point is that the call returns at all for a 1 x 1 box.
    render("Wide text", tiny, 0x11);
}

// A stroke of 2 on a 20 point font is 2 / 20 x 100 = 10 percent.
TEST(DeviceText, StrokeWidthIsAPercentOfTheFontSize) {
    TextRenderStyle stroked = style("Helvetica", 20);
    stroked.stroke.strokeEnabled = true;
    stroked.stroke.strokeSize = 2;
    stroked.stroke.strokeColor = engine::Color3B(255, 0, 0);
    // The fill has no red in it, so a pixel whose first byte is above 100 can come from the
    // outline alone.
    stroked.fontFillColor = engine::Color3B(0, 0, 255);
    const Rendered r = render("O", stroked, 0x11);
    ASSERT_FALSE(r.data.isNull());
    EXPECT_FLOAT_EQ(r.layout.strokeWidthPercent, 10);
    int red = 0;
    for (int64_t i = 0; i < r.data.getSize(); i += 4)
        red += r.data.getBytes()[i] > 100;
    EXPECT_GT(red, 0) << "the outline is drawn in the stroke colour";
}

// Besides null and empty text, two strings are malformed UTF-8: one has a lead byte without a
// valid continuation byte, the other encodes a surrogate, which UTF-8 does not allow.
TEST(DeviceText, RefusalsLeaveTheOutputsUntouched) {
    const char* cases[] = {nullptr, "", "bad \xC3\x28 utf-8", "\xED\xA0\x80 surrogate"};
    for (const char* text : cases) {
        // -7 is no possible size, so finding it afterwards proves that the refused call did not
        // write to its outputs.
        int w = -7, h = -7;
        bool premultiplied = false;
        EXPECT_TRUE(
            Device::getTextureDataForText(text, style("Helvetica", 12), 0x11, w, h, premultiplied).isNull());
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
        EXPECT_FALSE(premultiplied);
    }
}

TEST(Accelerometer, SamplesAreRemappedByOrientationAndDispatched) {
    auto* accel = engine::AccelerometerDispatcher::getInstance();
    struct Case {
        int orientation;
        double x, y;
    };
    // From the sample (x, y) = (0.25, 0.5), orientation 2 gives (-y, -x), 3 gives (-y, x) and 4
    // gives (y, -x). Orientation 1 and the unknown 9 pass it through unchanged.
    const Case cases[] = {{1, 0.25, 0.5}, {2, -0.5, -0.25}, {3, -0.5, 0.25}, {4, 0.5, -0.25}, {9, 0.25, 0.5}};
    for (const Case& c : cases) {
        // The remapped sample is returned even though no dispatcher is set and the accelerometer
        // is not enabled yet, so the mapping can be checked without any listener.
        const engine::Acceleration a = accel->accelerometer(0.25, 0.5, -1, 3.0, c.orientation);
        EXPECT_DOUBLE_EQ(a.x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(a.y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(a.z, -1);
        EXPECT_DOUBLE_EQ(a.timestamp, 3.0);
    }
    engine::EventDispatcher dispatcher;
    dispatcher.setEnabled(true);
    int received = 0;
    auto* listener = engine::EventListenerAcceleration::create([&](engine::Acceleration* a, engine::Event*) {
        ++received;
        // Orientation 3 turns y = 0.5 into x = -0.5, so the listener receives the remapped sample
        // and not the raw one.
        EXPECT_DOUBLE_EQ(a->x, -0.5);
    });
    dispatcher.addEventListenerWithFixedPriority(listener, 1);
    accel->setEventDispatcher(&dispatcher);
    accel->accelerometer(0.25, 0.5, 0, 0, 3);
    EXPECT_EQ(received, 0) << "off until enabled";
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(0.1f);
    accel->accelerometer(0.25, 0.5, 0, 0, 3);
    EXPECT_EQ(received, 1);
    // The interval went in as a float, and 0.1f is not exactly the double 0.1, hence the
    // tolerance.
    EXPECT_NEAR(accel->interval(), 0.1, 1e-6);
    // The singleton was given a pointer to the local dispatcher, so it is destroyed while that
    // dispatcher still exists.
    engine::AccelerometerDispatcher::destroyInstance();
}

}  // namespace
