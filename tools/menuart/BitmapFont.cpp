/*
 * Turns one outline font into a page PNG and a ".fnt" text. Glyphs are first collected as plain
 * coverage with a border left for the outline, then packed, which fills in their page positions,
 * and only then coloured into the page. The colouring pass and the "char" lines read the same
 * glyph records, so pixels and metrics agree. The FreeType face is needed only up to the kerning
 * step, because bitmaps and metrics are copied out before that.
 */
#include "tools/menuart/BitmapFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/graphics/Image.h"

namespace menuart {

namespace {

// One character from loading to output. A blank one, such as the space, keeps zero width and
// height and empty coverage, yet still carries its advance and gets a "char" line.
struct Glyph {
    unsigned code = 0;
    int width = 0, height = 0;  // with the outline
    int left = 0, top = 0;      // bearing of the bitmap, outline included
    int advance = 0;
    std::vector<uint8_t> coverage;  // width x height
    int x = 0, y = 0;               // on the page
};

// Codes 32 to 126 come first, then a few above 127. The order here is also the packing order and
// the order of the "char" lines.
std::vector<unsigned> characterSet() {
    std::vector<unsigned> codes;
    for (unsigned c = 32; c < 127; ++c)
        codes.push_back(c);
    for (unsigned c : {0xE9u, 0xE8u, 0xE0u, 0xF6u, 0xFCu, 0xE4u, 0xB7u, 0xD7u})
        codes.push_back(c);
    return codes;
}

// Coverage grown by `radius` pixels (a round brush), for the outline.
std::vector<uint8_t> dilate(const std::vector<uint8_t>& src, int w, int h, int radius) {
    std::vector<uint8_t> out(src.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The strongest sample under the brush wins, rather than a sum, so soft edges stay
            // soft in the grown shape. Samples outside the bitmap are skipped.
            int best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // The extra `radius` rounds the brush as if it reached about half a pixel
                    // further. With radius 2 the limit is 6: offset (2,1) gives 5 and counts,
                    // (2,2) gives 8 and does not.
                    if (dx * dx + dy * dy > radius * radius + radius)
                        continue;
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                        best = std::max<int>(best, src[sy * w + sx]);
                }
            out[y * w + x] = static_cast<uint8_t>(best);
        }
    return out;
}

// Maps 0..1 to a byte with rounding, so 0.5 gives 128. The clamp keeps small overshoots from
// wrapping round.
uint8_t channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

}  // namespace

bool writeBitmapFont(const BitmapFontStyle& style, const std::filesystem::path& dir) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "menuart: FreeType did not start\n");
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, style.ttf.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "menuart: cannot read the font %s\n", style.ttf.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    // A width of 0 tells FreeType to use the same size as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixelSize));
    const int pad = style.outline;
    // FreeType gives these metrics in 1/64 pixel, so the shift by 6 yields whole pixels: 1856
    // becomes 29.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6) + 2 * pad;

    std::vector<Glyph> glyphs;
    for (unsigned code : characterSet()) {
        // A character that fails to load is left out, and the "chars count" below follows the
        // glyphs really kept.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.code = code;
        g.advance = static_cast<int>(slot->advance.x >> 6);
        const int bw = static_cast<int>(slot->bitmap.width), bh = static_cast<int>(slot->bitmap.rows);
        if (bw > 0 && bh > 0) {
            // The border makes room for the outline on each side: with an outline of 2, a 10 by 14
            // bitmap becomes 14 by 18. The bearings shift by the same amount, so the letter itself
            // stays in place, and the advance is left unchanged.
            g.width = bw + 2 * pad;
            g.height = bh + 2 * pad;
            g.left = slot->bitmap_left - pad;
            g.top = slot->bitmap_top + pad;
            g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
            // Rows are stepped by the pitch, since FreeType may make a row longer than its visible
            // width.
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    g.coverage[(y + pad) * g.width + x + pad] =
                        slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        }
        glyphs.push_back(std::move(g));
    }
    // Kerning pairs between the letters and digits, where the font has them.
    std::vector<std::array<int, 3>> kernings;
    if (FT_HAS_KERNING(face)) {
        for (auto& a : glyphs)
            for (auto& b : glyphs) {
                // Pairs are limited to codes 33 to 126, punctuation included; the space and the
                // codes above 126 get none.
                if (a.code < 33 || b.code < 33 || a.code > 126 || b.code > 126)
                    continue;
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.code), FT_Get_Char_Index(face, b.code),
                                   FT_KERNING_DEFAULT, &k) == 0 &&
                    (k.x >> 6) != 0)
                    kernings.push_back(
                        {static_cast<int>(a.code), static_cast<int>(b.code), static_cast<int>(k.x >> 6)});
            }
    }
    // Nothing below touches the face: coverage, advances and kerning are held in the function's
    // own vectors by now.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Shelf-pack the glyphs into a square power-of-two page.
    int page = 128;
    // Places the glyphs in rows for a given page size and tells whether they fit in height. One
    // free pixel stays around each glyph and along the page edges. On a 128 page a glyph 30 wide
    // at x = 98 would need 129, so it starts a new row. Each call overwrites the positions of the
    // one before.
    auto pack = [&](int size) {
        int x = 1, y = 1, shelf = 0;
        for (auto& g : glyphs) {
            if (x + g.width + 1 > size) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            g.x = x;
            g.y = y;
            x += g.width + 1;
            shelf = std::max(shelf, g.height);
        }
        return y + shelf + 1 <= size;
    };
    // Packing runs before the limit is tested, so the stored positions belong to the page size
    // finally kept.
    while (!pack(page) && page < 4096)
        page *= 2;

    std::vector<uint32_t> pixels(static_cast<size_t>(page) * page, 0);
    for (const auto& g : glyphs) {
        if (g.coverage.empty())
            continue;
        const auto outline = pad > 0 ? dilate(g.coverage, g.width, g.height, pad) : g.coverage;
        for (int y = 0; y < g.height; ++y) {
            // The fill's tint runs from the top of the line to its baseline.
            const double t =
                std::clamp((ascender - g.top + y) / static_cast<double>(std::max(1, ascender)), 0.0, 1.0);
            // With an ascender of 30, a glyph whose top is 20 above the baseline starts at t =
            // 10/30, a third of the way to the bottom colour. It reaches the full bottom colour at
            // row 20, and rows below the baseline keep it.
            const platform::Color fill{style.top.red + (style.bottom.red - style.top.red) * t,
                                       style.top.green + (style.bottom.green - style.top.green) * t,
                                       style.top.blue + (style.bottom.blue - style.top.blue) * t, 1.0};
            for (int x = 0; x < g.width; ++x) {
                const double cover = g.coverage[y * g.width + x] / 255.0;
                const double ring =
                    pad > 0 ? outline[y * g.width + x] / 255.0 * style.outlineColor.alpha : 0.0;
                // Fill over outline, in premultiplied form.
                const double a = cover + ring * (1 - cover);
                // The outline shows only where the fill leaves room. Where the fill covers half a
                // pixel and the ring is 0.8, alpha is 0.5 + 0.8 * 0.5 = 0.9. The colours are
                // already scaled by their share, so they must not be multiplied by alpha again.
                const double r = fill.red * cover + style.outlineColor.red * ring * (1 - cover);
                const double gg = fill.green * cover + style.outlineColor.green * ring * (1 - cover);
                const double b = fill.blue * cover + style.outlineColor.blue * ring * (1 - cover);
                pixels[static_cast<size_t>(g.y + y) * page + g.x + x] =
                    (uint32_t{channel(a)} << 24) | (uint32_t{channel(r)} << 16) |
                    (uint32_t{channel(gg)} << 8) | channel(b);
            }
        }
    }
    auto image = platform::Image::fromARGB32(page, page, pixels.data());
    const std::string png = style.name + ".png";
    if (!image) {
        std::fprintf(stderr, "menuart: cannot make the page of %s\n", style.name.c_str());
        return false;
    }
    auto bytes = image->encodePNG();
    std::ofstream(dir / png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream fnt(dir / (style.name + ".fnt"));
    fnt << "info face=\"" << style.name << "\" size=" << style.pixelSize
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    // Both the base and each yoffset count from the line's top with the outline added. With
    // ascender 30, outline 2 and a letter rising 20, the stored top is 22, so yoffset is 10 and
    // the baseline lies at 32.
    fnt << "common lineHeight=" << lineHeight << " base=" << ascender + pad << " scaleW=" << page
        << " scaleH=" << page << " pages=1 packed=0\n";
    fnt << "page id=0 file=\"" << png << "\"\n";
    fnt << "chars count=" << glyphs.size() << "\n";
    for (const auto& g : glyphs)
        fnt << "char id=" << g.code << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.left << " yoffset=" << (ascender + pad - g.top)
            << " xadvance=" << g.advance << " page=0 chnl=15\n";
    fnt << "kernings count=" << kernings.size() << "\n";
    for (const auto& k : kernings)
        fnt << "kerning first=" << k[0] << " second=" << k[1] << " amount=" << k[2] << "\n";
    // Closing before the test writes out the buffered text, so a late write error still shows in
    // the stream's state.
    fnt.close();
    if (!fnt || bytes.empty()) {
        std::fprintf(stderr, "menuart: cannot write the font %s\n", style.name.c_str());
        return false;
    }
    return true;
}

}  // namespace menuart
