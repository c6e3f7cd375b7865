/*
 * Moves text between UTF-8, UTF-16 and UTF-32, counts and splits it by character, formats it and
 * classifies characters. Code that reads UTF-8 takes a length from the lead byte, checks that this
 * many bytes remain, and only then has the sequence validated; the validator reads that many
 * bytes, so the order must stay. The whole-string functions run the cursor converters in Strict
 * mode on a buffer sized for the worst case, and hand it over only on success. UTF-16 reaches
 * UTF-8 by way of UTF-32.
 */
#include "engine/core/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this source file.
const std::string kEmptyString;

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxLegalUtf32 = 0x10FFFF;
constexpr char32_t kSurrogateHighStart = 0xD800;
constexpr char32_t kSurrogateHighEnd = 0xDBFF;
constexpr char32_t kSurrogateLowStart = 0xDC00;
constexpr char32_t kSurrogateLowEnd = 0xDFFF;

bool isSurrogate(char32_t c) {
    return c >= kSurrogateHighStart && c <= kSurrogateLowEnd;
}

// Decodes n bytes already checked by isWellFormedUtf8Sequence.
char32_t decodeUtf8(const unsigned char* s, int n) {
    // Indexed by n, so slot 0 is only a filler. The mask strips the length marker from the lead
    // byte, and each further byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = s[0] & kLeadMask[n];
    for (int i = 1; i < n; ++i)
        value = (value << 6) | (s[i] & 0x3Fu);
    return value;
}

}  // namespace

std::string formatString(const char* format, ...) {
    if (!format)
        return {};
    constexpr size_t kBufferSize = kFormatStringMaxLength + 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return {};
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer.get(), kBufferSize, format, args);
    va_end(args);
    if (length < 0)
        return {};
    // vsnprintf returns the length before cutting, which can exceed the buffer, so the string is
    // built up to the terminator and not from length.
    return std::string(buffer.get());
}

// The no-break spaces 0x00A0 and 0x202F count as spaces too, while the zero-width space 0x200B
// falls just outside the 0x2000 to 0x200A range.
bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// The second range is unbroken, so it takes in CJK punctuation and kana as well as ideographs;
// 0xAC00 to 0xD7AF holds Hangul. Characters above 0xFFFF never match, because their surrogate
// halves lie outside these ranges.
bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FBF) ||
           (ch >= 0xAC00 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

// Looks at the lead byte alone and validates nothing. Lengths 5 and 6 belong to the old, longer
// form of UTF-8, and isWellFormedUtf8Sequence rejects them. The result is at least 1, so a loop
// that steps by it moves forward.
int utf8SequenceLength(unsigned char firstByte) {
    if (firstByte < 0xC0)
        return 1;
    if (firstByte < 0xE0)
        return 2;
    if (firstByte < 0xF0)
        return 3;
    if (firstByte < 0xF8)
        return 4;
    if (firstByte < 0xFC)
        return 5;
    return 6;
}

// The caller must guarantee that length bytes can be read, since only the pointer and the length
// itself are checked here.
bool isWellFormedUtf8Sequence(const unsigned char* bytes, int length) {
    if (!bytes || length < 1 || length > 4)
        return false;
    const unsigned char first = bytes[0];
    // A stray continuation byte (0x80 to 0xBF) gets length 1 from utf8SequenceLength and is
    // rejected here.
    if (length == 1)
        return first < 0x80;
    for (int i = 1; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    // Leads 0xC0 and 0xC1 could only start overlong forms (C1 BF would be 0x7F), and leads above
    // 0xF4 only values past 0x10FFFF.
    if (first < 0xC2 || first > 0xF4)
        return false;
    if (utf8SequenceLength(first) != length)
        return false;
    const unsigned char second = bytes[1];
    // These four leads allow only part of the continuation range in the second byte. For example,
    // E0 9F BF would decode to 0x7FF, which fits in two bytes, and ED A0 80 would decode to the
    // surrogate 0xD800.
    switch (first) {
        case 0xE0:
            return second >= 0xA0;  // no overlong 3-byte forms
        case 0xED:
            return second <= 0x9F;  // no encoded surrogates
        case 0xF0:
            return second >= 0x90;  // no overlong 4-byte forms
        case 0xF4:
            return second <= 0x8F;  // nothing above 0x10FFFF
        default:
            return true;
    }
}

long countUtf8Characters(const char* utf8) {
    if (!utf8)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    size_t remaining = std::strlen(utf8);
    long count = 0;
    while (remaining > 0) {
        int n = utf8SequenceLength(*p);
        // The size test must come first, as it keeps the validator inside the text. One bad
        // sequence voids the whole count, so callers cannot tell invalid text from empty text by
        // the result.
        if (static_cast<size_t>(n) > remaining || !isWellFormedUtf8Sequence(p, n))
            return 0;
        p += n;
        remaining -= static_cast<size_t>(n);
        ++count;
    }
    return count;
}

int getUtf8CharacterCount(const std::string& utf8) {
    // Passing c_str() drops the stored size: a string holding a, b, a zero byte and c counts as 2.
    return static_cast<int>(countUtf8Characters(utf8.c_str()));
}

// The cursors advance in local copies and are stored back at the single exit. The source moves
// only after its units are written, so a caller can resume from the stored cursors without losing
// or repeating a character.
ConversionResult transcodeUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                      char16_t** targetStart, char16_t* targetEnd, ConversionMode mode) {
    ConversionResult result = ConversionResult::Ok;
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        int n = utf8SequenceLength(*source);
        // A sequence cut off by the end of the input is reported before its bytes are validated,
        // so even the tail E2 41 ends as SourceExhausted.
        if (n > sourceEnd - source) {
            result = ConversionResult::SourceExhausted;
            break;
        }
        // The mode is not consulted here: ill-formed bytes stop the conversion in Lenient mode
        // too.
        if (!isWellFormedUtf8Sequence(source, n)) {
            result = ConversionResult::SourceIllegal;
            break;
        }
        char32_t c = decodeUtf8(source, n);
        if (target >= targetEnd) {
            result = ConversionResult::TargetExhausted;
            break;
        }
        if (c <= 0xFFFF) {
            if (isSurrogate(c)) {
                if (mode == ConversionMode::Strict) {
                    result = ConversionResult::SourceIllegal;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacementCharacter);
            } else {
                *target++ = static_cast<char16_t>(c);
            }
        } else if (c > kMaxLegalUtf32) {
            if (mode == ConversionMode::Strict) {
                result = ConversionResult::SourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacementCharacter);
        } else {
            // A pair needs two free units. Stopping before the first is written keeps half a pair
            // out of the target.
            if (target + 1 >= targetEnd) {
                result = ConversionResult::TargetExhausted;
                break;
            }
            // The 20 bits left after the subtraction are split in two halves: 0x1F600 becomes
            // 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
            c -= 0x10000;
            *target++ = static_cast<char16_t>((c >> 10) + kSurrogateHighStart);
            *target++ = static_cast<char16_t>((c & 0x3FF) + kSurrogateLowStart);
        }
        source += n;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Follows the same steps as transcodeUtf8ToUtf16, but each character fills exactly one target
// unit, so a single free slot is enough.
ConversionResult transcodeUtf8ToUtf32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                      char32_t** targetStart, char32_t* targetEnd, ConversionMode mode) {
    ConversionResult result = ConversionResult::Ok;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        int n = utf8SequenceLength(*source);
        if (n > sourceEnd - source) {
            result = ConversionResult::SourceExhausted;
            break;
        }
        if (!isWellFormedUtf8Sequence(source, n)) {
            result = ConversionResult::SourceIllegal;
            break;
        }
        char32_t c = decodeUtf8(source, n);
        if (target >= targetEnd) {
            result = ConversionResult::TargetExhausted;
            break;
        }
        if (c <= kMaxLegalUtf32) {
            if (isSurrogate(c)) {
                if (mode == ConversionMode::Strict) {
                    result = ConversionResult::SourceIllegal;
                    break;
                }
                *target++ = kReplacementCharacter;
            } else {
                *target++ = c;
            }
        } else {
            result = ConversionResult::SourceIllegal;
            *target++ = kReplacementCharacter;
        }
        source += n;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult transcodeUtf32ToUtf8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                      unsigned char** targetStart, unsigned char* targetEnd,
                                      ConversionMode mode) {
    static constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    ConversionResult result = ConversionResult::Ok;
    const char32_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        char32_t c = *source;
        if (mode == ConversionMode::Strict && isSurrogate(c)) {
            result = ConversionResult::SourceIllegal;
            break;
        }
        int bytes;
        if (c < 0x80) {
            bytes = 1;
        } else if (c < 0x800) {
            bytes = 2;
        } else if (c < 0x10000) {
            bytes = 3;
        } else if (c <= kMaxLegalUtf32) {
            bytes = 4;
        } else {
            // Values past 0x10FFFF are replaced in both modes and the loop goes on, but
            // SourceIllegal stays as the result unless the target runs out later. That makes
            // utf32ToUtf8 fail on such input.
            bytes = 3;
            c = kReplacementCharacter;
            result = ConversionResult::SourceIllegal;
        }
        // The full length is tested before the first write, so the target never ends in a partial
        // sequence.
        if (bytes > targetEnd - target) {
            result = ConversionResult::TargetExhausted;
            break;
        }
        // Fills from the last byte back, taking 6 bits each time, and leaves the top bits for the
        // lead byte: 0x20AC gives AC, then 82, and the remaining 0x2 joins 0xE0 as E2.
        for (int i = bytes - 1; i > 0; --i) {
            target[i] = static_cast<unsigned char>((c | 0x80) & 0xBF);
            c >>= 6;
        }
        target[0] = static_cast<unsigned char>(c | kFirstByteMark[bytes]);
        target += bytes;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult transcodeUtf16ToUtf32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                       char32_t** targetStart, char32_t* targetEnd, ConversionMode mode) {
    ConversionResult result = ConversionResult::Ok;
    const char16_t* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        char32_t c = *source;
        int used = 1;
        if (c >= kSurrogateHighStart && c <= kSurrogateHighEnd) {
            // A high surrogate at the very end is SourceExhausted in either mode, since its low
            // half may arrive with the next block of input.
            if (source + 1 >= sourceEnd) {
                result = ConversionResult::SourceExhausted;
                break;
            }
            char32_t low = source[1];
            if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd) {
                // Reverses the split made in transcodeUtf8ToUtf16: 0xD83D 0xDE00 gives 0xF400 +
                // 0x200 + 0x10000 = 0x1F600.
                c = ((c - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + 0x10000;
                used = 2;
            } else if (mode == ConversionMode::Strict) {
                result = ConversionResult::SourceIllegal;
                break;
            } else {
                // Only the high surrogate is consumed, as used stays 1, so the unit after it is
                // examined on its own: 0xD83D 0x0041 becomes 0xFFFD 0x0041.
                c = kReplacementCharacter;
            }
        } else if (c >= kSurrogateLowStart && c <= kSurrogateLowEnd) {
            if (mode == ConversionMode::Strict) {
                result = ConversionResult::SourceIllegal;
                break;
            }
            c = kReplacementCharacter;
        }
        if (target >= targetEnd) {
            result = ConversionResult::TargetExhausted;
            break;
        }
        *target++ = c;
        source += used;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool utf8ToUtf16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // Two units per input byte: the target can never run out.
    std::u16string working(utf8.size() * 2, u'\0');
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    char16_t* target = working.data();
    if (transcodeUtf8ToUtf16(&source, source + utf8.size(), &target, target + working.size(),
                             ConversionMode::Strict) != ConversionResult::Ok)
        return false;
    // The converter has moved target past the last unit written, so the distance from the start is
    // the real length.
    working.resize(static_cast<size_t>(target - working.data()));
    outUtf16 = std::move(working);
    return true;
}

bool utf8ToUtf32(const std::string& utf8, std::u32string& outUtf32) {
    if (utf8.empty()) {
        outUtf32.clear();
        return true;
    }
    // A character takes at least one byte, so one unit per input byte is enough.
    std::u32string working(utf8.size(), U'\0');
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    char32_t* target = working.data();
    if (transcodeUtf8ToUtf32(&source, source + utf8.size(), &target, target + working.size(),
                             ConversionMode::Strict) != ConversionResult::Ok)
        return false;
    working.resize(static_cast<size_t>(target - working.data()));
    outUtf32 = std::move(working);
    return true;
}

bool utf32ToUtf8(const std::u32string& utf32, std::string& outUtf8) {
    if (utf32.empty()) {
        outUtf8.clear();
        return true;
    }
    // Four bytes is the longest sequence the converter writes for one character.
    std::string working(utf32.size() * 4, '\0');
    const char32_t* source = utf32.data();
    auto* target = reinterpret_cast<unsigned char*>(working.data());
    auto* begin = target;
    if (transcodeUtf32ToUtf8(&source, source + utf32.size(), &target, target + working.size(),
                             ConversionMode::Strict) != ConversionResult::Ok)
        return false;
    working.resize(static_cast<size_t>(target - begin));
    outUtf8 = std::move(working);
    return true;
}

bool utf16ToUtf8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    // A surrogate pair shrinks to one character and other units map one to one, so the input size
    // is an upper limit.
    std::u32string utf32(utf16.size(), U'\0');
    const char16_t* source = utf16.data();
    char32_t* target = utf32.data();
    if (transcodeUtf16ToUtf32(&source, source + utf16.size(), &target, target + utf32.size(),
                              ConversionMode::Strict) != ConversionResult::Ok)
        return false;
    utf32.resize(static_cast<size_t>(target - utf32.data()));
    return utf32ToUtf8(utf32, outUtf8);
}

void Utf8CharString::replace(const std::string& text) {
    // Clearing first means rejected text leaves the object empty instead of keeping the old
    // characters. Text that starts with a zero byte also counts 0 and ends up empty.
    chars_.clear();
    if (text.empty() || countUtf8Characters(text.c_str()) == 0)
        return;
    const char* p = text.c_str();
    // Validated above: every sequence is complete and well formed up to the first zero byte.
    while (*p) {
        int n = utf8SequenceLength(static_cast<unsigned char>(*p));
        // Each element holds the 1 to 4 bytes of one code point, so a letter followed by a
        // combining accent takes two positions.
        chars_.emplace_back(p, static_cast<size_t>(n));
        p += n;
    }
}

std::string Utf8CharString::getAsCharSequence() const {
    std::string result;
    for (const std::string& ch : chars_)
        result += ch;
    return result;
}

bool Utf8CharString::deleteChar(std::size_t position) {
    if (position >= chars_.size())
        return false;
    // Positions count elements, not bytes, so a multi-byte character goes as a whole and the
    // remaining text stays valid UTF-8.
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

bool Utf8CharString::insert(std::size_t position, const std::string& text) {
    if (position > chars_.size())
        return false;
    // Splitting into a separate object validates the text before chars_ is changed. A position
    // equal to the current size appends.
    Utf8CharString inserted(text);
    chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(position), inserted.chars_.begin(),
                  inserted.chars_.end());
    return true;
}

}  // namespace engine
