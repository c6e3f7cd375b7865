// The keywords that particle-script translators recognise. Comparisons are exact and
// case-sensitive; a text that differs only in letter case is no keyword.
#pragma once

#include <string>

namespace engine {

inline constexpr int kPUScriptKeywordCount = 423;
// Slots past the listed keywords (up to 999) read as empty strings.
inline constexpr int kPUScriptKeywordSlots = 1000;

// The keyword in a slot; "" for any slot without one.
const char* puKeyword(int slot);
bool isPUKeyword(const std::string& text, const char* keyword);

}  // namespace engine
