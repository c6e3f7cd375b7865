// Saved-game archiving of Game, Player, Turn and CardGame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/foundation/Assert.h"
#include "platform/foundation/ByteCoding.h"
#include "table/BoardStateFormat.h"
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

// ---- Packed turns ------------------------------------------------------------------------------
// "turnList", a data value: a version byte and the turn count, then for each turn its status, its
// player (index + 1, 0 for none), a byte of flags (1 move, 2 date, 4 comment), its score as the
// change from the turn before, the move, the date (milliseconds, as the change from the date
// before) and the comment where flagged, and its board. Integers are LEB128 varints, signed ones
// zigzagged. A board is a kind byte: 0, its text (length and bytes); 1, its change from the board of
// the turn before, both in the board-state form ("-" and a redeal digit, then 9-character entries):
// the new redeal digit, then steps until a 0: a copy ((first + 1) * 2, then a count) of the earlier
// board's entries from `first` on, or a run of (count * 2 + 1) new entries, each holder * 4 + flags
// and serial. A move changes a few entries, so a turn takes some tens of bytes.
constexpr uint8_t kTurnListVersion = 1;
constexpr uint8_t kCardSizeListVersion = 1;
enum : uint8_t { kBoardText = 0, kBoardChange = 1 };
enum : uint8_t { kHasMove = 1, kHasDate = 2, kHasComment = 4 };
// More entries than serials can name: no board of the table's has so many.
constexpr size_t kMaxBoardEntries = 1000;

// The packed lists' bytes: the shared byte codes, and text as its length then its bytes.
class ByteWriter {
  public:
    ByteWriter() = default;
    // Goes on after what `start` holds.
    explicit ByteWriter(platform::PlistValue::Data start) : out_(std::move(start)) {}
    size_t size() const { return out_.size(); }
    void truncate(size_t size) { out_.resize(std::min(size, out_.size())); }
    void append(const platform::PlistValue::Data& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    void byte(uint8_t b) { out_.push_back(b); }
    void varint(uint64_t v) { platform::appendVarint(out_, v); }
    void zigzag(int64_t v) { platform::appendZigzag(out_, v); }
    void text(std::string_view s) {
        varint(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void fixed64(uint64_t v) { platform::appendFixed64(out_, v); }
    platform::PlistValue::Data take() { return std::move(out_); }

  private:
    platform::PlistValue::Data out_;
};

class ByteReader : public platform::ByteReader {
  public:
    explicit ByteReader(const platform::PlistValue::Data& data)
        : platform::ByteReader(data.data(), data.size()) {}
    // Text of at most `most` bytes.
    bool text(std::string& out, size_t most) {
        uint64_t n;
        const uint8_t* at;
        if (!varint(n) || n > most || !take(static_cast<size_t>(n), at))
            return false;
        out.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(n));
        return true;
    }
};

bool isDecimal(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text has the board-state form, its entries' fields in range (holders 0-99, serials
// 0-999, flags 0-3); the number of entries through *entries.
bool hasBoardForm(std::string_view board, size_t* entries) {
    using namespace boardstate;
    if (board.size() < kHeaderLength || (board.size() - kHeaderLength) % kEntryLength != 0 ||
        board[0] != '-' || !isDecimal(board[1]))
        return false;
    const size_t n = (board.size() - kHeaderLength) / kEntryLength;
    if (n > kMaxBoardEntries)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char* e = board.data() + kHeaderLength + i * kEntryLength;
        if (e[0] != '-' || e[3] != '-' || e[7] != '-' || !isDecimal(e[1]) || !isDecimal(e[2]) ||
            !isDecimal(e[4]) || !isDecimal(e[5]) || !isDecimal(e[6]) || e[8] < '0' || e[8] > '3')
            return false;
    }
    *entries = n;
    return true;
}

std::string_view entryAt(std::string_view board, size_t i) {
    return board.substr(boardstate::kHeaderLength + i * boardstate::kEntryLength, boardstate::kEntryLength);
}

int serialOf(std::string_view entry) {
    return (entry[4] - '0') * 100 + (entry[5] - '0') * 10 + (entry[6] - '0');
}

// Writes `board` as its change from `before` where both have the board-state form, else whole.
void writeBoard(ByteWriter& out, std::string_view before, std::string_view board) {
    size_t oldCount = 0, newCount = 0;
    if (!hasBoardForm(before, &oldCount) || !hasBoardForm(board, &newCount)) {
        out.byte(kBoardText);
        out.text(board);
        return;
    }
    out.byte(kBoardChange);
    out.byte(static_cast<uint8_t>(board[1]));
    // Where each serial lies on the board before (its first place): a card keeps its serial as it
    // moves, so a run of unchanged entries is found from its first card.
    int16_t at[boardstate::kMaxSerial + 1];
    std::fill(std::begin(at), std::end(at), int16_t{-1});
    for (size_t j = oldCount; j-- > 0;)
        at[serialOf(entryAt(before, j))] = static_cast<int16_t>(j);
    size_t runStart = 0, runLength = 0;
    auto flushRun = [&] {
        if (runLength == 0)
            return;
        out.varint(runLength * 2 + 1);
        for (size_t k = runStart; k < runStart + runLength; ++k) {
            const auto e = entryAt(board, k);
            const int holder = (e[1] - '0') * 10 + (e[2] - '0');
            out.varint(static_cast<uint64_t>(holder * 4 + (e[8] - '0')));
            out.varint(static_cast<uint64_t>(serialOf(e)));
        }
        runLength = 0;
    };
    for (size_t i = 0; i < newCount;) {
        const auto e = entryAt(board, i);
        const int j = at[serialOf(e)];
        if (j < 0 || entryAt(before, static_cast<size_t>(j)) != e) {
            if (runLength == 0)
                runStart = i;
            ++runLength;
            ++i;
            continue;
        }
        flushRun();
        size_t length = 1;
        while (i + length < newCount && static_cast<size_t>(j) + length < oldCount &&
               entryAt(before, static_cast<size_t>(j) + length) == entryAt(board, i + length))
            ++length;
        out.varint((static_cast<uint64_t>(j) + 1) * 2);
        out.varint(length);
        i += length;
    }
    flushRun();
    out.varint(0);
}

// Reads a board written by writeBoard after `before`; false for anything it did not write. Each
// board is charged to *budget (bytes of board text the reader still builds).
bool readBoard(ByteReader& in, const std::string& before, std::string& board, size_t* budget) {
    uint8_t kind;
    if (!in.byte(kind))
        return false;
    if (kind == kBoardText) {
        if (!in.text(board, *budget))
            return false;
        *budget -= board.size();
        return true;
    }
    size_t oldCount = 0;
    uint8_t redeal;
    if (kind != kBoardChange || !hasBoardForm(before, &oldCount) || !in.byte(redeal) || !isDecimal(redeal))
        return false;
    board.clear();
    board.reserve(before.size() + 4 * boardstate::kEntryLength);
    board += '-';
    board += static_cast<char>(redeal);
    size_t entries = 0;
    for (;;) {
        uint64_t step;
        if (!in.varint(step))
            return false;
        if (step == 0)
            break;
        uint64_t count = step & 1 ? step >> 1 : 0;
        uint64_t first = 0;
        if (!(step & 1)) {
            first = (step >> 1) - 1;
            if (!in.varint(count) || first >= oldCount || count > oldCount - first)
                return false;
        }
        if (count == 0 || count > kMaxBoardEntries - entries ||
            count * boardstate::kEntryLength > *budget - std::min(*budget, board.size()))
            return false;
        entries += count;
        if (!(step & 1)) {
            board.append(before, boardstate::kHeaderLength + first * boardstate::kEntryLength,
                         count * boardstate::kEntryLength);
            continue;
        }
        for (uint64_t k = 0; k < count; ++k) {
            uint64_t place, serial;
            if (!in.varint(place) || !in.varint(serial) ||
                place > static_cast<uint64_t>(4 * boardstate::kMaxHolderNumber + 3) ||
                !boardstate::appendEntry(board, static_cast<int>(place / 4), static_cast<int>(serial),
                                         static_cast<int>(place % 4)))
                return false;
        }
    }
    if (board.size() > *budget)
        return false;
    *budget -= board.size();
    return true;
}

int64_t roundedMilliseconds(double seconds) {
    const double ms = std::round(seconds * 1000);
    // Far past any clock's dates: kept in range so the conversion is defined.
    return std::isfinite(ms) ? static_cast<int64_t>(std::clamp(ms, -9.0e15, 9.0e15)) : 0;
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

size_t Game::turnsLeftOutOfArchive() const {
    // The start, the deal and the latest turn are always written.
    return turns_.size() <= 3 ? 0 : std::min(turnsLeftOut_, turns_.size() - 3);
}

size_t Game::archivedBoardBytes() const {
    const size_t leftOut = turnsLeftOutOfArchive();
    size_t bytes = 0;
    for (size_t i = 0; i < turns_.size(); ++i)
        if (i < 2 || i >= 2 + leftOut)
            bytes += turns_[i]->boardState().size();
    return bytes;
}

void Game::encode(platform::ArchiveWriter& writer) const {
    writer.encodeObjectArray("players", players_);
    writer.encodeObject("winner", winner_.lock());
    const size_t leftOut = turnsLeftOutOfArchive();
    const size_t count = turns_.size() - leftOut;
    // The place in turns_ of the w-th turn written.
    auto written = [leftOut](size_t w) { return w < 2 ? w : w + leftOut; };
    // The records of the turns unchanged since the last archive are kept; the rest packed again.
    size_t keep = 0;
    std::vector<const Player*> players;
    for (const auto& p : players_)
        players.push_back(p.get());
    if (packed_.leftOut == leftOut && packed_.players == players) {
        const size_t most = std::min(count, packed_.turns.size());
        while (keep < most) {
            const Turn* turn = turns_[written(keep)].get();
            if (packed_.turns[keep] != std::pair<const Turn*, std::uint64_t>(turn, turn->revision_))
                break;
            ++keep;
        }
    }
    packed_.leftOut = leftOut;
    packed_.players = std::move(players);
    packed_.turns.resize(keep);
    packed_.ends.resize(keep);
    packed_.dates.resize(keep);
    ByteWriter out(std::move(packed_.bytes));
    out.truncate(keep == 0 ? 0 : packed_.ends[keep - 1]);
    const std::string* before = keep == 0 ? nullptr : &turns_[written(keep - 1)]->boardState_;
    int previousScore = keep == 0 ? 0 : turns_[written(keep - 1)]->score_;
    int64_t previousDate = keep == 0 ? 0 : packed_.dates[keep - 1];
    for (size_t w = keep; w < count; ++w) {
        const Turn& turn = *turns_[written(w)];
        out.varint(static_cast<uint64_t>(turn.status_));
        const auto player = turn.player_.lock();
        const auto at = std::find(players_.begin(), players_.end(), player);
        out.varint(player && at != players_.end() ? static_cast<uint64_t>(at - players_.begin()) + 1 : 0);
        out.byte(static_cast<uint8_t>((turn.move_ ? kHasMove : 0) | (turn.date_ ? kHasDate : 0) |
                                      (turn.comment_ ? kHasComment : 0)));
        out.zigzag(static_cast<int64_t>(turn.score_) - previousScore);
        previousScore = turn.score_;
        if (turn.move_)
            out.text(*turn.move_);
        if (turn.date_) {
            const int64_t date = roundedMilliseconds(*turn.date_);
            out.zigzag(date - previousDate);
            previousDate = date;
        }
        if (turn.comment_)
            out.text(*turn.comment_);
        writeBoard(out, before ? std::string_view(*before) : std::string_view(), turn.boardState_);
        before = &turn.boardState_;
        packed_.turns.emplace_back(&turn, turn.revision_);
        packed_.ends.push_back(out.size());
        packed_.dates.push_back(previousDate);
    }
    packed_.bytes = out.take();
    ByteWriter list;
    list.byte(kTurnListVersion);
    list.varint(count);
    list.append(packed_.bytes);
    writer.encodeData("turnList", list.take());
    if (!extraValues_.empty())
        writer.encodeValue("extraValues", encodeExtraValues(extraValues_));
    writer.encodeInt32("realNumberOfMoves", realNumberOfMoves_);
}

namespace {
// The turns of a "turnList" (see above), made for the game; empty with the reason in *error when
// the list is not one the writer wrote.
std::vector<std::shared_ptr<Turn>> readTurnList(const platform::PlistValue::Data& data,
                                                const std::vector<std::shared_ptr<Player>>& players,
                                                const std::function<std::shared_ptr<Turn>()>& make,
                                                std::string* error) {
    std::vector<std::shared_ptr<Turn>> turns;
    ByteReader in(data);
    uint8_t version;
    uint64_t count;
    // A turn takes 5 bytes at least (status, player, flags, score, board kind).
    if (!in.byte(version) || version != kTurnListVersion || !in.varint(count) || count > in.remaining() / 5) {
        *error = "turn list: not a list of this version";
        return {};
    }
    turns.reserve(static_cast<size_t>(count));
    size_t budget = Game::kMaxArchivedBoardBytes;
    int64_t score = 0;
    uint64_t date = 0;  // wraps rather than overflows on crafted changes
    std::string before;
    for (uint64_t i = 0; i < count; ++i) {
        auto fail = [&](const char* what) {
            *error = "turn list: turn " + std::to_string(i) + ": " + what;
            return std::vector<std::shared_ptr<Turn>>{};
        };
        uint64_t status, player;
        uint8_t flags;
        int64_t change;
        if (!in.varint(status) || !in.varint(player) || !in.byte(flags) || !in.zigzag(change))
            return fail("cut short");
        if (status != Turn::kOpen && status != Turn::kEnded && status != Turn::kFinished)
            return fail("a status no turn can have");
        if (player > players.size() || flags > (kHasMove | kHasDate | kHasComment))
            return fail("no such player, or unknown flags");
        // Two scores a turn apart differ by less than 2^33.
        if (change < -(int64_t{1} << 33) || change > (int64_t{1} << 33))
            return fail("a score out of range");
        score += change;
        if (score < INT32_MIN || score > INT32_MAX)
            return fail("a score out of range");
        auto turn = make();
        turn->setPlayerForArchive(player == 0 ? nullptr : players[static_cast<size_t>(player - 1)]);
        std::optional<std::string> move, comment;
        std::optional<double> when;
        std::string text;
        if (flags & kHasMove) {
            if (!in.text(text, in.remaining()))
                return fail("cut short in its move");
            move = text;
        }
        if (flags & kHasDate) {
            int64_t step;
            if (!in.zigzag(step))
                return fail("cut short in its date");
            date += static_cast<uint64_t>(step);
            when = static_cast<double>(static_cast<int64_t>(date)) / 1000;
        }
        if (flags & kHasComment) {
            if (!in.text(text, in.remaining()))
                return fail("cut short in its comment");
            comment = text;
        }
        std::string board;
        if (!readBoard(in, before, board, &budget))
            return fail("a board the list cannot carry, or more board text than a game may have");
        turn->restoreFromArchive(static_cast<int>(status), std::move(move), board, when, std::move(comment),
                                 static_cast<int>(score));
        before = std::move(board);
        turns.push_back(std::move(turn));
    }
    if (!in.atEnd()) {
        *error = "turn list: bytes after its last turn";
        return {};
    }
    return turns;
}
}  // namespace

bool Game::decode(platform::ArchiveReader& reader) {
    auto players = reader.decodeObjectArray<Player>("players");
    std::vector<std::shared_ptr<Turn>> turns;
    if (auto list = reader.decodeData("turnList")) {
        std::string error;
        const std::weak_ptr<Game> self = weak_from_this();
        turns = readTurnList(
            *list, players, [&self] { return Turn::makeForGame(self); }, &error);
        if (turns.empty()) {
            reader.fail(error.empty() ? "saved game with an empty turn list" : error);
            return false;
        }
    } else {
        // Saved before turns were packed: one object a turn.
        turns = reader.decodeObjectArray<Turn>("turns");
    }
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
// The kept card sizes as games saved before they were packed hold them: one dictionary a turn that
// kept one, with the turn, its board's digest, the allowance in quarter columns, the room, and the
// table's size.
constexpr int kMostQuarters = 400;  // a hundred columns: far more than any table allows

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

namespace {
// "cardSizeList", a data value: a version byte and the count, then for each kept size the change of
// its turn from the one before (the first from -1) less one, its board's digest (8 bytes), the
// allowance in quarter columns, the room, and a byte: 1 when the table's size is the one before,
// else the width and height follow (8 bytes each).
platform::PlistValue::Data packKeptSizes(const std::vector<std::optional<CardGame::KeptCardSize>>& all,
                                         size_t turns, size_t leftOut) {
    // What turns since undone kept goes with them.
    const std::vector<std::optional<CardGame::KeptCardSize>> kept(
        all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), turns)));
    ByteWriter out;
    out.byte(kCardSizeListVersion);
    size_t count = 0;
    for (size_t turn = 0; turn < kept.size(); ++turn)
        count += kept[turn] && (turn < 2 || turn >= 2 + leftOut);
    out.varint(count);
    int64_t previous = -1;
    const CardGame::KeptCardSize* before = nullptr;
    for (size_t turn = 0; turn < kept.size(); ++turn) {
        if (!kept[turn] || (turn >= 2 && turn < 2 + leftOut))
            continue;
        const auto& size = *kept[turn];
        // Numbered as the turns are written: those left out close up.
        const auto written = static_cast<int64_t>(turn < 2 ? turn : turn - leftOut);
        out.varint(static_cast<uint64_t>(written - previous - 1));
        previous = written;
        out.fixed64(size.board);
        out.varint(static_cast<uint64_t>(
            std::clamp<long>(std::lround(size.choice.allowance * 4), 0, kMostQuarters)));
        out.varint(static_cast<uint64_t>(std::clamp(size.choice.room, 0, 64)));
        const bool same = before && before->width == size.width && before->height == size.height;
        out.byte(same ? 1 : 0);
        if (!same) {
            uint64_t bits;
            std::memcpy(&bits, &size.width, sizeof bits);
            out.fixed64(bits);
            std::memcpy(&bits, &size.height, sizeof bits);
            out.fixed64(bits);
        }
        before = &size;
    }
    return out.take();
}

// The kept sizes of a "cardSizeList"; a list that is not whole is dropped with one log line (every
// turn then chooses afresh), as an entry out of range is.
std::vector<std::optional<CardGame::KeptCardSize>> unpackKeptSizes(const platform::PlistValue::Data& data,
                                                                   size_t turns) {
    std::vector<std::optional<CardGame::KeptCardSize>> kept;
    ByteReader in(data);
    uint8_t version;
    uint64_t count;
    // An entry takes 12 bytes at least.
    bool whole = in.byte(version) && version == kCardSizeListVersion && in.varint(count) &&
                 count <= in.remaining() / 12;
    uint64_t turn = ~uint64_t{0};
    double width = 0, height = 0;
    for (uint64_t i = 0; whole && i < count; ++i) {
        uint64_t step, board, quarters, room;
        uint8_t same;
        whole = in.varint(step) && step < turns && in.fixed64(board) && in.varint(quarters) &&
                quarters <= static_cast<uint64_t>(kMostQuarters) && in.varint(room) && room <= 64 &&
                in.byte(same) && same <= 1 && (i > 0 || same == 0);
        if (whole && same == 0) {
            uint64_t w, h;
            whole = in.fixed64(w) && in.fixed64(h);
            std::memcpy(&width, &w, sizeof width);
            std::memcpy(&height, &h, sizeof height);
            whole = whole && std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
        }
        turn += step + 1;
        whole = whole && turn < turns;
        if (!whole)
            break;
        kept.resize(static_cast<size_t>(turn) + 1);
        kept[static_cast<size_t>(turn)] = CardGame::KeptCardSize{
            board, PileLayoutChoice{static_cast<double>(quarters) / 4, static_cast<int>(room)}, width,
            height};
    }
    if (!whole || !in.atEnd()) {
        platform::logLine(
            "table", "the saved game's kept card sizes are not whole: dropped, every turn chooses afresh");
        kept.clear();
    }
    return kept;
}
}  // namespace

void CardGame::encode(platform::ArchiveWriter& writer) const {
    Game::encode(writer);
    writer.encodeInt32("redeals", redeals_);
    if (std::any_of(keptSizes_.begin(), keptSizes_.end(), [](const auto& kept) { return kept.has_value(); }))
        writer.encodeData("cardSizeList", packKeptSizes(keptSizes_, turns().size(), turnsLeftOutOfArchive()));
}

bool CardGame::decode(platform::ArchiveReader& reader) {
    if (!Game::decode(reader))
        return false;
    redeals_ = reader.decodeInt32("redeals");
    // Read before the board's set-up starts a clock of its own (restoreClock).
    archivedClock_ = valueForKey(kClockSecondsLeftKey);
    if (auto list = reader.decodeData("cardSizeList"))
        keptSizes_ = unpackKeptSizes(*list, turns().size());
    else  // Saved before sizes were packed, or before they were kept (none: each turn chooses afresh).
        keptSizes_ = decodeKeptSizes(reader.decodeValue("cardSizes"), turns().size());
    return true;
}

void RegisterTableArchiveClasses() {
    auto& registry = platform::ArchiveRegistry::shared();
    registry.registerClass<Player>("Player");
    registry.registerClass("Turn", [] { return Turn::makeEmpty(); });
}
