/*
 * Keeps a strategy parameter set as one packed byte block and converts it to and from a line-based
 * text. Offset functions map pre-flop sections, code rows and thresholds to byte positions, and
 * both the accessors and the text functions go through them, so the layout is fixed in one place.
 * The catalogue reads set files from a folder, parses each one completely and only then publishes
 * it as a shared, read-only set.
 */
#include "poker/ai/tth_params.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "poker/ai/tth_misc.h"

namespace mapoker {

namespace {

// Each start is the previous start plus nine codes per row: 60 x 9 = 540, 540 + 35 x 9 = 855, 855
// + 15 x 9 = 990. Changing a row count therefore moves the starts after it.
constexpr int kFirstCode[kBoardKinds] = {0, 540, 855, 990};
constexpr int kRows[kBoardKinds] = {60, 35, 15, 15};
constexpr const char* kKindNames[kBoardKinds] = {"nopair", "pair", "twopair", "trips"};
// A name's position is its section number, so this order must agree with sectionOf.
constexpr const char* kSectionNames[kPreflopSections] = {
    "pair", "s0", "s1", "s2", "s3", "o0", "o1", "o2", "o3", "sA", "sK", "sQ", "sJ",
    "sT",   "s9", "s8", "s7", "oA", "oK", "oQ", "oJ", "oT", "o9", "o8", "o7"};

int indexOf(const char* const* names, int count, const std::string& name) {
    for (int i = 0; i < count; ++i) {
        if (name == names[i])
            return i;
    }
    return -1;
}

}  // namespace

int ParamSet::sectionOf(bool pair, bool suited, int gap, int highRank) {
    // Pairs must be taken out first: their gap is -1, which would pass the next test and land in
    // section 4, a suited one.
    if (pair)
        return 0;
    if (gap <= 3)
        return (suited ? 1 : 5) + gap;
    // With a gap of at least 4 the high rank is at least 5, so each group has eight sections.
    // King-seven offsuit has high rank 11 and gap 5, giving 17 + 1 = 18, "oK".
    return (suited ? 9 : 17) + (12 - highRank);
}

int ParamSet::preflopOffset(int section, int situation, int seatClass, bool raise) {
    MAPOKER_CHECK(section >= 0 && section < kPreflopSections && situation >= 0 && situation < 6 &&
                  seatClass >= 0 && seatClass < 7);
    // A triple takes 3 bytes, seven seat classes 21, call plus raise 42, and six situations 252.
    // Section 1, situation 2, seat class 3, raise gives 8 + 252 + 84 + 21 + 9 = 374.
    return 8 + 252 * section + 42 * situation + (raise ? 21 : 0) + 3 * seatClass;
}

PreflopTriple ParamSet::preflop(int section, int situation, int seatClass, bool raise) const {
    int o = preflopOffset(section, situation, seatClass, raise);
    // The percentage is read as an unsigned byte, the other two as signed bytes, so negative
    // values survive storage.
    return PreflopTriple{bytes_[o], static_cast<std::int8_t>(bytes_[o + 1]),
                         static_cast<std::int8_t>(bytes_[o + 2])};
}

void ParamSet::setPreflop(int section, int situation, int seatClass, bool raise, PreflopTriple t) {
    int o = preflopOffset(section, situation, seatClass, raise);
    bytes_[o] = static_cast<std::uint8_t>(t.percent);
    bytes_[o + 1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(t.first));
    bytes_[o + 2] = static_cast<std::uint8_t>(static_cast<std::int8_t>(t.second));
}

int ParamSet::rowsOf(int boardKind) {
    return boardKind >= 0 && boardKind < kBoardKinds ? kRows[boardKind] : 0;
}

int ParamSet::codeOffset(int boardKind, int row, int k) {
    MAPOKER_CHECK(boardKind >= 0 && boardKind < kBoardKinds);
    MAPOKER_CHECK(row >= 1 && row <= kRows[boardKind] && k >= 0 && k < 9);
    // Codes start where the 25 pre-flop sections end, 8 + 25 x 252 = 6308, and take two bytes
    // each. Rows count from 1: the last code of "nopair" row 60 is at 7386, and "pair" row 1
    // begins at 7388.
    return 6308 + 2 * (kFirstCode[boardKind] + 9 * (row - 1) + k);
}

BehaviourCode ParamSet::code(int boardKind, int row, int k) const {
    int o = codeOffset(boardKind, row, k);
    return BehaviourCode{bytes_[o], static_cast<std::int8_t>(bytes_[o + 1])};
}

void ParamSet::setCode(int boardKind, int row, int k, BehaviourCode code) {
    int o = codeOffset(boardKind, row, k);
    bytes_[o] = code.kind;
    bytes_[o + 1] = static_cast<std::uint8_t>(code.number);
}

int ParamSet::threshold(int index, int street) const {
    MAPOKER_CHECK(index >= 0 && index < kThresholds && street >= 0 && street < 3);
    int o = 8568 + 12 * index + 4 * street;
    // Stored lowest byte first and assembled unsigned, so the result does not depend on the
    // machine's byte order and negative values come back intact.
    std::uint32_t v =
        static_cast<std::uint32_t>(bytes_[o]) | (static_cast<std::uint32_t>(bytes_[o + 1]) << 8) |
        (static_cast<std::uint32_t>(bytes_[o + 2]) << 16) | (static_cast<std::uint32_t>(bytes_[o + 3]) << 24);
    return static_cast<std::int32_t>(v);
}

void ParamSet::setThreshold(int index, int street, int value) {
    MAPOKER_CHECK(index >= 0 && index < kThresholds && street >= 0 && street < 3);
    int o = 8568 + 12 * index + 4 * street;
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes_[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Accepts entries in any order, and a repeated entry overwrites the earlier one. The seen flags
// record what was given, and a set is returned only when every table is complete. On failure
// `error`, if given, holds the line and reason; on success it is left alone.
std::optional<ParamSet> ParamSet::fromText(std::string_view text, std::string* error) {
    ParamSet set;
    std::array<bool, kPreflopSections * 6 * 2> preSeen{};
    std::array<bool, 125> rowSeen{};
    std::array<bool, kThresholds> thresholdSeen{};
    auto fail = [error](int line, const std::string& why) -> std::optional<ParamSet> {
        if (error)
            *error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos)
            raw.erase(hash);
        std::istringstream line(raw);
        std::string word;
        if (!(line >> word))
            continue;
        if (word == "pre") {
            std::string section, what;
            // A missing number leaves -1 here, and a non-numeric one stops the stream so that
            // `what` stays empty; the test below refuses both.
            int situation = -1;
            line >> section >> situation >> what;
            int sec = indexOf(kSectionNames, kPreflopSections, section);
            if (sec < 0 || situation < 0 || situation > 5 || (what != "call" && what != "raise")) {
                return fail(lineNo, "bad pre-flop line");
            }
            bool raise = what == "raise";
            for (int seat = 0; seat < 7; ++seat) {
                std::string triple;
                int p = 0, a = 0, b = 0;
                char extra = 0;
                // The trailing %c catches leftovers: "35/2/-1" converts three fields, "35/2/-1x"
                // four, and is refused. The limits keep each value within its stored byte.
                if (!(line >> triple) || std::sscanf(triple.c_str(), "%d/%d/%d%c", &p, &a, &b, &extra) != 3 ||
                    p < 0 || p > 100 || a < -128 || a > 127 || b < -128 || b > 127) {
                    return fail(lineNo, "bad pre-flop triple '" + triple + "'");
                }
                set.setPreflop(sec, situation, seat, raise, PreflopTriple{p, a, b});
            }
            preSeen[(sec * 6 + situation) * 2 + (raise ? 1 : 0)] = true;
        } else if (word == "codes") {
            std::string kindName;
            int row = 0;
            line >> kindName >> row;
            int kind = indexOf(kKindNames, kBoardKinds, kindName);
            if (kind < 0 || row < 1 || row > kRows[kind])
                return fail(lineNo, "bad code row");
            for (int k = 0; k < 9; ++k) {
                std::string codeText;
                if (!(line >> codeText))
                    return fail(lineNo, "a code row needs nine codes");
                // The code reader wants exactly two characters, so a lone dash is widened first.
                auto code = tryParseBv(codeText == "-" ? "--" : codeText);
                if (!code)
                    return fail(lineNo, "bad behaviour code '" + codeText + "'");
                set.setCode(kind, row, k, *code);
            }
            // Dividing by nine turns a first code into a first row: "pair" row 1 marks flag 60,
            // and "trips" row 15 marks 110 + 14 = 124, the last one.
            rowSeen[kFirstCode[kind] / 9 + row - 1] = true;
        } else if (word == "threshold") {
            std::string name;
            int v[3];
            line >> name >> v[0] >> v[1] >> v[2];
            // The stream is tested first because a short line leaves part of `v` unset.
            if (!line || name.size() != 2 || name[0] != 'T' || name[1] < '0' || name[1] > '5') {
                return fail(lineNo, "bad threshold line");
            }
            for (int street = 0; street < 3; ++street)
                set.setThreshold(name[1] - '0', street, v[street]);
            thresholdSeen[name[1] - '0'] = true;
        } else {
            return fail(lineNo, "unknown entry '" + word + "'");
        }
        // Every entry must use up its line, so a tenth code or a fourth threshold value is refused
        // instead of dropped.
        std::string rest;
        if (line >> rest)
            return fail(lineNo, "unexpected '" + rest + "'");
    }
    // Without these checks an omitted entry would pass as a row of default bytes. The line
    // reported is the last one read, as no single line is at fault.
    for (bool seen : preSeen) {
        if (!seen)
            return fail(lineNo, "pre-flop tables incomplete");
    }
    for (bool seen : rowSeen) {
        if (!seen)
            return fail(lineNo, "code rows incomplete");
    }
    for (bool seen : thresholdSeen) {
        if (!seen)
            return fail(lineNo, "thresholds incomplete");
    }
    return set;
}

// Writes every entry in the form fromText expects, in table order. Bytes outside the three tables,
// such as the first eight, do not appear in the text.
std::string ParamSet::toText() const {
    std::ostringstream out;
    for (int sec = 0; sec < kPreflopSections; ++sec) {
        for (int sit = 0; sit < 6; ++sit) {
            for (bool raise : {false, true}) {
                out << "pre " << kSectionNames[sec] << ' ' << sit << (raise ? " raise" : " call");
                for (int seat = 0; seat < 7; ++seat) {
                    PreflopTriple t = preflop(sec, sit, seat, raise);
                    out << ' ' << t.percent << '/' << t.first << '/' << t.second;
                }
                out << '\n';
            }
        }
    }
    for (int kind = 0; kind < kBoardKinds; ++kind) {
        for (int row = 1; row <= kRows[kind]; ++row) {
            out << "codes " << kKindNames[kind] << ' ' << row;
            for (int k = 0; k < 9; ++k)
                out << ' ' << bvText(code(kind, row, k));
            out << '\n';
        }
    }
    for (int i = 0; i < kThresholds; ++i) {
        out << "threshold T" << i << ' ' << threshold(i, 0) << ' ' << threshold(i, 1) << ' '
            << threshold(i, 2) << '\n';
    }
    return out.str();
}

ParamCatalogue& ParamCatalogue::instance() {
    static ParamCatalogue catalogue;
    return catalogue;
}

// Null means either an index out of range or an empty slot. The caller shares ownership, so a set
// in use outlives its replacement or a reset.
std::shared_ptr<const ParamSet> ParamCatalogue::entry(int index) const {
    if (index < 0 || index >= kEntries)
        return nullptr;
    return entries_[index];
}

void ParamCatalogue::setEntry(int index, std::shared_ptr<const ParamSet> set) {
    if (index >= 0 && index < kEntries)
        entries_[index] = std::move(set);
}

// Fills slots 2 to 8 and returns how many files were accepted, 7 at best. A missing or refused
// file is reported on stderr and skipped, and its slot keeps whatever it held before; call reset
// first if old sets must not remain.
int ParamCatalogue::loadFolder(const std::string& folder) {
    int loaded = 0;
    for (int n = 2; n <= 8; ++n) {
        std::string path = folder + "/" + paramSetFileName(n);
        std::ifstream file(path);
        if (!file) {
            std::fprintf(stderr, "[poker-ai] missing parameter set %s\n", path.c_str());
            continue;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        auto set = ParamSet::fromText(text.str(), &error);
        if (!set) {
            std::fprintf(stderr, "[poker-ai] refused %s: %s\n", path.c_str(), error.c_str());
            continue;
        }
        entries_[n] = std::make_shared<const ParamSet>(*set);
        ++loaded;
    }
    return loaded;
}

void ParamCatalogue::reset() {
    for (auto& e : entries_)
        e.reset();
}

// The loader builds its paths from this name, so files on disk must follow it: entry 3 is
// "tth_set_3.txt".
std::string paramSetFileName(int entry) {
    return "tth_set_" + std::to_string(entry) + ".txt";
}

}  // namespace mapoker
