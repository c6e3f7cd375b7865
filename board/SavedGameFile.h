// The game in progress in a file of its own in the data folder ("currentGame.archive"), so no game's
// length ever grows the settings file: a header ("VLSG", a version byte, the game's number as a
// varint) and the game's archive (platform/foundation/Archive; its turns packed, table/Game.h). The
// writer never makes a file its reader refuses: a game past the bound leaves out its oldest undo
// turns, and what is written is checked against the archive reader's bounds first. Files are
// written atomically on the save thread (platform::SaveQueue). Depends on table and foundation, and
// on rules and poker for the classes a saved game names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Archive.h"

class Game;

namespace savedgame {

// The largest file read and written: the header and the largest archive the reader takes.
constexpr size_t kMaxFileBytes = platform::kMaxArchiveBytes + 16;
// The bound the writer and the reader use: kMaxFileBytes, lowered by tests to meet it with a short
// game. resetFileBudget() puts it back.
size_t fileBudget();
void setFileBudget(size_t bytes);
inline void resetFileBudget() {
    setFileBudget(kMaxFileBytes);
}

// Where the game in progress is kept (in Paths::shared().dataDir()).
std::filesystem::path file();

struct Contents {
    int number = 0;                // the game number it was saved under
    std::vector<uint8_t> archive;  // the game's archive, not yet read
};

// The file's bytes for the game under its number. *leftOut says how many of its oldest undo turns were
// left out to keep it within fileBudget(); empty (logged) when even the fewest turns a save keeps do
// not fit, and nothing is to be written. `startLeftOut`: the count the last save of this game left
// out, where the search starts, so a game past the bound is archived once a save, not once per
// step from none (its oldest turns are already gone from the file on disk).
std::string encode(int number, const std::shared_ptr<Game>& game, size_t* leftOut = nullptr,
                   size_t startLeftOut = 0);
// A file's bytes for an archive under a number, as they are (no bound applied).
std::string frame(int number, const std::vector<uint8_t>& archive);
// The number and the archive of a file's bytes; nothing (the reason in *error) for bytes the writer
// does not write, or more than fileBudget().
std::optional<Contents> decode(std::string_view bytes, std::string* error);

// Registers every class a saved game's archive may name (the table's own, the solitaire rules, poker
// solitaire and hold'em), so reading one can make them: the launch calls it, and so do the fuzz
// targets of saved games. Calling it again changes nothing.
void registerArchivedClasses();

// A saved game as a launch reads it: the game, or why it was refused.
struct Read {
    enum class From { Nothing, File, Settings };
    From from = From::Nothing;     // Nothing: no game was saved (no file, no copy in the settings)
    int number = 0;                // the game number it is saved under
    bool pokerTable = false;       // the file names a hold'em table: its game is dealt afresh, not read
    std::shared_ptr<Game> game;    // the game, when read
    std::string refusal;           // why not, when refused
    std::vector<uint8_t> archive;  // the archive read (what is kept aside when refused)
    bool refused() const { return from != From::Nothing && !game && !pokerTable; }
};

// Reads the game in progress: its file when there is one, else `settingsCopy` (the archive an older
// build kept in the settings) under `number`. The file names its own number (it is written before
// the settings, and is read when the settings are missing); a game is refused when its file is no
// regular file within fileBudget(), is cut short (a header alone included), or holds no game of the
// class its number names (a hold'em table's too, though its hands are dealt afresh). Nothing is moved
// or written.
Read read(int number, const std::optional<std::vector<uint8_t>>& settingsCopy);
// The same for the bytes of a file already read (the fuzz target of saved games reads through it).
Read readFileBytes(std::string_view bytes, int number);

// Keeps bytes that cannot be restored beside the saved game's file ("<file>.corrupt", "-2", ...),
// written at once; the path, or nothing (with the reason) when no such file could be written.
std::optional<std::filesystem::path> keepAside(const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace savedgame
