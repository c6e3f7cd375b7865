/*
 * Translates behaviour codes between their two-character text and a kind with a number. Fixed
 * names are tried first and carry number 0; after them come the no-code dash and then a letter
 * with a digit.
 */
#include "poker/ai/tth_misc.h"

#include <charconv>
#include <string>

namespace mapoker {

namespace {
struct Named {
    std::string_view text;
    std::uint8_t kind;
};
// Matching is case-sensitive: "BN" and "bn" are different kinds.
constexpr Named kNamed[] = {{"X1", 9},  {"X2", 11}, {"CR", 13}, {"CA", 14}, {"CX", 16},
                            {"CC", 15}, {"DR", 17}, {"HU", 18}, {"PN", 19}, {"BN", 20},
                            {"RN", 21}, {"bn", 22}, {"rn", 23}, {"x1", 10}, {"x2", 12}};
constexpr std::string_view kLetters = "PbBrRsSaA";
}  // namespace

std::optional<BehaviourCode> tryParseBv(std::string_view text) {
    if (text.size() != 2)
        return std::nullopt;
    for (const Named& n : kNamed) {
        if (n.text == text)
            return BehaviourCode{n.kind, 0};
    }
    if (text[0] == '-')
        return BehaviourCode{kNoCode, 0};
    // The position in kLetters is the kind, so its order must not change: "A3" becomes kind 8,
    // number 3.
    std::size_t kind = kLetters.find(text[0]);
    if (kind == std::string_view::npos)
        return std::nullopt;
    // The number is one character here; a sign alone or a letter is not a number.
    int number = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 2, number);
    if (ec != std::errc{} || end != text.data() + 2)
        return std::nullopt;
    return BehaviourCode{static_cast<std::uint8_t>(kind), static_cast<std::int8_t>(number)};
}

BehaviourCode parse_bv(std::string_view text) {
    auto code = tryParseBv(text);
    // The empty test keeps substr(1) from throwing its own out-of-range exception before the check
    // failure is built.
    if (!code)
        throw CheckFailure("Expected int, read '" + std::string(text.substr(text.empty() ? 0 : 1)) + "'");
    return *code;
}

std::string bvText(BehaviourCode code) {
    if (code.kind == kNoCode)
        return "--";
    for (const Named& n : kNamed) {
        if (n.kind == code.kind)
            return std::string(n.text);
    }
    // Only numbers 0 to 9 give a digit here, the same range the reader can produce.
    if (code.kind < kLetters.size())
        return std::string{kLetters[code.kind], static_cast<char>('0' + code.number)};
    return "--";
}

}  // namespace mapoker
