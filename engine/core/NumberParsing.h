// Locale-independent number parsing shared inside engine/core (the process may run with
// LC_NUMERIC set from the environment; engine data always uses '.' and ASCII digits).
#pragma once

namespace engine {

// strtod rules in the "C" locale: leading blanks, sign, decimal/hex/inf/nan; 0 without digits.
double parseDoublePrefix(const char* text, const char** end = nullptr);
// strtol rules in base 10 in the "C" locale, saturating at the ends of long.
long parseLongPrefix(const char* text, const char** end = nullptr);
// strtoul rules in base 10 cut to 32 bits ("-1" gives 4294967295); magnitudes above
// 4294967295 saturate to it.
unsigned int parseUnsigned32Prefix(const char* text);

}  // namespace engine
