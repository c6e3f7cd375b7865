#include "rules/LevelFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/XmlEvents.h"

std::optional<platform::Point> ParsePointString(std::string_view text) {
    std::string s(text);
    auto open = s.find('{');
    auto comma = s.find(',');
    auto close = s.find('}');
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos ||
        !(open < comma && comma < close))
        return std::nullopt;
    for (size_t i = 0; i < s.size(); ++i)
        if ((i < open || i > close) && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return std::nullopt;
    auto number = [](const std::string& part, double* out) {
        const char* begin = part.c_str();
        char* end = nullptr;
        *out = std::strtod(begin, &end);
        if (end == begin)
            return false;
        while (*end == ' ' || *end == '\t')
            ++end;
        return *end == '\0' && std::isfinite(*out);
    };
    platform::Point p;
    if (!number(s.substr(open + 1, comma - open - 1), &p.x) ||
        !number(s.substr(comma + 1, close - comma - 1), &p.y))
        return std::nullopt;
    return p;
}

namespace {
bool failLevel(std::string* error, std::string reason) {
    if (error)
        *error = std::move(reason);
    return false;
}

// What the reader keeps from one file to the next, for the whole process: the current size and
// whether a piece is open (a file that ends inside a piece leaves it open for the next one).
struct CarriedState {
    platform::Size size;
    bool open = false;
};

CarriedState& carried() {
    static CarriedState state;
    return state;
}

// Follows the start tags in document order. number: the Sprites that closed a piece so far, the
// number of the piece a Position creates.
struct LevelReader {
    LevelFile level;
    platform::Size size = carried().size;
    bool open = carried().open;
    int number = 0;
    std::string refused;  // a value the game cannot use: the whole file is refused

    void start(const platform::XmlStartTag& tag) {
        if (!refused.empty())
            return;
        // Names are read as written, prefix and all (no namespace processing).
        const std::string& name = tag.name;
        const std::string* value = tag.attribute("value");
        auto quoted = [&] { return "'" + (value ? *value : std::string()) + "'"; };
        if (name == "Size") {
            auto p = value ? ParsePointString(*value) : std::nullopt;
            // A piece of no width or height could never be seen or touched, and the level could
            // then never be cleared: such a size refuses the file as a bad one would.
            if (!p)
                refused = "bad Size value " + quoted();
            else if (p->x <= 0 || p->y <= 0)
                refused = "Size " + quoted() + " is not a width and a height above 0";
            else
                size = {p->x, p->y};
        } else if (name == "object") {
            open = true;
        } else if (name == "Position" && open) {
            auto p = value ? ParsePointString(*value) : std::nullopt;
            if (!p)
                refused = "bad Position value " + quoted();
            else if (number >= LevelFile::kMaxPieces ||
                     static_cast<int>(level.pieces.size()) >= LevelFile::kMaxPieces)
                refused = "more than 64 pieces";
            else
                // Each Position makes a piece; a second one before the Sprite makes another
                // piece of the same number, which then stands for that number.
                level.pieces.push_back({*p, size, number});
        } else if (name == "Sprite" && open) {
            if (number >= LevelFile::kMaxPieces) {
                refused = "more than 64 pieces";
                return;
            }
            std::string_view sprite = value ? std::string_view(*value) : std::string_view();
            if (sprite == "14.png")
                level.keyHighs.push_back(number);
            else if (sprite == "27.png")
                level.keyDowns.push_back(number);
            ++number;
            open = false;
        }
    }
};
}  // namespace

std::optional<LevelFile> LevelFile::parse(std::string_view xml, std::string* error) {
    LevelReader reader;
    auto fault =
        platform::readXmlStartTags(xml, [&reader](const platform::XmlStartTag& tag) { reader.start(tag); });
    carried() = {reader.size, reader.open};
    if (!reader.refused.empty()) {
        failLevel(error, reader.refused);
        return std::nullopt;
    }
    LevelFile& level = reader.level;
    // A piece made by its Position but never closed by a Sprite still counts: the Sprite only
    // names its key role.
    if (level.pieces.empty()) {
        failLevel(error, fault ? "Error on XML Parse: " + fault->description() : "the level has no pieces");
        return std::nullopt;
    }
    if (fault) {
        level.parseError = fault->description();
        // A file cut short may have lost the rest of a key list: play on without key cards
        // rather than lose the pieces read.
        for (auto* keys : {&level.keyHighs, &level.keyDowns})
            if (!keys->empty() && static_cast<int>(keys->size()) < kMinKeys)
                keys->clear();
    }
    return level;
}

bool LevelFile::keysFit(bool lowerKeys) const {
    const std::vector<int>& keys = lowerKeys ? keyDowns : keyHighs;
    return keys.empty() || static_cast<int>(keys.size()) >= kMinKeys;
}

void LevelFile::resetCarriedState() {
    carried() = {};
}

std::optional<LevelFile> LevelFile::load(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failLevel(error, "cannot read " + path.string());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    if (xml.empty()) {
        failLevel(error, path.string() + " is empty");
        return std::nullopt;
    }
    return parse(xml, error);
}

std::string LevelFile::resourceName(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d", level + 1);
    return name;
}
