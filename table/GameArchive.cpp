// Saved-game archiving of Game, Player, Turn and CardGame.
#include <algorithm>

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

void CardGame::encode(platform::ArchiveWriter& writer) const {
    Game::encode(writer);
    writer.encodeInt32("redeals", redeals_);
}

bool CardGame::decode(platform::ArchiveReader& reader) {
    if (!Game::decode(reader))
        return false;
    redeals_ = reader.decodeInt32("redeals");
    return true;
}

void RegisterTableArchiveClasses() {
    auto& registry = platform::ArchiveRegistry::shared();
    registry.registerClass<Player>("Player");
    registry.registerClass("Turn", [] { return Turn::makeEmpty(); });
}
