// A winnable-deal pool file as the host's --play-win reads it: the text is parsed, and its first
// deal is dealt and played through the real rule class its first byte chooses (at most 400 moves),
// so board texts and moves from the file meet the table. Refused or played, never a crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "autoplay/DealMoves.h"
#include "autoplay/WinnablePool.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "rules/SolitaireRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        registerSolitaireRules();
        auto profile = platform::DeviceProfile::tablet();
        profile.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(profile);
        platform::RunLoop::main().useVirtualClock();
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    static const char* const kClasses[] = {"KlondikeGame", "Freecell", "FortyThieves", "Pyramid"};
    const char* className = kClasses[data[0] % 4];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::string error;
    auto deals = readPool(in, "fuzz.txt", &error);
    if (!deals || deals->empty())
        return 0;
    auto& deal = deals->front();
    if (deal.moves.size() > 400)
        deal.moves.resize(400);
    (void)replayWin(className, deal.seed, deal.board, deal.moves);
    platform::RunLoop::main().reset();
    platform::RunLoop::main().useVirtualClock();
    return 0;
}
