/*
 * Turns board text into a redeal count and card entries, and writes the same text piece by piece.
 * Reading checks the length first, then the header, then each entry in turn, and stops at the
 * first fault with no partial result. Writing refuses values that do not fit their fields, so what
 * it appends keeps the fixed layout that reading depends on.
 */
#include "table/BoardStateFormat.h"

namespace boardstate {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The caller must make sure that count characters exist from at on. out is written only when all
// of them are digits; "042" builds up as 0, 4, 42.
bool readNumber(std::string_view text, size_t at, size_t count, int& out) {
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

std::nullopt_t refuse(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<Parsed> parse(std::string_view text, int holderCount, std::string* error) {
    // Must come before the subtraction below, which is unsigned and would wrap round for a shorter
    // text.
    if (text.size() < kHeaderLength)
        return refuse(error, "shorter than the header");
    if ((text.size() - kHeaderLength) % kEntryLength != 0)
        return refuse(error, "length " + std::to_string(text.size()) + " is not 2 + 9k");
    if (text[0] != '-' || !isDigit(text[1]))
        return refuse(error, "header is not '-' and a digit");

    Parsed parsed;
    parsed.redeals = text[1] == '9' ? kUnlimitedRedeals : text[1] - '0';
    size_t count = (text.size() - kHeaderLength) / kEntryLength;
    parsed.entries.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        // Entry 1 starts at 2 + 9 = 11: its dashes are at 11, 14 and 18, its digits at 12-13,
        // 15-17 and 19.
        size_t at = kHeaderLength + n * kEntryLength;
        std::string where = "entry " + std::to_string(n) + " (offset " + std::to_string(at) + ")";
        if (text[at] != '-' || text[at + 3] != '-' || text[at + 7] != '-')
            return refuse(error, where + ": dash missing");
        Entry entry;
        if (!readNumber(text, at + 1, 2, entry.holder) || !readNumber(text, at + 4, 3, entry.serial) ||
            !readNumber(text, at + 8, 1, entry.flags))
            return refuse(error, where + ": not a decimal number");
        if (entry.flags > (kFlagFaceUp | kFlagKeyCard))
            return refuse(error, where + ": flags above 3");
        // Digits cannot give a negative number, so the upper bound is enough. Serials are not
        // checked for duplicates here.
        if (entry.holder >= holderCount)
            return refuse(error, where + ": holder " + std::to_string(entry.holder) + " is not registered");
        parsed.entries.push_back(entry);
    }
    return parsed;
}

std::optional<std::string> header(int redeals) {
    if (redeals == kUnlimitedRedeals)
        return std::string("-9");
    // A count of 9 is refused because that digit already means unlimited.
    if (redeals < 0 || redeals > 8)
        return std::nullopt;
    return std::string("-") + static_cast<char>('0' + redeals);
}

bool appendEntry(std::string& out, int holder, int serial, int flags) {
    // Checked before any digit is made: holder 100 would give '0' + 10, which is ':'. Holder 7,
    // serial 42 and flags 3 become "-07-042-3".
    if (holder < 0 || holder > kMaxHolderNumber || serial < 0 || serial > kMaxSerial || flags < 0 ||
        flags > (kFlagFaceUp | kFlagKeyCard))
        return false;
    // "-HH-SSS-F", written by hand: board texts are made after every move.
    const char entry[kEntryLength] = {'-',
                                      static_cast<char>('0' + holder / 10),
                                      static_cast<char>('0' + holder % 10),
                                      '-',
                                      static_cast<char>('0' + serial / 100),
                                      static_cast<char>('0' + serial / 10 % 10),
                                      static_cast<char>('0' + serial % 10),
                                      '-',
                                      static_cast<char>('0' + flags)};
    // The length is passed because the array has no terminating zero.
    out.append(entry, kEntryLength);
    return true;
}

}  // namespace boardstate
