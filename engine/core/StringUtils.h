// Text helpers shared by the engine: printf-style formatting into a string, the character
// classes used by label line breaking, strict UTF-8/16/32 conversion and counting, and
// Utf8CharString (UTF-8 text as a vector of characters, for the text-entry field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The shared empty text, for functions that return a string by reference.
extern const std::string kEmptyString;

// Longest text formatString keeps: longer results are cut to this many bytes.
inline constexpr size_t kFormatStringMaxLength = 102399;

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool isUnicodeSpace(char16_t ch);
bool isCJKUnicode(char16_t ch);

// Whole-string conversions in strict mode. False on ill-formed or truncated input; the output
// is then left unchanged. An empty input clears the output and succeeds.
bool utf8ToUtf16(const std::string& utf8, std::u16string& outUtf16);
bool utf8ToUtf32(const std::string& utf8, std::u32string& outUtf32);
bool utf32ToUtf8(const std::u32string& utf32, std::string& outUtf8);
bool utf16ToUtf8(const std::u16string& utf16, std::string& outUtf8);

// Characters of the text up to its first zero byte; 0 when the text is not valid UTF-8.
int getUtf8CharacterCount(const std::string& utf8);
long countUtf8Characters(const char* utf8);
// 1 to 6 by the lead-byte rule (continuation bytes count as 1).
int utf8SequenceLength(unsigned char firstByte);
// Exactly the well-formed sequences of the Unicode Standard, lengths 1 to 4.
bool isWellFormedUtf8Sequence(const unsigned char* bytes, int length);

enum class ConversionResult { Ok = 0, SourceExhausted = 1, TargetExhausted = 2, SourceIllegal = 3 };
enum class ConversionMode { Strict, Lenient };

// Cursor-based converters: on return both cursors point after the last character converted,
// or at the character where conversion stopped.
ConversionResult transcodeUtf8ToUtf16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                      char16_t** targetStart, char16_t* targetEnd, ConversionMode mode);
ConversionResult transcodeUtf8ToUtf32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                      char32_t** targetStart, char32_t* targetEnd, ConversionMode mode);
ConversionResult transcodeUtf32ToUtf8(const char32_t** sourceStart, const char32_t* sourceEnd,
                                      unsigned char** targetStart, unsigned char* targetEnd,
                                      ConversionMode mode);
ConversionResult transcodeUtf16ToUtf32(const char16_t** sourceStart, const char16_t* sourceEnd,
                                       char32_t** targetStart, char32_t* targetEnd, ConversionMode mode);

class Utf8CharString {
  public:
    Utf8CharString() = default;
    explicit Utf8CharString(const std::string& text) { replace(text); }

    // Invalid UTF-8 is taken as empty text.
    void replace(const std::string& text);
    std::string getAsCharSequence() const;
    std::size_t length() const { return chars_.size(); }
    // False when position >= length.
    bool deleteChar(std::size_t position);
    // False when position > length; invalid text inserts nothing and still succeeds.
    bool insert(std::size_t position, const std::string& text);
    const std::vector<std::string>& getChars() const { return chars_; }

  private:
    std::vector<std::string> chars_;
};

}  // namespace engine
