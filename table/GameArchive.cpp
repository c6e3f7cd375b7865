// Saved-game archiving of Game, Player, Turn and CardGame.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/Assert.h"
#include "table/CardGame.h"
#include "table/Game.h"

namespace {

platform::PlistValue encodeExtraValues(const ExtraValues& values) {
    platform::PlistValue::Dictionary out;
    for (const auto& [key, value] : values) {
        std::visit([&, &k = key](const auto& v) { out[k] = platform::PlistValue(v); }, value);
    }
    return platform::PlistValue(std::move(out));
}

ExtraValues decodeExtraValues(const platform::PlistValue& value) {
    ExtraValues out;
    const auto* dict = value.asDictionary();
    if (!dict)
        return out;
    for (const auto& [key, v] : *dict) {
        if (auto i = v.asInteger())
            out[key] = *i;
        else if (auto d = v.asReal())
            out[key] = *d;
        else if (auto s = v.asString())
            out[key] = *s;
    }
    return out;
}

}  // namespace

void Player::encode(platform::ArchiveWriter& writer) const {
    writer.encodeObject("game", game_.lock());
    writer.encodeString("name", name_);
    if (!extraValues_.empty())
        writer.encodeValue("extraValues", encodeExtraValues(extraValues_));
}

bool Player::decode(platform::ArchiveReader& reader) {
    game_ = reader.decodeObjectOf<Game>("game");
    name_ = reader.decodeString("name").value_or("");
    extraValues_ = decodeExtraValues(reader.decodeValue("extraValues"));
    return true;
}

void Turn::encode(platform::ArchiveWriter& writer) const {
    writer.encodeObject("game", game_.lock());
    writer.encodeObject("player", player_.lock());
    writer.encodeInt32("status", status_);
    writer.encodeString("move", move_);
    writer.encodeString("boardState", boardState_);
    if (date_)
        writer.encodeDate("date", platform::PlistDate{*date_});
    writer.encodeString("comment", comment_);
    writer.encodeInt32("score", score_);
}

bool Turn::decode(platform::ArchiveReader& reader) {
    game_ = reader.decodeObjectOf<Game>("game");
    player_ = reader.decodeObjectOf<Player>("player");
    status_ = reader.decodeInt32("status");
    move_ = reader.decodeString("move");
    boardState_ = reader.decodeString("boardState").value_or("");
    if (auto date = reader.decodeDate("date"))
        date_ = date->secondsSince1970;
    comment_ = reader.decodeString("comment");
    score_ = reader.decodeInt32("score");
    // Only the three states a turn can be in are playable (no turn is ever in state 1).
    if (status_ != kOpen && status_ != kEnded && status_ != kFinished) {
        reader.fail("turn status " + std::to_string(status_) + " is not one a turn can have");
        return false;
    }
    return true;
}

void Game::encode(platform::ArchiveWriter& writer) const {
    writer.encodeObjectArray("players", players_);
    writer.encodeObject("winner", winner_.lock());
    writer.encodeObjectArray("turns", turns_);
    if (!extraValues_.empty())
        writer.encodeValue("extraValues", encodeExtraValues(extraValues_));
    writer.encodeInt32("realNumberOfMoves", realNumberOfMoves_);
}

bool Game::decode(platform::ArchiveReader& reader) {
    auto players = reader.decodeObjectArray<Player>("players");
    auto turns = reader.decodeObjectArray<Turn>("turns");
    // A saved game must be whole: players, turns, and every turn belonging to this game.
    bool whole =
        !players.empty() && !turns.empty() &&
        std::all_of(turns.begin(), turns.end(), [this](const auto& t) { return t->game().get() == this; });
    if (!whole) {
        reader.fail("saved game without players or turns, or with a turn of another game");
        return false;
    }
    players_ = std::move(players);
    winner_ = reader.decodeObjectOf<Player>("winner");
    turns_ = std::move(turns);
    extraValues_ = decodeExtraValues(reader.decodeValue("extraValues"));
    realNumberOfMoves_ = reader.decodeInt32("realNumberOfMoves");
    table_.reset();
    currentTurnNo_ = maxTurnNo();
    return true;
}

namespace {
// The kept card sizes, one dictionary a turn that kept one: the turn, its board's digest, the
// allowance in quarter columns, the room, and the table's size.
constexpr int kMostQuarters = 400;  // a hundred columns: far more than any table allows

platform::PlistValue encodeKeptSizes(const std::vector<std::optional<CardGame::KeptCardSize>>& kept) {
    platform::PlistValue::Array out;
    for (size_t turn = 0; turn < kept.size(); ++turn) {
        if (!kept[turn])
            continue;
        const auto& size = *kept[turn];
        platform::PlistValue::Dictionary entry;
        entry["turn"] = platform::PlistValue(static_cast<long long>(turn));
        entry["board"] = platform::PlistValue(static_cast<long long>(size.board));
        entry["quarters"] =
            platform::PlistValue(static_cast<long long>(std::lround(size.choice.allowance * 4)));
        entry["room"] = platform::PlistValue(size.choice.room);
        entry["width"] = platform::PlistValue(size.width);
        entry["height"] = platform::PlistValue(size.height);
        out.emplace_back(std::move(entry));
    }
    return platform::PlistValue(std::move(out));
}

// The kept sizes of a saved game, by turn; an entry that is not whole and in range is left out
// (that turn chooses its size afresh), with one log line for all of them.
std::vector<std::optional<CardGame::KeptCardSize>> decodeKeptSizes(const platform::PlistValue& value,
                                                                   size_t turns) {
    std::vector<std::optional<CardGame::KeptCardSize>> kept;
    const auto* entries = value.asArray();
    if (!entries) {
        // Absent in a game saved before sizes were kept; anything else there is damage.
        if (!value.isNull())
            platform::logLine(
                "table",
                "the saved game's kept card sizes are not a list: dropped, every turn chooses afresh");
        return kept;
    }
    int refused = 0;
    for (const auto& item : *entries) {
        const auto* entry = item.asDictionary();
        auto field = [&](const char* key) -> const platform::PlistValue* {
            if (!entry)
                return nullptr;
            const auto at = entry->find(key);
            return at == entry->end() ? nullptr : &at->second;
        };
        auto integer = [&](const char* key) -> std::optional<std::int64_t> {
            const auto* v = field(key);
            return v && v->asInteger() ? std::optional(*v->asInteger()) : std::nullopt;
        };
        auto real = [&](const char* key) -> std::optional<double> {
            const auto* v = field(key);
            return v && v->asReal() && std::isfinite(*v->asReal()) ? std::optional(*v->asReal())
                                                                   : std::nullopt;
        };
        const auto turn = integer("turn"), board = integer("board"), quarters = integer("quarters"),
                   room = integer("room");
        const auto width = real("width"), height = real("height");
        if (!turn || !board || !quarters || !room || !width || !height || *turn < 0 ||
            static_cast<std::uint64_t>(*turn) >= turns || *quarters < 0 || *quarters > kMostQuarters ||
            *room < 0 || *room > 64 || *width <= 0 || *height <= 0) {
            ++refused;
            continue;
        }
        if (kept.size() <= static_cast<size_t>(*turn))
            kept.resize(static_cast<size_t>(*turn) + 1);
        kept[static_cast<size_t>(*turn)] = CardGame::KeptCardSize{
            static_cast<std::uint64_t>(*board),
            PileLayoutChoice{static_cast<double>(*quarters) / 4, static_cast<int>(*room)}, *width, *height};
    }
    if (refused > 0)
        platform::logLine(
            "table", "%d kept card size(s) of the saved game refused: those turns choose afresh", refused);
    return kept;
}
}  // namespace

void CardGame::encode(platform::ArchiveWriter& writer) const {
    Game::encode(writer);
    writer.encodeInt32("redeals", redeals_);
    if (std::any_of(keptSizes_.begin(), keptSizes_.end(), [](const auto& kept) { return kept.has_value(); }))
        writer.encodeValue("cardSizes", encodeKeptSizes(keptSizes_));
}

bool CardGame::decode(platform::ArchiveReader& reader) {
    if (!Game::decode(reader))
        return false;
    redeals_ = reader.decodeInt32("redeals");
    // Saved before sizes were kept: none, each turn chooses afresh.
    keptSizes_ = decodeKeptSizes(reader.decodeValue("cardSizes"), turns().size());
    return true;
}

void RegisterTableArchiveClasses() {
    auto& registry = platform::ArchiveRegistry::shared();
    registry.registerClass<Player>("Player");
    registry.registerClass("Turn", [] { return Turn::makeEmpty(); });
}
