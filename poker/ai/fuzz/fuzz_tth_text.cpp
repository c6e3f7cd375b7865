// Feeds arbitrary text to the poker AI's readers: parameter sets, hole-card texts, card texts
// and behaviour codes. None may crash; a parsed set must print back to text that parses the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "poker/ai/tth_card.h"
#include "poker/ai/tth_hole.h"
#include "poker/ai/tth_misc.h"
#include "poker/ai/tth_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)mapoker::parseCardText(text);
    (void)mapoker::parseHoleCards(text);
    (void)mapoker::tryParseBv(text.substr(0, 2));
    std::string error;
    if (auto set = mapoker::ParamSet::fromText(text, &error)) {
        auto again = mapoker::ParamSet::fromText(set->toText(), &error);
        if (!again || again->bytes() != set->bytes())
            __builtin_trap();
    }
    return 0;
}
