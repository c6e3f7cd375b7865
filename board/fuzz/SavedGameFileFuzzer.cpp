// The saved game's own file as a launch reads it back (savedgame::readFileBytes): its header, then the
// archive with every real rule class registered, so the packed turn list and card sizes meet damaged
// data through each class's decoding. It must refuse with a reason or give a game, never crash, and
// its work stays bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/SavedGameFile.h"
#include "table/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (savedgame::registerArchivedClasses(), true);
    (void)registered;
    // Under Klondike's number, as a launch whose settings name it reads the file.
    auto read = savedgame::readFileBytes(std::string_view(reinterpret_cast<const char*>(data), size), 0);
    if (auto game = read.game) {
        size_t bytes = 0;
        for (const auto& turn : game->turns())
            bytes += turn->boardState().size();
        (void)bytes;
        (void)game->players().size();
    } else if (!read.pokerTable && read.refusal.empty()) {
        __builtin_trap();  // a file neither read nor refused with a reason
    }
    return 0;
}
