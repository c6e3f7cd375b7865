// The text form of a whole table: "-" and a redeal digit (9 = unlimited), then one
// "-%02d-%03d-%d" entry (holder undo tag, card serial, flags 1 face up + 2 key card) per
// card. Pure functions, no table needed: the reader in CardGame validates a string here
// completely before it touches a single card.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boardstate {

inline constexpr int kHeaderLength = 2;
inline constexpr int kEntryLength = 9;
inline constexpr int kFlagFaceUp = 1;
inline constexpr int kFlagKeyCard = 2;
// The entry's holder field has two digits, so only holders 0..99 can carry cards.
inline constexpr int kMaxHolderNumber = 99;
inline constexpr int kMaxSerial = 999;
inline constexpr int kUnlimitedRedeals = -1;

struct Entry {
    int holder = 0;
    int serial = 0;
    int flags = 0;
    bool operator==(const Entry&) const = default;
};

struct Parsed {
    int redeals = 0;  // -1 for unlimited
    std::vector<Entry> entries;
};

// Parses and validates the whole string: length 2 + 9k, '-' where dashes belong, decimal
// digits where digits belong, flags 0 to 3 and holder numbers below holderCount. Answers
// nothing (and a reason in *error) for any malformed string.
std::optional<Parsed> parse(std::string_view text, int holderCount, std::string* error = nullptr);

// The header for a redeal count: 0..8 as the digit, unlimited (-1) as 9. Other counts
// cannot be carried; they answer nothing.
std::optional<std::string> header(int redeals);

// Appends one entry. Answers false (and appends nothing) when the holder does not fit the
// two-digit field, the serial the three-digit one, or the flags one digit 0..3.
bool appendEntry(std::string& out, int holder, int serial, int flags);

}  // namespace boardstate
