// Gzip of board-state texts exchanged with the backend (winnable deals, challenges, shared games).
// Inflation is capped, so a hostile reply cannot exhaust memory. Depends on zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest board text we accept after inflation; real deals are a few hundred bytes.
inline constexpr std::size_t kMaxDealTextSize = 64 * 1024;

// Gzip (header and trailer) at zlib level `level` (0..9).
std::vector<uint8_t> gzipDeal(const std::string& text, int level = 8);
// Data starting with the gzip signature 1F 8B is inflated; anything else is taken as plain text.
// nullopt for corrupt gzip data, output above `cap`, or text that is not plain printable ASCII.
std::optional<std::string> decodeDeal(const std::vector<uint8_t>& data, std::size_t cap = kMaxDealTextSize);
