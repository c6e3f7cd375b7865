/*
 * Reads bitmap-font descriptions into glyph, kerning and layout tables and caches the results by
 * path. getOrLoad looks in the cache and otherwise goes through create, parseTextFile and
 * parseData, which picks the binary or the text parser from the first bytes. Both parsers fill the
 * same fields through addGlyph and setPageFile. A parse that fails may leave some fields filled,
 * which is why create drops the whole object. The cache is an unguarded global, so calls must stay
 * on one thread.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Null until the first getOrLoad and again after clearCache; each stored pointer carries one
// reference.
std::unordered_map<std::string, BMFontConfiguration*>* g_configurations = nullptr;

// Finds key in line at or after pos and reads the number behind it. Returns the position after the
// number, or npos when the key or a number is missing (the field is then left as it is).
template <typename T>
size_t readNumber(const std::string& line, const char* key, size_t pos, T& out) {
    // The key is matched as plain text, even inside a longer word, so callers pass a position
    // behind the fields already read.
    size_t at = line.find(key, pos);
    if (at == std::string::npos)
        return std::string::npos;
    // The number parsers need a terminated string, which a std::string supplies and a string_view
    // would not.
    const char* start = line.c_str() + at + std::strlen(key);
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_floating_point_v<T>) {
        float value = std::strtof(start, &end);
        if (end == start)
            return std::string::npos;
        out = value;
    } else {
        long long value = std::strtoll(start, &end, 10);
        if (end == start)
            return std::string::npos;
        if constexpr (std::is_unsigned_v<T>) {
            // Unsigned fields keep the low bits, so "id=-1" becomes 4294967295 in a 32-bit id.
            out = static_cast<T>(static_cast<unsigned long long>(value));
        } else {
            // Out-of-range numbers saturate instead of wrapping into nonsense.
            value =
                std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            // For an int16_t field, 40000 has become 32767 by this point.
            out = static_cast<T>(value);
        }
    }
    return static_cast<size_t>(end - line.c_str());
}

// Little-endian: the bytes 2C 01 give 300. Reading byte by byte works at any alignment and on any
// host byte order.
uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
int16_t s16(const unsigned char* p) {
    // The same 16 bits taken as signed: FE FF reads as -2.
    return static_cast<int16_t>(u16(p));
}
uint32_t u32(const unsigned char* p) {
    // Each byte is widened before its shift, so a high top byte is not shifted into the sign bit
    // of an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// The returned pointer rests on the cache's reference and must be retained to be used after
// clearCache. A failed load is not remembered, so the next call for that path reads the file
// again.
BMFontConfiguration* BMFontConfiguration::getOrLoad(const std::string& path) {
    if (!g_configurations)
        g_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    auto found = g_configurations->find(path);
    if (found != g_configurations->end())
        return found->second;
    BMFontConfiguration* config = create(path);
    if (!config)
        return nullptr;
    // create returns an autoreleased object; without this reference the map would be left with a
    // dangling pointer once the pool drains.
    config->retain();
    BMFontConfiguration*& slot = (*g_configurations)[path];
    if (slot)
        slot->release();
    slot = config;
    return config;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& path) {
    auto* config = new BMFontConfiguration();
    if (!config->parseTextFile(path)) {
        config->release();
        return nullptr;
    }
    config->autorelease();
    return config;
}

void BMFontConfiguration::clearCache() {
    if (!g_configurations)
        return;
    // Only the cache's references are dropped, so a configuration retained elsewhere lives on.
    for (auto& entry : *g_configurations)
        entry.second->release();
    delete g_configurations;
    g_configurations = nullptr;
}

bool BMFontConfiguration::parseTextFile(const std::string& path) {
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull() || data.getSize() <= 0)
        return false;
    // The view points into data, which must stay alive until parsing ends; what the parsers keep
    // is copied out of it.
    std::string_view bytes(reinterpret_cast<const char*>(data.getBytes()),
                           static_cast<size_t>(data.getSize()));
    if (!parseData(bytes, path)) {
        engineLog("BMFont: cannot parse %s", printableName(path).c_str());
        return false;
    }
    return true;
}

bool BMFontConfiguration::parseData(std::string_view bytes, const std::string& fntPath) {
    if (bytes.empty())
        return false;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "BMF")
        return parseBinary(bytes, fntPath);
    if (bytes[0] == '\0')
        return false;
    // parseText succeeds whatever the lines contain, so text without any known line gives a
    // configuration with no glyphs.
    return parseText(bytes, fntPath);
}

bool BMFontConfiguration::parseText(std::string_view text, const std::string& fntPath) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line counts too when the file does not end with a line feed.
        size_t stop = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The carriage return is already removed and does not count towards the limit. A longer
        // line is skipped whole and parsing goes on with the next.
        if (line.size() <= kMaxLineLength)
            parseTextLine(line, fntPath);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

void BMFontConfiguration::parseTextLine(std::string_view view, const std::string& fntPath) {
    // A NUL inside a line ends it, as it would for any C-string consumer of the file.
    std::string line(view.substr(0, view.find('\0')));
    // Searching backwards from position 0 tests only the start of the line, without scanning the
    // rest.
    auto startsWith = [&](const char* prefix) { return line.rfind(prefix, 0) == 0; };
    if (startsWith("info face")) {
        readNumber(line, "size=", 0, fontSize_);
        // Text and binary files both list padding as top, right, bottom, left, unlike the order of
        // the struct's members. Starting from the current values lets a short list change only
        // what it names: "padding=1,2" sets top and right.
        int values[4] = {padding_.top, padding_.right, padding_.bottom, padding_.left};
        size_t pos = line.find("padding=");
        if (pos != std::string::npos) {
            pos += std::strlen("padding=");
            int read[4];
            int count = 0;
            const char* p = line.c_str() + pos;
            while (count < 4) {
                char* end = nullptr;
                long v = std::strtol(p, &end, 10);
                if (end == p)
                    break;
                // long can be wider than int, so the value is clamped before it is narrowed.
                read[count++] = static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
                if (*end != ',')
                    break;
                p = end + 1;
            }
            std::copy(read, read + count, values);
        }
        padding_.top = values[0];
        padding_.right = values[1];
        padding_.bottom = values[2];
        padding_.left = values[3];
    } else if (startsWith("common lineHeight")) {
        readNumber(line, "lineHeight=", 0, lineHeight_);
    } else if (startsWith("page id")) {
        size_t open = line.find('"');
        if (open == std::string::npos)
            return;
        size_t close = line.find('"', open + 1);
        // Without a closing quote the name runs to the end of the line. When a file has several
        // page lines, the last accepted name stays.
        std::string_view name = std::string_view(line).substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        setPageFile(name, fntPath);  // a refused name leaves the page as it was
    } else if (startsWith("chars c")) {
        // "chars count=95" also begins with "char", so this test must come before the glyph
        // branch, which would otherwise store a glyph with id 0.
        return;
    } else if (startsWith("char")) {
        BitmapGlyph glyph;
        size_t pos = 0;
        // Each search starts behind the previous number, so fields are found only in the order
        // below. A missing key leaves its field at the default and the position unchanged, and the
        // later keys can still be found.
        auto next = [&](const char* key, auto& field) {
            size_t after = readNumber(line, key, pos, field);
            if (after != std::string::npos)
                pos = after;
        };
        next("id=", glyph.id);
        next("x=", glyph.x);
        next("y=", glyph.y);
        next("width=", glyph.width);
        next("height=", glyph.height);
        next("xoffset=", glyph.xOffset);
        next("yoffset=", glyph.yOffset);
        next("xadvance=", glyph.xAdvance);
        addGlyph(glyph);
    } else if (startsWith("kerning first")) {
        int first = 0, second = 0, amount = 0;
        size_t pos = readNumber(line, "first=", 0, first);
        // Without a first id, the search for the second starts again at the beginning of the line.
        if (pos == std::string::npos)
            pos = 0;
        size_t after = readNumber(line, "second=", pos, second);
        if (after != std::string::npos)
            pos = after;
        readNumber(line, "amount=", pos, amount);
        // The key holds the low 16 bits of each id: 65 and 86 give 65 * 65536 + 86 = 4259926. A
        // repeated pair replaces the earlier amount.
        kernings_[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    }
}

// Walks blocks made of a type byte, a four-byte size and that many bytes of content. A file cut
// off between or inside blocks still succeeds with the blocks read so far, while a font or
// line-height block that is too short, or an unusable page name, fails the whole parse.
bool BMFontConfiguration::parseBinary(std::string_view bytes, const std::string& fntPath) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t pos = 4;  // "BMF" and a version byte
    while (pos < size) {
        if (size - pos < 5)
            break;  // a block header cut short ends the file
        const unsigned char type = data[pos];
        const uint32_t blockSize = u32(data + pos + 1);
        pos += 5;
        // Comparing with the bytes left, rather than adding the size to pos, cannot overflow.
        if (blockSize > size - pos)
            break;  // a block running past the end ends the parsing
        const unsigned char* block = data + pos;
        switch (type) {
            case 1:
                // The last byte read below is block[10], hence at least 11.
                if (blockSize < 11)
                    return false;
                fontSize_ = u16(block);
                padding_.top = block[7];
                padding_.right = block[8];
                padding_.bottom = block[9];
                padding_.left = block[10];
                break;
            case 2:
                if (blockSize < 2)
                    return false;
                lineHeight_ = u16(block);
                break;
            case 3: {
                std::string_view names(reinterpret_cast<const char*>(block), blockSize);
                // Only the first NUL-terminated name is used. Unlike in the text format, a refused
                // name fails the parse.
                size_t nul = names.find('\0');
                if (nul == std::string_view::npos || !setPageFile(names.substr(0, nul), fntPath))
                    return false;
                break;
            }
            case 4:
                // Records are 20 bytes, the last two of which are not read. An incomplete record
                // at the end is ignored: 50 bytes give two glyphs.
                for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                    const unsigned char* r = block + i;
                    BitmapGlyph glyph;
                    glyph.id = u32(r);
                    glyph.x = u16(r + 4);
                    glyph.y = u16(r + 6);
                    glyph.width = u16(r + 8);
                    glyph.height = u16(r + 10);
                    glyph.xOffset = s16(r + 12);
                    glyph.yOffset = s16(r + 14);
                    glyph.xAdvance = s16(r + 16);
                    addGlyph(glyph);
                }
                break;
            case 5:
                // Each 10-byte record holds two 32-bit ids and a signed 16-bit amount, so 25 bytes
                // give two pairs.
                for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                    const unsigned char* r = block + i;
                    kernings_[kerningKey(u32(r), u32(r + 4))] = s16(r + 8);
                }
                break;
            default:
                // Other block types are passed over by their size.
                break;
        }
        pos += blockSize;
    }
    return true;
}

void BMFontConfiguration::addGlyph(const BitmapGlyph& glyph) {
    // The map and the set are changed together so that they hold the same ids; a repeated id
    // replaces the earlier glyph.
    glyphs_[glyph.id] = glyph;
    characterSet_.insert(glyph.id);
}

bool BMFontConfiguration::setPageFile(std::string_view name, const std::string& fntPath) {
    // The page image lies next to the .fnt file: absolute names and ".." steps are refused so a font
    // file cannot make the engine read an image from anywhere else. A backslash is refused as well:
    // it is another system's separator and names no file here.
    if (name.size() > kMaxPageNameLength) {
        engineLog("BMFont: page file \"%s\" in %s is longer than %zu bytes; page refused",
                  printableName(name).c_str(), printableName(fntPath).c_str(), kMaxPageNameLength);
        return false;
    }
    if (name.find('\\') != std::string_view::npos || !isPathInsideFolder(name)) {
        engineLog("BMFont: page file \"%s\" in %s is not a file inside the font's folder; page refused",
                  printableName(name).c_str(), printableName(fntPath).c_str());
        return false;
    }
    // The slash is kept with the folder: "fonts/ui/main.fnt" and "main.png" give
    // "fonts/ui/main.png". A font path without a slash leaves the name alone.
    const size_t dirEnd = fntPath.rfind('/');
    pageFile_ =
        (dirEnd == std::string::npos ? std::string() : fntPath.substr(0, dirEnd + 1)) + std::string(name);
    return true;
}

int BMFontConfiguration::findKerning(uint32_t first, uint32_t second) const {
    // The order of the pair matters, as each id has its own half of the key. A stored amount of 0
    // and an absent pair look the same to the caller.
    auto found = kernings_.find(kerningKey(first, second));
    return found == kernings_.end() ? 0 : found->second;
}

}  // namespace engine
