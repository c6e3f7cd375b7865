/*
 * Turns the leading number of a C string into a double, a long or a 32-bit unsigned value,
 * whatever locale the process runs in. The first two functions pass the text to the C library with
 * one cached "C" locale and report through end where reading stopped. The unsigned one scans the
 * digits itself, so its limit is that of unsigned int and does not vary with the width of long.
 * Null text gives 0.
 */
#include "engine/core/NumberParsing.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace engine {

namespace {

locale_t cLocale() {
    // Created once and kept for the life of the process.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

double parseDoublePrefix(const char* text, const char** end) {
    if (!text) {
        if (end)
            *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    double value = strtod_l(text, &stop, cLocale());
    if (end)
        *end = stop;
    return value;
}

long parseLongPrefix(const char* text, const char** end) {
    if (!text) {
        if (end)
            *end = text;
        return 0;
    }
    char* stop = nullptr;
    long value = strtol_l(text, &stop, 10, cLocale());
    if (end)
        *end = stop;
    return value;
}

unsigned int parseUnsigned32Prefix(const char* text) {
    if (!text)
        return 0;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    unsigned long long magnitude = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        // Testing after each digit means magnitude is at most 4294967295 before the next
        // multiplication, so the sum cannot overflow 64 bits.
        if (magnitude > UINT_MAX) {
            saturated = true;
            break;
        }
    }
    if (saturated)
        return UINT_MAX;  // like strtoul on overflow, whatever the sign
    unsigned int value = static_cast<unsigned int>(magnitude);
    // As the C library does, a minus sign negates in unsigned arithmetic.
    return negative ? 0u - value : value;
}

}  // namespace engine
