// libFuzzer target: any text is read as a level or refused, never a crash, and an accepted
// level is one the game can lay out (pieces and their numbers within the limit, key entries
// naming piece numbers within it).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto level = LevelFile::parse(text);
    if (!level)
        return 0;
    const int pieces = static_cast<int>(level->pieces.size());
    if (pieces == 0 || pieces > LevelFile::kMaxPieces)
        std::abort();
    for (const auto& piece : level->pieces)
        if (piece.number < 0 || piece.number >= LevelFile::kMaxPieces)
            std::abort();
    // A short key list is kept (only the list a game uses must offer three pieces, and the game
    // asks keysFit before drawing from it); every entry is a number the game can hold.
    for (const auto* keys : {&level->keyHighs, &level->keyDowns}) {
        for (int k : *keys)
            if (k < 0 || k >= LevelFile::kMaxPieces)
                std::abort();
    }
    return 0;
}
