/*
 * Turns a font file into glyph bitmaps through FreeType and hands them to a FontAtlas. A font
 * opens in loadFace, which takes the file's bytes from a counted cache and the process-wide
 * library on demand; createFontAtlas then builds the atlas and passes it the font's creation
 * reference. getGlyphBitmap renders one glyph, merging in the stroked shape from renderOutline
 * when an outline is set, and pageImage can turn a plain glyph into a distance map. The library
 * handle, user count, shutdown flag and byte cache are shared by all fonts without locking.
 */
#include "engine/scene/FontFreeType.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

namespace engine {
namespace {

// One font file's contents and the number of FontFreeType objects holding them. FreeType reads a
// memory face straight from these bytes, so they must neither move nor be freed while a face on
// them is open.
struct FontData {
    std::vector<unsigned char> bytes;
    int useCount = 0;
};

FT_Library g_library = nullptr;
bool g_shutdownRequested = false;
// A font with an outline counts twice, once for its stroker and once for its face. The library may
// close only at zero, because closing it destroys the objects made from it.
int g_liveUsers = 0;  // faces and strokers made with the library

// The map is allocated once and never deleted, so a font destroyed during static destruction can
// still reach it. References to its values survive rehashing, which keeps the byte buffers in
// place as more fonts are added.
std::unordered_map<std::string, FontData>& fontDataCache() {
    static auto* cache = new std::unordered_map<std::string, FontData>();
    return *cache;
}

// Opens the library on first use and reports whether it is available. Asking for it also cancels a
// pending shutdown, since a new user is about to appear; a later shutdownLibrary call has to
// request it again.
bool library() {
    g_shutdownRequested = false;
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        g_library = nullptr;
    return g_library != nullptr;
}

// Runs from shutdownLibrary and from each font's destructor, so whichever comes last does the
// closing. It does nothing while a face or stroker is counted.
void closeLibraryIfDone() {
    if (g_shutdownRequested && g_liveUsers == 0 && g_library) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
        fontDataCache().clear();
        g_shutdownRequested = false;
    }
}

float freeTypeContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// ---- Anti-aliased Euclidean distance transform (Gustavson and Strand) ----

constexpr double kFar = 1000000.0;

// Gives each partly covered pixel a unit vector pointing towards higher coverage, using a 3x3
// filter. Empty pixels, full pixels and the image's border keep a zero vector. With 0 in the left
// column, 0.5 in the middle and 1 on the right, gx is 3.41 and gy is 0, which normalises to (1,
// 0).
void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    constexpr double kSqrt2 = 1.4142136;
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                // This is the squared length; the root is taken only when it is non-zero, which
                // avoids dividing by zero where the neighbours cancel out.
                const double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    const double l = std::sqrt(length);
                    gx[k] /= l;
                    gy[k] /= l;
                }
            }
        }
    }
}

// Distance from the pixel centre to the edge, from the coverage a and the edge's direction.
double edgeDistance(double gx, double gy, double a) {
    // For an edge parallel to a pixel side, coverage falls linearly with distance: a = 0.75 gives
    // -0.25, meaning the centre lies inside by a quarter pixel. This also covers a zero vector and
    // keeps the division by gx below away from zero.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // Coverage is the same under mirroring and swapping the axes, so every direction is folded
    // into the case gx >= gy > 0.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // a1 is the coverage at which the edge line passes a pixel corner. Below it the covered part
    // is a triangle, above 1 - a1 the uncovered part is one, and between them the distance is
    // linear. For a diagonal edge a1 is 0.5, so a = 0.125 takes the first branch and gives 0.707 -
    // 0.354 = 0.354.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Spreads distances from covered pixels to the rest of the image. distX and distY hold the step
// from a pixel's nearest known edge pixel to the pixel itself, and dist the resulting distance.
// The three inputs are references and must outlive the object; the 16-bit offsets limit the image
// sides to 32767.
struct Sweep {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w, h;
    std::vector<int16_t> distX, distY;
    std::vector<double> dist;

    // Distance of pixel i through neighbour c's nearest edge pixel, offset (dx, dy) from i.
    double through(int c, int dx, int dy) const {
        // Subtracting c's stored offset from its index leads back to the edge pixel c was measured
        // from. A pixel not yet reached has offset zero and so names itself; its coverage of 0
        // then yields kFar below.
        const int closest = c - distX[c] - distY[c] * w;
        if (closest < 0 || closest >= w * h)
            return kFar;
        const double a = std::clamp(img[closest], 0.0, 1.0);
        if (a == 0.0)
            return kFar;
        const double di = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        // Away from the edge pixel the direction of travel replaces the local gradient. One pixel
        // to the right of a fully covered pixel, di is 1 and df is 0.5 - 1 = -0.5, so the distance
        // is 0.5, exactly to the shared side.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a)
                                    : edgeDistance(static_cast<double>(dx), static_cast<double>(dy), a);
        return di + df;
    }
    // Tries neighbour c (offset step from i's view added to c's offset).
    bool relax(int i, int c, int stepX, int stepY) {
        const int nx = distX[c] + stepX;
        const int ny = distY[c] + stepY;
        const double candidate = through(c, nx, ny);
        // An update must gain more than 0.001. Without that margin, rounding differences could
        // keep reporting changes and the loop in run() might not end.
        if (candidate < dist[i] - 0.001) {
            distX[i] = static_cast<int16_t>(nx);
            distY[i] = static_cast<int16_t>(ny);
            dist[i] = candidate;
            return true;
        }
        return false;
    }

    // Seeds empty pixels with kFar, partly covered ones with their own edge distance and full ones
    // with 0, then scans down and up until a whole round changes nothing. Pixels at or below zero
    // are already settled and are skipped.
    void run() {
        const int n = w * h;
        distX.assign(n, 0);
        distY.assign(n, 0);
        dist.assign(n, 0.0);
        for (int i = 0; i < n; ++i) {
            if (img[i] <= 0.0)
                dist[i] = kFar;
            else if (img[i] < 1.0)
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        }
        bool changed = true;
        while (changed) {
            changed = false;
            // Starts at row 1 because the neighbours above are read without a bounds check; row 0
            // gets its distances from the upward scan, which in turn starts one row above the
            // bottom.
            for (int y = 1; y < h; ++y) {
                // Left to right, from above and the left.
                for (int x = 0; x < w; ++x) {
                    const int i = y * w + x;
                    if (dist[i] <= 0.0)
                        continue;
                    if (x > 0) {
                        changed |= relax(i, i - 1, 1, 0);
                        changed |= relax(i, i - w - 1, 1, 1);
                    }
                    changed |= relax(i, i - w, 0, 1);
                    if (x < w - 1)
                        changed |= relax(i, i - w + 1, -1, 1);
                }
                // Right to left, from the right.
                for (int x = w - 2; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0)
                        changed |= relax(i, i + 1, -1, 0);
                }
            }
            for (int y = h - 2; y >= 0; --y) {
                // Right to left, from below and the right.
                for (int x = w - 1; x >= 0; --x) {
                    const int i = y * w + x;
                    if (dist[i] <= 0.0)
                        continue;
                    if (x < w - 1) {
                        changed |= relax(i, i + 1, -1, 0);
                        changed |= relax(i, i + w + 1, -1, -1);
                    }
                    changed |= relax(i, i + w, 0, -1);
                    if (x > 0)
                        changed |= relax(i, i + w - 1, 1, -1);
                }
                // Left to right, from the left.
                for (int x = 1; x < w; ++x) {
                    const int i = y * w + x;
                    if (dist[i] > 0.0)
                        changed |= relax(i, i - 1, 1, 0);
                }
            }
        }
    }
};

// Partly covered pixels beyond half coverage come out negative. They are raised to 0 here because
// the pass over the inverted image measures that side.
std::vector<double> sweep(const std::vector<double>& img, int w, int h) {
    std::vector<double> gx(img.size()), gy(img.size());
    computeGradient(img, w, h, gx, gy);
    Sweep s{img, gx, gy, w, h, {}, {}, {}};
    s.run();
    for (double& d : s.dist)
        d = std::max(d, 0.0);
    // A member of a local object is not moved implicitly on return, so the move is spelled out to
    // avoid copying the whole image.
    return std::move(s.dist);
}

}  // namespace

// Pads the coverage with an empty margin and measures distance twice, to the glyph from outside
// and, on the inverted image, to the background from inside. The input must be tightly packed, one
// byte per pixel.
std::vector<unsigned char> FontFreeType::makeDistanceMap(const unsigned char* bitmap, long width,
                                                         long height) {
    const int w = static_cast<int>(width) + 2 * kDistanceMapSpread;
    const int h = static_cast<int>(height) + 2 * kDistanceMapSpread;
    std::vector<double> img(static_cast<size_t>(w) * h, 0.0);
    // The glyph sits in the middle, the spread all round it, so the atlas's offsets (which take the
    // image's top-left as spread pixels above and left of the glyph) place it where a plain glyph
    // would be.
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            img[static_cast<size_t>((y + kDistanceMapSpread) * w + x + kDistanceMapSpread)] =
                bitmap[y * width + x] / 255.0;
    const std::vector<double> outside = sweep(img, w, h);
    for (double& a : img)
        a = 1.0 - a;
    const std::vector<double> inside = sweep(img, w, h);
    std::vector<unsigned char> out(img.size());
    // Pixels either side of a sharp straight edge are 0.5 away, giving 120 outside and 136 inside.
    // A pixel with coverage 0.75 has distances 0 and 0.25 and gives 132. Values reach 0 at 8
    // pixels outside and 255 just under 8 inside; a blank glyph gives 0 everywhere.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(std::clamp(128.0 - 16.0 * (outside[i] - inside[i]), 0.0, 255.0));
    return out;
}

// The space is appended last, so BASIC yields 95 characters and EXTENDED 189. CUSTOM also returns
// an empty string here; createFontAtlas takes that text from customGlyphs_ instead.
std::string FontFreeType::glyphSetText(GlyphSet set) {
    std::u16string text;
    switch (set) {
        case GlyphSet::BASIC:
            for (char16_t c = 0x21; c <= 0x7E; ++c)
                text.push_back(c);
            break;
        case GlyphSet::EXTENDED:
            text = u"\"!";
            for (char16_t c = 0x23; c <= 0x7E; ++c)
                text.push_back(c);
            for (char16_t c = 0xA1; c <= 0xFE; ++c)
                text.push_back(c);
            break;
        default:
            return {};
    }
    text.push_back(u' ');
    std::string utf8;
    utf16ToUtf8(text, utf8);
    return utf8;
}

FontFreeType* FontFreeType::create(const std::string& fontFile, float fontSize, GlyphSet glyphs,
                                   const char* customGlyphs, bool distanceField, float outline) {
    auto* font = new FontFreeType(distanceField, outline);
    font->glyphSet_ = glyphs;
    if (glyphs == GlyphSet::CUSTOM && customGlyphs)
        font->customGlyphs_ = customGlyphs;
    // A failed load may leave a cache count, a stroker or a face behind. Releasing the only
    // reference runs the destructor, which undoes just the parts that were set up.
    if (!font->loadFace(fontFile, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

void FontFreeType::shutdownLibrary() {
    // Faces and strokers still alive keep the library; it closes when the last of them goes.
    g_shutdownRequested = true;
    closeLibraryIfDone();
}

// Looks up with find rather than the index operator, so asking about an unknown file does not
// create a cache entry.
int FontFreeType::fontDataUseCount(const std::string& fontFile) {
    auto found = fontDataCache().find(fontFile);
    return found == fontDataCache().end() ? 0 : found->second.useCount;
}

FontFreeType::FontFreeType(bool distanceField, float outline) : distanceFieldEnabled_(distanceField) {
    if (outline > 0) {
        outlineSize_ = outline * freeTypeContentScale();
        if (library() && FT_Stroker_New(g_library, &stroker_) == 0) {
            ++g_liveUsers;
            // FreeType takes the radius in 1/64 pixel: an outline of 2 points at content scale 2
            // is 4 pixels, stored as 256.
            strokerRadius_ = static_cast<long>(outlineSize_ * 64);
            FT_Stroker_Set(stroker_, strokerRadius_, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            stroker_ = nullptr;
        }
    }
}

// The order matters: stroker and face go while the library is still open, the face before the
// bytes it reads, and the library is considered for closing only after this font's users are
// subtracted.
FontFreeType::~FontFreeType() {
    if (stroker_) {
        FT_Stroker_Done(stroker_);
        --g_liveUsers;
    }
    if (face_) {
        FT_Done_Face(face_);
        --g_liveUsers;
    }
    if (usesFontData_) {
        auto found = fontDataCache().find(fontName_);
        if (found != fontDataCache().end() && --found->second.useCount <= 0)
            fontDataCache().erase(found);
    }
    closeLibraryIfDone();
}

// Opens the face, picks a character map and sets the size. Any false return leaves partial state
// for the destructor, so a font that failed must be released and not used.
bool FontFreeType::loadFace(const std::string& fontFile, float fontSize) {
    fontName_ = fontFile;
    FontData& data = fontDataCache()[fontFile];
    // The count is taken and flagged before the first possible failure, so the destructor can
    // always balance it. An entry left empty by a failed read disappears with its last user.
    ++data.useCount;
    usesFontData_ = true;
    if (data.bytes.empty()) {
        FileUtils* files = FileUtils::getInstance();
        if (!files)
            return false;
        const Data bytes = files->getDataFromFile(fontFile);
        if (bytes.isNull() || bytes.getSize() <= 0)
            return false;
        data.bytes.assign(bytes.getBytes(), bytes.getBytes() + bytes.getSize());
    }
    if (!library())
        return false;
    if (FT_New_Memory_Face(g_library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()), 0,
                           &face_) != 0) {
        face_ = nullptr;
        return false;
    }
    ++g_liveUsers;
    // Unicode is preferred. A font without such a map, as some symbol fonts are, falls back to the
    // first map with a known encoding, and getEncoding then reports the change.
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
        FT_CharMap usable = nullptr;
        for (FT_Int i = 0; i < face_->num_charmaps && !usable; ++i)
            if (face_->charmaps[i]->encoding != FT_ENCODING_NONE)
                usable = face_->charmaps[i];
        if (!usable || FT_Select_Charmap(face_, usable->encoding) != 0)
            return false;
        encoding_ = usable->encoding;
    }
    // A zero or negative size from a caller or file must not reach FreeType as a size.
    if (!(fontSize > 0))
        return false;
    // At 72 dpi one point equals one pixel, so size 24 at content scale 2 becomes 3072, or 48
    // pixels. A tiny size can truncate to 0, which the next check refuses.
    charSize_ = static_cast<long>(fontSize * 64.0f * freeTypeContentScale());
    if (charSize_ <= 0 || FT_Set_Char_Size(face_, charSize_, charSize_, 72, 72) != 0)
        return false;
    lineHeight_ = static_cast<int>(face_->size->metrics.height >> 6);
    return true;
}

GlyphRenderingFont::Encoding FontFreeType::getEncoding() const {
    if (encoding_ == FT_ENCODING_UNICODE)
        return Encoding::Unicode;
    if (encoding_ == FT_ENCODING_GB2312)
        return Encoding::Gb2312;
    return Encoding::Other;
}

int FontFreeType::getFontAscender() const {
    return face_ ? static_cast<int>(face_->size->metrics.ascender >> 6) : 0;
}

// Strokes the glyph's outer border and rasterises the filled result, which covers the glyph's own
// area as well. The box comes back in 1/64 pixel units rounded to whole pixels, so callers shift
// it by 6; image and box are meaningful only on true. Loading here overwrites the face's glyph
// slot.
bool FontFreeType::renderOutline(uint32_t code, std::vector<unsigned char>& image, FT_BBox& box) {
    if (!stroker_ || FT_Load_Char(face_, code, FT_LOAD_NO_BITMAP) != 0 ||
        face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face_->glyph, &glyph) != 0)
        return false;
    bool done = false;
    // The last two arguments choose the outside border and let FreeType destroy the original glyph
    // once it is replaced. Either way glyph holds one object, freed by the single FT_Done_Glyph
    // below.
    if (FT_Glyph_StrokeBorder(&glyph, stroker_, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
        const long width = (box.xMax - box.xMin) >> 6;
        const long rows = (box.yMax - box.yMin) >> 6;
        if (width > 0 && rows > 0) {
            image.assign(static_cast<size_t>(width * rows), 0);
            FT_Bitmap bitmap{};
            bitmap.buffer = image.data();
            bitmap.width = static_cast<unsigned>(width);
            bitmap.rows = static_cast<unsigned>(rows);
            bitmap.pitch = static_cast<int>(width);
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            bitmap.num_grays = 256;
            // Rendering starts at the coordinate origin, so the box's lower-left corner is moved
            // there first; otherwise parts left of or below the origin would be cut off. The
            // positive pitch makes the top row come first.
            FT_Outline_Translate(outline, -box.xMin, -box.yMin);
            done = FT_Outline_Get_Bitmap(g_library, outline, &bitmap) == 0;
        }
    }
    FT_Done_Glyph(glyph);
    return done;
}

// The returned pointer refers to bitmap_ and holds only until the next call. Null does not always
// mean failure: a space has no pixels but still reports its xAdvance, whereas a failed load or
// failed outline reports zero advance.
const unsigned char* FontFreeType::getGlyphBitmap(uint32_t code, long& width, long& height, Rect& box,
                                                  int& xAdvance) {
    width = height = 0;
    box = Rect();
    xAdvance = 0;
    if (!face_)
        return nullptr;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (distanceFieldEnabled_)
        flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Char(face_, code, flags) != 0)
        return nullptr;
    const FT_Glyph_Metrics& m = face_->glyph->metrics;
    // FreeType measures the bearing upwards from the baseline; the box uses y downwards, hence the
    // sign change. A glyph whose top is 12 pixels above the baseline gets y = -12.
    box = Rect(static_cast<float>(m.horiBearingX >> 6), static_cast<float>(-(m.horiBearingY >> 6)),
               static_cast<float>(m.width >> 6), static_cast<float>(m.height >> 6));
    xAdvance = static_cast<int>(m.horiAdvance >> 6);
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    width = bitmap.width;
    height = bitmap.rows;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer || width == 0 || height == 0) {
        width = height = 0;
        return nullptr;
    }
    // The atlas reads rows of exactly width bytes; FreeType's rows may be padded or run upwards.
    bitmap_.resize(static_cast<size_t>(width * height));
    const int pitch = bitmap.pitch;
    for (long row = 0; row < height; ++row) {
        const long source = pitch >= 0 ? row : height - 1 - row;
        std::memcpy(&bitmap_[static_cast<size_t>(row * width)], bitmap.buffer + source * std::abs(pitch),
                    static_cast<size_t>(width));
    }
    if (outlineSize_ <= 0)
        return bitmap_.data();

    // Outlined: the stroked outline in byte 0 and the glyph in byte 1 of one two-byte image that
    // covers both.
    std::vector<unsigned char> outline;
    FT_BBox ob{};
    if (!renderOutline(code, outline, ob)) {
        width = height = 0;
        box.size = Size();
        xAdvance = 0;
        return nullptr;
    }
    // Both rectangles are brought to FreeType's upward y axis before they are joined. A glyph at x
    // 1..11, y 0..12 with an outline at x -1..13, y -2..14 gives a 14 x 16 image with the glyph
    // placed at column 2, row 2.
    const long glyphMinX = static_cast<long>(box.origin.x);
    const long glyphMaxX = glyphMinX + width;
    const long glyphMinY = -height - static_cast<long>(box.origin.y);
    const long glyphMaxY = -static_cast<long>(box.origin.y);
    const long outlineMinX = ob.xMin >> 6, outlineMaxX = ob.xMax >> 6;
    const long outlineMinY = ob.yMin >> 6, outlineMaxY = ob.yMax >> 6;
    const long outlineWidth = outlineMaxX - outlineMinX, outlineHeight = outlineMaxY - outlineMinY;
    const long minX = std::min(glyphMinX, outlineMinX);
    const long maxY = std::max(glyphMaxY, outlineMaxY);
    const long combinedWidth = std::max(glyphMaxX, outlineMaxX) - minX;
    const long combinedHeight = maxY - std::min(glyphMinY, outlineMinY);
    std::vector<unsigned char> combined(static_cast<size_t>(combinedWidth * combinedHeight) * 2, 0);
    auto put = [&](long x, long y, int channel, unsigned char value) {
        if (x >= 0 && y >= 0 && x < combinedWidth && y < combinedHeight)
            combined[static_cast<size_t>((y * combinedWidth + x) * 2 + channel)] = value;
    };
    for (long y = 0; y < outlineHeight; ++y)
        for (long x = 0; x < outlineWidth; ++x)
            put(outlineMinX - minX + x, maxY - outlineMaxY + y, 0,
                outline[static_cast<size_t>(y * outlineWidth + x)]);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            put(glyphMinX - minX + x, maxY - glyphMaxY + y, 1, bitmap_[static_cast<size_t>(y * width + x)]);
    // Adding the outline size offsets the growth at the top: with maxY 14 and outline 2, y stays
    // -12 as for the plain glyph, while x moves left to the outline's edge.
    box = Rect(static_cast<float>(minX), outlineSize_ - static_cast<float>(maxY),
               static_cast<float>(combinedWidth), static_cast<float>(combinedHeight));
    width = combinedWidth;
    height = combinedHeight;
    bitmap_ = std::move(combined);
    return bitmap_.data();
}

// Outlined glyphs pass through unchanged, since they hold two bytes per pixel and the distance
// transform reads one. Otherwise the sizes grow only after the map is made from the original ones:
// 10 x 12 becomes 16 x 18. The result is overwritten by the next call.
const unsigned char* FontFreeType::pageImage(const unsigned char* bitmap, long& width, long& height) {
    if (!distanceFieldEnabled_ || outlineSize_ > 0)
        return bitmap;
    pageImage_ = makeDistanceMap(bitmap, width, height);
    width += 2 * kDistanceMapSpread;
    height += 2 * kDistanceMapSpread;
    return pageImage_.data();
}

int* FontFreeType::getKerningForText(const std::u16string& text, int& count) const {
    count = static_cast<int>(text.size());
    if (!face_ || text.empty())
        return nullptr;
    // The caller takes ownership and must free the array with delete[]. Entry i is the adjustment
    // between characters i - 1 and i, so entry 0 stays 0, as do pairs with a glyph the font lacks.
    // A kerning of -128 units becomes -2 pixels.
    int* sizes = new int[text.size()]();
    if (FT_HAS_KERNING(face_) && text.size() >= 2) {
        for (size_t i = 1; i < text.size(); ++i) {
            const FT_UInt left = FT_Get_Char_Index(face_, text[i - 1]);
            const FT_UInt right = FT_Get_Char_Index(face_, text[i]);
            FT_Vector kerning{};
            if (left && right && FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &kerning) == 0)
                sizes[i] = static_cast<int>(kerning.x >> 6);
        }
    }
    return sizes;
}

// The first call builds the atlas and gives up the creation reference, so from then on the atlas
// keeps this font alive. Later calls only add a reference to the same atlas. With the dynamic set
// the text is empty and nothing is rendered in advance.
FontAtlas* FontFreeType::createFontAtlas() {
    if (fontAtlas_) {
        // Already built: the caller gets a reference of its own.
        fontAtlas_->retain();
        return fontAtlas_;
    }
    fontAtlas_ = new FontAtlas(this);
    const std::string prerender = glyphSet_ == GlyphSet::CUSTOM ? customGlyphs_ : glyphSetText(glyphSet_);
    std::u16string utf16;
    if (!prerender.empty() && utf8ToUtf16(prerender, utf16))
        fontAtlas_->renderMissingLetters(utf16);
    release();  // the creation reference goes to the atlas, which retained this font
    return fontAtlas_;
}

}  // namespace engine
