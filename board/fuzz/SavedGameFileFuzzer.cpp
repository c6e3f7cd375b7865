// The saved game's own file as a launch reads it back: its header, then the archive with every real
// rule class registered, so the packed turn list and card sizes meet damaged data through each
// class's decoding. It must refuse or give a game, never crash, and its work stays bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/SavedGameFile.h"
#include "platform/foundation/Archive.h"
#include "table/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (savedgame::registerArchivedClasses(), true);
    (void)registered;
    std::string error;
    auto contents = savedgame::decode(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!contents)
        return 0;
    auto object = platform::unarchiveObject(contents->archive, &error);
    if (auto game = std::dynamic_pointer_cast<Game>(object)) {
        size_t bytes = 0;
        for (const auto& turn : game->turns())
            bytes += turn->boardState().size();
        (void)bytes;
        (void)game->players().size();
    }
    return 0;
}
