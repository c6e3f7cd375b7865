/*
 * Looks up a particle-script keyword by slot number and compares script text with a keyword
 * exactly.
 */
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

const char* puKeyword(int slot) {
    if (slot < 0 || slot >= kPUScriptKeywordCount)
        return "";
    return kPUScriptKeywords[slot];
}

bool isPUKeyword(const std::string& text, const char* keyword) {
    return text == keyword;
}

}  // namespace engine
