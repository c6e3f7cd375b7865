#pragma once
// The batch player's command line (batch_player's own, or the rest of velmora's line after
// --batch), and the reading rule the host's own options follow too: "--name VALUE" or
// "--name=VALUE", whole numbers checked against their range.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "autoplay/BatchPlayer.h"

// Reads the batch player's options into `options`: games that are solitaire games, whole numbers
// in their range; the message of the first bad or unknown one (without the program's name).
std::optional<std::string> parseBatchOptions(std::span<const char* const> args, BatchOptions& options);
// Their usage lines, shared by both programs' help.
const char* batchOptionsHelp();

namespace commandline {

// `text` as a whole number from low to high into `out`; false (out unchanged) otherwise.
bool parseWholeNumber(const std::string& text, long long low, long long high, long long& out);
// The value of the option args[i] named `name`: after its '=' ("--name=VALUE"), or the next
// argument ("--name VALUE", which `i` then steps over); empty when there is none.
std::string valueOf(std::span<const char* const> args, size_t& i, std::string_view name);

}  // namespace commandline
