// The text fit shared by the artwork's labels and the menus' texts, with a stand-in font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "artwork/TextFit.h"

namespace {

// A stand-in font: every whole character (UTF-8 sequence) 10 units wide at full size; the bytes of
// a character cut short draw nothing, so a cut inside a character would fit where it must not.
TEST(TextFit, LabelsShrinkToHalfThenEndInAnEllipsis) {
    auto codePoints = [](const std::string& s) {
        long whole = 0;
        for (size_t i = 0; i < s.size();) {
            const auto lead = static_cast<unsigned char>(s[i]);
            const size_t length = lead < 0x80    ? 1
                                  : lead >= 0xf0 ? 4
                                  : lead >= 0xe0 ? 3
                                  : lead >= 0xc0 ? 2
                                                 : 0;
            size_t next = i + 1;
            while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80)
                ++next;
            whole += next - i == length ? 1 : 0;
            i = next;
        }
        return whole;
    };
    const std::string e = "\xc3\xa9";  // é: two bytes
    std::string accents;
    for (int i = 0; i < 23; ++i)
        accents += e;
    std::string cutAccents;
    for (int i = 0; i < 19; ++i)
        cutAccents += e;
    const std::string euro = "\xe2\x82\xac";  // €: three bytes
    std::string euros, cutEuros;
    for (int i = 0; i < 23; ++i)
        euros += euro;
    for (int i = 0; i < 19; ++i)
        cutEuros += euro;
    const struct {
        std::string text;
        double box, minimumScale;
        std::string shown;
        double scale;
    } cases[] = {
        {"", 100, 0.5, "", 1},
        {"Klondike", 100, 0.5, "Klondike", 1},
        {"Tommy Two-Pa", 100, 0.5, "Tommy Two-Pa", 0.825},                // 120 wide: shrinks, whole
        {"Professor Quill Vel", 100, 0.5, "Professor Quill Vel", 0.525},  // 190 wide
        {"Professor Quill of the Northern Reach", 100, 0.5, "Professor Quill of\u2026",
         0.5},                                               // space dropped
        {accents, 100, 0.5, cutAccents + "\u2026", 0.5},     // cut between characters, not bytes
        {euros, 100, 0.5, cutEuros + "\u2026", 0.5},         // ... of three bytes as of two
        {"Tommy Two-Pair", 100, 1.0, "Tommy Two\u2026", 1},  // no shrinking allowed
        {"Klondike", 1, 0.5, "\u2026", 0.5},                 // not even a letter fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int asked = 0;
        const auto fitted = stylekit::fitLabel(
            c.text,
            [&](const std::string& text, double scale) {
                ++asked;
                return static_cast<double>(codePoints(text)) * 10 * scale <= c.box + 1e-9;
            },
            c.minimumScale);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_NEAR(fitted.scale, c.scale, 1e-9);
        EXPECT_LT(asked, 60) << "the fit is found in a bounded number of tries";
    }
    // A bitmap font without the ellipsis character gets three dots.
    const auto dots = stylekit::fitLabel(
        "Tommy Two-Pair",
        [&](const std::string& text, double scale) { return codePoints(text) * 10 * scale <= 100; }, 1.0,
        "...");
    EXPECT_EQ(dots.text, "Tommy T...");
}

}  // namespace
