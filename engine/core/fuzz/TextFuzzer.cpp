// Feeds arbitrary bytes to the engine's text entry points that read outside input: the
// geometry parsers, the UTF converters and counters, the decimal parser and Value's string
// conversions. Any crash or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/GeometryParser.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Utils.h"
#include "engine/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)engine::pointFromString(text);
    (void)engine::sizeFromString(text);
    (void)engine::rectFromString(text);
    (void)engine::textToDouble(text.c_str());
    (void)engine::getUtf8CharacterCount(text);

    std::u16string utf16;
    std::u32string utf32;
    std::string back;
    if (engine::utf8ToUtf16(text, utf16))
        (void)engine::utf16ToUtf8(utf16, back);
    if (engine::utf8ToUtf32(text, utf32))
        (void)engine::utf32ToUtf8(utf32, back);
    std::u32string raw(size / 4, U'\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char32_t>(data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 |
                                       static_cast<uint32_t>(data[4 * i + 3]) << 24);
    (void)engine::utf32ToUtf8(raw, back);

    engine::Utf8CharString chars(text);
    (void)chars.insert(chars.length() / 2, text);
    (void)chars.getAsCharSequence();

    engine::Value value(text);
    (void)value.asByte();
    (void)value.asInt();
    (void)value.asUnsignedInt();
    (void)value.asFloat();
    (void)value.asBool();
    return 0;
}
