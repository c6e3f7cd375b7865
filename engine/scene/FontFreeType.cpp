#include "engine/scene/FontFreeType.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"

namespace engine {
namespace {

struct FontData {
    std::vector<unsigned char> bytes;
    int useCount = 0;
};

FT_Library g_library = nullptr;
bool g_shutdownRequested = false;
int g_liveFaces = 0;

std::unordered_map<std::string, FontData>& fontDataCache() {
    static auto* cache = new std::unordered_map<std::string, FontData>();
    return *cache;
}

bool library() {
    g_shutdownRequested = false;
    if (!g_library && FT_Init_FreeType(&g_library) != 0)
        g_library = nullptr;
    return g_library != nullptr;
}

void closeLibraryIfDone() {
    if (g_shutdownRequested && g_liveFaces == 0 && g_library) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
        fontDataCache().clear();
        g_shutdownRequested = false;
    }
}

}  // namespace

FontFreeType* FontFreeType::create(const std::string& fontFile, float fontSize, bool distanceField,
                                   float outline) {
    auto* font = new FontFreeType(distanceField, outline);
    if (!font->loadFace(fontFile, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

void FontFreeType::shutdownLibrary() {
    // Faces still alive keep the library; it closes when the last of them goes.
    g_shutdownRequested = true;
    closeLibraryIfDone();
}

int FontFreeType::fontDataUseCount(const std::string& fontFile) {
    auto found = fontDataCache().find(fontFile);
    return found == fontDataCache().end() ? 0 : found->second.useCount;
}

FontFreeType::FontFreeType(bool distanceField, float /*outline*/) : distanceFieldEnabled_(distanceField) {}

FontFreeType::~FontFreeType() {
    if (face_) {
        FT_Done_Face(face_);
        --g_liveFaces;
    }
    if (usesFontData_) {
        auto found = fontDataCache().find(fontName_);
        if (found != fontDataCache().end() && --found->second.useCount <= 0)
            fontDataCache().erase(found);
    }
    closeLibraryIfDone();
}

bool FontFreeType::loadFace(const std::string& fontFile, float fontSize) {
    fontName_ = fontFile;
    FontData& data = fontDataCache()[fontFile];
    ++data.useCount;
    usesFontData_ = true;
    if (data.bytes.empty()) {
        std::ifstream in(fontFile, std::ios::binary);
        data.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data.bytes.empty())
            return false;
    }
    if (!library())
        return false;
    if (FT_New_Memory_Face(g_library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()), 0,
                           &face_) != 0) {
        face_ = nullptr;
        return false;
    }
    ++g_liveFaces;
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
    charSize_ = static_cast<long>(fontSize * 64.0f * Director::getInstance()->getContentScaleFactor());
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
    box = Rect(static_cast<float>(m.horiBearingX >> 6), static_cast<float>(-(m.horiBearingY >> 6)),
               static_cast<float>(m.width >> 6), static_cast<float>(m.height >> 6));
    xAdvance = static_cast<int>(face_->glyph->metrics.horiAdvance >> 6);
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
    return bitmap_.data();
}

int* FontFreeType::getKerningForText(const std::u16string& text, int& count) const {
    count = static_cast<int>(text.size());
    if (!face_ || text.empty())
        return nullptr;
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

FontAtlas* FontFreeType::createFontAtlas() {
    if (fontAtlas_) {
        // Already built: the caller gets a reference of its own.
        fontAtlas_->retain();
        return fontAtlas_;
    }
    fontAtlas_ = new FontAtlas(this);
    release();  // the creation reference goes to the atlas, which retained this font
    return fontAtlas_;
}

}  // namespace engine
