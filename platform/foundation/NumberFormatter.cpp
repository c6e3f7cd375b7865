/*
 * Turns doubles into text in five styles and parses text back for all but the spelled-out one.
 * Rounding works on decimal digits rather than binary arithmetic: the value becomes a digit string
 * with a point position, is cut to the allowed fraction, and is then laid out with padding and
 * commas. Those helpers ignore the sign, so format() puts it back around the symbol, exponent or
 * words. The two fraction limits are kept in order by their setters, the later call winning.
 */
#include "platform/foundation/NumberFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The shortest decimal digits of |v| and the power of ten of the first digit: v = 0.d1d2... * 10^(point).
void shortestDigits(double v, std::string& digits, int& point) {
    // Scientific form gives digits and exponent in one pass: 1234.5 prints as 1.2345e+03, so
    // digits are "12345" and point is 4. For 0.05 they are "5" and -1, a negative point meaning
    // zeros after the decimal point.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string_view s(buf, ec == std::errc() ? static_cast<size_t>(ptr - buf) : 0);
    digits.clear();
    auto e = s.find('e');
    for (char c : s.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    int exponent = 0;
    if (e != std::string_view::npos) {
        auto exp = s.substr(e + 1);
        // from_chars accepts a minus but not a plus, so the plus of "e+03" has to go first.
        if (!exp.empty() && exp.front() == '+') {
            exp.remove_prefix(1);
        }
        std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    }
    point = exponent + 1;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    // Zero gets one fixed form, so callers can count on at least one digit.
    if (digits.empty() || digits == "0") {
        digits.assign(1, '0');
        point = 1;
    }
}

// Rounds the digit string half-even so that at most maxFraction digits follow the decimal point.
void roundHalfEven(std::string& digits, int& point, int maxFraction) {
    // For 1234.5678 and two fraction digits, point 4 gives keep 6; the next digit, 7, rounds
    // "123456" up to "123457", read as 1234.57.
    int keep = point + maxFraction;  // digits to keep
    if (keep >= static_cast<int>(digits.size())) {
        return;
    }
    // The value is then less than a tenth of the last place kept and can only round to zero:
    // 0.0001 with two digits has point -3 and keep -1.
    if (keep < 0) {
        digits.assign(1, '0');
        point = 1;
        return;
    }
    char first = digits[static_cast<size_t>(keep)];
    bool restNonZero = std::any_of(digits.begin() + keep + 1, digits.end(), [](char c) { return c != '0'; });
    // A tie goes to the even neighbour: 2.5 to no decimals stays 2, while 1.5 becomes 2. With keep
    // 0 the digit before counts as an even zero, so 0.5 becomes 0.
    bool previousOdd = keep > 0 && ((digits[static_cast<size_t>(keep - 1)] - '0') % 2 == 1);
    bool up = first > '5' || (first == '5' && (restNonZero || previousOdd));
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        // The carry runs left through nines. When it runs out of digits a 1 goes in front and the
        // point moves: 9.996 to two digits turns "999" into "1000" with point 2, which is 10.00.
        // With keep 0 the loop is skipped and 0.6 becomes 1 the same way.
        int i = keep - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
            digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    if (digits.empty()) {
        digits.assign(1, '0');
        point = 1;
    }
}

std::string group(const std::string& integer) {
    std::string out;
    int n = static_cast<int>(integer.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1234567, before the 2
        // and the 5.
        if (i > 0 && (n - i) % 3 == 0) {
            out += ',';
        }
        out += integer[static_cast<size_t>(i)];
    }
    return out;
}

// isZero reports the value after rounding, so callers can drop the minus: -0.0004 to three digits
// prints as 0.
std::string plainDecimal(double v, int minFraction, int maxFraction, bool grouping, bool& isZero) {
    std::string digits;
    int point = 0;
    shortestDigits(v, digits, point);
    roundHalfEven(digits, point, maxFraction);
    isZero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
    const int length = static_cast<int>(digits.size());
    std::string integer, fraction;
    // Trailing zeros were stripped from the digits, so places past the end are filled in: 1200
    // arrives as "12" with point 4.
    for (int i = 0; i < point; ++i) {
        integer += i < length ? digits[static_cast<size_t>(i)] : '0';
    }
    // A negative index stands for a zero between the decimal point and the first digit: 0.05 has
    // point -1, so the fraction is built as "05".
    for (int i = std::min(point, 0); i < length; ++i) {
        if (i >= point) {
            fraction += i < 0 ? '0' : digits[static_cast<size_t>(i)];
        }
    }
    // Zeros are trimmed only down to the minimum, then added up to it: with a minimum of two, 2.5
    // becomes 2.50.
    while (static_cast<int>(fraction.size()) > minFraction && fraction.back() == '0') {
        fraction.pop_back();
    }
    while (static_cast<int>(fraction.size()) < minFraction) {
        fraction += '0';
    }
    // The integer part is empty when the point is zero or negative, and then a single "0" stands
    // before the decimal point.
    size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
    std::string out = grouping ? group(integer) : integer;
    if (!fraction.empty()) {
        out += "." + fraction;
    }
    return out;
}

const char* const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two entries are placeholders, since numbers below twenty are taken from kOnes.
const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};

// Takes 1 to 999. Zero would come out as "zero", so spellInteger skips empty groups. 342 gives
// "three hundred forty-two".
std::string spellBelowThousand(int n) {
    std::string out;
    if (n >= 100) {
        out = std::string(kOnes[n / 100]) + " hundred";
        n %= 100;
        if (n == 0) {
            return out;
        }
        out += ' ';
    }
    if (n < 20) {
        return out + kOnes[n];
    }
    out += kTens[n / 10];
    if (n % 10) {
        out += std::string("-") + kOnes[n % 10];
    }
    return out;
}

std::string spellInteger(uint64_t n) {
    if (n == 0) {
        return "zero";
    }
    // Seven names cover the whole range of uint64_t, whose largest value is about 18 quintillion.
    static const char* const kScales[] = {"",          " thousand",    " million",    " billion",
                                          " trillion", " quadrillion", " quintillion"};
    std::string out;
    int scale = 0;
    std::vector<std::string> parts;
    while (n > 0) {
        int chunk = static_cast<int>(n % 1000);
        // An empty group adds no words, but the scale still advances: 1000005 gives "one million
        // five". Groups come lowest first, hence the reverse walk below.
        if (chunk) {
            parts.push_back(spellBelowThousand(chunk) + kScales[scale]);
        }
        n /= 1000;
        ++scale;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) {
            out += ' ';
        }
        out += *it;
    }
    return out;
}

}  // namespace

NumberFormatter::NumberFormatter(NumberStyle style) : style_(style) {
    switch (style) {
        case NumberStyle::Decimal:
            minFraction_ = 0;
            maxFraction_ = 3;
            break;
        case NumberStyle::Currency:
            minFraction_ = 2;
            maxFraction_ = 2;
            break;
        case NumberStyle::Percent:
            minFraction_ = 0;
            maxFraction_ = 0;
            break;
        case NumberStyle::Scientific:
        case NumberStyle::SpellOut:
            minFraction_ = 0;
            maxFraction_ = 6;
            grouping_ = false;
            break;
    }
}

const NumberFormatter& NumberFormatter::shared(NumberStyle style) {
    // All five are built on the first call, whichever style is asked for. Being const, they cannot
    // be adjusted through the setters; a caller needing other limits makes its own formatter.
    static const NumberFormatter decimal(NumberStyle::Decimal);
    static const NumberFormatter currency(NumberStyle::Currency);
    static const NumberFormatter percent(NumberStyle::Percent);
    static const NumberFormatter scientific(NumberStyle::Scientific);
    static const NumberFormatter spellOut(NumberStyle::SpellOut);
    switch (style) {
        case NumberStyle::Currency:
            return currency;
        case NumberStyle::Percent:
            return percent;
        case NumberStyle::Scientific:
            return scientific;
        case NumberStyle::SpellOut:
            return spellOut;
        case NumberStyle::Decimal:
            break;
    }
    return decimal;
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    maxFraction_ = std::clamp(digits, 0, 20);
    // Lowering the maximum pulls the minimum down with it, so the minimum never exceeds it.
    minFraction_ = std::min(minFraction_, maxFraction_);
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    minFraction_ = std::clamp(digits, 0, 20);
    maxFraction_ = std::max(minFraction_, maxFraction_);
}

std::string NumberFormatter::format(double value) const {
    if (std::isnan(value)) {
        return "NaN";
    }
    // signbit also reports -0.0 as negative; isZero later keeps its minus from being printed.
    bool negative = std::signbit(value);
    if (std::isinf(value)) {
        return negative ? "-∞" : "∞";
    }
    bool isZero = false;
    switch (style_) {
        case NumberStyle::Decimal: {
            std::string s = plainDecimal(value, minFraction_, maxFraction_, grouping_, isZero);
            return negative && !isZero ? "-" + s : s;
        }
        case NumberStyle::Currency: {
            std::string s =
                currencySymbol_ + plainDecimal(value, minFraction_, maxFraction_, grouping_, isZero);
            // The minus goes before the currency symbol, the order parse() expects.
            return negative && !isZero ? "-" + s : s;
        }
        case NumberStyle::Percent: {
            // Scaling comes before rounding, so the fraction limits apply to the percentage: 0.256
            // with no decimals gives 26%.
            std::string s = plainDecimal(value * 100, minFraction_, maxFraction_, grouping_, isZero) + "%";
            return negative && !isZero ? "-" + s : s;
        }
        case NumberStyle::Scientific: {
            // Negative zero compares equal too, so it prints without a minus.
            if (value == 0) {
                return "0E0";
            }
            std::string digits;
            int point = 0;
            shortestDigits(value, digits, point);
            int exponent = point - 1;
            std::string mantissa = digits.substr(0, 1);
            std::string rest = digits.substr(1);
            // A point of 1 makes the digits read as d.ddd, so the limit applies to the mantissa
            // whatever the magnitude: 12345 keeps exponent 4 and gives 1.2345E4.
            int p = 1;
            roundHalfEven(digits, p, maxFraction_);
            mantissa = digits.substr(0, 1);
            rest = digits.size() > 1 ? digits.substr(1) : "";
            // The inserted 1 made the string a digit longer, so the last zero is dropped and the
            // exponent takes the carry: 9.9999999 ends as 1E1.
            if (p > 1) {  // rounding carried into a new digit (9.9999999 -> 10)
                exponent += p - 1;
                rest = rest.substr(0, rest.empty() ? 0 : rest.size() - 1);
            }
            while (!rest.empty() && rest.back() == '0') {
                rest.pop_back();
            }
            std::string s = mantissa + (rest.empty() ? "" : "." + rest) + "E" + std::to_string(exponent);
            return negative ? "-" + s : s;
        }
        case NumberStyle::SpellOut: {
            double whole = std::trunc(std::fabs(value));
            // The limit keeps the whole part well inside uint64_t, even after rounding.
            if (whole >= 1e18) {
                // Too large to spell out: digits instead.
                std::string digits = plainDecimal(std::fabs(value), 0, 0, true, isZero);
                return negative ? "-" + digits : digits;
            }
            // Round first, then spell the whole part and read out the fraction digit by digit.
            std::string rounded = plainDecimal(std::fabs(value), 0, maxFraction_, false, isZero);
            auto dot = rounded.find('.');
            uint64_t wholePart = 0;
            std::from_chars(rounded.data(),
                            rounded.data() + (dot == std::string::npos ? rounded.size() : dot), wholePart);
            std::string s = spellInteger(wholePart);
            if (dot != std::string::npos) {
                s += " point";
                for (char c : rounded.substr(dot + 1)) {
                    s += std::string(" ") + kOnes[c - '0'];
                }
            }
            return negative && !isZero ? "minus " + s : s;
        }
    }
    return {};
}

std::optional<double> NumberFormatter::parse(std::string_view text) const {
    std::string cleaned;
    bool negative = false;
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') {
        t.remove_prefix(1);
    }
    while (!t.empty() && t.back() == ' ') {
        t.remove_suffix(1);
    }
    // Marks are stripped in the order format() writes them: minus, symbol, number, percent sign.
    // The symbol and the percent sign are optional.
    if (!t.empty() && t.front() == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    if (style_ == NumberStyle::Currency && !currencySymbol_.empty() &&
        t.substr(0, currencySymbol_.size()) == currencySymbol_) {
        t.remove_prefix(currencySymbol_.size());
    }
    bool percent = false;
    if (style_ == NumberStyle::Percent && !t.empty() && t.back() == '%') {
        percent = true;
        t.remove_suffix(1);
    }
    // Commas are dropped wherever they stand, without checking the groups, so "1,23" reads as 123.
    // In scientific style they stay and make the parse fail.
    for (char c : t) {
        if (c == ',' && style_ != NumberStyle::Scientific) {
            continue;
        }
        cleaned += c;
    }
    if (cleaned.empty() || style_ == NumberStyle::SpellOut) {
        return std::nullopt;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(cleaned.data(), cleaned.data() + cleaned.size(), v);
    // The number must use up the whole text: "12abc" is refused, as is a value out of a double's
    // range.
    if (ec != std::errc() || ptr != cleaned.data() + cleaned.size()) {
        return std::nullopt;
    }
    // This style divides with or without the sign: "50" and "50%" both give 0.5.
    if (percent || style_ == NumberStyle::Percent) {
        v /= 100;
    }
    return negative ? -v : v;
}

std::optional<std::string> stringWithNumberStyle(double value, int style) {
    // Checked before the cast, so other numbers answer nullopt instead of reaching the style
    // switch.
    if (style < 1 || style > 5) {
        return std::nullopt;
    }
    return NumberFormatter::shared(static_cast<NumberStyle>(style)).format(value);
}

}  // namespace platform
