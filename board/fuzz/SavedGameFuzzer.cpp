// A saved game as the board reads it back: arbitrary bytes go to the archive reader with every
// real rule class registered (solitaire, poker solitaire, hold'em and the table's own classes),
// so each class's own decoding meets damaged data. It must refuse or give an object, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/SavedGameFile.h"
#include "platform/foundation/Archive.h"
#include "table/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (savedgame::registerArchivedClasses(), true);
    (void)registered;
    std::string error;
    auto object = platform::unarchiveObject(data, size, &error);
    if (auto game = std::dynamic_pointer_cast<Game>(object)) {
        (void)game->className();
        (void)game->turns().size();
        (void)game->players().size();
    }
    return 0;
}
