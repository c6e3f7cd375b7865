/*
 * Turns the game in progress into the bytes of its file and back, and refuses bytes that do not
 * hold the game their number names. Writing goes through encode, which archives the game again and
 * again with fewer undo turns until the result fits the budget. Reading goes from read to
 * readFileBytes, then decode for the header and readArchive for the game itself. Both directions
 * share the one budget value, so lowering it affects them alike. registerArchivedClasses has to
 * run before a read, because readArchive accepts only classes the registry knows.
 */
#include "board/SavedGameFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "board/GameTable.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/ByteCoding.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "poker/PokerSolitaire.h"
#include "poker/TexasHoldEm.h"
#include "rules/SolitaireRules.h"
#include "table/Game.h"

namespace savedgame {

namespace {
// Four characters without a closing zero, so sizeof gives 4, the exact length that header() writes
// and decode() compares.
constexpr char kMagic[4] = {'V', 'L', 'S', 'G'};
// decode() accepts this value alone, so raising it makes it refuse every file saved under the old
// one.
constexpr uint8_t kVersion = 1;
// Game numbers are small; a varint of more than this many bytes is no number the writer wrote.
constexpr size_t kMostNumberBytes = 5;

size_t& budget() {
    static size_t bytes = kMaxFileBytes;
    return bytes;
}

std::string header(int number) {
    std::string out(kMagic, sizeof kMagic);
    out += static_cast<char>(kVersion);
    platform::appendVarint(out, static_cast<uint32_t>(number));
    return out;
}
}  // namespace

size_t fileBudget() {
    return budget();
}

void setFileBudget(size_t bytes) {
    // The bound can only be lowered: a larger value is cut to kMaxFileBytes.
    budget() = std::min(bytes, kMaxFileBytes);
}

void registerArchivedClasses() {
    RegisterTableArchiveClasses();
    registerSolitaireRules();
    RegisterPokerSolitaireGames();
    RegisterTexasHoldEmGames();
}

std::filesystem::path file() {
    return platform::Paths::shared().dataDir() / "currentGame.archive";
}

// Searches for the smallest cut by trial: set the count on the game, archive it, measure, and
// raise the count when the result is too big. The game is changed while this runs and put back
// before the return. A null game gives empty bytes and a count of 0.
std::string encode(int number, const std::shared_ptr<Game>& game, size_t* leftOut, size_t startLeftOut) {
    if (leftOut)
        *leftOut = 0;
    if (!game)
        return {};
    const std::string head = header(number);
    const size_t most = fileBudget();
    const size_t turns = game->turns().size();
    size_t leave = startLeftOut;
    std::string out;
    std::string why;
    for (;;) {
        game->setTurnsLeftOutOfArchive(leave);
        // Read back because the game may clamp the count; the sums below must use the number of
        // turns really left out.
        leave = game->turnsLeftOutOfArchive();  // as clamped: the start, the deal and the latest stay
        const auto archive = platform::archiveObject(game);
        const size_t size = head.size() + archive.size();
        // The cheap size tests come first, so the reader's bounds are checked only on an archive
        // that already passes them.
        const bool fits = size <= most && game->archivedBoardBytes() <= Game::kMaxArchivedBoardBytes &&
                          platform::archiveWithinReaderBounds(archive, &why);
        if (fits) {
            out.reserve(size);
            out = head;
            out.append(reinterpret_cast<const char*>(archive.data()), archive.size());
            break;
        }
        // With 10 turns the search gives up once 7 are left out and the rest still does not fit; a
        // game of three turns or fewer gives up at its first failure.
        if (leave + 3 >= turns) {  // already as few turns as a save keeps
            platform::logLine("board",
                              "the game in progress is not saved: even its latest turns take more than a "
                              "launch reads (%zu bytes of %zu%s%s)",
                              size, most, why.empty() ? "" : "; ", why.c_str());
            break;
        }
        // Over by a share of the whole: leave out that share of the turns and a little more, so a
        // long game fits in a step or two.
        const size_t over = size > most ? size - most : size / 16;
        const size_t kept = turns - leave;
        // With 640 turns kept, a size of 1100 and a bound of 1000, this adds 640 * 100 / 1100 = 58
        // and 640 / 64 = 10, so 68 more turns go. The outer max makes the count grow by at least 1
        // even for a tiny excess.
        leave += std::max<size_t>(1, kept * over / std::max<size_t>(size, 1) + kept / 64);
        // Stops at three turns kept, so an overshoot still gets one try at the smallest save
        // before the check above gives up.
        leave = std::min(leave, turns > 3 ? turns - 3 : 0);
    }
    // Reached on success and on failure alike; without it the count would stay on the game and
    // shorten whatever archive is made of it next.
    game->setTurnsLeftOutOfArchive(0);
    // Said when the count changes, not at every save of a long game.
    if (!out.empty() && leave > 0 && leave != startLeftOut) {
        platform::logLine("board",
                          "the game in progress is saved with its latest %zu turns: the %zu before them are "
                          "left out, so the next launch can read it",
                          turns - leave, leave);
    }
    // A failed save reports 0, so a caller that passes the count back as startLeftOut begins again
    // from the full game.
    if (leftOut)
        *leftOut = out.empty() ? 0 : leave;
    return out;
}

std::string frame(int number, const std::vector<uint8_t>& archive) {
    std::string out = header(number);
    out.append(reinterpret_cast<const char*>(archive.data()), archive.size());
    return out;
}

// Checks the header only: the archive is copied out unread and may be empty, which readFileBytes
// refuses itself.
std::optional<Contents> decode(std::string_view bytes, std::string* error) {
    auto refuse = [error](std::string why) -> std::optional<Contents> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > fileBudget())
        return refuse("a file of " + std::to_string(bytes.size()) + " bytes, more than the " +
                      std::to_string(fileBudget()) + " a saved game may take");
    // The 2 stands for the version byte and at least one byte of the number, so the version can be
    // read below without another length check.
    if (bytes.size() < sizeof kMagic + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a saved game");
    if (static_cast<uint8_t>(bytes[sizeof kMagic]) != kVersion)
        return refuse("saved game format " + std::to_string(static_cast<uint8_t>(bytes[sizeof kMagic])) +
                      " is not one this build reads");
    size_t at = sizeof kMagic + 1;
    uint32_t number = 0;
    // Seven bits a byte, lowest first, with the high bit meaning that more follow: 0xAC 0x02 gives
    // 44 + (2 << 7) = 300.
    for (size_t i = 0;; ++i) {
        if (at >= bytes.size() || i >= kMostNumberBytes)
            return refuse("saved game cut short in its header");
        const auto b = static_cast<uint8_t>(bytes[at++]);
        // The fifth byte is shifted by 28, so only its low four bits fit in 32. The mask also
        // covers the continuation bit, so a sixth byte is refused here too.
        if (i == kMostNumberBytes - 1 && (b & 0xf0))
            return refuse("saved game header with a number out of range");
        number |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    Contents contents;
    contents.number = static_cast<int>(number);
    contents.archive.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return contents;
}

namespace {
// The game of an archive under a number, or why not.
Read readArchive(Read result) {
    // Takes the result half filled, with its number and archive set, and adds either the game or
    // the refusal. The archive stays in it on refusal, so the caller still has the bytes to keep
    // aside.
    std::string error;
    auto object = platform::unarchiveObject(result.archive, &error);
    auto game = std::dynamic_pointer_cast<Game>(object);
    if (!game) {
        result.refusal = object ? "not a game" : error;
        return result;
    }
    const std::string& expected = getMenuGameName(result.number);
    // The class must be the one the number stands for, and the registry must know that name, which
    // also turns away a number whose name is no registered class.
    if (game->className() != expected || !GameRegistry::hasClass(expected)) {
        result.refusal = "it is a " + game->className() + ", not a " + (expected.empty() ? "game" : expected);
        return result;
    }
    result.game = std::move(game);
    return result;
}
}  // namespace

Read readFileBytes(std::string_view bytes, int number) {
    Read result;
    result.from = Read::From::File;
    result.number = number;
    std::string error;
    auto contents = decode(bytes, &error);
    // Nothing was split off yet, so the result keeps the caller's number and an empty archive.
    if (!contents) {
        result.refusal = error;
        return result;
    }
    if (contents->archive.empty()) {
        result.refusal = "saved game cut short after its header";
        return result;
    }
    if (contents->number == kTexasHoldEmGame || contents->number == kTexasHoldEmProGame) {
        result.number = contents->number;
        // The table's hands are dealt afresh, so its archive is not played from; but a game of
        // another class under the table's number is a damaged header over a game in progress, kept
        // aside rather than dealt over.
        std::string error;
        const auto game =
            std::dynamic_pointer_cast<Game>(platform::unarchiveObject(contents->archive, &error));
        // An archive that gives no game at all does not count as another class and goes on as a
        // poker table.
        if (game && game->className() != getMenuGameName(contents->number)) {
            result.refusal = "it is a " + game->className() + " under the number of a " +
                             getMenuGameName(contents->number);
            result.archive = std::move(contents->archive);
            return result;
        }
        // Leaves game null and the archive empty; this flag is what keeps refused() from reporting
        // the result as a failure.
        result.pokerTable = true;
        return result;
    }
    // An unknown number in the header leaves the caller's in place, and the archive is then
    // checked against that number's class.
    if (IsValidGameNumber(contents->number))
        result.number = contents->number;
    result.archive = std::move(contents->archive);
    return readArchive(std::move(result));
}

Read read(int number, const std::optional<std::vector<uint8_t>>& settingsCopy) {
    auto bytes = platform::readRegularFile(file(), fileBudget());
    if (bytes)
        return readFileBytes(*bytes.bytes, number);
    Read result;
    result.number = number;
    // Only a missing file falls back to the settings copy. A file that exists but cannot be read
    // is reported as refused, so the older copy does not quietly take its place.
    if (bytes.refusal == platform::ReadRefusal::Missing) {
        // An empty copy counts as none: from stays Nothing, and refused() is false.
        if (!settingsCopy || settingsCopy->empty())
            return result;
        result.from = Read::From::Settings;
        result.archive = *settingsCopy;
        return readArchive(std::move(result));
    }
    result.from = Read::From::File;
    result.refusal =
        bytes.refusal == platform::ReadRefusal::TooLarge
            ? "a file of more than the " + std::to_string(fileBudget()) + " bytes a saved game may take"
            : bytes.error;
    return result;
}

std::optional<std::filesystem::path> keepAside(const std::vector<uint8_t>& bytes, std::string* error) {
    const auto base = file();
    std::error_code ec;
    // Takes the first free name, from ".corrupt" and ".corrupt-2" up to ".corrupt-999", so earlier
    // copies are not overwritten.
    for (int i = 1; i < 1000; ++i) {
        std::filesystem::path target =
            base.string() + (i == 1 ? ".corrupt" : ".corrupt-" + std::to_string(i));
        if (std::filesystem::exists(target, ec))
            continue;
        // A failed write ends the search instead of trying the next name.
        if (!platform::writeFileAtomically(
                target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
            return std::nullopt;
        return target;
    }
    if (error)
        *error = "too many damaged copies beside " + base.string();
    return std::nullopt;
}

}  // namespace savedgame
