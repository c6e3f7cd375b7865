/*
 * Turns the batch player's arguments into a BatchOptions, stopping at the first one that is wrong.
 * parseBatchOptions splits off each option's name, has valueOf fetch the value and hands both to
 * storeBatch, which checks and stores it. Numeric options live in one table of names, ranges and
 * setters, while the game list and the pool directory are handled by name. Problems travel back as
 * message texts, and an empty optional means success.
 */
#include "autoplay/BatchOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "rules/SolitaireRules.h"

namespace commandline {

bool parseWholeNumber(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // An empty text needs its own test, since strtoll then stops at the terminator just as after a
    // full number. "12x" fails on the leftover x, and a value too big for long long fails on
    // ERANGE.
    if (text.empty() || *end || errno == ERANGE || v < low || v > high)
        return false;
    out = v;
    return true;
}

std::string valueOf(std::span<const char* const> args, size_t& i, std::string_view name) {
    const std::string_view arg = args[i];
    // Relies on name being the part of arg before any '='. For "--deals=5" the name has 7
    // characters and the value starts at 8; "--deals=" yields an empty value.
    if (name.size() < arg.size())
        return std::string(arg.substr(name.size() + 1));
    // The next argument is taken as it stands, even one starting with dashes. At the end of the
    // line `i` stays put.
    return i + 1 < args.size() ? std::string(args[++i]) : std::string();
}

}  // namespace commandline

namespace {

// A whole number option of the batch player: its field and range.
struct BatchNumber {
    std::string_view name;
    long long low, high;
    // A plain function pointer is enough because the setters capture nothing, which lets the table
    // be constexpr.
    void (*store)(BatchOptions&, long long);
};
// The range is checked before a setter runs, so the upper limits must keep fitting the field each
// one casts to. A 0 for --wins or --seconds means no limit in runBatch, and for --search or
// --solve it leaves the search off. batchOptionsHelp repeats several ranges by hand.
constexpr BatchNumber kBatchNumbers[] = {
    {"--first-seed", 0, UINT32_MAX,
     [](BatchOptions& o, long long v) { o.firstSeed = static_cast<uint64_t>(v); }},
    {"--deals", 1, 1000000, [](BatchOptions& o, long long v) { o.deals = static_cast<int>(v); }},
    {"--max-moves", 1, 1000000, [](BatchOptions& o, long long v) { o.maxMoves = static_cast<int>(v); }},
    {"--search", 0, 100000000, [](BatchOptions& o, long long v) { o.searchBudget = static_cast<int>(v); }},
    {"--solve", 0, 100000000, [](BatchOptions& o, long long v) { o.solveExpansions = static_cast<int>(v); }},
    {"--deal-seconds", 1, 86400,
     [](BatchOptions& o, long long v) { o.solveSeconds = static_cast<double>(v); }},
    {"--wins", 0, 1000000, [](BatchOptions& o, long long v) { o.wantWins = static_cast<int>(v); }},
    {"--seconds", 0, 86400, [](BatchOptions& o, long long v) { o.secondsPerGame = static_cast<double>(v); }},
};

// Stores one batch option's value, checked; the message otherwise.
std::optional<std::string> storeBatch(BatchOptions& o, std::string_view name, const std::string& value) {
    if (name == "--pool") {
        o.poolDir = value;
        return std::nullopt;
    }
    if (name == "--games") {
        registerSolitaireRules();
        std::stringstream list(value);
        std::string item;
        long long number = 0;
        // "3,,7" is refused for its empty item, while a trailing comma as in "3,7," adds none.
        // Numbers are appended, so a repeated one is kept twice and runBatch plays that game
        // twice.
        while (std::getline(list, item, ','))
            if (!commandline::parseWholeNumber(item, 0, 82, number) ||
                !solitaireGameNumbered(static_cast<int>(number)))
                return "--games takes solitaire game numbers separated by commas; '" + item + "' is none";
            else
                o.games.push_back(static_cast<int>(number));
        return std::nullopt;
    }
    for (const BatchNumber& option : kBatchNumbers) {
        long long number = 0;
        if (name != option.name)
            continue;
        if (!commandline::parseWholeNumber(value, option.low, option.high, number))
            return std::string(name) + " needs a number from " + std::to_string(option.low) + " to " +
                   std::to_string(option.high);
        option.store(o, number);
        return std::nullopt;
    }
    // parseBatchOptions turns unknown names away first, so this answers only a name accepted there
    // without a branch or table row here.
    return "unknown batch option '" + std::string(name) + "'";
}

}  // namespace

// Options are stored as they are read: after an error, those before it remain in `options`. A
// number given twice keeps its last value.
std::optional<std::string> parseBatchOptions(std::span<const char* const> args, BatchOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Compared whole, since it takes no value; "--verbose=1" ends up as an unknown option.
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        const std::string_view name = arg.substr(0, arg.find('='));
        // Checked before the value is fetched, so a mistyped option at the end of the line is
        // called unknown rather than lacking a value.
        const bool known = name == "--games" || name == "--pool" ||
                           std::any_of(std::begin(kBatchNumbers), std::end(kBatchNumbers),
                                       [&](const BatchNumber& option) { return option.name == name; });
        if (!known)
            return "unknown batch option '" + std::string(arg) + "'";
        // May move `i` onto the value, which the loop's own step then passes.
        const std::string value = commandline::valueOf(args, i, name);
        if (value.empty())
            return std::string(name) + " needs a value";
        if (auto problem = storeBatch(options, name, value))
            return problem;
    }
    return std::nullopt;
}

const char* batchOptionsHelp() {
    return "  --games N,N,...      the solitaire games to play (default: every one)\n"
           "  --first-seed S       the seed of each game's first deal, 0 to 4294967295 (default 1); then "
           "S+1, ...\n"
           "  --deals N            deals of each game, 1 to 1000000 (default 100)\n"
           "  --max-moves N        moves before a deal is given up, 1 to 1000000 (default 400)\n"
           "  --search N           tries up to N moves per deal, stepping back from dead ends\n"
           "  --solve N            a solver searches up to N boards per deal (a multiple of N for games\n"
           "                       searched on a copy of their table), for at most --deal-seconds N seconds\n"
           "                       (default 20), in place of the player's play\n"
           "  --wins N             stops a game after N wins; --seconds N after N seconds\n"
           "  --pool DIR           adds each game's replayed wins to DIR/winnableNN.txt (deals already "
           "there\n"
           "                       stay)\n"
           "  --verbose            a line for each deal";
}
