// Bitmap fonts for the menus' bitmap-font texts, rasterised with FreeType from an installed
// font: one page PNG (white glyphs, optionally with a dark outline and a vertical tint) and a
// ".fnt" description in the text form, with kerning pairs.
#pragma once

#include <filesystem>
#include <string>

#include "platform/graphics/Color.h"

namespace menuart {

struct BitmapFontStyle {
    std::string name;           // output base name: <name>.fnt and <name>.png
    std::filesystem::path ttf;  // the outline font it is drawn from
    int pixelSize = 32;
    platform::Color top = platform::Color::white();     // fill colour at the glyph tops
    platform::Color bottom = platform::Color::white();  // and at the baseline
    int outline = 0;                                    // pixels of dark outline (0: none)
    platform::Color outlineColor = platform::Color::rgba(0, 0, 0, 0.8);
};

// The printable ASCII range and the few Latin-1 letters the game names use. False with a
// message on stderr when the font cannot be read or a file cannot be written.
bool writeBitmapFont(const BitmapFontStyle& style, const std::filesystem::path& dir);

}  // namespace menuart
